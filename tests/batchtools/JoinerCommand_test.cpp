// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The "Audio Joiner" command of a program started through Main opens the joiner on the marked
// rows, and the window joins them.
#include "tests/batchtools/JoinerFixture.h"
#include "tests/support/ListFixtures.h"
#include "tests/support/ModalWindow.h"

#include "batchtools/FrmConverter.h"
#include "foundation/mdlMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "mainwindow/cStatusBar.h"
#include "mainwindow/cToolbar.h"
#include "platform/Clock.h"
#include "settings/OutputFormatOptions.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

TEST_F(JoinerTest, TheCommandOfAStartedProgramOpensTheJoinerOnTheMarkedRows)
{
    const fixtures::Pcm cd{44100, 2, 16};
    QStringList sources;
    for (int i = 1; i <= 3; ++i)
        sources << makeWav(QStringLiteral("song%1.wav").arg(i), cd, 1);
    makeListOf(QStringLiteral("Party Mix"), sources);
    ToolWindows::Register(QStringLiteral("Audio Joiner"), {});

    // The splash fades by the tick count, which a standing clock never moves.
    platform::setClockService(nullptr);
    MainStartupWindows windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(ToolWindows::IsRegistered(QStringLiteral("Audio Joiner")));
    FrmMain* f = frmMain.get();
    waitIdle(f);
    // Start-up read the format settings from the store; the join writes CD quality.
    OutputFormatOptions.cboSamplesWAV = 44100;
    OutputFormatOptions.cboBitrateWAV = 16;
    OutputFormatOptions.cboChannelsWAV = 1;
    ASSERT_EQ(f->cGrid1->Rows(), 3);
    // Row 2 is not marked.
    f->cGrid1->SetCell(2, f->cGrid1->ColumnIndex(ItemRow::COL_INC), std::nullopt, 0, ItemRow::kUnmarked);

    QString seenFiles, seenUnder, seenPanel, finalState;
    long seenRows = 0;
    QList<long> seenTypes;
    // Acts once the modal window is up, as its user would.
    modal::ActWhenShown(
        g_frmJoiner,
        [&](FrmJoiner* j) {
            seenFiles = j->lblFilesToConvert->text();
            seenUnder = j->txtUndeForlder->text();
            seenPanel = j->cStatusBar1->StatusPanelText(QStringLiteral("Total Size"));
            seenRows = j->cGrid1->Rows();
            for (long r = 1; r <= seenRows; ++r)
                seenTypes << j->cGrid1->Cell(r, j->cGrid1->ColumnIndex(ItemRow::COL_TYPE)).Icon();
            j->txtToPath->setEditText(outFolder);
            j->txtJoinedFileName->setText(QStringLiteral("mix.wav"));
            j->cmdConvert_Click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return j->cmdConvert->isEnabled(); }, 30000));
            finalState = j->lblCurrentTrack->text();
            j->cmdExit_Click();
        },
        [&] { f->RunCommand(QStringLiteral("Audio Joiner")); }, 60000);
    EXPECT_EQ(seenFiles, QStringLiteral("2 items to join."));
    EXPECT_EQ(seenUnder, QStringLiteral("Party-Mix"));
    EXPECT_EQ(seenPanel, QStringLiteral("Total Time: 0:00:02"));
    EXPECT_EQ(seenRows, 2);
    // The rows show the items grid's audio icon in their "Type" column.
    EXPECT_EQ(seenTypes, (QList<long>{ItemRow::kTypeAudio, ItemRow::kTypeAudio}));
    EXPECT_EQ(finalState, QStringLiteral("Done."));
    EXPECT_FALSE(g_frmJoiner.isLoaded());
    const auto out = fixtures::parseWavFile(outFolder + QStringLiteral("/mix.wav"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->data.size(), 2 * 44100 * 4);
    ToolWindows::Register(QStringLiteral("Audio Joiner"), {});
}

// A row the grid shows as not valid adds nothing to the totals the joiner is handed, and the
// join, started by a click on Join, refuses it with its reason instead of joining the whole file.
TEST_F(JoinerTest, ARowTheGridShowsNotValidIsRefusedByTheJoinAsTheTotalsLeaveItOut)
{
    const fixtures::Pcm cd{44100, 2, 16};
    const QString a = makeWav(QStringLiteral("a.wav"), cd, 1);
    const QString b = makeWav(QStringLiteral("b.wav"), cd, 3);
    QList<ItemsListRecord> records{listfixtures::plainRecord(a, QStringLiteral("a.wav")),
                                   listfixtures::plainRecord(b, QStringLiteral("b.wav"))};
    records[1][fldRangeAll] = QStringLiteral("0");
    records[1][fldRangeStart] = QStringLiteral("abc");
    records[1][fldRangeLength] = QStringLiteral("1");
    ASSERT_TRUE(listfixtures::writeList(QDir(listsFolder).filePath(QStringLiteral("Mix.flst")), records));
    ToolWindows::Register(QStringLiteral("Audio Joiner"), {});

    platform::setClockService(nullptr);
    MainStartupWindows windows;
    ASSERT_TRUE(Main(windows, {}));
    FrmMain* f = frmMain.get();
    waitIdle(f);
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(f->cGrid1->Cell(2, f->cGrid1->ColumnIndex(ItemRow::COL_RANGE)).Text(),
              QStringLiteral("Not valid: start abc, length 1"));

    QString seenPanel, finalState;
    QStringList log;
    modal::ActWhenShown(
        g_frmJoiner,
        [&](FrmJoiner* j) {
            seenPanel = j->cStatusBar1->StatusPanelText(QStringLiteral("Total Size"));
            j->txtToPath->setEditText(outFolder);
            j->chkCreateSubFolder->setChecked(false);
            j->txtJoinedFileName->setText(QStringLiteral("mix.wav"));
            QTest::mouseClick(j->cmdConvert, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return j->cmdConvert->isEnabled(); }, 30000));
            finalState = j->lblCurrentTrack->text();
            log = logLines(j);
            j->cmdExit_Click();
        },
        [&] { f->RunCommand(QStringLiteral("Audio Joiner")); }, 60000);
    // The total is the 1 s file alone, and the join holds nothing else: it holds nothing at all.
    EXPECT_EQ(seenPanel, QStringLiteral("Total Time: 0:00:01"));
    EXPECT_EQ(finalState, QStringLiteral("The join failed. The log has the reasons."));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: The range of the file '") + b +
                             QStringLiteral("' is not valid (start abc, length 1): mend it in the item's properties.(2)")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList());
    ToolWindows::Register(QStringLiteral("Audio Joiner"), {});
}

// What the user sees of a join started by the main toolbar's Join and the joiner's Join.
struct JoinSeen {
    QString panel;  // the time panel of the joiner's status bar
    QString state;
    QStringList log;
    int64_t frames = -1;  // of the joined file
};

// A program started through Main on the list file `records` makes, then the main toolbar's
// "Audio Joiner" button and the joiner's Join clicked, into mix.wav at 44.1 kHz stereo 16-bit.
class JoinerThroughMain : public JoinerTest {
protected:
    FrmMain* start(const QList<ItemsListRecord>& records)
    {
        EXPECT_TRUE(listfixtures::writeList(QDir(listsFolder).filePath(QStringLiteral("Mix.flst")), records));
        ToolWindows::Register(QStringLiteral("Audio Joiner"), {});
        ToolWindows::Register(QStringLiteral("Audio Converter"), {});
        platform::setClockService(nullptr);
        MainStartupWindows windows;
        if (!Main(windows, {}))
            return nullptr;
        FrmMain* f = frmMain.get();
        waitIdle(f);
        OutputFormatOptions.cboSamplesWAV = 44100;
        OutputFormatOptions.cboBitrateWAV = 16;
        OutputFormatOptions.cboChannelsWAV = 1;
        return f;
    }
    void TearDown() override
    {
        ToolWindows::Register(QStringLiteral("Audio Joiner"), {});
        ToolWindows::Register(QStringLiteral("Audio Converter"), {});
        JoinerTest::TearDown();
    }

    JoinSeen join(FrmMain* f)
    {
        JoinSeen seen;
        modal::ActWhenShown(
            g_frmJoiner,
            [&](FrmJoiner* j) {
                seen.panel = j->cStatusBar1->StatusPanelText(QStringLiteral("Total Size"));
                j->txtToPath->setEditText(outFolder);
                j->chkCreateSubFolder->setChecked(false);
                j->txtJoinedFileName->setText(QStringLiteral("mix.wav"));
                QTest::mouseClick(j->cmdConvert, Qt::LeftButton);
                EXPECT_TRUE(QTest::qWaitFor([&] { return j->cmdConvert->isEnabled(); }, 30000));
                seen.state = j->lblCurrentTrack->text();
                seen.log = logLines(j);
                j->cmdExit_Click();
            },
            [&] {
                QToolButton* button = f->tlbrTop->Button(f->tlbrTop->ButtonIndex(QStringLiteral("Audio Joiner")));
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
            },
            60000);
        if (const auto out = fixtures::parseWavFile(outFolder + QStringLiteral("/mix.wav")))
            seen.frames = out->data.size() / 4;
        return seen;
    }

    static QString summary(FrmMain* f) { return f->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties")); }
};

ItemsListRecord rangedRecord(const QString& path, const QString& name, const char* start, const char* length)
{
    ItemsListRecord r = listfixtures::plainRecord(path, name);
    r[fldRangeAll] = QStringLiteral("0");
    r[fldRangeStart] = QLatin1String(start);
    r[fldRangeLength] = QLatin1String(length);
    return r;
}

// A range that runs past the end of its file shows the range as given, while the main window's
// summary, the joiner's and the converter's totals count the seconds the join writes of it: a
// 10 s file from 8 for 5 and a 1 s file join into 3 s, and every total says 3 s.
TEST_F(JoinerThroughMain, TheTotalsOfARangePastTheEndOfItsFileAreWhatTheJoinWrites)
{
    const fixtures::Pcm cd{44100, 2, 16};
    const QString ten = makeWav(QStringLiteral("ten.wav"), cd, 10);
    const QString one = makeWav(QStringLiteral("one.wav"), cd, 1);
    FrmMain* f = start({rangedRecord(ten, QStringLiteral("ten.wav"), "8", "5"), listfixtures::plainRecord(one, QStringLiteral("one.wav"))});
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(f->cGrid1->Cell(1, f->cGrid1->ColumnIndex(ItemRow::COL_RANGE)).Text(), QStringLiteral("00:00:08 - 00:00:13"));
    EXPECT_TRUE(summary(f).endsWith(QStringLiteral(", 00:00:03"))) << summary(f).toStdString();

    QString converterPanel;
    long converterTotal = -1;
    modal::ActWhenShown(
        g_frmConverter,
        [&](FrmConverter* w) {
            converterPanel = w->cStatusBar1->StatusPanelText(QStringLiteral("Total Size"));
            converterTotal = w->g_ltmrItemSecsTotal;
            w->cmdExit_Click();
        },
        [&] { f->RunCommand(QStringLiteral("Audio Converter")); }, 60000);
    EXPECT_EQ(converterPanel, QStringLiteral("Total Time: 0:00:03"));
    EXPECT_EQ(converterTotal, 3);

    const JoinSeen seen = join(f);
    EXPECT_EQ(seen.panel, QStringLiteral("Total Time: 0:00:03"));
    EXPECT_EQ(seen.state, QStringLiteral("Done.")) << seen.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.frames, 3 * 44100);
}

// A start inside the last second of a file is a start inside the file: the row of a 3.4 s file
// from 3 shows its range, and the join writes the 0.4 s that follow.
TEST_F(JoinerThroughMain, AStartInsideTheLastSecondOfAFileJoinsWhatFollowsIt)
{
    const fixtures::Pcm cd{44100, 2, 16};
    const QString short34 = QDir(sourceFolder).filePath(QStringLiteral("three and a bit.wav"));
    ASSERT_TRUE(fixtures::writeFile(short34, fixtures::wavBytes(cd, fixtures::sine(cd, 149940))));
    const QString one = makeWav(QStringLiteral("one.wav"), cd, 1);
    FrmMain* f = start({listfixtures::plainRecord(one, QStringLiteral("one.wav")),
                        rangedRecord(short34, QStringLiteral("three and a bit.wav"), "3", "5")});
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(f->cGrid1->Cell(2, f->cGrid1->ColumnIndex(ItemRow::COL_TIME)).Text(), QStringLiteral("00:00:03"));
    EXPECT_EQ(f->cGrid1->Cell(2, f->cGrid1->ColumnIndex(ItemRow::COL_RANGE)).Text(), QStringLiteral("00:00:03 - 00:00:08"));

    const JoinSeen seen = join(f);
    // The 0.4 s count as nothing in whole seconds.
    EXPECT_EQ(seen.panel, QStringLiteral("Total Time: 0:00:01"));
    EXPECT_EQ(seen.state, QStringLiteral("Done.")) << seen.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.frames, 44100 + 17640);
}

}  // namespace
