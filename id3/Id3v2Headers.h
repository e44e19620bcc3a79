// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// What an ID3v2 tag (versions 2.2 to 2.4) looks like, as the published format lays it out: the
// tag, extended and frame headers, and the frame flags that change a frame's bytes, with the
// bytes they put in front of a frame's data. What a reader makes of bytes that break the rules
// stays the reader's. The engine and the tag library read tags through it alike. Qt Core alone.
// No state; thread-safe.

#include "id3/Id3v2Numbers.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace id3v2 {

// Flags of the tag header.
constexpr int kTagUnsynchronised = 0x80;
constexpr int kTagExtendedHeader = 0x40;  // in 2.2: the tag is compressed, by no defined method
constexpr int kTagFooter = 0x10;          // 2.4

// Frame flags of version 2.3: the status flags and the format flags.
constexpr uint16_t kFrame23Compressed = 0x0080;
constexpr uint16_t kFrame23Encrypted = 0x0040;
constexpr uint16_t kFrame23Grouped = 0x0020;
constexpr uint16_t kFrame23FormatFlags = kFrame23Compressed | kFrame23Encrypted | kFrame23Grouped;
constexpr uint16_t kFrame23StatusFlags = 0xE000;
// Frame flags of version 2.4: the status flags (0x7000) and the format flags below.
constexpr uint16_t kFrame24Grouped = 0x0040;
constexpr uint16_t kFrame24Compressed = 0x0008;
constexpr uint16_t kFrame24Encrypted = 0x0004;
constexpr uint16_t kFrame24Unsynchronised = 0x0002;
constexpr uint16_t kFrame24DataLength = 0x0001;
// The format flags 2.3 has too, each with a byte of its own in front of the data: a frame with
// any of them is kept as 2.3 holds it (KeptFrameAs23, Id3v2To23.h).
constexpr uint16_t kFrame24KeptFlags = kFrame24Grouped | kFrame24Compressed | kFrame24Encrypted;
// The bits of a 2.4 frame's flags that the format gives a meaning.
constexpr uint16_t kFrame24DefinedFlags = 0x7000 | kFrame24KeptFlags | kFrame24Unsynchronised | kFrame24DataLength;

// The status flags of a 2.4 frame (tag alter, file alter, read only) where 2.3 puts them.
constexpr uint16_t StatusFlags23(uint16_t flags24) { return static_cast<uint16_t>((flags24 & 0x7000) << 1); }

// The 10-byte tag header: "ID3", version, revision, flags, size.
struct TagHeader {
    int version = 0;
    int revision = 0;
    int flags = 0;                // kTagUnsynchronised, kTagExtendedHeader, kTagFooter
    bool sizeSyncsafe = false;    // the size field is syncsafe, as the format asks
    uint32_t size = 0;            // the size field read as syncsafe: the bytes after the header, footer not counted
    uint32_t plainSize = 0;       // the same field as a plain number, as some writers put it

    bool hasFooter() const { return version == 4 && (flags & kTagFooter); }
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

// Whether unsynchronisation covers a tag's whole body, to be undone before its frames are read;
// in 2.4 the header's flag says that every frame is unsynchronised, each on its own.
inline bool BodyUnsynchronised(int version, int tagFlags) { return version < 4 && (tagFlags & kTagUnsynchronised); }
// A 2.2 tag compressed by no method anyone knows: its frames cannot be read.
inline bool Compressed22(int version, int tagFlags) { return version == 2 && (tagFlags & kTagExtendedHeader); }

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

inline bool IsFrameIdByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether a frame id of `idLength` bytes stands at `at`.
inline bool IsFrameIdAt(const QByteArray& data, qsizetype at, int idLength)
{
    return at >= 0 && at + idLength <= data.size() &&
           std::all_of(data.begin() + at, data.begin() + at + idLength, IsFrameIdByte);
}

// Where the first frame of a tag's body starts (`body`, whole-tag unsynchronisation undone):
// behind the extended header the header's flag announces. Some writers set the flag without
// writing the header; the first frame then starts right at the body, its id where the size
// would be. Nothing when neither can be.
std::optional<qsizetype> FirstFrameAt(const QByteArray& body, int version, int tagFlags);

// A version 2.4 frame's bytes as its format flags lay them out: the group byte, the encryption
// method and the data length indicator in front of the data, in that order. Unsynchronisation
// (of the frame, or of the whole tag) covers the whole frame, the bytes in front of the data too
// (a group or method of 0xFF is followed by a zero it inserted): it is undone before they are
// read.
struct Frame24 {
    char group = 0;                      // when kFrame24Grouped
    char method = 0;                     // when kFrame24Encrypted
    std::optional<uint32_t> dataLength;  // the data length indicator, when given and syncsafe
    QByteArray data;                     // what follows them, still compressed or encrypted
    bool complete = true;                // every byte the flags put in front of the data is there
};
Frame24 ReadFrame24(const QByteArray& payload, uint16_t flags, bool tagUnsynchronised);

// The content of a frame of `version` (its bytes after the header) once its format flags are
// undone (a group byte passed over); nothing for a compressed or encrypted frame, which has no
// method every reader knows, and for a grouped 2.3 frame without its group byte. Whole-tag
// unsynchronisation of 2.2 and 2.3 is undone over the tag's body before its frames are read; in
// 2.4 it is each frame's.
std::optional<QByteArray> FrameContent(int version, const QByteArray& payload, uint16_t flags, bool tagUnsynchronised);

}  // namespace id3v2
