// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/WavpackStructure.h"

#include "components/engine/PositionedFile.h"
#include "id3/Id3v2LeadingTags.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <optional>

namespace engine {

namespace {

// A block's header: "wvpk", the bytes after the first 8, the version, the upper bits of the
// block's index and of the stream's count, the count, the index of its first sample, its
// samples, its flags and a CRC of its decoded samples.
constexpr int kHeaderBytes = 32;
// The versions and the sizes of the blocks the demuxer reads.
constexpr int kFirstVersion = 0x402, kLastVersion = 0x410;
constexpr int64_t kMaxBlockBytes = 1 << 20;
constexpr uint32_t kInitialBlock = 0x800, kDsdAudio = 0x80000000u;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

struct Block {
    int64_t bytes = 0;
    uint32_t samples = 0;
    uint32_t flags = 0;
};

// The block whose header starts at `b`, or nothing where no block the demuxer reads starts there.
std::optional<Block> blockAt(const uint8_t* b)
{
    if (memcmp(b, "wvpk", 4) != 0)
        return std::nullopt;
    const Block block{int64_t(le32(b + 4)) + 8, le32(b + 20), le32(b + 24)};
    const int version = b[8] | b[9] << 8;
    if (version < kFirstVersion || version > kLastVersion || block.bytes < kHeaderBytes || block.bytes > kMaxBlockBytes)
        return std::nullopt;
    return block;
}

// The file's bytes a window at a time: a walk over blocks reads each block's header, or the
// window it lies in, once.
class Windows {
public:
    explicit Windows(const PositionedFile& file) : m_file(file) {}
    // The bytes from `pos` on that the window holds once it starts no later than `pos` and
    // holds at least `bytes` of them where the file does; empty at the end of the file.
    QByteArrayView from(int64_t pos, int64_t bytes)
    {
        if (pos < m_start || pos + bytes > m_start + m_window.size()) {
            m_start = pos;
            m_window = m_file.readAt(pos, std::max<int64_t>(kWindowBytes, bytes));
        }
        return QByteArrayView(m_window).sliced(qsizetype(pos - m_start));
    }

private:
    static constexpr int64_t kWindowBytes = 65536;
    const PositionedFile& m_file;
    int64_t m_start = 0;
    QByteArray m_window;
};

}  // namespace

WavpackBlocks wavpackBlocksOf(const QString& path)
{
    PositionedFile file;
    WavpackBlocks found;
    if (!file.open(path))
        return found;
    file.readHead(PositionedFile::kMaxHead);
    int64_t pos = id3v2::ReadLeadingTags([&](int64_t at, int64_t length) { return file.readAt(at, length); }, 1).end;
    Windows windows(file);
    int64_t samples = 0, blocks = 0;
    bool damaged = false;
    while (pos + kHeaderBytes <= file.size()) {
        const QByteArrayView here = windows.from(pos, kHeaderBytes);
        const std::optional<Block> block =
            here.size() >= kHeaderBytes ? blockAt(reinterpret_cast<const uint8_t*>(here.data())) : std::nullopt;
        if (!block) {
            // Bytes that are no block: the next block's header, if any follows.
            const qsizetype next = here.indexOf(QByteArrayView("wvpk"), 1);
            pos += next > 0 ? next : std::max<qsizetype>(1, here.size() - 3);
            damaged = damaged || blocks > 0;
            continue;
        }
        if (block->flags & kDsdAudio)
            return found;
        if (pos + block->bytes > file.size()) {
            // Cut off by the end of the file, or bytes of damage that look like a header.
            pos += 4;
            continue;
        }
        if (block->flags & kInitialBlock)
            samples += block->samples;
        found.damageBetweenBlocks = damaged;
        ++blocks;
        pos += block->bytes;
    }
    if (blocks > 0)
        found.samples = samples;
    return found;
}

}  // namespace engine
