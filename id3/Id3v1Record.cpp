// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v1Record.h"

namespace id3v1 {

namespace {

QString cleanField(const QByteArray& bytes)
{
    // Writers pad the fields with zeros, blanks or 0xFF bytes; none of them is part of the value.
    // 0xFF is also a letter of Latin-1 (y with diaeresis), so only a run of it that fills the
    // field to its end is padding: one before zeros or blanks, or at the start, is the text's.
    QString s = QString::fromLatin1(bytes);
    while (!s.isEmpty() && s.back() == QChar(0xFF))
        s.chop(1);
    s.remove(QChar(0));
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.mid(begin, end - begin);
}

}  // namespace

std::optional<Record> ReadRecord(const QByteArray& rec)
{
    if (rec.size() != kRecordSize || !rec.startsWith("TAG"))
        return std::nullopt;
    Record r;
    r.title = cleanField(rec.mid(3, 30));
    r.artist = cleanField(rec.mid(33, 30));
    r.album = cleanField(rec.mid(63, 30));
    r.year = cleanField(rec.mid(93, 4));
    const bool v11 = rec.at(125) == 0 && rec.at(126) != 0;
    r.comment = cleanField(rec.mid(97, v11 ? 28 : 30));
    r.track = v11 ? static_cast<uint8_t>(rec.at(126)) : 0;
    r.genre = static_cast<uint8_t>(rec.at(127));
    const bool empty = r.title.isEmpty() && r.artist.isEmpty() && r.album.isEmpty() && r.year.isEmpty() &&
                       r.comment.isEmpty() && r.track == 0;
    if (empty && r.genre == 0)
        r.genre = 255;
    return r;
}

QByteArray RecordBytes(const Record& r, char padding)
{
    auto field = [padding](const QString& text, int width) -> QByteArray {
        QByteArray bytes;
        for (QChar c : text.left(width))
            bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
        return bytes + QByteArray(width - bytes.size(), padding);
    };
    QByteArray out = "TAG" + field(r.title, 30) + field(r.artist, 30) + field(r.album, 30) + field(r.year, 4);
    if (r.track != 0)
        out += field(r.comment, 28) + '\0' + static_cast<char>(r.track);
    else
        out += field(r.comment, 30);
    return out + static_cast<char>(r.genre);
}

}  // namespace id3v1
