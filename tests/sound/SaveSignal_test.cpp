// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A signal at the moment a save's part file has just been made, before its writer opens it: the
// recorder's take, the speech window's file and the editor's selection, each saved in a child
// process whose saving thread is held there (ptrace) while another thread handles the signal.
// The process ends leaving nothing beside the user's earlier file, which stays as it was.
#include "components/cAudioEditor.h"
#include "components/cWave.h"
#include "components/cWaveTTS.h"
#include "tests/sound/SignalledSave.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/sound/Takes.h"
#include "tests/support/HeldThreads.h"
#include "tests/support/PulseServer.h"
#include "tests/support/WavBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <sys/syscall.h>

namespace {

constexpr const char* kWriterVariable = "QM_SAVE_SIGNAL_WRITER";
constexpr const char* kOutputVariable = "QM_SAVE_SIGNAL_OUTPUT";
const QByteArray kEarlier = QByteArrayLiteral("the user's earlier file, not to be touched");

// The save of `writer` into `output` on this (the main) thread; the source of the editor's
// selection is source.wav beside it.
void saveWith(const QString& writer, const QString& output)
{
    if (writer == QLatin1String("speech")) {
        const std::unique_ptr<cWaveTTS> speech = CreateWaveTTS();
        speech->SpeakToFile(QStringLiteral("Quiet rivers carry seven small boats home."), output);
    } else if (writer == QLatin1String("editor")) {
        const std::unique_ptr<cAudioEditor> editor(CreateAudioEditor());
        QSignalSpy shown(editor.get(), &cAudioEditor::FileInfo);
        const QString source = QFileInfo(output).absolutePath() + QStringLiteral("/source.wav");
        ASSERT_EQ(editor->Load(source), 0);
        ASSERT_TRUE(shown.wait(5000));
        editor->SaveSource(source);
        editor->SaveOutput(output);
        editor->SelectionStart(0);
        editor->SelectionLength(1000);
        editor->Save();
    } else {
        const std::unique_ptr<cWave> wave = CreateWave();
        long device = takes::deviceNumber(*wave, cWave::KindInput, PulseServer::kPipeSource);
        ASSERT_GE(device, 0) << "the pipe source is not listed";
        cWave::WaveFormatEx format;
        format.nChannels = 2;
        format.nSamplesPerSec = PulseServer::kRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
        wave->RecordStart(device, output, format, 1600);
    }
}

// The child: saves once, with a thread of no work beside the saving one to take the signal.
TEST(SaveSignalChild, SavesUntilASignalEndsTheProcess)
{
    const QString writer = qEnvironmentVariable(kWriterVariable);
    if (writer.isEmpty())
        GTEST_SKIP() << "started by SaveSignal only";
    {
        const signalledsave::Bystander bystander;
        saveWith(writer, qEnvironmentVariable(kOutputVariable));
    }
    if (!HasFatalFailure())
        FAIL() << "the save went on after the signal";
}

TEST(SaveSignal, ASignalAsThePartFileIsMadeLeavesNothingAndTheEarlierFileAsItWas)
{
    QString error;
    PulseServer* server = PulseServer::Shared(&error);
    ASSERT_TRUE(server) << qPrintable(error);
    // The moments: the part file just made and being locked, or its writer opening it.
    for (const bool atOpen : {false, true})
        for (const char* writer : {"speech", "editor", "recorder"})
            for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
                SCOPED_TRACE(std::string(writer) + " " + std::to_string(sig) + (atOpen ? " at the open" : " at the lock"));
                const QString dir = server->folder() + QStringLiteral("/save-signal-%1-%2-%3").arg(QLatin1String(writer)).arg(sig).arg(atOpen);
                ASSERT_TRUE(QDir().mkpath(dir));
                const QString output = dir + QStringLiteral("/out.wav");
                ASSERT_TRUE(soundfx::writeFile(output, kEarlier));
                const QByteArray sound = wavbytes::noise(44100 * 4 * 2, 7);
                ASSERT_TRUE(soundfx::writeFile(dir + QStringLiteral("/source.wav"), soundfx::wavHeader(44100, 2, 16, sound.size()) + sound));

                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QLatin1String(kWriterVariable), QLatin1String(writer));
                env.insert(QLatin1String(kOutputVariable), output);
                child.setProcessEnvironment(env);
                child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SaveSignalChild.*")});
                ASSERT_TRUE(child.waitForStarted(5000));
                const pid_t pid = pid_t(child.processId());
                heldthreads::Held save(pid);
                ASSERT_TRUE(save.ok());
                // The part file made and being locked, which is the first the save does with it; its
                // writer's open is the next file the save opens.
                ASSERT_TRUE(save.runTo([&](const heldthreads::Call& c) {
                    return c.op == PTRACE_SYSCALL_INFO_ENTRY && c.entry.nr == SYS_flock &&
                           heldthreads::FileOf(pid, long(c.entry.args[0])).startsWith(QLatin1String(".out."));
                })) << "the save ended before it made its part file: " << child.readAll().constData();
                if (atOpen) {
                    ASSERT_TRUE(save.runToEntryOf(SYS_openat));
                }
                // The save goes on meanwhile, as far as it gets while the handler is held at its
                // last step: it opens its part file, or finds it gone and would make another.
                ASSERT_TRUE(signalledsave::endWhileHeld(pid, save, sig));
                ASSERT_TRUE(child.waitForFinished(20000));
                EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";
                EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(),
                          "out.wav source.wav");
                QFile earlier(output);
                ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
                EXPECT_EQ(earlier.readAll(), kEarlier);
            }
}

}  // namespace
