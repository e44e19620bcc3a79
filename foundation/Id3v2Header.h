// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The headers of an ID3v2 tag (versions 2.2 to 2.4) as the published format lays them out: the
// tag header, the extended header, the frame headers and the frame flags that change a frame's
// bytes, with the number forms they use. What a reader makes of a header that breaks the rules
// stays the reader's. Header-only (Qt Core): the engine, which links nothing else, and the tag
// library both read tags through it. Thread-safe.

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace id3v2 {

inline uint32_t ReadBigEndian(const char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

// Four bytes of seven bits each, as the format writes sizes that must not hold a sync word.
inline bool IsSyncsafe(const char* p)
{
    return std::none_of(p, p + 4, [](char c) { return static_cast<uint8_t>(c) & 0x80; });
}

inline uint32_t ReadSyncsafe(const char* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 7) | (static_cast<uint8_t>(p[i]) & 0x7F);
    return v;
}

// Undoes unsynchronisation: every FF 00 becomes FF.
inline QByteArray RemoveUnsynchronisation(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += data[i];
        if (static_cast<uint8_t>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == 0)
            ++i;
    }
    return out;
}

// Tags in a row at the start of a file that a reader looks at; more than a few is damage, and
// a walk over each of millions of them would hold up the open.
constexpr int kMaxLeadingTags = 16;

// The 10-byte tag header: "ID3", version, revision, flags, size.
struct TagHeader {
    int version = 0;
    int revision = 0;
    int flags = 0;                // 0x80 unsynchronisation, 0x40 extended header (2.2: compression), 0x10 footer (2.4)
    bool sizeSyncsafe = false;    // the size field is syncsafe, as the format asks
    uint32_t size = 0;            // the size field read as syncsafe: the bytes after the header, footer not counted
    uint32_t plainSize = 0;       // the same field as a plain number, as some writers put it

    bool hasFooter() const { return version == 4 && (flags & 0x10); }
    // Header, body and footer, by the syncsafe size.
    int64_t length() const { return 10 + int64_t(size) + (hasFooter() ? 10 : 0); }
    // A header of a version that is read (2.2 to 2.4), with a revision and a size the format allows.
    bool isReadable() const { return version >= 2 && version <= 4 && revision != 0xFF && sizeSyncsafe; }
};

// The header in the 10 bytes at `p`, or nothing when they do not start with "ID3".
inline std::optional<TagHeader> ReadTagHeader(const char* p)
{
    if (p[0] != 'I' || p[1] != 'D' || p[2] != '3')
        return std::nullopt;
    TagHeader h;
    h.version = static_cast<uint8_t>(p[3]);
    h.revision = static_cast<uint8_t>(p[4]);
    h.flags = static_cast<uint8_t>(p[5]);
    h.sizeSyncsafe = IsSyncsafe(p + 6);
    h.size = ReadSyncsafe(p + 6);
    h.plainSize = ReadBigEndian(p + 6, 4);
    return h;
}

// The length of the extended header at the start of a tag's body (`size` bytes at `body`, tag
// unsynchronisation undone), or -1 when it cannot be one: its size counts the size field itself
// in 2.4, not in 2.3; either way it is at least 6 bytes and inside the body.
inline int64_t ExtendedHeaderLength(const char* body, int64_t size, int version)
{
    if (size < 4 || version < 3)
        return -1;
    const int64_t length = version == 3 ? int64_t(ReadBigEndian(body, 4)) + 4 : int64_t(ReadSyncsafe(body));
    const int64_t least = version == 3 ? 10 : 6;
    return length >= least && length <= size ? length : -1;
}

inline int FrameIdLength(int version) { return version == 2 ? 3 : 4; }
inline int FrameHeaderLength(int version) { return version == 2 ? 6 : 10; }

struct FrameHeader {
    int64_t size = 0;    // the frame's bytes after its header
    uint16_t flags = 0;  // the two flag bytes (none in 2.2)
};

// The header of a frame at `p` (FrameHeaderLength bytes). Version 2.4 sizes are syncsafe, yet
// some writers put plain numbers there: where the syncsafe reading does not land on what may
// follow a frame and the plain one does (`landsAt(size)`, judged by the reader), the plain one
// is taken.
template <typename LandsAt>
FrameHeader ReadFrameHeader(const char* p, int version, LandsAt landsAt)
{
    const char* sizeBytes = p + FrameIdLength(version);
    FrameHeader h;
    if (version == 2) {
        h.size = ReadBigEndian(sizeBytes, 3);
        return h;
    }
    h.flags = static_cast<uint16_t>(ReadBigEndian(sizeBytes + 4, 2));
    h.size = ReadBigEndian(sizeBytes, 4);
    if (version == 4 && IsSyncsafe(sizeBytes)) {
        const int64_t plain = h.size;
        h.size = ReadSyncsafe(sizeBytes);
        if (!landsAt(h.size) && landsAt(plain))
            h.size = plain;
    }
    return h;
}

// The bytes of a version 2.4 frame's content once its flags are undone: the group byte and the
// data length indicator dropped, unsynchronisation (of the frame, or of the whole tag) undone.
// Nothing for a compressed or encrypted frame, which has no method every reader knows.
inline std::optional<QByteArray> FrameContent24(QByteArray payload, uint16_t flags, bool tagUnsynchronised)
{
    if (flags & 0x000C)
        return std::nullopt;
    if ((flags & 0x0040) && !payload.isEmpty())
        payload.remove(0, 1);
    if (flags & 0x0001)
        payload.remove(0, std::min<qsizetype>(4, payload.size()));
    if ((flags & 0x0002) || tagUnsynchronised)
        payload = RemoveUnsynchronisation(payload);
    return payload;
}

}  // namespace id3v2
