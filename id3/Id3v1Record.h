// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The ID3v1 record in the last 128 bytes of an MP3 file, read and written as the tag editor and
// the engine both read and write it. Qt Core alone. No state; thread-safe.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace id3v1 {

constexpr int kRecordSize = 128;

struct Record {
    QString title, artist, album, year, comment;
    uint8_t track = 0;    // 0: none
    uint8_t genre = 255;  // 255: none
};

// The record in `bytes` (the last 128 bytes of a file), or nothing when they do not start with
// "TAG". Version 1.1 keeps a track number in the last byte of the comment field, behind a zero: a
// record holds a track only where byte 125 is zero and byte 126 is not; otherwise it is 1.0, its
// comment all 30 bytes. Fields lose the zeros, blanks and 0xFF bytes writers pad them with; a
// record of nothing but padding has no genre either (its genre byte 0 is the zero it was filled
// with).
std::optional<Record> ReadRecord(const QByteArray& bytes);

// The 128 bytes of a record holding `r`, which ReadRecord reads back as far as the fields hold
// it: each text in ISO-8859-1 (a character outside it as "?"), cut to its field and padded with
// `padding`. A record with a track is 1.1, its comment cut to 28 bytes; one without is 1.0, its
// comment all 30.
QByteArray RecordBytes(const Record& r, char padding);

}  // namespace id3v1
