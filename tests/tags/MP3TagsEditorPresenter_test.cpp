// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/editor/MP3TagsEditorPresenter.h"

#include "tests/tags_lib/TagFixtures.h"

#include <gtest/gtest.h>

using namespace tagfix;

namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture, so files written by one
// test never reach another; path() names a file inside it and defaults to a.mp3.
class EditorPresenterTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("a.mp3")) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// The list holds 147 named codes plus the empty entry in front, so list[k] has code k - 1 up to k
// = 123; code 123 is absent, so from index 124 on the index equals the code, ending with 147 at
// list[147].
TEST(EditorGenres, ListHasTheEmptyEntryThenEveryNamedCode)
{
    const auto list = MP3TagsEditorPresenter::GenreList();
    // ASSERT rather than EXPECT, so that the indexing below cannot run past a shorter list.
    ASSERT_EQ(list.size(), 148u);
    EXPECT_EQ(list[0].name, QString());
    EXPECT_EQ(list[0].code, 255);
    EXPECT_EQ(list[1].name, QStringLiteral("Blues"));
    EXPECT_EQ(list[2].name, QStringLiteral("Classic Rock"));
    EXPECT_EQ(list[124].code, 124) << "code 123 has no entry";
    EXPECT_EQ(list[147].name, QStringLiteral("Synth Pop"));
}

// A number is the genre the tags mean by it, bare, in parentheses or with words after it, before
// any name that holds its digits ("Top 40").
TEST(EditorGenres, ResolutionPrefersTheExactNameThenTheNumber)
{
    // From the cases: matching is case-sensitive ("rock" gives 255), a part of a name finds the
    // entry holding it ("Class" gives code 1, the code of list[2]), and a number counts only bare
    // or in parentheses at the start; a number with no entry (123) or after other text gives the
    // empty entry.
    const auto list = MP3TagsEditorPresenter::GenreList();
    const std::vector<std::pair<const char*, int>> cases = {
        {"Rock", 17}, {"Folk", 80}, {"Pop / Folk", 53}, {"Class", 1}, {"Jazz - F", 29},
        {"rock", 255}, {"Chillwave", 255}, {"", 255},
        {"12", 12}, {"(12)", 12}, {"40", 40}, {"123", 255}, {"(123)", 255}, {"(12)Rock", 12}, {"(17)Foo", 17},
        {"(123)Foo", 255}, {"Foo (17)", 255},
    };
    for (const auto& [text, code] : cases) {
        // ResolveGenre returns an index into the list it is given, not a code, so the test maps it
        // through list[at].code.
        const int at = MP3TagsEditorPresenter::ResolveGenre(QString::fromLatin1(text), list);
        EXPECT_EQ(list[static_cast<size_t>(at)].code, code) << text;
    }
}

// One presenter is reused for all three cases, so each VersionChanged call must replace all four
// flags and the tab list left by the call before.
TEST(EditorVersions, FlagsAndTabs)
{
    MP3TagsEditorPresenter p;
    struct Case {
        int index;
        QStringList tabs;
        bool v1, v2;
    };
    const QStringList all{"General", "Advanced", "Lyrics"};
    // Index 0 shows only the General tab and uses ID3v1 alone, 1 shows every tab and uses ID3v2
    // alone, 2 shows every tab and uses both.
    for (const Case& c : {Case{0, {"General"}, true, false}, Case{1, all, false, true}, Case{2, all, true, true}}) {
        EXPECT_EQ(p.VersionChanged(c.index), c.tabs);
        EXPECT_EQ(p.readV1(), c.v1);
        EXPECT_EQ(p.writeV1(), c.v1);
        EXPECT_EQ(p.readV2(), c.v2);
        EXPECT_EQ(p.writeV2(), c.v2);
    }
}

TEST_F(EditorPresenterTest, ReadingPrefersID3v2ValuesAndFallsBackToID3v1)
{
    // The USLT body is encoding 0, language "eng", an empty descriptor and then "words"; its
    // length is given explicitly because of the embedded zero bytes.
    const QByteArray v2 = buildTag(3, {{"TIT2", latin1Text("V2 title")},
                                       {"TRCK", latin1Text("4")},
                                       {"TCON", latin1Text("Chillwave")},
                                       {"USLT", QByteArray("\0eng\0words", 10)}});
    // The record is 3 + 30 + 30 + 30 + 4 + 28 + 3 = 128 bytes: the zero before the last two bytes
    // marks the ID3v1.1 track byte (9), and the last byte is genre 17, read back below as "Rock".
    QByteArray v1 = "TAG" + QByteArray("V1 title").leftJustified(30, '\0') + QByteArray("V1 artist").leftJustified(30, '\0') +
                    QByteArray(30, '\0') + "1999" + QByteArray("v1 note").leftJustified(28, '\0') + QByteArray("\0\x09\x11", 3);
    writeAll(path(), v2 + fakeAudio(500) + v1);
    MP3TagsEditorPresenter p;

    // With both versions, the title and track come from ID3v2 (track 4, not the record's 9), while
    // artist, year and comment, which the ID3v2 tag lacks, come from the ID3v1 record.
    p.VersionChanged(2);
    MP3TagFields f = p.ReadTags(path());
    EXPECT_EQ(f.txtTitle, QStringLiteral("V2 title"));
    EXPECT_EQ(f.txtArtist, QStringLiteral("V1 artist"));
    EXPECT_EQ(f.txtYear, QStringLiteral("1999"));
    EXPECT_EQ(f.txtDescription, QStringLiteral("v1 note"));
    EXPECT_EQ(f.txtTrackNum, QStringLiteral("4"));
    EXPECT_EQ(f.txtLyric, QStringLiteral("words"));
    EXPECT_EQ(f.genreText, QStringLiteral("Chillwave")) << "a genre stored by name is shown";

    // Switching the same presenter to ID3v1 alone must drop every ID3v2 value, lyrics included.
    p.VersionChanged(0);
    f = p.ReadTags(path());
    EXPECT_EQ(f.txtTitle, QStringLiteral("V1 title"));
    EXPECT_EQ(f.txtTrackNum, QString()) << "the ID3v1 track is not shown";
    EXPECT_EQ(f.genreText, QStringLiteral("Rock"));
    EXPECT_EQ(f.txtLyric, QString());
}

TEST_F(EditorPresenterTest, UnreadableOrUntaggedFilesGiveEmptyBoxes)
{
    writeAll(path(QStringLiteral("plain.mp3")), fakeAudio(300));
    MP3TagsEditorPresenter p;
    p.VersionChanged(2);
    // missing.mp3 is never written, so it covers a file that cannot be opened, while plain.mp3 is
    // audio with no tag at all.
    for (const QString& name : {QStringLiteral("plain.mp3"), QStringLiteral("missing.mp3")}) {
        const MP3TagFields f = p.ReadTags(path(name));
        EXPECT_EQ(f.txtTitle, QString());
        EXPECT_EQ(f.genreText, QString());
        // Index 0 is the empty entry of the genre list.
        EXPECT_EQ(f.genreIndex, 0);
    }
}

TEST_F(EditorPresenterTest, ApplyWritesBothTagsWithTheResolvedGenre)
{
    const QByteArray audio = fakeAudio(3000);
    writeAll(path(), audio);
    MP3TagsEditorPresenter p;
    p.VersionChanged(2);
    MP3TagFields f = p.ReadTags(path());
    f.txtTitle = QStringLiteral("Song");
    f.txtArtist = QStringLiteral("Band");
    f.txtTrackNum = QStringLiteral("2");
    f.txtLyric = QStringLiteral("la");
    f.txtURL = QStringLiteral("http://u/");
    f.genreText = QStringLiteral("Rock");
    // An empty optional means Apply succeeded.
    ASSERT_FALSE(p.Apply(f).has_value());
    EXPECT_EQ(f.genreText, QStringLiteral("Rock"));

    cMP3ID3v1 v1;
    v1.MP3File(path());
    EXPECT_EQ(v1.Title(), QStringLiteral("Song"));
    EXPECT_EQ(v1.Genre(), 17);
    // The file had no ID3v1 record, so the track from the box goes only to ID3v2 and the new
    // record's track stays 0.
    EXPECT_EQ(v1.Track(), 0);
    cMP3ID3v2 v2;
    v2.MP3File(path());
    EXPECT_EQ(v2.Title(), QStringLiteral("Song"));
    EXPECT_EQ(v2.Artist(), QStringLiteral("Band"));
    EXPECT_EQ(v2.Track(), QStringLiteral("2"));
    EXPECT_EQ(v2.Lyrics(), QStringLiteral("la"));
    EXPECT_EQ(v2.LinkTo(), QStringLiteral("http://u/"));
    EXPECT_EQ(v2.Genre(), 17);
    // The ID3v2 tag holds both the code and the name of the resolved genre.
    EXPECT_EQ(v2.OtherGenreName(), QStringLiteral("Rock"));

    // A genre text that no entry contains is kept as the ID3v2 genre text; ID3v1 has no genre.
    f.genreText = QStringLiteral("rock");
    ASSERT_FALSE(p.Apply(f).has_value());
    // "rock" differs in case from every entry, so it resolves to index 0 and code 255.
    EXPECT_EQ(f.genreIndex, 0);
    EXPECT_EQ(f.genreText, QStringLiteral("rock"));
    v1.MP3File(path());
    EXPECT_EQ(v1.Genre(), 255);
    v2.MP3File(path());
    EXPECT_EQ(v2.Genre(), 255);
    EXPECT_EQ(v2.OtherGenreName(), QStringLiteral("rock"));

    // An empty genre box clears the genre in both tags.
    f.genreText = QString();
    ASSERT_FALSE(p.Apply(f).has_value());
    EXPECT_EQ(f.genreIndex, 0);
    v1.MP3File(path());
    EXPECT_EQ(v1.Genre(), 255);
    v2.MP3File(path());
    EXPECT_EQ(v2.Genre(), 255);
    EXPECT_EQ(v2.OtherGenreName(), QString());

    const QByteArray after = readAll(path());
    // After three Applies the audio still starts at byte 2048 unchanged: the ID3v2 tag written by
    // the first Apply fills the 2048 bytes in front, and later Applies reuse that space, since the
    // size stays 2048 + audio + 128.
    EXPECT_EQ(after.mid(2048, audio.size()), audio);
    EXPECT_EQ(after.size(), 2048 + audio.size() + 128);
}

TEST_F(EditorPresenterTest, AppliedCommentIsTheOneShownAfterwardsAlsoOnASecondApply)
{
    // Two plain comments, the first with an id in mixed case: the one shown is the one replaced.
    const QByteArray tag = buildTag(3, {{"cOMM", QByteArray("\0eng\0old1", 9)}, {"COMM", QByteArray("\0deu\0old2", 9)}});
    // Behind other bytes, a tag that cannot be read through: the first Apply puts a new tag in
    // front, and the second replaces that one.
    QByteArray unreadable = buildTag(3, {{"TIT2", latin1Text("a")}, {"TPE1", latin1Text("b")}}, 10);
    // The TPE1 size field is overwritten with 500, so that frame runs past the end of its tag.
    unreadable.replace(unreadable.indexOf("TPE1") + 4, 4, be32(500));
    QByteArray mpeg2(2000, 'm');
    // The first two bytes give the data an FF-led frame header; the unreadable tag sits 50 bytes
    // into it.
    mpeg2[0] = '\xFF';
    mpeg2[1] = '\xF3';
    for (const QByteArray& content : {QByteArray(tag + fakeAudio(500)), QByteArray(mpeg2.left(50) + unreadable + mpeg2.mid(50))}) {
        writeAll(path(), content);
        MP3TagsEditorPresenter p;
        p.VersionChanged(1);
        MP3TagFields f = p.ReadTags(path());
        for (const char* text : {"x", "y"}) {
            f.txtDescription = QLatin1String(text);
            const auto error = p.Apply(f);
            EXPECT_FALSE(error.has_value()) << text;
            // A fresh presenter reads the file, so nothing kept inside p can stand in for what was
            // written.
            MP3TagsEditorPresenter reader;
            reader.VersionChanged(1);
            EXPECT_EQ(reader.ReadTags(path()).txtDescription, QLatin1String(text));
        }
    }
}

TEST_F(EditorPresenterTest, ApplyThatLeavesTheGenreAloneKeepsIt)
{
    struct Case {
        int version;
        QByteArray genre;  // the ID3v2 genre text in the file
        uint8_t v1Genre;   // the ID3v1 genre in the file
        const char* shown;
        uint8_t code;      // afterwards, in both tags
        const char* text;  // afterwards, the ID3v2 genre text
    };
    // The cases cover a bare code, a code in parentheses, and names with no entry; in the last one
    // the file's ID3v1 genre 12 does not survive, since the shown text resolves to no code and
    // both tags end up with 255.
    const std::vector<Case> cases = {
        {4, "12", 12, "Other", 12, "Other"},
        {4, "35", 35, "House", 35, "House"},
        {3, "(17)", 17, "Rock", 17, "Rock"},
        {4, "Silence", 255, "Silence", 255, "Silence"},
        {3, "Bigbeat", 12, "Bigbeat", 255, "Bigbeat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.genre.constData());
        // A 128-byte record whose track byte is 5 and whose genre byte comes from the case; the
        // track is checked below to survive the Apply.
        const QByteArray v1 = "TAG" + QByteArray(30, 'T') + QByteArray(30, 'A') + QByteArray(30, '\0') + "2001" +
                              QByteArray(28, '\0') + QByteArray(1, '\0') + QByteArray(1, '\x05') + char(c.v1Genre);
        writeAll(path(), buildTag(c.version, {{"TIT2", latin1Text("Song")}, {"TCON", latin1Text(c.genre)}}, 50) +
                             fakeAudio(1000) + v1);
        MP3TagsEditorPresenter p;
        p.VersionChanged(2);
        MP3TagFields f = p.ReadTags(path());
        EXPECT_EQ(f.genreText, QString::fromLatin1(c.shown));
        f.txtTitle = QStringLiteral("Other song");
        ASSERT_FALSE(p.Apply(f).has_value());
        EXPECT_EQ(f.genreText, QString::fromLatin1(c.shown)) << "the box keeps the genre";

        cMP3ID3v1 t1;
        t1.MP3File(path());
        EXPECT_EQ(t1.Genre(), c.code);
        EXPECT_EQ(t1.Track(), 5);
        cMP3ID3v2 t2;
        t2.MP3File(path());
        EXPECT_EQ(t2.Title(), QStringLiteral("Other song"));
        EXPECT_EQ(t2.Genre(), c.code);
        EXPECT_EQ(t2.OtherGenreName(), QString::fromLatin1(c.text));
    }
}

TEST_F(EditorPresenterTest, ApplyLeavesATagItCouldNotReadThroughAndSaysSo)
{
    // The APIC body is encoding 0, "image/png" with its terminator, picture type 3, an empty
    // description and "data": 1 + 9 + 1 + 1 + 1 + 4 = 17 bytes.
    QByteArray tag = buildTag(3, {{"TIT2", latin1Text("Song")}, {"APIC", QByteArray("\0image/png\0\x03\0data", 17)}}, 40);
    tag.replace(tag.indexOf("APIC") + 4, 4, be32(5000));  // the picture runs past the tag
    const QByteArray audio = fakeAudio(3000);
    writeAll(path(), tag + audio);
    MP3TagsEditorPresenter p;
    p.VersionChanged(1);
    MP3TagFields f = p.ReadTags(path());
    EXPECT_EQ(f.txtTitle, QStringLiteral("Song"));
    f.txtTitle = QStringLiteral("Changed");
    const auto error = p.Apply(f);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 321);
    EXPECT_TRUE(error->description.contains(QStringLiteral("could not be read"))) << error->description.toStdString();
    // Error 321 leaves the file byte for byte as it was.
    EXPECT_EQ(readAll(path()), tag + audio);
}

TEST_F(EditorPresenterTest, ApplyToAMissingFileCreatesNothing)
{
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        MP3TagsEditorPresenter p;
        p.VersionChanged(version);
        // ReadTags runs on a file that does not exist, so Apply starts from empty boxes.
        MP3TagFields f = p.ReadTags(path(QStringLiteral("none.mp3")));
        f.txtTitle = QStringLiteral("x");
        const auto error = p.Apply(f);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number, 53);
        EXPECT_EQ(error->file, path(QStringLiteral("none.mp3")));
        // fileGone marks the missing file, and the check after it proves Apply did not create it.
        EXPECT_TRUE(error->fileGone);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.mp3"))));
    }
}

TEST_F(EditorPresenterTest, AFailedID3v2WritePutsTheID3v1RecordBack)
{
    const QByteArray audio = fakeAudio(20000);
    const QByteArray record = "TAG" + QByteArray("Old").leftJustified(30, ' ') + QByteArray(90, ' ') + "1999" +
                              QByteArray(28, ' ') + QByteArray("\0\x03\x11", 3);
    // Without a record (the new one is appended), and with one (it is overwritten in place);
    // the ID3v2 tag does not fit in front and the file may not grow by a rebuilt copy.
    for (const QByteArray& content : {audio, QByteArray(audio + record)}) {
        SCOPED_TRACE(content.size());
        writeAll(path(), content);
        MP3TagsEditorPresenter p;
        p.VersionChanged(2);
        MP3TagFields f = p.ReadTags(path());
        f.txtTitle = QStringLiteral("New");
        std::optional<MP3TagsEditorPresenter::ApplyError> error;
        {
            // The limit is scoped to this block so that only Apply runs under it and the old limit
            // and SIGXFSZ handler are back before the checks and the next tests.
            FileSizeLimit limit(static_cast<rlim_t>(audio.size() + 1000));
            error = p.Apply(f);
        }
        ASSERT_TRUE(error.has_value());
        // Error 61 with fileChanged false: the ID3v1 record written or overwritten first has been
        // put back, so the bytes equal the original content.
        EXPECT_EQ(error->number, 61);
        EXPECT_FALSE(error->fileChanged);
        EXPECT_FALSE(error->fileGone);
        EXPECT_TRUE(readAll(path()) == content);
        // QDir::Hidden is included so that a hidden temporary file left by the failed write would
        // also show up.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.mp3")});
    }
}

// After a failed Apply the file holds the tag as it was, and the next Apply compares the boxes
// with that: a title set back to what the file holds leaves its frame as it is.
TEST_F(EditorPresenterTest, AnApplyAfterAFailedOneComparesTheBoxesWithTheFile)
{
    // The title is UTF-16 with a byte-order mark, so a frame rewritten in another encoding would
    // not match the exact bytes checked below.
    const QByteArray title = utf16Text(QStringLiteral("Old"));
    const QByteArray audio = fakeAudio(20000);
    writeAll(path(), buildTag(3, {{"TIT2", title}, {"TPE1", latin1Text("Band")}}) + audio);
    MP3TagsEditorPresenter p;
    p.VersionChanged(1);
    MP3TagFields f = p.ReadTags(path());
    ASSERT_EQ(f.txtTitle, QStringLiteral("Old"));
    f.txtTitle = QStringLiteral("A title too long for the tag");
    {
        FileSizeLimit limit(static_cast<rlim_t>(audio.size() + 1000));
        const auto error = p.Apply(f);
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->fileChanged);
    }
    f.txtTitle = QStringLiteral("Old");
    f.txtArtist = QStringLiteral("Other band");
    ASSERT_FALSE(p.Apply(f).has_value());
    // The frame as it was: id, 4-byte size, two zero flag bytes and the original body.
    EXPECT_TRUE(readAll(path()).contains(QByteArray("TIT2" + be32(uint32_t(title.size())) + QByteArray(2, '\0') + title)));
    cMP3ID3v2 back;
    back.MP3File(path());
    EXPECT_EQ(back.Title(), QStringLiteral("Old"));
    EXPECT_EQ(back.Artist(), QStringLiteral("Other band"));
}

TEST_F(EditorPresenterTest, AnEmptyFileIsRefusedAndLeftAsItWas)
{
    writeAll(path(), QByteArray());
    MP3TagsEditorPresenter p;
    p.VersionChanged(2);
    MP3TagFields f = p.ReadTags(path());
    f.txtTitle = QStringLiteral("x");
    const auto error = p.Apply(f);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, -2147217407);
    // ErrorText joins the file, the message, the number in parentheses, two CRLFs and a sentence
    // saying the file was not changed.
    EXPECT_EQ(MP3TagsEditorPresenter::ErrorText(*error),
              path() + QStringLiteral(" is not a valid MP3 file.(-2147217407)\r\n\r\nThe file '") + path() +
                  QStringLiteral("' was not changed."));
    // An empty file gets no tag at all, so its size stays 0.
    EXPECT_EQ(QFileInfo(path()).size(), 0) << "the ID3v2 tag is not written after it";
}

}  // namespace
