// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/lib/cMP3ID3v1.h"

#include "id3/GenreTable.h"
#include "id3/Id3v1Record.h"
#include "tags/lib/TagFile.h"

namespace {

// The record is the fixed-size block at the very end of the file; every offset below counts back
// from the file's length by this size.
constexpr int64_t kRecordSize = id3v1::kRecordSize;

QString source()
{
    return TagErrorSource("cMP3ID3v1");
}

}  // namespace

void cMP3ID3v1::MP3File(const QString& path)
{
    m_mp3File = path;
    ReadTag();
}

void cMP3ID3v1::Update()
{
    WriteTag();
}

QString cMP3ID3v1::GenreName(uint8_t genre) const
{
    return Id3GenreName(genre);
}

void cMP3ID3v1::ReadTag()
{
    // Fields are reset before the open, so a file that cannot be opened, or holds no record,
    // leaves them empty, with genre 255 ("no genre").
    m_hasTag = false;
    m_comment.clear();
    m_artist.clear();
    m_album.clear();
    m_year.clear();
    m_genre = 255;
    m_title.clear();
    m_track = 0;

    TagFile file;
    try {
        file.open(m_mp3File, TagFile::Mode::Read);
    } catch (const NumberedError& e) {
        throw WithSource(e, source());
    }
    const int64_t length = file.size();
    // A file no longer than one record has no audio in front of it and is read as having no tag.
    if (length <= kRecordSize)
        return;
    const std::optional<id3v1::Record> rec = id3v1::ReadRecord(file.readAt(length - kRecordSize, kRecordSize));
    if (!rec)
        return;
    m_hasTag = true;
    m_title = rec->title;
    m_artist = rec->artist;
    m_album = rec->album;
    m_year = rec->year;
    m_comment = rec->comment;
    m_track = rec->track;
    m_genre = rec->genre;
}

void cMP3ID3v1::WriteTag()
{
    TagFile file;
    try {
        file.open(m_mp3File, TagFile::Mode::ReadWrite);
    } catch (const NumberedError& e) {
        throw WithSource(e, source());
    }
    try {
        RefuseEmptyFile(file, m_mp3File, source());
        const int64_t length = file.size();
        // Files of 1 to 128 bytes get no record and no error.
        if (length <= kRecordSize)
            return;

        id3v1::Record record;
        record.title = m_title;
        record.artist = m_artist;
        record.album = m_album;
        record.year = m_year;
        record.comment = m_comment;
        record.track = m_track;
        record.genre = m_genre;
        // The record's "TAG" marker is dropped: the body is written behind an existing marker or
        // behind a new one.
        const QByteArray body = id3v1::RecordBytes(record, ' ').mid(3);

        if (file.readAt(length - kRecordSize, 3) == "TAG") {
            // For a 1000-byte file the marker sits at 872 and the body goes at 875.
            file.writeAt(length - kRecordSize + 3, body);
        } else {
            // A record that cannot be appended whole is taken away again: half a record at the
            // end of the audio would be read as audio by every player.
            try {
                file.writeAt(length, QByteArrayLiteral("TAG") + body);
                file.sync();
            } catch (const NumberedError&) {
                try {
                    // The file is cut back to its old length; a failing truncate is ignored so the
                    // write's own error is raised.
                    file.truncate(length);
                } catch (const NumberedError&) {
                }
                throw;
            }
        }
    } catch (const NumberedError& e) {
        // The empty-file error already carries its source and is raised unchanged.
        if (e.number() == kErrNotMp3)
            throw;
        throw WithSource(e, source());
    }
}
