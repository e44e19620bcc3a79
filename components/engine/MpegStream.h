// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// An MPEG audio stream as libmpg123 finds it, read through the descriptor the engine opened:
// its format and exact length from one walk over its frames (no decoding), for the probe in
// the program and for the reader in the codec module. Private to the engine.

#include "components/engine/MpegReader.h"
#include "components/engine/PositionedFile.h"
#include "components/engine/SourceFile.h"
#include "components/engine/WavFile.h"
#include "foundation/ControlCharacters.h"

#include <mpg123.h>

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

// Zeros given after the end of the bytes: a last frame cut off by the end of the file is then
// decoded for what it holds, as the LAME decoder and FFmpeg decode it, instead of being dropped.
// The largest layer III frame at the highest bitrate and lowest padding.
constexpr int kCutFrameZeros = 2881;
constexpr long kResyncBytes = 64 * 1024;
// Blocks read ahead grow from the first, which holds an info frame and all a probe of it needs,
// to the size a walk or a decode reads in.
constexpr int64_t kFirstReadBlock = 8 * 1024;
constexpr int64_t kReadBlock = 64 * 1024;

void initMpegLibrary();

// A handle that decodes 16-bit output at a stream's own rate and channels, with the library's
// own resynchronisation past bytes that are no frame, and `kind` (the flags that differ between
// streams: gapless cut, info frame ignored) set; null when out of memory. Reads through a
// RangeInput. Give it back, open or not, with giveBackMpegHandle.
mpg123_handle* takeMpegHandle(long kind);
void giveBackMpegHandle(mpg123_handle* h, long kind);

// The stream's bytes, read by position from the engine's descriptor (no open by name), so that
// a FIFO put in the file's place is never opened and a WAV's data chunk reads as a stream.
// Positions are the stream's: from the range's start, less a span of the file left out of it.
class RangeInput {
public:
    RangeInput() = default;
    RangeInput(const RangeInput&) = delete;
    RangeInput& operator=(const RangeInput&) = delete;
    ~RangeInput() { close(); }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_leftOutAt = m_leftOutBytes = 0;
        rewind();
    }

    // Opens the file at `path`, or reads the descriptor of `held` (a copy of it, closed here).
    bool open(const QString& path, const MpegRange& range, QString* error, const PositionedFile* held = nullptr)
    {
        SourceOpen opened;
        if (held) {
            opened.fd = ::fcntl(held->fd(), F_DUPFD_CLOEXEC, 0);
            opened.error = errno;
            opened.size = held->size();
        } else {
            opened = openSourceFile(path);
        }
        if (opened.fd < 0) {
            if (error)
                *error = sourceOpenErrorText(path, opened);
            return false;
        }
        m_fd = opened.fd;
        m_fileSize = opened.size;
        m_offset = std::clamp<int64_t>(range.offset, 0, m_fileSize);
        m_end = range.bytes < 0 ? m_fileSize : std::min(m_fileSize, m_offset + range.bytes);
        return true;
    }

    // Leaves `bytes` of the stream at `at` out of it (bytes that are no frame between the
    // stream's first frame and the others), and starts reading it again from its start.
    void leaveOut(int64_t at, int64_t bytes)
    {
        m_leftOutAt = at;
        m_leftOutBytes = bytes;
        rewind();
    }

    int64_t size() const { return m_end - m_offset - m_leftOutBytes; }
    // The range's bytes in the file, the span left out among them: what an encoder's count of
    // the stream's bytes (from its start) is held to.
    int64_t bytesInFile() const { return m_end - m_offset; }

    // Bytes of the stream at `at` (from its start), fewer at its end.
    QByteArray bytesAt(int64_t at, int64_t count) const
    {
        QByteArray out(qsizetype(std::clamp<int64_t>(std::min(count, size() - at), 0, 1 << 20)), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < out.size()) {
            const ssize_t n = preadStream(out.data() + got, size_t(out.size() - got), at + got);
            if (n <= 0)
                break;
            got += qsizetype(n);
        }
        out.truncate(got);
        return out;
    }

    static mpg123_ssize_t read(void* handle, void* buffer, size_t bytes)
    {
        auto* self = static_cast<RangeInput*>(handle);
        const int64_t left = self->size() - self->m_pos;
        if (left <= 0) {
            // Past the end: zeros that complete a frame the end cut off.
            const int64_t past = -left;
            const size_t zeros = size_t(std::clamp<int64_t>(kCutFrameZeros - past, 0, int64_t(bytes)));
            memset(buffer, 0, zeros);
            self->m_pos += int64_t(zeros);
            return mpg123_ssize_t(zeros);
        }
        // The library asks for a frame header, then its body: the bytes come from a block read
        // ahead, not from a system call each.
        if (self->m_pos < self->m_blockAt || self->m_pos >= self->m_blockAt + self->m_blockBytes) {
            if (!self->m_block)
                self->m_block = std::make_unique_for_overwrite<char[]>(size_t(kReadBlock));
            const ssize_t got = self->preadStream(self->m_block.get(), size_t(std::min(self->m_blockSize, left)), self->m_pos);
            self->m_blockSize = std::min(kReadBlock, 2 * self->m_blockSize);
            if (got < 0)
                return -1;
            self->m_blockAt = self->m_pos;
            self->m_blockBytes = got;
            if (got == 0)
                return 0;
        }
        const int64_t from = self->m_pos - self->m_blockAt;
        const size_t n = size_t(std::min<int64_t>(int64_t(bytes), self->m_blockBytes - from));
        memcpy(buffer, self->m_block.get() + from, n);
        self->m_pos += int64_t(n);
        return mpg123_ssize_t(n);
    }

    static off_t seek(void* handle, off_t offset, int whence)
    {
        auto* self = static_cast<RangeInput*>(handle);
        const int64_t base = whence == SEEK_CUR ? self->m_pos : whence == SEEK_END ? self->size() : 0;
        const int64_t to = base + int64_t(offset);
        if (to < 0)
            return -1;
        self->m_pos = to;
        return off_t(to);
    }

private:
    void rewind()
    {
        m_pos = 0;
        m_blockAt = m_blockBytes = 0;
        m_blockSize = kFirstReadBlock;
    }

    // Up to `count` bytes of the stream at `at`, not across the span left out.
    ssize_t preadStream(char* into, size_t count, int64_t at) const
    {
        const bool beforeLeftOut = m_leftOutBytes > 0 && at < m_leftOutAt;
        if (beforeLeftOut)
            count = size_t(std::min<int64_t>(int64_t(count), m_leftOutAt - at));
        const int64_t fileAt = m_offset + at + (beforeLeftOut ? 0 : m_leftOutBytes);
        ssize_t got;
        do
            got = ::pread(m_fd, into, count, off_t(fileAt));
        while (got < 0 && errno == EINTR);
        return got;
    }

    int m_fd = -1;
    int64_t m_fileSize = 0;
    int64_t m_offset = 0;
    int64_t m_end = 0;
    int64_t m_leftOutAt = 0;
    int64_t m_leftOutBytes = 0;
    int64_t m_pos = 0;  // in the stream
    std::unique_ptr<char[]> m_block;  // bytes read ahead, from m_blockAt
    int64_t m_blockAt = 0;
    int64_t m_blockBytes = 0;
    int64_t m_blockSize = kFirstReadBlock;
};

// One decoder on one stream: the library's gapless cut (encoder delay and padding of the info
// frame), its own resynchronisation past bytes that are no frame, 16-bit output at the stream's
// own rate and channels.
class MpegHandle {
public:
    MpegHandle() = default;
    MpegHandle(const MpegHandle&) = delete;
    MpegHandle& operator=(const MpegHandle&) = delete;
    ~MpegHandle() { close(); }

    void close()
    {
        if (m_h)
            giveBackMpegHandle(m_h, m_kind);
        m_h = nullptr;
        m_input.close();
    }

    // NotMpeg when no stream is found in the bytes. Without `gapless` the library cuts nothing.
    MpegOpen open(const QString& path, const MpegRange& range, QString* error, bool gapless = true,
                  const PositionedFile* held = nullptr);

    mpg123_handle* get() const { return m_h; }
    const RangeInput& input() const { return m_input; }
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }

    // Whether the frames now decoded have the stream's first rate and channels.
    bool hasItsFormat() const
    {
        mpg123_frameinfo2 frame{};
        return mpg123_info2(m_h, &frame) == MPG123_OK && frame.rate == m_rate &&
               (frame.mode == MPG123_M_MONO ? 1 : 2) == m_channels;
    }

    long state(mpg123_state key) const
    {
        long value = 0;
        double ignored = 0;
        return mpg123_getstate(m_h, key, &value, &ignored) == MPG123_OK ? value : -1;
    }

private:
    bool openStream();
    bool takeTheFirstFrame(const MpegRange& range);

    RangeInput m_input;  // before m_h, which reads through it
    mpg123_handle* m_h = nullptr;
    long m_kind = 0;  // the flags m_h was set up with
    int m_rate = 0;
    int m_channels = 0;
};

bool frameDecodes(mpg123_handle* h);
// The same of a frame's 4-byte header and the `bodyBytes` after it.
bool frameDecodes(uint32_t header, const unsigned char* body, size_t bodyBytes);

// Frames read that the library can decode, and ones it cannot. A few undecodable ones are damage
// (or frames a tagger left before the stream) and decode silent, as in every decoder, however
// long a stretch of them; a stream in which they outnumber the others is not audio, however
// sound its frame headers. Judged over the whole stream, so that the walk and the decode judge
// a damaged start as they judge a damaged middle.
class DecodableFrames {
public:
    void take(mpg123_handle* h) { (frameDecodes(h) ? m_decoded : m_undecodable) += mpg123_spf(h); }

    // Whether all the frames taken are audio: no more of them undecodable than decodable, or
    // no more than a few.
    bool isAudio(int spf) const { return m_undecodable <= m_decoded || m_undecodable <= kTolerated * spf; }

    QString refusal(const QString& path, int rate) const
    {
        return QStringLiteral("The file '%1' holds less audio than it claims: %2 ms of its %3 ms cannot be decoded.")
            .arg(fileText(path))
            .arg(m_undecodable * 1000 / rate)
            .arg((m_decoded + m_undecodable) * 1000 / rate);
    }

private:
    static constexpr int64_t kTolerated = 2;  // frames
    int64_t m_decoded = 0;
    int64_t m_undecodable = 0;
};
// The facts of a stream, from its Info frame or one walk over its frame headers (no decoding): its format, the
// samples a decode delivers, and what the decode drops at its start beyond the library's cut.
struct MpegFacts {
    int rate = 0;
    int channels = 0;
    int64_t samples = 0;
    int startSkip = 0;
    // The decode takes the stream uncut: the library's cuts are the first stream's alone, and
    // its end cut would fall inside streams joined end to end.
    bool uncut = false;
    int bitrate = 0;
    // A WAV without a fact chunk whose frames all have one bitrate claims what its data's size
    // holds at that rate: a walk that ends short of that (damage, zeros) leaves that claim, and
    // the decode is held to it.
    int64_t slackFrames = 0;
};
// The library's word for bytes in which no frame follows: in a WAV's data chunk, the end of its
// frames, as the size of the data states a length of its own.
bool endsFramesOfWav(const MpegRange& range, mpg123_handle* h);

// Opens the stream and walks it: NotMpeg, Refused (with *error) or Opened with *facts.
MpegOpen walkStream(const QString& path, const MpegRange& range, MpegFacts* facts, QString* error,
                    const PositionedFile* held = nullptr);

SourceInfo sourceInfoOf(const MpegFacts& facts);

// Where libmpg123 is to look for an MPEG audio stream, and where its tags are.
struct MpegSource {
    MpegRange range;
    AudioTags wavTags;  // a WAV's own tags
    bool tagged = false;
};

MpegSource mpegSourceOf(const QString& path);
MpegSource mpegSourceOf(PositionedFile& file);

}  // namespace engine
