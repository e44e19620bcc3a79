// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/lib/cMP3ID3v1.h"

#include "foundation/NumberedError.h"
#include "tests/tags_lib/TagFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tagfix;

namespace {

// Each test gets its own temporary directory, so files written by one test never meet those of
// another. path() names a file inside it, "a.mp3" unless told otherwise.
class ID3v1Test : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("a.mp3")) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Builds a 128-byte ID3v1 record. It is "TAG", then title, artist and album of 30 bytes each, a
// 4-byte year and a 28-byte comment, then the zero, track and genre bytes: 3 + 90 + 4 + 28 + 3 =
// 128. Callers pass texts no longer than their field.
QByteArray record(const QByteArray& title, const QByteArray& artist, const QByteArray& album, const QByteArray& year,
                  const QByteArray& comment, char zero, char track, char genre)
{
    // Zero bytes fill each text to its field width, so "T" in a 30-byte field becomes "T" followed
    // by 29 NULs.
    auto pad = [](QByteArray s, int n) -> QByteArray { return s + QByteArray(n - s.size(), '\0'); };
    return "TAG" + pad(title, 30) + pad(artist, 30) + pad(album, 30) + pad(year, 4) + pad(comment, 28) + zero + track +
           genre;
}

// Each size is 128 bytes or fewer. Even the 128-byte file that starts with "TAG" must read as
// having no tag, and Update must then leave every byte of the file as it was.
TEST_F(ID3v1Test, SmallFilesHaveNoTagAndUpdateLeavesThemAlone)
{
    for (int size : {1, 2, 127, 128}) {
        SCOPED_TRACE(size);
        // Starts the content with as much of "TAG" as fits, then fills the rest with 'x'. Size 2
        // gives "TA", and size 128 gives "TAG" plus 125 'x'.
        const QByteArray content = QByteArray("TAG") .left(std::min(size, 3)) + QByteArray(std::max(0, size - 3), 'x');
        writeAll(path(), content);
        cMP3ID3v1 tag;
        tag.MP3File(path());
        EXPECT_FALSE(tag.HasID3v1Tag());
        // A file without a tag reports genre 255, track 0 and empty texts.
        EXPECT_EQ(tag.Genre(), 255);
        EXPECT_EQ(tag.Track(), 0);
        EXPECT_TRUE(tag.Title().isEmpty());
        // A title is set so that Update has a change to write, yet the file must stay byte for
        // byte the same.
        tag.Title(QStringLiteral("x"));
        EXPECT_NO_THROW(tag.Update());
        EXPECT_EQ(readAll(path()), content);
    }
}

TEST_F(ID3v1Test, EmptyOrMissingFileIsRefusedOnUpdate)
{
    // The empty file and the missing file must both make Update throw. Both files must end as they
    // began.
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        const QString p = path(exists ? QStringLiteral("empty.mp3") : QStringLiteral("missing.mp3"));
        if (exists)
            writeAll(p, {});
        cMP3ID3v1 tag;
        if (exists) {
            tag.MP3File(p);
            EXPECT_FALSE(tag.HasID3v1Tag());
        } else {
            // For the missing file MP3File itself throws, and Update is still called afterwards on
            // the same object.
            EXPECT_THROW(tag.MP3File(p), NumberedError);
        }
        try {
            tag.Update();
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            // A missing file is not created to be refused as empty: it stays missing.
            EXPECT_EQ(e.number(), exists ? -2147217407 : 53);
            if (exists) {
                EXPECT_EQ(e.description(), p + QStringLiteral(" is not a valid MP3 file."));
            }
            EXPECT_TRUE(e.source().endsWith(QStringLiteral(".cMP3ID3v1"))) << e.source().toStdString();
        }
        // QFileInfo reports size 0 for a missing file as well, so these two checks together show
        // the empty file stayed empty and the missing one was not created.
        EXPECT_EQ(QFile::exists(p), exists);
        EXPECT_EQ(QFileInfo(p).size(), 0);
    }
}

// A failed MP3File still stores the new path and clears every field taken from the file read
// before it.
TEST_F(ID3v1Test, MissingFileReadRaisesOpenErrorAndResetsFields)
{
    // 200 bytes of audio followed by a record with track 5 and genre 17, so the first read finds a
    // tag.
    writeAll(path(), fakeAudio(200) + record("T", "A", "B", "1999", "C", 0, 5, 17));
    cMP3ID3v1 tag;
    tag.MP3File(path());
    ASSERT_TRUE(tag.HasID3v1Tag());
    try {
        tag.MP3File(path(QStringLiteral("nope.mp3")));
        ADD_FAILURE() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.description(), QStringLiteral("File not found"));
        EXPECT_TRUE(e.source().endsWith(QStringLiteral(".cMP3ID3v1")));
    }
    // The getter returns the path that failed, not the one read before it.
    EXPECT_EQ(tag.MP3File(), path(QStringLiteral("nope.mp3")));
    EXPECT_FALSE(tag.HasID3v1Tag());
    EXPECT_TRUE(tag.Title().isEmpty());
    EXPECT_TRUE(tag.Artist().isEmpty());
    EXPECT_EQ(tag.Genre(), 255);
    EXPECT_EQ(tag.Track(), 0);
}

// A directory and a named pipe are both refused by MP3File with number 75. The pipe case must
// return rather than block while waiting for a writer.
TEST_F(ID3v1Test, FoldersAndPipesAreRefusedWithoutHanging)
{
    const QString fifo = path(QStringLiteral("pipe.mp3"));
    // Creates the pipe with owner read and write permission; the test stops if this fails.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& p : {m_dir.path(), fifo}) {
        cMP3ID3v1 tag;
        try {
            tag.MP3File(p);
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 75);
        }
        // After a refused MP3File, Update also throws instead of writing anything.
        EXPECT_THROW(tag.Update(), NumberedError);
    }
}

TEST_F(ID3v1Test, ReadsAndCleansFields)
{
    // The NULs inside the title "AB\0CD" are dropped on reading, giving "ABCD", and the all-zero
    // album reads as an empty string.
    QByteArray rec = record(QByteArray("AB\0CD\0\0", 7), "  Artist  ", "", "2001", "Comment", 0, 7, 78);
    // Offset 43 is 3 marker bytes plus the 30-byte title plus the 10 bytes of "  Artist  ". The 20
    // bytes after it become blanks, so both the blank padding and the leading blanks must be
    // trimmed.
    rec.replace(33 + 10, 20, QByteArray(20, ' '));  // artist padded with blanks, not NULs
    writeAll(path(), QByteArray(1, 'x') + rec);  // 129 bytes: the first byte is the audio
    cMP3ID3v1 tag;
    tag.MP3File(path());
    EXPECT_TRUE(tag.HasID3v1Tag());
    EXPECT_EQ(tag.Title(), QStringLiteral("ABCD"));
    EXPECT_EQ(tag.Artist(), QStringLiteral("Artist"));
    EXPECT_EQ(tag.Album(), QString());
    EXPECT_EQ(tag.Year(), QStringLiteral("2001"));
    EXPECT_EQ(tag.Comment(), QStringLiteral("Comment"));
    EXPECT_EQ(tag.Track(), 7);
    EXPECT_EQ(tag.Genre(), 78);
    // Genre 78 must map to exactly this spelling in the genre list.
    EXPECT_EQ(tag.GenreName(tag.Genre()), QStringLiteral("Rock 'n'Roll"));
}

// 0xFF bytes are padding only where they fill a field to its end; a text that ends in "\u00ff"
// before zero padding, or starts with it, keeps it.
TEST_F(ID3v1Test, FieldPaddingIsOnlyWhatFillsTheFieldToItsEnd)
{
    // Fills a text out to the 30-byte field with the given pad byte.
    auto field = [](const QByteArray& text, char pad) -> QByteArray { return text + QByteArray(30 - text.size(), pad); };
    struct Case {
        const char* name;
        QByteArray title;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"0xFF padding", field("Song", '\xFF'), QStringLiteral("Song")},
        {"a blank, then 0xFF padding", field("Song ", '\xFF'), QStringLiteral("Song")},
        {"a zero, then 0xFF padding", field(QByteArray("Song\0", 5), '\xFF'), QStringLiteral("Song")},
        {"all 0xFF", field("", '\xFF'), QString()},
        {"a text ending in \u00ff before zeros", field("Zo\xFF", '\0'), QString::fromUtf8("Zo\u00ff")},
        {"a text ending in \u00ff before blanks", field("Zo\xFF", ' '), QString::fromUtf8("Zo\u00ff")},
        {"a text starting with \u00ff", field("\xFFtre", '\0'), QString::fromUtf8("\u00fftre")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is one audio byte, "TAG", the title case, a NUL-padded artist, and 65 zeros for
        // album, year, comment, track and genre: 1 + 3 + 30 + 30 + 65 = 129 bytes.
        writeAll(path(), QByteArray(1, 'x') + "TAG" + c.title + field("Artist", '\0') + QByteArray(65, '\0'));
        cMP3ID3v1 tag;
        tag.MP3File(path());
        EXPECT_EQ(tag.Title(), c.expected);
        // The artist check shows the title field ended at the right byte, whatever the title's
        // padding was.
        EXPECT_EQ(tag.Artist(), QStringLiteral("Artist"));
    }
}

// A record holds a track only where byte 125 is zero and byte 126 is not (version 1.1); any other
// is version 1.0, whose comment has all 30 bytes. Read so, and an Update of another field keeps
// the comment and the track as they were read, byte 126 included.
TEST_F(ID3v1Test, ACommentOfThirtyCharactersIsKeptWholeAndATrackOnlyWhereTheRecordHoldsOne)
{
    // Exactly 30 characters, so it fills the whole comment field of a version 1.0 record.
    const QByteArray thirty = "A comment of thirty characters";
    const struct {
        const char* name;
        QByteArray commentField;  // the 30 bytes from byte 97 on
        const char* comment;
        uint8_t track;
    } cases[] = {
        {"1.0, thirty characters", thirty, "A comment of thirty characters", 0},
        {"1.1: a zero at byte 125 and a letter, its track, after it", QByteArray("Twenty-eight characters here") + '\0' + 'Z',
         "Twenty-eight characters here", 'Z'},
        {"1.0, a letter at byte 125 and a zero after it", QByteArray("Twenty-nine characters, here!") + '\0',
         "Twenty-nine characters, here!", 0},
        {"1.0, padded with zeros", QByteArray("Short").leftJustified(30, '\0'), "Short", 0},
        {"1.1, track 7", QByteArray("Short").leftJustified(28, ' ') + '\0' + char(7), "Short", 7},
    };
    const QByteArray audio = fakeAudio(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "TAG" is followed by the 30-byte title "Old" and 64 zeros for artist, album and year.
        // The case's 30 comment bytes then start at byte 97, and genre 12 sits at byte 127.
        const QByteArray rec = "TAG" + QByteArray("Old").leftJustified(30, '\0') + QByteArray(64, '\0') + c.commentField + char(12);
        writeAll(path(), audio + rec);
        cMP3ID3v1 tag;
        tag.MP3File(path());
        EXPECT_EQ(tag.Comment(), QLatin1String(c.comment));
        EXPECT_EQ(tag.Track(), c.track);
        tag.Title(QStringLiteral("New"));
        // Only the title changes, so the comment, track and genre that were read must come back
        // unchanged.
        tag.Update();

        const QByteArray after = readAll(path());
        ASSERT_EQ(after.size(), audio.size() + 128);
        EXPECT_EQ(after.left(audio.size()), audio);
        const QByteArray written = after.mid(audio.size());
        // A record with a track gets its zero and track byte written back at 125 and 126. A record
        // without one gets its comment back as all 30 bytes, padded with blanks.
        if (c.track)
            EXPECT_EQ(written.mid(125, 2), QByteArray("\0", 1) + char(c.track));
        else
            EXPECT_EQ(written.mid(97, 30), QByteArray(c.comment).leftJustified(30, ' '));
        // A fresh reader checks the round trip through the file.
        cMP3ID3v1 back;
        back.MP3File(path());
        EXPECT_EQ(back.Title(), QStringLiteral("New"));
        EXPECT_EQ(back.Comment(), QLatin1String(c.comment));
        EXPECT_EQ(back.Track(), c.track);
        EXPECT_EQ(back.Genre(), 12);
    }
}

TEST_F(ID3v1Test, UpdateAppendsOnceThenOverwritesInPlace)
{
    const QByteArray audio = fakeAudio(1000);
    writeAll(path(), audio);
    cMP3ID3v1 tag;
    tag.MP3File(path());
    // Values longer than their fields are cut. The title becomes its first 30 bytes and the year
    // "19999" becomes "1999". With track 0 the comment keeps all 30 bytes, "c" plus 29 'm'.
    tag.Title(QStringLiteral("A title that is longer than thirty characters"));
    tag.Artist(QString());
    tag.Album(QStringLiteral("Alb"));
    tag.Year(QStringLiteral("19999"));
    tag.Comment(QStringLiteral("c") + QString(40, QLatin1Char('m')));
    tag.Genre(255);
    tag.Track(0);
    tag.Update();
    EXPECT_FALSE(tag.HasID3v1Tag()) << "describes the file as last read";

    QByteArray expected = "TAG";
    expected += QByteArray("A title that is longer than th");
    // The empty artist is written as 30 blanks: on writing, padding is blanks rather than NULs.
    expected += QByteArray(30, ' ');
    expected += QByteArray("Alb") + QByteArray(27, ' ');
    expected += QByteArray("1999");
    expected += QByteArray("c") + QByteArray(29, 'm');  // no track: the comment has all 30 bytes
    // Genre 255 is written as the single byte FF.
    expected += QByteArray("\xFF", 1);
    QByteArray after = readAll(path());
    ASSERT_EQ(after.size(), audio.size() + 128);
    EXPECT_EQ(after.left(audio.size()), audio);
    EXPECT_EQ(after.mid(audio.size()), expected);

    // The second Update finds the record appended by the first one and overwrites it, so the file
    // stays at audio plus 128 bytes.
    tag.Title(QStringLiteral("Second"));
    tag.Update();
    after = readAll(path());
    ASSERT_EQ(after.size(), audio.size() + 128);
    cMP3ID3v1 back;
    back.MP3File(path());
    EXPECT_TRUE(back.HasID3v1Tag());
    EXPECT_EQ(back.Title(), QStringLiteral("Second"));
    EXPECT_EQ(back.Artist(), QString());
    EXPECT_EQ(back.Year(), QStringLiteral("1999"));
    EXPECT_EQ(back.Genre(), 255);
}

TEST_F(ID3v1Test, MarkerIsCaseSensitive)
{
    for (const QByteArray& marker : {QByteArray("tag"), QByteArray("Tag")}) {
        SCOPED_TRACE(marker.constData());
        QByteArray rec = record("Old", "", "", "", "", 0, 0, 0);
        rec.replace(0, 3, marker);
        const QByteArray content = fakeAudio(50) + rec;
        writeAll(path(), content);
        cMP3ID3v1 tag;
        tag.MP3File(path());
        EXPECT_FALSE(tag.HasID3v1Tag());
        tag.Update();
        const QByteArray after = readAll(path());
        // A lower-case or mixed-case marker is not a tag, so Update appends a new record. The old
        // 128 bytes stay in front of it as part of the audio.
        ASSERT_EQ(after.size(), content.size() + 128);
        EXPECT_EQ(after.left(content.size()), content);
        EXPECT_TRUE(after.mid(content.size()).startsWith("TAG"));
    }
}

TEST_F(ID3v1Test, CharactersOutsideLatin1AreReplacedNotDropped)
{
    writeAll(path(), fakeAudio(200));
    cMP3ID3v1 tag;
    tag.MP3File(path());
    tag.Title(QString::fromUtf8("Caf\u00e9 \u65e5"));
    tag.Update();
    cMP3ID3v1 back;
    back.MP3File(path());
    // "é" has a Latin-1 byte and is kept. The CJK character has none and becomes '?' instead of
    // vanishing.
    EXPECT_EQ(back.Title(), QString::fromUtf8("Caf\u00e9 ?"));
}

TEST_F(ID3v1Test, FailedAppendLeavesTheFileAsItWasAndIsReported)
{
    const QByteArray audio = fakeAudio(4000);
    writeAll(path(), audio);
    cMP3ID3v1 tag;
    tag.MP3File(path());
    tag.Title(QStringLiteral("x"));
    {
        // The 4000-byte file plus a 128-byte record would reach 4128 bytes, past the 4050 allowed
        // while limit is in scope, so the append fails partway.
        FileSizeLimit limit(4050);  // room for part of the record only
        try {
            tag.Update();
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 61);
            EXPECT_TRUE(e.source().endsWith(QStringLiteral(".cMP3ID3v1")));
        }
    }
    // Once the limit is gone, the file must equal the original audio exactly, with no part of a
    // record left at its end.
    EXPECT_EQ(readAll(path()), audio);
}

TEST_F(ID3v1Test, GenreNames)
{
    cMP3ID3v1 tag;
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "Blues"},          {29, "Jazz - Funk"}, {71, "Lo - fi"},   {78, "Rock 'n'Roll"}, {122, "Drum Solo"},
        {123, ""},             {124, "Euro - House"}, {128, "Club - House"}, {146, "JPop"}, {147, "Synth Pop"},
        {148, ""},             {255, ""},
    };
    // Every listed case is checked through the uint8_t overload; unnamed codes must give an empty
    // string.
    for (const auto& [code, name] : cases)
        EXPECT_EQ(tag.GenreName(static_cast<uint8_t>(code)), QString::fromLatin1(name)) << code;
    // Over all 256 codes the test expects exactly 147 named ones; the listed cases show 123, 148
    // and 255 as unnamed.
    int named = 0;
    for (int code = 0; code < 256; ++code)
        named += tag.GenreName(static_cast<uint8_t>(code)).isEmpty() ? 0 : 1;
    EXPECT_EQ(named, 147);
}

}  // namespace
