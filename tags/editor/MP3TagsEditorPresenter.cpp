// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/editor/MP3TagsEditorPresenter.h"

#include "foundation/NumberedError.h"
#include "foundation/ControlCharacters.h"
#include "id3/GenreTable.h"
#include "tags/lib/TagFileSnapshot.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Values an ID3v1 record gives the boxes where the ID3v2 tag has none go into that tag only
// when they are text of their field: records that programs filled with zeros or stray bytes read
// as years like "0" and as comments of control characters.
bool isCleanText(const QString& text)
{
    return !text.isEmpty() && !HoldsControlCharacters(text);
}

bool isYear(const QString& text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether a box's text goes into the ID3v2 tag. A box that shows what the tag holds (`inTag`)
// leaves the frames behind it exactly as they are, every value of them; a box that still shows
// what was read into it from the ID3v1 record (`readIntoBox`) gives it only when that is text of
// its field (`readFitsField`).
bool boxGoesIntoV2(const QString& box, const QString& inTag, const QString& readIntoBox, bool readFitsField)
{
    return box != inTag && (box != readIntoBox || readFitsField);
}

// The genre the box shows of the tag, as the items grid shows the same frame.
QString shownGenre(const cMP3ID3v2& tag)
{
    return ShownGenre(tag.Genre(), tag.OtherGenreName());
}

}  // namespace

MP3TagsEditorPresenter::MP3TagsEditorPresenter()
    : m_cID3v1(std::make_unique<cMP3ID3v1>()), m_cID3v2(std::make_unique<cMP3ID3v2>()), m_genres(GenreList())
{
}

std::vector<GenreEntry> MP3TagsEditorPresenter::GenreList()
{
    std::vector<GenreEntry> list{{QString(), 255}};
    for (int code = 0; code <= 255; ++code) {
        const QString name = Id3GenreName(code);
        if (!name.isEmpty())
            list.push_back({name, static_cast<uint8_t>(code)});
    }
    return list;
}

int MP3TagsEditorPresenter::ResolveGenre(const QString& text, const std::vector<GenreEntry>& list)
{
    if (text.isEmpty())
        return 0;
    // An exact name wins: "Rock" is Rock, not the "Classic Rock" listed before it.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == text)
            return static_cast<int>(i);
    // A number is the genre the tags mean by it ("12", "(12)" and "(12)Own words" are Other), so
    // that both tags hold the same genre.
    if (const std::optional<uint8_t> code = NumberedListGenre(text)) {
        const auto numbered = std::find_if(list.begin(), list.end(), [&](const GenreEntry& e) { return e.code == *code; });
        if (numbered != list.end())
            return static_cast<int>(numbered - list.begin());
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name.contains(text, Qt::CaseSensitive))
            return static_cast<int>(i);
    return 0;
}

QStringList MP3TagsEditorPresenter::VersionChanged(int index)
{
    m_bReadV1 = m_bWriteV1 = m_bReadV2 = m_bWriteV2 = false;
    const QStringList all{QStringLiteral("General"), QStringLiteral("Advanced"), QStringLiteral("Lyrics")};
    switch (index) {
    case 0:
        m_bWriteV1 = m_bReadV1 = true;
        return {QStringLiteral("General")};
    case 1:
        m_bWriteV2 = m_bReadV2 = true;
        return all;
    case 2:
        m_bWriteV1 = m_bReadV1 = m_bWriteV2 = m_bReadV2 = true;
        return all;
    default:
        return {};
    }
}

cMP3ID3v1& MP3TagsEditorPresenter::v1()
{
    if (!m_cID3v1)
        m_cID3v1 = std::make_unique<cMP3ID3v1>();
    return *m_cID3v1;
}

cMP3ID3v2& MP3TagsEditorPresenter::v2()
{
    if (!m_cID3v2)
        m_cID3v2 = std::make_unique<cMP3ID3v2>();
    return *m_cID3v2;
}

MP3TagFields MP3TagsEditorPresenter::ReadTags(const QString& path)
{
    MP3TagFields f;
    if (m_bReadV1) {
        try {
            cMP3ID3v1& t = v1();
            t.MP3File(path);
            f.txtArtist = t.Artist();
            f.txtTitle = t.Title();
            f.txtAlbum = t.Album();
            const QString genre = t.GenreName(t.Genre());
            if (!genre.isEmpty())
                f.genreText = genre;
            f.txtYear = t.Year();
            f.txtDescription = t.Comment();
        } catch (const NumberedError&) {
        }
    }
    if (m_bReadV2) {
        try {
            cMP3ID3v2& t = v2();
            t.MP3File(path);
            auto take = [](QString& box, const QString& value) {
                if (!value.isEmpty())
                    box = value;
            };
            take(f.txtArtist, t.Artist());
            take(f.txtTitle, t.Title());
            take(f.txtAlbum, t.Album());
            // A genre other taggers store as a name only has no code; show the name, so that
            // applying other fields does not throw it away.
            take(f.genreText, shownGenre(t));
            take(f.txtYear, t.Year());
            take(f.txtDescription, t.Comment());
            take(f.txtTrackNum, t.Track());
            take(f.txtOriginalArtist, t.OriginalArtist());
            take(f.txtLyric, t.Lyrics());
            take(f.txtCopyright, t.Copyright());
            take(f.txtEncodedBy, t.EncodedBy());
            take(f.txtURL, t.LinkTo());
        } catch (const NumberedError&) {
        }
    }
    if (f.genreText.isEmpty())
        f.genreIndex = 0;
    else
        f.genreIndex = -1;  // a text in the box, no entry chosen yet
    m_read = f;
    return f;
}

std::optional<MP3TagsEditorPresenter::ApplyError> MP3TagsEditorPresenter::Apply(MP3TagFields& f)
{
    const QString genreBox = f.genreText;
    f.genreIndex = ResolveGenre(f.genreText, m_genres);
    // A genre that no entry names ("Bigbeat") is kept as the ID3v2 genre text, with no code;
    // the ID3v1 record, which has only codes, gets "no genre".
    if (f.genreIndex != 0 || f.genreText.trimmed().isEmpty())
        f.genreText = m_genres[static_cast<size_t>(f.genreIndex)].name;
    uint8_t code = m_genres[static_cast<size_t>(f.genreIndex)].code;
    // A genre box that still shows what the ID3v2 tag holds keeps its text: the entry it
    // resolves to ("Electronic" for "Electro") is not what the file holds, and a box showing it
    // would write it at the next Apply. The ID3v1 record then holds that text too, as far as
    // its codes can: the genre of exactly that name, else none.
    if (m_bWriteV2 && !boxGoesIntoV2(genreBox, shownGenre(v2()), m_read.genreText, true)) {
        f.genreText = genreBox;
        f.genreIndex = -1;
        const GenreEntry& named = m_genres[static_cast<size_t>(ResolveGenre(genreBox, m_genres))];
        code = named.name == genreBox ? named.code : uint8_t(255);
    }
    if (!m_bWriteV1 && !m_bWriteV2)
        return std::nullopt;
    const QString file = m_bWriteV1 ? v1().MP3File() : v2().MP3File();
    // A file that went away while the window showed it stays away: the writers never create one.
    std::optional<TagFileSnapshot> before;
    try {
        before = TagFileSnapshot::Take(file);
    } catch (const NumberedError& e) {
        ApplyError error{e.number(), e.description(), file};
        error.fileGone = !QFileInfo(file).exists();
        return error;
    }
    try {
        if (m_bWriteV1) {
            cMP3ID3v1& t = v1();
            t.Artist(f.txtArtist);
            t.Title(f.txtTitle);
            t.Album(f.txtAlbum);
            t.Year(f.txtYear);
            t.Comment(f.txtDescription);
            t.Genre(code);
            t.Update();
        }
        if (m_bWriteV2) {
            // Set on a copy, which becomes the tag held here once it is written: after a failed
            // write the file holds the tag as it was, and so does the object the next Apply
            // compares the boxes with.
            cMP3ID3v2 t = v2();
            const MP3TagFields& r = m_read;
            // A value the tag holds in frames the window cannot show (encrypted, or compressed
            // past what a box shows) is no gap for the ID3v1 record's value to fill: the box
            // then writes only what was typed into it.
            auto shown = [&t](const QString& held, std::initializer_list<const char*> ids) {
                const auto inTag = [&t](const char* id) { return t.TagsInFrame(QLatin1String(id)) > 0; };
                return !held.isEmpty() || std::none_of(ids.begin(), ids.end(), inTag);
            };
            auto text = [&](const QString& box, const QString& inTag, const QString& readIntoBox, bool readFitsField,
                            void (cMP3ID3v2::*set)(const QString&)) {
                if (boxGoesIntoV2(box, inTag, readIntoBox, readFitsField))
                    (t.*set)(box);
            };
            text(f.txtArtist, t.Artist(), r.txtArtist, isCleanText(f.txtArtist) && shown(t.Artist(), {"TPE1"}),
                 &cMP3ID3v2::Artist);
            text(f.txtTitle, t.Title(), r.txtTitle, isCleanText(f.txtTitle) && shown(t.Title(), {"TIT2"}),
                 &cMP3ID3v2::Title);
            text(f.txtAlbum, t.Album(), r.txtAlbum, isCleanText(f.txtAlbum) && shown(t.Album(), {"TALB"}),
                 &cMP3ID3v2::Album);
            // A year as it is still goes through the setter where a 2.3 tag holds a 2.4 recording
            // time, which the year set becomes.
            if (boxGoesIntoV2(f.txtYear, t.Year(), r.txtYear, isYear(f.txtYear) && shown(t.Year(), {"TYER", "TDRC"})) ||
                (f.txtYear == t.Year() && t.TagsInFrame(QStringLiteral("TDRC")) > 0))
                t.Year(f.txtYear);
            text(f.txtDescription, t.Comment(), r.txtDescription, isCleanText(f.txtDescription), &cMP3ID3v2::Comment);
            if (boxGoesIntoV2(genreBox, shownGenre(t), r.genreText, shown(shownGenre(t), {"TCON"}))) {
                // Words typed after the number of the genre chosen stay its words ("(17)Own words").
                const GenreOfText typed = ReadGenreText(genreBox);
                t.Genre(code);
                t.OtherGenreName(typed.code == code ? typed.name : f.genreText);
            }
            text(f.txtTrackNum, t.Track(), r.txtTrackNum, shown(t.Track(), {"TRCK"}), &cMP3ID3v2::Track);
            text(f.txtOriginalArtist, t.OriginalArtist(), r.txtOriginalArtist, true, &cMP3ID3v2::OriginalArtist);
            text(f.txtCopyright, t.Copyright(), r.txtCopyright, true, &cMP3ID3v2::Copyright);
            text(f.txtEncodedBy, t.EncodedBy(), r.txtEncodedBy, true, &cMP3ID3v2::EncodedBy);
            text(f.txtURL, t.LinkTo(), r.txtURL, true, &cMP3ID3v2::LinkTo);
            text(f.txtLyric, t.Lyrics(), r.txtLyric, true, &cMP3ID3v2::Lyrics);
            t.Update();
            v2() = std::move(t);
        }
    } catch (const NumberedError& e) {
        // Both tags or neither: the ID3v1 record written before a failed ID3v2 write goes back.
        ApplyError error{e.number(), e.description(), file};
        error.fileChanged = !before->Restore();
        return error;
    }
    // What the file holds now is what the boxes show: the next Apply compares them with it, so
    // that a value changed back to the one first read is written back too.
    m_read = f;
    return std::nullopt;
}

QString MP3TagsEditorPresenter::ErrorText(const ApplyError& e)
{
    const QString quoted = QLatin1Char('\'') + e.file + QLatin1Char('\'');
    QString what;
    if (e.fileGone)
        what = QStringLiteral("The file ") + quoted + QStringLiteral(" is not there; nothing was written.");
    else if (e.fileChanged)
        what = QStringLiteral("The file ") + quoted + QStringLiteral(" may have been changed.");
    else
        what = QStringLiteral("The file ") + quoted + QStringLiteral(" was not changed.");
    return e.description + QLatin1Char('(') + QString::number(e.number) + QStringLiteral(")\r\n\r\n") + what;
}
