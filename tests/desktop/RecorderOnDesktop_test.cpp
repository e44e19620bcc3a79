// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The recorder as a window manager places it, with the box that names a take a killed recorder
// left and Record's question about a name that leads to another file: run by run-on-desktop.sh
// on a virtual display with openbox, through the program's own start-up and its "Audio Recorder"
// command. The recorder's sound component is a fake; no sound server is reached.
// QM_SCREENSHOT_DIR names a folder for pictures of the screen.
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlMain.h"
#include "foundation/mdlModes.h"
#include "mainwindow/FrmMain.h"
#include "platform/Paths.h"
#include "platform/RegistryHive.h"
#include "recording/FrmMicRecorder.h"
#include "tests/cdtools_burner/ShownWhole.h"
#include "tests/recording/FakeWave.h"
#include "tests/sound/RecorderStartup.h"
#include "tests/support/FakeMessageBox.h"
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
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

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

    QString boxText;
    QRect boxFrame, recorderFrame;
    int boxTitle = 0;
    bool recorderSettled = false;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        FrmMicRecorder* recorder = g_frmMicRecorder.loaded();
        if (!recorder || !recorder->isVisible())
            return;
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        if (!box) {
            if (!boxText.isEmpty())
                recorder->close();
            return;
        }
        if (!boxText.isEmpty())
            return;
        watcher.stop();  // the waits below run the event loop
        const bool boxSettled = QTest::qWaitFor([&] { return framedAndSettled(box, &boxFrame); }, 10000);
        recorderSettled = framedAndSettled(recorder, &recorderFrame);
        boxText = box->text();
        boxTitle = boxFrame.height() - box->height();
        const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!pictures.isEmpty())
            box->screen()->grabWindow(0).save(pictures + QStringLiteral("/recovery-box.png"));
        if (!boxSettled)
            ADD_FAILURE() << "the box was never framed";
        box->button(QMessageBox::Ok)->click();
        watcher.start();
    });
    watcher.start();
    frmMain->RunCommand(QStringLiteral("Audio Recorder"));
    watcher.stop();

    EXPECT_TRUE(boxText.contains(QStringLiteral("song (recovered).wav"))) << qPrintable(boxText);
    EXPECT_FALSE(boxText.contains(QStringLiteral("silent"))) << qPrintable(boxText);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/song (recovered).wav")));
    EXPECT_FALSE(QFileInfo::exists(silent));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/silent (recovered).wav")));
    ASSERT_TRUE(recorderSettled);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(boxFrame)) << boxFrame.x() << "," << boxFrame.y();
    const QPoint off = boxFrame.center() - recorderFrame.center();
    EXPECT_LE(std::abs(off.x()), 2) << "box " << boxFrame.x() << "," << boxFrame.y() << " " << boxFrame.width() << "x"
                                    << boxFrame.height() << ", recorder " << recorderFrame.x() << "," << recorderFrame.y()
                                    << " " << recorderFrame.width() << "x" << recorderFrame.height();
    // Up and down, the toolkit centres the box's own area, not its title bar.
    EXPECT_LE(std::abs(off.y()), boxTitle) << "box " << boxFrame.y() << ", recorder " << recorderFrame.y();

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
    FakeWave* fake = nullptr;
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

    QString boxText, boxWhole = QStringLiteral("never shown");
    bool recordPressed = false;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        FrmMicRecorder* recorder = g_frmMicRecorder.loaded();
        if (!recorder || !recorder->isVisible())
            return;
        if (!recordPressed) {
            recordPressed = true;
            recorder->txtAudioFile->setText(typed);
            // Clicked from a timer of its own: the question's loop runs this watcher meanwhile.
            QTimer::singleShot(0, recorder, [recorder] { recorder->cmdRecord->click(); });
            return;
        }
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        if (!box) {
            if (!boxText.isEmpty())
                recorder->close();
            return;
        }
        if (!boxText.isEmpty())
            return;
        watcher.stop();  // the waits below run the event loop
        QRect boxFrame;
        if (!QTest::qWaitFor([&] { return framedAndSettled(box, &boxFrame); }, 10000))
            ADD_FAILURE() << "the box was never framed";
        boxText = QString(box->text()).remove(QChar(0x200B));  // the breaks a long name may wrap at
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            boxWhole = shownwhole::whyNotWhole(label);
        const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!pictures.isEmpty())
            box->screen()->grabWindow(0).save(pictures + QStringLiteral("/record-question.png"));
        box->button(QMessageBox::No)->click();
        watcher.start();
    });
    watcher.start();
    frmMain->RunCommand(QStringLiteral("Audio Recorder"));
    watcher.stop();

    EXPECT_EQ(boxText, QStringLiteral("The file ") + typed + QStringLiteral(" is already exists: it is a link to the file ") +
                           QFileInfo(kept).canonicalFilePath() + QStringLiteral(", which will be replaced, overwrite it?"));
    EXPECT_EQ(boxWhole, QString());
    ASSERT_TRUE(fake);
    EXPECT_TRUE(fake->calls.filter(QStringLiteral("RecordStart")).isEmpty());
    QFile after(kept);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("the concert"));
    EXPECT_TRUE(QFileInfo(typed).isSymLink());

    FrmMicRecorder::componentFactory = nullptr;
    FakeMessageBox quiet;  // an exit question, when the options ask it, is answered
    frmMain->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
}

}  // namespace
