// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// An MP3's tags as the adding pass (the probe) and every job (the full open) read them: through
// the program's own ID3v2, APE and ID3v1 readers, as the tag editor shows the same frames.
#include "components/engine/AudioEngine.h"
#include "tests/components/WavFixtures.h"
#include "tests/support/Printers.h"
#include "tests/support/TagBytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using engine::AudioTags;

namespace {

using tagbytes::bigEndian;
using tagbytes::chars;
using tagbytes::syncsafe;

QByteArray littleEndian(uint32_t v)
{
    return chars({char(v), char(v >> 8), char(v >> 16), char(v >> 24)});
}

QByteArray bytes(const char* text, qsizetype size) { return QByteArray(text, size); }

// A frame of an ID3v2 tag of `version` (2, 3 or 4).
QByteArray frame(int version, const QByteArray& id, const QByteArray& data, uint16_t flags = 0)
{
    if (version == 2)
        return id + bigEndian(uint32_t(data.size()), 3) + data;
    return id + (version == 4 ? syncsafe(uint32_t(data.size())) : bigEndian(uint32_t(data.size()), 4)) +
           bigEndian(flags, 2) + data;
}

// A text frame's body in ISO-8859-1.
QByteArray latin1(const QByteArray& text) { return '\0' + text; }

QByteArray tag(int version, const QByteArray& frames, char flags = 0)
{
    const QByteArray body = frames + QByteArray(64, '\0');
    return "ID3" + chars({char(version), 0, flags}) + syncsafe(uint32_t(body.size())) + body;
}

// An ID3v1 record; `comment` fills the 30 bytes of the comment and track fields as they stand.
QByteArray id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& comment, uint8_t genre)
{
    auto field = [](const QByteArray& text, int width) { return text.leftJustified(width, '\0', true); };
    return "TAG" + field(title, 30) + field(artist, 30) + field({}, 30) + field({}, 4) + field(comment, 30) + char(genre);
}

// An APEv2 tag with header and footer over `items`.
QByteArray apeItem(const QByteArray& key, const QByteArray& value, uint32_t flags = 0)
{
    return littleEndian(uint32_t(value.size())) + littleEndian(flags) + key + '\0' + value;
}

QByteArray ape(const QByteArray& items, uint32_t count)
{
    auto part = [&](uint32_t flags) -> QByteArray {
        return "APETAGEX" + littleEndian(2000) + littleEndian(uint32_t(items.size() + 32)) + littleEndian(count) +
               littleEndian(flags) + QByteArray(8, '\0');
    };
    return part(0xA0000000u) + items + part(0x80000000u);
}

// Forty frames of silence, MPEG-1 Layer III at 128 kbit/s and 44.1 kHz.
QByteArray mpegFrames()
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    return frame.repeated(40);
}

AudioTags tags(const char* title, const char* artist, const char* album, const char* year, const char* comment,
               const char* genre, const char* track)
{
    return AudioTags{QString::fromUtf8(title), QString::fromUtf8(artist), QString::fromUtf8(album), QString::fromUtf8(year),
                     QString::fromUtf8(comment), QString::fromUtf8(genre), QString::fromUtf8(track)};
}

void expectTags(const AudioTags& read, const AudioTags& expected)
{
    EXPECT_EQ(read.title, expected.title);
    EXPECT_EQ(read.artist, expected.artist);
    EXPECT_EQ(read.album, expected.album);
    EXPECT_EQ(read.year, expected.year);
    EXPECT_EQ(read.comment, expected.comment);
    EXPECT_EQ(read.genre, expected.genre);
    EXPECT_EQ(read.track, expected.track);
}

class Mp3Tags : public testing::Test {
protected:
    QTemporaryDir dir;

    // The file's tags and notes as the probe gives them, after checking the full open gives the same.
    engine::SourceInfo read(const QString& name, const QByteArray& head, const QByteArray& tail = {})
    {
        const QString file = dir.filePath(name + QStringLiteral(".mp3"));
        EXPECT_TRUE(fixtures::writeFile(file, head + mpegFrames() + tail));
        engine::SourceInfo probed;
        QString error;
        EXPECT_TRUE(engine::probeAudioSource(file, &probed, &error)) << error.toStdString();
        const std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(file, &error);
        EXPECT_TRUE(reader) << error.toStdString();
        if (reader) {
            EXPECT_EQ(reader->info().tags, probed.tags) << "the full open reads other tags than the probe";
            EXPECT_EQ(reader->info().notes, probed.notes);
        }
        return probed;
    }
};

TEST_F(Mp3Tags, FramesAreReadAsTheTagEditorShowsThem)
{
    const QByteArray utf16Hi = bytes("\x01\xff\xfeH\0i\0", 7);
    const struct {
        const char* name;
        QByteArray head;
        AudioTags expected;
    } cases[] = {
        {"2.3 frames of every field",
         tag(3, frame(3, "TIT2", latin1("Title")) + frame(3, "TPE1", latin1("Artist")) + frame(3, "TALB", latin1("Album")) +
                    frame(3, "TYER", latin1("1999")) + frame(3, "COMM", bytes("\0eng\0Comment", 12)) +
                    frame(3, "TCON", latin1("(17)")) + frame(3, "TRCK", latin1("3/12"))),
         tags("Title", "Artist", "Album", "1999", "Comment", "Rock", "3/12")},
        // The group byte (0xFF) stands in front of the text; the title is what follows it.
        {"2.4 title in a group", tag(4, frame(4, "TIT2", bytes("\xff\x03Grouped", 9), 0x0040)),
         tags("Grouped", "", "", "", "", "", "")},
        {"2.4 recording time to the second", tag(4, frame(4, "TDRC", latin1("2004-05-06T07:08:09"))),
         tags("", "", "", "2004", "", "", "")},
        {"a year frame beside a recording time",
         tag(3, frame(3, "TDRC", latin1("2004-05-06")) + frame(3, "TYER", latin1("1999"))),
         tags("", "", "", "1999", "", "", "")},
        {"the album's artist is not the artist", tag(3, frame(3, "TPE2", latin1("Band"))), tags("", "", "", "", "", "", "")},
        {"2.4 values joined", tag(4, frame(4, "TPE1", bytes("\x03One\0Two", 8)) + frame(4, "TCON", bytes("\x00Rock\0Pop", 9))),
         tags("", "One/Two", "", "", "", "Rock/Pop", "")},
        {"a comment with a description is another program's",
         tag(3, frame(3, "COMM", bytes("\0engiTunNORM\0 0000", 18)) + frame(3, "COMM", bytes("\0eng\0Plain", 10))),
         tags("", "", "", "", "Plain", "", "")},
        // As lame writes it: UTF-16, its empty description two zeros without a byte-order mark.
        {"a UTF-16 comment whose description has no byte-order mark",
         tag(3, frame(3, "COMM", bytes("\x01" "eng\0\0", 6) + utf16Hi.mid(1))), tags("", "", "", "", "Hi", "", "")},
        {"2.2 frames", tag(2, frame(2, "TT2", latin1("Old")) + frame(2, "TCO", latin1("(8)"))),
         tags("Old", "", "", "", "", "Jazz", "")},
        // Unsynchronisation put a zero after the 0xFF of the title's first letter.
        {"an unsynchronised 2.3 tag",
         tag(3, frame(3, "TIT2", bytes("\0\xffyes", 5)).replace(bytes("\xff", 1), bytes("\xff\0", 2)), char(0x80)),
         tags("\xc3\xbfyes", "", "", "", "", "", "")},
        {"ids in lower case", tag(3, frame(3, "tit2", latin1("Lower"))), tags("Lower", "", "", "", "", "", "")},
        // As the tag editor shows them: the blanks are the writer's.
        {"texts with blanks at their ends",
         tag(3, frame(3, "TIT2", latin1("  Title ")) + frame(3, "COMM", bytes("\0eng\0 Comment ", 14)) +
                    frame(3, "TRCK", latin1(" 3"))),
         tags("  Title ", "", "", "", " Comment ", "", " 3")},
        // A comment holds one text: what a writer left behind its terminator is none.
        {"a comment with bytes behind its terminator", tag(3, frame(3, "COMM", bytes("\0eng\0Text\0junk", 14))),
         tags("", "", "", "", "Text", "", "")},
        // The group byte (7) stands in front of the encoding byte.
        {"2.3 artist in a group", tag(3, frame(3, "TPE1", bytes("\x07\0Grouped", 9), 0x0020)),
         tags("", "Grouped", "", "", "", "", "")},
        {"2.3 artist in a group, compressed", tag(3, frame(3, "TPE1", bytes("\0\0\0\x08\x07xxxxxx", 11), 0x00A0)),
         tags("", "", "", "", "", "", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::SourceInfo info = read(QString::fromLatin1(c.name), c.head);
        expectTags(info.tags, c.expected);
        EXPECT_EQ(info.notes, QStringList());
    }
}

// As the tag editor's genre box shows the same frames: a reference to a genre of the list is its
// name, whatever words follow it; the words are the genre only where the list has no name.
TEST_F(Mp3Tags, GenresAreNamedFromTheProgramsList)
{
    const struct {
        QByteArray text;
        const char* genre;
    } cases[] = {
        {"(17)", "Rock"}, {"17", "Rock"}, {"(17)Own words", "Rock"}, {"(17)Rock", "Rock"}, {"(255)", ""},
        {"(255)Own words", "Own words"}, {"(148)", ""}, {"(148)Own words", "Own words"}, {"200", "200"},
        {"Bigbeat", "Bigbeat"}, {"(79)", "Hard Rock"}, {" Rock ", " Rock "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const engine::SourceInfo info = read(QStringLiteral("genre"), tag(3, frame(3, "TCON", latin1(c.text))));
        EXPECT_EQ(info.tags.genre, QString::fromUtf8(c.genre));
    }
}

TEST_F(Mp3Tags, LaterTagsFillOnlyWhatEarlierOnesLeaveEmpty)
{
    const QByteArray v2 = tag(3, frame(3, "TIT2", latin1("V2 title")));
    // Version 1.1: a zero, then the track, at the end of the comment field.
    const QByteArray v11 = id3v1("V1 title", "V1 artist", QByteArray("V1 comment").leftJustified(28, ' ') + '\0' + char(5), 17);
    // Version 1.0: thirty characters of comment, the last not a zero; no track.
    const QByteArray v10 = id3v1("V1 title", "", "A comment of thirty characters", 200);
    const QByteArray apeItems = apeItem("TITLE", "Ape title") + apeItem("Artist", "Ape artist") +
                                apeItem("album", QByteArray("One\0Two", 7)) + apeItem("Comment", "\x89PNG", 2) +
                                apeItem("Track", "9");
    const struct {
        const char* name;
        QByteArray head, tail;
        AudioTags expected;
    } cases[] = {
        {"ID3v2 and an ID3v1.1 record", v2, v11, tags("V2 title", "V1 artist", "", "", "V1 comment", "Rock", "5")},
        {"an ID3v1.0 record", {}, v10, tags("V1 title", "", "", "", "A comment of thirty characters", "", "")},
        {"ID3v2, APE and ID3v1", v2, ape(apeItems, 5) + v11,
         tags("V2 title", "Ape artist", "One/Two", "", "V1 comment", "Rock", "9")},
        {"an APE tag alone", {}, ape(apeItems, 5), tags("Ape title", "Ape artist", "One/Two", "", "", "", "9")},
        {"an APE tag counting more items than it holds", {}, ape(apeItems, 100000),
         tags("Ape title", "Ape artist", "One/Two", "", "", "", "9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::SourceInfo info = read(QString::fromLatin1(c.name), c.head, c.tail);
        expectTags(info.tags, c.expected);
    }
}

TEST_F(Mp3Tags, AnApeTagIsWhereItsStructureStandsAndItsSizeCutsNoFrame)
{
    // The frames' own length, with no tail: what every file below must still hold.
    const int64_t frames = read(QStringLiteral("bare"), {}).totalFrames;
    ASSERT_GT(frames, 0);
    const QByteArray items = apeItem("Title", "Ape title") + apeItem("Artist", "Ape artist");
    const QByteArray whole = ape(items, 2);
    const QByteArray footer = whole.right(32);
    // The footer's size (the items and the footer) set to reach `extra` bytes back into the frames.
    auto reaching = [](QByteArray tag, uint32_t extra) {
        const qsizetype at = tag.size() - 32 + 12;
        const uint32_t size = uint32_t(uint8_t(tag[at])) | uint32_t(uint8_t(tag[at + 1])) << 8;
        tag.replace(at, 4, littleEndian(size + extra));
        return tag;
    };
    const QByteArray v1 = id3v1("V1 title", "V1 artist", "", 17);
    const struct {
        const char* name;
        QByteArray tail;
        AudioTags expected;
    } cases[] = {
        {"header, items and footer", whole, tags("Ape title", "Ape artist", "", "", "", "", "")},
        {"items and footer, no header", items + footer, tags("Ape title", "Ape artist", "", "", "", "", "")},
        {"a footer whose size reaches back into the frames", reaching(whole, 417 * 20), tags("", "", "", "", "", "", "")},
        {"a footer without a header whose size reaches back into the frames", reaching(items + footer, 417 * 20),
         tags("", "", "", "", "", "", "")},
        {"a footer whose size reaches back past the file's start", reaching(whole, 1 << 30), tags("", "", "", "", "", "", "")},
        {"such a footer before an ID3v1 record", reaching(whole, 417 * 20) + v1,
         tags("V1 title", "V1 artist", "", "", "", "Rock", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::SourceInfo info = read(QString::fromLatin1(c.name), {}, c.tail);
        expectTags(info.tags, c.expected);
        EXPECT_EQ(info.totalFrames, frames) << "a number in the tag cut the frames";
    }
}

// zlib's stream of `data`, as a compressed 2.4 frame holds it.
QByteArray deflated(const QByteArray& data) { return qCompress(data, 9).mid(4); }

TEST_F(Mp3Tags, CompressedValuesAreReadUpToAMebibyteAndLargerOnesPassedOverWithANote)
{
    constexpr uint16_t kCompressed = 0x0008, kDataLength = 0x0001;
    const QByteArray small = latin1("Inflated title");
    const QByteArray huge = latin1(QByteArray((1 << 20) + 1, 'x'));
    QByteArray nineTitles;
    for (int n = 1; n <= 9; ++n) {
        const QByteArray title = latin1(QByteArray("title ") + QByteArray::number(n)).leftJustified(1 << 20, '.');
        nineTitles += frame(4, "TIT2", syncsafe(uint32_t(title.size())) + deflated(title), kCompressed | kDataLength);
    }
    const struct {
        const char* name;
        QByteArray frames;
        const char* title;
        QStringList skipped;     // the frames noted as too large
        QStringList pastBudget;  // the frames noted as reached after the file's values took all
    } cases[] = {
        {"a compressed title with its length", frame(4, "TIT2", syncsafe(uint32_t(small.size())) + deflated(small), kCompressed | kDataLength),
         "Inflated title", {}},
        {"a compressed title without its length", frame(4, "TIT2", deflated(small), kCompressed), "Inflated title", {}},
        {"a title inflating past a mebibyte, without its length", frame(4, "TIT2", deflated(huge), kCompressed), "", {"TIT2"}},
        {"a comment stating 266,000,001 bytes",
         frame(4, "COMM", syncsafe(266000001) + deflated("\0eng\0Short"), kCompressed | kDataLength) +
             frame(4, "TIT2", latin1("Plain title")),
         "Plain title", {"COMM"}},
        // What the tags do not take is never inflated, nor noted.
        {"private data stating 266,000,001 bytes",
         frame(4, "PRIV", syncsafe(266000001) + deflated(huge), kCompressed | kDataLength) + frame(4, "TIT2", latin1("Plain title")),
         "Plain title", {}},
        // Each value within the limit, but nine of them inflate to more than a file's tags take.
        {"nine compressed titles of a mebibyte each", nineTitles, "title 8...", {}, {"TIT2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const engine::SourceInfo info = read(name, tag(4, c.frames));
        const QString title = QString::fromLatin1(c.title);
        if (title.endsWith(QStringLiteral("...")))  // filled up to a mebibyte
            EXPECT_EQ(info.tags.title, title.leftJustified((1 << 20) - 1, QLatin1Char('.')));
        else
            EXPECT_EQ(info.tags.title, title);
        QStringList expected;
        for (const QString& id : c.skipped)
            expected << QStringLiteral("The ID3v2 frame %1 of the file '%2' holds more than the 1 MiB a tag's value is "
                                       "read up to; it was passed over.")
                            .arg(id, dir.filePath(name + QStringLiteral(".mp3")));
        for (const QString& id : c.pastBudget)
            expected << QStringLiteral("The ID3v2 frame %1 of the file '%2' was passed over: the file's compressed values "
                                       "before it took the 8 MiB its tags are inflated up to.")
                            .arg(id, dir.filePath(name + QStringLiteral(".mp3")));
        EXPECT_EQ(info.notes, expected);
    }
}

}  // namespace
