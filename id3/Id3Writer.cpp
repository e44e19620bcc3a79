// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3Writer.h"

#include "id3/GenreTable.h"
#include "id3/Id3v1Record.h"
#include "id3/Id3v2Numbers.h"
#include "id3/Id3v2Text.h"

namespace id3 {

namespace {

// A version 2.3 frame header is ten bytes: the four-byte id, a size that counts only the body and
// is written as a plain big-endian number rather than a syncsafe one, then two flag bytes left
// zero. A 5-byte body gives size bytes 00 00 00 05.
void appendFrame(QByteArray& frames, const char* id, const QByteArray& body)
{
    QByteArray header = QByteArray(id, 4) + QByteArray(6, '\0');
    id3v2::PutBigEndianLong(header, 4, static_cast<uint32_t>(body.size()));
    frames += header + body;
}

void appendTextFrame(QByteArray& frames, const char* id, const QString& text)
{
    // An empty text gets no frame, so texts that are all empty leave `frames` empty and
    // BuildId3v2Tag returns nothing.
    if (text.isEmpty())
        return;
    const int encoding = id3v2::EncodingFor(text);
    appendFrame(frames, id, QByteArray(1, char(encoding)) + id3v2::EncodeText(text, encoding));
}

void appendComment(QByteArray& frames, const QString& text)
{
    if (text.isEmpty())
        return;
    // The empty description ends with the terminator of the text's encoding.
    const int encoding = id3v2::EncodingFor(text);
    // Body: the encoding byte, the language "eng", the description, then the text. Under encoding
    // 1 the empty description is the byte order mark FF FE before its two zero bytes; under
    // encoding 0 it is a lone zero.
    appendFrame(frames, "COMM",
                QByteArray(1, char(encoding)) + "eng" + id3v2::EncodeText(QString(), encoding) +
                    id3v2::Terminator(encoding) + id3v2::EncodeText(text, encoding));
}

// The track number a record's one byte holds: the number a track text ("3", "3/12") starts
// with, from 1 to 255; 0 (none) otherwise.
uint8_t recordTrack(const QString& track)
{
    // "3/12" gives 3. "0", "300" and a text that does not start with a number all give 0.
    const int number = track.section(QLatin1Char('/'), 0, 0).trimmed().toInt();
    return number > 0 && number < 256 ? static_cast<uint8_t>(number) : 0;
}

}  // namespace

QByteArray BuildId3v2Tag(const TagTexts& t)
{
    QByteArray frames;
    appendTextFrame(frames, "TIT2", t.title);
    appendTextFrame(frames, "TPE1", t.artist);
    appendTextFrame(frames, "TALB", t.album);
    appendTextFrame(frames, "TYER", t.year);
    appendTextFrame(frames, "TCON", t.genre);
    appendTextFrame(frames, "TRCK", t.track);
    appendComment(frames, t.comment);
    if (frames.isEmpty())
        return {};
    // Version 3.0 with no flags. The syncsafe size counts the frames only, not this ten-byte
    // header, and no padding follows them.
    QByteArray header("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    id3v2::PutSyncsafe(header, 6, static_cast<uint32_t>(frames.size()));
    return header + frames;
}

QByteArray BuildId3v1Tag(const TagTexts& t)
{
    if (t.title.isEmpty() && t.artist.isEmpty() && t.album.isEmpty() && t.year.isEmpty() && t.comment.isEmpty() &&
        t.genre.isEmpty() && t.track.isEmpty())
        return {};
    id3v1::Record record;
    record.title = t.title;
    record.artist = t.artist;
    record.album = t.album;
    record.year = t.year;
    record.comment = t.comment;
    record.track = recordTrack(t.track);
    record.genre = Id3v1GenreCode(t.genre);
    return id3v1::RecordBytes(record, '\0');
}

}  // namespace id3
