// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A log-out (SIGTERM) or Ctrl+C (SIGINT) while the recorder records: the program, started through
// its own start-up in a child process, ends with the take in place as a valid WAV file, as soon
// during a session's second take as during its first; a take of no sound is no take, and the
// file that stood at its name stays as it was.
#include "components/cWave.h"
#include "foundation/mdlMain.h"
#include "mainwindow/FrmMain.h"
#include "recording/FrmMicRecorder.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/sound/RecorderChild.h"
#include "tests/sound/RecorderStartup.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/sound/Takes.h"
#include "tests/support/PulseServer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kTakeVariable = "QM_RECORDER_SIGNAL_TAKE";
constexpr const char* kTakesBeforeVariable = "QM_RECORDER_SIGNAL_TAKES_BEFORE";

// The child: the program as started by the user, recording until a signal ends it.
class RecorderSignalChild : public CommandsFixture {};

TEST_F(RecorderSignalChild, RecordsUntilASignalEndsTheProcess)
{
    const QString take = qEnvironmentVariable(kTakeVariable);
    if (take.isEmpty())
        GTEST_SKIP() << "started by RecorderSignal only";
    box.answer(platform::vbYes);  // to the question whether to record over a file there
    takes::recordInThisProgramUntilEnded(take, qEnvironmentVariableIntValue(kTakesBeforeVariable));
    if (HasFatalFailure())
        return;
    FAIL() << "the recorder closed before the signal came";
}

TEST(RecorderSignal, TermOrIntWhileRecordingLeavesTheTake)
{
    QString error;
    PulseServer* server = PulseServer::Shared(&error);
    ASSERT_TRUE(server) << qPrintable(error);
    const qint64 fed = 3 * PulseServer::kRate;
    const QByteArray earlier = soundfx::wavHeader(PulseServer::kRate, 2, 16, 22050 * 4) + soundfx::countingPcm(22050);
    const struct {
        int sig;
        int takesBefore;
        qint64 frames;  // fed to the take; none: the input gives not one sample
        bool earlier;   // a take of 22,050 frames stands at the name
    } cases[] = {{SIGTERM, 0, fed, false}, {SIGINT, 0, fed, false}, {SIGTERM, 1, fed, false},
                 {SIGTERM, 0, 0, true},    {SIGINT, 0, 0, false}};
    for (const auto& c : cases) {
        const int sig = c.sig;
        SCOPED_TRACE(std::to_string(sig) + " during take " + std::to_string(c.takesBefore + 1) + ", " +
                     std::to_string(c.frames) + " frames fed" + (c.earlier ? " over an earlier take" : ""));
        const QString dir = server->folder() + QStringLiteral("/signal-%1-%2-%3").arg(sig).arg(c.takesBefore).arg(c.frames);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString take = dir + QStringLiteral("/take.wav");
        if (c.earlier) {
            ASSERT_TRUE(soundfx::writeFile(take, earlier));
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kTakeVariable), take);
        env.insert(QLatin1String(kTakesBeforeVariable), QString::number(c.takesBefore));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=RecorderSignalChild.*")});
        ASSERT_TRUE(child.waitForStarted(5000));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("recording\n") && t.elapsed() < 30000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("recording\n")) << out.constData() << child.readAllStandardError().constData();
        QTest::qWait(300);  // the stream is connected before the first fed sample
        if (c.frames > 0) {
            // Seconds of sound, the signal soon after the last of it has reached the server: the
            // take holds every frame, the last ones too (not only what had reached the file).
            server->feedSource(soundfx::countingPcm(c.frames));
            ASSERT_TRUE(server->waitFed(20000));
            QTest::qWait(300);
        } else {
            QTest::qWait(1500);
        }

        QElapsedTimer ending;
        ending.start();
        ASSERT_EQ(::kill(pid_t(child.processId()), sig), 0);
        ASSERT_TRUE(child.waitForFinished(10000));
        // The take is whole within milliseconds; nothing holds the process after it (a log-out
        // waits for it). Generous against a loaded machine, far below the drain's own limit.
        EXPECT_LT(ending.elapsed(), 1000) << "the program ended only after " << ending.elapsed() << " ms";
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";

        if (c.frames > 0) {
            EXPECT_TRUE(takes::holdsCountedFrames(take, c.frames));
        } else if (c.earlier) {
            QFile file(take);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), earlier) << "the earlier take stays as it was";
        }
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("take")),
                  c.frames > 0 || c.earlier ? QStringList{QStringLiteral("take.wav")} : QStringList());
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

}  // namespace
