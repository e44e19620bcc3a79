// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cd/DriveMap.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/support/CompressedWavs.h"
#include "tests/support/DiscImages.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/HeldThreads.h"
#include "tests/support/Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <cstring>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>

namespace {

using fixtures::Pcm;

class BurnDriverTest : public testing::Test {
protected:
    burnfixtures::Tool driver(const QStringList& drives, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMERE_DRIVES"), drives.join(QLatin1Char(':')));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/cd-driver"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError())};
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Starts `cd-driver burn-audio` of a minute of sound (a.wav) `copies` times to the image drive
    // D: (disc.cue), the tracks decoded into `temp`: a burn to kill.
    void startAudioBurn(QProcess& p, int copies, const QTemporaryDir& temp)
    {
        const Pcm cd{44100, 2, 16};
        if (!QFile::exists(path(QStringLiteral("a.wav"))))
            fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 44100 * 60, 3)));
        QStringList args{QStringLiteral("burn-audio"), QStringLiteral("D:")};
        for (int i = 0; i < copies; ++i)
            args << path(QStringLiteral("a.wav"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMERE_DRIVES"), path(QStringLiteral("disc.cue")));
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/cd-driver"), args);
    }

    // Such a burn with its thread held (ptrace), and the folder its tracks are decoded in.
    struct HeldBurn {
        QProcess process;
        QTemporaryDir temp;
        std::unique_ptr<heldthreads::Held> thread;
        pid_t pid() const { return pid_t(process.processId()); }
        // Holds the main thread and sends it `sig`: its handler then runs there step by step.
        std::unique_ptr<heldthreads::Held> signalled(int sig)
        {
            auto handler = std::make_unique<heldthreads::Held>(pid());
            if (!handler->ok() || ::syscall(SYS_tgkill, pid(), pid(), sig) != 0)
                return nullptr;
            return handler;
        }
    };
    // Starts a burn of `copies` tracks and holds its thread at the moment it syncs its part file
    // ending in `suffix` (".bin": the data file written whole; ".cue": the sheet). False, with a
    // failure, when the burn never got there.
    bool holdAtSyncOf(HeldBurn& b, int copies, QLatin1String suffix)
    {
        startAudioBurn(b.process, copies, b.temp);
        if (!b.process.waitForStarted()) {
            ADD_FAILURE() << "the burn did not start";
            return false;
        }
        const pid_t pid = b.pid();
        QProcess& p = b.process;
        // The burn's thread, from the moment it runs.
        pid_t worker = 0;
        QElapsedTimer t;
        t.start();
        while (!worker && t.elapsed() < 30000 && p.state() == QProcess::Running)
            worker = heldthreads::ThreadNamed(pid, "WorkerRunner");
        b.thread = std::make_unique<heldthreads::Held>(worker);
        if (!b.thread->ok()) {
            ADD_FAILURE() << "the burn's thread was not found";
            return false;
        }
        const bool there = b.thread->runTo([&](const heldthreads::Call& c) {
            if (c.op != PTRACE_SYSCALL_INFO_ENTRY || c.entry.nr != SYS_fsync)
                return false;
            const QString name = heldthreads::FileOf(pid, long(c.entry.args[0]));
            return name.startsWith(QLatin1String(".disc.part-")) && name.endsWith(suffix);
        });
        if (!there)
            ADD_FAILURE() << "the burn ended before it wrote its part file of " << suffix.data();
        return there;
    }

    QTemporaryDir dir;
};

TEST_F(BurnDriverTest, BurnsAudioToACueDriveAndRefusesItOnAnIsoDrive)
{
    const Pcm cd{44100, 2, 16};
    const QByteArray pcm = fixtures::pattern(cd, 3000, 2);
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, pcm));
    const QStringList drives{path(QStringLiteral("disc.cue")), path(QStringLiteral("data.iso"))};

    burnfixtures::Tool r = driver(drives, {QStringLiteral("burn-audio"), QStringLiteral("d"), path(QStringLiteral("a.wav"))});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    // The track is read whole before it is written.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("CachingTrack\nProgress 1 "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Progress 1 100\nWritingTrack\nProgress 1 "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("ClosingTrack 1\nClosingSession\nFinished\n"))) << r.out.toStdString();
    qputenv("QUILLMERE_DRIVES", drives.join(QLatin1Char(':')).toUtf8());
    EXPECT_TRUE(burnfixtures::ripTrack(QStringLiteral("D:"), 1) == burnfixtures::padToSector(pcm));
    qputenv("QUILLMERE_DRIVES", "");

    r = driver(drives, {QStringLiteral("burn-audio"), QStringLiteral("D:"), path(QStringLiteral("a.wav"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("not empty"))) << r.out.toStdString();
    r = driver(drives, {QStringLiteral("burn-audio"), QStringLiteral("E:"), path(QStringLiteral("a.wav"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("data.iso"))));
    r = driver(drives, {QStringLiteral("burn-audio"), QStringLiteral("E:"), path(QStringLiteral("none.wav"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Cannot add"))) << r.out.toStdString();
}

TEST_F(BurnDriverTest, BurnsDataWithEitherEngineAndExitsZeroOnlyWhenFinished)
{
    fixtures::writeFile(path(QStringLiteral("song one.mp3")), QByteArray(70000, 'm'));
    for (const QString& engine : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString iso = path(QStringLiteral("engine%1.iso").arg(engine));
        const QStringList drives{path(QStringLiteral("disc.cue")), iso};
        burnfixtures::Tool r = driver(drives, {QStringLiteral("burn-data"), QStringLiteral("E"), engine, path(QStringLiteral("song one.mp3"))});
        ASSERT_EQ(r.status, 0) << r.out.toStdString();
        EXPECT_EQ(burnfixtures::isoRootNames(iso), QStringList{QStringLiteral("song one.mp3")});

        r = driver(drives, {QStringLiteral("burn-data"), QStringLiteral("E"), engine, path(QStringLiteral("song one.mp3"))});
        EXPECT_EQ(r.status, 1) << engine.toStdString();
        r = driver(drives, {QStringLiteral("burn-data"), QStringLiteral("D"), engine, path(QStringLiteral("song one.mp3"))});
        EXPECT_EQ(r.status, 1) << engine.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("disc.cue"))));
    }
    EXPECT_EQ(driver({}, {QStringLiteral("burn-data"), QStringLiteral("E"), QStringLiteral("3"), path(QStringLiteral("song one.mp3"))}).status, 2);
}

// Two album folders that each hold "01.mp3": the disc holds one file of a name, the later one,
// and the log says which; the same file given twice is burned once, said nowhere. Every engine
// follows that one rule.
TEST_F(BurnDriverTest, FilesOfOneNameLeaveTheLaterOneOnTheDiscWithEveryEngine)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("first album"))) && QDir().mkpath(path(QStringLiteral("second album"))));
    const QString first = path(QStringLiteral("first album/01.mp3")), second = path(QStringLiteral("second album/01.mp3"));
    const QString other = path(QStringLiteral("first album/02.mp3"));
    fixtures::writeFile(first, QByteArray(7000, 'a'));
    fixtures::writeFile(second, QByteArray(9000, 'b'));
    fixtures::writeFile(other, QByteArray(3000, 'c'));
    const QString replaced = QStringLiteral("Notice Two files are named '01.mp3': the disc holds the later one, %1, in place of %2.\n");
    int n = 0;
    for (const char* engine : {"1", "2", "2:iso,joliet,udf"}) {
        SCOPED_TRACE(engine);
        const QString iso = path(QStringLiteral("same%1.iso").arg(++n));
        burnfixtures::Tool r = driver({iso}, {QStringLiteral("burn-data"), QStringLiteral("D"), QLatin1String(engine), first, other, second});
        ASSERT_EQ(r.status, 0) << r.out.toStdString();
        EXPECT_EQ(r.out.count(replaced.arg(second, first)), 1) << r.out.toStdString();
        EXPECT_EQ(burnfixtures::jolietNames(iso), (QStringList{QStringLiteral("01.mp3"), QStringLiteral("02.mp3")}));
        const QString out = path(QStringLiteral("out%1").arg(n));
        ASSERT_TRUE(burnfixtures::extractIso(iso, out));
        EXPECT_TRUE(fixtures::readFile(out + QStringLiteral("/01.mp3")) == fixtures::readFile(second));
        EXPECT_TRUE(fixtures::readFile(out + QStringLiteral("/02.mp3")) == fixtures::readFile(other));

        QFile::remove(iso);
        r = driver({iso}, {QStringLiteral("burn-data"), QStringLiteral("D"), QLatin1String(engine), other, other});
        ASSERT_EQ(r.status, 0) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Notice"))) << r.out.toStdString();
        EXPECT_EQ(burnfixtures::jolietNames(iso), QStringList{QStringLiteral("02.mp3")});
    }
}

// Every name in the folder, hidden ones too.
QStringList folderNames(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

TEST_F(BurnDriverTest, ABurnToACueDriveNeverReplacesADataFileOfThatName)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 3000, 2)));
    // An album whose sheet has another name than its data file, as image tools write them.
    const QByteArray album(2352 * 75, 'A');
    fixtures::writeFile(path(QStringLiteral("CDImage.bin")), album);
    fixtures::writeFile(path(QStringLiteral("Album.cue")), "FILE \"CDImage.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    const QStringList before = folderNames(dir.path());

    const burnfixtures::Tool r = driver({path(QStringLiteral("CDImage.cue"))},
                                        {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(path(QStringLiteral("CDImage.bin")) + QStringLiteral(" already exists"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("WritingTrack"))) << r.out.toStdString();
    EXPECT_EQ(folderNames(dir.path()), before);
    QFile bin(path(QStringLiteral("CDImage.bin")));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bin.readAll() == album);
}

// cd-driver over drives given as bytes, as a shell would hand them over: names that are not
// UTF-8 reach it unchanged.
burnfixtures::DriverRun driverOverBytes(const QByteArray& drives, const QStringList& args)
{
    const QByteArray before = qgetenv("QUILLMERE_DRIVES");
    qputenv("QUILLMERE_DRIVES", drives);
    QProcess p;  // the environment of this process, bytes and all
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/cd-driver"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    qputenv("QUILLMERE_DRIVES", before);
    burnfixtures::DriverRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every name in the folder and below, as bytes.
QByteArrayList treeNames(const QString& dir)
{
    QByteArrayList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFile::encodeName(it.next());
    std::sort(names.begin(), names.end());
    return names;
}

// A drive where no image can be written is one state with one sentence and its reason: the
// listing, toc and the burns say it alike, and nothing is written anywhere.
TEST_F(BurnDriverTest, ADriveThatCannotTakeAnImageSaysWhyInOneSentence)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    fixtures::writeFile(path(QStringLiteral("there.bin")), QByteArray(2352, 'B'));
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir(QByteArray(root + "/caf\xe9").constData(), 0700), 0);
    const struct {
        const char* what;
        QByteArray drive;
        const char* kind;
        QString name;
        QString reason;
    } cases[] = {
        {"a double quote in the name", root + "/y\" WAVE.cue", "audio image", QStringLiteral("y\" WAVE.cue"),
         QStringLiteral("The drive 'D: y\" WAVE.cue' holds no disc and cannot be written: a cue sheet cannot name the data file "
                        "'y\" WAVE.bin', whose name holds a backslash, a double quote or a line break.")},
        {"a name that is not UTF-8", root + "/caf\xe9.cue", "audio image", QStringLiteral("caf\uFFFD.cue"),
         QStringLiteral("The drive 'D: caf\uFFFD.cue' cannot be used: its path '%1/caf\uFFFD.cue' is not valid UTF-8, which "
                        "the program cannot name; rename it.").arg(dir.path())},
        {"a folder whose name is not UTF-8", root + "/caf\xe9/x.cue", "audio image", QStringLiteral("x.cue"),
         QStringLiteral("The drive 'D: x.cue' cannot be used: its path '%1/caf\uFFFD/x.cue' is not valid UTF-8, which the "
                        "program cannot name; rename it.").arg(dir.path())},
        {"a data image whose name is not UTF-8", root + "/caf\xe9.iso", "data image", QStringLiteral("caf\uFFFD.iso"),
         QStringLiteral("The drive 'D: caf\uFFFD.iso' cannot be used: its path '%1/caf\uFFFD.iso' is not valid UTF-8, which "
                        "the program cannot name; rename it.").arg(dir.path())},
        {"a folder that does not exist", root + "/none/x.cue", "audio image", QStringLiteral("x.cue"),
         QStringLiteral("The drive 'D: x.cue' holds no disc and cannot be written: its folder '%1/none' does not exist.").arg(dir.path())},
        {"a data image in a folder that does not exist", root + "/none/x.iso", "data image", QStringLiteral("x.iso"),
         QStringLiteral("The drive 'D: x.iso' holds no disc and cannot be written: its folder '%1/none' does not exist.").arg(dir.path())},
        {"a data file of that name", root + "/there.cue", "audio image", QStringLiteral("there.cue"),
         QStringLiteral("The drive 'D: there.cue' holds no disc and cannot be written: the file %1/there.bin already exists; "
                        "the image would replace it.").arg(dir.path())},
    };
    const QByteArrayList before = treeNames(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        burnfixtures::DriverRun r = driverOverBytes(c.drive, {QStringLiteral("drives")});
        EXPECT_EQ(r.out, QStringLiteral("D: %1\t%2\t0\t%3\n").arg(c.name, QLatin1String(c.kind), c.reason));
        r = driverOverBytes(c.drive, {QStringLiteral("toc"), QStringLiteral("D")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.reason + QLatin1Char('\n'));
        const bool audio = QLatin1String(c.kind) == QLatin1String("audio image");
        for (const QStringList& burn : {audio ? QStringList{QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))}
                                              : QStringList{QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("a.wav"))},
                                        audio ? QStringList()
                                              : QStringList{QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("2"), path(QStringLiteral("a.wav"))}}) {
            if (burn.isEmpty())
                continue;
            SCOPED_TRACE(burn.join(QLatin1Char(' ')).toStdString());
            r = driverOverBytes(c.drive, burn);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.err.startsWith(c.reason)) << r.err.toStdString();
            EXPECT_FALSE(r.out.contains(QStringLiteral("Finished")) || r.out.contains(QStringLiteral("BurnerEnd"))) << r.out.toStdString();
        }
        EXPECT_EQ(treeNames(dir.path()), before);
    }
}

TEST_F(BurnDriverTest, AnEmptyTrackIsRefusedBeforeAnythingIsWritten)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 3000, 2)));
    fixtures::writeFile(path(QStringLiteral("empty.wav")), fixtures::wavBytes(cd, QByteArray()));
    const QStringList before = folderNames(dir.path());
    const QStringList drives{path(QStringLiteral("disc.cue"))};
    const burnfixtures::Tool r = driver(drives, {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav")),
                                                 path(QStringLiteral("empty.wav"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("The file %1 holds no audio").arg(path(QStringLiteral("empty.wav"))))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("CachingTrack"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Finished"))) << r.out.toStdString();
    EXPECT_EQ(folderNames(dir.path()), before);
}

// A burn to a ".cue" drive ends "Finished" only with an image the program's own reader reads
// back; what it could not read back is refused before anything is written.
TEST_F(BurnDriverTest, AnImageBurnFinishesOnlyWithASheetItsOwnReaderReads)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    const QStringList before = folderNames(dir.path());
    const struct {
        const char* what;
        QString drive;
        int tracks;
        QString said;
    } refused[] = {
        {"a hundred tracks", path(QStringLiteral("hundred.cue")), 100, QStringLiteral("An audio CD holds at most 99 tracks; 100 were given.")},
        {"a backslash in the name", path(QStringLiteral("back\\slash.cue")), 1, QStringLiteral("a cue sheet cannot name the data file 'back\\slash.bin'")},
        // The name is shown escaped, as the drive's own name is: the sentence stays on its line.
        {"a line break in the name", path(QStringLiteral("new\nline.cue")), 1, QStringLiteral("a cue sheet cannot name the data file 'new\\nline.bin'")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const QStringList args = QStringList{QStringLiteral("burn-audio"), QStringLiteral("D")} + QStringList(c.tracks, path(QStringLiteral("a.wav")));
        const burnfixtures::Tool r = driver({c.drive}, args);
        EXPECT_EQ(r.status, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.said)) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Finished"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("CachingTrack"))) << r.out.toStdString();
        EXPECT_EQ(folderNames(dir.path()), before);
    }

    // 99 tracks are a disc, and the reader lists every one of them.
    const QStringList args = QStringList{QStringLiteral("burn-audio"), QStringLiteral("D")} + QStringList(99, path(QStringLiteral("a.wav")));
    burnfixtures::Tool r = driver({path(QStringLiteral("most.cue"))}, args);
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Finished\n"))) << r.out.toStdString();
    r = driver({path(QStringLiteral("most.cue"))}, {QStringLiteral("toc"), QStringLiteral("D")});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 99);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("1\taudio\t0\t2\n2\taudio\t2\t2\n"))) << r.out.toStdString();
}

// A link in a drive's place is a file there, whether or not it leads anywhere: no burn writes
// through it into another folder, and the drive says why.
TEST_F(BurnDriverTest, ALinkInTheDrivesPlaceIsNeverWrittenThrough)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    QTemporaryDir other;
    const QString there = other.path();
    ASSERT_TRUE(QFile::link(there + QStringLiteral("/target.bin"), path(QStringLiteral("d.bin"))));
    ASSERT_TRUE(QFile::link(there + QStringLiteral("/e.cue"), path(QStringLiteral("e.cue"))));
    ASSERT_TRUE(QFile::link(there + QStringLiteral("/f.iso"), path(QStringLiteral("f.iso"))));
    const struct {
        const char* what;
        QString drive;
        QStringList args;
        QString said;
    } cases[] = {
        {"a data file that leads nowhere", path(QStringLiteral("d.cue")), {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))},
         path(QStringLiteral("d.bin")) + QStringLiteral(" already exists")},
        {"a cue sheet that leads into another folder", path(QStringLiteral("e.cue")), {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))},
         QStringLiteral("The drive 'D: e.cue' holds no disc image: '%1' is a symbolic link to '%2', which does not exist.")
             .arg(path(QStringLiteral("e.cue")), there + QStringLiteral("/e.cue"))},
        {"a data image that leads into another folder", path(QStringLiteral("f.iso")),
         {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("a.wav"))},
         QStringLiteral("The drive 'D: f.iso' holds no disc image: '%1' is a symbolic link to '%2', which does not exist.")
             .arg(path(QStringLiteral("f.iso")), there + QStringLiteral("/f.iso"))},
        {"the same with the second engine", path(QStringLiteral("f.iso")),
         {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("2"), path(QStringLiteral("a.wav"))},
         QStringLiteral("The drive 'D: f.iso' holds no disc image")},
    };
    const QStringList before = folderNames(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const burnfixtures::Tool r = driver({c.drive}, c.args);
        EXPECT_EQ(r.status, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.said)) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Finished"))) << r.out.toStdString();
        EXPECT_EQ(QDir(there).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(folderNames(dir.path()), before);
    }
}

// A place that holds no image is said in one sentence by every tool: the listing, toc, the rip
// and the burn.
TEST_F(BurnDriverTest, APlaceThatHoldsNoImageIsOneStateWithOneMessage)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.cue")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone.cue")), path(QStringLiteral("y.cue"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("loop-b.cue")), path(QStringLiteral("loop-a.cue"))) &&
                QFile::link(path(QStringLiteral("loop-a.cue")), path(QStringLiteral("loop-b.cue"))));
    const struct {
        const char* what;
        QString drive;
        QString message;
    } cases[] = {
        {"a folder", path(QStringLiteral("x.cue")), QStringLiteral("The drive 'D: x.cue' holds no disc image: '%1' is a folder.").arg(path(QStringLiteral("x.cue")))},
        {"a link that leads nowhere", path(QStringLiteral("y.cue")),
         QStringLiteral("The drive 'D: y.cue' holds no disc image: '%1' is a symbolic link to '%2', which does not exist.")
             .arg(path(QStringLiteral("y.cue")), path(QStringLiteral("gone.cue")))},
        // The link it points to is there: the sentence says where the pointing ends instead.
        {"a link round in a loop", path(QStringLiteral("loop-a.cue")),
         QStringLiteral("The drive 'D: loop-a.cue' holds no disc image: '%1' is a symbolic link to '%2', which leads round in a loop.")
             .arg(path(QStringLiteral("loop-a.cue")), path(QStringLiteral("loop-b.cue")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        burnfixtures::DriverRun r = burnfixtures::cdDriver({c.drive}, {QStringLiteral("drives")});
        EXPECT_EQ(r.out, c.drive.section(QLatin1Char('/'), -1).prepend(QStringLiteral("D: ")) + QStringLiteral("\taudio image\t0\t") + c.message + QStringLiteral("\n"));
        r = burnfixtures::cdDriver({c.drive}, {QStringLiteral("toc"), QStringLiteral("D")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + QStringLiteral("\n"));
        r = burnfixtures::cdDriver({c.drive}, {QStringLiteral("rip"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("out.wav")),
                                               QStringLiteral("wav:44100:2:16")});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        r = burnfixtures::cdDriver({c.drive}, {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith(c.message + QStringLiteral(" ("))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Finished"))) << r.out.toStdString();
    }
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("x.cue"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone.cue"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out.wav"))));
}

TEST_F(BurnDriverTest, ASourceThatDecodesWellShortOfWhatItClaimsIsRefusedAndNothingIsWritten)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 3000, 2)));
    const QByteArray mp3 = compressedwavs::mp3Tone(44100 * 2);
    ASSERT_FALSE(mp3.isEmpty());
    // Compressed WAVs whose length is estimated from their size: checked by a decode before the
    // burn starts. The MP3's info frame states its length: checked as its track is decoded.
    fixtures::writeFile(path(QStringLiteral("no frames.wav")), compressedwavs::mp3InWav(QByteArray(176400, '\0'), 44100));
    fixtures::writeFile(path(QStringLiteral("half zeroed.wav")), compressedwavs::mp3InWav(compressedwavs::zeroSecondHalf(mp3)));
    fixtures::writeFile(path(QStringLiteral("half zeroed.mp3")), compressedwavs::zeroSecondHalf(mp3));
    const QStringList before = folderNames(dir.path());
    const struct {
        const char* name;
        bool estimated;
    } cases[] = {{"no frames.wav", true}, {"half zeroed.wav", true}, {"half zeroed.mp3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        const burnfixtures::Tool r =
            driver({path(QStringLiteral("disc.cue"))}, {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav")), file});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.contains(QStringLiteral("The file '") + file + QStringLiteral("' holds less audio than it claims")))
            << r.out.toStdString();
        if (c.estimated) {
            EXPECT_FALSE(r.out.contains(QStringLiteral("CachingTrack"))) << r.out.toStdString();
        }
        EXPECT_FALSE(r.out.contains(QStringLiteral("Finished"))) << r.out.toStdString();
        EXPECT_EQ(folderNames(dir.path()), before);
    }

    // Whole, the same frames make a track of all they hold.
    const QString whole = path(QStringLiteral("whole.wav"));
    fixtures::writeFile(whole, compressedwavs::mp3InWav(mp3));
    const burnfixtures::Tool r = driver({path(QStringLiteral("disc.cue"))}, {QStringLiteral("burn-audio"), QStringLiteral("D"), whole});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    const QByteArray decoded = burnfixtures::decodeForCd(whole);
    EXPECT_GE(decoded.size(), 44100 * 2 * 4);
    qputenv("QUILLMERE_DRIVES", path(QStringLiteral("disc.cue")).toUtf8());
    EXPECT_TRUE(burnfixtures::ripTrack(QStringLiteral("D:"), 1) == burnfixtures::padToSector(decoded));
    qputenv("QUILLMERE_DRIVES", "");
}

TEST_F(BurnDriverTest, BurnedAndDuplicatedImagesFollowTheUmask)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 3000, 2)));
    const QStringList drives{path(QStringLiteral("disc.cue")), path(QStringLiteral("data.iso")), path(QStringLiteral("copy.cue"))};
    const mode_t old = ::umask(027);
    burnfixtures::Tool audio = driver(drives, {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))});
    burnfixtures::Tool data = driver(drives, {QStringLiteral("burn-data"), QStringLiteral("E"), QStringLiteral("1"), path(QStringLiteral("a.wav"))});
    burnfixtures::Tool copy = driver(drives, {QStringLiteral("duplicate"), QStringLiteral("D"), QStringLiteral("F")});
    ::umask(old);
    ASSERT_EQ(audio.status, 0) << audio.out.toStdString();
    ASSERT_EQ(data.status, 0) << data.out.toStdString();
    ASSERT_EQ(copy.status, 0) << copy.out.toStdString();
    for (const char* name : {"disc.cue", "disc.bin", "data.iso", "copy.cue", "copy.bin"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path(QString::fromLatin1(name))).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
}

// The names the notices of a data burn's output say the disc holds, by the files' own names.
QMap<QString, QString> noticedNames(const QString& out)
{
    static const QRegularExpression notice(QStringLiteral("^Notice The name '(.*)' (?:is longer|holds)[^\n]*?: (?:readers of "
                                                          "(?:Joliet|UDF) names see '(.*)'; readers of Rock Ridge names see it whole|"
                                                          "the disc holds it as '(.*)')\\.$"),
                                           QRegularExpression::MultilineOption);
    QMap<QString, QString> said;
    for (auto m = notice.globalMatch(out); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        said.insert(one.captured(1), one.captured(2).isEmpty() ? one.captured(3) : one.captured(2));
    }
    return said;
}

TEST_F(BurnDriverTest, DataDiscLogsSayTheNamesTheDiscHoldsWithEitherEngine)
{
    // Names past Joliet's standard 64 characters kept whole; two that Joliet's cut makes equal;
    // one of characters beyond UCS-2; a long stem, which keeps three characters of its
    // extension; a short stem with a long extension, which keeps as much of it as fits.
    const QString stem = QStringLiteral("Mix Grüße 2024 - A Very Long Album Title - 01 - A Song Title With Many Charact");
    const QString twin = QStringLiteral("Various Artists - The Very Long Compilation Title - Disc 1 - 07 - A Song Title That Goes On To ");
    const QStringList names{stem + QStringLiteral("er0.mp3"),
                            stem + QStringLiteral("er1.mp3"),
                            twin + QStringLiteral("Part A.mp3"),
                            twin + QStringLiteral("Part B.mp3"),
                            QString::fromUcs4(U"\U0001F3B5").repeated(60) + QStringLiteral(" song.mp3"),
                            stem + QStringLiteral("ers And Then Some More Words To Pass 103.mp3"),
                            QStringLiteral("Booklet.") + QString(110, u'n')};
    QStringList files;
    for (int i = 0; i < names.size(); ++i) {
        fixtures::writeFile(path(names[i]), QByteArray(5000 + 100 * i, char('A' + i)));
        files << path(names[i]);
    }
    ASSERT_LE(names[0].size(), 103);
    ASSERT_GT(twin.size() + 10, 104);
    struct Case {
        const char* engine;
        bool rockRidgeWhole;  // the library's images; the mastering tool's hold the given names everywhere
    };
    QList<QStringList> toldBy;  // the Joliet names, engine by engine
    for (const Case& c : {Case{"1", true}, Case{"2", true}, Case{"2:iso,joliet,udf", false}}) {
        SCOPED_TRACE(c.engine);
        const QString iso = path(QStringLiteral("engine%1.iso").arg(QString::fromLatin1(c.engine).left(1) + QString::number(c.rockRidgeWhole)));
        const burnfixtures::Tool r = driver({path(QStringLiteral("disc.cue")), iso},
                                            QStringList{QStringLiteral("burn-data"), QStringLiteral("E"), QLatin1String(c.engine)} + files);
        ASSERT_EQ(r.status, 0) << r.out.toStdString();
        const QMap<QString, QString> said = noticedNames(r.out);
        EXPECT_EQ(r.out.count(QStringLiteral("Notice ")), said.size()) << r.out.toStdString();
        // What the log says the disc holds, file by file, is what its Joliet tree holds.
        QStringList told;
        for (const QString& n : names)
            told << said.value(n, n);
        QStringList sorted = told;
        sorted.sort();
        EXPECT_EQ(burnfixtures::jolietNames(iso).join(QLatin1Char('\n')).toStdString(), sorted.join(QLatin1Char('\n')).toStdString())
            << r.out.toStdString();
        // Cut, numbered and replaced names are said; names that fit are not.
        EXPECT_FALSE(said.contains(names[0]));
        EXPECT_FALSE(said.contains(names[1]));
        EXPECT_TRUE(said.contains(names[2]) && said.contains(names[3]) && said.value(names[2]) != said.value(names[3]))
            << r.out.toStdString();
        EXPECT_EQ(said.value(names[4]).toStdString(), std::string(60, '_') + " song.mp3");
        EXPECT_TRUE(said.value(names[5]).endsWith(QStringLiteral(".mp3"))) << said.value(names[5]).toStdString();
        // One count of a Joliet name on every engine: 103 characters, the dot counted.
        EXPECT_EQ(said.value(names[5]).size(), 103) << said.value(names[5]).toStdString();
        EXPECT_EQ(said.value(names[6]).size(), 103) << said.value(names[6]).toStdString();
        toldBy << told;
        EXPECT_TRUE(said.value(names[6]).startsWith(QStringLiteral("Booklet.nnn"))) << said.value(names[6]).toStdString();
        // A notice's count of characters is that of the name it says the disc holds.
        static const QRegularExpression longer(QStringLiteral("^Notice The name '(.*)' is longer than the (\\d+) characters"),
                                               QRegularExpression::MultilineOption);
        int counted = 0;
        for (auto m = longer.globalMatch(r.out); m.hasNext(); ++counted) {
            const QRegularExpressionMatch one = m.next();
            EXPECT_EQ(one.captured(2).toInt(), said.value(one.captured(1)).size()) << one.captured(0).toStdString();
        }
        EXPECT_EQ(counted, 4);
        // The twins' files are where their names say: the notices do not swap them.
        for (const int i : {2, 3, 4}) {
            QByteArray got;
            for (const QString& name : QStringList{told[i] + QStringLiteral(";1"), told[i]})
                if (got.isEmpty())
                    got = burnfixtures::jolietFile(iso, name);
            EXPECT_TRUE(got == fixtures::readFile(files[i])) << told[i].toStdString();
        }
        if (c.rockRidgeWhole) {
            // Rock Ridge, as xorriso reads it, keeps every name whole.
            const burnfixtures::Tool find = burnfixtures::run(QStringLiteral("xorriso"), {QStringLiteral("-abort_on"), QStringLiteral("FATAL"),
                                                                                          QStringLiteral("-indev"), iso, QStringLiteral("-find"),
                                                                                          QStringLiteral("/"), QStringLiteral("-type"), QStringLiteral("f")});
            ASSERT_EQ(find.status, 0) << find.out.toStdString();
            for (const QString& n : names)
                EXPECT_TRUE(find.out.contains(QStringLiteral("'/") + n + QStringLiteral("'\n"))) << n.toStdString() << "\n" << find.out.toStdString();
        } else {
            // The UDF tree holds the same names, each file whole.
            const QMap<QString, QByteArray> udf = burnfixtures::udfRootFiles(iso);
            EXPECT_EQ(QStringList(udf.keys()).join(QLatin1Char('\n')).toStdString(), sorted.join(QLatin1Char('\n')).toStdString());
            for (int i = 0; i < names.size(); ++i)
                EXPECT_TRUE(udf.value(told[i]) == fixtures::readFile(files[i])) << told[i].toStdString();
        }
    }
    // Either engine gives one set of files the same Joliet names.
    ASSERT_EQ(toldBy.size(), 3);
    EXPECT_EQ(toldBy[0], toldBy[2]);
    EXPECT_EQ(toldBy[1], toldBy[2]);
}

// A burn to an image drive writes a part file of hundreds of megabytes; a burn killed by a signal
// (or a closed terminal) must take it with it, as the converter's jobs do.
TEST_F(BurnDriverTest, AKilledBurnLeavesNoPartFile)
{
    auto others = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("a.wav"));
        return names;
    };
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        QProcess p;
        // The tracks decoded before the write are the burn's own too.
        QTemporaryDir temp;
        startAudioBurn(p, 40, temp);
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        // The burn's part files: the data file's, growing, and the cue sheet's, made at the start.
        for (;;) {
            const QStringList names = others();
            if (!names.isEmpty() && std::any_of(names.begin(), names.end(), [&](const QString& n) {
                    return QFileInfo(dir.filePath(n)).size() > 4 * 1024 * 1024;
                }))
                break;
            ASSERT_LT(t.elapsed(), 30000) << "the burn never started writing";
            ASSERT_EQ(p.state(), QProcess::Running) << "the burn ended before it could be killed";
            QThread::msleep(2);
        }
        ASSERT_EQ(p.state(), QProcess::Running) << "the burn ended before it could be killed";
        for (const QString& name : others())
            ASSERT_TRUE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
        ASSERT_EQ(::kill(pid_t(p.processId()), sig), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(others(), QStringList());
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
}

// The moment that left the cue sheet's part file: the signal's handler has removed the part
// files and is about to end the process while the burn, closing its session, opens the cue
// sheet's part file. Held there (the burn's thread stepped past that open, the handler's thread
// at its last call), the process ends with nothing of the burn in the folder.
TEST_F(BurnDriverTest, ASignalWhileTheSessionClosesLeavesNothing)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // The data file written whole and going to the disk; the cue sheet comes next.
        HeldBurn b;
        ASSERT_TRUE(holdAtSyncOf(b, 8, QLatin1String(".bin")));
        const std::unique_ptr<heldthreads::Held> handler = b.signalled(sig);
        ASSERT_TRUE(handler);
        ASSERT_TRUE(handler->runToEntryOf(SYS_tgkill)) << "the handler did not end the process";
        ASSERT_TRUE(b.thread->runPast(SYS_openat));
        handler->letGo();
        b.thread->reap();
        ASSERT_TRUE(b.process.waitForFinished(20000));
        EXPECT_EQ(b.process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("a.wav")});
        EXPECT_EQ(QDir(b.temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
}

// The image's data file is put in place, its cue sheet not yet: a signal then (its handler's
// thread let run to the end of the process, or to where it waits) leaves the two together or
// neither, never a data file without its sheet.
TEST_F(BurnDriverTest, ASignalBetweenTheImagesTwoRenamesLeavesBothOrNeither)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // The cue sheet written whole, then the data file's rename: stopped right after it.
        HeldBurn b;
        ASSERT_TRUE(holdAtSyncOf(b, 2, QLatin1String(".cue")));
        ASSERT_TRUE(b.thread->runToEntryOf(SYS_renameat2));
        ASSERT_TRUE(b.thread->runTo([](const heldthreads::Call& c) { return c.op == PTRACE_SYSCALL_INFO_ENTRY; }));
        ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("disc.bin"))));
        ASSERT_FALSE(QFileInfo::exists(path(QStringLiteral("disc.cue"))));

        const std::unique_ptr<heldthreads::Held> handler = b.signalled(sig);
        ASSERT_TRUE(handler);
        // The handler either ends the process at once or waits for the burn's thread.
        long reached = -1;
        ASSERT_TRUE(handler->runTo([&](const heldthreads::Call& c) {
            if (c.op != PTRACE_SYSCALL_INFO_ENTRY || (c.entry.nr != SYS_tgkill && c.entry.nr != SYS_clock_nanosleep))
                return false;
            reached = long(c.entry.nr);
            return true;
        }));
        handler->letGo();
        if (reached == SYS_tgkill)
            b.thread->reap();
        else
            b.thread->letGo();
        ASSERT_TRUE(b.process.waitForFinished(20000));
        EXPECT_EQ(b.process.exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";
        const QString left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(QLatin1Char(' '));
        if (left != QStringLiteral("a.wav")) {
            EXPECT_EQ(left.toStdString(), "a.wav disc.bin disc.cue");
            const burnfixtures::DriverRun toc = burnfixtures::cdDriver({path(QStringLiteral("disc.cue"))}, {QStringLiteral("toc"), QStringLiteral("D")});
            EXPECT_EQ(toc.status, 0) << toc.err.toStdString();
            EXPECT_EQ(toc.out.count(QStringLiteral("\taudio\t")), 2) << toc.out.toStdString();
            EXPECT_EQ(QFileInfo(path(QStringLiteral("disc.bin"))).size(), 2 * 60 * 44100 * 4);
        }
        EXPECT_EQ(QDir(b.temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        QFile::remove(path(QStringLiteral("disc.bin")));
        QFile::remove(path(QStringLiteral("disc.cue")));
    }
}

}  // namespace

namespace {

// A file a data disc cannot hold is refused with its reason by either engine, before anything
// is written; a pipe or a device is never opened (the refusal comes at once).
TEST_F(BurnDriverTest, BurnDataNamesWhyAFileCannotBeAdded)
{
    const QString fifo = path(QStringLiteral("f.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = path(QStringLiteral("dangling.mp3"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone.mp3")), dangling));
    const QString folder = path(QStringLiteral("folder.mp3"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString loopA = path(QStringLiteral("loop-a.mp3")), loopB = path(QStringLiteral("loop-b.mp3"));
    ASSERT_TRUE(QFile::link(loopB, loopA) && QFile::link(loopA, loopB));
    const QString toFifo = path(QStringLiteral("to-fifo.mp3"));
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {fifo, QStringLiteral("it is a named pipe (FIFO), whose data never ends in a file.")},
        {toFifo, QStringLiteral("it is a symbolic link to a named pipe (FIFO), whose data never ends in a file.")},
        {dangling, QStringLiteral("it is a symbolic link to '%1', which does not exist.").arg(path(QStringLiteral("gone.mp3")))},
        {folder, QStringLiteral("it is a folder.")},
        {loopA, QStringLiteral("it is a symbolic link that leads round in a loop.")},
        {QStringLiteral("/dev/zero"), QStringLiteral("it is a device, not a file.")},
        {path(QStringLiteral("missing.mp3")), QStringLiteral("it does not exist.")},
    };
    fixtures::writeFile(path(QStringLiteral("good.mp3")), QByteArray(7000, 'g'));
    const QString iso = path(QStringLiteral("disc.iso"));
    for (const auto& c : cases)
        for (const char* engine : {"1", "2", "2:iso,joliet,udf"}) {
            SCOPED_TRACE(c.file.toStdString() + " " + engine);
            QElapsedTimer t;
            t.start();
            const burnfixtures::Tool r =
                driver({iso}, {QStringLiteral("burn-data"), QStringLiteral("D"), QLatin1String(engine), path(QStringLiteral("good.mp3")), c.file});
            EXPECT_LT(t.elapsed(), 20000);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, QStringLiteral("Couldn't add the file ") + c.file + QStringLiteral(": ") + c.reason + QLatin1Char('\n'));
            EXPECT_FALSE(QFileInfo::exists(iso));
        }
}

}  // namespace

namespace {

// Track 2 holds less audio than its header claims, the damage well inside it: every track is
// decoded before the first sector, so the burn stops there, naming the file, and the image holds
// nothing. No decoded track is left behind. (A plain file takes no audio: its burn is refused
// before a track is decoded, AnAudioBurnToAPlainFileIsRefusedBeforeATrackIsDecoded.)
TEST_F(BurnDriverTest, ADamagedLaterTrackStopsTheBurnBeforeTheFirstSector)
{
    const Pcm cd{44100, 2, 16};
    const QString base = path(QStringLiteral("base.wav"));
    fixtures::writeFile(base, fixtures::wavBytes(cd, fixtures::pattern(cd, 44100 * 3, 2)));
    const QByteArray mp3 = compressedwavs::mp3Tone(44100 * 4);
    ASSERT_FALSE(mp3.isEmpty());
    const QString damaged = path(QStringLiteral("mid_zeroed.mp3"));
    fixtures::writeFile(damaged, compressedwavs::zeroSecondHalf(mp3));
    const QString whole = path(QStringLiteral("whole.mp3"));
    fixtures::writeFile(whole, mp3);
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QStringList before = folderNames(dir.path());
    {
        const burnfixtures::Tool r = driver({path(QStringLiteral("disc.cue"))}, {QStringLiteral("burn-audio"), QStringLiteral("D"), base, damaged});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.contains(QStringLiteral("The file '") + damaged + QStringLiteral("' holds less audio than it claims")))
            << r.out.toStdString();
        // Both tracks were read, the first one whole, and nothing was written.
        EXPECT_EQ(r.out.count(QStringLiteral("CachingTrack\n")), 2) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Progress 1 100\nCachingTrack\n"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("WritingTrack"))) << r.out.toStdString();
        EXPECT_EQ(folderNames(dir.path()), before);
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }

    // Whole, the same source is burned: every track is read before the first is written.
    const burnfixtures::Tool r = driver({path(QStringLiteral("disc.cue"))}, {QStringLiteral("burn-audio"), QStringLiteral("D"), base, whole});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    const qsizetype lastCaching = r.out.lastIndexOf(QStringLiteral("CachingTrack")), firstWriting = r.out.indexOf(QStringLiteral("WritingTrack"));
    EXPECT_EQ(r.out.count(QStringLiteral("CachingTrack")), 2);
    EXPECT_EQ(r.out.count(QStringLiteral("WritingTrack")), 2);
    EXPECT_LT(lastCaching, firstWriting) << r.out.toStdString();
    qputenv("QUILLMERE_DRIVES", path(QStringLiteral("disc.cue")).toUtf8());
    EXPECT_TRUE(burnfixtures::ripTrack(QStringLiteral("D:"), 2) == burnfixtures::padToSector(burnfixtures::decodeForCd(whole)));
    qputenv("QUILLMERE_DRIVES", "");
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    qputenv("TMPDIR", oldTemp);
}

// A drive path that is no device node is written as a plain file by the rule of every output: a
// link to a file is written through, a link that leads nowhere never creates its target.
TEST_F(BurnDriverTest, APlainFileDriveThatIsADanglingLinkNeverCreatesItsTarget)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(70000, 's'));
    QTemporaryDir other;
    const QString target = other.filePath(QStringLiteral("new.img"));
    const QString link = path(QStringLiteral("d.img"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString said = QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which does not exist.").arg(link, target);
    const QList<QStringList> burns{{QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("song.mp3"))},
                                   {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("2"), path(QStringLiteral("song.mp3"))},
                                   {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))}};
    for (const QStringList& burn : burns) {
        SCOPED_TRACE(burn.join(QLatin1Char(' ')).toStdString());
        const burnfixtures::Tool r = driver({link}, burn);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.contains(said)) << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(driver({link}, {QStringLiteral("drives")}).out, QStringLiteral("D: %1\tdevice\t0\t%2\n").arg(link, said));
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());

    // A link to an empty file elsewhere leads to a blank disc: the burn fills that file (the
    // second engine's: the first takes CD media only, which a file is not).
    fixtures::writeFile(target, QByteArray());
    const burnfixtures::Tool r = driver({link}, burns.at(1));
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(burnfixtures::isoRootNames(target), QStringList{QStringLiteral("song.mp3")});
}

// What stands in a device's place and takes no burn is said in one sentence by every tool: the
// listing, toc and each burn, and nothing is written.
TEST_F(BurnDriverTest, EveryToolSaysOneSentenceForWhatStandsInADevicesPlace)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(70000, 's'));
    QTemporaryDir places;
    const auto place = [&](const char* name) { return places.filePath(QLatin1String(name)); };
    ASSERT_EQ(::mkfifo(QFile::encodeName(place("pipe")).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(place("socket"));
    ASSERT_LT(size_t(sockPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(QDir().mkpath(place("folder")));
    ASSERT_TRUE(fixtures::writeFile(place("notes.txt"), "the user's own words"));
    ASSERT_TRUE(QFile::link(place("notes.txt"), place("to-notes")));
    ASSERT_TRUE(QFile::link(place("gone"), place("dangling")));
    ASSERT_TRUE(QFile::link(place("loop-b"), place("loop-a")) && QFile::link(place("loop-a"), place("loop-b")));
    const QString neither = QStringLiteral("The drive 'D: %1' cannot be used: it is neither a device nor a file.");
    const QString notEmpty = QStringLiteral("The disc in the drive 'D: %1' is not empty.");
    const struct {
        const char* what;
        QString drive;
        QString said;
    } cases[] = {
        {"a named pipe", place("pipe"), neither.arg(place("pipe"))},
        {"a socket", place("socket"), neither.arg(place("socket"))},
        {"a folder", place("folder"), neither.arg(place("folder"))},
        {"a file with bytes", place("notes.txt"), notEmpty.arg(place("notes.txt"))},
        {"a link to a file with bytes", place("to-notes"), notEmpty.arg(place("to-notes"))},
        {"a link that leads nowhere", place("dangling"),
         QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which does not exist.").arg(place("dangling"), place("gone"))},
        {"a link round in a loop", place("loop-a"),
         QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which leads round in a loop.").arg(place("loop-a"), place("loop-b"))},
    };
    const QByteArrayList before = treeNames(places.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer t;
        t.start();
        const QStringList drives{c.drive};
        burnfixtures::DriverRun r = burnfixtures::cdDriver(drives, {QStringLiteral("drives")});
        EXPECT_EQ(r.out, QStringLiteral("D: %1\tdevice\t0\t%2\n").arg(c.drive, c.said));
        r = burnfixtures::cdDriver(drives, {QStringLiteral("toc"), QStringLiteral("D")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.said + QLatin1Char('\n'));
        // The duplicator's source says it too.
        r = burnfixtures::cdDriver({c.drive, path(QStringLiteral("copy.cue"))}, {QStringLiteral("duplicate"), QStringLiteral("D"), QStringLiteral("E")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.said + QLatin1Char('\n'));
        for (const QStringList& burn : {QStringList{QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))},
                                        QStringList{QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("song.mp3"))},
                                        QStringList{QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("2"), path(QStringLiteral("song.mp3"))}}) {
            SCOPED_TRACE(burn.join(QLatin1Char(' ')).toStdString());
            r = burnfixtures::cdDriver(drives, burn);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.err.startsWith(c.said)) << r.err.toStdString();
            EXPECT_FALSE(r.out.contains(QStringLiteral("Finished")) || r.out.contains(QStringLiteral("BurnerEnd"))) << r.out.toStdString();
        }
        // None of them waits on a pipe for a reader.
        EXPECT_LT(t.elapsed(), 30000);
        EXPECT_EQ(treeNames(places.path()), before);
        EXPECT_TRUE(fixtures::readFile(place("notes.txt")) == "the user's own words");
    }
    ::close(sock);
}

// A plain-file drive with nothing at its name yet is a file the burn makes in the drive's folder.
// Where that folder is missing, or is one of root's the user who runs the tools may enter but not
// write to, every tool says the same sentence of the drive, with nothing decoded, ripped or written
// first: the listing, toc, each burn (with its code), and the duplicator, whose writer is checked
// before a track is ripped and nobody is asked for a disc, and whose source says it too.
TEST_F(BurnDriverTest, APlainFileDriveWhoseFolderTakesNoFileIsOneSentenceInEveryTool)
{
    if (!burnfixtures::canRunAsUser())
        GTEST_SKIP() << "no ordinary user to run the tools as";
    const QFileDevice::Permissions rwxr_xr_x = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther;
    // The user reads the sources and the source disc; only the folders of root's refuse a write.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), rwxr_xr_x));
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(70000, 's'));
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("source"), {{true, 75}});
    const QString systems = path(QStringLiteral("root's"));
    ASSERT_TRUE(QDir().mkpath(systems));
    ASSERT_TRUE(QFile::setPermissions(systems, rwxr_xr_x));
    // A folder inside one the user may not even enter: it is there, not missing.
    const QString hidden = path(QStringLiteral("private/inner"));
    ASSERT_TRUE(QDir().mkpath(hidden));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("private")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const struct {
        const char* what;
        QString drive;
        QString reason;
    } cases[] = {
        {"a folder that does not exist", path(QStringLiteral("gone/p.img")), QStringLiteral("its folder '%1' does not exist").arg(path(QStringLiteral("gone")))},
        {"a folder the user may not write to", systems + QStringLiteral("/p.img"),
         QStringLiteral("its folder '%1' cannot be written to (Permission denied)").arg(systems)},
        {"a folder the user may not reach", hidden + QStringLiteral("/p.img"),
         QStringLiteral("its folder '%1' cannot be written to (Permission denied)").arg(hidden)},
    };
    const QByteArrayList before = treeNames(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto said = [&](const char* letter) {
            return QStringLiteral("The drive '%1: %2' holds no disc and cannot be written: %3.").arg(QLatin1String(letter), c.drive, c.reason);
        };
        burnfixtures::DriverRun r = burnfixtures::cdDriverAsUser({c.drive}, {QStringLiteral("drives")});
        EXPECT_EQ(r.out, QStringLiteral("D: %1\tdevice\t0\t%2\n").arg(c.drive, said("D")));
        r = burnfixtures::cdDriverAsUser({c.drive}, {QStringLiteral("toc"), QStringLiteral("D")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, said("D") + QLatin1Char('\n'));
        for (const QStringList& burn : {QStringList{QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))},
                                        QStringList{QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("song.mp3"))},
                                        QStringList{QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("2"), path(QStringLiteral("song.mp3"))}}) {
            SCOPED_TRACE(burn.join(QLatin1Char(' ')).toStdString());
            r = burnfixtures::cdDriverAsUser({c.drive}, burn);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, said("D") + QStringLiteral(" (3)\n"));
            // Not a track decoded, not a stage begun.
            EXPECT_EQ(r.out, QString());
        }
        r = burnfixtures::cdDriverAsUser({source, c.drive}, {QStringLiteral("duplicate"), QStringLiteral("D"), QStringLiteral("E")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, QStringLiteral("Preparing to copy: 1 tracks.\n") + said("E") + QLatin1Char('\n'));
        EXPECT_EQ(r.err, QString());  // no disc asked for
        r = burnfixtures::cdDriverAsUser({c.drive, source}, {QStringLiteral("duplicate"), QStringLiteral("D"), QStringLiteral("E")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, said("D") + QLatin1Char('\n'));
        EXPECT_EQ(treeNames(dir.path()), before);
    }
}

// An empty drive is a blank disc to every tool: an image drive whose file is missing as a plain
// file drive whose file is empty or not there yet. The listing and toc call it blank, and the
// burners find a blank disc there that a burn of its kind may start on.
TEST_F(BurnDriverTest, AnEmptyDriveIsABlankDiscToEveryTool)
{
    fixtures::writeFile(path(QStringLiteral("empty.img")), QByteArray());
    const struct {
        const char* what;
        QString drive;
        const char* kind;
        cd::BurnKind burns;
    } cases[] = {
        {"a data image not written yet", path(QStringLiteral("n.iso")), "data image", cd::BurnKind::Data},
        {"an audio image not written yet", path(QStringLiteral("n.cue")), "audio image", cd::BurnKind::Audio},
        {"an empty plain file", path(QStringLiteral("empty.img")), "device", cd::BurnKind::Data},
        {"a plain file not there yet", path(QStringLiteral("new.img")), "device", cd::BurnKind::Data},
    };
    const QByteArrayList before = treeNames(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("QUILLMERE_DRIVES", QFile::encodeName(c.drive));
        cd::Drive drive;
        ASSERT_TRUE(cd::FindWriter(QStringLiteral("D:"), &drive));
        const QString said = QStringLiteral("The disc in the drive '%1' is blank: it holds no tracks.").arg(drive.name);
        const burnfixtures::DriverRun listed = burnfixtures::cdDriver({c.drive}, {QStringLiteral("drives")});
        EXPECT_EQ(listed.out, QStringLiteral("%1\t%2\t0\t%3\n").arg(drive.name, QLatin1String(c.kind), said));
        const burnfixtures::DriverRun toc = burnfixtures::cdDriver({c.drive}, {QStringLiteral("toc"), QStringLiteral("D")});
        EXPECT_EQ(toc.status, 1);
        EXPECT_EQ(toc.err, said + QLatin1Char('\n'));
        const cd::DiscFacts facts = cd::QueryDisc(drive, c.burns);
        EXPECT_TRUE(facts.present);
        EXPECT_TRUE(facts.blank);
        EXPECT_EQ(facts.state, QString());
        if (drive.kind != cd::Drive::Device)
            EXPECT_EQ(facts.blankSectors, cd::kBlankCdSectors);
    }
    qputenv("QUILLMERE_DRIVES", "");
    EXPECT_EQ(treeNames(dir.path()), before);
}

}  // namespace

namespace {

// The decoded tracks wait in the temporary folder, which may fill (a small /tmp) before the
// drive's folder does. A write there or into the image that the system cuts short is said with
// the system's reason and the place that ran out, and nothing is left behind. A file size limit
// stands in for a full disk: the system cuts the write short at the same point. Under a shell's
// `ulimit -f` that write would end the process (SIGXFSZ): it fails as any other instead.
TEST_F(BurnDriverTest, AWriteTheSystemCutsShortIsSaidWithItsReasonAndPlace)
{
    const Pcm cd{44100, 2, 16};
    const auto wav = [&](const char* name, int64_t frames) {
        fixtures::writeFile(path(QLatin1String(name)), fixtures::wavBytes(cd, fixtures::pattern(cd, frames, 2)));
        return path(QLatin1String(name));
    };
    const QString second = wav("second.wav", 44100), threeSeconds = wav("three.wav", 44100 * 3), oneAndAHalf = wav("half.wav", 66150);
    QTemporaryDir temp;
    const QString drive = path(QStringLiteral("disc.cue"));
    // 400,000 bytes a file: one second of a track (176,400) and one and a half (265,776 padded)
    // fit, three seconds do not, nor do two tracks of one and a half seconds in one image.
    const struct {
        const char* what;
        QStringList tracks;
        QString says;
    } cases[] = {
        {"the temporary folder", {second, threeSeconds}, QStringLiteral("The decoded tracks cannot be written to %1/").arg(temp.path())},
        {"the image's folder", {oneAndAHalf, oneAndAHalf}, QStringLiteral("The disc image cannot be written to %1: ").arg(dir.path())},
    };
    const QStringList before = folderNames(dir.path());
    for (const bool limitSignalIgnored : {true, false})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(limitSignalIgnored ? "SIGXFSZ ignored by the caller" : "SIGXFSZ as a shell leaves it");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMERE_DRIVES"), drive);
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([limitSignalIgnored] {
            ::signal(SIGXFSZ, limitSignalIgnored ? SIG_IGN : SIG_DFL);
            const rlimit limit{400000, 400000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/cd-driver"),
                QStringList{QStringLiteral("burn-audio"), QStringLiteral("D")} + c.tracks);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(err.startsWith(c.says)) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << err.toStdString();
        // The sources read well: it is a write that failed.
        EXPECT_TRUE(err.endsWith(QStringLiteral(" (3)\n"))) << err.toStdString();
        EXPECT_EQ(folderNames(dir.path()), before);
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
}

}  // namespace

namespace {

// A path holding a tab or a line break is shown with them written out in every refusal of
// every tool, so that each sentence stays one line.
TEST_F(BurnDriverTest, EveryToolShowsControlCharactersOfAPathWrittenOut)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 1176, 3)));
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("source"), {{true, 75}});
    const QString folder = path(QStringLiteral("ctl\tdir/f.cue"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString broken = path(QStringLiteral("line\nbreak"));
    ASSERT_TRUE(QDir().mkpath(broken));
    const QString dangling = broken + QStringLiteral("/dangling");
    ASSERT_TRUE(QFile::link(broken + QStringLiteral("/gone"), dangling));
    const QString shownDir = cd::WriteOutControlCharacters(dir.path());
    const struct {
        const char* what;
        QString drive;
        QString said;
    } cases[] = {
        {"a folder under a tab", folder,
         QStringLiteral("The drive 'D: f.cue' holds no disc image: '%1/ctl\\tdir/f.cue' is a folder.").arg(shownDir)},
        {"a dangling link under a line break", dangling,
         QStringLiteral("The drive 'D: %1/line\\nbreak/dangling' cannot be used: '%1/line\\nbreak/dangling' is a symbolic link to "
                        "'%1/line\\nbreak/gone', which does not exist.")
             .arg(shownDir)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        burnfixtures::DriverRun r = burnfixtures::cdDriver({c.drive, source}, {QStringLiteral("drives")});
        EXPECT_TRUE(r.out.section(QLatin1Char('\n'), 0, 0).endsWith(QLatin1Char('\t') + c.said)) << r.out.toStdString();
        r = burnfixtures::cdDriver({c.drive}, {QStringLiteral("toc"), QStringLiteral("D")});
        EXPECT_EQ(r.err, c.said + QLatin1Char('\n'));
        r = burnfixtures::cdDriver({c.drive}, {QStringLiteral("rip"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("out.wav")),
                                               QStringLiteral("wav:44100:2:16")});
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        r = burnfixtures::cdDriver({c.drive}, {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith(c.said + QStringLiteral(" ("))) << r.err.toStdString();
        // The duplicator's writer, and its source.
        r = burnfixtures::cdDriver({source, c.drive}, {QStringLiteral("duplicate"), QStringLiteral("D"), QStringLiteral("E")});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.endsWith(QString(c.said).replace(QStringLiteral("'D: "), QStringLiteral("'E: ")) + QLatin1Char('\n')))
            << r.out.toStdString();
        r = burnfixtures::cdDriver({c.drive, source}, {QStringLiteral("duplicate"), QStringLiteral("D"), QStringLiteral("E")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.said + QLatin1Char('\n'));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out.wav"))));
}

// A file given to a burn or a rip whose path holds a tab or a line break is named with them
// written out, whatever the tool finds wrong with it: each refusal stays one line.
TEST_F(BurnDriverTest, AFileABurnRefusesIsNamedWithItsControlCharactersWrittenOut)
{
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("source"), {{true, 75}});
    fixtures::writeFile(path(QStringLiteral("junk\nfile.wav")), QByteArray("not audio at all"));
    fixtures::writeFile(path(QStringLiteral("dam\taged.mp3")), compressedwavs::zeroSecondHalf(compressedwavs::mp3Tone(44100 * 4)));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("fo\nlder"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("go\tne")), path(QStringLiteral("li\tnk"))));
    const QString shownDir = cd::WriteOutControlCharacters(dir.path());
    const struct {
        const char* what;
        QStringList args;
        QString said;
    } cases[] = {
        {"audio: missing", {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("miss\ting.wav"))},
         QStringLiteral("Cannot add %1/miss\\ting.wav: The file '%1/miss\\ting.wav' does not exist.")},
        {"audio: not audio", {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("junk\nfile.wav"))},
         QStringLiteral("Cannot add %1/junk\\nfile.wav: The file '%1/junk\\nfile.wav' ")},
        {"audio: damaged inside", {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("dam\taged.mp3"))},
         QStringLiteral("The file '%1/dam\\taged.mp3' holds less audio than it claims")},
        {"data: missing", {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("miss\ting.mp3"))},
         QStringLiteral("Couldn't add the file %1/miss\\ting.mp3: it does not exist.")},
        {"data: a folder", {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("fo\nlder"))},
         QStringLiteral("Couldn't add the file %1/fo\\nlder: it is a folder.")},
        {"data: a dangling link", {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("li\tnk"))},
         QStringLiteral("Couldn't add the file %1/li\\tnk: it is a symbolic link to '%1/go\\tne', which does not exist.")},
        {"rip: into a missing folder", {QStringLiteral("rip"), QStringLiteral("D"), QStringLiteral("1"), path(QStringLiteral("no\tdir/out.wav")),
                                        QStringLiteral("wav:44100:2:16")},
         QStringLiteral("Cannot write the file '%1/no\\tdir/out.wav': ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString& verb = c.args.first();
        const QString drive = verb == QLatin1String("rip")          ? source
                              : verb == QLatin1String("burn-audio") ? path(QStringLiteral("disc.cue"))
                                                                    : path(QStringLiteral("disc.iso"));
        const burnfixtures::DriverRun r = burnfixtures::cdDriver({drive}, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith(c.said.arg(shownDir))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1Char('\t'))) << r.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(drive), drive == source);
    }
}

// libburn takes no audio to a plain file: the burn says so before it decodes a track, as the
// duplicator does before it rips one.
TEST_F(BurnDriverTest, AnAudioBurnToAPlainFileIsRefusedBeforeATrackIsDecoded)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 44100, 3)));
    fixtures::writeFile(path(QStringLiteral("empty.img")), QByteArray());
    for (const char* name : {"empty.img", "new.img"}) {
        SCOPED_TRACE(name);
        const burnfixtures::Tool r = driver({path(QLatin1String(name))}, {QStringLiteral("burn-audio"), QStringLiteral("D"), path(QStringLiteral("a.wav"))});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.contains(QStringLiteral("refuses the burn: audio track prohibited"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("CachingTrack"))) << r.out.toStdString();
    }
    EXPECT_EQ(QFileInfo(path(QStringLiteral("empty.img"))).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new.img"))));
}

// A file system with no room left: the refusal names the folder that ran out, the image's or the
// temporary one where the decoded tracks wait.
TEST_F(BurnDriverTest, NoRoomNamesThePlaceThatRanOut)
{
    const Pcm cd{44100, 2, 16};
    const QString wav = path(QStringLiteral("a.wav"));
    fixtures::writeFile(wav, fixtures::wavBytes(cd, fixtures::pattern(cd, 44100, 3)));
    smalldisk::SmallDisk images(path(QStringLiteral("images")), "256k");
    smalldisk::SmallDisk temp(path(QStringLiteral("temp")), "256k");
    if (!images.mounted() || !temp.mounted())
        GTEST_SKIP() << images.refusal() << temp.refusal();
    smalldisk::SmallDisk::fill(path(QStringLiteral("images/filler")));
    const QString drive = path(QStringLiteral("images/disc.cue"));
    const auto burn = [&](const QString& tmpdir) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMERE_DRIVES"), drive);
        env.insert(QStringLiteral("TMPDIR"), tmpdir);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/cd-driver"), {QStringLiteral("burn-audio"), QStringLiteral("D"), wav});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        return QString::fromUtf8(p.readAllStandardError());
    };
    QTemporaryDir roomy;
    const QString full = burn(roomy.path());
    EXPECT_TRUE(full.startsWith(QStringLiteral("The disc image cannot be written to %1: %2").arg(path(QStringLiteral("images")), QString::fromLocal8Bit(std::strerror(ENOSPC)))))
        << full.toStdString();
    EXPECT_EQ(QDir(path(QStringLiteral("images"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("filler")});
    // A data image there, named as the audio image's is.
    const burnfixtures::DriverRun data =
        burnfixtures::cdDriver({path(QStringLiteral("images/disc.iso"))}, {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("1"), wav});
    EXPECT_EQ(data.status, 1);
    EXPECT_EQ(data.err.trimmed(), QStringLiteral("The disc image cannot be written to %1: %2 (3)").arg(path(QStringLiteral("images")), QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << data.err.toStdString();
    EXPECT_EQ(QDir(path(QStringLiteral("images"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("filler")});
    // No folder for the decoded tracks can be made at all.
    ASSERT_TRUE(temp.makeReadOnly());
    const QString noFolder = burn(path(QStringLiteral("temp")));
    EXPECT_TRUE(noFolder.startsWith(QStringLiteral("The decoded tracks cannot be written to %1: ").arg(path(QStringLiteral("temp")))))
        << noFolder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(drive));
}

}  // namespace

namespace {

// A file another program cuts short while it is burned would be on the disc as zeros from there
// on: the burn says which file changed and puts no image in place.
TEST_F(BurnDriverTest, AFileChangedWhileItIsBurnedIsSaidAndNoImageIsLeft)
{
    const QString big = path(QStringLiteral("big.bin"));
    bool cut = false;
    const burnfixtures::DriverRun r = burnfixtures::burnDataCutAtFirstProgress(path(QStringLiteral("disc.iso")), QStringLiteral("1"), big, &cut);
    ASSERT_TRUE(cut) << r.out.toStdString();
    EXPECT_EQ(r.status, 1) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Finished"))) << r.out.toStdString();
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("The disc in the drive 'D: disc.iso' was not written: the file %1 changed while it was burned. (2)").arg(big))
        << r.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{QStringLiteral("big.bin")});
}

}  // namespace
