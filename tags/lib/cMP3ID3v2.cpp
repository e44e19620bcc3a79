// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/lib/cMP3ID3v2.h"

#include "components/OutputTarget.h"
#include "id3/GenreTable.h"
#include "id3/Id3v2Headers.h"
#include "id3/Id3v2Text.h"
#include "id3/Id3v2To23.h"
#include "id3/Id3v2Frames.h"
#include "tags/lib/TagBounds.h"
#include "tags/lib/TagFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace id3v2;

namespace {

QString source()
{
    return TagErrorSource("cMP3ID3v2");
}

const QChar kNul(0);

// A language as comments name theirs: three letters (ours aside).
bool isLanguage(const QString& code)
{
    return code.size() == 3 &&
           std::all_of(code.begin(), code.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
}

// The frames whose value text is the whole content; all others keep their bytes.
bool isEditableFrame(const QString& id)
{
    return id.startsWith(QLatin1Char('T')) || id.startsWith(QLatin1Char('W')) || id == QLatin1String("COMM") ||
           id == QLatin1String("USLT") || id == QLatin1String("PCNT");
}

// A frame body of `version` in the encodings 2.3 has, where it holds text: text frames of 2.2
// and 2.4 are re-encoded, and so is a 2.4 picture's description.
QByteArray bodyIn23(int version, const QString& id, const QByteArray& body)
{
    if (version != 3 && (IsTextFrame(id) || id == QLatin1String("TXXX")))
        return TextBodyTo23(id, body);
    return version == 4 && id == QLatin1String("APIC") ? ConvertApicTextTo23(body) : body;
}

// The part of a "description NUL text" value after the first NUL (the whole value without one).
QString afterNul(const QString& v)
{
    const qsizetype at = v.indexOf(kNul);
    return at < 0 ? v : v.mid(at + 1);
}

// The body of one frame written from a value text; an empty result with `skip` set means the
// frame carries nothing and is left out.
QByteArray encodeValue(const QString& id, const QString& v, bool& skip)
{
    skip = false;
    if (id == QLatin1String("TXXX") || id == QLatin1String("WXXX")) {
        const qsizetype at = v.indexOf(kNul);
        const QString desc = at < 0 ? QString() : v.left(at);
        const QString value = at < 0 ? v : v.mid(at + 1);
        const bool url = id == QLatin1String("WXXX");
        const int enc = EncodingFor(url ? desc : desc + value);
        return QByteArray(1, char(enc)) + EncodeText(desc, enc) + Terminator(enc) +
               (url ? value.toLatin1() : EncodeText(value, enc));
    }
    if (IsUrlFrame(id)) {
        skip = v.isEmpty();
        return v.toLatin1();
    }
    if (id == QLatin1String("COMM") || id == QLatin1String("USLT")) {
        QString lang = v.left(3);
        while (lang.size() < 3)
            lang += kNul;
        const QString rest = v.mid(3);
        const qsizetype at = rest.indexOf(kNul);
        const QString desc = at < 0 ? QString() : rest.left(at);
        const QString text = at < 0 ? rest : rest.mid(at + 1);
        const int enc = EncodingFor(desc + text);
        return QByteArray(1, char(enc)) + lang.toLatin1() + EncodeText(desc, enc) + Terminator(enc) +
               EncodeText(text, enc);
    }
    if (id == QLatin1String("PCNT")) {
        const quint64 n = v.trimmed().toULongLong();
        QByteArray out;
        const int bytes = n > 0xFFFFFFFFull ? 8 : 4;
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>((n >> (8 * i)) & 0xFF);
        return out;
    }
    const int enc = EncodingFor(v);
    return QByteArray(1, char(enc)) + EncodeText(v, enc);
}

}  // namespace

const QHash<QString, cMP3ID3v2::Prop>& cMP3ID3v2::DirectProperties()
{
    static const QHash<QString, Prop> direct = {
        {"PCNT", P_PlayCounter}, {"TRCK", P_Track},   {"TENC", P_EncodedBy}, {"TCOP", P_Copyright},
        {"TOPE", P_OriginalArtist}, {"TCOM", P_Composer}, {"TYER", P_Year}, {"TIT2", P_Title},
        {"TPE1", P_Artist},      {"TALB", P_Album},   {"WOAF", P_AudioURL},  {"WOAR", P_ArtistURL},
        {"WCOM", P_BuyURL},
    };
    return direct;
}

bool cMP3ID3v2::IsPropertyFrame(const QString& id)
{
    static const QStringList others = {"TDRC", "TCON", "COMM", "USLT", "WXXX"};
    return DirectProperties().contains(id) || others.contains(id);
}

QString cMP3ID3v2::GenreName(uint8_t genre) const
{
    return Id3GenreName(genre);
}

QString cMP3ID3v2::Frame(long Index) const
{
    if (Index < 1 || Index > FrameCount())
        throw RuntimeError(kErrSubscriptOutOfRange);
    return m_frames[static_cast<size_t>(Index - 1)].id;
}

int cMP3ID3v2::findFrame(const QString& id) const
{
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].id.compare(id, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void cMP3ID3v2::addValue(const QString& id, Value value)
{
    const int at = findFrame(id);
    if (at < 0)
        m_frames.push_back(FrameEntry{id, {std::move(value)}});
    else
        m_frames[static_cast<size_t>(at)].values.push_back(std::move(value));
}

void cMP3ID3v2::RemoveFrame(const QString& frameId)
{
    const int at = findFrame(frameId);
    if (at < 0)
        throw RuntimeError(kErrInvalidCall, source());
    m_frames.erase(m_frames.begin() + at);
}

void cMP3ID3v2::RemoveFrame(long place)
{
    if (place < 1 || place > FrameCount())
        throw RuntimeError(kErrSubscriptOutOfRange, source());
    m_frames.erase(m_frames.begin() + (place - 1));
}

long cMP3ID3v2::TagsInFrame(const QString& frameId) const
{
    const int at = findFrame(frameId);
    return at < 0 ? 0 : static_cast<long>(m_frames[static_cast<size_t>(at)].values.size());
}

long cMP3ID3v2::TagsInFrame(long place) const
{
    if (place < 1 || place > FrameCount())
        return 0;
    return static_cast<long>(m_frames[static_cast<size_t>(place - 1)].values.size());
}

void cMP3ID3v2::AddTag(const QString& sFrame, const QString& sTag)
{
    Value v;
    v.text = sTag;
    addValue(sFrame, std::move(v));
}

void cMP3ID3v2::RemoveTag(const QString& sFrame, long tagIndex)
{
    const int at = findFrame(sFrame);
    if (at < 0)
        throw RuntimeError(kErrInvalidCall, source());
    auto& values = m_frames[static_cast<size_t>(at)].values;
    if (tagIndex < 1 || tagIndex > static_cast<long>(values.size()))
        throw RuntimeError(kErrInvalidCall, source());
    values.erase(values.begin() + (tagIndex - 1));
    if (values.empty())
        m_frames.erase(m_frames.begin() + at);
}

void cMP3ID3v2::replaceFrame(const QString& id, const QString& stored)
{
    const int at = findFrame(id);
    if (at >= 0)
        m_frames.erase(m_frames.begin() + at);
    Value v;
    v.text = stored;
    addValue(id, std::move(v));
}

#define QM_TEXT_PROPERTY(Name, FrameId)              \
    void cMP3ID3v2::Name(const QString& v)           \
    {                                                \
        m_props[P_##Name] = v;                       \
        replaceFrame(QStringLiteral(FrameId), v);    \
    }
QM_TEXT_PROPERTY(ArtistURL, "WOAR")
QM_TEXT_PROPERTY(BuyURL, "WCOM")
QM_TEXT_PROPERTY(AudioURL, "WOAF")
QM_TEXT_PROPERTY(Copyright, "TCOP")
QM_TEXT_PROPERTY(Composer, "TCOM")
QM_TEXT_PROPERTY(OriginalArtist, "TOPE")
QM_TEXT_PROPERTY(PlayCounter, "PCNT")
QM_TEXT_PROPERTY(EncodedBy, "TENC")
QM_TEXT_PROPERTY(Title, "TIT2")
QM_TEXT_PROPERTY(Artist, "TPE1")
QM_TEXT_PROPERTY(Album, "TALB")
QM_TEXT_PROPERTY(Track, "TRCK")
#undef QM_TEXT_PROPERTY

void cMP3ID3v2::Year(const QString& v)
{
    // A changed year takes the day and time with it: under the new year they would make a date
    // nobody gave.
    const bool changed = v != m_props[P_Year];
    m_props[P_Year] = v;
    if (changed) {
        for (const QString& id : {QStringLiteral("TDAT"), QStringLiteral("TIME")})
            for (int at = findFrame(id); at >= 0; at = findFrame(id))
                m_frames.erase(m_frames.begin() + at);
    }
    // Some taggers put the recording time of version 2.4 into 2.3 tags too, and other readers
    // show it before the year: the year set here is the only one the tag keeps. When it is the
    // year of that recording time, the time stays, every value and byte of it (readers that take
    // it from a 2.3 tag keep its seconds), and its day, month, hour and minute go into the
    // frames 2.3 has for them, as a 2.4 tag's recording time does.
    if (const int at = findFrame(QStringLiteral("TDRC")); at >= 0) {
        const std::vector<Value>& stamps = m_frames[static_cast<size_t>(at)].values;
        const Timestamp23 when = stamps.empty() ? Timestamp23() : SplitTimestamp(stamps.front().text);
        if (!v.isEmpty() && when.year == v)
            StoreDerivedFrames({{QStringLiteral("TDAT"), when.dayMonth}, {QStringLiteral("TIME"), when.hourMinute}});
        else
            m_frames.erase(m_frames.begin() + at);
    }
    // The year as it was keeps its frame as read, every value and byte of it.
    if (!changed && findFrame(QStringLiteral("TYER")) >= 0)
        return;
    replaceFrame(QStringLiteral("TYER"), v);
}

void cMP3ID3v2::LinkTo(const QString& v)
{
    // The link a read shows is the last "WXXX"; only it takes the new address, under its own
    // description. Links other programs keep under other descriptions stay as they are.
    m_props[P_LinkTo] = v;
    const int at = findFrame(QStringLiteral("WXXX"));
    if (at < 0 || m_frames[static_cast<size_t>(at)].values.empty()) {
        replaceFrame(QStringLiteral("WXXX"), kNul + v);
        return;
    }
    Value& shown = m_frames[static_cast<size_t>(at)].values.back();
    const qsizetype nul = shown.text.indexOf(kNul);
    const QString description = nul < 0 ? QString() : shown.text.left(nul);
    shown = Value();
    shown.text = description + kNul + v;
}

void cMP3ID3v2::Comment(const QString& v)
{
    m_props[P_Comment] = v;
    // Only the plain comment is replaced; it keeps its language, so that players that look for
    // a comment in theirs still find it.
    // The value replaced is the one a read takes for the comment, in its place: a new plain
    // comment after another one would be hidden behind it.
    const int at = findFrame(QStringLiteral("COMM"));
    if (at >= 0) {
        for (Value& value : m_frames[static_cast<size_t>(at)].values) {
            if (IsPlainComment(value.text)) {
                // A language that is none (zeros, stray bytes) becomes ours.
                const QString language = isLanguage(value.text.left(3)) ? value.text.left(3) : OurLanguage();
                value = Value();
                value.text = language + kNul + v;
                return;
            }
        }
    }
    Value value;
    value.text = OurLanguage() + kNul + v;
    addValue(QStringLiteral("COMM"), std::move(value));
}

void cMP3ID3v2::Lyrics(const QString& v)
{
    // Lyrics set to what they are keep their frame's bytes; new lyrics replace only the ones a
    // read shows (the last), in their place and with their language and description, as a
    // comment keeps its language. Lyrics in other languages or with other descriptions, which
    // nobody was shown, stay as they are.
    const int at = findFrame(QStringLiteral("USLT"));
    if (at >= 0 && v == m_props[P_Lyrics])
        return;
    m_props[P_Lyrics] = v;
    if (at < 0 || m_frames[static_cast<size_t>(at)].values.empty()) {
        replaceFrame(QStringLiteral("USLT"), OurLanguage() + kNul + v);
        return;
    }
    Value& shown = m_frames[static_cast<size_t>(at)].values.back();
    QString head = OurLanguage() + kNul;
    if (shown.text.size() >= 3) {
        const QString rest = shown.text.mid(3);
        const qsizetype nul = rest.indexOf(kNul);
        head = shown.text.left(3) + (nul < 0 ? QString() : rest.left(nul)) + kNul;
    }
    shown = Value();
    shown.text = head + v;
}

void cMP3ID3v2::Genre(uint8_t v)
{
    m_genre = v;
    replaceFrame(QStringLiteral("TCON"), GenreText(v, m_props[P_OtherGenreName]));
}

void cMP3ID3v2::OtherGenreName(const QString& v)
{
    m_props[P_OtherGenreName] = v;
    replaceFrame(QStringLiteral("TCON"), GenreText(m_genre, v));
}

void cMP3ID3v2::MP3File(const QString& path)
{
    m_mp3File = path;
    ReadTag();
}

void cMP3ID3v2::ReadTag()
{
    m_frames.clear();
    m_hasTag = false;
    m_tagIncomplete = false;
    m_framesNotKept.clear();
    m_measureLeft = kMeasuredContentLimit;
    m_commentRead = false;
    m_audioAt = -1;
    m_version = 0;
    for (QString& p : m_props)
        p.clear();
    m_genre = 255;

    TagFile file;
    try {
        file.open(m_mp3File, TagFile::Mode::Read);
    } catch (const NumberedError& e) {
        throw WithSource(e, source());
    }
    const std::optional<int64_t> start = FindTag(file);
    if (!start)
        return;
    m_hasTag = true;
    // A read that stops on an error leaves the tag as not read through.
    m_tagIncomplete = true;
    m_tagIncomplete = !ParseTag(file, *start);
}

// The bytes of one tag as its frames are read from them.
struct cMP3ID3v2::TagBody {
    int64_t start = 0;  // where the tag's header is in the file
    TagExtent extent;
    QByteArray data;    // the bytes after the header as the file holds them, footer left out
    bool unsync = false;  // the header's unsynchronisation flag
};

bool cMP3ID3v2::ParseTag(TagFile& file, int64_t tagStart)
{
    const QByteArray versionByte = file.readAt(tagStart + 3, 1);
    if (versionByte.isEmpty())
        return true;
    m_version = static_cast<uint8_t>(versionByte[0]);
    if (m_version < 2 || m_version > 4)
        return true;  // not a tag we read; the writer never replaces it
    const std::optional<TagExtent> extent = ReadExtent(file, tagStart, file.size());
    if (!extent)
        return true;
    if (Compressed22(m_version, extent->flags))
        return false;
    const TagBody body = ReadTagBody(file, tagStart, *extent);
    auto readFrame = [&](const QByteArray& id, uint16_t flags, const QByteArray& payload) {
        ReadFrame(id, flags, payload, body.unsync);
    };
    const FramesWalked walked = WalkTagFrames(body.data, m_version, extent->flags, readFrame);
    if (!walked.end)
        return body.data.count('\0') == body.data.size();  // only padding: nothing was missed
    if (!walked.complete)
        return false;
    StoreReleaseDate23();
    NoteAudioInTag(file, body, *walked.end);
    return true;
}

cMP3ID3v2::TagBody cMP3ID3v2::ReadTagBody(TagFile& file, int64_t tagStart, const TagExtent& extent) const
{
    TagBody body;
    body.start = tagStart;
    body.extent = extent;
    body.unsync = (extent.flags & kTagUnsynchronised) != 0;
    int64_t length = extent.length - 10;
    if (m_version == 4 && (extent.flags & kTagFooter) && !extent.legacySize && length >= 10)
        length -= 10;  // the footer
    body.data = file.readAt(tagStart + 10, length);
    return body;
}

void cMP3ID3v2::ReadFrame(const QByteArray& idBytes, uint16_t frameFlags, QByteArray payload, bool tagUnsync)
{
    Value value;
    QString id;
    if (m_version == 2) {
        id = MapV22FrameId(idBytes);
        if (id.isEmpty())
            return;  // no version 2.3 frame can hold it
        if (idBytes == "PIC")
            payload = ConvertPicToApic(payload);
    } else if (m_version == 3) {
        id = QString::fromLatin1(idBytes);
        const bool grouped = frameFlags & kFrame23Grouped;
        if ((frameFlags & (kFrame23Compressed | kFrame23Encrypted)) || (grouped && payload.isEmpty())) {
            // Compressed, encrypted, or missing its group byte: kept as it stands, flags included.
            value.raw = payload;
            value.hasRaw = true;
            value.flags = frameFlags;
            StoreFrame(id, std::move(value));
            return;
        }
        // What a frame in a group holds is read behind its group byte, and stays in the group, as
        // a 2.4 frame's does: this is how the tag is written back.
        if (grouped) {
            value.group = payload.at(0);
            payload.remove(0, 1);
        }
        value.flags = frameFlags & kFrame23StatusFlags;
    } else {
        id = QString::fromLatin1(idBytes);
        if (frameFlags & kFrame24KeptFlags) {
            ReadKeptFrame24(id, frameFlags, payload, tagUnsync);
            return;
        }
        payload = *FrameContent(4, payload, frameFlags, tagUnsync);
        value.flags = StatusFlags23(frameFlags);
    }
    StoreReadValue(id, payload, std::move(value));
}

void cMP3ID3v2::ReadKeptFrame24(const QString& id, uint16_t frameFlags, const QByteArray& payload, bool tagUnsync)
{
    const std::variant<KeptFrame, NotKept> read = KeptFrameAs23(payload, frameFlags, tagUnsync, m_measureLeft);
    if (const NotKept* why = std::get_if<NotKept>(&read)) {
        m_framesNotKept.push_back({id, *why});
        return;
    }
    const KeptFrame& kept = std::get<KeptFrame>(read);
    // What a frame in a group holds is read as any frame's, and stays in its group. A compressed
    // value a box shows is inflated for the box, and read and written as a plain frame, which
    // every reader knows; a box holds no more than it shows. What that inflates counts against
    // what the read inflates in all, whatever the frame states.
    std::optional<QByteArray> content;
    if (!(kept.flags & (kFrame23Compressed | kFrame23Encrypted))) {
        content = kept.data;
    } else if (IsPropertyFrame(id.toUpper()) && kept.length <= m_measureLeft) {
        int64_t inflated = 0;
        content = InflatedContent(kept, kShownContentLimit, &inflated);
        m_measureLeft -= inflated;
    }
    Value value;
    if (content) {
        value.flags = kept.flags & kFrame23StatusFlags;
        value.group = kept.group;
        StoreReadValue(id, *content, std::move(value));
        return;
    }
    // Any other frame keeps its own bytes, compressed as it is.
    value.raw = kept.body;
    value.hasRaw = true;
    value.rawFits23 = true;
    value.flags = kept.flags;
    StoreFrame(id, std::move(value));
}

void cMP3ID3v2::StoreReadValue(QString id, const QByteArray& payload, Value value)
{
    // Ids are matched as the frame list matches them, without regard to letter case, so that a
    // frame is read as the same frame that the setters replace.
    const QString kind = id.toUpper();
    value.text = DecodeValue(kind, payload);
    // The dates of 2.4 go into the frames 2.3 has for them, as far as those can hold them; the
    // 2.4 frames stay beside them for the readers that take them from a 2.3 tag too (seconds,
    // the day of an original release).
    if (m_version == 4 && kind == QLatin1String("TDRC")) {
        const Timestamp23 when = SplitTimestamp(value.text);
        StoreDerivedFrames({{QStringLiteral("TYER"), when.year},
                            {QStringLiteral("TDAT"), when.dayMonth},
                            {QStringLiteral("TIME"), when.hourMinute}});
    } else if (m_version == 4 && kind == QLatin1String("TDOR")) {
        StoreDerivedFrames({{QStringLiteral("TORY"), value.text.left(4)}});
    }
    const std::optional<uint8_t> bareGenre = kind == QLatin1String("TCON") ? BareListGenre(value.text) : std::nullopt;
    if (bareGenre) {
        // Version 2.4 refers to a genre of the list by its bare number, 2.3 by "(number)".
        value.text = GenreText(*bareGenre, Id3GenreName(*bareGenre));
    } else {
        value.raw = bodyIn23(m_version, kind, payload);
        value.hasRaw = true;
        value.rawFits23 = m_version == 3 || BodyFits23(kind, value.raw);
    }
    StoreFrame(id, std::move(value));
}

void cMP3ID3v2::StoreDerivedFrames(const std::vector<std::pair<QString, QString>>& frames)
{
    for (const auto& [frameId, text] : frames) {
        if (text.isEmpty() || findFrame(frameId) >= 0)
            continue;
        Value part;
        part.text = text;
        StoreFrame(frameId, std::move(part));
    }
}

void cMP3ID3v2::StoreReleaseDate23()
{
    // 2.3 holds the year of the original release ("TORY"); readers of 2.3 that know more take its
    // full date from "XDOR". A release date ("TDRL") has no frame in 2.3 and is no original
    // release: it stays as it is, and nothing is said of an original release the file does not
    // give.
    if (m_version != 4)
        return;
    const int at = findFrame(QStringLiteral("TDOR"));
    if (at < 0 || m_frames[static_cast<size_t>(at)].values.empty())
        return;
    const QString date = m_frames[static_cast<size_t>(at)].values.front().text.section(QLatin1Char('/'), 0, 0);
    if (date.size() > 4)  // a year alone "TORY" says whole
        StoreDerivedFrames({{QStringLiteral("XDOR"), date}});
}

// Where the tag's own bytes end when that is before the end its size declares: audio the size
// runs into starts where MPEG frames (or another tag) start by their structure, whatever the
// header's flags; what lies before that is the tag's, frames of an earlier tag left in the
// padding included.
void cMP3ID3v2::NoteAudioInTag(TagFile& file, const TagBody& body, qsizetype framesEnd)
{
    m_audioAt = -1;
    m_audioByStructure = false;
    const int64_t fileLength = file.size();
    const TagExtent& extent = body.extent;
    const int64_t framesEndInFile = body.start + 10 + int64_t(framesEnd);
    const int64_t declaredEnd = body.start + extent.declaredLength;
    // Past the end of the file the search may go through all of it, and bytes of another kind
    // can hold two headers in a row by chance: there the stream is taken from four. A size that
    // is no guide (not syncsafe, or past the end) does not bound the search either: a plain
    // number there may end right where the audio starts.
    const bool sizeTrusted = extent.trusted && declaredEnd <= fileLength;
    const int64_t searchEnd = sizeTrusted ? body.start + extent.length : fileLength;
    // Where the declared end is itself where audio or a tag starts, MPEG frames found inside are
    // the audio only when they run up to it frame by frame; others are bytes of an earlier tag
    // (a sound clip it held), which follow each other only among themselves.
    const bool endStartsStructure = sizeTrusted && StructureStartsAt(file, declaredEnd);
    for (int64_t from = framesEndInFile;;) {
        const int64_t found = FindStreamStart(file, from, searchEnd, sizeTrusted ? 2 : 4);
        if (found < 0)
            break;
        if (!endStartsStructure || Id3v2HeaderAt(file, found) || MpegFramesRunTo(file, found, declaredEnd)) {
            m_audioAt = BackToDamagedFrames(file, found, framesEndInFile);
            m_audioByStructure = true;
            return;
        }
        from = found + 1;
    }
    // Nothing inside the size: the tag ends where it says, if something of its own kind (the end
    // of the file, audio, another tag) starts there. Otherwise nothing tells where it ends, and
    // its bytes after the frames and the zeros behind them are kept, as they may be audio of a
    // kind not recognised here (a footer aside).
    if (!sizeTrusted || endStartsStructure)
        return;
    const bool footer = m_version == 4 && (extent.flags & kTagFooter) && file.readAt(declaredEnd - 10, 3) == "3DI";
    const QByteArray rest = file.readAt(framesEndInFile, declaredEnd - (footer ? 10 : 0) - framesEndInFile);
    const auto nonZero = std::find_if(rest.begin(), rest.end(), [](char c) { return c != 0; });
    if (nonZero != rest.end())
        m_audioAt = framesEndInFile + (nonZero - rest.begin());
}

void cMP3ID3v2::StoreFrame(const QString& frameId, Value value)
{
    const QString text = value.text;
    addValue(frameId, std::move(value));
    const QString id = frameId.toUpper();
    const QHash<QString, Prop>& direct = DirectProperties();
    if (const auto it = direct.find(id); it != direct.end()) {
        m_props[*it] = text;
    } else if (id == QLatin1String("TDRC")) {
        // A recording time in a 2.3 tag, as some taggers write: its year is the year, unless
        // the tag has a year of its own.
        if (findFrame(QStringLiteral("TYER")) < 0)
            m_props[P_Year] = text.left(4);
    } else if (id == QLatin1String("WXXX")) {
        m_props[P_LinkTo] = afterNul(text);
    } else if (id == QLatin1String("USLT")) {
        m_props[P_Lyrics] = afterNul(text.mid(3));
    } else if (id == QLatin1String("COMM")) {
        // The first plain comment is the comment; described ones belong to other programs.
        if (IsPlainComment(text) && !m_commentRead) {
            m_props[P_Comment] = PlainCommentText(text);
            m_commentRead = true;
        }
    } else if (id == QLatin1String("TCON")) {
        const GenreOfText genre = ReadGenreText(text);
        if (genre.code)
            m_genre = *genre.code;
        m_props[P_OtherGenreName] = genre.name;
    }
}

QByteArray cMP3ID3v2::BuildTagBuffer() const
{
    QByteArray buf("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    for (const FrameEntry& frame : m_frames) {
        if (frame.id.contains(QLatin1String("ID3")) || frame.values.empty())
            continue;
        if (frame.id.size() < 4)
            throw RuntimeError(kErrInvalidCall, source());
        const QString id = frame.id.left(4).toUpper();
        // A frame the program reads and edits goes out under its proper id, which other readers
        // look for; one it does not know keeps the id it came with.
        const QByteArray idBytes = (isEditableFrame(id) ? id : frame.id.left(4)).toLatin1();
        for (const Value& v : frame.values) {
            QByteArray body;
            uint16_t flags = 0;
            bool skip = false;
            if (v.hasRaw && (v.rawFits23 || !isEditableFrame(id) || (v.flags & kFrame23FormatFlags))) {
                body = v.raw;
                flags = v.flags;
            } else {
                body = encodeValue(id, v.text, skip);
            }
            if (skip)
                continue;
            // A value nobody set since it was read from a frame in a group stays in it, however
            // its body is written.
            if (v.group) {
                body.prepend(*v.group);
                flags |= kFrame23Grouped;
            }
            QByteArray header = idBytes + QByteArray(6, '\0');
            PutBigEndianLong(header, 4, static_cast<uint32_t>(body.size()));
            header[8] = static_cast<char>(flags >> 8);
            header[9] = static_cast<char>(flags & 0xFF);
            buf += header;
            buf += body;
        }
    }
    buf += QByteArray(4, '\0');
    return buf;
}

void cMP3ID3v2::Update()
{
    WriteTag();
}

namespace {

constexpr int64_t kMaxTagBody = 0x0FFFFFFF;  // what a syncsafe size can hold
constexpr int64_t kCopyBlock = 64 * 1024;

// Writes `head`, then the content of `file` from `from` to its end, into a part file beside
// `target`, and renames it over `target` once it is complete and on disk. On any failure, or a
// signal that ends the process, the part file is removed and `target` is untouched.
void RebuildFile(TagFile& file, const QString& target, const QByteArray& head, int64_t from)
{
    components::OutputTarget output;
    QString why;
    errno = 0;
    if (!output.resolve(target, &why) || !output.createPartFile(&why))
        throw TagFileError(errno);
    // Through the descriptor the part file is held by: a signal that removed its name leaves
    // nothing to make it again.
    const int fd = ::open(QFile::encodeName(output.heldPartFile()).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw TagFileError(errno);
    auto fail = [&](int e) {
        ::close(fd);
        return TagFileError(e);
    };
    auto writeAll = [&](const QByteArray& data) {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw fail(n < 0 ? errno : ENOSPC);
            done += n;
        }
    };
    writeAll(head);
    const int64_t length = file.size();
    for (int64_t at = from; at < length; at += kCopyBlock) {
        QByteArray block;
        try {
            block = file.readAt(at, kCopyBlock);
        } catch (const NumberedError&) {
            ::close(fd);
            throw;
        }
        if (block.isEmpty())
            break;
        writeAll(block);
    }
    struct stat st {};
    const bool known = ::fstat(file.handle(), &st) == 0;
    if (known && st.st_nlink == 0)
        throw fail(ENOENT);  // deleted while we copied it: the rename would bring it back
    if (known) {
        ::fchmod(fd, st.st_mode & 07777);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only root may give the file away; the new file then belongs to the user.
        }
    }
    if (::fsync(fd) != 0)
        throw fail(errno);
    if (::close(fd) != 0)
        throw TagFileError(errno);
    if (!output.commit(&why))
        throw TagFileError(errno);
    const QString path = output.file();
    const int dir = ::open(QFileInfo(path).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// What is wrong with a frame that a version 2.3 tag cannot hold, said of the frame.
QString whatIsWrong(NotKept why, int64_t measuredMiB)
{
    switch (why) {
    case NotKept::FlagsDamaged:
        return QStringLiteral("whose flags are damaged: they set bits the ID3v2 format does not define");
    case NotKept::Short:
        return QStringLiteral("which is shorter than the bytes its flags put in front of its data");
    case NotKept::SizeNotGiven:
        return QStringLiteral("which is compressed and encrypted without its decompressed size, which a version 2.3 "
                              "tag must give");
    case NotKept::DoesNotInflate:
        return QStringLiteral("which is compressed without its decompressed size, which a version 2.3 tag must give, "
                              "and whose data does not inflate");
    case NotKept::TooLargeToMeasure:
        return QStringLiteral("which is compressed without its decompressed size and too large to measure (the "
                              "frames of a tag are measured up to %1 MiB)")
            .arg(measuredMiB);
    }
    return {};
}

}  // namespace

void cMP3ID3v2::WriteTag()
{
    QByteArray buffer = BuildTagBuffer();
    const int64_t L = buffer.size();

    TagFile file;
    try {
        file.open(m_mp3File, TagFile::Mode::ReadWrite);
    } catch (const NumberedError& e) {
        throw WithSource(e, source());
    }
    try {
        RefuseEmptyFile(file, m_mp3File, source());
        const int64_t fileLength = file.size();
        // Only a tag at the very start is replaced, from its start to where the audio starts
        // (the end of its size, or where MPEG frames start inside it). An "ID3" found further
        // in may lie inside audio: it is left alone and a tag is put in front of the file.
        bool replace = false;
        int64_t oldEnd = 0;
        if (const std::optional<int64_t> start = FindTag(file); start && *start == 0) {
            const std::optional<TagExtent> old = ReadExtent(file, 0, fileLength);
            if (old && old->version >= 2 && old->version <= 4) {
                cMP3ID3v2 probe;
                const bool whole = probe.ParseTag(file, 0) && !m_tagIncomplete;
                // A frame the new tag cannot hold would be lost with the old one.
                if (!probe.m_framesNotKept.empty() && (old->trusted || whole)) {
                    const FrameNotKept& first = probe.m_framesNotKept.front();
                    throw NumberedError(kErrInvalidFileFormat,
                                        m_mp3File + QStringLiteral(" holds the frame %1, %2; it was left unchanged.")
                                                        .arg(first.id, whatIsWrong(first.why, kMeasuredContentLimit >> 20)));
                }
                if (old->trusted) {
                    // A tag that could not be read through would be replaced by one holding
                    // less: every frame that was not read would be lost. It is left as it is.
                    if (!whole)
                        throw NumberedError(kErrInvalidFileFormat,
                                            m_mp3File + QStringLiteral(" holds an ID3v2 tag that could not be read "
                                                                       "completely; it was left unchanged."));
                    replace = true;
                    oldEnd = probe.m_audioAt > 0 && probe.m_audioAt < old->length ? probe.m_audioAt : old->length;
                } else if (whole && probe.m_audioByStructure && probe.m_audioAt > 0) {
                    // A size past the end of the file (or not syncsafe) is no guide, but the
                    // frames were read and shown, so they are the tag, and the audio starts where
                    // MPEG frames start after them. Where none start, the old bytes all stay
                    // behind the new tag.
                    replace = true;
                    oldEnd = probe.m_audioAt;
                }
            }
        }
        if (replace && L < oldEnd && oldEnd - 10 <= kMaxTagBody) {
            PutSyncsafe(buffer, 6, static_cast<uint32_t>(oldEnd - 10));
            // Everything up to the old tag's end is ours: the leftovers of the old frames are
            // cleared so that they read as padding, as the format asks of padding.
            buffer += QByteArray(static_cast<qsizetype>(oldEnd - L), '\0');
            file.writeAt(0, buffer);
            file.sync();
        } else {
            const int64_t S = (L / 2048 + 1) * 2048;
            if (S - 10 > kMaxTagBody)
                throw RuntimeError(kErrInvalidCall);
            PutSyncsafe(buffer, 6, static_cast<uint32_t>(S - 10));
            buffer += QByteArray(static_cast<qsizetype>(S - L), '\0');
            RebuildFile(file, m_mp3File, buffer, oldEnd);
        }
        file.close();
    } catch (const NumberedError& e) {
        throw WithSource(e, source());
    }
    // The tag at the start of the file is now the one held here, whole; whatever the last read
    // could not get through is no longer what a next write would replace.
    m_tagIncomplete = false;
}
