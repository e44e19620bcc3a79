// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The recorder as a window manager places it, with the box that names a take a killed recorder
// left, Record's question about a name that leads to another file and the box after a take of no
// sound; and the editor's refusal of a name its save would not write: run by run-on-desktop.sh
// on a virtual display with openbox, through the program's own start-up and its "Audio Recorder"
// command. The recorder's sound component is a fake; no sound server is reached.
// QM_SCREENSHOT_DIR names a folder for pictures of the screen.
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlMain.h"
#include "foundation/mdlModes.h"
#include "mainwindow/FrmMain.h"
#include "platform/Paths.h"
#include "platform/RegistryHive.h"
#include "components/cAudioEditor.h"
#include "mainwindow/cToolbar.h"
#include "recording/FrmAudioEditor.h"
#include "recording/FrmMicRecorder.h"
#include "tests/cdtools_burner/ShownWhole.h"
#include "tests/recording/FakeWave.h"
#include "tests/sound/RecorderStartup.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/Printers.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A part file as a recorder killed after `frames` frames of 16-bit stereo left it, an hour ago,
// with the note that leads the next start to it.
void leaveKilledTake(const QString& part, const QString& target, int frames)
{
    QByteArray b("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\0\0\0\0\0\0\0\0\x04\0\x10\0data\0\0\0\0", 44);
    qToLittleEndian<quint32>(44100, b.data() + 24);
    qToLittleEndian<quint32>(44100 * 4, b.data() + 28);
    for (int i = 0; i < frames * 2; ++i) {
        const qint16 v = static_cast<qint16>((i * 37) % 2000 - 1000);
        b.append(reinterpret_cast<const char*>(&v), 2);
    }
    QFile f(part);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    // Written out first: a write that reaches the file after the time is set makes it new again.
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    f.close();
    const QString notes = platform::programFolder() + QStringLiteral("/takes");
    ASSERT_TRUE(QDir().mkpath(notes));
    QFile note(notes + QLatin1Char('/') + QFileInfo(part).fileName().mid(1) + QStringLiteral(".take"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(part.toUtf8() + '\n' + target.toUtf8() + '\n');
}

// Until the window manager has framed the window and left it where it stays.
bool framedAndSettled(QWidget* w, QRect* framed)
{
    if (!w->windowHandle() || !w->windowHandle()->isExposed())
        return false;
    const QRect now = w->windowHandle()->frameGeometry();
    if (now.size() == w->size())
        return false;
    QTest::qWait(300);
    *framed = w->windowHandle()->frameGeometry();
    return *framed == now;
}

// Empty user folders and a settings key as the installer makes it.
void freshSettings()
{
    testenv::wipeUserFolders();
    platform::resetRegistryHives();
    InitProductConfig();
    RegistryRoutines reg;
    reg.hkey(platform::HKEY_LOCAL_MACHINE);
    reg.KeyRoot(SettingsKeyRoot());
    ASSERT_EQ(reg.CreateKey(QStringLiteral("General")), QStringLiteral("0"));
}

// The first message box over the recorder, as the desktop showed it.
struct SeenBox {
    QString text;              // without the breaks a long name may wrap at
    QString notWhole = QStringLiteral("never shown");  // why its text is not shown whole, "" when it is
    QRect frame, recorderFrame;
    int title = 0;             // the height of its title bar
    bool settled = false, recorderSettled = false;
};

// Opens the recorder through the main window's command and, once it is shown, runs `whenShown`
// on it (from a timer of its own, so that a box it opens leaves this watch running). The first
// message box over the recorder is looked at once the window manager has framed and settled it,
// a picture of the screen is saved as QM_SCREENSHOT_DIR/<picture>, and it is answered with
// `answer`; the recorder is closed once the box is gone.
SeenBox openRecorderAndAnswerItsBox(const std::function<void(FrmMicRecorder*)>& whenShown, QMessageBox::StandardButton answer,
                                    const QString& picture)
{
    SeenBox seen;
    bool shown = false;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        FrmMicRecorder* recorder = g_frmMicRecorder.loaded();
        if (!recorder || !recorder->isVisible())
            return;
        if (!shown) {
            shown = true;
            if (whenShown)
                QTimer::singleShot(0, recorder, [recorder, &whenShown] { whenShown(recorder); });
        }
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        if (!box) {
            if (!seen.text.isEmpty())
                recorder->close();
            return;
        }
        if (!seen.text.isEmpty())
            return;
        watcher.stop();  // the waits below run the event loop
        seen.settled = QTest::qWaitFor([&] { return framedAndSettled(box, &seen.frame); }, 10000);
        seen.recorderSettled = framedAndSettled(recorder, &seen.recorderFrame);
        seen.text = QString(box->text()).remove(QChar(0x200B));
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.notWhole = shownwhole::whyNotWhole(label);
        seen.title = seen.frame.height() - box->height();
        const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!pictures.isEmpty())
            box->screen()->grabWindow(0).save(pictures + QLatin1Char('/') + picture);
        box->button(answer)->click();
        watcher.start();
    });
    watcher.start();
    frmMain->RunCommand(QStringLiteral("Audio Recorder"));
    watcher.stop();
    return seen;
}

// A killed take is named in a box centred over the recorder, on the screen, at the recorder's
// opening; a take of no sound (the header alone) is not named, and its part file is gone.
TEST(RecorderOnDesktop, TheRecoveryBoxIsCentredOverTheRecorder)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-on-desktop.sh";
    ASSERT_NO_FATAL_FAILURE(freshSettings());
    FrmMicRecorder::componentFactory = [] { return std::make_unique<FakeWave>(); };

    const QString folder = testenv::root() + QStringLiteral("/recordings");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString song = folder + QStringLiteral("/.song.recording-5a.wav");
    const QString silent = folder + QStringLiteral("/.silent.recording-6b.wav");
    leaveKilledTake(song, folder + QStringLiteral("/song.wav"), 4410);
    leaveKilledTake(silent, folder + QStringLiteral("/silent.wav"), 0);

    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain.get()));

    const SeenBox box = openRecorderAndAnswerItsBox({}, QMessageBox::Ok, QStringLiteral("recovery-box.png"));
    EXPECT_TRUE(box.settled) << "the box was never framed";
    EXPECT_TRUE(box.text.contains(QStringLiteral("song (recovered).wav"))) << qPrintable(box.text);
    EXPECT_FALSE(box.text.contains(QStringLiteral("silent"))) << qPrintable(box.text);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/song (recovered).wav")));
    EXPECT_FALSE(QFileInfo::exists(silent));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/silent (recovered).wav")));
    ASSERT_TRUE(box.recorderSettled);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(box.frame)) << box.frame.x() << "," << box.frame.y();
    const QPoint off = box.frame.center() - box.recorderFrame.center();
    EXPECT_LE(std::abs(off.x()), 2) << "box " << box.frame.x() << "," << box.frame.y() << " " << box.frame.width() << "x"
                                    << box.frame.height() << ", recorder " << box.recorderFrame.x() << ","
                                    << box.recorderFrame.y() << " " << box.recorderFrame.width() << "x"
                                    << box.recorderFrame.height();
    // Up and down, the toolkit centres the box's own area, not its title bar.
    EXPECT_LE(std::abs(off.y()), box.title) << "box " << box.frame.y() << ", recorder " << box.recorderFrame.y();

    FrmMicRecorder::componentFactory = nullptr;
    FakeMessageBox quiet;  // an exit question, when the options ask it, is answered
    frmMain->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
}

// Record onto a typed name that is a link to another file: the box, as the desktop shows it,
// names the file the take would replace, whole; No records nothing and leaves that file as it was.
TEST(RecorderOnDesktop, RecordsQuestionAboutALinkNamesTheFileItReplaces)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-on-desktop.sh";
    ASSERT_NO_FATAL_FAILURE(freshSettings());
    FakeWave* fake = nullptr;  // the recorder's own, gone once the recorder closes
    FrmMicRecorder::componentFactory = [&fake] {
        auto w = std::make_unique<FakeWave>();
        fake = w.get();
        return w;
    };

    const QString folder = testenv::root() + QStringLiteral("/recordings");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString kept = folder + QStringLiteral("/Second evening, the whole concert.wav");
    const QString typed = folder + QStringLiteral("/concert.wav");
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::WriteOnly) && keptFile.write("the concert") == 11);
    keptFile.close();
    ASSERT_TRUE(QFile::link(kept, typed));

    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain.get()));

    QStringList callsAfterNo{QStringLiteral("never recorded")};
    const SeenBox box = openRecorderAndAnswerItsBox(
        [&typed, &fake, &callsAfterNo](FrmMicRecorder* recorder) {
            recorder->txtAudioFile->setText(typed);
            recorder->cmdRecord->click();  // returns once the box is answered
            if (fake)
                callsAfterNo = fake->calls;
        },
        QMessageBox::No, QStringLiteral("record-question.png"));
    EXPECT_TRUE(box.settled) << "the box was never framed";
    EXPECT_EQ(box.text, QStringLiteral("The file ") + typed + QStringLiteral(" is already exists: it is a link to the file ") +
                           QFileInfo(kept).canonicalFilePath() + QStringLiteral(", which will be replaced, overwrite it?"));
    EXPECT_EQ(box.notWhole, QString());
    EXPECT_TRUE(callsAfterNo.filter(QStringLiteral("RecordStart")).isEmpty()) << qPrintable(callsAfterNo.join(QLatin1Char(',')));
    EXPECT_FALSE(callsAfterNo.contains(QStringLiteral("never recorded")));
    QFile after(kept);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("the concert"));
    EXPECT_TRUE(QFileInfo(typed).isSymLink());

    FrmMicRecorder::componentFactory = nullptr;
    FakeMessageBox quiet;  // an exit question, when the options ask it, is answered
    frmMain->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
}

// Record onto a file its owner made read-only, as a user who may not write it: the box, as the
// desktop shows it, says whole why the file is not written, in place of asking to replace it;
// nothing is recorded and the file stays as it was.
TEST(RecorderOnDesktop, RecordOntoAFileTheUserMayNotWriteIsRefusedWithTheReason)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-on-desktop.sh";
    ASSERT_NO_FATAL_FAILURE(freshSettings());
    FakeWave* fake = nullptr;  // the recorder's own, gone once the recorder closes
    FrmMicRecorder::componentFactory = [&fake] {
        auto w = std::make_unique<FakeWave>();
        fake = w.get();
        return w;
    };
    const QString folder = testenv::root() + QStringLiteral("/recordings");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString take = folder + QStringLiteral("/evening.wav");
    QFile old(take);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("the evening") == 11);
    old.close();
    ASSERT_TRUE(QFile::setPermissions(take, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain.get()));

    bool asUser = false;
    QStringList calls{QStringLiteral("never recorded")};
    const SeenBox box = openRecorderAndAnswerItsBox(
        [&](FrmMicRecorder* recorder) {
            recorder->txtAudioFile->setText(take);
            const OrdinaryUser user;
            asUser = user.active();
            recorder->cmdRecord->click();  // returns once the box is answered
            if (fake)
                calls = fake->calls;
        },
        QMessageBox::Ok, QStringLiteral("record-read-only.png"));
    if (!asUser)
        GTEST_SKIP() << "no ordinary user to become";
    EXPECT_TRUE(box.settled) << "the box was never framed";
    EXPECT_TRUE(box.text.contains(QStringLiteral("'") + take + QStringLiteral("' cannot be written: Permission denied.")))
        << qPrintable(box.text);
    EXPECT_EQ(box.notWhole, QString());
    EXPECT_TRUE(calls.filter(QStringLiteral("RecordStart")).isEmpty()) << qPrintable(calls.join(QLatin1Char(',')));
    EXPECT_FALSE(calls.contains(QStringLiteral("never recorded")));
    QFile after(take);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("the evening"));

    FrmMicRecorder::componentFactory = nullptr;
    FakeMessageBox quiet;  // an exit question, when the options ask it, is answered
    frmMain->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
}

// Stop of a take that got no sound, recorded over a file the user had: the box, as the desktop
// shows it, says whole that nothing was recorded and that the file is left as it was.
TEST(RecorderOnDesktop, TheBoxAfterATakeOfNoSoundSaysNothingWasRecorded)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-on-desktop.sh";
    ASSERT_NO_FATAL_FAILURE(freshSettings());
    FrmMicRecorder::componentFactory = [] {
        auto w = std::make_unique<FakeWave>();
        w->noSound = true;
        return w;
    };
    const QString folder = testenv::root() + QStringLiteral("/recordings");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString take = folder + QStringLiteral("/Evening rehearsal, second half.wav");
    QFile earlier(take);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("the rehearsal") == 13);
    earlier.close();

    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain.get()));

    const SeenBox box = openRecorderAndAnswerItsBox(
        [&take](FrmMicRecorder* recorder) {
            {
                FakeMessageBox yes(platform::vbYes);  // to the question whether to record over the file
                recorder->txtAudioFile->setText(take);
                recorder->cmdRecord->click();
            }
            recorder->cmdStopRec->click();
        },
        QMessageBox::Ok, QStringLiteral("nothing-recorded.png"));
    EXPECT_TRUE(box.settled) << "the box was never framed";
    EXPECT_EQ(box.text, QStringLiteral("Nothing was recorded into '") + take +
                            QStringLiteral("': no sound came from the input, and the file is left as it was."));
    EXPECT_EQ(box.notWhole, QString());
    QFile after(take);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("the rehearsal"));

    FrmMicRecorder::componentFactory = nullptr;
    FakeMessageBox quiet;  // an exit question, when the options ask it, is answered
    frmMain->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
}

// The editor's Save Selection As onto a link that leads nowhere: the box, as the desktop shows it
// over the editor, says whole why that name is not written, in place of asking to replace it;
// the name given next is saved.
TEST(RecorderOnDesktop, TheEditorsRefusalOfALinkToNothingIsShownWhole)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-on-desktop.sh";
    ASSERT_NO_FATAL_FAILURE(freshSettings());
    const QString folder = testenv::root() + QStringLiteral("/recordings");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/Harbour Walk.wav");
    {
        QByteArray b("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\0\0\0\0\0\0\0\0\x04\0\x10\0data\0\0\0\0", 44);
        qToLittleEndian<quint32>(44100, b.data() + 24);
        qToLittleEndian<quint32>(44100 * 4, b.data() + 28);
        const QByteArray pcm(44100 * 4, '\x10');
        qToLittleEndian<quint32>(quint32(pcm.size()), b.data() + 40);
        qToLittleEndian<quint32>(quint32(36 + pcm.size()), b.data() + 4);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(b + pcm) == b.size() + pcm.size());
    }
    const QString nowhere = folder + QStringLiteral("/gone/Harbour Walk, the quiet part.wav");
    const QString dangling = folder + QStringLiteral("/quiet part.wav");
    const QString other = folder + QStringLiteral("/quiet part, kept.wav");
    ASSERT_TRUE(QFile::link(nowhere, dangling));

    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain.get()));
    FrmAudioEditor* editor = g_frmAudioEditor.get();
    QSignalSpy info(editor->cAudioEditor1, &cAudioEditor::FileInfo);
    editor->txtWavFile(source);
    editor->LoadEditorFile(source);
    editor->Caption(QStringLiteral("Harbour Walk.wav"));
    editor->show();
    ASSERT_TRUE(info.wait(5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QRect editorFrame;
    ASSERT_TRUE(QTest::qWaitFor([&] { return framedAndSettled(editor, &editorFrame); }, 10000));

    FakeFileDialogs dialogs;
    dialogs.saveAs(dangling);
    dialogs.saveAs(other);
    SeenBox seen;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        if (!box || !seen.text.isEmpty())
            return;
        watcher.stop();  // the waits below run the event loop
        seen.settled = QTest::qWaitFor([&] { return framedAndSettled(box, &seen.frame); }, 10000);
        seen.text = QString(box->text()).remove(QChar(0x200B));
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.notWhole = shownwhole::whyNotWhole(label);
        const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!pictures.isEmpty())
            box->screen()->grabWindow(0).save(pictures + QStringLiteral("/editor-refusal.png"));
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start();
    QSignalSpy done(editor->cAudioEditor1, &cAudioEditor::Done);
    editor->tlbrList->Click(editor->tlbrList->ButtonIndex(QStringLiteral("Save Selection")));
    ASSERT_TRUE(done.wait(5000));
    watcher.stop();

    EXPECT_TRUE(seen.settled) << "the box was never framed";
    EXPECT_EQ(seen.text, QStringLiteral("The output file '") + dangling + QStringLiteral("' is a symbolic link to '") + nowhere +
                             QStringLiteral("', which does not exist: it is not replaced."));
    EXPECT_EQ(seen.notWhole, QString());
    EXPECT_TRUE(editorFrame.contains(seen.frame.center())) << "the box stands over the editor";
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(QFile::symLinkTarget(dangling), nowhere);

    editor->cmdExit->click();
    FakeMessageBox quiet;  // an exit question, when the options ask it, is answered
    frmMain->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
}

}  // namespace
