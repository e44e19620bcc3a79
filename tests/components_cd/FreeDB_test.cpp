// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cFreeDB.h"
#include "tests/components_cd/CddbServer.h"
#include "tests/support/DiscImages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using cddbfixture::CddbServer;

// Everything one look-up reports through cFreeDB's signals, kept in the order they arrive; codes
// and errors grow together, one entry per LookupError, so a test can check both that exactly one
// error came and what it said.
struct Events {
    QStringList errors;
    QList<long> codes;
    QStringList states;
    QString artist, album;
    QStringList tracks;  // "n|artist|title"
};

// Runs one look-up on db and returns what its signals reported. The connections hang off the local
// context object, so they are dropped when it is destroyed on return and no later signal writes
// into the local Events after it is gone.
Events lookUp(cFreeDB& db, int ms = 15000)
{
    Events e;
    QObject context;
    QObject::connect(&db, &cFreeDB::LookupError, &context, [&](long code, const QString& text) {
        e.codes << code;
        e.errors << text;
    });
    QObject::connect(&db, &cFreeDB::StateChanged, &context, [&](const QString& t) { e.states << t; });
    QObject::connect(&db, &cFreeDB::ArtistFound, &context, [&](const QString& a) { e.artist = a; });
    QObject::connect(&db, &cFreeDB::AlbumFound, &context, [&](const QString& a) { e.album = a; });
    QObject::connect(&db, &cFreeDB::TrackFound, &context, [&](const QString& artist, int n, const QString& title) {
        e.tracks << QStringLiteral("%1|%2|%3").arg(n).arg(artist, title);
    });
    db.StartQuery();
    QElapsedTimer t;
    t.start();
    // Stops at the first error, at two tracks (the fixture disc has two), or after ms
    // milliseconds, whichever comes first.
    while (e.errors.isEmpty() && e.tracks.size() < 2 && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A further 100 ms of event processing catches signals sent just after the loop's condition
    // was met, such as a second LookupError, so a test expecting exactly one error can see a
    // duplicate.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return e;
}

// Each test gets a two-track bin/cue in a fresh temporary folder, named in QUILLMERE_DRIVES, and a
// cFreeDB from CreateFreeDB; useServer then points it at a local fake CDDB server and drive D:.
class FreeDBTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tracks at 150 and 375 counted from the lead-in, the lead-out at 675.
        cue = discimages::WriteBinCue(dir.path(), QStringLiteral("two"), {{true, 225}, {true, 300}});
        qputenv("QUILLMERE_DRIVES", cue.toUtf8());
    }
    // Cleared so a later test does not find this test's sheet, which the QTemporaryDir removes.
    void TearDown() override { qputenv("QUILLMERE_DRIVES", ""); }
    void useServer(const CddbServer& server)
    {
        db->ServerHost(QStringLiteral("127.0.0.1"));
        db->ServerPort(server.port());
        // The drive is chosen by its letter; the messages below name it as "D: two.cue".
        db->SelectDrive(QStringLiteral("D:"));
    }

    QTemporaryDir dir;
    QString cue;
    std::unique_ptr<cFreeDB> db = CreateFreeDB();
};

TEST_F(FreeDBTest, LooksTheDiscUpAndDeliversItsUtf8Titles)
{
    CddbServer server(CddbServer::Match);
    useServer(server);
    // Timeout is in seconds, as the time-out test's message shows; 20 leaves room on a slow
    // machine.
    db->Timeout(20);
    // Expected once host and port point at a listening server, before any look-up starts.
    EXPECT_TRUE(db->IsConnected());
    const Events e = lookUp(*db);
    ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(e.artist, QStringLiteral("Les Artistes"));
    EXPECT_EQ(e.album, QStringLiteral("Été Album"));
    EXPECT_EQ(e.tracks, (QStringList{QStringLiteral("1|Les Artistes|Première chanson"), QStringLiteral("2|Les Artistes|Second")}));
    EXPECT_FALSE(e.states.isEmpty());

    const QStringList lines = server.lines();
    // The hello line is compared exactly as sent, blanks included.
    EXPECT_TRUE(lines.contains(QStringLiteral("cddb hello clsCDDB localhost clsCDDB v0.5"))) << lines.join(QLatin1Char('\n')).toStdString();
    // The fields are what count, not the blanks between them.
    QStringList simplified;
    for (const QString& line : lines)
        simplified << line.simplified();
    // Worked from the fixture disc: starts 150 and 375, lead-out 675 = 150 + 225 + 300, i.e. 9 s;
    // the ID's digit sum is 2 + 5 = 7 and its length 9 − 2 = 7 s over 2 tracks, hence 07000702.
    EXPECT_TRUE(simplified.contains(QStringLiteral("cddb query 07000702 2 150 375 9"))) << lines.join(QLatin1Char('\n')).toStdString();
    // The read names the category and ID from the server's match reply, so a look-up is a query
    // followed by a read.
    EXPECT_TRUE(lines.contains(QStringLiteral("cddb read misc 07000702")));
}

// Four different failures (no match, an entry without DTITLE, nothing listening, a drive without
// its disc) must each come out as exactly one LookupError with code 2 and a message naming what
// went wrong.
TEST_F(FreeDBTest, EveryFailureIsOneLookupErrorWithCodeTwo)
{
    {
        CddbServer server(CddbServer::NoMatch);
        useServer(server);
        const Events e = lookUp(*db);
        EXPECT_EQ(e.codes, QList<long>{2});
        // The no-match message names the disc ID that was asked about.
        EXPECT_TRUE(e.errors.value(0).contains(QStringLiteral("07000702"))) << e.errors.value(0).toStdString();
        EXPECT_TRUE(e.tracks.isEmpty());
    }
    {
        // An entry with a year and track titles but no DTITLE line, so the disc has no title.
        CddbServer server(CddbServer::Match, "DISCID=07000702\r\nDYEAR=2001\r\nTTITLE0=One\r\nTTITLE1=Two\r\n.\r\n");
        useServer(server);
        const Events e = lookUp(*db);
        EXPECT_EQ(e.codes, QList<long>{2});
        EXPECT_TRUE(e.errors.value(0).contains(QStringLiteral("without a title"))) << e.errors.value(0).toStdString();
        EXPECT_TRUE(e.tracks.isEmpty());
    }
    {
        // The server the test main names: a closed port on the loopback.
        auto fresh = CreateFreeDB();
        EXPECT_EQ(fresh->ServerHost(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(fresh->ServerPort(), 1);
        EXPECT_FALSE(fresh->IsConnected());
        fresh->SelectDrive(QStringLiteral("D:"));
        const Events e = lookUp(*fresh);
        EXPECT_EQ(e.codes, QList<long>{2});
        // The message names the server it could not reach as host:port.
        EXPECT_TRUE(e.errors.value(0).contains(QStringLiteral("127.0.0.1:1"))) << e.errors.value(0).toStdString();
    }
    {
        CddbServer server(CddbServer::Match);
        useServer(server);
        QFile::remove(cue);  // the disc was taken out
        const Events e = lookUp(*db);
        EXPECT_EQ(e.codes, QList<long>{2});
        // With the sheet gone, the error still names the drive by letter and sheet, so it tells
        // which drive had no disc.
        EXPECT_TRUE(e.errors.value(0).contains(QStringLiteral("D: two.cue"))) << e.errors.value(0).toStdString();
        // K: is a letter QUILLMERE_DRIVES does not list; choosing it still ends in one error that
        // names the letter.
        db->SelectDrive(QStringLiteral("K:"));
        const Events none = lookUp(*db);
        EXPECT_EQ(none.codes, QList<long>{2});
        EXPECT_TRUE(none.errors.value(0).contains(QStringLiteral("K:")));
    }
}

// A query reply the program cannot read is said to be so, quoting it; only the server's own
// "no match" says the database has no entry for the disc.
TEST_F(FreeDBTest, AQueryReplyThatCannotBeReadIsNeverANoEntry)
{
    // Each reply looks like a match or a list of matches by its status code, yet carries no usable
    // entry; quoted is what must follow "could not be read: " in the message, the bad line itself
    // or the status line plus "followed by no match." when a list is empty.
    const struct {
        const char* what;
        QByteArray reply;
        QString quoted;
    } cases[] = {
        {"a match of one word", "200 garbage\r\n", QStringLiteral("\"200 garbage\"")},
        {"a match without an entry ID", "200 misc Les Artistes / Album\r\n", QStringLiteral("\"200 misc Les Artistes / Album\"")},
        {"a list whose first line is not a match", "211 close matches\r\nnothing here\r\n.\r\n", QStringLiteral("\"nothing here\"")},
        {"a list of no matches", "211 close matches\r\n.\r\n", QStringLiteral("\"211 close matches\", followed by no match.")},
        {"an exact list of no matches", "210 found exact matches\r\n.\r\n",
         QStringLiteral("\"210 found exact matches\", followed by no match.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CddbServer server(CddbServer::Match);
        // The fake server keeps its Match behaviour for everything except the query, which gets
        // this reply instead.
        server.answerQueryWith(c.reply);
        useServer(server);
        const Events e = lookUp(*db);
        ASSERT_EQ(e.codes, QList<long>{2});
        const QString error = e.errors.value(0);
        EXPECT_TRUE(error.contains(QStringLiteral("could not be read: ") + c.quoted)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:%1").arg(server.port()))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("no entry"))) << error.toStdString();
        EXPECT_TRUE(e.tracks.isEmpty());
        // Nothing was asked for on the strength of a reply that was not read.
        for (const QString& line : server.lines())
            EXPECT_FALSE(line.startsWith(QStringLiteral("cddb read"))) << line.toStdString();
    }
}

// Entries as old servers keep them: Latin-1 text, lines of any length, a value continued on a
// second line (here inside a UTF-8 character), more titles than the disc has tracks.
TEST_F(FreeDBTest, ReadsEntriesOfEveryKindServersSend)
{
    // A 5000-byte title, used for DTITLE and both TTITLE lines, so any length limit on a line
    // would show as a truncated value.
    const QByteArray longTitle(5000, 'x');
    const QString longText = QString::fromLatin1(longTitle);
    // Each case is an entry body with the artist, album and "n|artist|title" tracks it must yield.
    // A key that repeats continues its value, and the bytes are joined before decoding, so a UTF-8
    // character split across two lines comes out whole. A DTITLE without " / " serves as both
    // artist and album, and a TTITLE with one gives that track its own artist. A missing TTITLE0
    // still yields track 1 with an empty title. Each control byte becomes a blank and the result
    // is trimmed. The literal's explicit length keeps the bytes after its NUL.
    struct Case {
        const char* what;
        QByteArray entry;
        QString artist, album;
        QStringList tracks;
    } cases[] = {
        {"Latin-1", "DTITLE=Les Artistes / \xc9t\xe9 Album\r\nTTITLE0=Premi\xe8re chanson\r\nTTITLE1=Second\r\n.\r\n",
         QStringLiteral("Les Artistes"), QStringLiteral("Été Album"),
         {QStringLiteral("1|Les Artistes|Première chanson"), QStringLiteral("2|Les Artistes|Second")}},
        {"overlong lines", "DTITLE=A / " + longTitle + "\r\nTTITLE0=" + longTitle + "\r\nTTITLE1=" + longTitle + "\r\n.\r\n",
         QStringLiteral("A"), longText, {QStringLiteral("1|A|") + longText, QStringLiteral("2|A|") + longText}},
        {"continued lines", "DTITLE=Les Artistes / \xc3\r\nDTITLE=\x89t\xc3\xa9 Album\r\nTTITLE0=Part one, \r\nTTITLE0=part two\r\n"
                            "TTITLE1=Guest / Duet\r\n.\r\n",
         QStringLiteral("Les Artistes"), QStringLiteral("Été Album"),
         {QStringLiteral("1|Les Artistes|Part one, part two"), QStringLiteral("2|Guest|Duet")}},
        {"extra titles", []() -> QByteArray {
             // Builds a body with TTITLE0 to TTITLE49 for a disc of two tracks; only the first two
             // may be reported.
             QByteArray e = "DTITLE=Band / Record\r\n";
             for (int i = 0; i < 50; ++i)
                 e += "TTITLE" + QByteArray::number(i) + "=Song " + QByteArray::number(i + 1) + "\r\n";
             return e + ".\r\n";
         }(),
         QStringLiteral("Band"), QStringLiteral("Record"), {QStringLiteral("1|Band|Song 1"), QStringLiteral("2|Band|Song 2")}},
        {"missing titles", "DTITLE=Solo\r\nTTITLE1=Only the second\r\n.\r\n", QStringLiteral("Solo"), QStringLiteral("Solo"),
         {QStringLiteral("1|Solo|"), QStringLiteral("2|Solo|Only the second")}},
        // A NUL would cut a file name made of the title short; raw control bytes reach no name.
        {"control characters", QByteArray("DTITLE=Band\x1b / Re\x7f" "cord\r\nTTITLE0=FILE \"evil.bin\" BINARY\0nul\r\n"
                                          "TTITLE1=one\x01two\tthree\x9f\r\n.\r\n", 87),
         QStringLiteral("Band"), QStringLiteral("Re cord"),
         {QStringLiteral("1|Band|FILE \"evil.bin\" BINARY nul"), QStringLiteral("2|Band|one two three")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The header is the comment lines an xmcd entry starts with; the reader must skip them
        // before the entry proper.
        CddbServer server(CddbServer::Match, "# xmcd\r\n# Revision: 1\r\n# Submitted via: fixture 1.0\r\n#\r\n" + c.entry);
        useServer(server);
        const Events e = lookUp(*db);
        ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(e.artist, c.artist);
        EXPECT_EQ(e.album, c.album);
        EXPECT_EQ(e.tracks, c.tracks);
    }
}

// A reply that stops coming is a time-out, said as such, never a success with what came so far.
TEST_F(FreeDBTest, AReplyThatNeverEndsIsATimeOut)
{
    // One server sends the entry but never its closing "." line; another accepts the connection
    // and never greets. Both must end as a time-out.
    struct Case {
        const char* what;
        CddbServer::Mode mode;
        QByteArray entry;
    } cases[] = {
        {"entry without its closing line", CddbServer::Match, "DTITLE=Band / Record\r\nTTITLE0=One\r\nTTITLE1=Two\r\n"},
        {"server that never greets", CddbServer::Silent, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CddbServer server(c.mode, c.entry);
        useServer(server);
        // Two seconds, so the look-up gives up well within lookUp's 15-second wait and the
        // 10-second bound below.
        db->Timeout(2);
        QElapsedTimer clock;
        clock.start();
        const Events e = lookUp(*db);
        EXPECT_EQ(e.codes, QList<long>{2});
        EXPECT_TRUE(e.errors.value(0).contains(QStringLiteral("did not answer within 2 seconds (time-out)"))) << e.errors.value(0).toStdString();
        // host:port must appear exactly once in the message.
        EXPECT_EQ(e.errors.value(0).count(QStringLiteral("127.0.0.1:%1").arg(server.port())), 1) << e.errors.value(0).toStdString();
        EXPECT_TRUE(e.tracks.isEmpty());
        // Nothing from the partial entry may be delivered.
        EXPECT_TRUE(e.album.isEmpty());
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

// Discs whose IDs have every field at full width: a data track among the audio ones, a digit
// sum past 255 (where modulo 255 and the low byte differ), a length past 255 seconds, 99 tracks.
// The images are sparse: only their tables of contents are read.
TEST_F(FreeDBTest, SendsTheStandardDiscIdForEveryKindOfDisc)
{
    // A disc layout as track lengths in sectors, 75 to a second, with a per-track audio flag; a
    // false flag writes the track as MODE1/2352 data.
    struct Disc {
        const char* what;
        QList<int> sectors;
        QList<bool> audio;
    };
    QList<Disc> discs{
        {"data track", {17000, 24000, 90000, 12345}, {true, true, false, true}},
        {"99 tracks", QList<int>(99, 4 * 75 + 31), QList<bool>(99, true)},
        {"long tracks", {}, {}},
    };
    // Tracks of 200 to 590 seconds plus i frames, so every length is past 255 seconds.
    for (int i = 0; i < 14; ++i) {
        discs.last().sectors << 75 * (200 + 30 * i) + i;  // 92 minutes: within what a sheet can address
        discs.last().audio << true;
    }
    for (const Disc& d : discs) {
        SCOPED_TRACE(d.what);
        // Spaces become dashes so the case's label can serve as the file name.
        const QString name = QString::fromLatin1(d.what).replace(QLatin1Char(' '), QLatin1Char('-'));
        QString sheet = QStringLiteral("FILE \"%1.bin\" BINARY\n").arg(name);
        int at = 0;
        for (int i = 0; i < d.sectors.size(); ++i) {
            // Each INDEX 01 is the running sector count written as mm:ss:ff, at 4500 sectors to a
            // minute and 75 to a second: at 17000 it is 03:46:50 (17000 / 4500 = 3; 17000 / 75 =
            // 226, and 226 % 60 = 46; 17000 % 75 = 50).
            sheet += QStringLiteral("  TRACK %1 %2\n    INDEX 01 %3:%4:%5\n")
                         .arg(i + 1, 2, 10, QLatin1Char('0'))
                         .arg(d.audio.at(i) ? QStringLiteral("AUDIO") : QStringLiteral("MODE1/2352"))
                         .arg(at / 4500, 2, 10, QLatin1Char('0'))
                         .arg(at / 75 % 60, 2, 10, QLatin1Char('0'))
                         .arg(at % 75, 2, 10, QLatin1Char('0'));
            at += d.sectors.at(i);
        }
        QFile bin(dir.filePath(name + QStringLiteral(".bin")));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        // resize gives the bin its full length at 2352 bytes a sector without writing any bytes;
        // only the sheet's table of contents is read.
        ASSERT_TRUE(bin.resize(qint64(at) * 2352));
        bin.close();
        QFile cueFile(dir.filePath(name + QStringLiteral(".cue")));
        ASSERT_TRUE(cueFile.open(QIODevice::WriteOnly));
        cueFile.write(sheet.toUtf8());
        cueFile.close();
        // This disc's sheet replaces the fixture's in the variable; TearDown clears it afterwards.
        qputenv("QUILLMERE_DRIVES", cueFile.fileName().toUtf8());

        // NoMatch is enough: only the query line the component sends is checked, and the no-match
        // error must carry the disc ID.
        CddbServer server(CddbServer::NoMatch);
        useServer(server);
        const Events e = lookUp(*db);
        EXPECT_EQ(e.codes, QList<long>{2});
        const QString expected = cddbfixture::standardQuery(d.sectors);
        QStringList queries;
        for (const QString& line : server.lines())
            if (line.startsWith(QLatin1String("cddb query")))
                queries << line.simplified();
        EXPECT_EQ(queries, QStringList{expected});
        // Field 2 of the query, after "cddb" and "query", is the disc ID, which the no-match
        // message must contain.
        EXPECT_TRUE(e.errors.value(0).contains(expected.section(QLatin1Char(' '), 2, 2))) << e.errors.value(0).toStdString();
    }
}

// StopQuery straight after StartQuery must cancel the look-up, so that over 1.5 s of event
// processing not even a state change is reported.
TEST_F(FreeDBTest, AStoppedLookUpRaisesNothing)
{
    CddbServer server(CddbServer::Match);
    useServer(server);
    Events e;
    QObject::connect(db.get(), &cFreeDB::TrackFound, [&](const QString&, int, const QString& t) { e.tracks << t; });
    QObject::connect(db.get(), &cFreeDB::StateChanged, [&](const QString& t) { e.states << t; });
    db->StartQuery();
    db->StopQuery();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(e.tracks.isEmpty());
    EXPECT_TRUE(e.states.isEmpty());
}

// A host:port value in the variable is split into the two parts; with the variable unset, the
// default is the public server on port 8880; the first checks see the loopback port 1 the test run
// starts with.
TEST_F(FreeDBTest, TheServerComesFromTheVariableOrIsThePublicOne)
{
    EXPECT_EQ(cFreeDB::DefaultServerHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(cFreeDB::DefaultServerPort(), 1);
    // The value is saved and put back at the end, so later tests keep the server they started
    // with.
    const QByteArray saved = qgetenv("QUILLMERE_CDDB_SERVER");
    qputenv("QUILLMERE_CDDB_SERVER", "cddb.example.test:8000");
    EXPECT_EQ(cFreeDB::DefaultServerHost(), QStringLiteral("cddb.example.test"));
    EXPECT_EQ(cFreeDB::DefaultServerPort(), 8000);
    qunsetenv("QUILLMERE_CDDB_SERVER");
    EXPECT_EQ(cFreeDB::DefaultServerHost(), QString::fromLatin1(cFreeDB::kPublicServer));
    EXPECT_EQ(cFreeDB::DefaultServerPort(), 8880);  // nothing is contacted here
    EXPECT_TRUE(cFreeDB::ServerVariableError().isEmpty());
    qputenv("QUILLMERE_CDDB_SERVER", saved);
}

// A mistyped variable must not send the look-up to the public server: it is an error naming
// the variable, and not even the server named elsewhere hears from the component.
TEST_F(FreeDBTest, AMalformedServerVariableIsAnErrorAndSendsNothing)
{
    const QByteArray saved = qgetenv("QUILLMERE_CDDB_SERVER");
    CddbServer server(CddbServer::Match);
    // Each value breaks the host:port form differently: no port, no host, no colon, a port over
    // 65535, a port with a letter, port 0.
    for (const QByteArray& value : {QByteArray("127.0.0.1:"), QByteArray(":8880"), QByteArray("127.0.0.1"),
                                   QByteArray("127.0.0.1:99999"), QByteArray("127.0.0.1:88x"), QByteArray("127.0.0.1:0")}) {
        SCOPED_TRACE(value.constData());
        qputenv("QUILLMERE_CDDB_SERVER", value);
        // A malformed value yields no host and port 0, never the public server as a fallback.
        EXPECT_TRUE(cFreeDB::DefaultServerHost().isEmpty());
        EXPECT_EQ(cFreeDB::DefaultServerPort(), 0);
        const QString error = cFreeDB::ServerVariableError();
        EXPECT_TRUE(error.contains(QStringLiteral("QUILLMERE_CDDB_SERVER")) && error.contains(QString::fromLatin1(value)))
            << error.toStdString();
        auto fresh = CreateFreeDB();
        EXPECT_NE(fresh->ServerHost(), QString::fromLatin1(cFreeDB::kPublicServer));
        EXPECT_FALSE(fresh->IsConnected());
        // Even pointed explicitly at a live local server, the component must fail with the
        // variable's error instead of looking up.
        fresh->ServerHost(QStringLiteral("127.0.0.1"));
        fresh->ServerPort(server.port());
        fresh->SelectDrive(QStringLiteral("D:"));
        const Events e = lookUp(*fresh);
        EXPECT_EQ(e.codes, QList<long>{2});
        EXPECT_EQ(e.errors.value(0), error);
    }
    qputenv("QUILLMERE_CDDB_SERVER", saved);
    // Checked after all six values: not one line reached the server.
    EXPECT_TRUE(server.lines().isEmpty()) << server.lines().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
