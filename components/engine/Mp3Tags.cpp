// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/Mp3Tags.h"

#include "components/engine/ApeTag.h"
#include "components/engine/MpegStream.h"
#include "components/engine/PositionedFile.h"
#include "components/engine/WavFile.h"
#include "id3/GenreTable.h"
#include "id3/Id3v1Record.h"
#include "id3/Id3v2Headers.h"
#include "id3/Id3v2To23.h"
#include "id3/Id3v2Frames.h"
#include "id3/Id3v2LeadingTags.h"
#include "foundation/ControlCharacters.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace engine {

namespace {

// The most the reading of one file inflates, measuring and taking its compressed values
// together: a tag of thousands of compressed frames costs no more than a few of them.
constexpr int64_t kInflateBudget = int64_t(8) << 20;

// The frames a reading passed over, by why: each one larger than a value is read up to, or
// reached after the file's compressed values had taken all the reading inflates.
struct PassedOver {
    QStringList tooLarge, pastBudget;
};

void fillGaps(AudioTags& tags, const AudioTags& more)
{
    for (QString AudioTags::*field : {&AudioTags::title, &AudioTags::artist, &AudioTags::album, &AudioTags::year,
                                      &AudioTags::comment, &AudioTags::genre, &AudioTags::track})
        if ((tags.*field).isEmpty())
            tags.*field = more.*field;
}

// The frames of one ID3v2 tag that the tags take, read as the tag editor shows them.
class Id3v2Reading {
public:
    Id3v2Reading(int version, bool tagUnsynchronised, int64_t& inflateLeft, PassedOver& skipped)
        : m_version(version), m_unsync(tagUnsynchronised), m_inflateLeft(inflateLeft), m_skipped(skipped)
    {
    }

    void take(const QByteArray& idBytes, uint16_t flags, const QByteArray& payload)
    {
        const QString id = m_version == 2 ? id3v2::MapV22FrameId(idBytes) : QString::fromLatin1(idBytes).toUpper();
        if (!isTaken(id))
            return;
        const std::optional<QByteArray> content = contentOf(id, flags, payload);
        if (!content)
            return;
        const QString value = id3v2::DecodeValue(id, *content);
        // The last of a frame the editor shows, as it does; the first plain comment, as it does;
        // each text as it stands, as the editor's boxes show it.
        if (id == QLatin1String("TIT2"))
            m_tags.title = value;
        else if (id == QLatin1String("TPE1"))
            m_tags.artist = value;
        else if (id == QLatin1String("TALB"))
            m_tags.album = value;
        else if (id == QLatin1String("TYER"))
            m_tags.year = value;
        else if (id == QLatin1String("TDRC") && m_recordingYear.isEmpty())
            m_recordingYear = id3v2::SplitTimestamp(value).year;
        else if (id == QLatin1String("TCON"))
            m_tags.genre = ShownGenre(ReadGenreText(value));
        else if (id == QLatin1String("TRCK"))
            m_tags.track = value;
        else if (id == QLatin1String("COMM") && !m_commentRead && id3v2::IsPlainComment(value)) {
            m_tags.comment = id3v2::PlainCommentText(value);
            m_commentRead = true;
        }
    }

    // A recording time stands for the year where the tag has no year frame.
    AudioTags tags() const
    {
        AudioTags t = m_tags;
        if (t.year.isEmpty())
            t.year = m_recordingYear;
        return t;
    }

private:
    static bool isTaken(const QString& id)
    {
        static const QStringList taken = {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "TCON", "TRCK", "COMM"};
        return taken.contains(id);
    }

    // The frame's content, as the tag editor reads it for a box: a frame of 2.3 that is
    // compressed or encrypted shows none; a grouped frame its data behind the group byte; a
    // compressed 2.4 frame what it inflates to, up to what a box shows. Nothing past that is
    // inflated: a frame that states or inflates to more is passed over and noted.
    std::optional<QByteArray> contentOf(const QString& id, uint16_t flags, const QByteArray& payload)
    {
        if (m_version < 4 || !(flags & id3v2::kFrame24KeptFlags))
            return id3v2::FrameContent(m_version, payload, flags, m_unsync);
        int64_t measure = std::min(m_inflateLeft, id3v2::kShownContentLimit);
        const int64_t measured = measure;
        const std::variant<id3v2::KeptFrame, id3v2::NotKept> read = id3v2::KeptFrameAs23(payload, flags, m_unsync, measure);
        m_inflateLeft -= measured - measure;
        if (const id3v2::NotKept* why = std::get_if<id3v2::NotKept>(&read)) {
            if (*why == id3v2::NotKept::TooLargeToMeasure)
                passOver(id, m_inflateLeft < id3v2::kShownContentLimit);
            return std::nullopt;
        }
        const id3v2::KeptFrame& kept = std::get<id3v2::KeptFrame>(read);
        if (kept.flags & id3v2::kFrame23Encrypted)
            return std::nullopt;
        if (!(kept.flags & id3v2::kFrame23Compressed))
            return kept.data;
        if (kept.length > std::min(m_inflateLeft, id3v2::kShownContentLimit)) {
            passOver(id, kept.length <= id3v2::kShownContentLimit);
            return std::nullopt;
        }
        // What is inflated is charged, whatever the frame states: a frame stating 0 costs a byte.
        int64_t inflated = 0;
        std::optional<QByteArray> content = id3v2::InflatedContent(kept, id3v2::kShownContentLimit, &inflated);
        m_inflateLeft -= inflated;
        return content;
    }

    void passOver(const QString& id, bool forTheBudget) { (forTheBudget ? m_skipped.pastBudget : m_skipped.tooLarge) << id; }

    int m_version;
    bool m_unsync;
    int64_t& m_inflateLeft;
    PassedOver& m_skipped;
    AudioTags m_tags;
    QString m_recordingYear;
    bool m_commentRead = false;
};

// The tags of the ID3v2 tags in a row at the start of the file, the first one's before the next
// one's.
AudioTags readLeadingId3v2(const PositionedFile& file, PassedOver& skipped)
{
    AudioTags tags;
    int64_t inflateLeft = kInflateBudget;
    const int64_t fileSize = file.size();
    const id3v2::LeadingTags leading =
        id3v2::ReadLeadingTags([&](int64_t offset, int64_t length) { return file.readAt(offset, length); });
    for (const id3v2::LeadingTag& tag : leading.tags) {
        const id3v2::TagHeader& header = tag.header;
        if (!header.isReadable() || id3v2::Compressed22(header.version, header.flags))
            continue;
        const QByteArray body = file.readAt(tag.at + 10, std::min<int64_t>(header.size, fileSize - tag.at - 10));
        Id3v2Reading reading(header.version, header.flags & id3v2::kTagUnsynchronised, inflateLeft, skipped);
        id3v2::WalkTagFrames(body, header.version, header.flags,
                             [&](const QByteArray& id, uint16_t flags, const QByteArray& payload) {
                                 reading.take(id, flags, payload);
                             });
        fillGaps(tags, reading.tags());
    }
    return tags;
}

AudioTags readId3v1(const PositionedFile& file)
{
    if (file.size() <= id3v1::kRecordSize)
        return {};
    const std::optional<id3v1::Record> record =
        id3v1::ReadRecord(file.readAt(file.size() - id3v1::kRecordSize, id3v1::kRecordSize));
    if (!record)
        return {};
    AudioTags tags;
    tags.title = record->title;
    tags.artist = record->artist;
    tags.album = record->album;
    tags.year = record->year;
    tags.comment = record->comment;
    tags.genre = Id3GenreName(record->genre);
    tags.track = record->track ? QString::number(record->track) : QString();
    return tags;
}

QString pastBudgetNote(const QString& path, const QString& what)
{
    return QStringLiteral("The %1 of the file '%2' was passed over: the file's compressed values before it took the "
                          "%3 MiB its tags are inflated up to.")
        .arg(what, fileText(path))
        .arg(kInflateBudget >> 20);
}

QString skippedNote(const QString& path, const QString& what)
{
    return QStringLiteral("The %1 of the file '%2' holds more than the %3 MiB a tag's value is read up to; it was "
                          "passed over.")
        .arg(what, fileText(path))
        .arg(id3v2::kShownContentLimit >> 20);
}

}  // namespace

FileTags readMp3Tags(const PositionedFile& file, const QString& path)
{
    PassedOver skippedFrames;
    QStringList skippedItems;
    FileTags read;
    read.tags = readLeadingId3v2(file, skippedFrames);
    fillGaps(read.tags, readApeTag(file, &skippedItems));
    fillGaps(read.tags, readId3v1(file));
    // A note a frame: a tag of thousands of such frames says so once.
    skippedFrames.tooLarge.removeDuplicates();
    skippedFrames.pastBudget.removeDuplicates();
    for (const QString& id : skippedFrames.tooLarge)
        read.notes << skippedNote(path, QStringLiteral("ID3v2 frame %1").arg(id));
    for (const QString& id : skippedFrames.pastBudget)
        read.notes << pastBudgetNote(path, QStringLiteral("ID3v2 frame %1").arg(id));
    for (const QString& key : skippedItems)
        read.notes << skippedNote(path, QStringLiteral("APE item \"%1\"").arg(key));
    return read;
}

FileTags mpegSourceTags(const QString& path, const MpegSource& source, const PositionedFile* held)
{
    FileTags read;
    read.tags = source.wavTags;
    if (!source.tagged)
        return read;
    if (held)
        return readMp3Tags(*held, path);
    PositionedFile file;
    if (!file.open(path) || file.isFolder())
        return read;
    return readMp3Tags(file, path);
}

}  // namespace engine
