// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The tags an MP3 output carries: an ID3v2.3 tag before its audio and an ID3v1 record after it,
// written with the genre list and the text encodings the readers read them with, so that an
// output reads back with the texts it was given, in the program and in other taggers. Qt Core
// alone. No state; thread-safe.

#include <QByteArray>
#include <QString>

namespace id3 {

// The seven texts an output is tagged with.
struct TagTexts {
    QString title, artist, album, year, comment, genre, track;
};

// A version 2.3 tag holding a frame for every text that is not empty: the texts as they stand,
// the comment without a description. Empty when every text is.
QByteArray BuildId3v2Tag(const TagTexts& texts);
// The 128 bytes of an ID3v1 record of the texts, its genre the code of the list the genre text
// names (Id3v1GenreCode) and its track the number the track text starts with, where one byte
// holds it. Empty when every text is.
QByteArray BuildId3v1Tag(const TagTexts& texts);

}  // namespace id3
