// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Cross-checks with other taggers (python3-mutagen, eyeD3, id3v2): what we write they read with
// the same texts, and what they write we read with the same texts. The tools are part of the
// test set-up; a missing tool fails the test rather than skipping it.
#include "components/engine/Mp3Tags.h"
#include "components/engine/PositionedFile.h"
#include "id3/GenreTable.h"
#include "tags/editor/FrmMP3TagsEditor.h"
#include "tags/editor/MP3TagsEditorPresenter.h"
#include "tags/lib/cMP3ID3v1.h"
#include "tags/lib/cMP3ID3v2.h"

#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/tags_lib/TagFixtures.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <functional>

#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace tagfix;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Valid MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz) with patterned data, so that every
// tool takes the file for an MP3.
QByteArray mpegAudio(int frames)
{
    QByteArray frame("\xFF\xFB\x90\x64", 4);
    for (int i = 0; i < 413; ++i)
        frame += char((i * 7 + 3) % 200 + 1);
    QByteArray out;
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out;
}

// The fields the items grid and the outputs take, as the engine reads them, are what the editor
// shows of the same frames.
void expectEngineReadsWhatTheEditorShows(const QString& file, const cMP3ID3v2& tag)
{
    engine::PositionedFile opened;
    ASSERT_TRUE(opened.open(file));
    const engine::FileTags read = engine::readMp3Tags(opened, file);
    EXPECT_EQ(read.tags.title, tag.Title());
    EXPECT_EQ(read.tags.artist, tag.Artist());
    EXPECT_EQ(read.tags.album, tag.Album());
    EXPECT_EQ(read.tags.year, tag.Year());
    EXPECT_EQ(read.tags.comment, tag.Comment());
    EXPECT_EQ(read.tags.genre, ShownGenre(tag.Genre(), tag.OtherGenreName()));
    EXPECT_EQ(read.tags.track, tag.Track());
    EXPECT_EQ(read.notes, QStringList());
}

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start();
    ToolRun r;
    if (!p.waitForFinished(60000)) {
        r.err = "did not finish: " + p.errorString().toUtf8();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// What mutagen reads from a file: the ID3v2 frames we care about and the ID3v1 record.
const char* kMutagenRead = R"PY(
import json, sys
from mutagen.id3 import ID3, ParseID3v1
path = sys.argv[1]
tag = ID3(path, load_v1=False, translate=False)
out = {"version": "%d.%d" % tag.version[:2]}
for key in ("TIT2", "TPE1", "TALB", "TYER", "TRCK", "TENC", "TCOP", "TOPE", "TCON"):
    f = tag.get(key)
    if f is not None:
        out[key] = "/".join(str(t) for t in f.text)
out["COMM"] = [[c.lang, c.desc, "/".join(c.text)] for c in tag.getall("COMM")]
out["USLT"] = [[u.lang, u.desc, u.text] for u in tag.getall("USLT")]
out["WXXX"] = [w.url for w in tag.getall("WXXX")]
out["APIC"] = [[a.mime, a.type, a.desc, a.data.hex()] for a in tag.getall("APIC")]
with open(path, "rb") as f:
    f.seek(-128, 2)
    v1 = ParseID3v1(f.read(128))
if v1:
    out["v1"] = {k: "/".join(str(t) for t in v.text) for k, v in v1.items()}
print(json.dumps(out))
)PY";

const char* kMutagenWrite = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, COMM, USLT, TYER, TDRC, WXXX, TCOP, TENC, TOPE, APIC
path, version, enc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
t = ID3()
t.add(TIT2(encoding=enc, text=sys.argv[4]))
t.add(TPE1(encoding=enc, text=sys.argv[5]))
t.add(TALB(encoding=enc, text="Album \u00e9"))
t.add(TRCK(encoding=enc, text="7/9"))
t.add(TCON(encoding=enc, text="(17)Rock"))
t.add(COMM(encoding=enc, lang="eng", desc="", text=sys.argv[6]))
t.add(USLT(encoding=enc, lang="eng", desc="", text="line one\nline two"))
t.add(WXXX(encoding=enc, desc="", url="http://example.org/x"))
t.add(TCOP(encoding=enc, text="2020 someone"))
t.add(APIC(encoding=enc, mime="image/png", type=3, desc="cover", data=b"\x89PNG\r\n\x1a\n\x00\x01\xff\xfb"))
if version == 4:
    t.add(TDRC(encoding=enc, text="2019"))
else:
    t.add(TYER(encoding=enc, text="2019"))
t.save(path, v2_version=version, v1=0)
)PY";

class PeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/python3", "/usr/bin/eyeD3", "/usr/bin/id3v2"})
            ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(tool)))
                << tool << " is missing: install python3-mutagen, eyed3 and id3v2";
        ASSERT_EQ(run(kPython, {QStringLiteral("-c"), QStringLiteral("import mutagen")}).exitCode, 0) << "python3-mutagen";
    }
    QString path(const QString& name = QStringLiteral("a.mp3")) const { return m_dir.filePath(name); }
    QJsonObject mutagenRead(const QString& file)
    {
        const ToolRun r = run(kPython, {QStringLiteral("-c"), QString::fromUtf8(kMutagenRead), file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
    static ToolRun python(const char* script, const QStringList& args)
    {
        return run(kPython, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    }
    // Every frame of the file's tag with all its values, as mutagen reads them.
    static void mutagenFrames(const QString& file, ToolRun& r);
    static void mutagenTagged(const QString& file, const char* script, int version, ToolRun& frames);
    // The tag editor window as the user opens it; a mode other than -1 is chosen in its ID3 box.
    static FrmMP3TagsEditor* showEditor(int mode = -1)
    {
        FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
        w->show();
        if (mode >= 0) {
            w->cboID3->setCurrentIndex(mode);
            w->cboID3_Click();
        }
        return w;
    }
    static void selectFile(FakeFileDialogs& dialogs, FrmMP3TagsEditor* w, const QString& file)
    {
        dialogs.chooseFiles({file});
        QTest::mouseClick(w->cmdSelectFile, Qt::LeftButton);
    }
    // Every Apply said "Done."; the window is closed so that the file is read afresh.
    static void appliesDoneAndClose(const FakeMessageBox& boxes, qsizetype applies)
    {
        ASSERT_EQ(boxes.shown.size(), applies);
        EXPECT_EQ(boxes.shown[applies - 1].prompt, QStringLiteral("Done."));
        g_frmMP3TagsEditor.unload();
    }
    static qsizetype tagLength(const QByteArray& file)
    {
        if (!file.startsWith("ID3"))
            return 0;
        const auto b = [&](int i) { return uint32_t(uint8_t(file[i])); };
        return 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
    }
    QTemporaryDir m_dir;
};

const QString kUnicode = QString::fromUtf8("Caf\u00e9 \u65e5\u672c \u0416");

TEST_F(PeerTest, MutagenReadsWhatWeWrite)
{
    struct Case {
        const char* name;
        QByteArray start;  // the file before we tag it
    };
    const std::vector<Case> cases = {
        {"untagged", mpegAudio(30)},
        {"v2.4 from another tagger", buildTag(4, {{"TIT2", utf8Text(QStringLiteral("old"))}}, 50) + mpegAudio(30)},
        {"v2.3 with a picture", buildTag(3, {{"APIC", QByteArray("\0image/png\0\x03pic\0\x89PNG\xFF\xFB", 22)}}, 10) +
                                    mpegAudio(30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path(), c.start);
        cMP3ID3v1 v1;
        v1.MP3File(path());
        v1.Title(QStringLiteral("V1 Title"));
        v1.Artist(QString::fromUtf8("Beyonc\u00e9"));
        v1.Year(QStringLiteral("1999"));
        v1.Comment(QStringLiteral("v1 comment"));
        v1.Genre(17);
        v1.Update();
        cMP3ID3v2 v2;
        v2.MP3File(path());
        v2.Title(kUnicode);
        v2.Artist(QString::fromUtf8("Beyonc\u00e9"));
        v2.Album(QStringLiteral("Plain"));
        v2.Year(QStringLiteral("2004"));
        v2.Track(QStringLiteral("5"));
        v2.Comment(QString::fromUtf8("Comment \u00fc \u65e5"));
        v2.Lyrics(QStringLiteral("la la\r\nla"));
        v2.LinkTo(QStringLiteral("http://example.org/"));
        v2.Copyright(QStringLiteral("me"));
        v2.Genre(17);
        v2.OtherGenreName(QStringLiteral("Rock"));
        v2.Update();

        const QByteArray after = readAll(path());
        const QByteArray audio = c.start.mid(tagLength(c.start));
        EXPECT_EQ(after.mid(tagLength(after), audio.size()), audio);

        const QJsonObject m = mutagenRead(path());
        EXPECT_EQ(m[QStringLiteral("version")].toString(), QStringLiteral("2.3"));
        EXPECT_EQ(m[QStringLiteral("TIT2")].toString(), kUnicode);
        EXPECT_EQ(m[QStringLiteral("TPE1")].toString(), QString::fromUtf8("Beyonc\u00e9"));
        EXPECT_EQ(m[QStringLiteral("TALB")].toString(), QStringLiteral("Plain"));
        EXPECT_EQ(m[QStringLiteral("TYER")].toString(), QStringLiteral("2004"));
        EXPECT_EQ(m[QStringLiteral("TRCK")].toString(), QStringLiteral("5"));
        EXPECT_EQ(m[QStringLiteral("TCOP")].toString(), QStringLiteral("me"));
        EXPECT_EQ(m[QStringLiteral("TCON")].toString(), QStringLiteral("(17)Rock"));
        const QJsonArray comm = m[QStringLiteral("COMM")].toArray();
        ASSERT_EQ(comm.size(), 1);
        EXPECT_EQ(comm[0].toArray()[1].toString(), QString());
        EXPECT_EQ(comm[0].toArray()[2].toString(), QString::fromUtf8("Comment \u00fc \u65e5"));
        const QJsonArray uslt = m[QStringLiteral("USLT")].toArray();
        ASSERT_EQ(uslt.size(), 1);
        EXPECT_EQ(uslt[0].toArray()[2].toString(), QStringLiteral("la la\r\nla"));
        EXPECT_EQ(m[QStringLiteral("WXXX")].toArray().first().toString(), QStringLiteral("http://example.org/"));
        if (c.start.contains("APIC")) {
            const QJsonArray apic = m[QStringLiteral("APIC")].toArray();
            ASSERT_EQ(apic.size(), 1);
            EXPECT_EQ(apic[0].toArray()[0].toString(), QStringLiteral("image/png"));
            EXPECT_EQ(apic[0].toArray()[2].toString(), QStringLiteral("pic"));
            EXPECT_EQ(apic[0].toArray()[3].toString(), QStringLiteral("89504e47fffb"));
        }
        const QJsonObject v1m = m[QStringLiteral("v1")].toObject();
        EXPECT_EQ(v1m[QStringLiteral("TIT2")].toString(), QStringLiteral("V1 Title"));
        EXPECT_EQ(v1m[QStringLiteral("TPE1")].toString(), QString::fromUtf8("Beyonc\u00e9"));
        EXPECT_EQ(v1m[QStringLiteral("TDRC")].toString(), QStringLiteral("1999"));
        EXPECT_EQ(v1m[QStringLiteral("TCON")].toString(), QStringLiteral("17"));
    }
}

TEST_F(PeerTest, Id3libReadsWhatWeWrite)
{
    writeAll(path(), mpegAudio(20));
    cMP3ID3v2 v2;
    v2.MP3File(path());
    v2.Title(QStringLiteral("Plain Title"));
    v2.Artist(QStringLiteral("Someone"));
    v2.Comment(QStringLiteral("A note"));
    v2.Update();
    const ToolRun r = run(QStringLiteral("/usr/bin/id3v2"), {QStringLiteral("-l"), path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString listing = QString::fromLatin1(r.out);
    EXPECT_TRUE(listing.contains(QStringLiteral("TIT2 (Title/songname/content description): Plain Title")))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("TPE1 (Lead performer(s)/Soloist(s)): Someone")));
    EXPECT_TRUE(listing.contains(QStringLiteral("A note")));
}

TEST_F(PeerTest, WeReadWhatMutagenWrites)
{
    struct Case {
        int version;
        int encoding;
    };
    for (const Case c : {Case{3, 1}, Case{3, 0}, Case{4, 3}, Case{4, 1}, Case{4, 2}}) {
        if (c.version == 3 && c.encoding > 1)
            continue;
        SCOPED_TRACE("v2." + std::to_string(c.version) + " encoding " + std::to_string(c.encoding));
        const QString title = c.encoding == 0 ? QString::fromUtf8("Caf\u00e9") : kUnicode;
        const QByteArray audio = mpegAudio(25);
        writeAll(path(), audio);
        const ToolRun w = python(kMutagenWrite, {path(),
                                    QString::number(c.version), QString::number(c.encoding), title,
                                    QStringLiteral("Art"), QStringLiteral("Said")});
        ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
        cMP3ID3v2 tag;
        tag.MP3File(path());
        EXPECT_EQ(tag.ID3v2TagVersion(), c.version);
        EXPECT_EQ(tag.Title(), title);
        EXPECT_EQ(tag.Artist(), QStringLiteral("Art"));
        EXPECT_EQ(tag.Album(), QString::fromUtf8("Album \u00e9"));
        EXPECT_EQ(tag.Track(), QStringLiteral("7/9"));
        EXPECT_EQ(tag.Year(), QStringLiteral("2019"));
        EXPECT_EQ(tag.Comment(), QStringLiteral("Said"));
        EXPECT_EQ(tag.Lyrics(), QStringLiteral("line one\nline two"));
        EXPECT_EQ(tag.LinkTo(), QStringLiteral("http://example.org/x"));
        EXPECT_EQ(tag.Copyright(), QStringLiteral("2020 someone"));
        EXPECT_EQ(tag.Genre(), 17);
        EXPECT_EQ(tag.OtherGenreName(), QStringLiteral("Rock"));
        expectEngineReadsWhatTheEditorShows(path(), tag);

        // Saving it again through us keeps the picture and the audio, and mutagen agrees.
        tag.Title(QStringLiteral("Changed"));
        tag.Update();
        const QByteArray after = readAll(path());
        EXPECT_EQ(after.mid(tagLength(after)), audio);
        const QJsonObject m = mutagenRead(path());
        EXPECT_EQ(m[QStringLiteral("TIT2")].toString(), QStringLiteral("Changed"));
        EXPECT_EQ(m[QStringLiteral("TPE1")].toString(), QStringLiteral("Art"));
        EXPECT_EQ(m[QStringLiteral("COMM")].toArray().first().toArray()[2].toString(), QStringLiteral("Said"));
        const QJsonArray apic = m[QStringLiteral("APIC")].toArray();
        ASSERT_EQ(apic.size(), 1);
        EXPECT_EQ(apic[0].toArray()[2].toString(), QStringLiteral("cover"));
        EXPECT_EQ(apic[0].toArray()[3].toString(), QStringLiteral("89504e470d0a1a0a0001fffb"));
    }
}

TEST_F(PeerTest, WeReadWhatEyeD3Writes)
{
    for (const char* version : {"--to-v2.3", "--to-v2.4"}) {
        SCOPED_TRACE(version);
        const QByteArray audio = mpegAudio(25);
        writeAll(path(), audio);
        const ToolRun w = run(QStringLiteral("/usr/bin/eyeD3"),
                          {QString::fromLatin1(version), QStringLiteral("-t"), kUnicode, QStringLiteral("-a"),
                           QStringLiteral("Artist"), QStringLiteral("-A"), QString::fromUtf8("Alb\u00fcm"),
                           QStringLiteral("-c"), QStringLiteral("Comm"), QStringLiteral("-n"), QStringLiteral("4"),
                           QStringLiteral("-G"), QStringLiteral("Rock"), path()});
        ASSERT_EQ(w.exitCode, 0) << w.err.toStdString() << w.out.toStdString();
        cMP3ID3v2 tag;
        tag.MP3File(path());
        EXPECT_EQ(tag.Title(), kUnicode);
        EXPECT_EQ(tag.Artist(), QStringLiteral("Artist"));
        EXPECT_EQ(tag.Album(), QString::fromUtf8("Alb\u00fcm"));
        EXPECT_EQ(tag.Comment(), QStringLiteral("Comm"));
        EXPECT_EQ(tag.Track().toInt(), 4);
        EXPECT_TRUE(tag.Genre() == 17 || tag.OtherGenreName() == QStringLiteral("Rock"));
        expectEngineReadsWhatTheEditorShows(path(), tag);
        const QByteArray after = readAll(path());
        EXPECT_EQ(after.mid(tagLength(after)), audio);
    }
}

TEST_F(PeerTest, WeReadWhatId3libWrites)
{
    const QByteArray audio = mpegAudio(25);
    writeAll(path(), audio);
    const ToolRun w = run(QStringLiteral("/usr/bin/id3v2"),
                      {QStringLiteral("-t"), QStringLiteral("Title"), QStringLiteral("-a"), QStringLiteral("Artist"),
                       QStringLiteral("-A"), QStringLiteral("Album"), QStringLiteral("-c"), QStringLiteral("Comment here"),
                       QStringLiteral("-y"), QStringLiteral("2001"), QStringLiteral("-T"), QStringLiteral("3"),
                       QStringLiteral("-g"), QStringLiteral("17"), path()});
    ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
    cMP3ID3v2 v2;
    v2.MP3File(path());
    EXPECT_EQ(v2.ID3v2TagVersion(), 3);
    EXPECT_EQ(v2.Title(), QStringLiteral("Title"));
    EXPECT_EQ(v2.Artist(), QStringLiteral("Artist"));
    EXPECT_EQ(v2.Album(), QStringLiteral("Album"));
    EXPECT_EQ(v2.Comment(), QStringLiteral("Comment here"));
    EXPECT_EQ(v2.Year(), QStringLiteral("2001"));
    EXPECT_EQ(v2.Track(), QStringLiteral("3"));
    EXPECT_EQ(v2.Genre(), 17);
    cMP3ID3v1 v1;
    v1.MP3File(path());
    EXPECT_TRUE(v1.HasID3v1Tag());
    EXPECT_EQ(v1.Title(), QStringLiteral("Title"));
    EXPECT_EQ(v1.Comment(), QStringLiteral("Comment here"));
    EXPECT_EQ(v1.Track(), 3);
    EXPECT_EQ(v1.Genre(), 17);

    // Our rewrite of id3lib's tag is read back by id3lib.
    v2.Album(QStringLiteral("Second album"));
    v2.Update();
    const ToolRun l = run(QStringLiteral("/usr/bin/id3v2"), {QStringLiteral("-l"), path()});
    EXPECT_TRUE(QString::fromLatin1(l.out).contains(QStringLiteral("Second album"))) << l.out.toStdString();
    const QByteArray after = readAll(path());
    EXPECT_EQ(after.mid(tagLength(after), audio.size()), audio);
}

// Tags as other taggers leave them: described comments (a player's normalisation data, a disc
// id), a picture, private data, a user text, a second artist, and a genre that is a name no
// list entry holds (2.3) or a bare list number (2.4). Everything in UTF-16, which 2.3 carries.
const char* kMutagenRealWorld = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TPE2, TCON, COMM, APIC, PRIV, TXXX
path, version, genre = sys.argv[1], int(sys.argv[2]), sys.argv[3]
t = ID3()
t.add(TIT2(encoding=1, text="Song"))
t.add(TPE1(encoding=1, text="Band"))
t.add(TCON(encoding=0, text=genre))
t.add(COMM(encoding=1, lang="eng", desc="", text="note"))
t.add(COMM(encoding=1, lang="eng", desc="iTunNORM", text=" 0000044E 00000000 00008B2C"))
t.add(COMM(encoding=0, lang="eng", desc="CDDB Disc ID", text="8a0b3c0d"))
t.add(APIC(encoding=1, mime="image/png", type=3, desc="cover", data=b"\x89PNG\r\n\x1a\n\x00\xff\xfb\x00"))
t.add(PRIV(owner="WM/MediaClassPrimaryID", data=b"\xbc}`\xd1#\xe3\xe2K\x86\xa1H\xa4*(D\x1e"))
t.add(TXXX(encoding=1, desc="replaygain_track_gain", text="-6.50 dB"))
t.add(TPE2(encoding=1, text="Various"))
t.save(path, v2_version=version, v1=2)
)PY";

// Compares a file before and after the editor's Apply: every frame the editor does not write
// must be there with the same bytes (walked by hand) and the same content (as mutagen reads
// it), and the audio between the tag and the ID3v1 record must be the same.
const char* kCompareKept = R"PY(
import json, sys
from mutagen.id3 import ID3
EDITED = {"TIT2", "TPE1", "TALB", "TYER", "TCON", "TRCK", "TOPE", "TCOP", "TENC", "WXXX", "USLT"}
def walk(path):
    d = open(path, "rb").read()
    end = 10 + ((d[6] << 21) | (d[7] << 14) | (d[8] << 7) | d[9]) if d[:3] == b"ID3" else 0
    frames, pos = [], 10
    while end and pos + 10 <= end and d[pos:pos + 4] != b"\0\0\0\0":
        s = d[pos + 4:pos + 8]
        n = (s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3] if d[3] == 4 else int.from_bytes(s, "big")
        frames.append((d[pos:pos + 4].decode("latin-1"), d[pos + 10:pos + 10 + n]))
        pos += 10 + n
    v1 = d[-128:] if d[-128:-125] == b"TAG" else b""
    return frames, d[end:len(d) - len(v1)], v1
def plain_comment(body):
    rest = body[4:]
    if body[0] in (1, 2):
        desc = next((rest[:i] for i in range(0, len(rest) - 1, 2) if rest[i:i + 2] == b"\0\0"), rest)
        return desc in (b"", b"\xff\xfe", b"\xfe\xff")
    return rest.split(b"\0", 1)[0] == b""
def kept(frames):
    return [(i, b) for i, b in frames if i not in EDITED and not (i == "COMM" and plain_comment(b))]
def view(path):
    return {k: repr(f) for k, f in ID3(path, translate=False).items()
            if f.FrameID not in EDITED and not (f.FrameID == "COMM" and f.desc == "")}
before, after = sys.argv[1], sys.argv[2]
fb, audio_b, _ = walk(before)
fa, audio_a, v1 = walk(after)
vb, va = view(before), view(after)
tag = ID3(after, translate=False)
print(json.dumps({
    "bytes_lost": [i + ":" + b.hex() for i, b in kept(fb) if (i, b) not in fa],
    "frames_lost": [k for k in vb if va.get(k) != vb[k]],
    "kept_count": len(kept(fb)),
    "audio_same": audio_b == audio_a and len(audio_b) > 0,
    "version": tag.version[1],
    "TIT2": str(tag["TIT2"]),
    "TCON": str(tag["TCON"]),
    "comment": [str(c) for c in tag.getall("COMM") if c.desc == ""],
    "v1_genre": v1[127] if v1 else -1,
}))
)PY";

TEST_F(PeerTest, EditorApplyKeepsEveryFrameItDoesNotEdit)
{
    struct Case {
        const char* name;
        int version;
        const char* genre;  // as stored by the other tagger
        const char* shown;  // in the editor's genre box
        const char* tcon;   // the genre frame afterwards
        int v1Genre;        // the ID3v1 genre afterwards
        bool falseExtendedFlag;
    };
    const std::vector<Case> cases = {
        {"2.3, a genre no entry holds", 3, "Bigbeat", "Bigbeat", "Bigbeat", 255, false},
        {"2.4, a bare genre number", 4, "35", "House", "(35)House", 35, false},
        {"2.4, extended header flag without the header", 4, "Silence", "Silence", "Silence", 255, true},
        {"2.3, extended header flag without the header", 3, "12", "Other", "(12)Other", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = path(QStringLiteral("before.mp3")), file = path();
        QFile::remove(file);
        QFile::remove(before);
        writeAll(file, mpegAudio(40));
        const ToolRun w = python(kMutagenRealWorld, {file,
                                        QString::number(c.version), QString::fromLatin1(c.genre)});
        ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
        if (c.falseExtendedFlag) {
            QByteArray bytes = readAll(file);
            bytes[5] = char(bytes[5] | 0x40);
            writeAll(file, bytes);
        }
        ASSERT_TRUE(QFile::copy(file, before));

        MP3TagsEditorPresenter editor;
        editor.VersionChanged(2);
        MP3TagFields f = editor.ReadTags(file);
        EXPECT_EQ(f.txtTitle, QStringLiteral("Song"));
        EXPECT_EQ(f.txtDescription, QStringLiteral("note")) << "only the plain comment is shown";
        EXPECT_EQ(f.genreText, QString::fromLatin1(c.shown));
        f.txtTitle = QStringLiteral("New title");
        const auto error = editor.Apply(f);
        ASSERT_FALSE(error.has_value()) << error->description.toStdString();

        const ToolRun r = python(kCompareKept, {before, file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject m = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(m[QStringLiteral("bytes_lost")].toArray(), QJsonArray()) << r.out.toStdString();
        EXPECT_EQ(m[QStringLiteral("frames_lost")].toArray(), QJsonArray()) << r.out.toStdString();
        EXPECT_EQ(m[QStringLiteral("kept_count")].toInt(), 6) << "described comments, picture, private, user text, TPE2";
        EXPECT_TRUE(m[QStringLiteral("audio_same")].toBool());
        EXPECT_EQ(m[QStringLiteral("version")].toInt(), 3);
        EXPECT_EQ(m[QStringLiteral("TIT2")].toString(), QStringLiteral("New title"));
        EXPECT_EQ(m[QStringLiteral("TCON")].toString(), QString::fromLatin1(c.tcon));
        EXPECT_EQ(m[QStringLiteral("comment")].toArray(), QJsonArray({QStringLiteral("note")}));
        EXPECT_EQ(m[QStringLiteral("v1_genre")].toInt(), c.v1Genre);
    }
}


// The dates mutagen reads (as version 2.4 time stamps, the way it shows every tag) and the
// years eyeD3 and id3v2 list, after the editor applied a file.
const char* kMutagenDates = R"PY(
import json, sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
raw = ID3(sys.argv[1], translate=False)
print(json.dumps({"TDRC": [str(x) for x in t["TDRC"].text] if "TDRC" in t else [],
                  "frames": sorted(k for k in raw.keys() if k in ("TDRC", "TYER", "TDAT", "TIME"))}))
)PY";

TEST_F(PeerTest, OtherTaggersReadTheDatesTheEditorWrites)
{
    struct Case {
        const char* name;
        int version;
        const char* frame;     // the date frame another tagger wrote
        const char* stamp;
        const char* year;      // typed into the editor's year box; empty leaves the box as read
        const char* expected;  // mutagen's recording time afterwards, in its own form
    };
    const std::vector<Case> cases = {
        {"2.4 time stamp to the second", 4, "TDRC", "2003-05-12T14:30:07", "", "2003-05-12 14:30:07"},
        {"2.4 date", 4, "TDRC", "2003-05-12", "", "2003-05-12"},
        {"2.3 tag with a 2.4 time stamp, year changed", 3, "TDRC", "2003-05-12", "2011", "2011"},
        {"2.3 tag with a 2.4 time stamp, year kept", 3, "TDRC", "2003-05-12", "", "2003-05-12"},
        {"2.3 tag with a 2.4 time stamp to the minute, year kept", 3, "TDRC", "2003-05-12T14:30", "", "2003-05-12 14:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path();
        writeAll(file, buildTag(c.version, {{"TIT2", latin1Text("Song")}, {c.frame, latin1Text(c.stamp)}}) + mpegAudio(40));
        MP3TagsEditorPresenter editor;
        editor.VersionChanged(1);
        MP3TagFields f = editor.ReadTags(file);
        EXPECT_EQ(f.txtYear, QStringLiteral("2003"));
        if (*c.year)
            f.txtYear = QLatin1String(c.year);
        const auto error = editor.Apply(f);
        ASSERT_FALSE(error.has_value()) << error->description.toStdString();

        const ToolRun r = python(kMutagenDates, {file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject m = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(m[QStringLiteral("TDRC")].toArray(), QJsonArray({QLatin1String(c.expected)})) << r.out.toStdString();
        // The recording time stays beside the 2.3 frames while it is of the year the tag holds.
        EXPECT_EQ(m[QStringLiteral("frames")].toArray().contains(QStringLiteral("TDRC")), !*c.year) << r.out.toStdString();

        // The others list one year, the one the file holds.
        const QString year = QString::fromLatin1(c.expected).left(4);
        for (const auto& [tool, args] : {std::pair{QStringLiteral("/usr/bin/id3v2"), QStringList{QStringLiteral("-l"), file}},
                                         std::pair{QStringLiteral("/usr/bin/eyeD3"), QStringList{QStringLiteral("--no-color"), file}}}) {
            const ToolRun t = run(tool, args);
            ASSERT_EQ(t.exitCode, 0) << t.err.toStdString();
            const QString out = QString::fromUtf8(t.out);
            EXPECT_TRUE(out.contains(year)) << tool.toStdString() << ": " << out.toStdString();
            if (year != QLatin1String("2003")) {
                EXPECT_FALSE(out.contains(QStringLiteral("2003"))) << tool.toStdString() << ": " << out.toStdString();
            }
        }
    }
}

// Tags whose size field runs into the audio, as the editor meets them: no padding and a size
// of 500 bytes, the largest size there is, and padding with a size 100 bytes too large. Only
// the year is changed; lyrics in a language of their own stand in the tag.
TEST_F(PeerTest, EditorApplyOnATagWhoseSizeRunsIntoTheAudioKeepsTheAudioAndTheFrames)
{
    const QByteArray audio = mpegAudio(40);
    const QByteArray uslt = QByteArray("\0zho\0", 5) + "words";
    const std::vector<RawFrame> frames = {{"TIT2", latin1Text("Song")}, {"USLT", uslt}, {"TYER", latin1Text("2003")}};
    struct Case {
        const char* name;
        int padding;
        std::function<uint32_t(uint32_t)> size;  // the size field from the true one
    };
    const std::vector<Case> cases = {
        {"no padding, size 500", 0, [](uint32_t) { return 500u; }},
        // Past the end of the file: the frames are the tag all the same, the audio starts where
        // the MPEG frames do.
        {"no padding, size 0x0FFFFFFF", 0, [](uint32_t) { return 0x0FFFFFFFu; }},
        {"padding, size 100 too large", 64, [](uint32_t n) { return n + 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray tag = buildTag(3, frames, c.padding);
        const uint32_t trueSize = uint32_t(tag.size() - 10);
        tag.replace(6, 4, syncsafe(c.size(trueSize)));
        const QString file = path();
        writeAll(file, tag + audio);

        MP3TagsEditorPresenter editor;
        editor.VersionChanged(1);
        MP3TagFields f = editor.ReadTags(file);
        EXPECT_EQ(f.txtTitle, QStringLiteral("Song"));
        EXPECT_EQ(f.txtLyric, QStringLiteral("words"));
        f.txtYear = QStringLiteral("2011");
        const auto error = editor.Apply(f);
        ASSERT_FALSE(error.has_value()) << error->description.toStdString();

        const QByteArray after = readAll(file);
        EXPECT_TRUE(after.endsWith(audio)) << "the audio is not whole";
        EXPECT_EQ(after.mid(tagLength(after)), audio);
        cMP3ID3v2 back;
        back.MP3File(file);
        // Every frame is one of the editor's, none is made of audio bytes.
        static const QRegularExpression validId(QStringLiteral("^[A-Z0-9]{4}$"));
        QStringList ids;
        for (long i = 1; i <= back.FrameCount(); ++i)
            ids << back.Frame(i);
        EXPECT_EQ(ids.filter(validId), ids);
        EXPECT_TRUE(ids.contains(QStringLiteral("TIT2")) && ids.contains(QStringLiteral("USLT"))) << ids.join(' ').toStdString();

        const ToolRun m = python(kMutagenRead, {file});
        ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(m.out).object();
        EXPECT_EQ(o[QStringLiteral("TIT2")].toString(), QStringLiteral("Song")) << m.out.toStdString();
        EXPECT_EQ(o[QStringLiteral("USLT")].toArray(),
                  QJsonArray({QJsonArray({QStringLiteral("zho"), QString(), QStringLiteral("words")})}))
            << m.out.toStdString();
        const ToolRun l = run(QStringLiteral("/usr/bin/id3v2"), {QStringLiteral("-l"), file});
        ASSERT_EQ(l.exitCode, 0) << l.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(l.out).contains(QStringLiteral("TIT2"))) << l.out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(l.out).contains(QStringLiteral("2011"))) << l.out.toStdString();
        const ToolRun e = run(QStringLiteral("/usr/bin/eyeD3"), {QStringLiteral("--no-color"), file});
        ASSERT_EQ(e.exitCode, 0) << e.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(e.out).contains(QStringLiteral("title: Song"))) << e.out.toStdString();
    }
}

// Every frame as mutagen reads it (ID3v1 left out), by its key, in a form that does not depend on
// the text encoding: the values of text frames, language, description and text of comments and
// lyrics, the link of URL frames.
const char* kMutagenFrames = R"PY(
import json, sys
from mutagen.id3 import ID3
def values(f):
    fid = f.FrameID
    if fid == "COMM":
        return [f.lang, f.desc, [str(t) for t in f.text]]
    if fid == "USLT":
        return [f.lang, f.desc, f.text]
    if fid == "WXXX":
        return [f.desc, f.url]
    if fid.startswith("W"):
        return f.url
    if fid == "APIC":
        return [f.mime, f.type, f.desc, f.data.hex()]
    if hasattr(f, "text"):
        return [str(t) for t in f.text]
    return repr(f)
t = ID3(sys.argv[1], load_v1=False)
print(json.dumps({k: values(f) for k, f in t.items()}, sort_keys=True))
)PY";

void PeerTest::mutagenFrames(const QString& file, ToolRun& r)
{
    r = python(kMutagenFrames, {file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// MPEG audio under the tag a mutagen script writes (its arguments: the file and the ID3v2
// version), and the frames mutagen then reads.
void PeerTest::mutagenTagged(const QString& file, const char* script, int version, ToolRun& frames)
{
    writeAll(file, mpegAudio(30));
    const ToolRun w = python(script, {file, QString::number(version)});
    ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
    mutagenFrames(file, frames);
}

// Tags with several values in one frame, as 2.4 holds them, written by mutagen in the encoding
// given (1 UTF-16, 3 UTF-8).
const char* kMutagenSeveralValues = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TCOM, TALB, TCON, TDRC, TRCK, COMM, USLT, TXXX, APIC
path, enc = sys.argv[1], int(sys.argv[2])
t = ID3()
t.add(TIT2(encoding=enc, text="Song"))
t.add(TPE1(encoding=enc, text=["\u00c4rtist one", "Artist two"]))
t.add(TCOM(encoding=enc, text=["Composer \u65e5\u672c", "Other"]))
t.add(TALB(encoding=enc, text="Album"))
t.add(TCON(encoding=enc, text=["Rock", "Pop"]))
t.add(TDRC(encoding=enc, text="2001-05-06"))
t.add(TRCK(encoding=enc, text="3/12"))
t.add(COMM(encoding=enc, lang="eng", desc="", text="line one\nline two"))
t.add(USLT(encoding=enc, lang="eng", desc="", text="la la\nla"))
t.add(TXXX(encoding=enc, desc="moods", text=["calm", "bright"]))
t.add(APIC(encoding=enc, mime="image/png", type=3, desc="cover", data=b"\x89PNG\r\n\x1a\n\x00\xff\xfb"))
t.save(path, v2_version=4, v1=0)
)PY";

// A title-only Apply through the editor window, as a user makes it: every other box is left as
// shown, so every other frame comes out with all its values as mutagen read them before. A 2.3
// tag with two artist frames (as some taggers write it), comments and lyrics with CR LF line
// breaks, and 2.4 tags whose frames hold several values each.
TEST_F(PeerTest, EditorWindowTitleOnlyApplyKeepsEveryValueOfTheOtherFrames)
{
    const std::vector<RawFrame> twoArtists = {
        {"TIT2", latin1Text("Song")},
        {"TPE1", latin1Text("First artist")},
        {"TPE1", latin1Text("Second artist")},
        {"TALB", latin1Text("Album")},
        {"TYER", latin1Text("2003")},
        {"TDAT", latin1Text("1205")},
        {"TCON", latin1Text("(17)")},
        {"TRCK", latin1Text("3/12")},
        {"COMM", QByteArray("\0eng\0line one\r\nline two", 24)},
        {"USLT", QByteArray("\0eng\0la la\r\nla", 15)},
        {"TCOP", latin1Text("2003 someone")},
        {"TENC", latin1Text("encoder")},
        {"TOPE", latin1Text("Original")},
        {"WXXX", QByteArray("\0\0http://example.org/", 21)},
    };
    struct Case {
        const char* name;
        int encoding;  // of the tag mutagen writes; -1: the 2.3 tag above
        const char* artist;  // shown in the artist box
    };
    const std::vector<Case> cases = {
        {"2.3, two artist frames", -1, "Second artist"},
        {"2.4 in UTF-8, several values per frame", 3, "\u00c4rtist one/Artist two"},
        {"2.4 in UTF-16, several values per frame", 1, "\u00c4rtist one/Artist two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path();
        QFile::remove(file);
        writeAll(file, mpegAudio(30));
        if (c.encoding < 0) {
            writeAll(file, buildTag(3, twoArtists, 64) + mpegAudio(30));
        } else {
            const ToolRun w = python(kMutagenSeveralValues, {file,
                                            QString::number(c.encoding)});
            ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
        }
        ToolRun before;
        ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, before));

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor();
        ASSERT_EQ(w->cboID3->currentText(), QStringLiteral("ID3 v1+v2"));
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->txtTitle->text(), QStringLiteral("Song"));
        EXPECT_EQ(w->txtArtist->text(), QString::fromUtf8(c.artist));
        w->txtTitle->selectAll();
        QTest::keyClicks(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        ToolRun after;
        ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, after));
        QJsonObject was = QJsonDocument::fromJson(before.out).object();
        QJsonObject is = QJsonDocument::fromJson(after.out).object();
        EXPECT_EQ(is.take(QStringLiteral("TIT2")).toArray(), QJsonArray({QStringLiteral("New title")}));
        was.remove(QStringLiteral("TIT2"));
        EXPECT_EQ(is, was) << "before: " << before.out.toStdString() << "\nafter:  " << after.out.toStdString();
        if (c.encoding < 0) {
            EXPECT_EQ(is[QStringLiteral("TPE1")].toArray(), QJsonArray({QStringLiteral("First artist"), QStringLiteral("Second artist")}));
        } else {
            EXPECT_EQ(is[QStringLiteral("TPE1")].toArray(),
                      QJsonArray({QString::fromUtf8("\u00c4rtist one"), QStringLiteral("Artist two")}));
        }
    }
}

// The year of a tag changed in the editor window: the day and time of the old date go with it,
// and an Apply that leaves the year keeps them.
TEST_F(PeerTest, EditorWindowYearChangeTakesTheOldDayAndTimeWithIt)
{
    struct Case {
        const char* name;
        QByteArray tag;
        const char* year;     // typed into the year box; empty leaves it
        const char* date;     // mutagen's recording time afterwards
        QJsonArray frames;    // the date frames afterwards
    };
    const QByteArray v24 = buildTag(4, {{"TIT2", latin1Text("Song")}, {"TDRC", utf8Text(QStringLiteral("2001-05-06T07:08"))}}, 20);
    const QByteArray v23 = buildTag(3, {{"TIT2", latin1Text("Song")}, {"TYER", latin1Text("2001")},
                                        {"TDAT", latin1Text("0605")}, {"TIME", latin1Text("0708")}}, 20);
    const std::vector<Case> cases = {
        {"2.4 recording time, year changed", v24, "1987", "1987", {QStringLiteral("TYER")}},
        {"2.4 recording time, year kept", v24, "", "2001-05-06 07:08",
         {QStringLiteral("TDAT"), QStringLiteral("TDRC"), QStringLiteral("TIME"), QStringLiteral("TYER")}},
        {"2.3 year, day and time, year changed", v23, "1987", "1987", {QStringLiteral("TYER")}},
        {"2.3 year, day and time, year kept", v23, "", "2001-05-06 07:08:00",
         {QStringLiteral("TDAT"), QStringLiteral("TIME"), QStringLiteral("TYER")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path();
        writeAll(file, c.tag + mpegAudio(30));
        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor(1);
        ASSERT_EQ(w->cboID3->currentText(), QStringLiteral("ID3 v2"));
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->txtYear->text(), QStringLiteral("2001"));
        QLineEdit* box = *c.year ? w->txtYear : w->txtTitle;
        box->selectAll();
        QTest::keyClicks(box, *c.year ? QLatin1String(c.year) : QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        const ToolRun m = python(kMutagenDates, {file});
        ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(m.out).object();
        EXPECT_EQ(o[QStringLiteral("TDRC")].toArray(), QJsonArray({QLatin1String(c.date)})) << m.out.toStdString();
        EXPECT_EQ(o[QStringLiteral("frames")].toArray(), c.frames) << m.out.toStdString();
    }
}

// Replaces the text of a line box as a user does: everything selected, the new text typed.
void typeInto(QLineEdit* box, const QString& text)
{
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

// A genre text that no list entry is named ("Electro", which "Electronic" contains) and that
// the user never touches stays in the box and in the file through one Apply after another, in
// both modes that write the ID3v2 tag.
TEST_F(PeerTest, EditorWindowGenreTheUserLeftStaysThroughSeveralApplies)
{
    for (const char* genre : {"Electro", "Hip"}) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(genre) + (mode == 1 ? ", ID3 v2" : ", ID3 v1+v2"));
            const QString file = path();
            writeAll(file, buildTag(3, {{"TIT2", latin1Text("Song")}, {"TCON", latin1Text(genre)}}, 64) + mpegAudio(30));
            FakeFileDialogs dialogs;
            FakeMessageBox boxes;
            FrmMP3TagsEditor* w = showEditor(mode);
            selectFile(dialogs, w, file);
            ASSERT_EQ(w->cboGenre->currentText().toStdString(), genre);
            for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second")}) {
                typeInto(w->txtTitle, title);
                QTest::mouseClick(w->cmdApply, Qt::LeftButton);
                EXPECT_EQ(w->cboGenre->currentText().toStdString(), genre) << "after the Apply of " << title.toStdString();
            }
            ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 2));

            ToolRun m;
            ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, m));
            const QJsonObject o = QJsonDocument::fromJson(m.out).object();
            EXPECT_EQ(o[QStringLiteral("TIT2")].toArray(), QJsonArray({QStringLiteral("Second")}));
            EXPECT_EQ(o[QStringLiteral("TCON")].toArray(), QJsonArray({QLatin1String(genre)})) << m.out.toStdString();
        }
    }
}

// A value changed, applied, and changed back to what the file held at first, as a user who
// undoes an edit: the second Apply writes it back, whatever its form (a year of two digits,
// a full date where the year belongs).
TEST_F(PeerTest, EditorWindowAValueChangedBackAfterAnApplyIsWrittenBack)
{
    for (const char* year : {"98", "2001-05-06"}) {
        SCOPED_TRACE(year);
        const QString file = path();
        writeAll(file, buildTag(3, {{"TIT2", latin1Text("Song")}, {"TYER", latin1Text(year)}}, 64) + mpegAudio(30));
        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor(1);
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->txtYear->text().toStdString(), year);
        typeInto(w->txtYear, QStringLiteral("1999"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        typeInto(w->txtYear, QLatin1String(year));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 2));

        // Read as it stands: mutagen would make a 2.4 recording time of it.
        const ToolRun m = python("import sys\nfrom mutagen.id3 import ID3\n"
                                 "t = ID3(sys.argv[1], translate=False)\n"
                                 "print('|'.join(t['TYER'].text), '|'.join(t['TIT2'].text))",
                                 {file});
        ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
        EXPECT_EQ(m.out.trimmed().toStdString(), std::string(year) + " Song");
    }
}

// Frames of one kind in several variants, as mutagen writes them: lyrics in two languages and
// under a description, links under several descriptions. The window shows one of them, and the
// user changes it: the others, which the window never showed, stay as they were.
TEST_F(PeerTest, EditorWindowValueChangedKeepsTheValuesItDidNotShow)
{
    struct Case {
        const char* name;
        const char* frames;  // mutagen lines adding the frames to `t`
        QString (*shown)(FrmMP3TagsEditor*);
        QWidget* (*box)(FrmMP3TagsEditor*);
        QString typed;
        const char* frameKey;  // the frames' keys start with it
        int valueAt;           // where mutagen's values of such a frame hold the changed one
        QStringList written;   // what the window may show
    };
    const std::vector<Case> cases = {
        {"lyrics", "t.add(USLT(encoding=1, lang='eng', desc='', text='la la'))\n"
                   "t.add(USLT(encoding=1, lang='deu', desc='', text='lu lu'))\n"
                   "t.add(USLT(encoding=1, lang='eng', desc='karaoke', text='ka ra'))\n",
         [](FrmMP3TagsEditor* w) { return w->txtLyric->toPlainText(); },
         [](FrmMP3TagsEditor* w) -> QWidget* { return w->txtLyric; }, QStringLiteral("new words"), "USLT", 2,
         {QStringLiteral("la la"), QStringLiteral("lu lu"), QStringLiteral("ka ra")}},
        {"link", "t.add(WXXX(encoding=1, desc='', url='http://plain.example/'))\n"
                 "t.add(WXXX(encoding=1, desc='shop', url='http://shop.example/'))\n"
                 "t.add(WXXX(encoding=1, desc='band', url='http://band.example/'))\n",
         [](FrmMP3TagsEditor* w) { return w->txtURL->text(); },
         [](FrmMP3TagsEditor* w) -> QWidget* { return w->txtURL; }, QStringLiteral("http://new.example/"), "WXXX", 1,
         {QStringLiteral("http://plain.example/"), QStringLiteral("http://shop.example/"),
          QStringLiteral("http://band.example/")}},
    };
    for (const Case& c : cases) {
        for (int version : {3, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            const QString file = path();
            const QByteArray script = QByteArray("import sys\nfrom mutagen.id3 import ID3, TIT2, USLT, WXXX\nt = ID3()\n"
                                                 "t.add(TIT2(encoding=1, text='Song'))\n") +
                                      c.frames + "t.save(sys.argv[1], v2_version=int(sys.argv[2]))";
            ToolRun before;
            ASSERT_NO_FATAL_FAILURE(mutagenTagged(file, script.constData(), version, before));

            FakeFileDialogs dialogs;
            FakeMessageBox boxes;
            FrmMP3TagsEditor* w = showEditor();
            selectFile(dialogs, w, file);
            const QString shown = c.shown(w);
            ASSERT_TRUE(c.written.contains(shown)) << shown.toStdString();
            QWidget* box = c.box(w);
            ASSERT_TRUE(QMetaObject::invokeMethod(box, "selectAll"));
            QTest::keyClicks(box, c.typed);
            QTest::mouseClick(w->cmdApply, Qt::LeftButton);
            ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

            ToolRun after;
            ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, after));
            QJsonObject was = QJsonDocument::fromJson(before.out).object();
            const QJsonObject is = QJsonDocument::fromJson(after.out).object();
            // The shown value is the new one, under its own language and description; every other
            // frame is as it was.
            for (auto it = was.begin(); it != was.end(); ++it) {
                if (!it.key().startsWith(QLatin1String(c.frameKey)))
                    continue;
                QJsonArray values = it.value().toArray();
                if (values[c.valueAt].toString() == shown)
                    values[c.valueAt] = c.typed;
                *it = values;
            }
            EXPECT_EQ(is, was) << "before: " << before.out.toStdString() << "\nafter:  " << after.out.toStdString();
        }
    }
}

// A second of a 440 Hz tone as a 16-bit stereo WAV at 44.1 kHz.
QByteArray toneWav()
{
    QByteArray samples;
    for (int i = 0; i < 44100; ++i) {
        const int16_t v = int16_t(8000 * ((i / 50) % 2 ? 1 : -1) * ((i % 50) / 50.0));
        for (int ch = 0; ch < 2; ++ch) {
            samples += char(v & 0xFF);
            samples += char((v >> 8) & 0xFF);
        }
    }
    auto le = [](uint32_t v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    return "RIFF" + le(uint32_t(36 + samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
           le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(uint32_t(samples.size()), 4) + samples;
}

QByteArray tagHeader(int version, uint8_t flags, uint32_t size)
{
    QByteArray h("ID3");
    h += char(version);
    h += char(0);
    h += char(flags);
    return h + syncsafe(size);
}

QByteArray frame23(const QByteArray& id, const QByteArray& body)
{
    return id + be32(uint32_t(body.size())) + QByteArray(2, '\0') + body;
}

// Tags that older writers and other taggers leave in front of a LAME stream, changed through the
// editor window as a user does: the file chosen with the select button, the title typed, Apply
// clicked. The MPEG stream must start right after the new tag and its padding, byte for byte,
// so that decoders still meet the Info frame first and give the same samples; the frames are
// listed once, with no year of an earlier tag beside the tag's own.
TEST_F(PeerTest, EditorWindowApplyKeepsTheMpegStreamRightAfterTheTag)
{
    const QString wav = path(QStringLiteral("tone.wav")), plain = path(QStringLiteral("plain.mp3"));
    writeAll(wav, toneWav());
    ASSERT_EQ(run(QStringLiteral("/usr/bin/lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, plain})
                  .exitCode,
              0);
    const QByteArray stream = readAll(plain);
    ASSERT_TRUE(stream.startsWith("\xFF\xFB") && stream.mid(36, 4) == "Info") << "no Info frame first";
    auto decode = [](const QString& file) {
        return run(QStringLiteral("/usr/bin/ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                                       QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    };
    const ToolRun reference = decode(plain);
    ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();
    ASSERT_EQ(reference.out.size(), 44100 * 4) << "the reference decode is not the encoded second";

    const QByteArray frames = frame23("TIT2", latin1Text("Song")) + frame23("TPE1", latin1Text("Artist")) +
                              frame23("COMM", QByteArray("\0eng\0note", 9)) + frame23("TALB", latin1Text("Album")) +
                              frame23("TYER", latin1Text("2024"));
    // Left behind the zeros by a writer that shrank a longer tag in place.
    const QByteArray leftovers = frame23("TIT2", latin1Text("Older song title")) + frame23("TALB", latin1Text("Album")) +
                                 frame23("TYER", latin1Text("1999"));
    const QByteArray padded = frames + QByteArray(4, '\0') + leftovers + QByteArray(400, '\0');
    QByteArray legacy = QByteArray("ID3\x03\0\0", 6) + be32(2048) + padded;
    legacy += QByteArray(2048 - legacy.size(), '\0');
    QByteArray unsyncFrames = frames + frame23("PRIV", QByteArray("owner\0\xFF\xFB\x90\xFF\0", 11));
    QByteArray unsynced;
    for (qsizetype i = 0; i < unsyncFrames.size(); ++i) {
        unsynced += unsyncFrames[i];
        if (uchar(unsyncFrames[i]) == 0xFF && (i + 1 == unsyncFrames.size() || uchar(unsyncFrames[i + 1]) >= 0xE0 ||
                                              unsyncFrames[i + 1] == 0))
            unsynced += '\0';
    }
    const QByteArray frames24 = buildTag(4, {{"TIT2", latin1Text("Song")}, {"TPE1", latin1Text("Artist")},
                                             {"TALB", latin1Text("Album")}, {"TDRC", latin1Text("2024")}})
                                    .mid(10);
    const QByteArray dated = frame23("TIT2", latin1Text("Song")) + frame23("TALB", latin1Text("Album")) +
                             frame23("TDRC", latin1Text("2001-05-06")) + QByteArray(200, '\0');

    // Some writers put a plain number where the syncsafe size belongs (0x1F0 is not syncsafe).
    const QByteArray plainSized = QByteArray("ID3\x03\0\0", 6) + be32(0x1F0) + padded.left(0x1F0);
    // Behind the zeros, the tail of an earlier tag's object frame that held a sound clip: MPEG
    // frames that follow each other but are not the stream.
    const QByteArray clip = frame23("GEOB", QByteArray("\0audio/mpeg\0clip.mp3\0\0", 23) +
                                                stream.mid(stream.indexOf("\xFF\xFB", 1000), 417 * 3));
    const QByteArray clipPadded = frames + QByteArray(4, '\0') + clip.mid(20) + QByteArray(100, '\0');

    struct Case {
        const char* name;
        QByteArray tag;     // in front of the stream
        const char* year;   // mutagen's recording time afterwards
    };
    const std::vector<Case> cases = {
        {"frames of a longer tag in the padding", tagHeader(3, 0, uint32_t(padded.size())) + padded, "2024"},
        {"the same with the earlier writer's plain size", legacy, "2024"},
        {"unsynchronised, size 2000 into the audio", tagHeader(3, 0x80, uint32_t(unsynced.size() + 2000)) + unsynced, "2024"},
        {"2.4 footer, size 2000 into the audio",
         tagHeader(4, 0x10, uint32_t(frames24.size() + 2000)) + frames24 + "3DI" + tagHeader(4, 0x10, uint32_t(frames24.size())).mid(3),
         "2024"},
        {"size past the end of the file", tagHeader(3, 0, 0x0FFFFFFF) + padded, "2024"},
        {"a full date in a 2.3 tag", tagHeader(3, 0, uint32_t(dated.size())) + dated, "2001-05-06"},
        {"a plain size that ends where the stream starts", plainSized, "2024"},
        {"frames of an earlier tag's sound clip in the padding", tagHeader(3, 0, uint32_t(clipPadded.size())) + clipPadded,
         "2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path();
        writeAll(file, c.tag + stream);

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor();
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->txtTitle->text(), QStringLiteral("Song"));
        w->txtTitle->selectAll();
        QTest::keyClicks(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        // The stream, Info frame first, right after the tag; then the ID3v1 record of the Apply.
        const QByteArray after = readAll(file);
        const qsizetype n = tagLength(after);
        EXPECT_EQ(after.mid(n, 64).toHex(), stream.left(64).toHex());
        EXPECT_TRUE(after.mid(n, stream.size()) == stream);
        EXPECT_EQ(after.size(), n + stream.size() + 128);
        const ToolRun decoded = decode(file);
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
        EXPECT_EQ(decoded.out.size(), reference.out.size()) << "samples: " << decoded.out.size() / 4;
        EXPECT_TRUE(decoded.out == reference.out);

        const ToolRun m = python(kMutagenDates, {file});
        ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(m.out).object()[QStringLiteral("TDRC")].toArray(),
                  QJsonArray({QLatin1String(c.year)}))
            << m.out.toStdString();
        const QJsonObject o = mutagenRead(file);
        EXPECT_EQ(o[QStringLiteral("TIT2")].toString(), QStringLiteral("New title"));
        EXPECT_EQ(o[QStringLiteral("TALB")].toString(), QStringLiteral("Album"));

        const ToolRun l = run(QStringLiteral("/usr/bin/id3v2"), {QStringLiteral("-l"), file});
        ASSERT_EQ(l.exitCode, 0) << l.err.toStdString();
        const QString listed = QString::fromUtf8(l.out);
        EXPECT_EQ(listed.count(QStringLiteral("TIT2 (")), 1) << listed.toStdString();
        EXPECT_EQ(listed.count(QStringLiteral("TALB (")), 1) << listed.toStdString();
        EXPECT_FALSE(listed.contains(QStringLiteral("1999"))) << listed.toStdString();
        EXPECT_FALSE(listed.contains(QStringLiteral("Older song"))) << listed.toStdString();
    }
}

// Every frame mutagen read before a title-only Apply reads the same after it, the title aside.
void expectOnlyTheTitleChanged(const QString& file, const ToolRun& before)
{
    const ToolRun after = run(kPython, {QStringLiteral("-c"), QString::fromUtf8(kMutagenFrames), file});
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    QJsonObject was = QJsonDocument::fromJson(before.out).object();
    QJsonObject is = QJsonDocument::fromJson(after.out).object();
    EXPECT_EQ(is.take(QStringLiteral("TIT2")).toArray(), QJsonArray({QStringLiteral("New title")}));
    was.remove(QStringLiteral("TIT2"));
    EXPECT_EQ(is, was) << "before: " << before.out.toStdString() << "\nafter:  " << after.out.toStdString();
}

// A 2.4 tag whose artist frame is compressed, as some writers store long values, alone and with
// its compressed bytes unsynchronised: the window shows the artist, and a title-only Apply keeps
// it, which mutagen reads the same before and after and id3lib, which reads no 2.4 tag, then
// lists too. A frame whose data length indicator is wrong is not inflated, yet it is kept
// compressed, as mutagen still reads it.
TEST_F(PeerTest, EditorWindowTitleOnlyApplyKeepsACompressed24Frame)
{
    const QByteArray artist = QByteArray(1, '\0') + QByteArray("Compressed artist ").repeated(8);
    const QByteArray deflated = qCompress(artist).mid(4);
    QByteArray unsynced;
    for (qsizetype i = 0; i < deflated.size(); ++i) {
        unsynced += deflated[i];
        if (uchar(deflated[i]) == 0xFF)
            unsynced += '\0';
    }
    auto frame24 = [](const QByteArray& id, const QByteArray& body, uint16_t flags) -> QByteArray {
        return id + syncsafe(uint32_t(body.size())) + char(flags >> 8) + char(flags & 0xFF) + body;
    };
    struct Case {
        const char* name;
        QByteArray frame;
        bool inflated;  // read and written plain
    };
    const std::vector<Case> cases = {
        {"compressed", frame24("TPE1", syncsafe(uint32_t(artist.size())) + deflated, 0x0009), true},
        {"compressed and unsynchronised", frame24("TPE1", syncsafe(uint32_t(artist.size())) + unsynced, 0x000B), true},
        {"compressed, its data length 9 bytes short", frame24("TPE1", syncsafe(uint32_t(artist.size() - 9)) + deflated, 0x0009),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray frames = frame24("TIT2", latin1Text("Song"), 0) + c.frame + frame24("TALB", latin1Text("Album"), 0);
        const QString file = path();
        writeAll(file, tagHeader(4, 0, uint32_t(frames.size() + 30)) + frames + QByteArray(30, '\0') + mpegAudio(30));
        ToolRun before;
        ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, before));
        ASSERT_EQ(QJsonDocument::fromJson(before.out).object()[QStringLiteral("TPE1")].toArray(),
                  QJsonArray({QString::fromLatin1(artist.mid(1))}))
            << before.out.toStdString();

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor();
        selectFile(dialogs, w, file);
        EXPECT_EQ(w->txtArtist->text(), c.inflated ? QString::fromLatin1(artist.mid(1)) : QString());
        typeInto(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        ASSERT_NO_FATAL_FAILURE(expectOnlyTheTitleChanged(file, before));
        const QByteArray bytes = readAll(file);
        EXPECT_TRUE(bytes.mid(tagLength(bytes), mpegAudio(30).size()) == mpegAudio(30));
        if (!c.inflated)
            continue;
        const ToolRun listed = run(QStringLiteral("/usr/bin/id3v2"), {QStringLiteral("-l"), file});
        ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        EXPECT_TRUE(listed.out.contains(QByteArray(QByteArray("TPE1 (Lead performer(s)/Soloist(s)): ") + artist.mid(1).trimmed())))
            << listed.out.toStdString();
    }
}

// The largest resident size the process has had, in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray frame24(const QByteArray& id, const QByteArray& body, uint16_t flags)
{
    return id + syncsafe(uint32_t(body.size())) + char(flags >> 8) + char(flags & 0xFF) + body;
}

// Compressed 2.4 frames through a title-only Apply in the editor window: a private frame that
// inflates to 266,000,001 bytes, and text frames whose decompressed size is not given as the
// format asks (a plain number where a syncsafe one belongs, no data length at all). Each is
// carried over with its compressed bytes, in 2.3 framing: mutagen reads the same frames after as
// before, the file keeps its size, and memory stays far below what the frame inflates to. A
// frame that 2.3 cannot carry (no data length, and data that does not inflate) stops the Apply,
// which names it and leaves the file as it was.
TEST_F(PeerTest, EditorWindowTitleOnlyApplyKeepsCompressedFramesAsTheyAre)
{
    const QByteArray bomb = deflatedZeros(266000001);
    ASSERT_LT(bomb.size(), 300000);
    // Frames that give no size are measured by inflating them, which a tag bounds in all: two
    // of 400 MiB are more than it measures, and the second stops the Apply.
    const QByteArray large = deflatedZeros(int64_t(400) << 20);
    const QByteArray subtitle = QByteArray(1, '\0') + QByteArray("A subtitle that is long enough ").repeated(4) + "!!!!!!!!!!!!";
    ASSERT_EQ(subtitle.size(), 137);  // 0x89: not syncsafe as a plain number
    const QByteArray packed = qCompress(subtitle).mid(4);
    struct Case {
        const char* name;
        QByteArray frame;
        bool mutagen;       // mutagen reads the frame (it would inflate the large one; it skips grouped ones)
        const char* refusal;   // what the Apply's refusal says of the frame it names; empty when it is kept
        qsizetype packedSize;  // the compressed data at the frame's end
    };
    const std::vector<Case> cases = {
        {"a private frame inflating to 266,000,001 bytes",
         frame24("PRIV", syncsafe(266000001) + bomb, 0x0009), false, "", bomb.size()},
        {"a subtitle whose data length is a plain number", frame24("TIT3", be32(uint32_t(subtitle.size())) + packed, 0x0009),
         true, "", packed.size()},
        {"a subtitle without a data length", frame24("TIT3", packed, 0x0008), true, "", packed.size()},
        {"a grouped subtitle without a data length", frame24("TIT3", QByteArray(1, '\x07') + packed, 0x0048), false, "",
         packed.size()},
        {"a subtitle without a data length whose data is cut short", frame24("TIT3", packed.left(packed.size() - 6), 0x0008),
         false, "which is compressed without its decompressed size, which a version 2.3 tag must give, and whose data does "
                "not inflate", 0},
        {"a private frame and a subtitle without a data length, inflating to more than a tag measures",
         frame24("PRIV", large, 0x0008) + frame24("TIT3", large, 0x0008), false,
         "which is compressed without its decompressed size and too large to measure (the frames of a tag are measured up "
         "to 512 MiB)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray frames = frame24("TIT2", latin1Text("Song"), 0) + c.frame + frame24("TALB", latin1Text("Album"), 0);
        const QString file = path();
        const QByteArray original = tagHeader(4, 0, uint32_t(frames.size() + 100)) + frames + QByteArray(100, '\0') + mpegAudio(30);
        writeAll(file, original);
        ToolRun before;
        if (c.mutagen) {
            ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, before));
            ASSERT_TRUE(QJsonDocument::fromJson(before.out).object().contains(QStringLiteral("TIT3"))) << before.out.toStdString();
        }

        const long peakBefore = peakKilobytes();
        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor(1);
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->txtTitle->text(), QStringLiteral("Song"));
        EXPECT_EQ(w->txtAlbum->text(), QStringLiteral("Album"));
        typeInto(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        EXPECT_LT(peakKilobytes() - peakBefore, 64 * 1024) << "kB more at the peak";
        if (*c.refusal) {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].prompt.startsWith(file + QStringLiteral(" holds the frame TIT3, ") + QLatin1String(c.refusal) +
                                                         QStringLiteral("; it was left unchanged.(321)")))
                << boxes.shown[0].prompt.toStdString();
            EXPECT_TRUE(boxes.shown[0].prompt.endsWith(QStringLiteral(" was not changed."))) << boxes.shown[0].prompt.toStdString();
            g_frmMP3TagsEditor.unload();
            EXPECT_TRUE(readAll(file) == original);
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        // The tag fits where the old one was: the file keeps its size, and the frame its
        // compressed bytes.
        const QByteArray after = readAll(file);
        EXPECT_EQ(after.size(), original.size());
        EXPECT_TRUE(after.contains(c.frame.right(c.packedSize))) << "the compressed data is not in the file";
        EXPECT_TRUE(after.endsWith(mpegAudio(30)));
        if (!c.mutagen)
            continue;
        ASSERT_NO_FATAL_FAILURE(expectOnlyTheTitleChanged(file, before));
    }
}

// What eyeD3 lists of a file's dates, line by line.
QMap<QString, QString> eyeD3Dates(const QString& file)
{
    const ToolRun r = run(QStringLiteral("/usr/bin/eyeD3"), {QStringLiteral("--no-color"), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QMap<QString, QString> dates;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0 && line.left(colon).endsWith(QLatin1String(" date")))
            dates[line.left(colon)] = line.mid(colon + 2).trimmed();
    }
    return dates;
}

// The dates of a 2.4 tag through a title-only Apply, which writes 2.3: a recording time to the
// second, a release date and an original release date. mutagen reads every frame as before.
// eyeD3, which reads the recording time of a 2.3 tag to the minute only and knows no release date
// in one, lists those of the dates the file holds, and no other: a release date is no date of an
// original release.
TEST_F(PeerTest, EditorWindowTitleOnlyApplyKeepsThe24Dates)
{
    struct Case {
        const char* name;
        const char* frames;      // mutagen's frames besides the title
        QStringList eyeD3After;  // eyeD3's date lines afterwards
        bool xdor;               // the tag says the original release's full date where 2.3 readers look
    };
    const std::vector<Case> cases = {
        {"recording time to the second and a release date",
         "TDRC(encoding=3, text='2019-05-17T13:45:10'), TDRL(encoding=3, text='2020-01-02')",
         {"recording date: 2019-05-17T13:45"}, false},
        {"recording date and release date", "TDRC(encoding=3, text='2019-05-17'), TDRL(encoding=1, text='2020-01')",
         {"recording date: 2019-05-17"}, false},
        {"release date alone", "TDRL(encoding=3, text='2020-01-02T10:00')", {}, false},
        {"original release date to the day", "TDRC(encoding=3, text='2019'), TDOR(encoding=3, text='2001-02-03')",
         {"original release date: 2001-02-03", "recording date: 2019", "release date: 2001-02-03"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path();
        QFile::remove(file);
        const QByteArray script = QByteArray("import sys\nfrom mutagen.id3 import ID3, TIT2, TDRC, TDRL, TDOR\nt = ID3()\nt.add(TIT2(encoding=3, text='Song'))\n"
                                             "for f in [") + c.frames + "]:\n    t.add(f)\nt.save(sys.argv[1], v2_version=int(sys.argv[2]))";
        ToolRun before;
        ASSERT_NO_FATAL_FAILURE(mutagenTagged(file, script.constData(), 4, before));
        ASSERT_FALSE(eyeD3Dates(file).isEmpty());

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor();
        selectFile(dialogs, w, file);
        typeInto(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        ASSERT_NO_FATAL_FAILURE(expectOnlyTheTitleChanged(file, before));
        QStringList eyeAfter;
        const QMap<QString, QString> dates = eyeD3Dates(file);
        for (auto it = dates.begin(); it != dates.end(); ++it)
            eyeAfter << it.key() + QStringLiteral(": ") + it.value();
        EXPECT_EQ(eyeAfter, c.eyeD3After);
        const QByteArray after = readAll(file);
        EXPECT_EQ(after.left(tagLength(after)).contains("XDOR"), c.xdor);
    }
}

// ID3v1 records whose fields are padded with 0xFF bytes, or that hold nothing but zeros, under
// "ID3 v1+v2": the padding is no value, so the ID3v2 tag a title-only Apply writes gets the
// text before it and nothing for an empty field or an empty record.
TEST_F(PeerTest, EditorWindowTakesNoPaddingOfAnId3v1RecordIntoTheId3v2Tag)
{
    auto field = [](const QByteArray& text, int width, char pad) -> QByteArray { return text + QByteArray(width - text.size(), pad); };
    const QByteArray ffPadded = "TAG" + field("Song", 30, '\xFF') + field("Good Artist", 30, '\xFF') + field("", 30, '\xFF') +
                                field("", 4, '\xFF') + field("", 28, '\xFF') + QByteArray(2, '\xFF') + '\xFF';
    const QByteArray zeros = "TAG" + QByteArray(125, '\0');
    struct Case {
        const char* name;
        QByteArray record;
        const char* title;   // shown
        const char* artist;  // shown, and the artist frame's value; "" for no frame
    };
    const std::vector<Case> cases = {
        {"fields padded with 0xFF", ffPadded, "Song", "Good Artist"},
        {"a record of zeros", zeros, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path();
        writeAll(file, mpegAudio(30) + c.record);
        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor(2);
        selectFile(dialogs, w, file);
        EXPECT_EQ(w->txtTitle->text(), QLatin1String(c.title));
        EXPECT_EQ(w->txtArtist->text(), QLatin1String(c.artist));
        EXPECT_EQ(w->txtAlbum->text(), QString());
        EXPECT_EQ(w->cboGenre->currentText(), QString());
        typeInto(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        ToolRun r;
        ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, r));
        QJsonObject expected{{QStringLiteral("TIT2"), QJsonArray({QStringLiteral("New title")})}};
        if (*c.artist)
            expected[QStringLiteral("TPE1")] = QJsonArray({QLatin1String(c.artist)});
        EXPECT_EQ(QJsonDocument::fromJson(r.out).object(), expected) << r.out.toStdString();
    }
}

// What eyeD3 reads of a file's ID3v1 record: its comment and track.
const char* kEyeD3Record = R"PY(
import json, sys, eyed3.id3
t = eyed3.id3.Tag()
t.parse(sys.argv[1], eyed3.id3.ID3_V1)
print(json.dumps({"comment": t.comments[0].text if t.comments else None, "track": t.track_num[0]}))
)PY";

// A title-only Apply under "ID3 v1+v2" on a file whose ID3v1 record is version 1.0 (a comment of
// 30 characters, no track) or 1.1 (a comment and a track): the record keeps its comment whole and
// gains no track, as eyeD3 reads it; the ID3v2 tag takes the whole comment the box showed; the
// window and the items grid show that comment afterwards.
TEST_F(PeerTest, EditorWindowTitleOnlyApplyKeepsAnId3v10CommentWhole)
{
    const QByteArray thirty = "A comment of thirty characters";
    struct Case {
        const char* name;
        QByteArray commentField;  // bytes 97 to 126 of the record
        const char* comment;      // shown, and in both tags afterwards
        int track;                // eyeD3's; -1 for none
        bool v2Tag;               // the file has an ID3v2 tag with its title
    };
    const std::vector<Case> cases = {
        {"1.0, no ID3v2 tag", thirty, "A comment of thirty characters", -1, false},
        {"1.0 beside an ID3v2 tag", thirty, "A comment of thirty characters", -1, true},
        {"1.1, track 5", QByteArray("Short comment").leftJustified(28, '\0') + '\0' + char(5), "Short comment", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path();
        const QByteArray record = "TAG" + QByteArray("Old").leftJustified(30, '\0') + QByteArray(64, '\0') + c.commentField + char(12);
        writeAll(file, (c.v2Tag ? buildTag(3, {{"TIT2", latin1Text("Old")}}, 64) : QByteArray()) + mpegAudio(30) + record);

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor(2);
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->txtDescription->toPlainText(), QLatin1String(c.comment));
        typeInto(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        const QByteArray after = readAll(file);
        const QByteArray commentField = after.right(128).mid(97, 30);
        if (c.track < 0)
            EXPECT_EQ(commentField, c.commentField) << "the comment as it was, all 30 bytes";
        else
            EXPECT_EQ(commentField.right(2), c.commentField.right(2)) << "the zero and the track as they were";
        EXPECT_EQ(after.right(128).mid(3, 9), QByteArray("New title"));
        const ToolRun e = python(kEyeD3Record, {file});
        ASSERT_EQ(e.exitCode, 0) << e.err.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(e.out).object(),
                  QJsonObject({{QStringLiteral("comment"), QLatin1String(c.comment)},
                               {QStringLiteral("track"), c.track < 0 ? QJsonValue() : QJsonValue(c.track)}}));
        const QJsonArray comments = mutagenRead(file)[QStringLiteral("COMM")].toArray();
        ASSERT_EQ(comments.size(), 1);
        EXPECT_EQ(comments[0].toArray()[1].toString(), QString());
        EXPECT_EQ(comments[0].toArray()[2].toString(), QLatin1String(c.comment)) << "the ID3v2 tag's comment";

        FrmMP3TagsEditor* again = showEditor(0);
        selectFile(dialogs, again, file);
        EXPECT_EQ(again->txtDescription->toPlainText(), QLatin1String(c.comment));
        g_frmMP3TagsEditor.unload();
        engine::PositionedFile opened;
        ASSERT_TRUE(opened.open(file));
        EXPECT_EQ(engine::readMp3Tags(opened, file).tags.comment, QLatin1String(c.comment));
    }
}

// A genre text of another tagger under "ID3 v1+v2": both tags hold the genre the window shows,
// the ID3v1 record as far as its codes can (the genre of that name, else none).
TEST_F(PeerTest, EditorWindowWritesTheGenreItShowsIntoBothTags)
{
    struct Case {
        const char* genre;  // mutagen's genre text, and what the window shows
        int version;
        int v1Genre;
    };
    const std::vector<Case> cases = {
        {"Electro", 4, 255},
        {"Electro", 3, 255},
        {"Rock", 4, 17},
        {"Bigbeat", 3, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.genre) + " " + std::to_string(c.version));
        const QString file = path();
        QFile::remove(file);
        const char* script = "import sys\nfrom mutagen.id3 import ID3, TIT2, TCON\nt = ID3()\n"
                             "t.add(TIT2(encoding=1, text='Song'))\nt.add(TCON(encoding=1, text=sys.argv[3]))\n"
                             "t.save(sys.argv[1], v2_version=int(sys.argv[2]))";
        writeAll(file, mpegAudio(30));
        const ToolRun w0 = python(script, {file, QString::number(c.version), QLatin1String(c.genre)});
        ASSERT_EQ(w0.exitCode, 0) << w0.err.toStdString();

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor(2);
        selectFile(dialogs, w, file);
        EXPECT_EQ(w->cboGenre->currentText(), QLatin1String(c.genre));
        typeInto(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        EXPECT_EQ(w->cboGenre->currentText(), QLatin1String(c.genre));
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        ToolRun r;
        ASSERT_NO_FATAL_FAILURE(mutagenFrames(file, r));
        EXPECT_EQ(QJsonDocument::fromJson(r.out).object()[QStringLiteral("TCON")].toArray(), QJsonArray({QLatin1String(c.genre)}))
            << r.out.toStdString();
        const QByteArray bytes = readAll(file);
        ASSERT_EQ(bytes.right(128).left(3), QByteArray("TAG"));
        EXPECT_EQ(uint8_t(bytes.back()), c.v1Genre);
    }
}

// Every frame eyeD3 reads, which knows groups in both versions, by its id: the group it is in
// (null for none) and its content in hex, as the format flags leave it.
const char* kEyeD3Groups = R"PY(
import json, sys, eyed3.id3
tag = eyed3.id3.Tag()
tag.parse(sys.argv[1])
frames = {fid.decode(): [[f.group_id, f.data.hex()] for f in found] for fid, found in tag.frame_set.items()}
print(json.dumps({"version": "%d.%d" % tag.version[:2], "frames": frames}))
)PY";

// 2.4 frames in a group that are not compressed, and a compressed one a box shows, through a
// title-only Apply in the editor window: each comes out as 2.3 groups a frame (flag 0x0020, the
// group byte in front of the data), with the content it had, whatever stood between the group
// byte and the data (a data length indicator) or over them (unsynchronisation, of the frame or
// of the whole tag). eyeD3 reads each in its group with that content; the album and the artist
// are shown in their boxes, before the Apply and after it, in the window and in the items grid
// (the engine's reading), and still after an Apply of another box in "ID3 v2".
TEST_F(PeerTest, EditorWindowTitleOnlyApplyKeepsA24FrameInItsGroup)
{
    const QByteArray priv = QByteArray("owner\0\xFF\xE0\x01\xFF\x00\x02\xFF", 13);
    const QByteArray artist = latin1Text("Compressed artist");
    const QByteArray album = utf8Text(QString::fromUtf8("\u00c4lbum \u00ff"));
    // A frame of 2.4: the group byte, a data length indicator where the flags say, the data,
    // unsynchronised where they say or the tag's header does (`inUnsynchronisedTag`).
    auto grouped = [](const QByteArray& id, char group, const QByteArray& data, uint16_t flags, uint32_t dataLength,
                      bool inUnsynchronisedTag = false) {
        const QByteArray body = group + ((flags & 0x0001) ? syncsafe(dataLength) : QByteArray()) + data;
        return frame24(id, (flags & 0x0002) || inUnsynchronisedTag ? unsynchronise(body) : body, flags);
    };
    struct Case {
        const char* name;
        QByteArray frame;   // of version 2.4
        uint8_t tagFlags;
        QByteArray id;
        char group;
        QByteArray content;  // what the frame holds, as 2.3 says it
        const char* album;   // shown in the album box
        const char* artist;  // shown in the artist box
    };
    const std::vector<Case> cases = {
        {"private data in group 0xFF", grouped("PRIV", '\xFF', priv, 0x0040, 0), 0, "PRIV", '\xFF', priv, "", ""},
        {"private data in group 7 behind a data length indicator", grouped("PRIV", '\x07', priv, 0x0041, priv.size()), 0,
         "PRIV", '\x07', priv, "", ""},
        {"private data in group 0xFF behind a data length indicator, unsynchronised",
         grouped("PRIV", '\xFF', priv, 0x0043, priv.size()), 0, "PRIV", '\xFF', priv, "", ""},
        {"private data in group 0xFF in a tag unsynchronised as a whole", grouped("PRIV", '\xFF', priv, 0x0040, 0, true), 0x80, "PRIV", '\xFF', priv, "", ""},
        {"an album in UTF-8 in group 0xFF, unsynchronised", grouped("TALB", '\xFF', album, 0x0043, album.size()), 0, "TALB",
         '\xFF', QByteArray("\0\xC4lbum \xFF", 8), "\u00c4lbum \u00ff", ""},
        {"a compressed artist in group 7", grouped("TPE1", '\x07', qCompress(artist).mid(4), 0x0049, artist.size()), 0,
         "TPE1", '\x07', artist, "", "Compressed artist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray frames = frame24("TIT2", latin1Text("Song"), 0) + c.frame;
        const QString file = path();
        writeAll(file, tagHeader(4, c.tagFlags, uint32_t(frames.size() + 50)) + frames + QByteArray(50, '\0') + mpegAudio(30));

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor();
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->txtTitle->text(), QStringLiteral("Song"));
        EXPECT_EQ(w->txtAlbum->text(), QString::fromUtf8(c.album));
        EXPECT_EQ(w->txtArtist->text(), QString::fromUtf8(c.artist));
        typeInto(w->txtTitle, QStringLiteral("New title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        const QByteArray after = readAll(file);
        const QByteArray expected = c.id + be32(uint32_t(1 + c.content.size())) + QByteArray("\x00\x20", 2) + c.group + c.content;
        EXPECT_TRUE(after.left(tagLength(after)).contains(expected))
            << after.left(tagLength(after)).toHex(' ').toStdString();
        EXPECT_TRUE(after.mid(tagLength(after), mpegAudio(30).size()) == mpegAudio(30));

        const ToolRun e = python(kEyeD3Groups, {file});
        ASSERT_EQ(e.exitCode, 0) << e.err.toStdString();
        const QJsonObject read = QJsonDocument::fromJson(e.out).object();
        EXPECT_EQ(read[QStringLiteral("version")].toString(), QStringLiteral("2.3"));
        const QJsonObject eyeFrames = read[QStringLiteral("frames")].toObject();
        EXPECT_EQ(eyeFrames[QString::fromLatin1(c.id)].toArray(),
                  QJsonArray({QJsonArray({int(uint8_t(c.group)), QString::fromLatin1(c.content.toHex())})}))
            << e.out.toStdString();
        EXPECT_EQ(eyeFrames[QStringLiteral("TIT2")].toArray(),
                  QJsonArray({QJsonArray({QJsonValue(), QString::fromLatin1(latin1Text("New title").toHex())})}))
            << e.out.toStdString();

        // The program reads back what it wrote: the boxes and the grid's fields are what they were.
        for (const char* title : {"New title", "Newer title"}) {
            FrmMP3TagsEditor* again = showEditor(1);
            selectFile(dialogs, again, file);
            EXPECT_EQ(again->txtTitle->text(), QLatin1String(title));
            EXPECT_EQ(again->txtAlbum->text(), QString::fromUtf8(c.album));
            EXPECT_EQ(again->txtArtist->text(), QString::fromUtf8(c.artist));
            engine::PositionedFile opened;
            ASSERT_TRUE(opened.open(file));
            const engine::AudioTags grid = engine::readMp3Tags(opened, file).tags;
            EXPECT_EQ(grid.album, QString::fromUtf8(c.album));
            EXPECT_EQ(grid.artist, QString::fromUtf8(c.artist));
            if (QLatin1String(title) == QLatin1String("Newer title"))
                break;
            typeInto(again->txtTitle, QStringLiteral("Newer title"));
            QTest::mouseClick(again->cmdApply, Qt::LeftButton);
            ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 2));
        }
        g_frmMP3TagsEditor.unload();
        const QByteArray last = readAll(file);
        EXPECT_TRUE(last.left(tagLength(last)).contains(expected)) << "the frame left its group";
    }
}

// A grouped 2.4 artist through an Apply of the album in "ID3 v2", as a user makes it: the artist
// is written as 2.3 groups a frame, and the program shows it afterwards as it did before, in the
// window and in the items grid; eyeD3 reads it in its group. (mutagen drops a 2.3 frame in a
// group, taking its group byte for data.)
TEST_F(PeerTest, EditorWindowAlbumApplyKeepsAGroupedArtistShown)
{
    const QByteArray artist = latin1Text("Grouped artist");
    const QByteArray frames = frame24("TIT2", latin1Text("Song"), 0) + frame24("TALB", latin1Text("Old album"), 0) +
                              frame24("TPE1", '\x07' + artist, 0x0040);
    const QString file = path();
    writeAll(file, tagHeader(4, 0, uint32_t(frames.size() + 50)) + frames + QByteArray(50, '\0') + mpegAudio(30));
    auto gridArtist = [&] {
        engine::PositionedFile opened;
        EXPECT_TRUE(opened.open(file));
        return engine::readMp3Tags(opened, file).tags.artist;
    };
    ASSERT_EQ(gridArtist(), QStringLiteral("Grouped artist"));

    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    qsizetype applies = 0;
    for (const char* album : {"New album", "Newer album"}) {
        SCOPED_TRACE(album);
        FrmMP3TagsEditor* w = showEditor(1);
        selectFile(dialogs, w, file);
        EXPECT_EQ(w->txtArtist->text(), QStringLiteral("Grouped artist"));
        typeInto(w->txtAlbum, QLatin1String(album));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, ++applies));

        const QByteArray after = readAll(file);
        const QByteArray grouped23 = "TPE1" + be32(uint32_t(1 + artist.size())) + QByteArray("\x00\x20\x07", 3) + artist;
        EXPECT_TRUE(after.left(tagLength(after)).contains(grouped23))
            << after.left(tagLength(after)).toHex(' ').toStdString();
        EXPECT_EQ(gridArtist(), QStringLiteral("Grouped artist"));
        cMP3ID3v2 back;
        back.MP3File(file);
        EXPECT_EQ(back.Artist(), QStringLiteral("Grouped artist"));
        EXPECT_EQ(back.Album(), QLatin1String(album));
        const ToolRun e = run(QStringLiteral("/usr/bin/eyeD3"), {QStringLiteral("--no-color"), file});
        EXPECT_TRUE(e.out.contains("artist: Grouped artist")) << e.out.toStdString();
    }
}

// A genre typed into the box as the tags refer to the list, by its number ("12", "(12)"), with
// words after it or not ("(17)Rock", "(17)Foo"), under "ID3 v1+v2": both tags hold that genre of
// the list, as they do for a name typed, the words staying in the ID3v2 tag, and the box shows
// its name, before and after the file is read again. mutagen reads the same genre from either
// tag.
TEST_F(PeerTest, EditorWindowWritesAGenreTypedAsANumberIntoBothTags)
{
    const char* kMutagenGenres = R"PY(
import json, sys
from mutagen.id3 import ID3, ParseID3v1
path = sys.argv[1]
v1 = ParseID3v1(open(path, "rb").read()[-128:])
print(json.dumps({"v2": ID3(path, load_v1=False)["TCON"].genres, "v1": v1["TCON"].genres if "TCON" in v1 else []}))
)PY";
    struct Case {
        const char* typed;
        const char* name;  // shown afterwards, and read from both tags
        int code;
        const char* words = nullptr;  // the words after the ID3v2 tag's reference; the name where none
    };
    const std::vector<Case> cases = {
        {"12", "Other", 12},
        {"(12)", "Other", 12},
        {"(17)", "Rock", 17},
        {"Rock", "Rock", 17},
        {"(17)Rock", "Rock", 17},
        {"(17)Foo", "Rock", 17, "Foo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString file = path();
        const QByteArray record = "TAG" + QByteArray(30, '\0') + QByteArray(30, '\0') + QByteArray(30, '\0') + "2001" +
                                  QByteArray(30, '\0') + char(13);
        writeAll(file, buildTag(3, {{"TIT2", latin1Text("Song")}, {"TCON", latin1Text("(13)")}}, 64) + mpegAudio(30) + record);

        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = showEditor(2);
        selectFile(dialogs, w, file);
        ASSERT_EQ(w->cboGenre->currentText(), QStringLiteral("Pop"));
        typeInto(w->cboGenre->lineEdit(), QLatin1String(c.typed));
        ASSERT_EQ(w->cboGenre->currentText(), QLatin1String(c.typed));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        EXPECT_EQ(w->cboGenre->currentText(), QLatin1String(c.name));
        ASSERT_NO_FATAL_FAILURE(appliesDoneAndClose(boxes, 1));

        const QByteArray after = readAll(file);
        EXPECT_EQ(uint8_t(after.back()), c.code);
        const QByteArray genre23 = "(" + QByteArray::number(c.code) + ")" + (c.words ? c.words : c.name);
        EXPECT_TRUE(after.contains(frame23("TCON", latin1Text(genre23))))
            << after.left(tagLength(after)).toHex(' ').toStdString();
        const ToolRun m = python(kMutagenGenres, {file});
        ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
        QJsonArray v2Genres({QLatin1String(c.name)});
        if (c.words)
            v2Genres.append(QLatin1String(c.words));
        EXPECT_EQ(QJsonDocument::fromJson(m.out).object(),
                  QJsonObject({{QStringLiteral("v2"), v2Genres}, {QStringLiteral("v1"), QJsonArray({QLatin1String(c.name)})}}))
            << m.out.toStdString();
        FrmMP3TagsEditor* again = showEditor(2);
        selectFile(dialogs, again, file);
        EXPECT_EQ(again->cboGenre->currentText(), QLatin1String(c.name));
        g_frmMP3TagsEditor.unload();
    }
}

}  // namespace
