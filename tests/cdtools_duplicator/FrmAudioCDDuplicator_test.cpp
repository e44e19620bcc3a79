// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The duplicator window: its source checks, its writer panel, the task's states and ends, and
// its closing, over image drives and scripted components.
#include "tests/cdtools_duplicator/DuplicatorFixture.h"

#include "batchtools/cProgressBar.h"
#include "cdtools/BurnerDrivePanel.h"
#include "settings/controls/cTabControl.h"
#include "tests/cdtools_burner/FakeAudioBurner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

// Drives the duplicator window through its fixture: each test opens it over image drives given to
// setDrives or over a scripted ripper and burner from openScripted, calls its handlers directly,
// and checks labels, grid rows, enabled controls, log lines and the calls the components recorded.
// Source checks are run by calling tmrState_Timer or cboDevices_Click by hand, not by waiting for
// the timer. A duplication rips every track to the temporary folder and then burns them, and tests
// hold and release the ripper to look at the window mid-task. waitFor pumps events until the
// window unloads or goes idle, and the acting box records each message shown and lets a test act
// while it is up. textColour reads a label's text colour from its palette, which is how the red,
// green and black states are checked.
QColor textColour(QLabel* l) { return l->palette().color(QPalette::WindowText); }

class FrmAudioCDDuplicatorTest : public DuplicatorTest {};

TEST_F(FrmAudioCDDuplicatorTest, LoadsItsPagesAndTheTemporaryFolder)
{
    // No drives at all, so every default checked below must hold without a disc.
    setDrives({});
    FrmAudioCDDuplicator* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Audio CD Duplicator"));
    EXPECT_EQ(w->cmdConvert->text(), QStringLiteral("Duplicate"));
    EXPECT_EQ(w->cTabControl1->tabBar()->tabText(0), QStringLiteral("Duplicator Options    "));
    EXPECT_EQ(w->cTabControl1->tabBar()->tabText(2), QStringLiteral("Log             "));
    // The temporary folder is the program folder's duptmp subfolder, and its path box stays
    // hidden.
    EXPECT_EQ(w->txtToPath->currentText(), platform::programFolder() + QStringLiteral("/duptmp/"));
    EXPECT_FALSE(w->txtToPath->isVisibleTo(w));
    EXPECT_FALSE(w->cboTargetFormat->isVisibleTo(w));
    EXPECT_TRUE(w->cboDevices->isVisibleTo(w));
    EXPECT_EQ(w->chkOpenCDdrive->text(), QStringLiteral("Eject the CD door"));
    EXPECT_TRUE(w->chkOpenCDdrive->isChecked());
    EXPECT_FALSE(w->chkOnTheFly->isVisibleTo(w));
    EXPECT_FALSE(w->chkOnTheFly->isChecked());
    // DoOnFly follows the hidden check box, which starts unchecked; the on-the-fly test turns it
    // on.
    EXPECT_FALSE(w->DoOnFly());
    EXPECT_FALSE(w->lblTimeLeft->isVisibleTo(w));
    EXPECT_FALSE(w->lblState->isVisibleTo(w));
    // The source check is armed from load and repeats every 3000 ms.
    EXPECT_TRUE(w->tmrState->isActive());
    EXPECT_EQ(w->tmrState->interval(), 3000);
}

TEST_F(FrmAudioCDDuplicatorTest, TheSourceCheckFollowsTheDiscOnEveryTick)
{
    // Drives are lettered in the order given to setDrives: the cue sheet becomes D: and the ISO
    // becomes E:, as the status texts below show.
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("disc"), {{true, 75}, {true, 30}});
    const QString iso = discimages::WriteIso(dir.path(), QStringLiteral("data"), 20);
    setDrives({cue, iso});
    FrmAudioCDDuplicator* w = open();
    ASSERT_EQ(w->cboDevices->count(), 2);
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("OK: 2 CDA tracks"));
    EXPECT_EQ(textColour(w->lblCDStatus), QColor(0, 0, 0));
    // Rows are numbered from 1, so row 1 current means the first track is selected.
    EXPECT_EQ(w->cGrid1->Rows(), 2);
    EXPECT_EQ(w->cGrid1->CurrentRow(), 1);

    // The disc taken out (sheet and data file: a data file left alone would be a place no image
    // can be written to, which says so): one tick empties the grid, turns the status red,
    // disables Duplicate.
    const QString away = cue + QStringLiteral(".away");
    const QString bin = QDir(dir.path()).filePath(QStringLiteral("disc.bin"));
    ASSERT_TRUE(QFile::rename(cue, away));
    ASSERT_TRUE(QFile::rename(bin, bin + QStringLiteral(".away")));
    // One tick is enough to see the change; no waiting on the timer is needed.
    w->tmrState_Timer();
    EXPECT_EQ(w->cGrid1->Rows(), 0);
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("'D:/' is not an Audio CD."));
    // The file count label mirrors the status while no disc can be used.
    EXPECT_EQ(w->lblFilesToConvert->text(), w->lblCDStatus->text());
    EXPECT_EQ(textColour(w->lblCDStatus), QColor(255, 0, 0));
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    // Put back, the next tick enables it again.
    ASSERT_TRUE(QFile::rename(bin + QStringLiteral(".away"), bin));
    ASSERT_TRUE(QFile::rename(away, cue));
    w->tmrState_Timer();
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("OK: 2 CDA tracks"));
    EXPECT_EQ(textColour(w->lblCDStatus), QColor(0, 0, 0));
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    // Row 2 is rebuilt with the drive path in front of the track name.
    EXPECT_EQ(cell(w->cGrid1, 2, COL_FILE), QStringLiteral("D:/Track02.cda"));

    // A data disc.
    w->cboDevices->setCurrentIndex(1);
    // Setting the index alone runs no check; the click handler does.
    w->cboDevices_Click();
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("'E:/' is not an Audio CD."));
    EXPECT_EQ(w->cGrid1->Rows(), 0);
    EXPECT_FALSE(w->cmdConvert->isEnabled());

    // Without a usable disc Exit still closes the window.
    w->cmdExit_Click();
    EXPECT_FALSE(g_frmAudioCDDuplicator.isLoaded());
}

TEST_F(FrmAudioCDDuplicatorTest, NoReadingDeviceCannotBeSelected)
{
    setDrives({});
    FrmAudioCDDuplicator* w = open();
    EXPECT_EQ(w->cboDevices->count(), 0);
    // With zero drives the window opens on its initial status and lists nothing.
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("Ready."));  // no check at load
    w->tmrState_Timer();
    // With no device the check runs against the bare root '/', and refuses it in red.
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("Cannot select '/' as an Audio CD."));
    EXPECT_EQ(textColour(w->lblCDStatus), QColor(255, 0, 0));
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    // close() goes through the window's close handling; with no task running it unloads.
    w->close();
    EXPECT_FALSE(g_frmAudioCDDuplicator.isLoaded());
}

TEST_F(FrmAudioCDDuplicatorTest, TrackRowsAreNamedWithAtLeastTwoDigits)
{
    setDrives({});
    ScriptRipper* r = nullptr;
    ScriptBurner* b = nullptr;
    // The scripted ripper reports 100 tracks, which is enough to reach a three-digit number.
    FrmAudioCDDuplicator* w = openScripted(r, b, 100);
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("OK: 100 CDA tracks"));
    ASSERT_EQ(w->cGrid1->Rows(), 100);
    // Tracks 1 and 9 get a leading zero, 10 does not need one, and 100 keeps all three digits, so
    // names are never narrower than two digits.
    const std::pair<long, const char*> rows[] = {{1, "Track01.cda"}, {9, "Track09.cda"}, {10, "Track10.cda"}, {100, "Track100.cda"}};
    for (const auto& [row, name] : rows) {
        EXPECT_EQ(cell(w->cGrid1, row, QStringLiteral("Item Name")), QLatin1String(name));
        EXPECT_EQ(cell(w->cGrid1, row, COL_FILE), QStringLiteral("D:/") + QLatin1String(name));
        // The Inc column starts empty for every track row.
        EXPECT_EQ(cell(w->cGrid1, row, QStringLiteral("Inc")), QString());
    }
    EXPECT_EQ(w->cGrid1->CurrentRow(), 1);
}

TEST_F(FrmAudioCDDuplicatorTest, ADiscGoneWhileListedShowsOneBoxWithTheChecksStopped)
{
    setDrives({});
    ScriptRipper* r = nullptr;
    ScriptBurner* b = nullptr;
    FrmAudioCDDuplicator* w = openScripted(r, b, 3);
    ASSERT_TRUE(w->tmrState->isActive());
    bool pollingWhileShown = true;
    // Records whether the polling timer was still running at the moment the box came up.
    acting.onShow = [&](const platform::MessageBoxRequest&) { pollingWhileShown = w->tmrState->isActive(); };
    // Two counts for the check, one for the listing, then one per row: the second row finds
    // the disc gone.
    r->vanishIn(4);
    w->tmrState_Timer();
    ASSERT_EQ(acting.shown.size(), 1);
    EXPECT_EQ(acting.shown[0].prompt, QStringLiteral("There is no CD in the drive."));
    // Polling is paused while the box is up and running again once it is closed, so a second tick
    // cannot stack a second box.
    EXPECT_FALSE(pollingWhileShown);
    EXPECT_TRUE(w->tmrState->isActive());
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("Insert an Audio CD to the CD drive."));
    // The row listed before the disc vanished stays, and the listing stops there.
    EXPECT_EQ(w->cGrid1->Rows(), 1);
}

TEST_F(FrmAudioCDDuplicatorTest, TheWriterPanelShowsSpeedsCapacityAndState)
{
    setDrives({});
    FrmAudioCDDuplicator* w = open();
    // UseComponents takes ownership of the burner; b remains only a pointer into it for the
    // checks.
    auto owned = std::make_unique<FakeAudioBurner>();
    FakeAudioBurner* b = owned.get();
    // Fields per entry: caption, speeds in KB/s, size, capacity and state text, where an empty
    // state means ready; the capacity 80 * 60 * 153535 shows as "80 Min" and the size 703 as
    // "703".
    b->drives = {{QStringLiteral("E: Writer"), {7056, 1764}, 703, 80L * 60 * 153535, {}},
                 {QStringLiteral("F: Other"), {5645}, 12, 0, QStringLiteral("The disc is not empty.")},
                 {QStringLiteral("G: Slow"), {}, 0, 0, {}}};
    w->UseComponents(nullptr, std::move(owned));
    EXPECT_EQ(w->DrivePanel->Label1->text(), QStringLiteral("Destination Audio CD:"));
    ASSERT_EQ(w->cboDrv->count(), 3);
    EXPECT_EQ(w->cboDrv->currentText(), QStringLiteral("E: Writer"));

    QStringList speeds;
    for (int i = 0; i < w->cboSpeed->count(); ++i)
        speeds << w->cboSpeed->itemText(i);
    // Each speed is labelled with its multiple of 176.4 KB/s, so 7056 gives 40x and 1764 gives
    // 10x, and "Max." is appended even when the list of speeds is empty.
    EXPECT_EQ(speeds, (QStringList{QStringLiteral("7056 KB/s (40x)"), QStringLiteral("1764 KB/s (10x)"), QStringLiteral("Max.")}));
    EXPECT_EQ(w->cboSpeed->currentText(), QStringLiteral("Max."));
    // "Max." is selected by default and carries 65535 as its data, while real entries carry their
    // KB/s value.
    EXPECT_EQ(w->cboSpeed->currentData().toLongLong(), 65535);
    EXPECT_EQ(w->cboSpeed->itemData(0).toLongLong(), 7056);
    EXPECT_EQ(w->lblDiskSize->text(), QStringLiteral("703"));
    EXPECT_EQ(w->lblDiskCapacity->text(), QStringLiteral("80 Min"));
    EXPECT_EQ(w->lblState->text(), QStringLiteral("OK - Ready to be burn."));
    EXPECT_EQ(textColour(w->lblState), QColor(0, 128, 0));
    EXPECT_FALSE(w->lblState->font().bold());

    struct Case {
        int entry;
        QStringList speeds;
        const char* state;
        bool ready;
    } cases[] = {
        {1, {QStringLiteral("5645 KB/s (32x)"), QStringLiteral("Max.")}, "The disc is not empty.", false},
        {2, {QStringLiteral("Max.")}, "OK - Ready to be burn.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        w->cboDrv->setCurrentIndex(c.entry);
        // As with the source list, the writer list refreshes only through its click handler.
        w->cboDrv_Click();
        QStringList got;
        for (int i = 0; i < w->cboSpeed->count(); ++i)
            got << w->cboSpeed->itemText(i);
        EXPECT_EQ(got, c.speeds);
        EXPECT_EQ(w->cboSpeed->currentText(), QStringLiteral("Max."));
        EXPECT_EQ(w->lblState->text(), QLatin1String(c.state));
        EXPECT_EQ(textColour(w->lblState), c.ready ? QColor(0, 128, 0) : QColor(255, 0, 0));
        // A not-ready state is drawn red and bold, a ready one green and plain.
        EXPECT_EQ(w->lblState->font().bold(), !c.ready);
    }

    // The tray buttons act on the chosen writer; "Close CD" closes its tray.
    w->cboDrv->setCurrentIndex(0);
    w->cboDrv_Click();
    // Calls are cleared so that only the two tray buttons' calls remain.
    b->calls.clear();
    w->cmdOpenDestCD->click();
    w->cmdClose->click();
    // Each call names the writer by the drive letter at the start of its caption.
    EXPECT_EQ(b->calls, (QStringList{QStringLiteral("OpenTray E"), QStringLiteral("CloseTray E")}));
}

TEST_F(FrmAudioCDDuplicatorTest, ATaskRefusesClosingAndASecondStartUntilItsEndHasBeenShown)
{
    setDrives({});
    ScriptRipper* r = nullptr;
    ScriptBurner* b = nullptr;
    FrmAudioCDDuplicator* w = openScripted(r, b, 4);
    // hold keeps the ripper from finishing, so the task stays in the rip phase for the checks.
    r->hold = true;
    w->cmdConvert_Click();
    ASSERT_TRUE(w->TaskRunning());
    // Rips are requested as 44100 Hz, stereo, 16-bit, in destination format 1, from the first
    // device.
    EXPECT_EQ(r->wav.SampleRate, 44100);
    EXPECT_EQ(r->wav.Channels, 2);
    EXPECT_EQ(r->wav.BitsPerSample, 16);
    EXPECT_EQ(r->DestinationFormat(), 1);
    EXPECT_EQ(r->DeviceIndex(), 0);
    EXPECT_EQ(w->cTabControl1->SelectedKey(), QStringLiteral("Log"));
    // Source polling is stopped for as long as the task runs.
    EXPECT_FALSE(w->tmrState->isActive());
    for (QWidget* c : std::initializer_list<QWidget*>{w->cmdExit, w->cmdConvert, w->cboDevices, w->cmdOpenCD, w->cmdCloseCD, w->cboDrv,
                                                      w->cboSpeed, w->cmdOpenDestCD, w->cmdClose})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // Abort is the only control left enabled while the task runs.
    EXPECT_TRUE(w->cmdAbort->isEnabled());

    // Progress of track 2 of 4 at 50 percent.
    r->release();
    // Lets the ripper run on until the rip of track 2 has begun.
    ASSERT_TRUE(waitFor([r] { return r->calls.last().startsWith(QStringLiteral("Rip 2")); }, 5000));
    // Progress 0 marks the start of a track and updates the file count.
    Q_EMIT r->Progress(0);
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 2/4"));
    Q_EMIT r->Progress(50);
    // The title shows the current track's percent and the overall one: one track done plus half of
    // the second over four tracks gives 1.5 / 4 = 37.5%.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Converting... [ 50% / 37.5% ]"));
    EXPECT_EQ(w->prgCurrnet->Value(), 50);

    // The close box refuses, so does a second start.
    w->close();
    w->cmdExit_Click();
    EXPECT_TRUE(g_frmAudioCDDuplicator.isLoaded());
    const int rips = int(r->calls.size());
    // Duplicate is re-enabled by hand to show that the handler itself refuses, not only the
    // disabled button.
    w->cmdConvert->setEnabled(true);
    w->cmdConvert_Click();
    EXPECT_EQ(r->calls.size(), rips);

    // The writer's Finished gives the controls back while the burn call is still on the stack:
    // the window must not go, nor start again, until the burn has returned and "Done." shown.
    bool stayed = false, startedAgain = true;
    b->onBurn = [&] {
        Q_EMIT b->WritingTrack();
        Q_EMIT b->Progress(40, 2);
        EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 2/4"));
        Q_EMIT b->Finished();
        EXPECT_TRUE(w->cmdConvert->isEnabled());
        EXPECT_TRUE(w->cmdExit->isEnabled());
        const int before = int(logLines(w).size());
        w->cmdExit_Click();
        w->cmdConvert_Click();
        stayed = g_frmAudioCDDuplicator.isLoaded();
        // A started task would have added lines to the log.
        startedAgain = logLines(w).size() != before;
        return 0L;
    };
    // The components go with the window: what they saw is taken while "Done." is shown.
    QStringList burned, burnerCalls;
    acting.onShow = [&](const platform::MessageBoxRequest&) {
        burned = b->burned;
        burnerCalls = b->calls;
    };
    r->hold = false;
    r->release();
    // After "Done." is shown the window closes on its own.
    ASSERT_TRUE(waitFor([] { return !g_frmAudioCDDuplicator.isLoaded(); }, 10000));
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(startedAgain);
    // One WAV per track, named by track number in the temporary folder, is handed to the burner.
    EXPECT_EQ(burned, (QStringList{tempFolder() + QStringLiteral("1.wav"), tempFolder() + QStringLiteral("2.wav"),
                                      tempFolder() + QStringLiteral("3.wav"), tempFolder() + QStringLiteral("4.wav")}));
    // The burn goes to writer E at the default "Max." speed of 65535.
    EXPECT_TRUE(burnerCalls.contains(QStringLiteral("Burn E 65535 waiting")));
    ASSERT_EQ(acting.shown.size(), 1);
    // "Done." is padded with 19 spaces.
    EXPECT_EQ(acting.shown[0].prompt, QStringLiteral("Done.") + QString(19, u' '));
}

TEST_F(FrmAudioCDDuplicatorTest, ThePromptRepeatsUntilTheWriterHoldsAnEmptyDisc)
{
    setDrives({});
    ScriptRipper* r = nullptr;
    ScriptBurner* b = nullptr;
    FrmAudioCDDuplicator* w = openScripted(r, b, 2);
    // A non-empty writer state makes the task keep asking for a blank disc.
    b->state = QStringLiteral("The disc is not empty.");
    int prompts = 0;
    QStringList ripperCalls, burnerCalls;
    acting.onShow = [&](const platform::MessageBoxRequest& req) {
        // The third "Insert" prompt clears the state, so the next look finds a blank disc and the
        // burn goes ahead.
        if (req.prompt.startsWith(QStringLiteral("Insert")) && ++prompts == 3)
            b->state.clear();  // a blank disc at last
        ripperCalls = r->calls;
        burnerCalls = b->calls;
    };
    b->calls.clear();
    w->cmdConvert_Click();
    ASSERT_TRUE(waitFor([] { return !g_frmAudioCDDuplicator.isLoaded(); }, 10000));
    EXPECT_EQ(prompts, 3);
    // The ripper lets go before every look at the writer; the tray opens for every prompt.
    EXPECT_EQ(ripperCalls.filter(QStringLiteral("Shutdown")).size(), 4);
    EXPECT_EQ(burnerCalls.filter(QStringLiteral("OpenTray E")).size(), 4);  // three prompts, then the new disc out
    // However many prompts there were, only one burn follows.
    EXPECT_EQ(burnerCalls.filter(QStringLiteral("Burn ")).size(), 1);
}

TEST_F(FrmAudioCDDuplicatorTest, OnlyACompleteCopyEndsWithDoneEveryOtherEndKeepsTheWindow)
{
    // filesKept is the number of WAVs left in the temporary folder while the window stays open.
    struct Case {
        const char* name;
        std::function<void(ScriptRipper*, ScriptBurner*, FrmAudioCDDuplicator*)> setup;
        DuplicationTask::Outcome outcome;
        const char* lastLog;
        int filesKept;
    };
    const Case cases[] = {
        {"writer error",
         [](ScriptRipper*, ScriptBurner* b, FrmAudioCDDuplicator*) {
             b->onBurn = [b] {
                 // The writer reports error 3 and returns it; the log records it as "Error:"
                 // followed by the text and the code in parentheses.
                 Q_EMIT b->Error(3, QStringLiteral("The write failed."));
                 return 3L;
             };
         },
         DuplicationTask::Outcome::WriterError, "Error:The write failed.(3)", 3},
        {"nothing to burn",
         [](ScriptRipper*, ScriptBurner* b, FrmAudioCDDuplicator*) {
             for (int i = 1; i <= 3; ++i)
                 b->refused.insert(tempFolder() + QStringLiteral("%1.wav").arg(i));
         },
         DuplicationTask::Outcome::NothingToBurn, "Nothing to burn.", 3},
        {"aborted burn",
         [this](ScriptRipper*, ScriptBurner* b, FrmAudioCDDuplicator* w) {
             b->onBurn = [this, w] {
                 // Queues Yes for the abort's confirmation, then aborts from inside the burn call
                 // itself.
                 acting.answer(platform::vbYes);
                 w->cmdAbort_Click();
                 return -1L;
             };
         },
         DuplicationTask::Outcome::BurnAborted, "Aborted.", 3},
        // A copy that lacks a track goes nowhere: the other two stay ripped until the window closes.
        {"failed track", [](ScriptRipper* r, ScriptBurner*, FrmAudioCDDuplicator*) { r->failing.insert(2); },
         DuplicationTask::Outcome::TracksFailed, "1 of 3 tracks failed: nothing was burned; see the log.", 2},
    };
    setDrives({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRipper* r = nullptr;
        ScriptBurner* b = nullptr;
        FrmAudioCDDuplicator* w = openScripted(r, b, 3);
        acting.shown.clear();
        balloons.clear();
        bool burned = false;
        if (c.outcome == DuplicationTask::Outcome::TracksFailed)
            b->onBurn = [b, &burned] {
                burned = true;
                Q_EMIT b->Finished();
                return 0L;
            };
        c.setup(r, b, w);
        w->cmdConvert_Click();
        // idle means the task has ended and the controls are back.
        ASSERT_TRUE(waitFor([w] { return idle(w); }, 10000));
        ASSERT_TRUE(g_frmAudioCDDuplicator.isLoaded());
        EXPECT_EQ(w->Task->LastOutcome(), c.outcome);
        EXPECT_EQ(logLines(w).last(), QLatin1String(c.lastLog));
        // Caption and status end on what happened, never on the rips' "Done.".
        EXPECT_EQ(w->lblCurrentTrack->text(), QLatin1String(c.lastLog));
        EXPECT_EQ(w->windowTitle(), QLatin1String(c.lastLog));
        EXPECT_FALSE(balloons.contains(QStringLiteral("Done.")));
        for (const platform::MessageBoxRequest& m : acting.shown)
            EXPECT_FALSE(m.prompt.startsWith(QStringLiteral("Done.")));
        for (QWidget* ctl : std::initializer_list<QWidget*>{w->cmdExit, w->cmdConvert, w->cboDevices, w->cboDrv})
            EXPECT_TRUE(ctl->isEnabled()) << ctl->objectName().toStdString();
        EXPECT_TRUE(w->tmrState->isActive());
        // Rips stay in the temporary folder until the window closes, which then empties it.
        EXPECT_EQ(tempFiles().size(), c.filesKept);
        EXPECT_FALSE(burned);
        w->cmdExit_Click();
        EXPECT_FALSE(g_frmAudioCDDuplicator.isLoaded());
        EXPECT_TRUE(tempFiles().isEmpty());
        // Deletes the closed window before the next case opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmAudioCDDuplicatorTest, TheEndActionsRunInsideFinishedInOrder)
{
    setDrives({});
    ScriptRipper* r = nullptr;
    ScriptBurner* b = nullptr;
    FrmAudioCDDuplicator* w = openScripted(r, b, 1);
    w->chkOpenCDdrive->setChecked(true);
    w->chkTurnOffComputer->setChecked(true);
    // The destination-folder option is set but never read on this path.
    w->chkOpenDestFolder->setChecked(true);  // never read here
    bool countdown = false;
    QTimer watch;
    // Cancels the turn-off countdown as soon as its window appears, and notes that it did.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (FrmTurnOff* t = g_frmTurnOff.loaded()) {
            countdown = true;
            t->cmdCancel_Click();
        }
    });
    watch.start(10);
    QStringList ripperCallsAtFinish;
    b->onBurn = [&] {
        Q_EMIT b->Finished();
        // Taken inside Finished, so the source tray's OpenTray must already be the ripper's last
        // call at that point.
        ripperCallsAtFinish = r->calls;
        return 0L;
    };
    w->cmdConvert_Click();
    ASSERT_TRUE(waitFor([] { return !g_frmAudioCDDuplicator.isLoaded(); }, 10000));
    EXPECT_EQ(ripperCallsAtFinish.last(), QStringLiteral("OpenTray"));  // the source tray
    EXPECT_TRUE(countdown);
}

TEST_F(FrmAudioCDDuplicatorTest, TheHiddenOnTheFlyBoxBurnsTheSourceTracksDirectly)
{
    setDrives({});
    ScriptRipper* r = nullptr;
    ScriptBurner* b = nullptr;
    FrmAudioCDDuplicator* w = openScripted(r, b, 2);
    w->chkOnTheFly->setChecked(true);
    // DoOnFly reads the check box even though the box is hidden.
    EXPECT_TRUE(w->DoOnFly());
    w->cmdConvert_Click();
    // This route runs without a task and has returned by the time the call ends.
    EXPECT_FALSE(w->TaskRunning());
    EXPECT_TRUE(r->calls.filter(QStringLiteral("Rip")).isEmpty());
    // The burner receives the source drive's track files rather than ripped WAVs.
    EXPECT_EQ(b->burned, (QStringList{QStringLiteral("D:/Track01.cda"), QStringLiteral("D:/Track02.cda")}));
    EXPECT_FALSE(b->calls.contains(QStringLiteral("ClearTracks")));  // kept on this road
    EXPECT_TRUE(g_frmAudioCDDuplicator.isLoaded());
    EXPECT_TRUE(acting.shown.isEmpty());
    EXPECT_TRUE(w->cmdConvert->isEnabled());
}

TEST_F(FrmAudioCDDuplicatorTest, AbortWhileIdleAsksNothing)
{
    setDrives({});
    ScriptRipper* r = nullptr;
    ScriptBurner* b = nullptr;
    FrmAudioCDDuplicator* w = openScripted(r, b, 2);
    // With no task running, Abort asks nothing and sends no Abort to the ripper.
    w->cmdAbort_Click();
    EXPECT_TRUE(acting.shown.isEmpty());
    EXPECT_FALSE(r->calls.contains(QStringLiteral("Abort")));
    // Answered No during a rip, nothing changes.
    r->hold = true;
    w->cmdConvert_Click();
    // Queues No for the abort confirmation asked during the held rip.
    acting.answer(platform::vbNo);
    w->cmdAbort_Click();
    EXPECT_EQ(acting.shown.size(), 1);
    EXPECT_FALSE(r->calls.contains(QStringLiteral("Abort")));
    EXPECT_TRUE(w->TaskRunning());
    EXPECT_TRUE(balloons.isEmpty());
}

TEST_F(FrmAudioCDDuplicatorTest, ClosingEmptiesTheTemporaryFolderButLeavesHiddenFilesAndFolders)
{
    setDrives({});
    FrmAudioCDDuplicator* w = open();
    const QDir tmp(tempFolder());
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("sub"))));
    // Visible files at the top, one hidden file, and a file inside a subfolder.
    for (const char* name : {"1.wav", "notes.txt", ".hidden", "sub/inner.wav"}) {
        QFile f(tmp.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    w->cmdExit_Click();
    EXPECT_FALSE(g_frmAudioCDDuplicator.isLoaded());
    // Only the top-level visible files are removed; the hidden file, the subfolder and the
    // subfolder's contents all stay.
    EXPECT_EQ(tmp.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("sub")}));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("sub/inner.wav"))));
}

}  // namespace
