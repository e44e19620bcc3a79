// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The ripper window opened by the "Audio CD Ripper" command on a drive node: its load, the disc
// check, the task over the real ripper on disc images (bit-exact files) and over a scripted one
// (questions, abort, errors, end-of-task actions), and the program started through Main.
#include "tests/cdtools/CDFixture.h"

#include "batchtools/cProgressBar.h"
#include "cdtools/FrmCDRipper.h"
#include "cdtools/FrmFreeDB.h"
#include "commands/ToolWindows.h"
#include "components/cAudioCDRipper.h"
#include "foundation/FrmTurnOff.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlMain.h"
#include "mainwindow/cStatusBar.h"
#include "mainwindow/cSysTray.h"
#include "platform/Clock.h"
#include "settings/OutputFormatOptions.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/cTabControl.h"
#include "tests/cdtools/FakeRipSession.h"
#include "tests/components/WavFixtures.h"
#include "tests/components_cd/CddbServer.h"
#include "tests/support/FakePower.h"
#include "tests/support/ModalWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <ostream>

#include <unistd.h>

// Google Test looks for a PrintTo overload for a type when it prints the values of a failed
// comparison, so QString mismatches show as quoted text and not as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using discimages::Track;

// Title expected on every end-of-task balloon; the tests compare each balloon as "text|title".
const QString kTitle = QStringLiteral("Quillmere 1.2");

// Fixture for the ripper window: each test gets the CD fixture's drives and folder, fixed WAV
// settings, tag templates and an existing "Out" folder for the rips.
class RipperWindow : public CDFixture {
protected:
    // The output format options are a global, so a copy is kept here and put back in TearDown;
    // otherwise one test's format choices would leak into the next.
    void SetUp() override
    {
        CDFixture::SetUp();
        m_formats = OutputFormatOptions;
        // These WAV choices are the ones the bit-exact tests expect to yield files read back as
        // 44100 Hz, 2 channels, 16 bits.
        OutputFormatOptions.cboSamplesWAV = 44100;
        OutputFormatOptions.cboBitrateWAV = 16;
        OutputFormatOptions.cboChannelsWAV = 1;
        // "[TRACK_NUM]" is checked later as the row's track number ("3", "7"), and "Live [YEAR]"
        // as "Live " followed by the current year.
        ProgramOptions.txtTagTrack = QStringLiteral("[TRACK_NUM]");
        ProgramOptions.txtTagAlbum = QStringLiteral("Live [YEAR]");
        // The folder must exist before a rip, or the rows would fail for the missing folder and
        // not for the case under test.
        outFolder = dir.filePath(QStringLiteral("Out"));
        QDir().mkpath(outFolder);
    }
    void TearDown() override
    {
        OutputFormatOptions = m_formats;
        CDFixture::TearDown();
    }

    // Twelve audio tracks of a little over two seconds each, every one a different length.
    QList<Track> twelveTracks() const
    {
        QList<Track> tracks;
        // Track t has 150 + 15·t sectors: t = 1 gives 165 and t = 12 gives 330. At 75 sectors a
        // second, track 3 (195) runs 2.6 s and track 7 (255) runs 3.4 s.
        for (int t = 1; t <= 12; ++t)
            tracks << Track{true, 150 + 15 * t};
        return tracks;
    }

    // The main window on `drives`, the drive node `node` listed with only `marked` ticked, and
    // the ripper opened on it by the command, taken out of its modal show but left loaded.
    FrmCDRipper* openOn(const QStringList& drives, int node, const QList<long>& marked)
    {
        // Drives take letters in list order, starting at D:, as the load test shows with "D:
        // data.iso" and "E: twelve.cue".
        setDrives(drives);
        FrmMain* f = loadMain();
        // Every balloon the tray shows is stored as "text|title", so one list comparison checks
        // both the text and the title.
        QObject::connect(f->cSysTray1, &cSysTray::BalloonShown, f->cSysTray1,
                         [this](const QString& text, const QString& title) { balloons << text + QLatin1Char('|') + title; });
        click(f, driveNode(node));
        // Grid rows are numbered from 1, and every row is set explicitly, so rows outside `marked`
        // are unticked even if the listing ticked them.
        for (long r = 1; r <= f->cGrid1->Rows(); ++r)
            mark(f->cGrid1, r, marked.contains(r));
        // The command shows the ripper modally and would block here. This zero-delay timer fires
        // inside that modal loop, and hiding the window ends the show while the window stays
        // loaded for the test to drive.
        QTimer::singleShot(0, [] {
            if (FrmCDRipper* w = g_frmCDRipper.loaded())
                w->hide();
        });
        f->RunCommand(QStringLiteral("Audio CD Ripper"));
        FrmCDRipper* w = g_frmCDRipper.loaded();
        if (w) {
            // The destination ends with "/" and is typed as edit text, the way a user would enter
            // a folder.
            w->txtToPath->setEditText(outFolder + QLatin1Char('/'));
            selectFormat(w, "WAV");
        }
        return w;
    }

    static void selectFormat(FrmCDRipper* w, const char* code)
    {
        // Picks the first format whose text starts with `code`. If none matches, findText gives -1
        // and the combo is left with no current item.
        w->cboTargetFormat->setCurrentIndex(w->cboTargetFormat->findText(QLatin1String(code), Qt::MatchStartsWith));
    }
    static void mark(cGrid* g, long row, bool on)
    {
        // Writes the ticked or unticked icon into the inclusion column; the ripper takes a row's
        // tick from this cell.
        g->SetCell(row, g->ColumnIndex(ItemRow::COL_INC), std::nullopt, 0x40020, on ? ItemRow::kMarked : ItemRow::kUnmarked);
    }
    static void setCell(FrmCDRipper* w, long row, const QString& key, const QString& text)
    {
        // Cells are addressed by column key, so the tests do not depend on the grid's column
        // order.
        w->cGrid1->SetCell(row, w->cGrid1->ColumnIndex(key), text);
    }

    FakeRipSession* fake(FrmCDRipper* w)
    {
        // The window takes ownership of the fake, and the raw pointer is kept to script it and
        // read what it recorded.
        auto owned = std::make_unique<FakeRipSession>();
        FakeRipSession* raw = owned.get();
        w->UseRipper(std::move(owned));
        // Handing a ripper over already calls into it (the disc check runs then), so those calls
        // are dropped and only the task's calls remain.
        raw->calls.clear();
        return raw;
    }

    static bool waitIdleWindow(FrmCDRipper* w, int ms = 60000)
    {
        // The Rip button is disabled for the length of a task and enabled again at its end, so its
        // state marks the task as finished; the wait fails after `ms`.
        return QTest::qWaitFor([w] { return w->cmdConvert->isEnabled(); }, ms);
    }

    // The log's messages without their times ("14:05:09:message").
    static QStringList logLines(FrmCDRipper* w)
    {
        QStringList out;
        for (QString line : w->txtLog->toPlainText().split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            int cut = -1;
            // The condition stores each colon's position in `cut`. For "14:05:09:Error: x" the
            // third colon is kept, and the text after it, "Error: x", is returned. A line with
            // fewer than three colons ends with cut = -1 and is kept whole.
            for (int i = 0; i < 3 && (cut = line.indexOf(QLatin1Char(':'), cut + 1)) >= 0;)
                ++i;
            out << (cut < 0 ? line : line.mid(cut + 1));
        }
        // A log ending in a newline splits into a trailing empty entry, which is removed here so
        // that comparisons see only messages.
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    // The sample data of the image's sectors for track `t` (from 1), `skip` and `count` sectors.
    QByteArray trackBytes(const QList<Track>& tracks, int t, int skip = 0, int count = -1) const
    {
        // The index of the track's first sector in the image. A count of -1 means the rest of the
        // track after `skip`. For example, track 3 with skip 75 and count 75 is its second second,
        // which matches a range that starts at 1 s and lasts 1 s.
        const int first = discimages::FirstSectors(tracks).at(t - 1);
        return discimages::AudioSectors(first + skip, count < 0 ? tracks.at(t - 1).sectors - skip : count);
    }

    QString outFolder;
    QStringList balloons;

private:
    // Copy of the global options taken in SetUp.
    OutputFormatOptionsData m_formats;
};

TEST_F(RipperWindow, LoadsWithItsOwnTextsAndTheDriveOfTheNode)
{
    // The data image becomes drive D: and the twelve-track sheet becomes E:; node 1 is E:, with
    // tracks 3 and 7 ticked.
    const QString iso = discimages::WriteIso(dir.path(), QStringLiteral("data"), 150);
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("twelve"), twelveTracks());
    FrmCDRipper* w = openOn({iso, cue}, 1, {3, 7});
    ASSERT_NE(w, nullptr);

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Audio CD Ripper"));
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("Audio CD Ripper"));
    EXPECT_EQ(w->cmdConvert->text(), QStringLiteral("Rip"));
    ASSERT_EQ(w->cTabControl1->TabCount(), 3);
    EXPECT_EQ(w->cTabControl1->tabBar()->tabText(0), QStringLiteral("Ripper Options    "));
    EXPECT_TRUE(w->TabSettings->isVisibleTo(w));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Audio CD:"));
    EXPECT_EQ(w->cmdOpenCD->text(), QStringLiteral("Open"));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    EXPECT_EQ(w->lblTimeLeft->text(), QStringLiteral("Time Left: 00:00:00"));
    EXPECT_EQ(w->chkPlaySound->text(), QStringLiteral("Play a sound"));
    EXPECT_EQ(w->chkNoticeApp->text(), QStringLiteral("Execute external program"));
    EXPECT_EQ(w->chkOpenDestFolder->text(), QStringLiteral("Open the destination folder"));
    EXPECT_EQ(w->chkTurnOffComputer->text(), QStringLiteral("Turn off computer"));
    EXPECT_EQ(w->chkOverWrite->text(), QStringLiteral("Overwrite existing files"));
    EXPECT_EQ(w->chkOpenCDdrive->text(), QStringLiteral("Eject the CD door"));
    EXPECT_FALSE(w->chkOverWrite->isChecked());
    EXPECT_FALSE(w->chkOpenCDdrive->isChecked());
    EXPECT_EQ(w->chkOpenCDdrive->parentWidget(), w->TabEvents);

    // The command's hand-over: every track with its mark, the node's drive chosen and locked.
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("2 items to convert."));
    EXPECT_EQ(w->g_ltmrItemSecsTotal, 2 + 3);  // tracks 3 and 7 are 195 and 255 sectors
    // txtUndeForlder holds the drive's name passed through MakeSafeName and stays disabled
    // (checked further down).
    EXPECT_EQ(w->txtUndeForlder->text(), MakeSafeName(QStringLiteral("E:")));
    ASSERT_EQ(w->cGrid1->Rows(), 12);
    for (long r = 1; r <= 12; ++r)
        EXPECT_EQ(icon(w->cGrid1, r, ItemRow::COL_INC), r == 3 || r == 7 ? 1 : 0) << r;
    // Tracks are listed as "<drive>/TrackNN.cda", with two-digit numbers.
    EXPECT_EQ(cell(w->cGrid1, 12, COL_FILE), QStringLiteral("E:/Track12.cda"));
    EXPECT_EQ(w->cGrid1->model().ImageList(), &frmMain->imgGrid);
    ASSERT_EQ(w->cboDevices->count(), 2);
    EXPECT_EQ(w->cboDevices->itemText(0), QStringLiteral("D: data.iso"));
    EXPECT_EQ(w->cboDevices->itemText(1), QStringLiteral("E: twelve.cue"));
    // The node's drive is preselected, and both the list and "Open" are disabled, so the task
    // cannot move to another drive.
    EXPECT_EQ(w->cboDevices->currentIndex(), 1);
    EXPECT_FALSE(w->cboDevices->isEnabled());
    EXPECT_FALSE(w->cmdOpenCD->isEnabled());
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("OK: 12 CDA tracks"));
    EXPECT_EQ(w->lblCDStatus->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    // The estimate's counters start at 0; the converter windows' templates, the second chosen.
    EXPECT_EQ(w->m_lTimerTicks, 0);
    EXPECT_EQ(w->m_lFinishedSecs, 0);
    EXPECT_EQ(w->Timer1->interval(), 1000);
    EXPECT_EQ(w->cboFileName->count(), 6);
    EXPECT_EQ(w->cboFileName->currentText(), QStringLiteral("[file_name].[source_extension].[dest_extension]"));
    EXPECT_TRUE(w->lblSetAsDefaultFileName->isEnabled());
    EXPECT_FALSE(w->txtUndeForlder->isEnabled());

    // Closing lets go of the drive.
    w->cmdExit_Click();
    EXPECT_FALSE(g_frmCDRipper.isLoaded());
}

TEST_F(RipperWindow, TheDiscCheckNamesTheFirstTestThatFails)
{
    // One audio track of 75 sectors, that is, one second.
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("one"), {{true, 75}});
    FrmCDRipper* w = openOn({cue}, 0, {1});
    ASSERT_NE(w, nullptr);
    auto owned = std::make_unique<FakeRipSession>();
    FakeRipSession* r = owned.get();
    // Each entry fails a different check: E: cannot be selected, F: is not an audio disc, and G:
    // has zero tracks. D: passes with 5 tracks.
    r->drives = {{QStringLiteral("D: fine"), true, true, 5},
                 {QStringLiteral("E: locked"), false, true, 5},
                 {QStringLiteral("F: data"), true, false, 1},
                 {QStringLiteral("G: blank"), true, true, 0}};
    w->UseRipper(std::move(owned));
    // The load's choice of the first entry checked its disc.
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("OK: 5 CDA tracks"));

    struct Case {
        int entry;
        const char* text;
        QColor color;
    } cases[] = {
        {1, "Cannot select 'E:/' as an Audio CD.", QColor(255, 0, 0)},
        {2, "'F:/' is not an Audio CD.", QColor(255, 0, 0)},
        {3, "'G:/' has no CDA tracks.", QColor(255, 0, 0)},
        {0, "OK: 5 CDA tracks", QColor(0, 0, 0)},
    };
    // Changing the entry alone runs the check. The last case returns to D: to show that the colour
    // goes back to black after red.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        w->cboDevices->setCurrentIndex(c.entry);
        EXPECT_EQ(w->lblCDStatus->text(), QLatin1String(c.text));
        EXPECT_EQ(w->lblCDStatus->palette().color(QPalette::WindowText), c.color);
        // The check only informs.
        EXPECT_TRUE(w->cmdConvert->isEnabled());
    }

    // "Open" opens the tray of the drive checked last and checks nothing afterwards.
    w->cboDevices->setCurrentIndex(2);
    // Only the calls made by "Open" are recorded, and the tray opened is entry 2's, the last one
    // chosen.
    r->calls.clear();
    w->cmdOpenCD_Click();
    EXPECT_EQ(r->calls, QStringList{QStringLiteral("OpenTray 2")});
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("'F:/' is not an Audio CD."));

    // No drive at all: the list stays empty, and a task asks the ripper for drive -1, which it
    // refuses with an Error the task logs and passes over.
    setDrives({});
    // A new real ripper over an empty drive list, so the window reloads its devices from nothing.
    w->UseRipper(CreateAudioCDRipper());
    EXPECT_EQ(w->cboDevices->count(), 0);
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("Ready."));
    w->cmdConvert_Click();
    // The wait is on the ending text, which is written only when the task is over; the row's error
    // alone does not end it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->lblCurrentTrack->text() == QLatin1String("1 of 1 tracks failed; see the log."); }, 10000));
    const QStringList log = logLines(w);
    // The five lines are: the preparation line, the destination format, the row's start, its error
    // with the code in parentheses, and the count of failed rows.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log.at(2), QStringLiteral("Start to rip: Track01.cda..."));
    EXPECT_EQ(log.at(3), QStringLiteral("Error: No CD drive is selected: track 1 was not ripped.(2)"));
    EXPECT_EQ(log.at(4), QStringLiteral("1 of 1 tracks failed; see the log."));
    // A failed row leaves m_bJobError at -1, as in the scripted run further down.
    EXPECT_EQ(w->m_bJobError, -1);
}

TEST_F(RipperWindow, RipsTheMarkedTracksOfATwelveTrackDiscBitExact)
{
    const QList<Track> tracks = twelveTracks();
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("twelve"), tracks);
    FrmCDRipper* w = openOn({cue}, 0, {3, 7});
    ASSERT_NE(w, nullptr);
    w->cboFileName->setCurrentIndex(0);  // "[file_name].[dest_extension]"
    // Track 3 from its second second for one second; track 7 whole.
    setCell(w, 3, COL_RANGE_ALL, QStringLiteral("0"));
    setCell(w, 3, COL_RANGE_START_TIME, QStringLiteral("1"));
    setCell(w, 3, COL_RANGE_LENGTH_TIME, QStringLiteral("1"));
    QStringList filesLabels;
    // Each distinct files label seen at a progress signal is collected, which shows the label
    // passing through every ripped row.
    QObject::connect(w->cAudioCDRipper1.get(), &cAudioCDRipper::Progress, w, [&] {
        if (!filesLabels.contains(w->lblFilesToConvert->text()))
            filesLabels << w->lblFilesToConvert->text();
    });

    w->cmdConvert_Click();
    // The task starts at once: the Rip button is disabled and the log tab is shown before any
    // track is read.
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    EXPECT_TRUE(w->TabLog->isVisibleTo(w));
    // The maximum is 1200 for the twelve listed rows, although only two of them are ticked.
    EXPECT_EQ(w->prgTotal->Max(), 1200);
    ASSERT_TRUE(waitIdleWindow(w));
    // After the button comes back, the last queued updates (labels, balloon) are given time to
    // arrive.
    QTest::qWait(50);

    // "12 tracks" counts the listed rows, not the two that are ticked.
    EXPECT_EQ(logLines(w), (QStringList{QStringLiteral("Preparing to rip: 12 tracks."), QStringLiteral("Destination format: WAV"),
                                        QStringLiteral("Start to rip: Track03.cda..."), QStringLiteral("Done."),
                                        QStringLiteral("Start to rip: Track07.cda..."), QStringLiteral("Done.")}));
    // The label gives the row's number among all rows, so it reads 3/12 and then 7/12, not 1/2 and
    // 2/2.
    EXPECT_EQ(filesLabels, (QStringList{QStringLiteral("Files: 3/12"), QStringLiteral("Files: 7/12")}));
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 7/12"));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Done."));
    EXPECT_EQ(w->prgTotal->Value(), 1200);
    EXPECT_EQ(w->prgCurrnet->Value(), 100);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Done.|") + kTitle});
    EXPECT_EQ(w->m_lFinishedSecs, 1 + 3);  // the range, then track 7's "Time"

    EXPECT_EQ(fixtures::folderEntries(outFolder), (QStringList{QStringLiteral("Track03.wav"), QStringLiteral("Track07.wav")}));
    const auto three = fixtures::parseWavFile(outFolder + QStringLiteral("/Track03.wav"));
    const auto seven = fixtures::parseWavFile(outFolder + QStringLiteral("/Track07.wav"));
    ASSERT_TRUE(three && seven);
    EXPECT_EQ(three->pcm, (fixtures::Pcm{44100, 2, 16}));
    EXPECT_EQ(seven->pcm, (fixtures::Pcm{44100, 2, 16}));
    // Track 3's file holds exactly the second second of the track: sectors 75 to 149.
    EXPECT_TRUE(three->data == trackBytes(tracks, 3, 75, 75)) << three->data.size();
    EXPECT_TRUE(seven->data == trackBytes(tracks, 7)) << seven->data.size();
    // The last tags handed over are track 7's own number.
    EXPECT_EQ(w->cAudioCDRipper1->TagTrack(), QStringLiteral("7"));
}

// A run whose rows all fail, or some of them, says so where a good run says "Done.". The
// destination lies under an ordinary file, so no one (root included) can write there.
TEST_F(RipperWindow, FailedRowsAreCountedAtTheEndNotCalledDone)
{
    // Three audio tracks, each under two and a half seconds.
    const QList<Track> tracks{{true, 160}, {true, 170}, {true, 180}};
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("three"), tracks);
    // An ordinary file is placed where a folder would have to be, so creating "Out" under it fails
    // for every row.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(fixtures::writeFile(blocker, "x"));
    FrmCDRipper* w = openOn({cue}, 0, {1, 2, 3});
    ASSERT_NE(w, nullptr);
    w->cboFileName->setCurrentIndex(0);
    w->txtToPath->setEditText(blocker + QStringLiteral("/Out/"));

    w->cmdConvert_Click();
    ASSERT_TRUE(waitIdleWindow(w));
    QTest::qWait(50);
    const QString ending = QStringLiteral("3 of 3 tracks failed; see the log.");
    EXPECT_EQ(w->lblCurrentTrack->text(), ending);
    EXPECT_EQ(w->windowTitle(), ending);
    EXPECT_EQ(balloons, QStringList{ending + QLatin1Char('|') + kTitle});
    EXPECT_EQ(logLines(w).filter(QStringLiteral("Error: ")).size(), 3) << logLines(w).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logLines(w).last(), ending);
    // After a failed last row, the current bar is left at 0, not at 100.
    EXPECT_EQ(w->prgCurrnet->Value(), 0);

    // One row of three failing: the same ending with its own count; the good rows are written.
    w->txtToPath->setEditText(outFolder + QLatin1Char('/'));
    // A folder with the name of row 2's output file makes only that row fail, while rows 1 and 3
    // are written.
    ASSERT_TRUE(QDir().mkpath(outFolder + QStringLiteral("/Track02.wav")));  // a folder where the file goes
    // Balloons from the first run are cleared, so the second ending is compared on its own.
    balloons.clear();
    w->cmdConvert_Click();
    ASSERT_TRUE(waitIdleWindow(w));
    QTest::qWait(50);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("1 of 3 tracks failed; see the log."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("1 of 3 tracks failed; see the log."));
    EXPECT_TRUE(QFileInfo(outFolder + QStringLiteral("/Track01.wav")).isFile());
    EXPECT_TRUE(QFileInfo(outFolder + QStringLiteral("/Track03.wav")).isFile());
}

// Overwriting allowed or not, a row whose file is the disc's own (a link to the data file or the
// cue sheet, a hard link) fails with a reason and leaves the disc whole; the other rows go on.
TEST_F(RipperWindow, ARowWhoseFileIsTheDiscItselfFailsAndTheDiscStays)
{
    const QList<Track> tracks{{true, 160}, {true, 170}, {true, 180}, {true, 190}};
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("four"), tracks);
    const QString bin = dir.filePath(QStringLiteral("four.bin"));
    // The disc's bytes before the task, compared afterwards to show that the rip did not write
    // into them.
    const QByteArray binBefore = fixtures::readFile(bin), cueBefore = fixtures::readFile(cue);
    // Row 1's output is a symbolic link to the data file, row 2's is a hard link to it (POSIX link
    // returns 0 on success), row 3's is a link to the cue sheet, and row 4's is free.
    ASSERT_TRUE(QFile::link(bin, outFolder + QStringLiteral("/Track01.wav")));
    ASSERT_EQ(::link(QFile::encodeName(bin).constData(), QFile::encodeName(outFolder + QStringLiteral("/Track02.wav")).constData()), 0);
    ASSERT_TRUE(QFile::link(cue, outFolder + QStringLiteral("/Track03.wav")));
    FrmCDRipper* w = openOn({cue}, 0, {1, 2, 3, 4});
    ASSERT_NE(w, nullptr);
    w->cboFileName->setCurrentIndex(0);  // "[file_name].[dest_extension]"
    // With overwriting on, no question is asked, so each of the three rows fails only because its
    // file is the disc's own.
    w->chkOverWrite->setChecked(true);

    w->cmdConvert_Click();
    ASSERT_TRUE(waitIdleWindow(w));
    QTest::qWait(50);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("3 of 4 tracks failed; see the log."));
    const QStringList errors = logLines(w).filter(QStringLiteral("Error: "));
    ASSERT_EQ(errors.size(), 3) << logLines(w).join(QLatin1Char('\n')).toStdString();
    for (const QString& e : errors)
        EXPECT_TRUE(e.contains(QStringLiteral("of the disc in the drive 'D: four.cue'"))) << e.toStdString();
    // The third error names the cue sheet, the file that row 3's link points to.
    EXPECT_TRUE(errors.at(2).contains(QStringLiteral("is the file '%1'").arg(cue))) << errors.at(2).toStdString();
    EXPECT_TRUE(fixtures::readFile(bin) == binBefore);
    EXPECT_TRUE(fixtures::readFile(cue) == cueBefore);
    // The failed row leaves its link in place and does not replace it.
    EXPECT_TRUE(QFileInfo(outFolder + QStringLiteral("/Track01.wav")).isSymLink());
    const auto four = fixtures::parseWavFile(outFolder + QStringLiteral("/Track04.wav"));
    ASSERT_TRUE(four);
    EXPECT_TRUE(four->data == trackBytes(tracks, 4));
}

TEST_F(RipperWindow, AnExistingFileIsOverwrittenSkippedOrEndsTheTask)
{
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("twelve"), twelveTracks());
    FrmCDRipper* w = openOn({cue}, 0, {3, 7});
    ASSERT_NE(w, nullptr);
    w->cboFileName->setCurrentIndex(0);
    const QString existing = outFolder + QStringLiteral("/Track03.wav");
    ASSERT_TRUE(fixtures::writeFile(existing, "kept"));
    // The question uses "\r\n" line breaks and quotes the full output path.
    const QString question = QStringLiteral("The file: '") + existing + QStringLiteral("' already exists.\r\n\r\nOverwrite it?");

    // One case for each answer to the question, plus the case where the box is ticked and no
    // question comes up.
    struct Case {
        int answer;      // 0: the box is ticked, nothing is asked
        QList<long> ripped;
        QStringList log;  // after "Destination format: WAV"
        const char* ending;
    } cases[] = {
        {platform::vbYes, {3, 7},
         {"Start to rip: Track03.cda...", "File already exists.", "Overwrite it...", "Done.", "Start to rip: Track07.cda...", "Done."},
         "Done."},
        {platform::vbNo, {7},
         {"Start to rip: Track03.cda...", "File already exists.", "Start to rip: Track07.cda...", "Done."},
         "Done."},
        {platform::vbCancel, {}, {"Start to rip: Track03.cda...", "File already exists.", "Aborted."}, "Aborted."},
        {0, {3, 7}, {"Start to rip: Track03.cda...", "Done.", "Start to rip: Track07.cda...", "Done."}, "Done."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new fake for each case, so its list of rips starts empty.
        FakeRipSession* r = fake(w);
        w->txtLog->clear();
        balloons.clear();
        box.shown.clear();
        w->chkOverWrite->setChecked(c.answer == 0);
        // The answer is queued before the task starts, and the message box returns it when the
        // question is asked.
        if (c.answer != 0)
            box.answer(c.answer);
        w->cmdConvert_Click();
        ASSERT_TRUE(waitIdleWindow(w, 5000));
        QTest::qWait(20);

        QList<long> ripped;
        for (const FakeRipSession::Job& j : r->rips)
            ripped << j.track;
        EXPECT_EQ(ripped, c.ripped);
        if (!r->rips.isEmpty()) {
            // With Yes, track 3 is ripped to the existing path itself; otherwise the first rip is
            // track 7's.
            EXPECT_EQ(r->rips.first().output, c.ripped.first() == 3 ? existing : outFolder + QStringLiteral("/Track07.wav"));
        }
        // The first two lines (the preparation and the format) are the same in every case and are
        // skipped.
        EXPECT_EQ(logLines(w).mid(2), c.log);
        EXPECT_EQ(w->lblCurrentTrack->text(), QLatin1String(c.ending));
        EXPECT_EQ(w->windowTitle(), QLatin1String(c.ending));
        EXPECT_EQ(balloons, QStringList{QLatin1String(c.ending) + QLatin1Char('|') + kTitle});
        // Exactly one question in the cases that ask, since only Track03.wav exists.
        ASSERT_EQ(box.shown.size(), c.answer == 0 ? 0 : 1);
        if (c.answer != 0) {
            EXPECT_EQ(box.shown.at(0).prompt, question);
            EXPECT_EQ(box.shown.at(0).style, platform::vbInformation | platform::vbYesNoCancel);
        }
    }
    EXPECT_EQ(fixtures::readFile(existing), QByteArray("kept"));  // the scripted ripper writes nothing
}

// Titles from the CD database that hold a NUL and control bytes name the files as they read on
// screen: the rip writes the name it checked, so a second rip with "Overwrite existing files"
// off asks for every row alike.
TEST_F(RipperWindow, TitlesWithControlBytesNameTheFileTheOverwriteQuestionChecks)
{
    // The disc the local server answers for; the grid rows take their titles from its entry.
    const QList<Track> tracks{{true, 225}, {true, 300}};  // the disc the server knows
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("two"), tracks);
    QByteArray entry = "# xmcd\r\nDISCID=07000702\r\nDTITLE=Band / Record\r\nTTITLE0=FILE \"evil.bin\" BINARY";
    // The NUL is appended as a character of its own, because a string literal passed to += stops
    // at the first NUL.
    entry += '\0';
    entry += "nul\r\nTTITLE1=one\x01two\tthree\r\n.\r\n";
    // A local lookup server that reports a match and serves the entry; the variable points the
    // program at it and is restored once the lookup is done.
    cddbfixture::CddbServer server(cddbfixture::CddbServer::Match, entry);
    const QByteArray savedServer = qgetenv("QUILLMERE_CDDB_SERVER");
    qputenv("QUILLMERE_CDDB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    setDrives({cue});
    FrmMain* f = loadMain();
    click(f, driveNode(0));
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    QTimer guard;  // a look-up window still open after a while is closed as its user would
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (FrmFreeDB* w = g_frmFreeDB.loaded())
            w->close();
    });
    guard.start(15000);
    f->RunCommand(QStringLiteral("FreeDB"));
    // Deferred deletions are processed so that the closed lookup window is gone before the ripper
    // opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qputenv("QUILLMERE_CDDB_SERVER", savedServer);
    // As shown on the grid, the NUL becomes a space before "nul", and the \x01 and the tab between
    // the words of title 1 become spaces too.
    const QStringList names{QStringLiteral("FILE \"evil.bin\" BINARY nul.cda"), QStringLiteral("one two three.cda")};
    ASSERT_EQ(column(f->cGrid1, ItemRow::COL_ITEM_NAME), names);

    // Same hiding as in openOn, so that the command returns with the window loaded.
    QTimer::singleShot(0, [] {
        if (FrmCDRipper* w = g_frmCDRipper.loaded())
            w->hide();
    });
    f->RunCommand(QStringLiteral("Audio CD Ripper"));
    FrmCDRipper* w = g_frmCDRipper.loaded();
    ASSERT_NE(w, nullptr);
    w->txtToPath->setEditText(outFolder + QLatin1Char('/'));
    selectFormat(w, "WAV");
    // An item-name template is added and chosen, so the file names come from the database titles.
    w->cboFileName->addItem(QStringLiteral("[item_name].[dest_extension]"));
    w->cboFileName->setCurrentIndex(w->cboFileName->count() - 1);
    ASSERT_FALSE(w->chkOverWrite->isChecked());
    const QStringList files{names[0] + QStringLiteral(".wav"), names[1] + QStringLiteral(".wav")};

    w->cmdConvert_Click();
    ASSERT_TRUE(waitIdleWindow(w));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << logLines(w).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fixtures::folderEntries(outFolder), files);
    // On the first rip neither file exists yet, so nothing is asked.
    EXPECT_TRUE(box.shown.isEmpty());

    // Again, overwriting off: both rows ask, No keeps both files.
    QList<QByteArray> before;
    for (const QString& file : files)
        before << fixtures::readFile(outFolder + QLatin1Char('/') + file);
    // Two answers are queued, one for each row's question.
    box.answer(platform::vbNo);
    box.answer(platform::vbNo);
    w->txtLog->clear();
    w->cmdConvert_Click();
    ASSERT_TRUE(waitIdleWindow(w));
    ASSERT_EQ(box.shown.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(box.shown.at(i).prompt,
                  QStringLiteral("The file: '") + outFolder + QLatin1Char('/') + files[i] + QStringLiteral("' already exists.\r\n\r\nOverwrite it?"));
        // No leaves each file exactly as it was after the first rip.
        EXPECT_TRUE(fixtures::readFile(outFolder + QLatin1Char('/') + files[i]) == before[i]);
    }
    EXPECT_EQ(logLines(w).filter(QStringLiteral("File already exists.")).size(), 2);
    EXPECT_EQ(fixtures::folderEntries(outFolder), files);
}

TEST_F(RipperWindow, AbortEndsTheTaskAndEndActionsRunWithTheDoorBeforeTheCountDown)
{
    // A template that names files by the item: its "/" must not make a folder.
    ASSERT_TRUE(fixtures::writeFile(FileNameFormatsPath(), "[file_name].[dest_extension]\r\n[123] - [item_name].[dest_extension]\r\n"));
    const QString cue = discimages::WriteBinCue(dir.path(), QStringLiteral("twelve"), twelveTracks());
    FrmCDRipper* w = openOn({cue}, 0, {3, 7});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cboFileName->currentIndex(), 1);
    // Row 7's name holds a "/", which appears as "-" in the file name checked later.
    setCell(w, 7, ItemRow::COL_ITEM_NAME, QStringLiteral("AC/DC Live"));
    setCell(w, 3, COL_RANGE_ALL, QStringLiteral("0"));
    setCell(w, 3, COL_RANGE_START_TIME, QStringLiteral("1"));
    setCell(w, 3, COL_RANGE_LENGTH_TIME, QStringLiteral("1"));
    // MP3, which the fake records as format 3.
    selectFormat(w, "MP3");
    FakeRipSession* r = fake(w);

    // Abort while track 3 is ripped: the balloon at once, the rest when the ripper has stopped.
    r->script = {FakeRipSession::hold()};
    w->chkOpenCDdrive->setChecked(true);
    w->cmdConvert_Click();
    // In the title, 50% is the current row. The second figure matches (2·100 + 50) / 1200, row 3
    // being two full rows into the 1200-step total bar.
    r->progress(50);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Converting... [ 50% / 20.8333333333333% ]"));
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 3/12"));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Track03.cda"));
    w->close();  // refused while ripping
    EXPECT_TRUE(g_frmCDRipper.isLoaded());
    // Queued answer to the confirmation that aborting asks for.
    box.answer(platform::vbYes);
    w->cmdAbort_Click();
    // The balloon comes with the click, before the ripper has stopped.
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Aborted.|") + kTitle});
    EXPECT_FALSE(w->Timer1->isActive());
    ASSERT_TRUE(waitIdleWindow(w, 5000));
    QTest::qWait(20);
    EXPECT_EQ(logLines(w).last(), QStringLiteral("Aborted."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Aborted."));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Aborted."));
    EXPECT_EQ(r->rips.size(), 1);  // not resumed
    EXPECT_FALSE(r->calls.contains(QStringLiteral("OpenTray 0")));  // no end-of-task actions
    EXPECT_EQ(balloons.size(), 1);
    ASSERT_EQ(r->rips.size(), 1);
    // The range of row 3 reaches the ripper in seconds: start 1, length 1.
    EXPECT_EQ(r->rips[0].rangeStart, 1);
    EXPECT_EQ(r->rips[0].rangeLength, 1);
    EXPECT_EQ(r->rips[0].format, 3);
    // "[123]" gives the track number and "[item_name]" the row's name, here "Track03.cda", so the
    // output is "3 - Track03.cda.mp3".
    EXPECT_EQ(r->rips[0].output, outFolder + QStringLiteral("/3 - Track03.cda.mp3"));

    // Track 3 fails, track 7 is ripped: the ending counts the failure, the actions run in their
    // order, the door before the count-down, which the error keeps from coming.
    FakePower power;
    QStringList order;
    w->chkTurnOffComputer->setChecked(true);
    r->calls.clear();
    r->rips.clear();
    // Row 3's rip ends in error code 2, and row 7's completes.
    r->script = {FakeRipSession::error(2, QStringLiteral("Cannot read track 3")), FakeRipSession::done()};
    w->cmdConvert_Click();
    const QString ending = QStringLiteral("1 of 2 tracks failed; see the log.");
    // The wait also checks the ending text, because the button comes back before the last labels
    // are set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->cmdConvert->isEnabled() && w->lblCurrentTrack->text() == ending; }, 5000));
    QTest::qWait(20);
    const QStringList log = logLines(w);
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Cannot read track 3(2)")));
    EXPECT_EQ(log.last(), ending);
    EXPECT_EQ(w->windowTitle(), ending);
    EXPECT_EQ(w->m_bJobError, -1);
    ASSERT_EQ(r->rips.size(), 2);
    EXPECT_EQ(r->rips[1].track, 7);
    EXPECT_EQ(r->rips[1].rangeStart, -1);  // a whole track after a ranged one
    EXPECT_EQ(r->rips[1].output, outFolder + QStringLiteral("/7 - AC-DC Live.mp3"));
    EXPECT_EQ(r->rips[0].tagTrack, QStringLiteral("3"));
    EXPECT_EQ(r->rips[1].tagTrack, QStringLiteral("7"));
    // The album tag expands "[YEAR]" to the current year.
    EXPECT_EQ(r->rips[1].tagAlbum, QStringLiteral("Live ") + QString::number(QDate::currentDate().year()));
    // The door is still set to open, and it opens once even though the task had a failed row.
    EXPECT_EQ(r->calls.filter(QStringLiteral("OpenTray")), QStringList{QStringLiteral("OpenTray 0")});
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
    EXPECT_EQ(power.powerOffCalls, 0);

    // Both ripped: the door opens, then the count-down starts.
    r->calls.clear();
    bool doorBeforeCountDown = false;
    // Every 10 ms, checks for the turn-off window. When it appears, it records whether the tray
    // had already opened and cancels the count-down.
    QTimer countDown;
    QObject::connect(&countDown, &QTimer::timeout, [&] {
        if (FrmTurnOff* t = g_frmTurnOff.loaded()) {
            doorBeforeCountDown = r->calls.contains(QStringLiteral("OpenTray 0"));
            t->cmdCancel_Click();
            order << QStringLiteral("countdown");
        }
    });
    countDown.start(10);
    w->cmdConvert_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.contains(QStringLiteral("countdown")); }, 5000));
    EXPECT_TRUE(doorBeforeCountDown);
    EXPECT_EQ(power.powerOffCalls, 0);
    // Cancelling the count-down leaves no power-off request, and power-off stays forbidden.
    EXPECT_TRUE(platform::powerOffForbidden());
}

// Start-up with the CD tools in the profile, as start-up itself runs.
class CDStartupWindows final : public StartupWindows {
public:
    // Runs the real options load first and only then sets the flag, so the loaded settings cannot
    // clear it.
    void LoadOptions() override
    {
        m_real.LoadOptions();
        g_lAppIncCDRipper = 1;
    }
    void LoadAudioProp() override { m_real.LoadAudioProp(); }
    void LoadMain() override { m_real.LoadMain(); }
    // The showing steps do nothing, so start-up leaves the main window hidden for the test to
    // drive.
    void ShowMain() override {}
    void ShowMainInTray() override {}
    void ShowMainMinimised() override {}
    void RunStartupSwitches(const QString& commandLine) override { m_real.RunStartupSwitches(commandLine); }

private:
    MainStartupWindows m_real;
};

TEST_F(RipperWindow, AStartedProgramRipsFromTheDriveNode)
{
    // Two audio tracks and a data track, on the second drive E:.
    const QList<Track> tracks{{true, 100}, {true, 180}, {false, 150}};
    const QString other = discimages::WriteBinCue(dir.path(), QStringLiteral("other"), {{true, 75}});
    const QString mixed = discimages::WriteBinCue(dir.path(), QStringLiteral("mixed"), tracks);
    setDrives({other, mixed});
    // Registered before start-up, and checked again after Main to show that start-up keeps the
    // entry.
    ToolWindows::Register(QStringLiteral("Audio CD Ripper"), {});
    platform::setClockService(nullptr);  // the splash fades by the tick count
    CDStartupWindows windows;
    // The switch makes start-up run as the program itself would; Main returns true on success.
    ASSERT_TRUE(Main(windows, {QStringLiteral("-addaudiocd")}));
    ASSERT_TRUE(ToolWindows::IsRegistered(QStringLiteral("Audio CD Ripper")));
    FrmMain* f = frmMain.get();
    // Start-up work still queued is finished before the tree is used.
    waitIdle(f);
    // Start-up read the output formats from the settings; CD quality for the comparison.
    OutputFormatOptions.cboSamplesWAV = 44100;
    OutputFormatOptions.cboBitrateWAV = 16;
    OutputFormatOptions.cboChannelsWAV = 1;
    click(f, driveNode(1));
    ASSERT_EQ(f->cGrid1->Rows(), 3);
    mark(f->cGrid1, 1, false);  // track 2 only; the data track comes unmarked

    QString seenDrive, seenStatus, finalState;
    bool lockedDrive = false, lockedOpen = false;
    // Acts once the modal window is up, as its user would.
    modal::ActWhenShown(
        g_frmCDRipper,
        [&](FrmCDRipper* w) {
            // The window's state is read inside the modal show, before any change, and checked
            // once the show is over.
            seenDrive = w->cboDevices->currentText();
            seenStatus = w->lblCDStatus->text();
            lockedDrive = !w->cboDevices->isEnabled();
            lockedOpen = !w->cmdOpenCD->isEnabled();
            w->txtToPath->setEditText(outFolder);
            selectFormat(w, "WAV");
            w->cboFileName->setCurrentIndex(4);  // "[123].[dest_extension]"
            w->cmdConvert_Click();
            // The task runs inside the modal show, so its end is awaited here, at most 30 seconds.
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->cmdConvert->isEnabled(); }, 30000));
            finalState = w->lblCurrentTrack->text();
            // Closing ends the modal show, and only then does the command passed next return.
            w->cmdExit_Click();
        },
        [&] { f->RunCommand(QStringLiteral("Audio CD Ripper")); }, 60000);
    EXPECT_EQ(seenDrive, QStringLiteral("E: mixed.cue"));
    EXPECT_EQ(seenStatus, QStringLiteral("OK: 3 CDA tracks"));
    EXPECT_TRUE(lockedDrive);
    EXPECT_TRUE(lockedOpen);
    EXPECT_EQ(finalState, QStringLiteral("Done."));
    EXPECT_FALSE(g_frmCDRipper.isLoaded());
    // "[123]" names the file by track number, so track 2 gives "2.wav" and no other file is
    // written.
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList{QStringLiteral("2.wav")});
    const auto out = fixtures::parseWavFile(outFolder + QStringLiteral("/2.wav"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pcm, (fixtures::Pcm{44100, 2, 16}));
    EXPECT_TRUE(out->data == trackBytes(tracks, 2)) << out->data.size();
    EXPECT_TRUE(f->tmrCDs->isActive());  // polling again once the ripper has closed
}

}  // namespace
