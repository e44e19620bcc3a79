// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Tags written by the engine, read back by an independent tag reader (python3-mutagen).

#include "tests/components_engine/EngineFixtures.h"

#include "id3/Id3v1Record.h"
#include "tests/components/WavFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace engine;
using namespace fixtures;

namespace {

// Prints one JSON object: the tag texts under our names.
const char* const kReader = R"PY(
import json, sys, mutagen
f = mutagen.File(sys.argv[1])
kind = type(f).__name__
def first(tags, *keys):
    for k in keys:
        if k in tags:
            v = tags[k]
            v = v[0] if isinstance(v, list) else v
            return str(v.value) if hasattr(v, "value") else str(v)
    return ""
out = {"kind": kind}
if kind == "MP3":
    from mutagen.id3 import ID3
    t = f.tags
    out.update(version=t.version[1], title=str(t["TIT2"]), artist=str(t["TPE1"]), album=str(t["TALB"]),
               year=str(t.get("TYER", t.get("TDRC", ""))), genre=str(t["TCON"]), track=str(t["TRCK"]),
               comment=str(t.getall("COMM")[0].text[0]))
    with open(sys.argv[1], "rb") as raw:
        raw.seek(-128, 2)
        v1 = raw.read(128)
    out["v1title"] = v1[3:33].rstrip(b"\0").decode("latin-1")
    out["v1track"] = v1[126]
elif kind == "OggVorbis":
    t = f.tags
    for ours, theirs in [("title", "title"), ("artist", "artist"), ("album", "album"), ("year", "date"),
                         ("comment", "comment"), ("genre", "genre"), ("track", "tracknumber")]:
        out[ours] = t[theirs][0] if theirs in t else ""
else:
    t = f.tags
    out.update(title=first(t, "Title"), artist=first(t, "Author"), album=first(t, "WM/AlbumTitle"),
               year=first(t, "WM/Year"), comment=first(t, "Description"), genre=first(t, "WM/Genre"),
               track=first(t, "WM/TrackNumber", "WM/Track"))
    out["counts"] = {k: len(v) for k, v in t.as_dict().items()}
out["length"] = f.info.length
print(json.dumps(out))
)PY";

QJsonObject readWithPeer(const QString& file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), file});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

AudioTags sampleTags()
{
    AudioTags t;
    t.title = QStringLiteral("Título ☃ snow");  // needs more than Latin-1
    t.artist = QStringLiteral("Künstler");
    t.album = QStringLiteral("Album name");
    t.year = QStringLiteral("2010");
    t.comment = QStringLiteral("A comment");
    t.genre = QStringLiteral("Rock");
    t.track = QStringLiteral("3");
    return t;
}

void expectTags(const QJsonObject& o, const AudioTags& t)
{
    EXPECT_EQ(o[QStringLiteral("title")].toString(), t.title);
    EXPECT_EQ(o[QStringLiteral("artist")].toString(), t.artist);
    EXPECT_EQ(o[QStringLiteral("album")].toString(), t.album);
    EXPECT_EQ(o[QStringLiteral("year")].toString(), t.year);
    EXPECT_EQ(o[QStringLiteral("comment")].toString(), t.comment);
    EXPECT_EQ(o[QStringLiteral("genre")].toString(), t.genre);
    EXPECT_EQ(o[QStringLiteral("track")].toString(), t.track);
}

class PeerTags : public testing::Test {
protected:
    void SetUp() override
    {
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import mutagen")});
        ASSERT_TRUE(probe.waitForFinished(30000) && probe.exitCode() == 0)
            << "python3-mutagen is missing: install it (tools/debian-packages.txt lists it)";
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(PeerTags, Mp3CarriesId3v23AndId3v1)
{
    Mp3FormatRecord r;
    r.Bitrate = 128;
    r.SampleRate = 44100;
    r.Mode = mp3JointStereo;
    r.Quality = 5;
    r.VBRMethod = mp3Vbr;
    r.VBRMinBitrate = 9;
    r.VBRMaxBitrate = 11;
    r.VBRQuality = 5;
    r.WriteVBRTag = -1;
    OutputSpec spec;
    spec.destinationFormat = dfMP3;
    spec.record = r.toBytes();
    const QString file = path(QStringLiteral("t.mp3"));
    const AudioTags tags = sampleTags();
    writeFile(spec, file, makeTone16(44100, 2, 44100 * 2));
    const QString tagged = path(QStringLiteral("tagged.mp3"));
    writeFile(spec, tagged, makeTone16(44100, 2, 44100 * 2), tags);

    const QJsonObject o = readWithPeer(tagged);
    EXPECT_EQ(o[QStringLiteral("kind")].toString(), QStringLiteral("MP3"));
    EXPECT_EQ(o[QStringLiteral("version")].toInt(), 3);
    expectTags(o, tags);
    EXPECT_EQ(o[QStringLiteral("v1title")].toString(), QStringLiteral("T?tulo ? snow").replace(1, 1, QChar(0xed)));
    EXPECT_EQ(o[QStringLiteral("v1track")].toInt(), 3);
    EXPECT_NEAR(o[QStringLiteral("length")].toDouble(), 2.0, 0.05);

    // Our own reader sees the same texts, and the tags cost no audio.
    auto reader = openOrFail(tagged);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->info().tags, tags);
    EXPECT_EQ(reader->info().totalFrames, 44100 * 2);
}

TEST_F(PeerTags, OggCarriesVorbisComments)
{
    OggFormatRecord r;
    r.Quality = 40;
    OutputSpec spec;
    spec.destinationFormat = dfOGG;
    spec.record = r.toBytes();
    spec.sourceFormat = PcmFormat{44100, 2, 16};
    const QString file = path(QStringLiteral("t.ogg"));
    const AudioTags tags = sampleTags();
    writeFile(spec, file, makeTone16(44100, 2, 44100), tags);
    const QJsonObject o = readWithPeer(file);
    EXPECT_EQ(o[QStringLiteral("kind")].toString(), QStringLiteral("OggVorbis"));
    expectTags(o, tags);
    auto reader = openOrFail(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->info().tags, tags);
}

TEST_F(PeerTags, WmaCarriesAsfTags)
{
    WmaFormatRecord r;
    OutputSpec spec;
    spec.destinationFormat = dfWMA;
    spec.record = r.toBytes();
    const QString file = path(QStringLiteral("t.wma"));
    const AudioTags tags = sampleTags();
    writeFile(spec, file, makeTone16(44100, 2, 44100), tags);
    const QJsonObject o = readWithPeer(file);
    EXPECT_EQ(o[QStringLiteral("kind")].toString(), QStringLiteral("ASF"));
    expectTags(o, tags);
    EXPECT_NEAR(o[QStringLiteral("length")].toDouble(), 1.0, 0.1);
    // Each tag once: no second "Author", no lower-case copy of one that has its own place.
    const QJsonObject counts = o[QStringLiteral("counts")].toObject();
    QSet<QString> seen;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        EXPECT_EQ(it.value().toInt(), 1) << it.key().toStdString();
        EXPECT_FALSE(seen.contains(it.key().toLower())) << it.key().toStdString();
        seen.insert(it.key().toLower());
    }
    EXPECT_TRUE(counts.contains(QStringLiteral("Author")));
    auto reader = openOrFail(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->info().tags, tags);
}

namespace {

// What mutagen and eyeD3 read of each file's genre and comment: mutagen's ID3v2 genre text and
// comment and ID3v1 genre code (it gives it as its number), and eyeD3's reading of the record's
// genre code, comment and track (mutagen takes the last character of a 1.0 record's comment
// for a track, where eyeD3 tells 1.0 from 1.1 by the record's bytes).
const char* const kGenreReader = R"PY(
import json, sys, eyed3.id3
from mutagen.id3 import ID3, ParseID3v1
out = []
for path in sys.argv[1:]:
    v2 = ID3(path, load_v1=False, translate=False)
    with open(path, "rb") as f:
        f.seek(-128, 2)
        v1 = ParseID3v1(f.read(128)) or {}
    e = eyed3.id3.Tag()
    e.parse(path, eyed3.id3.ID3_V1)
    out.append({"v2": v2["TCON"].text[0] if "TCON" in v2 else None,
                "v2comment": v2.getall("COMM")[0].text[0] if v2.getall("COMM") else None,
                "v1": v1["TCON"].text[0] if "TCON" in v1 else None,
                "eyeD3": e.genre.id if e.genre else None, "eyeD3track": e.track_num[0],
                "eyeD3comment": e.comments[0].text if e.comments else None})
print(json.dumps(out))
)PY";

QJsonArray readGenresWithPeers(const QStringList& files)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(kGenreReader)} + files);
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

engine::OutputSpec mp3Spec()
{
    Mp3FormatRecord r;
    r.Bitrate = 64;
    r.SampleRate = 22050;
    r.Mode = mp3Mono;
    r.Quality = 9;
    OutputSpec spec;
    spec.destinationFormat = dfMP3;
    spec.record = r.toBytes();
    return spec;
}

}  // namespace

// Genre texts as a row may hold them, typed or read from a source: the ID3v2 tag holds the text
// as it stands and the ID3v1 record the code of the list's genre it names, by its number (with
// or without words after it) or by its name, as the readers name the genres; what names none
// gets no genre. mutagen, eyeD3 and our own readers read back the same.
TEST_F(PeerTags, Mp3OutputsHoldTheGenreTheirTextNamesInBothTags)
{
    const struct {
        const char* text;
        int v1;              // the record's code; 255 for none
        const char* shown;   // the genre the program reads back
    } cases[] = {
        {"Rock", 17, "Rock"},           {"17", 17, "Rock"},
        {"(17)", 17, "Rock"},           {"(17)Rock", 17, "Rock"},
        {"(17)Foo", 17, "Rock"},        {"rock", 17, "rock"},
        {"Gangsta Rap", 59, "Gangsta Rap"}, {"Pop / Funk", 62, "Pop / Funk"},
        {"Psychedelic", 67, "Psychedelic"}, {"Lo - fi", 71, "Lo - fi"},
        {"Synth Pop", 147, "Synth Pop"},    {"Top 40", 60, "Top 40"},
        {"Bigbeat", 255, "Bigbeat"},    {"(255)Foo", 255, "Foo"},
        {"(123)", 255, ""},             {"1999", 255, "1999"},
    };
    QStringList files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AudioTags tags;
        tags.title = QStringLiteral("Song");
        tags.genre = QLatin1String(c.text);
        files << path(QStringLiteral("g%1.mp3").arg(files.size()));
        ASSERT_NO_FATAL_FAILURE(writeFile(mp3Spec(), files.last(), makeTone16(22050, 1, 2205), tags));
    }
    const QJsonArray peers = readGenresWithPeers(files);
    ASSERT_EQ(peers.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.text);
        const QJsonObject p = peers[i].toObject();
        EXPECT_EQ(p[QStringLiteral("v2")].toString(), QLatin1String(c.text));
        EXPECT_EQ(p[QStringLiteral("v1")], c.v1 == 255 ? QJsonValue() : QJsonValue(QString::number(c.v1)));
        EXPECT_EQ(p[QStringLiteral("eyeD3")], c.v1 == 255 ? QJsonValue() : QJsonValue(c.v1));
        const QByteArray bytes = fixtures::readFile(files[i]);
        const std::optional<id3v1::Record> record = id3v1::ReadRecord(bytes.right(id3v1::kRecordSize));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->genre, c.v1);
        auto reader = openOrFail(files[i]);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info().tags.genre, QLatin1String(c.shown));
    }
}

// The comment of an ID3v1 record has all 30 bytes where the record holds no track (version 1.0)
// and 28 where it holds one (1.1): an output's record reads back with the comment it was given,
// as far as it holds, and with no track it was not given.
TEST_F(PeerTags, Mp3OutputsKeepAThirtyCharacterCommentWhereTheyHoldNoTrack)
{
    const QString thirty = QStringLiteral("A comment of thirty characters");
    const struct {
        const char* track;
        const char* v1comment;
        int v1track;  // eyeD3's; -1 for none
    } cases[] = {
        {"", "A comment of thirty characters", -1},
        {"0", "A comment of thirty characters", -1},
        {"300", "A comment of thirty characters", -1},
        {"7", "A comment of thirty characte", 7},
        {"7/12", "A comment of thirty characte", 7},
    };
    QStringList files;
    for (const auto& c : cases) {
        AudioTags tags;
        tags.comment = thirty;
        tags.track = QLatin1String(c.track);
        files << path(QStringLiteral("c%1.mp3").arg(files.size()));
        ASSERT_NO_FATAL_FAILURE(writeFile(mp3Spec(), files.last(), makeTone16(22050, 1, 2205), tags));
    }
    const QJsonArray peers = readGenresWithPeers(files);
    ASSERT_EQ(peers.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.track);
        const QJsonObject p = peers[i].toObject();
        EXPECT_EQ(p[QStringLiteral("v2comment")].toString(), thirty);
        EXPECT_EQ(p[QStringLiteral("eyeD3comment")].toString(), QLatin1String(c.v1comment));
        EXPECT_EQ(p[QStringLiteral("eyeD3track")], c.v1track < 0 ? QJsonValue() : QJsonValue(c.v1track));
        const std::optional<id3v1::Record> record = id3v1::ReadRecord(fixtures::readFile(files[i]).right(id3v1::kRecordSize));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->comment, QLatin1String(c.v1comment));
        EXPECT_EQ(record->track, std::max(c.v1track, 0));
    }
}
