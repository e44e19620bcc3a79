// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once
// The integers of tag headers as the tests lay them out byte by byte.

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

namespace tagbytes {

inline QByteArray chars(std::initializer_list<char> c) { return QByteArray(c.begin(), qsizetype(c.size())); }

// Four bytes of a size as ID3v2 headers (and version 2.4 frame headers) store it, 7 bits each.
inline QByteArray syncsafe(uint32_t v)
{
    return chars({char((v >> 21) & 0x7f), char((v >> 14) & 0x7f), char((v >> 7) & 0x7f), char(v & 0x7f)});
}

inline QByteArray bigEndian(uint32_t v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(v >> (8 * i)));
    return out;
}

}  // namespace tagbytes
