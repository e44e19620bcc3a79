// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/codecs/FlacStructure.h"

#include "components/engine/shared/PositionedFile.h"
#include "id3/Id3v2LeadingTags.h"

extern "C" {
#include <libavutil/crc.h>
}

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The samples a FLAC stream's last frame ends at, from its header at `p` of `tail` (which ends
// where the file does), or -1 where no valid frame starts there: the header's CRC-8 and the
// frame's CRC-16, up to the end of the file, must hold. `fixedBlock` is STREAMINFO's block size,
// which a frame of a stream of fixed-size blocks counts its number in.
int64_t flacEndOfFrameAt(const QByteArray& tail, qsizetype p, int64_t fixedBlock)
{
    const auto* b = reinterpret_cast<const uint8_t*>(tail.constData());
    const qsizetype n = tail.size();
    if (n - p < 6 || b[p] != 0xFF || (b[p + 1] & 0xFE) != 0xF8)
        return -1;
    const int sizeCode = b[p + 2] >> 4, rateCode = b[p + 2] & 0x0F;
    if (sizeCode == 0 || rateCode == 15 || (b[p + 3] >> 4) > 10 || (b[p + 3] & 1))
        return -1;
    qsizetype at = p + 4;
    // The frame or sample number, UTF-8 coded in up to 7 bytes (36 bits): as many leading ones
    // in the first byte as bytes in all.
    int ones = 0;
    while (ones < 8 && (b[at] & (0x80 >> ones)))
        ++ones;
    if (ones == 1 || ones == 8)
        return -1;
    int64_t number = b[at] & (0x7F >> ones);
    ++at;
    for (int more = ones == 0 ? 0 : ones - 1; more > 0; --more, ++at) {
        if (at >= n || (b[at] & 0xC0) != 0x80)
            return -1;
        number = number << 6 | (b[at] & 0x3F);
    }
    int64_t block = sizeCode == 1 ? 192 : sizeCode <= 5 ? 576 << (sizeCode - 2) : sizeCode >= 8 ? 256 << (sizeCode - 8) : 0;
    const int extra = (sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0);
    const int rateExtra = rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    if (at + extra + rateExtra + 1 > n)
        return -1;
    if (extra > 0)
        block = (extra == 1 ? b[at] : b[at] << 8 | b[at + 1]) + 1;
    at += extra + rateExtra;
    // A CRC over the bytes it covers and its own value is 0.
    if (av_crc(av_crc_get_table(AV_CRC_8_ATM), 0, b + p, size_t(at + 1 - p)) != 0 ||
        av_crc(av_crc_get_table(AV_CRC_16_ANSI), 0, b + p, size_t(n - p)) != 0)
        return -1;
    const bool variable = b[p + 1] & 1;
    return variable ? number + block : number * fixedBlock + block;
}

}  // namespace

int64_t flacFramesFromItsStructure(const QString& path)
{
    PositionedFile file;
    if (!file.open(path))
        return -1;
    file.readHead(PositionedFile::kMaxHead);
    int64_t pos = id3v2::ReadLeadingTags([&](int64_t at, int64_t length) { return file.readAt(at, length); }, 1).end;
    char magic[4];
    if (file.readAt(pos, magic, 4) != 4 || memcmp(magic, "fLaC", 4) != 0)
        return -1;
    pos += 4;
    uint8_t streamInfo[4] = {};
    constexpr int kMaxBlocks = 4096;
    for (int block = 0; block < kMaxBlocks && pos < file.size(); ++block) {
        uint8_t b[4];
        if (file.readAt(pos, b, 4) != 4)
            return -1;
        if (block == 0 && ((b[0] & 0x7F) != 0 || file.readAt(pos + 4, streamInfo, 4) != 4))
            return -1;
        pos += 4 + (int64_t(b[1]) << 16 | int64_t(b[2]) << 8 | b[3]);
        if (!(b[0] & 0x80))
            continue;
        if (pos >= file.size())
            return pos == file.size() ? 0 : -1;
        // The largest frame: 65,535 samples of 8 channels of 32 bits, and its headers.
        constexpr int64_t kMaxFrame = 65535LL * 8 * 4 + 64;
        const int64_t tailStart = std::max(pos, file.size() - kMaxFrame);
        const QByteArray tail = file.readAt(tailStart, file.size() - tailStart);
        const int64_t fixedBlock = streamInfo[2] << 8 | streamInfo[3];
        // A frame's sync code can be met inside the last frame's data: a bounded number of the
        // candidates nearest the end get their CRCs checked.
        int checked = 0;
        for (qsizetype p = tail.size() - 6; p >= 0 && checked < 64; --p)
            if (uint8_t(tail[p]) == 0xFF && (uint8_t(tail[p + 1]) & 0xFE) == 0xF8) {
                ++checked;
                if (const int64_t end = flacEndOfFrameAt(tail, p, fixedBlock); end > 0)
                    return end;
            }
        return -1;
    }
    return -1;
}

}  // namespace engine
