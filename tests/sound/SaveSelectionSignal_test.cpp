// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A signal at each step of the editor's Save Selection As over an earlier file, after the Yes to
// its question: the save runs in a child process through the window's toolbar button, its thread
// held at the step (ptrace) while another thread handles the signal, and goes on as far as it
// gets while the handler is held at its last step. The process ends leaving no part file; the
// earlier file stays as it was unless the save had put the selection in its place.
#include "components/cAudioEditor.h"
#include "mainwindow/cToolbar.h"
#include "recording/FrmAudioEditor.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/sound/SignalledSave.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/HeldThreads.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Printers.h"
#include "tests/support/SaveRace.h"
#include "tests/support/WavBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>

#include <functional>
#include <string>

namespace {

constexpr const char* kOutputVariable = "QM_SAVE_SELECTION_SIGNAL_OUTPUT";
const QByteArray kEarlier = QByteArrayLiteral("the user's earlier file, not to be touched");
constexpr int kRate = 44100;
constexpr qint64 kFrom = kRate, kTo = 3 * kRate;  // the selection, in frames of 4 bytes

// The source beside `output`: four seconds of 16-bit stereo noise.
QByteArray sourceSound() { return wavbytes::noise(4 * kRate * 4, 11); }

class SaveSelectionSignalChild : public CommandsFixture {};

// The child: selects seconds 1 to 3 of source.wav and saves them over the earlier file through
// the toolbar's "Save Selection As", the dialog choosing that file and the question answered Yes.
TEST_F(SaveSelectionSignalChild, SavesUntilASignalEndsTheProcess)
{
    const QString output = qEnvironmentVariable(kOutputVariable);
    if (output.isEmpty())
        GTEST_SKIP() << "started by SaveSelectionSignal only";
    const signalledsave::Bystander bystander;
    const QString source = QFileInfo(output).absolutePath() + QStringLiteral("/source.wav");
    g_lAppIncEditor = 1;
    FrmAudioEditor* e = g_frmAudioEditor.get();
    QSignalSpy shown(e->cAudioEditor1, &cAudioEditor::FileInfo);
    e->txtWavFile(source);
    e->LoadEditorFile(source);
    ASSERT_TRUE(shown.wait(5000));
    QSignalSpy selected(e->cAudioEditor1, &cAudioEditor::SelectionChanged);
    e->cAudioEditor1->Select(kFrom, kTo);
    ASSERT_TRUE(selected.wait(5000));
    dialogs.saveAs(output);
    box.answer(platform::vbYes);
    e->tlbrList->Click(e->tlbrList->ButtonIndex(QStringLiteral("Save Selection")));
    if (!HasFatalFailure())
        FAIL() << "the save went on after the signal";
}

// Where the saving thread is held: the stop at a system call for which `at` says yes.
struct Moment {
    const char* name;
    std::function<bool(pid_t, const heldthreads::Call&)> at;
    bool selectionInPlace;  // the save put the selection at the name before the signal
};

bool isPartFile(const QByteArray& name) { return name.startsWith(".out.part-"); }
bool onPartFile(pid_t pid, const heldthreads::Call& c) { return isPartFile(heldthreads::FileOf(pid, long(c.entry.args[0])).toUtf8()); }

std::vector<Moment> moments()
{
    using heldthreads::Call;
    using heldthreads::TextAt;
    using heldthreads::Entering;
    return {
        {"the part file made", [](pid_t pid, const Call& c) {
             return Entering(c, SYS_openat) && (c.entry.args[2] & O_CREAT) && isPartFile(TextAt(pid, c.entry.args[1]));
         }, false},
        {"its lock taken", [](pid_t pid, const Call& c) { return Entering(c, SYS_flock) && onPartFile(pid, c); }, false},
        {"its writer opening it", [](pid_t pid, const Call& c) {
             return Entering(c, SYS_openat) && TextAt(pid, c.entry.args[1]).startsWith("/proc/self/fd/");
         }, false},
        {"samples written", [](pid_t pid, const Call& c) {
             return Entering(c, SYS_write) && c.entry.args[2] > 44 && onPartFile(pid, c);
         }, false},
        {"the header finished", [](pid_t pid, const Call& c) { return Entering(c, SYS_pwrite64) && onPartFile(pid, c); }, false},
        {"its writer closing it", [](pid_t pid, const Call& c) { return Entering(c, SYS_close) && onPartFile(pid, c); }, false},
        {"the earlier file's mode given", [](pid_t pid, const Call& c) { return Entering(c, SYS_fchmod) && onPartFile(pid, c); }, false},
        {"the rename", [](pid_t pid, const Call& c) {
             return Entering(c, SYS_renameat) && isPartFile(TextAt(pid, c.entry.args[1]));
         }, false},
        // The stop after the rename's entry is its way back.
        {"just after the rename", [renaming = false](pid_t pid, const Call& c) mutable {
             if (c.op == PTRACE_SYSCALL_INFO_EXIT && renaming)
                 return true;
             renaming = Entering(c, SYS_renameat) && isPartFile(TextAt(pid, c.entry.args[1]));
             return false;
         }, true},
    };
}

TEST(SaveSelectionSignal, ASignalAtAnyStepOfTheSaveLeavesNoPartFile)
{
    QString error;
    PulseServer* server = PulseServer::Shared(&error);
    ASSERT_TRUE(server) << qPrintable(error);
    const QByteArray sound = sourceSound();
    const QByteArray selection = sound.mid(kFrom * 4, (kTo - kFrom) * 4);
    const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
    int n = 0;
    for (const Moment& moment : moments()) {
        const int sig = kinds[n % 3];
        SCOPED_TRACE(std::string(moment.name) + ", signal " + std::to_string(sig));
        const QString dir = server->folder() + QStringLiteral("/save-selection-%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString output = dir + QStringLiteral("/out.wav");
        ASSERT_TRUE(soundfx::writeFile(output, kEarlier));
        ASSERT_TRUE(soundfx::writeFile(dir + QStringLiteral("/source.wav"), soundfx::wavHeader(kRate, 2, 16, sound.size()) + sound));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kOutputVariable), output);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SaveSelectionSignalChild.*")});
        ASSERT_TRUE(child.waitForStarted(5000));
        const pid_t pid = pid_t(child.processId());
        heldthreads::Held save(pid);
        ASSERT_TRUE(save.ok());
        ASSERT_TRUE(save.runTo([pid, &moment](const heldthreads::Call& c) { return moment.at(pid, c); }))
            << "the save ended before that step: " << child.readAll().constData();
        ASSERT_TRUE(signalledsave::endWhileHeld(pid, save, sig));
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("out.wav"), QStringLiteral("source.wav")}));
        if (moment.selectionInPlace) {
            EXPECT_EQ(wavbytes::dataChunk(output).value_or(QByteArray()), selection);
        } else {
            EXPECT_EQ(saverace::bytesOf(output), kEarlier);
        }
    }
}

}  // namespace
