// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The number forms of ID3v2 tags (big-endian and syncsafe), read and written, and
// unsynchronisation, which the format lays over a tag's or a frame's bytes so that they hold no
// sync word. Qt Core alone. No state; thread-safe.

#include <QByteArray>

#include <algorithm>
#include <cstdint>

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

inline void PutBigEndianLong(QByteArray& buffer, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

inline void PutSyncsafe(QByteArray& buffer, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = static_cast<char>((value >> (21 - 7 * i)) & 0x7F);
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

// The offset in `raw` (unsynchronised bytes) of the byte at `offset` once unsynchronisation is
// undone; the length of `raw` for an offset at or past its end.
inline qsizetype UnsynchronisedOffset(const QByteArray& raw, qsizetype offset)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < raw.size(); ++i, ++out) {
        if (out == offset)
            return i;
        if (static_cast<uint8_t>(raw[i]) == 0xFF && i + 1 < raw.size() && raw[i + 1] == 0)
            ++i;
    }
    return raw.size();
}

}  // namespace id3v2
