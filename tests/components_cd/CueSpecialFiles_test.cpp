// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cd/CueSheet.h"
#include "tests/components/WavFixtures.h"
#include "tests/support/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using specialfiles::finishesInTime;
using specialfiles::SpecialFiles;

// The one audio track every sheet here declares; only the FILE line placed before it changes from
// test to test.
const QByteArray kTrack = " TRACK 01 AUDIO\n  INDEX 01 00:00:00\n";

// Builds a one-track sheet whose FILE line names dataFile in the local 8-bit encoding QFile uses
// for paths, so the name in the sheet matches the bytes on disk.
QByteArray sheetNaming(const QString& dataFile) { return "FILE \"" + QFile::encodeName(dataFile) + "\" BINARY\n" + kTrack; }

TEST(CueSpecialFiles, ADataFileThatIsNoRegularFileIsRefusedForWhatItIs)
{
    QTemporaryDir dir;
    const SpecialFiles special(dir.path(), QStringLiteral("data"), QStringLiteral("bin"));
    // Each special kind the fixture makes is named in turn by its bare file name, so the reader
    // must find it beside the sheet; the same disc.cue is rewritten on every pass.
    for (const specialfiles::Special& s : special.all) {
        const QString name = QFileInfo(s.path).fileName();
        const QString sheet = dir.filePath(QStringLiteral("disc.cue"));
        ASSERT_TRUE(fixtures::writeFile(sheet, sheetNaming(name)));
        QString why;
        // Starts true so that a read which never assigns, such as one still blocked on the FIFO,
        // cannot pass the check below.
        bool read = true;
        // The read runs under finishesInTime, given the FIFO, so a reader that opens the special
        // file and waits on it is reported for this kind instead of hanging the test.
        EXPECT_TRUE(finishesInTime([&] { read = cd::ReadCueSheet(sheet, nullptr, &why); }, special.fifo)) << s.kind;
        EXPECT_FALSE(read) << s.kind;
        EXPECT_EQ(why, QStringLiteral("its data file '%1' is not a regular file (%2).").arg(name, QLatin1String(s.kind))) << why.toStdString();
    }
}

TEST(CueSpecialFiles, ASheetThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const SpecialFiles special(dir.path(), QStringLiteral("disc"), QStringLiteral("cue"));
    for (const specialfiles::Special& s : special.all) {
        QString why;
        bool read = true;
        // Here the sheet itself is the special file: it must be refused for what it is, before any
        // of it is read.
        EXPECT_TRUE(finishesInTime([&] { read = cd::ReadCueSheet(s.path, nullptr, &why); }, special.fifo)) << s.kind;
        EXPECT_FALSE(read) << s.kind;
        EXPECT_EQ(why, QStringLiteral("it is not a regular file (%1).").arg(QLatin1String(s.kind)));
    }
}

TEST(CueSpecialFiles, ADataFileNamedInBytesThatAreNotUtf8IsRefusedForThatNotAsMissing)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The file is written under a plain name and then renamed at the byte level with ::rename, so
    // the name on disk holds exactly the non-UTF-8 byte, which a QString path could not be relied
    // on to keep.
    const QByteArray ok = folder + "/ok.bin", odd = folder + "/d\xe9mo.bin";
    // Ten raw sectors of 2352 bytes: the file exists and has a sector-sized length, so only its
    // name can be at fault.
    ASSERT_TRUE(fixtures::writeFile(QFile::decodeName(ok), QByteArray(2352 * 10, '\0')));
    ASSERT_EQ(::rename(ok.constData(), odd.constData()), 0);
    const QString sheet = dir.filePath(QStringLiteral("disc.cue"));
    // The sheet names it in the same bytes, as a tool of an 8-bit code page writes it.
    ASSERT_TRUE(fixtures::writeFile(sheet, "FILE \"d\xe9mo.bin\" BINARY\n" + kTrack));
    QString why;
    EXPECT_FALSE(cd::ReadCueSheet(sheet, nullptr, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("not valid UTF-8"))) << why.toStdString();
    // The file is there under those bytes, so calling it missing would blame the wrong thing.
    EXPECT_FALSE(why.contains(QStringLiteral("missing"))) << why.toStdString();
}

// Burning a FIFO as an audio track: refused at once, the image left unwritten.
TEST(CueSpecialFiles, BurningASpecialFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const SpecialFiles special(dir.path());
    for (const specialfiles::Special& s : special.all) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The driver gets one drive, an image at disc.cue in the temporary folder; a burn that got
        // under way would leave disc.bin beside it, which the last check rules out.
        env.insert(QStringLiteral("QUILLMERE_DRIVES"), dir.filePath(QStringLiteral("disc.cue")));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/cd-driver"),
                {QStringLiteral("burn-audio"), QStringLiteral("D"), s.path});
        // One that waits on the file never ends; a sanitizer build on a busy machine may take
        // many seconds just to start and refuse it.
        const bool ended = p.waitForFinished(60000);
        EXPECT_TRUE(ended) << "cd-driver waited on " << s.kind;
        // A driver still running is killed and reaped so the QProcess is not destroyed with its
        // child alive and the loop can go on to the next kind.
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        const QString out = QString::fromUtf8(p.readAll());
        // A refusal must end with exit code 1 and, in the merged output, the same "not a regular
        // file" wording the sheet reader uses.
        EXPECT_EQ(p.exitCode(), 1) << s.kind;
        EXPECT_TRUE(out.contains(QStringLiteral("is not a regular file (%1)").arg(QLatin1String(s.kind)))) << out.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("disc.bin")))) << s.kind;
    }
}

}  // namespace
