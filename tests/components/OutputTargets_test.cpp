// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// What the converter and join do to whatever already stands at the output path, to part files
// of killed jobs, to a full disk and to ranges outside their source.
#include "components/cAudioConverter.h"
#include "components/cAudioJoin.h"
#include "components/OutputTarget.h"
#include "tests/components/WavFixtures.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

using fixtures::Pcm;

namespace {

// A part file a killed job left a while ago (one of the last minute may be a job's own, not yet
// locked).
bool leftAnHourAgo(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

struct Outcome {
    QStringList ends;
    long code = 0;
    QString text;
};

// The bound is generous and ends at the first event: a sanitizer build on a busy machine takes
// well over half a minute to encode a source of 40 seconds.
template <class Component, class Starter>
Outcome await(Component& c, Starter start, int ms = 120000)
{
    Outcome o;
    QObject context;
    QObject::connect(&c, &Component::Done, &context, [&] { o.ends << QStringLiteral("Done"); });
    QObject::connect(&c, &Component::Aborted, &context, [&] { o.ends << QStringLiteral("Aborted"); });
    QObject::connect(&c, &Component::Error, &context, [&](long code, const QString& text) {
        o.ends << QStringLiteral("Error");
        o.code = code;
        o.text = text;
    });
    start();
    QElapsedTimer t;
    t.start();
    while (o.ends.isEmpty() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return o;
}

QByteArray enc(const QString& path) { return QFile::encodeName(path); }

struct stat lstatOf(const QString& path)
{
    struct stat st {};
    ::lstat(enc(path).constData(), &st);
    return st;
}

bool sameNode(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
           a.st_gid == b.st_gid && a.st_size == b.st_size && a.st_rdev == b.st_rdev;
}

QStringList partFiles(const QString& folder)
{
    QStringList parts;
    for (const QString& name : fixtures::folderEntries(folder))
        if (name.contains(QStringLiteral(".part-")))
            parts << name;
    return parts;
}

class OutputTargets : public testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString makeWav(const QString& name, const Pcm& pcm, int64_t frames, int seed = 1)
    {
        const QString p = path(name);
        EXPECT_TRUE(fixtures::writeFile(p, fixtures::wavBytes(pcm, fixtures::pattern(pcm, frames, seed))));
        return p;
    }
    Outcome convertWav(const QString& in, const QString& out, const Pcm& pcm, long start = -1, long length = -1)
    {
        auto converter = CreateAudioConverter();
        converter->OutputFormat(1);
        converter->SetWavFormat(engine::WavFormatRecord{pcm.rate, int16_t(pcm.channels), int16_t(pcm.bits)});
        converter->InputFile(in);
        if (start != -1 || length != -1) {
            converter->RangeStart(start);
            converter->RangeLength(length);
        }
        converter->OutputFile(out);
        return await(*converter, [&] { converter->Start(); });
    }
    QTemporaryDir dir;
};

// What stands at the output name: a file is replaced, a link to a file written through; anything
// else, a link to anything else or to nothing included, is refused naming it and left as it is.
TEST_F(OutputTargets, ReplacesFilesWritesThroughLinksToFilesAndRefusesTheRest)
{
    const Pcm pcm{8000, 1, 16};
    const QString in = makeWav(QStringLiteral("in.wav"), pcm, 800);
    const QByteArray expected = fixtures::pattern(pcm, 800, 1);
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));

    struct Case {
        const char* name;
        std::function<QString()> make;  // makes what stands at the output path; returns that path
        bool replaced;                  // written (a regular file or a link's file), else refused
        const char* kind;               // word the refusal names
        bool through = false;           // a link to a file: the file it leads to gets the output
    };
    auto regular = [&](const QString& p, mode_t mode, gid_t gid) {
        fixtures::writeFile(p, "old contents");
        ::chmod(enc(p).constData(), mode);
        ::chown(enc(p).constData(), uid_t(-1), gid);
        return p;
    };
    const Case cases[] = {
        {"regular file", [&] { return regular(path(QStringLiteral("kept.wav")), 0640, 4321); }, true, ""},
        {"symbolic link",
         [&] {
             regular(QDir(elsewhere).filePath(QStringLiteral("target.wav")), 0600, 4321);
             const QString link = path(QStringLiteral("link.wav"));
             QFile::link(QStringLiteral("elsewhere/target.wav"), link);  // relative, as users make them
             return link;
         },
         true, "", true},
        {"named pipe",
         [&] {
             const QString p = path(QStringLiteral("pipe.wav"));
             ::mkfifo(enc(p).constData(), 0644);
             return p;
         },
         false, "named pipe"},
        {"device node",
         [&] {
             // A node of our own for the null device: nothing real is at stake if this goes wrong.
             const QString p = path(QStringLiteral("null.wav"));
             ::mknod(enc(p).constData(), S_IFCHR | 0666, makedev(1, 3));
             return p;
         },
         false, "device"},
        {"folder",
         [&] {
             const QString p = path(QStringLiteral("folder.wav"));
             QDir().mkpath(p);
             return p;
         },
         false, "folder"},
        {"socket",
         [&] {
             const QString p = path(QStringLiteral("socket.wav"));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr {};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, enc(p).constData(), sizeof addr.sun_path - 1);
             ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
             ::close(fd);  // the socket file stays
             return p;
         },
         false, "socket"},
        {"symbolic link to a named pipe",
         [&] {
             const QString fifo = QDir(elsewhere).filePath(QStringLiteral("pipe"));
             ::mkfifo(enc(fifo).constData(), 0644);
             const QString link = path(QStringLiteral("to-pipe.wav"));
             QFile::link(fifo, link);
             return link;
         },
         false, "a named pipe"},
        {"symbolic link to a folder",
         [&] {
             const QString link = path(QStringLiteral("to-folder.wav"));
             QFile::link(QStringLiteral("elsewhere"), link);
             return link;
         },
         false, "a folder"},
        {"symbolic link that leads nowhere",
         [&] {
             const QString link = path(QStringLiteral("dangling.wav"));
             QFile::link(QDir(elsewhere).filePath(QStringLiteral("never.wav")), link);
             return link;
         },
         false, "which does not exist"},
        {"symbolic link in a loop",
         [&] {
             const QString link = path(QStringLiteral("loop-a.wav"));
             QFile::link(QStringLiteral("loop-b.wav"), link);
             QFile::link(QStringLiteral("loop-a.wav"), path(QStringLiteral("loop-b.wav")));
             return link;
         },
         false, "which leads round in a loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = c.make();
        const struct stat before = lstatOf(out);
        ASSERT_NE(before.st_ino, 0u) << "the fixture was not made";
        // What any other link points at is never written: it keeps what it was, or stays missing.
        const bool link = S_ISLNK(before.st_mode);
        const QString linkTarget = link ? QFile::symLinkTarget(out) : QString();
        struct stat targetBefore {};
        const bool targetExisted = link && ::stat(enc(out).constData(), &targetBefore) == 0;

        const Outcome o = convertWav(in, out, pcm);
        ASSERT_EQ(o.ends.size(), 1);
        const struct stat after = lstatOf(out);
        if (c.through) {
            EXPECT_EQ(o.ends.first(), QStringLiteral("Done")) << o.text.toStdString();
            EXPECT_TRUE(sameNode(before, after)) << "the link stays";
            EXPECT_EQ(QFile::symLinkTarget(out), linkTarget);
            const auto written = fixtures::parseWavFile(linkTarget);
            ASSERT_TRUE(written);
            EXPECT_TRUE(written->data == expected);
            const struct stat target = lstatOf(linkTarget);
            EXPECT_TRUE(S_ISREG(target.st_mode));
            EXPECT_EQ(target.st_mode, targetBefore.st_mode);
            EXPECT_EQ(target.st_gid, targetBefore.st_gid);
        } else if (c.replaced) {
            EXPECT_EQ(o.ends.first(), QStringLiteral("Done")) << o.text.toStdString();
            const auto written = fixtures::parseWavFile(out);
            ASSERT_TRUE(written);
            EXPECT_TRUE(written->data == expected);
            EXPECT_TRUE(S_ISREG(after.st_mode));
            if (!link) {
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_EQ(after.st_gid, before.st_gid);
            }
        } else {
            EXPECT_EQ(o.ends.first(), QStringLiteral("Error"));
            EXPECT_EQ(o.code, 3);
            EXPECT_TRUE(o.text.contains(out)) << o.text.toStdString();
            EXPECT_TRUE(o.text.contains(QLatin1String(c.kind))) << o.text.toStdString();
            if (link) {
                EXPECT_TRUE(o.text.contains(linkTarget)) << "names what the link leads to: " << o.text.toStdString();
            }
            EXPECT_TRUE(sameNode(before, after));
        }
        if (c.through) {
            // Checked above: the link's file holds the output.
        } else if (targetExisted) {
            struct stat targetAfter {};
            ::lstat(enc(linkTarget).constData(), &targetAfter);
            EXPECT_TRUE(sameNode(targetBefore, targetAfter));
            if (S_ISREG(targetAfter.st_mode)) {
                EXPECT_EQ(fixtures::readFile(linkTarget), QByteArray("old contents"));
            }
        } else if (link) {
            EXPECT_FALSE(QFileInfo::exists(linkTarget)) << "created through the link";
        }
        EXPECT_EQ(partFiles(dir.path()), QStringList());
        EXPECT_EQ(partFiles(elsewhere), QStringList());
    }
}

TEST_F(OutputTargets, NewFilesFollowTheUmask)
{
    const Pcm pcm{8000, 1, 16};
    const QString in = makeWav(QStringLiteral("in.wav"), pcm, 80);
    const mode_t old = ::umask(027);
    const Outcome o = convertWav(in, path(QStringLiteral("new.wav")), pcm);
    ::umask(old);
    ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
    EXPECT_EQ(lstatOf(path(QStringLiteral("new.wav"))).st_mode & 0777, 0640u);
}

// An output put in place of a set-id file of another owner (or group) never carries the set-id bits:
// root converting over the user's program gets a program of root's that runs as nobody else.
TEST_F(OutputTargets, SetIdBitsGoWhereTheOwnerOrGroupChanges)
{
    const Pcm pcm{8000, 1, 16};
    const QString in = makeWav(QStringLiteral("in.wav"), pcm, 80);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        mode_t after;
    };
    const Case cases[] = {
        {"the user's", nobody->pw_uid, nobody->pw_gid, 06755, 0755},
        {"the user's, of root's group", nobody->pw_uid, 0, 06755, 0755},
        {"root's, of the user's group (kept)", 0, nobody->pw_gid, 06755, 06755},
        {"root's own", 0, 0, 06755, 06755},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = path(QStringLiteral("program%1.wav").arg(++n));
        ASSERT_TRUE(fixtures::writeFile(out, "old contents"));
        ASSERT_EQ(::chown(enc(out).constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(enc(out).constData(), c.mode), 0);
        const Outcome o = convertWav(in, out, pcm);
        ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
        const struct stat after = lstatOf(out);
        EXPECT_EQ(after.st_mode & 07777, c.after) << std::oct << (after.st_mode & 07777);
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_gid, c.group) << "the group is kept where the writer may give it";
    }
}

// A job's part file that nobody holds was left by a killed job, whatever output it was for and
// however new: a job holds a lock on its own from its making to its end. Only the user's own
// regular files of a job's part-file name, of that one name, are ever taken.
TEST_F(OutputTargets, UnheldPartFilesOfEveryOutputGoAndHeldOnesAndOthersStay)
{
    const Pcm pcm{8000, 1, 16};
    const QString in = makeWav(QStringLiteral("in.wav"), pcm, 80);
    const QString elsewhere = path(QStringLiteral("elsewhere.wav"));
    ASSERT_TRUE(fixtures::writeFile(elsewhere, "user's"));
    using components::PartFileTag;
    const QString tag = PartFileTag(0x00001f2e3d4c5b6a);
    const struct {
        QString name;
        bool swept;
        const char* make = "file";  // or "held", "link", "folder"
    } cases[] = {
        {".out.part-" + tag + ".wav", true},
        {".Joined_File-12-12-2026-10-11-12.part-" + PartFileTag(0x9a8b7c6d5e4f3a2b) + ".mp3", true},
        {".part-" + PartFileTag(0x0fe5a1b2c3d4e5f6) + ".wav", true},
        {".part-" + PartFileTag(0x0fe5a1b2c3d4e5f7), true},
        {".a.b.part-" + PartFileTag(0) + ".ogg", true},
        // The user's own files of names like those: nothing in them says this program made them.
        {".mix.part-deadbeef.wav", false},
        {".part-00000000.mp3", false},
        {".part-0123456789abcdef", false},
        {".mix.part-" + tag.left(12) + "0000.wav", false},
        {".a.b.part-123456789abcdef.ogg", false},
        {".mix.part-" + tag.toUpper() + ".wav", false},
        {".out.part-" + PartFileTag(0xabcdef0123456789) + ".wav", false, "held"},
        {".out.part-notes.txt", false},
        {".notes.part-1.txt", false},
        {".out.part-1f2e3d.wav", false},
        {"out.part-0123456789abcdef.wav", false},
        {".out.part-0123456789abcdef.wav.bak", false},
        {".out.part-0123456789ABCDEF.wav", false},
        {".out.recording-" + tag + ".wav", false},
        {".link.part-" + tag + ".wav", false, "link"},
        {".dir.part-" + tag + ".wav", false, "folder"},
        // A second name of the user's file: a job's part file only ever has one.
        {".hard.part-" + PartFileTag(0x1122334455667788) + ".wav", false, "hard link"},
    };
    std::vector<int> locks;
    for (const auto& c : cases) {
        const QString p = path(c.name);
        const QLatin1String make(c.make);
        if (make == QLatin1String("link")) {
            ASSERT_TRUE(QFile::link(elsewhere, p));
        } else if (make == QLatin1String("hard link")) {
            ASSERT_EQ(::link(enc(elsewhere).constData(), enc(p).constData()), 0);
        } else if (make == QLatin1String("folder")) {
            ASSERT_TRUE(QDir().mkpath(p));
        } else {
            ASSERT_TRUE(fixtures::writeFile(p, "x"));
        }
        if (make == QLatin1String("held")) {
            // A job still running (here, in another process's stead) keeps a lock on its part file.
            const int fd = ::open(enc(p).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }

    const Outcome o = convertWav(in, path(QStringLiteral("out.wav")), pcm);
    for (int fd : locks)
        ::close(fd);
    ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(path(c.name)) || QFileInfo(path(c.name)).isSymLink(), !c.swept) << qPrintable(c.name);
    EXPECT_EQ(fixtures::readFile(elsewhere), QByteArray("user's"));
}

// A recording's part file is the user's only copy of a take cut off by a kill: no sweep removes
// it, however old and unheld, whether a job or another recording writes the same name. Its name
// says whose it is.
TEST_F(OutputTargets, RecordingsPartFilesAreNeverSwept)
{
    const Pcm pcm{8000, 1, 16};
    const QString in = makeWav(QStringLiteral("in.wav"), pcm, 80);
    const QString take = path(QStringLiteral(".out.recording-1f2e3d.wav"));
    const QString shortTake = path(QStringLiteral(".recording-2a.wav"));
    const QString stale = path(QStringLiteral(".out.part-") + components::PartFileTag(0x00001f2e3d4c5b6a) + QStringLiteral(".wav"));
    for (const QString& p : {take, shortTake, stale}) {
        ASSERT_TRUE(fixtures::writeFile(p, "take"));
        ASSERT_TRUE(leftAnHourAgo(p));
    }
    const Outcome o = convertWav(in, path(QStringLiteral("out.wav")), pcm);
    ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
    EXPECT_FALSE(QFile::exists(stale));
    ASSERT_TRUE(fixtures::writeFile(stale, "job"));
    ASSERT_TRUE(leftAnHourAgo(stale));
    {
        components::OutputTarget recording;
        QString error;
        ASSERT_TRUE(recording.resolve(path(QStringLiteral("out.wav")), &error)) << qPrintable(error);
        ASSERT_TRUE(recording.createRecordingPartFile(&error)) << qPrintable(error);
        QString target;
        EXPECT_TRUE(components::IsRecordingPartFileName(QFileInfo(recording.partFile()).fileName(), &target));
        EXPECT_EQ(target, QStringLiteral("out.wav"));
        EXPECT_FALSE(QFile::exists(stale)) << "a recording sweeps what jobs left";
    }
    EXPECT_EQ(fixtures::readFile(take), QByteArray("take"));
    EXPECT_EQ(fixtures::readFile(shortTake), QByteArray("take"));

    struct Name {
        const char* name;
        bool recording;
        const char* target;
    } names[] = {
        {".take.recording-1f.wav", true, "take.wav"},
        {".a.b.recording-ff.wav", true, "a.b.wav"},
        {".noext.recording-0", true, "noext"},
        {".recording-ff.wav", true, ""},
        {".take.part-1f.wav", false, ""},
        {"take.recording-1f.wav", false, ""},
        {".take.recording-xyz.wav", false, ""},
        {".take.recording-.wav", false, ""},
    };
    for (const Name& n : names) {
        QString target = QStringLiteral("unchanged");
        EXPECT_EQ(components::IsRecordingPartFileName(QLatin1String(n.name), &target), n.recording) << n.name;
        if (n.recording) {
            EXPECT_EQ(target, QLatin1String(n.target)) << n.name;
        }
    }
    for (const char* target : {"take.wav", "a.b.wav", "x", "\u97f3\u697d.wav"}) {
        const QString t = QString::fromUtf8(target);
        QString back;
        EXPECT_TRUE(components::IsRecordingPartFileName(components::RecordingPartFileName(t, QStringLiteral("9a")), &back));
        EXPECT_EQ(back, t);
        EXPECT_TRUE(components::IsRecordingPartFileName(components::ShortRecordingPartFileName(t, QStringLiteral("9a"))));
        EXPECT_FALSE(components::IsRecordingPartFileName(components::PartFileName(t, QStringLiteral("9a"))));
        EXPECT_FALSE(components::IsRecordingPartFileName(components::ShortPartFileName(t, QStringLiteral("9a"))));
    }
}

// The driver is the program's own command-line front end; a signal must not leave its part file,
// nor a closed terminal (SIGHUP).
TEST_F(OutputTargets, ASignalMidConversionLeavesNoPartFile)
{
    const Pcm pcm{44100, 2, 16};
    const QString in = path(QStringLiteral("long.wav"));
    ASSERT_TRUE(fixtures::writeFile(in, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 240))));
    const QString outDir = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outDir));
    // The second name is as long as the file system takes: its part file has a short name.
    const QString longName = QString(83, QChar(0x97F3)) + QStringLiteral(".mp3");
    ASSERT_EQ(enc(longName).size(), 253);
    for (const auto& [sig, name] : {std::pair{SIGTERM, QStringLiteral("x.mp3")}, std::pair{SIGINT, QStringLiteral("x.mp3")},
                                    std::pair{SIGHUP, QStringLiteral("x.mp3")}, std::pair{SIGTERM, longName}}) {
        SCOPED_TRACE(sig);
        SCOPED_TRACE(name.toStdString());
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/engine-driver"),
                {QStringLiteral("convert"), in, QDir(outDir).filePath(name), QStringLiteral("mp3:128")});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (partFiles(outDir).isEmpty() && t.elapsed() < 20000 && p.state() == QProcess::Running)
            QThread::msleep(2);
        ASSERT_EQ(partFiles(outDir).size(), 1) << "the conversion never started writing";
        EXPECT_LE(enc(partFiles(outDir).first()).size(), std::max<qsizetype>(enc(name).size(), 32));
        QThread::msleep(50);  // well inside the encoding
        ASSERT_EQ(::kill(pid_t(p.processId()), sig), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "killed by the signal, as before";
        EXPECT_EQ(fixtures::folderEntries(outDir), QStringList());
    }
}

// Any name the file system takes is writable, by each job and each writer; the part file of a
// long name is no longer than the name itself, and nothing else is left beside the output.
TEST_F(OutputTargets, NamesAsLongAsTheFileSystemTakesAreWritten)
{
    const Pcm pcm{44100, 2, 16};
    const QString in = makeWav(QStringLiteral("in.wav"), pcm, 44100 / 2);
    const QByteArray expected = fixtures::pattern(pcm, 44100 / 2, 1);
    const QString outDir = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outDir));
    const QString ja = QString(QChar(0x97F3));  // three bytes in UTF-8
    struct Case {
        QString base;
        const char* ext;
    };
    const Case cases[] = {
        {ja.repeated(76), "wav"},    // 232 bytes: the length first reported
        {ja.repeated(83), "wav"},    // 253
        {QString(251, QLatin1Char('a')), "wav"},  // 255, the most a name can have
        {ja.repeated(83), "mp3"},
        {ja.repeated(83), "ogg"},
        {ja.repeated(82), "wma"},
    };
    for (const Case& c : cases) {
        const QString name = c.base + QLatin1Char('.') + QLatin1String(c.ext);
        SCOPED_TRACE(name.toStdString());
        ASSERT_LE(enc(name).size(), 255);
        const QString out = QDir(outDir).filePath(name);
        Outcome o;
        if (QLatin1String(c.ext) == QLatin1String("wav")) {
            o = convertWav(in, out, pcm);
        } else {
            auto converter = CreateAudioConverter();
            const long code = QLatin1String(c.ext) == QLatin1String("mp3") ? 3 : QLatin1String(c.ext) == QLatin1String("wma") ? 4 : 5;
            converter->OutputFormat(code);
            if (code == 3) {
                engine::Mp3FormatRecord mp3{};
                mp3.Bitrate = 128;
                mp3.SampleRate = 44100;
                mp3.Mode = engine::mp3JointStereo;
                mp3.WriteVBRTag = -1;
                converter->SetMp3Format(mp3);
            } else if (code == 4) {
                converter->SetWmaFormat({0, 0});
            } else {
                converter->SetOggFormat({0, 0, 40});
            }
            converter->InputFile(in);
            converter->OutputFile(out);
            o = await(*converter, [&] { converter->Start(); });
        }
        ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
        EXPECT_EQ(fixtures::folderEntries(outDir), QStringList{name});
        if (QLatin1String(c.ext) == QLatin1String("wav")) {
            const auto parsed = fixtures::parseWavFile(out);
            ASSERT_TRUE(parsed);
            EXPECT_TRUE(parsed->data == expected);
        } else {
            EXPECT_GT(QFileInfo(out).size(), 1000);
        }
        QFile::remove(out);
    }

    // The join writes through the same part file.
    const QString joined = QDir(outDir).filePath(ja.repeated(83) + QStringLiteral(".wav"));
    auto join = CreateAudioJoin();
    join->DestinationFormat(1);
    join->SetWavFormat(engine::WavFormatRecord{pcm.rate, int16_t(pcm.channels), int16_t(pcm.bits)});
    join->AddFile(in, -1, -1);
    join->AddFile(in, -1, -1);
    join->OutputFile(joined);
    const Outcome o = await(*join, [&] { join->Join(); });
    ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
    EXPECT_EQ(fixtures::folderEntries(outDir), QStringList{QFileInfo(joined).fileName()});
    const auto parsed = fixtures::parseWavFile(joined);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->data == expected + expected);
}

// A part file of a long name left by a killed job goes as the part files of other names do; a
// part file that another job holds stays.
TEST_F(OutputTargets, StaleShortPartFilesAreRemovedAndHeldOnesStay)
{
    const Pcm pcm{8000, 1, 16};
    const QString in = makeWav(QStringLiteral("in.wav"), pcm, 800);
    const QString outDir = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outDir));
    const QString stale = QDir(outDir).filePath(QStringLiteral(".part-") + components::PartFileTag(0x00001f2e3d4c5b6a) + QStringLiteral(".wav"));
    const QString held = QDir(outDir).filePath(QStringLiteral(".part-") + components::PartFileTag(0xabc) + QStringLiteral(".wav"));
    ASSERT_TRUE(fixtures::writeFile(stale, "x"));
    ASSERT_TRUE(fixtures::writeFile(held, "y"));
    ASSERT_TRUE(leftAnHourAgo(stale));
    ASSERT_TRUE(leftAnHourAgo(held));
    const int fd = ::open(enc(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const QString name = QString(83, QChar(0x97F3)) + QStringLiteral(".wav");
    const Outcome o = convertWav(in, QDir(outDir).filePath(name), pcm);
    ::close(fd);
    ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(held));
}

QString engineDriver() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/engine-driver"); }

// Waits until `folder` holds a part file other than those in `known`; its name, or empty.
QString awaitNewPartFile(const QString& folder, const QStringList& known, const QProcess* writer = nullptr)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && (!writer || writer->state() == QProcess::Running)) {
        for (const QString& name : partFiles(folder))
            if (!known.contains(name))
                return name;
        QThread::msleep(2);
    }
    return {};
}

// A job's folder renamed while it runs: the job cannot put its output where it was asked to, and
// it leaves nothing in the folder, wherever that now is.
TEST_F(OutputTargets, AJobWhoseFolderIsRenamedLeavesNoPartFileInIt)
{
    const Pcm pcm{44100, 2, 16};
    const QString in = path(QStringLiteral("long.wav"));
    ASSERT_TRUE(fixtures::writeFile(in, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 40))));
    for (const bool join : {true, false}) {
        SCOPED_TRACE(join ? "join" : "conversion");
        const QString folder = path(QStringLiteral("out"));
        const QString moved = path(join ? QStringLiteral("moved-join") : QStringLiteral("moved-conversion"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(fixtures::writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "the user's"));
        const QString out = QDir(folder).filePath(QStringLiteral("joined.mp3"));
        engine::Mp3FormatRecord mp3{};
        mp3.Bitrate = 128;
        mp3.SampleRate = 44100;
        mp3.Mode = engine::mp3JointStereo;
        auto joiner = CreateAudioJoin();
        auto converter = CreateAudioConverter();
        bool renamed = false;
        auto renameWhenWriting = [&] {
            // The part file is there once the job writes; the folder moves away under it.
            QElapsedTimer t;
            t.start();
            while (partFiles(folder).isEmpty() && t.elapsed() < 20000)
                QThread::msleep(1);
            renamed = !partFiles(folder).isEmpty() && QDir().rename(folder, moved);
        };
        Outcome o;
        if (join) {
            joiner->DestinationFormat(3);
            joiner->SetMp3Format(mp3);
            joiner->AddFile(in, -1, -1);
            joiner->AddFile(in, -1, -1);
            joiner->OutputFile(out);
            o = await(*joiner, [&] {
                joiner->Join();
                renameWhenWriting();
            });
        } else {
            converter->OutputFormat(3);
            converter->SetMp3Format(mp3);
            converter->InputFile(in);
            converter->OutputFile(out);
            o = await(*converter, [&] {
                converter->Start();
                renameWhenWriting();
            });
        }
        ASSERT_TRUE(renamed) << "the job never started writing";
        ASSERT_EQ(o.ends, QStringList{QStringLiteral("Error")});
        EXPECT_TRUE(o.text.contains(out)) << o.text.toStdString();
        EXPECT_EQ(fixtures::folderEntries(moved), QStringList{QStringLiteral("notes.txt")});
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

// Joins killed under the default time-stamped names leave part files of names that never come
// again; the next join into the folder takes them, whatever output they were for, and leaves the
// part file of a join that another process is still writing.
TEST_F(OutputTargets, PartFilesOfKilledJoinsGoWithTheNextJoinAndALiveJoinsStays)
{
    const Pcm pcm{44100, 2, 16};
    const QString in = path(QStringLiteral("long.wav"));
    ASSERT_TRUE(fixtures::writeFile(in, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 120))));
    const QString folder = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto startJoin = [&](QProcess& p, const QString& name) {
        p.start(engineDriver(), {QStringLiteral("join"), QDir(folder).filePath(name), QStringLiteral("mp3:128"), in, in});
        return p.waitForStarted();
    };

    // Three joins at once (each would sweep what an earlier one left), all killed mid-way.
    QStringList killed;
    QProcess joins[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(startJoin(joins[i], QStringLiteral("Joined_File-12-12-2026-10-00-0%1.mp3").arg(i + 1)));
        const QString part = awaitNewPartFile(folder, killed, &joins[i]);
        ASSERT_FALSE(part.isEmpty()) << "the join never started writing";
        killed << part;
    }
    for (QProcess& p : joins) {
        ASSERT_EQ(::kill(pid_t(p.processId()), SIGKILL), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
    }
    ASSERT_EQ(partFiles(folder).size(), 3) << "a kill -9 runs no clean-up";

    // A join still being written by another process: held still, so it is surely mid-way.
    QProcess live;
    ASSERT_TRUE(startJoin(live, QStringLiteral("Joined_File-12-12-2026-10-00-09.mp3")));
    const QString livePart = awaitNewPartFile(folder, killed, &live);
    ASSERT_FALSE(livePart.isEmpty());
    QThread::msleep(100);
    ASSERT_EQ(::kill(pid_t(live.processId()), SIGSTOP), 0);

    const QString next = QDir(folder).filePath(QStringLiteral("Joined_File-12-12-2026-10-05-00.wav"));
    auto join = CreateAudioJoin();
    join->DestinationFormat(1);
    join->SetWavFormat(engine::WavFormatRecord{8000, 1, 16});
    join->AddFile(makeWav(QStringLiteral("a.wav"), Pcm{8000, 1, 16}, 800), -1, -1);
    join->OutputFile(next);
    const Outcome o = await(*join, [&] { join->Join(); });
    const QStringList partsAfter = partFiles(folder);
    ::kill(pid_t(live.processId()), SIGCONT);
    ASSERT_EQ(o.ends, QStringList{QStringLiteral("Done")}) << o.text.toStdString();
    EXPECT_EQ(partsAfter, QStringList{livePart});

    // The live join goes on to its end as if nothing had happened.
    ASSERT_TRUE(live.waitForFinished(60000));
    EXPECT_EQ(live.exitCode(), 0) << live.readAllStandardError().toStdString();
    EXPECT_EQ(fixtures::folderEntries(folder),
              (QStringList{QStringLiteral("Joined_File-12-12-2026-10-00-09.mp3"), QStringLiteral("Joined_File-12-12-2026-10-05-00.wav")}));
}

// Two joins into one name at the same time, each started where no file stood, so nobody was
// asked about replacing one: the first to end puts its output in place, the other fails naming
// the file and leaves it as it is.
TEST_F(OutputTargets, TwoJoinsIntoOneNameAtOnceNeverReplaceOneAnother)
{
    const Pcm pcm{44100, 2, 16};
    const QString shortIn = path(QStringLiteral("short.wav"));
    const QString longIn = path(QStringLiteral("long.wav"));
    ASSERT_TRUE(fixtures::writeFile(shortIn, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 20))));
    ASSERT_TRUE(fixtures::writeFile(longIn, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 40))));
    // Where a file stood at the start, both replace that one file (the driver asks nothing),
    // and never each other's output.
    for (const bool stood : {false, true}) {
        SCOPED_TRACE(stood ? "a file stood at the name" : "nothing stood at the name");
        const QString folder = path(stood ? QStringLiteral("stood") : QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString out = QDir(folder).filePath(QStringLiteral("joined.mp3"));
        if (stood) {
            ASSERT_TRUE(fixtures::writeFile(out, "the old file"));
        }
        QProcess first, second;
        first.start(engineDriver(), {QStringLiteral("join"), out, QStringLiteral("mp3:128"), shortIn, shortIn});
        ASSERT_TRUE(first.waitForStarted());
        const QString firstPart = awaitNewPartFile(folder, {}, &first);
        ASSERT_FALSE(firstPart.isEmpty());
        // Held until the second has begun too: both began on what stood then.
        ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
        second.start(engineDriver(), {QStringLiteral("join"), out, QStringLiteral("mp3:128"), longIn, longIn});
        ASSERT_TRUE(second.waitForStarted());
        const QString secondPart = awaitNewPartFile(folder, {firstPart}, &second);
        ::kill(pid_t(first.processId()), SIGCONT);
        ASSERT_FALSE(secondPart.isEmpty());
        ASSERT_TRUE(first.waitForFinished(60000));
        ASSERT_TRUE(second.waitForFinished(60000));
        // Whichever ends first wins; the other fails, naming the file.
        ASSERT_EQ(first.exitCode() + second.exitCode(), 1) << first.exitCode() << " " << second.exitCode();
        QProcess& winner = first.exitCode() == 0 ? first : second;
        QProcess& loser = first.exitCode() == 0 ? second : first;
        const QString error = QString::fromUtf8(loser.readAllStandardError());
        EXPECT_TRUE(error.contains(QStringLiteral("'") + out + QStringLiteral("'")) && error.contains(QStringLiteral("appeared")))
            << error.toStdString();
        EXPECT_EQ(fixtures::folderEntries(folder), QStringList{QStringLiteral("joined.mp3")});
        // The file is the winner's join, whole: 40 s of the short source or 80 s of the long one.
        QProcess probe;
        probe.start(engineDriver(), {QStringLiteral("probe"), out});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QString facts = QString::fromUtf8(probe.readAllStandardOutput());
        const qsizetype at = facts.indexOf(QStringLiteral("duration_ms="));
        ASSERT_GE(at, 0) << facts.toStdString();
        const long ms = facts.mid(at + 12, facts.indexOf(QLatin1Char('\n'), at) - at - 12).toLong();
        EXPECT_NEAR(ms, &winner == &first ? 40000 : 80000, 100);
    }
}

// Whatever stood at the name when the job began is what the user was asked about: that is
// replaced; where nothing stood, a file that appears meanwhile is never replaced.
TEST_F(OutputTargets, OnlyWhatStoodAtTheNameWhenTheJobBeganIsReplaced)
{
    const struct {
        const char* what;
        const char* before;  // what stands at the name when the job begins: "" or "file"
        bool appears;        // a file of that name appears before the output is put in place
        bool placed;
    } cases[] = {
        {"nothing there", "", false, true},
        {"a file appeared meanwhile", "", true, false},
        {"a file there at the start", "file", false, true},
        // Another job's output, which nobody was asked about, now stands there.
        {"a file there at the start, replaced meanwhile", "file", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir here;
        const QString out = here.filePath(QStringLiteral("joined.wav"));
        if (QLatin1String(c.before) == QLatin1String("file")) {
            ASSERT_TRUE(fixtures::writeFile(out, "asked about"));
        }
        components::OutputTarget target;
        QString error;
        ASSERT_TRUE(target.resolve(out, &error)) << qPrintable(error);
        ASSERT_TRUE(target.createPartFile(&error)) << qPrintable(error);
        ASSERT_TRUE(fixtures::writeFile(target.partFile(), "the output"));
        if (c.appears) {
            QFile::remove(out);
            ASSERT_TRUE(fixtures::writeFile(out, "another job's"));
        }
        const bool placed = target.commitAsAsked(&error);
        EXPECT_EQ(placed, c.placed) << qPrintable(error);
        EXPECT_EQ(fixtures::readFile(out), placed ? QByteArray("the output") : QByteArray("another job's"));
        if (!placed) {
            EXPECT_TRUE(error.contains(QStringLiteral("appeared"))) << qPrintable(error);
            target.discard();
        }
        EXPECT_EQ(partFiles(here.path()), QStringList());
    }
}

// The folder a part file was made in is where its output goes, or nowhere: moved away while the
// file is written, or with a link to another folder put at its path, the job's output replaces
// nothing in the other folder; a recording, the user's only copy of a take, is kept in the
// folder wherever it now is.
TEST_F(OutputTargets, AnOutputGoesOnlyIntoTheFolderItsPartFileWasMadeIn)
{
    const struct {
        const char* what;
        bool recording;
        bool link;  // a link to the other folder is put where the folder stood
    } cases[] = {
        {"job, folder moved", false, false},
        {"job, folder moved and a link put in its place", false, true},
        {"recording, folder moved", true, false},
        {"recording, folder moved and a link put in its place", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir here;
        const QString folder = here.filePath(QStringLiteral("out"));
        const QString moved = here.filePath(QStringLiteral("moved"));
        const QString other = here.filePath(QStringLiteral("other"));
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(other));
        const QString out = QDir(folder).filePath(QStringLiteral("joined.wav"));
        ASSERT_TRUE(fixtures::writeFile(out, "asked about"));
        ASSERT_TRUE(fixtures::writeFile(QDir(other).filePath(QStringLiteral("joined.wav")), "never asked about"));
        components::OutputTarget target;
        QString error;
        ASSERT_TRUE(target.resolve(out, &error)) << qPrintable(error);
        ASSERT_TRUE(c.recording ? target.createRecordingPartFile(&error) : target.createPartFile(&error)) << qPrintable(error);
        ASSERT_TRUE(fixtures::writeFile(target.partFile(), "the output"));
        ASSERT_TRUE(QDir().rename(folder, moved));
        if (c.link) {
            ASSERT_TRUE(QFile::link(other, folder));
        }
        const bool placed = c.recording ? target.commit(&error) : target.commitAsAsked(&error);
        EXPECT_EQ(placed, c.recording) << qPrintable(error);
        target.discard();
        EXPECT_EQ(fixtures::readFile(QDir(other).filePath(QStringLiteral("joined.wav"))), QByteArray("never asked about"));
        EXPECT_EQ(fixtures::readFile(QDir(moved).filePath(QStringLiteral("joined.wav"))),
                  c.recording ? QByteArray("the output") : QByteArray("asked about"));
        EXPECT_EQ(fixtures::folderEntries(moved), QStringList{QStringLiteral("joined.wav")});
        EXPECT_EQ(fixtures::folderEntries(other), QStringList{QStringLiteral("joined.wav")});
    }
}

// A small file system of our own to fill; needs the right to mount one (root).
class FullDisk : public OutputTargets {
protected:
    void SetUp() override
    {
        mountPoint = path(QStringLiteral("small"));
        disk.emplace(mountPoint, "96k");
        if (!disk->mounted())
            GTEST_SKIP() << disk->refusal();
    }
    QString mountPoint;
    std::optional<smalldisk::SmallDisk> disk;
};

TEST_F(FullDisk, EveryWriterNamesTheCauseAndTheOldFileStays)
{
    const Pcm pcm{44100, 2, 16};
    const QString in = path(QStringLiteral("in.wav"));
    ASSERT_TRUE(fixtures::writeFile(in, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 20))));
    struct Format {
        const char* name;
        long code;
        std::function<void(cAudioConverter&)> set;
    };
    engine::Mp3FormatRecord mp3{};
    mp3.Bitrate = 320;
    mp3.SampleRate = 44100;
    mp3.Quality = 7;
    mp3.Mode = engine::mp3JointStereo;
    mp3.WriteVBRTag = -1;
    const Format formats[] = {
        {"wav", 1, [](cAudioConverter& c) { c.SetWavFormat({44100, 2, 16}); }},
        {"wav", 2, [](cAudioConverter& c) { c.SetAcmFormat(QStringLiteral("IMA ADPCM"), QStringLiteral("44,100 kHz, 4 Bit, Stereo")); }},
        {"mp3", 3, [&](cAudioConverter& c) { c.SetMp3Format(mp3); }},
        {"wma", 4, [](cAudioConverter& c) { c.SetWmaFormat({0, 0}); }},
        {"ogg", 5, [](cAudioConverter& c) { c.SetOggFormat({0, 0, 100}); }},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.code);
        const QString out = QDir(mountPoint).filePath(QStringLiteral("out.") + QLatin1String(f.name));
        ASSERT_TRUE(fixtures::writeFile(out, "the old file"));
        auto converter = CreateAudioConverter();
        converter->OutputFormat(f.code);
        f.set(*converter);
        converter->InputFile(in);
        converter->OutputFile(out);
        const Outcome o = await(*converter, [&] { converter->Start(); });
        ASSERT_EQ(o.ends, QStringList{QStringLiteral("Error")});
        EXPECT_EQ(o.code, 3);
        EXPECT_TRUE(o.text.contains(QStringLiteral("No space left on device"))) << o.text.toStdString();
        EXPECT_TRUE(o.text.contains(out)) << o.text.toStdString();
        EXPECT_EQ(fixtures::readFile(out), QByteArray("the old file"));
        EXPECT_EQ(partFiles(mountPoint), QStringList());
        QFile::remove(out);
    }
}

TEST_F(OutputTargets, RangesOutsideTheSourceAreAnswered)
{
    const Pcm pcm{8000, 1, 16};
    const QString in = makeWav(QStringLiteral("three-seconds.wav"), pcm, 8000 * 3);
    const QString out = path(QStringLiteral("out.wav"));
    struct Case {
        long start, length;
        const char* says;
    };
    const Case cases[] = {
        {3, -1, "past the end"},  // starts exactly at the end
        {10, 2, "past the end"},
        {-5, 1, "not valid"},
        {0, -2, "not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.length);
        const Outcome o = convertWav(in, out, pcm, c.start, c.length);
        ASSERT_EQ(o.ends, QStringList{QStringLiteral("Error")});
        EXPECT_TRUE(o.text.contains(in)) << o.text.toStdString();
        EXPECT_TRUE(o.text.contains(QLatin1String(c.says))) << o.text.toStdString();
        EXPECT_TRUE(o.text.contains(QStringLiteral("range"))) << o.text.toStdString();
        EXPECT_FALSE(QFile::exists(out));

        // The join answers the same way, even when the bad range is not the first item.
        auto join = CreateAudioJoin();
        join->DestinationFormat(1);
        join->SetWavFormat({8000, 1, 16});
        join->AddFile(in, -1, -1);
        join->AddFile(in, c.start, c.length);
        join->OutputFile(out);
        const Outcome j = await(*join, [&] { join->Join(); });
        ASSERT_EQ(j.ends, QStringList{QStringLiteral("Error")});
        EXPECT_TRUE(j.text.contains(in)) << j.text.toStdString();
        EXPECT_TRUE(j.text.contains(QLatin1String(c.says))) << j.text.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // The last whole second is still inside.
    const Outcome last = convertWav(in, out, pcm, 2, -1);
    ASSERT_EQ(last.ends, QStringList{QStringLiteral("Done")}) << last.text.toStdString();
    EXPECT_EQ(fixtures::parseWavFile(out)->data.size(), 8000 * 2);
}

constexpr const char* kKeptTakeVariable = "QM_KEPT_TAKE";
constexpr const char* kKeptBytesVariable = "QM_KEPT_TAKE_BYTES";

// The child: a recording's part file kept on a signal, holding its header and the given number
// of sample bytes (16-bit stereo), with no drain of its own: the signal handler finishes it
// itself, as it does when a drain never ends or a second signal comes.
TEST(KeptPartFileChild, WaitsForTheSignal)
{
    const QString take = qEnvironmentVariable(kKeptTakeVariable);
    if (take.isEmpty())
        GTEST_SKIP() << "started by OutputTargets only";
    const Pcm pcm{44100, 2, 16};
    components::OutputTarget target;
    QString error;
    ASSERT_TRUE(target.resolve(take, &error)) << qPrintable(error);
    ASSERT_TRUE(target.createRecordingPartFile(&error)) << qPrintable(error);
    const QByteArray header = fixtures::wavBytes(pcm, QByteArray());
    const QByteArray samples = fixtures::pattern(pcm, 4, 7).left(qEnvironmentVariableIntValue(kKeptBytesVariable));
    {
        QFile part(target.heldPartFile());
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        ASSERT_EQ(part.write(header + samples), header.size() + samples.size());
    }
    target.keepWavOnSignal(header, pcm.channels * pcm.bits / 8);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QThread::sleep(30);
    FAIL() << "no signal came";
}

// The signal handler's own finish of a take: what it holds is put over the file at the name,
// but a take of no whole frame is no take: it goes, and the file that stood there stays.
TEST_F(OutputTargets, ASignalPutsATakeInPlaceOnlyWhereItHoldsAWholeFrame)
{
    const Pcm pcm{44100, 2, 16};
    const QByteArray earlier = fixtures::wavBytes(pcm, fixtures::pattern(pcm, 22050, 3));
    const struct {
        int bytes;
        qint64 frames;  // the take's, where it is put in place
    } cases[] = {{0, 0}, {3, 0}, {8, 2}, {11, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString folder = path(QStringLiteral("kept-%1").arg(c.bytes));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString take = folder + QStringLiteral("/take.wav");
        ASSERT_TRUE(fixtures::writeFile(take, earlier));
        ASSERT_EQ(::chmod(enc(take).constData(), 0640), 0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kKeptTakeVariable), take);
        env.insert(QLatin1String(kKeptBytesVariable), QString::number(c.bytes));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KeptPartFileChild.*")});
        ASSERT_TRUE(child.waitForStarted(5000));
        // The signal ends the child before it can remove its own folders: they go with the case.
        const auto ended = qScopeGuard([&child, pid = child.processId()] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(10000);
            }
            for (const QString& root : testenv::rootsOf(pid))
                QDir(root).removeRecursively();
        });
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("ready\n") && t.elapsed() < 20000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ready\n")) << out.constData() << child.readAllStandardError().constData();
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";

        EXPECT_EQ(fixtures::folderEntries(folder), QStringList{QStringLiteral("take.wav")}) << "no part file is left";
        if (c.frames == 0) {
            EXPECT_EQ(fixtures::readFile(take), earlier) << "the file that stood there stays as it was";
            continue;
        }
        const auto wav = fixtures::parseWavFile(take);
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->data, fixtures::pattern(pcm, 4, 7).left(int(c.frames * 4)));
        EXPECT_EQ(fixtures::readFile(take).size(), 44 + c.frames * 4) << "a frame cut short goes";
        EXPECT_EQ(lstatOf(take).st_mode & 07777, 0640u) << "the take keeps the mode of the file it replaced";
    }
}

// A part file that cannot be made where a link led: the refusal names the file the link leads
// to and the folder that refused, not only the link the user chose; at a plain name it is the
// system's reason, as before. As an ordinary user, for whom the folder's mode counts.
TEST_F(OutputTargets, AFolderThatRefusesThePartFileIsNamedWhereALinkLedThere)
{
    // Folders the user can reach: the test's own is root's and closed to others.
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/qm-linked-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    const QString locked = base.filePath(QStringLiteral("locked")), open = base.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QDir().mkpath(open));
    const QString file = locked + QStringLiteral("/take.wav"), link = open + QStringLiteral("/link.wav");
    ASSERT_TRUE(fixtures::writeFile(file, "earlier"));
    ASSERT_TRUE(QFile::link(file, link));
    for (const auto& [p, mode] : {std::pair{base.path(), 0755}, std::pair{locked, 0755}, std::pair{open, 0777}, std::pair{file, 0666}})
        ASSERT_EQ(::chmod(enc(p).constData(), mode_t(mode)), 0) << qPrintable(p);
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    const QString canonicalFile = QFileInfo(file).canonicalFilePath(), canonicalFolder = QFileInfo(locked).canonicalFilePath();
    const struct {
        QString output;
        QString said;
    } cases[] = {
        {link, QStringLiteral("Cannot write the file '") + link + QStringLiteral("': it is a link to the file '") + canonicalFile +
                   QStringLiteral("', and no file can be made in its folder '") + canonicalFolder + QStringLiteral("': ") + denied},
        {file, QStringLiteral("Cannot write the file '") + file + QStringLiteral("': ") + denied},
    };
    const OrdinaryUser user;
    if (!user.active())
        GTEST_SKIP() << "no ordinary user to become";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        components::OutputTarget target;
        QString error;
        ASSERT_TRUE(target.resolve(c.output, &error)) << qPrintable(error);
        EXPECT_FALSE(target.createPartFile(&error));
        EXPECT_EQ(components::WriteError(c.output, error), c.said);
        EXPECT_EQ(fixtures::readFile(file), QByteArray("earlier"));
    }
}


// A file the user made read-only is one the user may not write: an output refuses it with the
// system's reason, as the program's writer of whole files does, instead of renaming a new file
// over it because its folder is writable.
TEST_F(OutputTargets, AFileTheUserMayNotWriteIsNotReplaced)
{
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/qm-readonly-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(enc(base.path()).constData(), 0777), 0);
    const QString file = base.filePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(fixtures::writeFile(file, "earlier"));
    ASSERT_TRUE(OrdinaryUser::giveToUser(file));
    ASSERT_EQ(::chmod(enc(file).constData(), 0444), 0);
    const OrdinaryUser user;
    if (!user.active())
        GTEST_SKIP() << "no ordinary user to become";
    components::OutputTarget target;
    QString error;
    const bool written = target.resolve(file, &error) && target.createPartFile(&error) && target.commit(&error);
    EXPECT_FALSE(written) << "a read-only file was replaced";
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << qPrintable(error);
    EXPECT_EQ(fixtures::readFile(file), QByteArray("earlier"));
}

}  // namespace
