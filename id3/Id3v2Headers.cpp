// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2Headers.h"

namespace id3v2 {

// Without the flag, and in 2.2 where the flag means compression, frames start at offset 0. An
// extended header of valid length moves the start behind it: a 2.3 body whose first four bytes
// read 6 gives 6 + 4 = 10, so the first frame is at 10. A set flag with no valid header is
// accepted only if a frame id stands at 0.
std::optional<qsizetype> FirstFrameAt(const QByteArray& body, int version, int tagFlags)
{
    if (!(tagFlags & kTagExtendedHeader) || version < 3)
        return 0;
    if (const int64_t ext = ExtendedHeaderLength(body.constData(), body.size(), version); ext >= 0)
        return static_cast<qsizetype>(ext);
    if (IsFrameIdAt(body, 0, FrameIdLength(version)))
        return 0;
    return std::nullopt;
}

Frame24 ReadFrame24(const QByteArray& payload, uint16_t flags, bool tagUnsynchronised)
{
    const bool grouped = flags & kFrame24Grouped, encrypted = flags & kFrame24Encrypted;
    const bool hasLength = flags & kFrame24DataLength;
    // Unsynchronisation is undone before any leading byte is read, because it covers those bytes
    // too.
    const QByteArray plain =
        ((flags & kFrame24Unsynchronised) || tagUnsynchronised) ? RemoveUnsynchronisation(payload) : payload;
    // Example: grouped with a data length indicator gives 1 + 4 = 5; the group byte is at 0, the
    // indicator at 1 to 4, and the data at 5.
    const qsizetype dataAt = (grouped ? 1 : 0) + (encrypted ? 1 : 0) + (hasLength ? 4 : 0);
    Frame24 frame;
    frame.complete = plain.size() >= dataAt;
    // A payload shorter than dataAt leaves data empty and complete false, and no leading byte is
    // read.
    frame.data = plain.mid(std::min(dataAt, plain.size()));
    if (!frame.complete)
        return frame;
    if (grouped)
        frame.group = plain[0];
    if (encrypted)
        frame.method = plain[grouped ? 1 : 0];
    // The indicator is always the last four bytes before the data; if they are not syncsafe,
    // dataLength stays empty.
    if (const char* lengthBytes = plain.constData() + dataAt - 4; hasLength && IsSyncsafe(lengthBytes))
        frame.dataLength = ReadSyncsafe(lengthBytes);
    return frame;
}

std::optional<QByteArray> FrameContent(int version, const QByteArray& payload, uint16_t flags, bool tagUnsynchronised)
{
    // 2.3 ignores tagUnsynchronised, because its whole-tag unsynchronisation was undone over the
    // body. 2.2 frames have no flags, so they fall through to the payload as it is.
    if (version == 3) {
        const bool grouped = flags & kFrame23Grouped;
        if ((flags & (kFrame23Compressed | kFrame23Encrypted)) || (grouped && payload.isEmpty()))
            return std::nullopt;
        return grouped ? payload.mid(1) : payload;
    }
    if (version == 4) {
        if (flags & (kFrame24Compressed | kFrame24Encrypted))
            return std::nullopt;
        return ReadFrame24(payload, flags, tagUnsynchronised).data;
    }
    return payload;
}

}  // namespace id3v2
