// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The plain comment of an MP3's ID3v2 tags, for the files whose comment the demuxer drops. Some
// encoders write a comment whose empty description is a UTF-16 string without a byte-order mark
// (two zero bytes); the demuxer refuses such a frame whole, while other taggers read it as an
// empty description and take its text. Private to the engine.

#include <QString>

namespace engine {

class PositionedFile;

// The text of the first comment frame ("COMM", "COM" in version 2.2) without a description in
// the ID3v2 tags at the start of the file (several may follow each other), or an empty text when
// there is none. Reads versions 2.2 to 2.4 with their unsynchronisation, extended headers and
// frame flags; compressed or encrypted frames are passed over. Every size is bounded by the
// file before it drives a read.
QString id3v2PlainComment(const PositionedFile& file);

}  // namespace engine
