// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/cProgressBar.h"
#include "cdtools/BurnerDrivePanel.h"
#include "cdtools/FrmCDBurner.h"
#include "commands/ToolWindows.h"
#include "components/cd/Disc.h"
#include "foundation/AppSettings.h"
#include "foundation/FrmTurnOff.h"
#include "settings/controls/TwipsGeometry.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/cStatusBar.h"
#include "mainwindow/cSysTray.h"
#include "platform/EndSound.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/cTabControl.h"
#include "tests/cdtools_burner/FakeAudioBurner.h"
#include "tests/cdtools_burner/ShownWhole.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/itemsgrid/ItemWindowFixture.h"
#include "tests/support/CompressedWavs.h"
#include "tests/support/DiscImages.h"
#include "tests/support/FakePower.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

// Installs itself as the program's end sound while it lives, so a test can see when the burn's end
// actions play the sound. Each play adds "sound" to a list it shares with the test's fake shell,
// which puts the sound's place among the other end actions into one list.
class RecordingSound final : public platform::EndSoundService {
public:
    // The list is held by reference, so it must outlive this object; the constructor makes this
    // object the end-sound service at once.
    explicit RecordingSound(QStringList& order) : m_order(order) { platform::setEndSoundService(this); }
    // Clears the service again, so nothing plays into a list that has gone out of scope after the
    // test.
    ~RecordingSound() override { platform::setEndSoundService(nullptr); }
    // The sound's name is ignored: only the fact and the order of the call are recorded.
    void play(const QString&) override { m_order << QStringLiteral("sound"); }
    void stop() override {}

private:
    QStringList& m_order;
};

// Fixture for the audio burner window. Every test starts with all four end-action options off in
// ProgramOptions; a test that wants an action ticks the window's box itself. Balloons shown by the
// tray are gathered in `balloons`.
class FrmCDBurnerTest : public ItemWindowTest {
protected:
    void SetUp() override
    {
        ItemWindowTest::SetUp();
        // With these off, no external program, folder, sound or shutdown follows a burn unless a
        // test turns it on.
        ProgramOptions.chkNoticeApp = false;
        ProgramOptions.chkOpenDestFolder = false;
        ProgramOptions.chkPlaySound = false;
        ProgramOptions.chkTurnOffComputer = false;
        RegisterCDBurnerWindow();
    }
    void TearDown() override
    {
        // The base tear-down runs first; the drive list is then emptied so an image drive set by
        // one test is not seen by the next.
        ItemWindowTest::TearDown();
        qputenv("QUILLMERE_DRIVES", "");
    }

    // The window over `files`, all marked, filled as the command fills it.
    FrmCDBurner* open(const QStringList& files)
    {
        // Builds a list called "Songs" from the files, opens the main window and loads the burner
        // as the "Audio CD Maker" command does, then hands back the global window that the load
        // made.
        makeListOf(QStringLiteral("Songs"), files);
        FrmMain* f = openMain();
        // Each call connects once more. Opening twice in one test would record each balloon twice.
        QObject::connect(f->cSysTray1, &cSysTray::BalloonShown, f->cSysTray1,
                         [this](const QString& text, const QString&) { balloons << text; });
        ToolWindow* h = ToolWindows::Load(QStringLiteral("Audio CD Maker"));
        f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
        return g_frmCDBurner.get();
    }
    // Puts a scripted component in the window's place. By default it offers one writer, named "E:
    // Writer". The window takes ownership; the raw pointer stays usable until the window drops the
    // component.
    FakeAudioBurner* fake(FrmCDBurner* w, QList<FakeAudioBurner::Drive> drives = {{QStringLiteral("E: Writer"), {1764}, 703, 737280000, {}}})
    {
        auto owned = std::make_unique<FakeAudioBurner>();
        FakeAudioBurner* raw = owned.get();
        raw->drives = drives;
        // Drive letter E opens as this folder, which is the path "open the destination folder" is
        // later expected to open.
        raw->roots.insert(QStringLiteral("E"), QStringLiteral("/media/disc"));
        w->UseBurnerComponent(std::move(owned));
        // Cleared after the hand-over, so whatever the window asked while taking the component is
        // not part of a test's expected calls.
        raw->calls.clear();
        return raw;
    }
    QStringList threeFiles()
    {
        return {makeWav(QStringLiteral("one.wav"), fixtures::Pcm{}, 1), makeWav(QStringLiteral("two.wav"), fixtures::Pcm{}, 1),
                makeWav(QStringLiteral("three.wav"), fixtures::Pcm{}, 1)};
    }
    // The log as bare messages. Each line loses its carriage return and everything up to and
    // including its third colon, so a prefix holding three colons is cut away. A line with fewer
    // than three colons is kept whole. For example, "a:b:c:Error:x" gives "Error:x".
    static QStringList logLines(FrmCDBurner* w)
    {
        QStringList out;
        for (QString line : w->txtLog->toPlainText().split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            const int first = int(line.indexOf(QLatin1Char(':')));
            // Each search starts just past the colon before it, and a missing colon carries -1
            // forward, so the chain stops at the first miss.
            const int second = first < 0 ? -1 : int(line.indexOf(QLatin1Char(':'), first + 1));
            const int third = second < 0 ? -1 : int(line.indexOf(QLatin1Char(':'), second + 1));
            out << (third < 0 ? line : line.mid(third + 1));
        }
        // The text ends in a newline, which leaves empty strings at the end after the split; these
        // are dropped.
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    QStringList balloons;
};

// Checks the window's texts and hidden controls after loading, the drive panel's reading of a
// blank image drive, and the store and restore of the tray box.
TEST_F(FrmCDBurnerTest, LoadsWithTheDrivePanelAndTheStoredTrayOption)
{
    // Stored as "1" before the window opens, so the box must come up ticked.
    SaveSetting(g_sAppName, QStringLiteral("General"), QStringLiteral("chkOpenCDdrive"), QStringLiteral("1"));
    const QString cue = QDir(sourceFolder).filePath(QStringLiteral("blank.cue"));
    // The real component reads this one image path as the only drive, which it shows as D:.
    qputenv("QUILLMERE_DRIVES", cue.toUtf8());
    FrmCDBurner* w = open(threeFiles());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Audio CD Burner"));
    EXPECT_EQ(w->cmdConvert->text(), QStringLiteral("Burn"));
    EXPECT_EQ(w->cTabControl1->tabBar()->tabText(0), QStringLiteral("Burner Options   "));
    EXPECT_EQ(w->chkNoticeApp->text(), QStringLiteral("Execute external program "));
    EXPECT_EQ(w->chkPlaySound->text(), QStringLiteral("Play a sound"));
    EXPECT_EQ(w->chkOpenCDdrive->text(), QStringLiteral("Open the CD drive"));
    EXPECT_TRUE(w->chkOpenCDdrive->isChecked());
    EXPECT_EQ(w->lblOpenDestinationDestinationFolder->text(), QStringLiteral("Browse with explorer"));
    // The burner writes to a disc, so the destination folder and target format of the other tools
    // stay hidden.
    EXPECT_FALSE(w->txtToPath->isVisibleTo(w));
    EXPECT_FALSE(w->cboTargetFormat->isVisibleTo(w));
    // The real component over an image drive: a blank 80-minute disc, no speeds.
    EXPECT_EQ(w->DrivePanel->cboDrv->currentText(), QStringLiteral("D: blank.cue"));
    EXPECT_EQ(w->DrivePanel->cboSpeed->currentText(), QStringLiteral("Max."));
    EXPECT_EQ(w->DrivePanel->lblDiskCapacity->text(), QStringLiteral("80 Min"));
    EXPECT_EQ(w->DrivePanel->lblState->text(), QStringLiteral("OK - Ready to be burn."));
    EXPECT_TRUE(w->DrivePanel->cboDrv->isVisibleTo(w));

    // Closing stores the box; with nothing stored it comes up unticked.
    w->chkOpenCDdrive->setChecked(false);
    w->close();
    // Closing writes the box's state back as "0".
    EXPECT_EQ(GetSetting(g_sAppName, QStringLiteral("General"), QStringLiteral("chkOpenCDdrive")), QStringLiteral("0"));
}

// Drives the window with the scripted component. It checks what is handed over, how each event
// shows in the labels, bars and log, that Exit is refused while busy, and the order of the end
// actions. A second burn checks the counts restart and that an error skips the count-down.
TEST_F(FrmCDBurnerTest, BurnsTheRowsReportsEachEventAndRunsTheEndActionsInOrder)
{
    const QStringList files = threeFiles();
    FrmCDBurner* w = open(files);
    FakeAudioBurner* b = fake(w);
    // The second file cannot be added, so only the first and third are burned. The total bar's
    // maximum is 2, the tracks taken, while the file count keeps the list's 3.
    b->refused.insert(files.at(1));
    QStringList order;
    RecordingSound sound(order);
    // Records opening a folder and starting a program into the same list as the sound, so all the
    // end actions can be checked in one order.
    struct OrderShell : FakeShell {
        explicit OrderShell(QStringList& o) : m_order(o) {}
        bool open(const QString& t) override
        {
            m_order << QStringLiteral("open:") + t;
            return true;
        }
        bool startProgram(const QString& p, const QStringList&, const QString&) override
        {
            m_order << QStringLiteral("notice:") + p;
            return true;
        }
        QStringList& m_order;
    } orderShell(order);
    ProgramOptions.txtAppNotice = QStringLiteral("notify-prog");
    // All five end actions are turned on through the window's own boxes.
    for (QCheckBox* c : {w->chkPlaySound, w->chkOpenDestFolder, w->chkNoticeApp, w->chkOpenCDdrive, w->chkTurnOffComputer})
        c->setChecked(true);

    // With the scripted component the click returns once the burn is handed over. Convert stays
    // off until an end event, and Exit stays on.
    w->cmdConvert_Click();
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    EXPECT_TRUE(w->cmdExit->isEnabled());
    EXPECT_EQ(b->burned, (QStringList{files.at(0), files.at(2)}));
    // Drive E at speed 65535, written in one pass, and the track list is cleared right after the
    // hand-over.
    EXPECT_EQ(b->calls, (QStringList{QStringLiteral("Burn E 65535 at once"), QStringLiteral("ClearTracks")}));
    EXPECT_EQ(w->prgTotal->Max(), 2);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    EXPECT_EQ(w->cTabControl1->SelectedKey(), QStringLiteral("Log"));

    Q_EMIT b->CachingTrack();
    Q_EMIT b->WritingTrack();
    // The second argument is the track. The first report of track 1 sets "Files: 1/3", counted
    // against all three rows.
    Q_EMIT b->Progress(0, 1);
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 1/3"));
    // Overwritten so the next two events can be seen not to touch the count.
    w->lblFilesToConvert->setText(QStringLiteral("unchanged"));
    Q_EMIT b->Progress(40, 1);  // the same track only moves the bars
    Q_EMIT b->StepProgress(20, 0);
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("unchanged"));
    // StepProgress sets the current bar directly: 20 here.
    EXPECT_EQ(w->prgCurrnet->Value(), 20);
    Q_EMIT b->ClosingTrack(1);
    Q_EMIT b->Progress(5, 2);
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 2/3"));
    // Once track 1 has closed and track 2 reports, both the count and the total bar move to 2.
    EXPECT_EQ(w->prgTotal->Value(), 2);
    Q_EMIT b->ClosingSession();
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Closing session..."));

    // Exit while burning does nothing.
    w->cmdExit->click();
    EXPECT_TRUE(g_frmCDBurner.isLoaded());

    // Queued before Finished. When it runs, the shutdown count-down is expected to be open; it
    // notes "countdown" and cancels, so the computer stays on and the test goes on.
    QTimer::singleShot(0, [&] {
        if (FrmTurnOff* t = g_frmTurnOff.loaded()) {
            order << QStringLiteral("countdown");
            t->cmdCancel_Click();
        }
    });
    Q_EMIT b->Finished();
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Finished."));
    EXPECT_EQ(w->prgTotal->Value(), 2);
    EXPECT_EQ(logLines(w), (QStringList{QStringLiteral("Preparing to burn: 3 tracks."), QStringLiteral("List the files to burn..."),
                                        QStringLiteral("Cannot add two.wav"), QStringLiteral("Caching track..."),
                                        QStringLiteral("Writing track..."), QStringLiteral("Closing track..."),
                                        QStringLiteral("Closing session..."), QStringLiteral("Finished.")}));
    // Sound, then the folder of drive E, then the notice program, then the count-down.
    EXPECT_EQ(order, (QStringList{QStringLiteral("sound"), QStringLiteral("open:/media/disc"), QStringLiteral("notice:notify-prog"),
                                  QStringLiteral("countdown")}));
    // After Burn and ClearTracks, the only further call opens drive E's tray, because the tray box
    // was ticked.
    EXPECT_EQ(b->calls.mid(2), QStringList{QStringLiteral("OpenTray E")});
    // A burn that ends in Finished shows no balloon.
    EXPECT_TRUE(balloons.isEmpty());

    // A second burn of the same opening counts its tracks from 1 again; an Error followed by
    // Finished runs the end actions but never the count-down.
    order.clear();
    // Nothing is refused this time, so all three files go in.
    b->refused.clear();
    w->cmdConvert_Click();
    Q_EMIT b->Progress(0, 1);
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 1/3"));
    // An error gives the button back at once. Its text and code appear in the status and the log
    // as "Error:<text>(<code>)".
    Q_EMIT b->Error(3, QStringLiteral("The disc is not empty."));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Error:The disc is not empty.(3)"));
    EXPECT_EQ(logLines(w).last(), QStringLiteral("Error:The disc is not empty.(3)"));
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    w->cmdConvert->setEnabled(false);
    Q_EMIT b->Finished();
    EXPECT_EQ(order, (QStringList{QStringLiteral("sound"), QStringLiteral("open:/media/disc"), QStringLiteral("notice:notify-prog")}));
    // After an error the shutdown window is never loaded, though the other end actions ran.
    EXPECT_FALSE(g_frmTurnOff.isLoaded());

    // Idle again, Exit closes the window.
    w->cmdExit->click();
    // Now idle, Exit is free to close the window.
    EXPECT_FALSE(g_frmCDBurner.isLoaded());
}

// When every file is refused, the burn is never started. A box says so, and the window stays idle.
TEST_F(FrmCDBurnerTest, EveryFileRefusedSaysNothingToBurnAndStaysIdle)
{
    const QStringList files = threeFiles();
    FrmCDBurner* w = open(files);
    FakeAudioBurner* b = fake(w);
    for (const QString& f : files)
        b->refused.insert(f);
    w->cmdConvert_Click();
    // One "Cannot add" line is written for each of the three files.
    EXPECT_EQ(logLines(w).filter(QStringLiteral("Cannot add ")).size(), 3);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("Nothing to burn."));
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    // No call reaches the component: neither Burn nor ClearTracks.
    EXPECT_TRUE(b->calls.isEmpty());
}

// With no drive at all, the real component still gets the burn request. It fails on its own and
// gives the button back.
TEST_F(FrmCDBurnerTest, WithoutAWriterTheBurnIsStillAskedForAndItsErrorGivesTheButtonBack)
{
    // An empty drive list leaves the drive box with no entries.
    qputenv("QUILLMERE_DRIVES", "");
    FrmCDBurner* w = open(threeFiles());
    ASSERT_EQ(w->DrivePanel->cboDrv->count(), 0);
    w->cmdConvert_Click();
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    // The failure comes back later through the event loop, so the wait allows up to 20 seconds.
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }, 20000));
    EXPECT_TRUE(w->lblCurrentTrack->text().startsWith(QStringLiteral("Error:No CD writer is chosen.("))) << w->lblCurrentTrack->text().toStdString();
    // A failed burn leaves m_bJobError at -1.
    EXPECT_EQ(w->m_bJobError, -1);

    // The same with a scripted component: no letter, the highest speed.
    FakeAudioBurner* b = fake(w, {});
    w->cmdConvert_Click();
    // With no drive chosen the letter is empty, hence the two spaces in the call text.
    EXPECT_EQ(b->calls.first(), QStringLiteral("Burn  65535 at once"));
}

// Abort does nothing when idle and nothing on No. On Yes it stops the component and returns the
// window to idle at once, with a balloon and no new log line.
TEST_F(FrmCDBurnerTest, AbortAnsweredYesStopsTheComponentAndGivesTheButtonBackAtOnce)
{
    FrmCDBurner* w = open(threeFiles());
    FakeAudioBurner* b = fake(w);
    w->cmdAbort_Click();  // idle: nothing
    EXPECT_TRUE(box.shown.isEmpty());
    w->cmdConvert_Click();
    const QStringList logBefore = logLines(w);
    // The scripted box answers the next question with No, so the burn goes on and the button stays
    // off.
    box.answer(platform::vbNo);
    w->cmdAbort_Click();
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    box.answer(platform::vbYes);
    w->cmdAbort_Click();
    ASSERT_EQ(box.shown.size(), 2);
    // The prompt is padded with 38 spaces.
    EXPECT_EQ(box.shown.last().prompt, QStringLiteral("Abort operation?") + QString(38, u' '));
    EXPECT_EQ(b->calls.last(), QStringLiteral("Abort"));
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Aborted.")});
    // Aborting adds nothing to the log; only the balloon and the "Ready." status report it.
    EXPECT_EQ(logLines(w), logBefore);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));

    // Closing now clears the list, releases the component and stores the box.
    w->chkOpenCDdrive->setChecked(true);
    w->close();
    // On close the last two calls clear the track list and then shut the component down; the
    // ticked box is stored as "1".
    EXPECT_EQ(b->calls.mid(b->calls.size() - 2), (QStringList{QStringLiteral("ClearTracks"), QStringLiteral("Shutdown")}));
    EXPECT_EQ(GetSetting(g_sAppName, QStringLiteral("General"), QStringLiteral("chkOpenCDdrive")), QStringLiteral("1"));
}

// Silence of `minutes` as a CD-quality WAV whose samples the file system never stores: long
// items for the cost of a header.
QString silentWav(const QString& folder, const QString& name, int minutes)
{
    // Writes the file into `folder` and returns its path; failures are reported as test failures,
    // not returned.
    const QString path = QDir(folder).filePath(name);
    // Four bytes per stereo 16-bit frame at 44100 Hz. For example, 70 minutes gives 70 × 60 ×
    // 44100 × 4 = 740,880,000 bytes. A uint32_t holds up to about 405 minutes.
    const uint32_t dataBytes = uint32_t(minutes) * 60 * 44100 * 4;
    QFile file(path);
    // The header claims dataBytes of samples, but no samples are written after it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(fixtures::wavBytes(fixtures::Pcm{44100, 2, 16}, {}, dataBytes)) > 0);
    // Growing the file to the 44-byte header plus the claimed size gives it the length the header
    // states.
    EXPECT_TRUE(file.resize(44 + qint64(dataBytes)));
    return path;
}

// The Audio CD Maker's minutes through the command, with the first item ranged: the burner
// burns whole files, so the window counts them whole, the disc read back holds those minutes,
// and a list that does not fit is refused before a track is decoded.
TEST_F(FrmCDBurnerTest, TheMakerCountsWholeFilesAsTheDiscHoldsThemAndRefusesWhatDoesNotFitBeforeDecoding)
{
    // Set for this test's run of the command and put back to 0 at its end.
    g_lAppIncAudioBurner = 1;
    const QString cue = QDir(sourceFolder).filePath(QStringLiteral("disc.cue"));
    qputenv("QUILLMERE_DRIVES", cue.toUtf8());
    // The very text the window shows when the marked rows exceed 80 minutes; later used by pointer
    // to pick out the case.
    const char* over = "Data is to big (more then 80 min). Please remove some tracks.";
    // The 70- and 4-minute items are ranged 1:00 - 6:00 and 1:00 - 2:00.
    const QStringList files{silentWav(sourceFolder, QStringLiteral("long.wav"), 70), silentWav(sourceFolder, QStringLiteral("nine.wav"), 9),
                            silentWav(sourceFolder, QStringLiteral("twenty.wav"), 20), silentWav(sourceFolder, QStringLiteral("four.wav"), 4),
                            silentWav(sourceFolder, QStringLiteral("one.wav"), 1)};
    makeListOf(QStringLiteral("Songs"), files);
    FrmMain* f = openMain();
    ASSERT_EQ(f->cGrid1->Rows(), files.size());
    cGrid& grid = *f->cGrid1;
    // Row 1 (70 minutes) is ranged to 300 seconds from 60, row 4 (4 minutes) to 60 seconds from
    // 60.
    for (const auto& [row, seconds] : {std::pair{1, 300}, std::pair{4, 60}}) {
        grid.Cell(row, grid.ColumnIndex(COL_RANGE_ALL)).Text(QStringLiteral("0"));
        grid.Cell(row, grid.ColumnIndex(COL_RANGE_START_TIME)).Text(QStringLiteral("60"));
        grid.Cell(row, grid.ColumnIndex(COL_RANGE_LENGTH_TIME)).Text(QString::number(seconds));
    }
    // Each case gives the marked rows, the minutes the window must show, the data-size text and
    // whether to burn. The minutes are whole files: rows 4 and 5 give 4 + 1 = 5, rows 1 and 2 give
    // 70 + 9 = 79, and rows 1 to 3 give 70 + 9 + 20 = 99, past 80.
    const struct {
        const char* what;
        QList<long> rows;
        int shown;
        const char* dataSize;
        bool burn;
    } cases[] = {
        {"fits", {4, 5}, 5, "Data Size: 2 files, 5 Min / 80 Min.", true},
        {"fits just", {1, 2}, 79, "Data Size: 2 files, 79 Min / 80 Min.", false},
        {"too long", {1, 2, 3}, 99, over, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case's rows are marked; every other row is unmarked.
        for (long r = 1; r <= grid.Rows(); ++r)
            grid.Cell(r, grid.ColumnIndex(ItemRow::COL_INC)).Icon(c.rows.contains(r) ? ItemRow::kMarked : ItemRow::kUnmarked);
        const QString minutes = QString::number(c.shown);
        QStringList log;
        QString status;
        int caching = 0;
        // The command shows the window modal: it is looked at once it is up.
        QTimer poll;
        // Looked at every 20 ms until the window is up.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The command makes the window before showing it, so this waits for both.
            if (!g_frmCDBurner.isLoaded() || !g_frmCDBurner->isVisible())
                return;
            // Stopped first, so the checks and the burn run only once per case.
            poll.stop();
            FrmCDBurner* w = g_frmCDBurner.get();
            EXPECT_EQ(w->lblFilesToConvert->text(), QString::number(c.rows.size()) + QStringLiteral(" items to burn (") + minutes +
                                                         QStringLiteral(" minutes)."));
            EXPECT_EQ(w->cStatusBar1->StatusPanelText(QStringLiteral("Total Size")), minutes + QStringLiteral(" Min / 80 Min."));
            EXPECT_EQ(w->prgSize->Value(), c.shown);
            EXPECT_EQ(w->lblDataSize->text(), QLatin1String(c.dataSize));
            if (c.burn) {
                // Counts tracks being read, to show that a list that does not fit is refused
                // before any track is decoded.
                QObject::connect(w->cAudioBurner1.get(), &cAudioBurner::CachingTrack, w, [&] { ++caching; });
                w->cmdConvert->click();
                // A real burn of several minutes of audio; up to two minutes are allowed.
                EXPECT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }, 120000));
                log = logLines(w);
                status = w->lblCurrentTrack->text();
            }
            // Closing ends the modal window, which lets RunCommand return.
            w->close();
        });
        poll.start();
        f->RunCommand(QStringLiteral("Audio CD Maker"));
        // If the window had never appeared, the poll would still be running here.
        EXPECT_FALSE(poll.isActive());
        // Deletes the closed window, so the next case's command makes a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!c.burn)
            continue;
        // A pointer comparison. It holds only for the case that was given `over` itself.
        if (c.dataSize == over) {
            EXPECT_EQ(status, QStringLiteral("Error:The tracks do not fit on the disc in the drive 'D: disc.cue'.(7)"));
            EXPECT_EQ(caching, 0) << log.join(QLatin1Char('\n')).toStdString();
            // The refusal comes before anything is written, so no image file exists.
            EXPECT_FALSE(QFileInfo::exists(cue));
            continue;
        }
        ASSERT_EQ(status, QStringLiteral("Finished.")) << log.join(QLatin1Char('\n')).toStdString();
        cd::Drive drive;
        ASSERT_TRUE(cd::FindDrive(QStringLiteral("D:"), &drive));
        QString error;
        const std::unique_ptr<cd::Disc> disc = cd::Disc::open(drive, &error);
        ASSERT_TRUE(disc) << error.toStdString();
        int64_t sectors = 0;
        for (const cd::TrackInfo& t : disc->tracks())
            sectors += t.sectors;
        // Audio CDs hold 75 sectors a second. The 5-minute case must read back as 5 × 60 × 75 =
        // 22,500 sectors, the whole files and not their ranges.
        EXPECT_EQ(sectors, int64_t(c.shown) * 60 * 75);
        // The image is removed so the next case starts with an empty drive.
        QFile::remove(cue);
        QFile::remove(QDir(sourceFolder).filePath(QStringLiteral("disc.bin")));
    }
    g_lAppIncAudioBurner = 0;
}

// Burns three sources of different kinds through the real component to an image drive. It checks
// the log's order and the final counts, then rips each track back and compares it sample for
// sample with its source.
TEST_F(FrmCDBurnerTest, ThreeSourcesBurnedToACueDriveRipBackSampleForSample)
{
    const fixtures::Pcm cd{44100, 2, 16}, small{22050, 1, 8};
    const QString wav = QDir(sourceFolder).filePath(QStringLiteral("cd.wav"));
    const QString mono = QDir(sourceFolder).filePath(QStringLiteral("mono.wav"));
    const QString mp3 = QDir(sourceFolder).filePath(QStringLiteral("tone.mp3"));
    fixtures::writeFile(wav, fixtures::wavBytes(cd, fixtures::pattern(cd, 30000, 5)));
    fixtures::writeFile(mono, fixtures::wavBytes(small, fixtures::sine(small, 20000)));
    // The fixture writes this MP3 from a sine tone; what the burn should hold is read back later
    // by decoding the file.
    burnfixtures::writeMp3(mp3, fixtures::sine(cd, 40000));
    const QString cue = QDir(sourceFolder).filePath(QStringLiteral("disc.cue"));
    qputenv("QUILLMERE_DRIVES", cue.toUtf8());
    FrmCDBurner* w = open({wav, mono, mp3});
    QStringList labels;
    // Connected after the window's own handler, so it runs second and sees the label the window
    // has just set.
    QObject::connect(w->cAudioBurner1.get(), &cAudioBurner::WritingTrack, w, [&] { labels << w->lblCurrentTrack->text(); });

    w->cmdConvert_Click();
    // The default wait of burnfixtures::waitUntil is used here.
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Finished.")) << logLines(w).join(QLatin1Char('\n')).toStdString();
    QStringList want{QStringLiteral("Preparing to burn: 3 tracks."), QStringLiteral("List the files to burn...")};
    // Every track is read whole before the first one is written.
    for (int t = 0; t < 3; ++t)
        want << QStringLiteral("Caching track...");
    for (int t = 0; t < 3; ++t)
        want << QStringLiteral("Writing track...") << QStringLiteral("Closing track...");
    want << QStringLiteral("Closing session...") << QStringLiteral("Finished.");
    EXPECT_EQ(logLines(w), want);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Writing track..."), QStringLiteral("Writing track..."), QStringLiteral("Writing track...")}));
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 3/3"));
    EXPECT_EQ(w->prgTotal->Value(), 3);

    // The WAV is already in CD form. The other two are decoded to CD form by the fixture, the same
    // way the burner needs them.
    const QList<QByteArray> sources{fixtures::pattern(cd, 30000, 5), burnfixtures::decodeForCd(mono), burnfixtures::decodeForCd(mp3)};
    for (int t = 1; t <= 3; ++t)
        EXPECT_TRUE(burnfixtures::ripTrack(QStringLiteral("D:"), t) == burnfixtures::padToSector(sources.at(t - 1))) << t;
    // The panel shows the written disc once the drive is chosen again.
    w->DrivePanel->cboDrv_Click();
    EXPECT_EQ(w->DrivePanel->lblState->text(), QStringLiteral("The disc in the drive 'D: disc.cue' is not empty."));
    EXPECT_TRUE(w->DrivePanel->lblState->font().bold());
}

// Track 2 holds less audio than it claims, the damage far inside it: the window's burn reads
// every track before it writes the first, so it stops there naming the file, and the drive holds
// nothing.
TEST_F(FrmCDBurnerTest, ADamagedSecondTrackStopsTheBurnBeforeTheFirstSector)
{
    const fixtures::Pcm cd{44100, 2, 16};
    const QString wav = QDir(sourceFolder).filePath(QStringLiteral("base.wav"));
    const QString mp3 = QDir(sourceFolder).filePath(QStringLiteral("mid_zeroed.mp3"));
    // Two seconds of CD audio for the first track.
    fixtures::writeFile(wav, fixtures::wavBytes(cd, fixtures::pattern(cd, 44100 * 2, 5)));
    const QByteArray tone = compressedwavs::mp3Tone(44100 * 4);
    // Without a tone there would be no damaged file to test.
    ASSERT_FALSE(tone.isEmpty());
    fixtures::writeFile(mp3, compressedwavs::zeroSecondHalf(tone));
    const QString cue = QDir(sourceFolder).filePath(QStringLiteral("disc.cue"));
    qputenv("QUILLMERE_DRIVES", cue.toUtf8());
    FrmCDBurner* w = open({wav, mp3});
    int writing = 0;
    QObject::connect(w->cAudioBurner1.get(), &cAudioBurner::WritingTrack, w, [&] { ++writing; });

    w->cmdConvert_Click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
    const QStringList log = logLines(w);
    // No track reaches the writing stage.
    EXPECT_EQ(writing, 0);
    // Both files are read, the first whole and the second up to its damage.
    EXPECT_EQ(log.count(QStringLiteral("Caching track...")), 2) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Writing track...")));
    const QStringList errors = log.filter(QStringLiteral("Error:"));
    ASSERT_EQ(errors.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("The file '") + mp3 + QStringLiteral("' holds less audio than it claims")))
        << errors.first().toStdString();
    EXPECT_EQ(w->m_bJobError, -1);
    // Checks for no image, no bin and no hidden part file in the drive's folder.
    EXPECT_EQ(QDir(sourceFolder).entryList({QStringLiteral("*.cue"), QStringLiteral("*.bin"), QStringLiteral(".*part*")},
                                           QDir::Files | QDir::Hidden),
              QStringList());
}

// Aborting at the first progress report must leave no image. After the abort the window writes no
// more to the log or the status, even half a second later.
TEST_F(FrmCDBurnerTest, AnAbortMidBurnLeavesNoImageAndNothingMoreIsReported)
{
    const fixtures::Pcm cd{44100, 2, 16};
    const QString wav = QDir(sourceFolder).filePath(QStringLiteral("long.wav"));
    // Ninety seconds, long enough to still be burning when the first progress arrives.
    fixtures::writeFile(wav, fixtures::wavBytes(cd, fixtures::pattern(cd, 44100 * 90, 6)));
    const QString cue = QDir(sourceFolder).filePath(QStringLiteral("disc.cue"));
    qputenv("QUILLMERE_DRIVES", cue.toUtf8());
    FrmCDBurner* w = open({wav});
    bool asked = false;
    // The abort is answered Yes from inside the component's own progress handler. The flag keeps
    // this to the first report.
    QObject::connect(w->cAudioBurner1.get(), &cAudioBurner::Progress, w, [&](int, int) {
        if (!asked) {
            asked = true;
            box.answer(platform::vbYes);
            w->cmdAbort_Click();
        }
    });
    w->cmdConvert_Click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return asked; }));
    const QStringList log = logLines(w);
    const QString label = w->lblCurrentTrack->text();
    // A condition that never holds, so this just lets events run for 500 ms.
    burnfixtures::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    EXPECT_EQ(logLines(w), log);
    EXPECT_EQ(w->lblCurrentTrack->text(), label);
    EXPECT_FALSE(log.contains(QStringLiteral("Finished.")));
    EXPECT_EQ(QDir(sourceFolder).entryList({QStringLiteral("*.cue"), QStringLiteral("*.bin"), QStringLiteral(".*part*")},
                                           QDir::Files | QDir::Hidden),
              QStringList());
}

}  // namespace

namespace {

// What a folder holds, name by name, with each file's bytes.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    // Names are the map's keys, so two listings compare name by name together with their bytes.
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        out.insert(name, fixtures::readFile(QDir(folder).filePath(name)));
    return out;
}

// An image drive that already holds a disc, or one meant for data, is shown in red bold with no
// room. The burn then fails with exactly that sentence, once, with no Finished and no file
// changed.
TEST_F(FrmCDBurnerTest, AWrittenDiscOrADataDriveShowsWhyInRedAndRefusesTheBurnOnce)
{
    const QStringList files = threeFiles();
    const QString written = discimages::WriteBinCue(sourceFolder, QStringLiteral("written"), {{true, 300}});
    const QString iso = QDir(sourceFolder).filePath(QStringLiteral("data.iso"));
    // The state is the very sentence the burn then ends with.
    struct Case {
        QString drive;
        QString state;
        // The code the failed burn appends to the sentence in the status.
        long code;
    };
    const Case cases[] = {
        {written, QStringLiteral("The disc in the drive 'D: written.cue' is not empty."), 3},
        {iso, QStringLiteral("The drive 'D: data.iso' writes data discs only; audio cannot be burned to it."), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.toStdString());
        qputenv("QUILLMERE_DRIVES", c.drive.toUtf8());
        // Taken before the window opens, so any file the window or the burn makes would show up.
        const QMap<QString, QByteArray> before = folderContents(sourceFolder);
        FrmCDBurner* w = open(files);
        EXPECT_EQ(w->DrivePanel->lblState->text(), c.state);
        // No room for audio is shown where none can be burned.
        EXPECT_EQ(w->DrivePanel->lblDiskSize->text(), QStringLiteral("0"));
        EXPECT_EQ(w->DrivePanel->lblDiskCapacity->text(), QStringLiteral("0 Min"));
        // Red is expected as full red with no green or blue.
        EXPECT_EQ(w->DrivePanel->lblState->palette().color(QPalette::WindowText), QColor(0xff, 0, 0));
        EXPECT_TRUE(w->DrivePanel->lblState->font().bold());
        int errors = 0, finished = 0;
        QObject::connect(w->cAudioBurner1.get(), &cAudioBurner::Error, w, [&] { ++errors; });
        QObject::connect(w->cAudioBurner1.get(), &cAudioBurner::Finished, w, [&] { ++finished; });
        w->cmdConvert_Click();
        ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
        // Exactly one Error event, and never Finished.
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(finished, 0);
        const QStringList log = logLines(w);
        EXPECT_EQ(log.filter(QStringLiteral("Error:")).size(), 1) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Error:%1(%2)").arg(c.state).arg(c.code));
        EXPECT_EQ(w->m_bJobError, -1);
        // Every file in the folder is compared byte for byte with the listing from before.
        EXPECT_TRUE(folderContents(sourceFolder) == before);
        w->close();
        // The closed window is deleted before the next case opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box.shown.clear();
    }
}

// A drive's state and a burn's refusal name the drive, a file and the reason: both labels show
// them whole, and choosing another drive leaves no word of the last burn behind.
TEST_F(FrmCDBurnerTest, LongStatesAndRefusalsAreShownWholeAndGoWithTheDrive)
{
    const QStringList files = threeFiles();
    const QString there = QDir(sourceFolder).filePath(QStringLiteral("a disc image of a rather long name.cue"));
    // One sector of bytes at the bin's name, so the first drive finds a file already there.
    fixtures::writeFile(QDir(sourceFolder).filePath(QStringLiteral("a disc image of a rather long name.bin")), QByteArray(2352, 'B'));
    const QString blank = QDir(sourceFolder).filePath(QStringLiteral("blank.cue"));
    // Two drives, joined by ':'; the long-named image comes first.
    qputenv("QUILLMERE_DRIVES", (there + QLatin1Char(':') + blank).toUtf8());
    FrmCDBurner* w = open(files);
    // Shown and painted so the labels have the sizes a user sees.
    w->show();
    w->repaint();  // as the user sees it
    QLabel* state = w->DrivePanel->lblState;
    // The real component's state for a drive whose image name is taken.
    ASSERT_TRUE(state->text().endsWith(QStringLiteral("already exists; the image would replace it."))) << state->text().toStdString();
    EXPECT_SHOWN_WHOLE(state);

    w->cmdConvert_Click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
    ASSERT_TRUE(w->lblCurrentTrack->text().endsWith(QStringLiteral("already exists; the image would replace it.(3)")))
        << w->lblCurrentTrack->text().toStdString();
    // Lets any queued layout change land before the label is measured.
    QCoreApplication::processEvents();
    w->repaint();
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    // The lines it takes are given up by the pages: their frame and the log's last line stay.
    const QRect pages = w->cTabControl1->geometry();
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);

    w->DrivePanel->cboDrv->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the user's choice is sent by hand.
    Q_EMIT w->DrivePanel->cboDrv->activated(1);
    EXPECT_EQ(state->text(), QStringLiteral("OK - Ready to be burn."));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    // The tab is selected and then its click handler is called directly, as a click would do.
    w->cTabControl1->SelectTab(QStringLiteral("Settings"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Settings")));
    w->repaint();
    EXPECT_SHOWN_WHOLE(state);
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    // Short again, the status is back in its own place beside the count, and the pages in theirs.
    EXPECT_FALSE(w->lblCurrentTrack->geometry().intersects(w->lblFilesToConvert->geometry()));
    // Once the long text is gone, the pages are taller than while the refusal took their lines.
    EXPECT_GT(w->cTabControl1->geometry().height(), pages.height());
    // The pages end where the tool window layout's pages rectangle ends, converted from twips to
    // pixels.
    EXPECT_EQ(w->cTabControl1->geometry().bottom(), TwipsToPixels(BatchToolWindow::Layout::pages).bottom());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
