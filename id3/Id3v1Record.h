// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The ID3v1 record in the last 128 bytes of an MP3 file, read as the tag editor and the engine
// both read it. Qt Core alone. No state; thread-safe.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace id3v1 {

constexpr int kRecordSize = 128;

// How the comment and track fields are told apart. Version 1.1 keeps a track number in the last
// byte of the comment field, behind a zero; 1.0 has a comment of 30 characters and no track.
enum class Layout {
    ByStructure,  // a track only where byte 125 is zero and byte 126 is not; otherwise 1.0
    Always11,     // the comment's 28 characters and the track byte, whatever they hold
};

struct Record {
    QString title, artist, album, year, comment;
    uint8_t track = 0;    // 0: none
    uint8_t genre = 255;  // 255: none
};

// The record in `bytes` (the last 128 bytes of a file), or nothing when they do not start with
// "TAG". Fields lose the zeros, blanks and 0xFF bytes writers pad them with; a record of nothing
// but padding has no genre either (its genre byte 0 is the zero it was filled with).
std::optional<Record> ReadRecord(const QByteArray& bytes, Layout layout);

}  // namespace id3v1
