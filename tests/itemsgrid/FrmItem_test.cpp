// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cDateTimePick.h"
#include "foundation/mdlFunctions.h"
#include "itemsgrid/FrmItem.h"
#include "mainwindow/cStatusBar.h"
#include "settings/FrmProgParameters.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/cTabControl.h"
#include "settings/controls/cTreeView.h"
#include "tests/itemsgrid/ItemWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

class ItemWindow : public ItemWindowTest {
protected:
    void SetUp() override
    {
        ItemWindowTest::SetUp();
        mono = makeWav(QStringLiteral("mono.wav"), {22050, 1, 8}, 2);
        stereo = makeWav(QStringLiteral("stereo.wav"), {8000, 2, 16}, 245);
        third = makeWav(QStringLiteral("third.wav"), {8000, 1, 16}, 3);
        fourth = makeWav(QStringLiteral("fourth.wav"), {8000, 1, 16}, 4);
        list = makeListOf(QStringLiteral("Alpha"), {mono, stereo, third, fourth});
        main = openMain();
        ASSERT_EQ(main->cGrid1->Rows(), 4);
    }
    FrmItem* openOn(long row)
    {
        main->cGrid1->CurrentRow(row);
        return g_frmItem.get();
    }
    QByteArray listBytes() const { return fixtures::readFile(list); }
    static void setType(long row, long icon)
    {
        cGrid* g = frmMain->cGrid1;
        g->SetCell(row, g->ColumnIndex(ItemRow::COL_TYPE), std::nullopt, 0x40020, icon);
    }

    QString mono, stereo, third, fourth, list;
    FrmMain* main = nullptr;
};

TEST_F(ItemWindow, LoadsTheCurrentRowWithItsFileFacts)
{
    setCell(2, ItemRow::COL_ITEM_NAME, QStringLiteral("Shown Name"));
    setCell(2, COL_TAG_ARTIST, QStringLiteral("[PROG_NAME] artist"));
    FrmItem* w = openOn(2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Item Properties"));
    EXPECT_EQ(w->lItem, 2);
    EXPECT_EQ(w->l_lGridRowNum, 2);
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("Shown Name"));
    EXPECT_EQ(w->txtItemName->text(), QStringLiteral("Shown Name"));
    EXPECT_EQ(w->lblFileName->text(), QStringLiteral("stereo.wav"));
    EXPECT_EQ(w->lblPath->text(), sourceFolder + QLatin1Char('/'));
    EXPECT_EQ(w->lblTotalTime->text(), QStringLiteral("00:04:05"));
    EXPECT_EQ(w->lblTotalSize->text(), cell(2, ItemRow::COL_SIZE));
    EXPECT_FALSE(w->lblTotalSize->text().isEmpty());
    // The creation time in the desktop's formats, as the grid gives it.
    EXPECT_TRUE(QDateTime::fromString(w->lblCreated->text(), QStringLiteral("dd.MM.yyyy HH:mm:ss")).isValid())
        << w->lblCreated->text().toStdString();
    EXPECT_EQ(w->lblFormat->text(), QStringLiteral("WAV"));
    EXPECT_EQ(w->lblSamples->text(), QStringLiteral("8000"));
    EXPECT_EQ(w->lblBitrate->text(), QStringLiteral("16"));
    EXPECT_EQ(w->lblChannels->text(), QStringLiteral("STEREO"));
    EXPECT_TRUE(w->lblFileState->text().isEmpty());
    EXPECT_EQ(w->txtTagArtist->text(), QStringLiteral("[PROG_NAME] artist"));  // never expanded here

    // Pages: three keyed tabs, the information page shown.
    ASSERT_EQ(w->cTabControl1->TabCount(), 3);
    EXPECT_EQ(w->cTabControl1->TabKey(1), QStringLiteral("Item Information"));
    EXPECT_EQ(w->cTabControl1->TabKey(2), QStringLiteral("Range"));
    EXPECT_EQ(w->cTabControl1->TabKey(3), QStringLiteral("ID3 Tags"));
    EXPECT_EQ(w->cTabControl1->tabBar()->tabText(2), QStringLiteral("Destination ID3 Tags  "));
    EXPECT_FALSE(w->TabInfo->isHidden());
    EXPECT_TRUE(w->TabRange->isHidden());
    EXPECT_TRUE(w->TabTags->isHidden());
    w->cTabControl1->SelectTab(QStringLiteral("ID3 Tags"));
    w->cTabControl1_TabClick();
    EXPECT_TRUE(w->TabInfo->isHidden());
    EXPECT_FALSE(w->TabTags->isHidden());

    // A whole-file row: the range controls are off and the pickers span the item.
    EXPECT_TRUE(w->ptnAllFile->isChecked());
    for (QWidget* c : std::initializer_list<QWidget*>{w->dtStartAfter, w->dtUntil, w->cmdGoTSoStart, w->cmdGoToEnd,
                                                      w->Label20, w->Label21})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_EQ(w->dtStartAfter->Text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(w->dtUntil->Text(), QStringLiteral("00:04:05"));
    w->ptnConvertByTime->setChecked(true);
    EXPECT_TRUE(w->dtUntil->isEnabled() && w->Label21->isEnabled() && w->cmdGoToEnd->isEnabled());
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdBack->isEnabled());

    // The other row: one channel, 8 bits.
    g_frmItem.unload();
    w = openOn(1);
    EXPECT_EQ(w->lblSamples->text(), QStringLiteral("22050"));
    EXPECT_EQ(w->lblBitrate->text(), QStringLiteral("8"));
    EXPECT_EQ(w->lblChannels->text(), QStringLiteral("MONO"));
    EXPECT_FALSE(w->cmdBack->isEnabled());
}

TEST_F(ItemWindow, AFileThatCannotBeReadShowsNoFacts)
{
    ASSERT_TRUE(fixtures::writeFile(fourth, "this is not audio"));
    FrmItem* w = openOn(4);
    EXPECT_EQ(w->lblFileName->text(), QStringLiteral("fourth.wav"));
    EXPECT_EQ(w->lblTotalTime->text(), QStringLiteral("00:00:04"));  // the row as stored
    EXPECT_EQ(w->lblFormat->text(), QStringLiteral("WAV"));
    EXPECT_EQ(w->lblSamples->text(), QString());
    EXPECT_EQ(w->lblBitrate->text(), QString());
    EXPECT_EQ(w->lblChannels->text(), QString());
    EXPECT_EQ(w->lblFileState->text(), QStringLiteral("The file cannot be read."));
    // Stepping to a readable row clears the line again.
    w->cmdBack_Click();
    EXPECT_EQ(w->lblChannels->text(), QStringLiteral("MONO"));
    EXPECT_TRUE(w->lblFileState->text().isEmpty());
}

TEST_F(ItemWindow, SteppingPassesOverDataTracksAndDropsUnappliedEdits)
{
    setType(3, ItemRow::kTypeData);
    FrmItem* w = openOn(1);
    EXPECT_FALSE(w->cmdBack->isEnabled());
    EXPECT_TRUE(w->cmdNext->isEnabled());
    const QString title = w->lblTitle->text();

    w->txtItemName->setText(QStringLiteral("edited, not applied"));
    w->txtTagAlbum->setText(QStringLiteral("edited album"));
    w->cmdNext_Click();
    EXPECT_EQ(w->lItem, 2);
    EXPECT_EQ(w->l_lGridRowNum, 2);
    EXPECT_EQ(main->cGrid1->CurrentRow(), 2);
    EXPECT_EQ(w->txtItemName->text(), QStringLiteral("stereo.wav"));
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("stereo.wav"));

    w->cmdNext_Click();  // row 3 is a data track
    EXPECT_EQ(w->lItem, 4);
    EXPECT_EQ(main->cGrid1->CurrentRow(), 4);
    EXPECT_EQ(w->lblFileName->text(), QStringLiteral("fourth.wav"));
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdBack->isEnabled());

    w->cmdBack_Click();
    w->cmdBack_Click();
    EXPECT_EQ(w->lItem, 1);
    EXPECT_EQ(w->txtItemName->text(), QStringLiteral("mono.wav"));
    EXPECT_EQ(w->txtTagAlbum->text(), QString());
    EXPECT_NE(title, QString());
    EXPECT_EQ(cell(1, ItemRow::COL_ITEM_NAME), QStringLiteral("mono.wav"));

    // With a data track last, the row before it has nowhere to go.
    setType(4, ItemRow::kTypeData);
    w->cmdNext_Click();
    EXPECT_EQ(w->lItem, 2);
    EXPECT_FALSE(w->cmdNext->isEnabled());
}

TEST_F(ItemWindow, ApplyWritesTheRowAndSavesTheList)
{
    FrmItem* w = openOn(2);
    const QString title = w->lblTitle->text();
    w->txtItemName->setText(QStringLiteral("   Two  Words   "));
    w->ptnConvertByTime->setChecked(true);
    w->dtStartAfter->Value(90);
    w->dtUntil->Value(180);
    w->txtTagAlbum->setText(QStringLiteral(" Album "));
    w->txtTagSong->setText(QStringLiteral("Song [TRACK_NUM]"));
    w->txtTagComment->setPlainText(QStringLiteral("one\ntwo"));
    w->cmdApply_Click();

    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_TRUE(g_frmItem.isLoaded());
    EXPECT_EQ(w->txtItemName->text(), QStringLiteral("Two  Words"));
    EXPECT_EQ(w->lblTitle->text(), title);  // the title keeps the name it was opened with
    EXPECT_EQ(cell(2, ItemRow::COL_ITEM_NAME), QStringLiteral("Two  Words"));
    EXPECT_EQ(cell(2, COL_RANGE_ALL), QStringLiteral("0"));
    EXPECT_EQ(cell(2, COL_RANGE_START_TIME), QStringLiteral("90"));
    EXPECT_EQ(cell(2, COL_RANGE_LENGTH_TIME), QStringLiteral("90"));
    EXPECT_EQ(cell(2, ItemRow::COL_RANGE), QStringLiteral("00:01:30 - 00:03:00"));
    EXPECT_EQ(cell(2, COL_TAG_ALBUM), QStringLiteral(" Album "));
    EXPECT_EQ(cell(2, COL_TAG_TITLE), QStringLiteral("Song [TRACK_NUM]"));

    const QList<ItemsListRecord> saved = ParseItemsListText(ReadItemsListFile(list).text);
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved[1][fldItemName], QStringLiteral("Two  Words"));
    EXPECT_EQ(saved[1][fldRangeStart], QStringLiteral("90"));
    EXPECT_EQ(saved[1][fldTagComment], QStringLiteral("one\ntwo"));

    // A range from the start to the item's full length stays a range; "All" only by the option.
    w->cmdGoTSoStart_Click();
    w->cmdGoToEnd_Click();
    EXPECT_EQ(w->dtUntil->Value(), 245);
    w->cmdApply_Click();
    EXPECT_EQ(cell(2, COL_RANGE_ALL), QStringLiteral("0"));
    EXPECT_EQ(cell(2, ItemRow::COL_RANGE), QStringLiteral("00:00:00 - 00:04:05"));
    EXPECT_EQ(cell(2, COL_RANGE_LENGTH_TIME), QStringLiteral("245"));
    w->ptnAllFile->setChecked(true);
    QTimer::singleShot(0, w, [w] { w->cmdOk->click(); });
    w->exec();
    EXPECT_FALSE(g_frmItem.isLoaded());
    EXPECT_EQ(cell(2, COL_RANGE_ALL), QStringLiteral("1"));
    EXPECT_EQ(cell(2, COL_RANGE_START_TIME), QString());
    EXPECT_EQ(cell(2, COL_RANGE_LENGTH_TIME), QString());
    EXPECT_EQ(cell(2, ItemRow::COL_RANGE), QStringLiteral("All"));
    EXPECT_EQ(ParseItemsListText(ReadItemsListFile(list).text)[1][fldRangeAll], QStringLiteral("1"));
}

// The item window puts values of any length into a row: its boxes hold more than a line edit's
// usual 32,767 characters, the comment box has no limit. Typed there, saved with the list and
// the program opened again, every one comes back whole; an OK on the reopened item changes no
// byte of the list.
TEST_F(ItemWindow, TheLongestValuesTypedInTheWindowComeBackWhole)
{
    QString comment;
    for (int i = 0; comment.size() < 70000; ++i)
        comment += QStringLiteral("line %1 <b>&amp; caf\u00e9</b>\n").arg(i);
    const QString name = QString(40000, u'n') + QStringLiteral(" end");
    const QString tag = QString(50000, u'\u00e9') + QStringLiteral(" end");
    // With the option on, loading a list takes the tags from the source file instead of the list.
    ProgramOptions.chkCopyID3FromSource = false;
    FrmItem* w = openOn(2);
    w->txtItemName->setText(name);
    for (QLineEdit* edit : {w->txtTagAlbum, w->txtTagArtist, w->txtTagGenre, w->txtTagSong, w->txtTagTrack, w->txtTagYear})
        edit->setText(tag);
    w->txtTagComment->setPlainText(comment);
    w->cmdOk_Click();
    ASSERT_FALSE(g_frmItem.isLoaded()) << "the apply was refused";
    const QByteArray saved = listBytes();

    forms::unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main = openMain();
    ASSERT_EQ(main->cGrid1->Rows(), 4);
    EXPECT_EQ(cell(2, ItemRow::COL_ITEM_NAME), name);
    for (const QString& key : {COL_TAG_ALBUM, COL_TAG_ARTIST, COL_TAG_GEN, COL_TAG_TITLE, COL_TAG_TRACK, COL_TAG_YEAR})
        EXPECT_EQ(cell(2, key), tag) << key.toStdString();
    EXPECT_EQ(cell(2, COL_TAG_COMMENT), comment);
    EXPECT_TRUE(box.shown.isEmpty()) << box.shown.value(0).prompt.toStdString();

    FrmItem* again = openOn(2);
    EXPECT_EQ(again->txtItemName->text(), name);
    EXPECT_EQ(again->txtTagSong->text(), tag);
    again->cmdOk_Click();
    EXPECT_EQ(listBytes(), saved);
}

// A comment of a megabyte on one line (as a source's tags may bring) opens in the window and
// comes back whole through an OK; wrapped, its layout alone took minutes.
TEST_F(ItemWindow, AOneLineCommentOfAMegabyteOpensAndComesBackWhole)
{
    ProgramOptions.chkCopyID3FromSource = false;
    const QString comment = QString(1000000, u'c') + QStringLiteral(" end");
    FrmItem* w = openOn(2);
    w->txtTagComment->setPlainText(comment);
    w->cmdOk_Click();
    ASSERT_FALSE(g_frmItem.isLoaded()) << "the apply was refused";
    const QByteArray saved = listBytes();

    FrmItem* again = openOn(2);
    again->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again->txtTagComment->toPlainText(), comment);
    again->cmdOk_Click();
    EXPECT_EQ(cell(2, COL_TAG_COMMENT), comment);
    EXPECT_EQ(listBytes(), saved);
}

// The comment box is a text editor, which stores line breaks and some characters its own way:
// a comment the user did not touch goes back into the row as it was, whatever else the OK
// changes, and the list keeps its bytes.
TEST_F(ItemWindow, AnUntouchedCommentKeepsEveryCharacterThroughAnOk)
{
    ProgramOptions.chkCopyID3FromSource = false;
    const QString comments[] = {
        QStringLiteral("first line\r\nsecond line\r\n"),     // written by a tool of another system
        QStringLiteral("old\rMac"),                            // a carriage return alone
        QStringLiteral("caf\u00e9\u00a0: 10\u00a0\u20ac"),     // no-break spaces
        QStringLiteral("one\u2028two\u2029three"),             // line and paragraph separators
    };
    for (const QString& comment : comments) {
        setCell(2, COL_TAG_COMMENT, comment);
        FrmItem* w = openOn(2);
        w->txtTagAlbum->setText(QStringLiteral("Edited Album"));
        w->cmdOk_Click();
        ASSERT_FALSE(g_frmItem.isLoaded()) << "the apply was refused";
        EXPECT_EQ(cell(2, COL_TAG_ALBUM), QStringLiteral("Edited Album"));
        EXPECT_EQ(cell(2, COL_TAG_COMMENT).toUtf8().toHex().toStdString(), comment.toUtf8().toHex().toStdString());
        EXPECT_EQ(ParseItemsListText(ReadItemsListFile(list).text)[1][fldTagComment], comment);
    }
    // An edited comment is the text the user sees.
    setCell(2, COL_TAG_COMMENT, QStringLiteral("a\r\nb"));
    FrmItem* w = openOn(2);
    w->txtTagComment->setPlainText(QStringLiteral("typed\nanew"));
    w->cmdOk_Click();
    EXPECT_EQ(cell(2, COL_TAG_COMMENT), QStringLiteral("typed\nanew"));
}

TEST_F(ItemWindow, AnAppliedRangeChangesTheTotalsOnTheStatusPanel)
{
    const auto totals = [this] { return main->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties")); };
    // 2 + 245 + 3 + 4 seconds.
    ASSERT_TRUE(totals().startsWith(QStringLiteral("4 Items, "))) << totals().toStdString();
    ASSERT_TRUE(totals().endsWith(QStringLiteral(", 00:04:14"))) << totals().toStdString();

    // Through the window as the user opens it: row 2 cut to 90 seconds, then Apply.
    QTimer::singleShot(0, [] {
        FrmItem* w = g_frmItem.loaded();
        ASSERT_TRUE(w);
        w->ptnConvertByTime->click();
        w->dtStartAfter->Value(90);
        w->dtUntil->Value(180);
        w->cmdApply->click();
        w->cmdExit->click();
    });
    main->cGrid1->CurrentRow(2);
    main->cGrid1_DblClick(2, 1);
    EXPECT_FALSE(g_frmItem.isLoaded());
    EXPECT_TRUE(totals().endsWith(QStringLiteral(", 00:01:39"))) << totals().toStdString();

    // Back to the whole file with OK.
    QTimer::singleShot(0, [] {
        FrmItem* w = g_frmItem.loaded();
        ASSERT_TRUE(w);
        w->ptnAllFile->click();
        w->cmdOk->click();
    });
    main->cGrid1_DblClick(2, 1);
    EXPECT_TRUE(totals().endsWith(QStringLiteral(", 00:04:14"))) << totals().toStdString();
}

TEST_F(ItemWindow, RefusedApplyChangesNothingAndKeepsTheWindowOpen)
{
    FrmItem* w = openOn(2);
    const QByteArray before = listBytes();
    const struct {
        const char* name;
        long start, until;
        QString message;
        const char* boxAfter;
    } cases[] = {
        {"   ", 0, 10, QStringLiteral("Empty Item Name.") + QString(42, u' '), ""},
        {" a:b ", 0, 10, QStringLiteral("Illegal Item Name.") + QString(42, u' '), "a:b"},
        {"fine", 100, 100, QStringLiteral("'Start after' field is more or an equel to the 'Until' field.") + QString(9, u' '),
         "fine"},
        {"fine", 120, 100, QStringLiteral("'Start after' field is more or an equel to the 'Until' field.") + QString(9, u' '),
         "fine"},
    };
    for (const auto& c : cases) {
        box.shown.clear();
        w->txtItemName->setText(QString::fromUtf8(c.name));
        w->ptnConvertByTime->setChecked(true);
        w->dtStartAfter->Value(c.start);
        w->dtUntil->Value(c.until);
        w->txtTagGenre->setText(QStringLiteral("changed"));
        w->cmdOk_Click();
        EXPECT_TRUE(g_frmItem.isLoaded()) << c.name;
        ASSERT_EQ(box.shown.size(), 1) << c.name;
        EXPECT_EQ(box.shown[0].prompt, c.message) << c.name;
        EXPECT_EQ(w->txtItemName->text(), QString::fromUtf8(c.boxAfter)) << c.name;
        EXPECT_EQ(w->txtTagGenre->text(), QStringLiteral("changed"));
        EXPECT_EQ(cell(2, ItemRow::COL_ITEM_NAME), QStringLiteral("stereo.wav")) << c.name;
        EXPECT_EQ(cell(2, COL_TAG_GEN), QString()) << c.name;
        EXPECT_EQ(cell(2, COL_RANGE_ALL), QStringLiteral("1")) << c.name;
        EXPECT_EQ(listBytes(), before) << c.name;
    }
}

TEST_F(ItemWindow, AStoredRangePastTheEndOpensCutAndOnlyApplyStoresIt)
{
    setCell(2, COL_RANGE_ALL, QStringLiteral("0"));
    setCell(2, COL_RANGE_START_TIME, QStringLiteral("200"));
    setCell(2, COL_RANGE_LENGTH_TIME, QStringLiteral("100"));
    FrmItem* w = openOn(2);
    EXPECT_TRUE(w->ptnConvertByTime->isChecked());
    EXPECT_TRUE(w->dtStartAfter->isEnabled());
    EXPECT_EQ(w->dtStartAfter->Text(), QStringLiteral("00:03:20"));
    EXPECT_EQ(w->dtUntil->Text(), QStringLiteral("00:04:05"));
    EXPECT_TRUE(w->lblRangeNote->text().contains(QStringLiteral("00:04:05")));
    EXPECT_EQ(cell(2, COL_RANGE_LENGTH_TIME), QStringLiteral("100"));  // not stored by opening
    w->cmdApply_Click();
    EXPECT_EQ(cell(2, COL_RANGE_LENGTH_TIME), QStringLiteral("45"));
    EXPECT_EQ(cell(2, ItemRow::COL_RANGE), QStringLiteral("00:03:20 - 00:04:05"));

    // A start at or past the end shows start = until = the end, and Apply refuses it.
    setCell(1, COL_RANGE_ALL, QStringLiteral("0"));
    setCell(1, COL_RANGE_START_TIME, QStringLiteral("7"));
    setCell(1, COL_RANGE_LENGTH_TIME, QStringLiteral("5"));
    w->cmdBack_Click();
    EXPECT_EQ(w->dtStartAfter->Text(), QStringLiteral("00:00:02"));
    EXPECT_EQ(w->dtUntil->Text(), QStringLiteral("00:00:02"));
    EXPECT_FALSE(w->lblRangeNote->text().isEmpty());
    w->cmdApply_Click();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown[0].prompt.startsWith(QStringLiteral("'Start after' field")));
    EXPECT_EQ(cell(1, COL_RANGE_START_TIME), QStringLiteral("7"));

    // A row within its length shows no note.
    w->cmdNext_Click();
    w->cmdNext_Click();
    EXPECT_TRUE(w->lblRangeNote->text().isEmpty());
}

// Files whose last second is only part of one, ranged as a list stores them: the window judges a
// range by the file's real length, as the join cuts it, not by the rounded "Time" it shows.
class ItemWindowPartOfASecond : public ItemWindowTest {
protected:
    void SetUp() override
    {
        ItemWindowTest::SetUp();
        const fixtures::Pcm pcm{8000, 1, 16};
        for (const auto& [name, frames] : {std::pair{QStringLiteral("ten-and-a-bit.wav"), int64_t(83200)},
                                           std::pair{QStringLiteral("three-and-a-bit.wav"), int64_t(27200)}}) {
            const QString path = QDir(sourceFolder).filePath(name);
            ASSERT_TRUE(fixtures::writeFile(path, fixtures::wavBytes(pcm, fixtures::sine(pcm, frames))));
            files << path;
        }
        makeListOf(QStringLiteral("Takes"), files);
        main = openMain();
        ASSERT_EQ(main->cGrid1->Rows(), 2);
        ASSERT_EQ(cell(1, ItemRow::COL_TIME), QStringLiteral("00:00:10"));
        ASSERT_EQ(cell(2, ItemRow::COL_TIME), QStringLiteral("00:00:03"));
    }
    // The ms the join writes of a row: from its start to its end or the file's, whichever comes first.
    static int64_t writtenMs(long row)
    {
        const cGrid& g = *frmMain->cGrid1;
        const ItemRow::Cut cut = ItemRow::CutOfRow(g, row);
        if (!cut.valid)
            return -1;
        return std::min<int64_t>(int64_t(cut.start + cut.length) * 1000, ItemRow::FileMsOfRow(g, row)) -
               int64_t(cut.start) * 1000;
    }
    void setRange(long row, const QString& start, const QString& length)
    {
        setCell(row, COL_RANGE_ALL, QStringLiteral("0"));
        setCell(row, COL_RANGE_START_TIME, start);
        setCell(row, COL_RANGE_LENGTH_TIME, length);
    }
    // Opens the window on the row as the user does, lets `act` work in it, then OK; whether the
    // OK closed it (a refused one is followed by Exit, which leaves the row as it was).
    bool okThroughTheWindow(long row, const std::function<void(FrmItem*)>& act)
    {
        bool closed = false;
        QTimer::singleShot(0, [act, &closed] {
            FrmItem* w = g_frmItem.loaded();
            ASSERT_TRUE(w);
            act(w);
            w->cmdOk->click();
            closed = !g_frmItem.isLoaded();
            if (!closed)
                w->cmdExit->click();
        });
        main->cGrid1->CurrentRow(row);
        main->cGrid1_DblClick(row, 1);
        EXPECT_FALSE(g_frmItem.isLoaded());
        return closed;
    }

    QStringList files;
    FrmMain* main = nullptr;
};

TEST_F(ItemWindowPartOfASecond, AnOkKeepsWhatARangeToTheEndOfItsFileWritesAndTheLastSecondCanBeRanged)
{
    // 8 for 5 in the 10.4 s file writes its last 2.4 s; 3 for 1 in the 3.4 s file its last 0.4 s.
    setRange(1, QStringLiteral("8"), QStringLiteral("5"));
    setRange(2, QStringLiteral("3"), QStringLiteral("1"));
    ASSERT_EQ(writtenMs(1), 2400);
    ASSERT_EQ(writtenMs(2), 400);

    // A new title only, with OK: the range still writes what it wrote.
    QString note;
    EXPECT_TRUE(okThroughTheWindow(1, [&note](FrmItem* w) {
        note = w->lblRangeNote->text();
        w->txtTagSong->setText(QStringLiteral("First take"));
    }));
    EXPECT_EQ(cell(1, COL_TAG_TITLE), QStringLiteral("First take"));
    EXPECT_EQ(writtenMs(1), 2400) << note.toStdString();

    EXPECT_TRUE(okThroughTheWindow(2, [&note](FrmItem* w) {
        note = w->lblRangeNote->text();
        EXPECT_EQ(w->dtStartAfter->Value(), 3);
        EXPECT_EQ(w->dtUntil->Value(), 4);
        w->txtTagSong->setText(QStringLiteral("Second take"));
    }));
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    EXPECT_TRUE(box.shown.isEmpty()) << (box.shown.isEmpty() ? std::string() : box.shown[0].prompt.toStdString());
    EXPECT_EQ(cell(2, COL_TAG_TITLE), QStringLiteral("Second take"));
    EXPECT_EQ(writtenMs(2), 400);

    // Picked anew: "Go to end" reaches the end of the file, and no further than the second it lies in.
    EXPECT_TRUE(okThroughTheWindow(1, [](FrmItem* w) {
        w->dtStartAfter->Value(9);
        w->cmdGoToEnd->click();
        w->dtStartAfter->Value(12);
        EXPECT_EQ(w->dtStartAfter->Value(), 11);
        w->dtStartAfter->Value(9);
    }));
    EXPECT_EQ(writtenMs(1), 1400);
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(ItemWindow, PickersAreHeldInsideTheItem)
{
    FrmItem* w = openOn(2);
    w->ptnConvertByTime->setChecked(true);
    w->dtUntil->Value(300);
    EXPECT_EQ(w->dtUntil->Value(), 245);
    w->dtStartAfter->Value(246);
    EXPECT_EQ(w->dtStartAfter->Value(), 245);
    w->dtStartAfter->Value(245);
    EXPECT_EQ(w->dtStartAfter->Value(), 245);  // equal stays
    w->dtUntil->Value(10);
    EXPECT_EQ(w->dtUntil->Value(), 10);  // start and until are compared only by Apply
}

TEST_F(ItemWindow, ItemsOfADayOrMoreAreRangedPastTwentyFourHours)
{
    setCell(2, ItemRow::COL_TIME, QStringLiteral("25:00:00"));
    FrmItem* w = openOn(2);
    EXPECT_EQ(w->dtUntil->Text(), QStringLiteral("25:00:00"));
    w->ptnConvertByTime->setChecked(true);
    w->dtStartAfter->Value(24 * 3600 + 30);
    w->dtUntil->Value(26 * 3600);
    EXPECT_EQ(w->dtUntil->Text(), QStringLiteral("25:00:00"));  // clamped to the item, not to a day
    w->cmdApply_Click();
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_EQ(cell(2, COL_RANGE_START_TIME), QStringLiteral("86430"));
    EXPECT_EQ(cell(2, COL_RANGE_LENGTH_TIME), QStringLiteral("3570"));
    EXPECT_EQ(cell(2, ItemRow::COL_RANGE), QStringLiteral("24:00:30 - 25:00:00"));

    // Opened again, the stored range comes back as it was.
    g_frmItem.unload();
    w = openOn(2);
    EXPECT_TRUE(w->ptnConvertByTime->isChecked());
    EXPECT_EQ(w->dtStartAfter->Text(), QStringLiteral("24:00:30"));
    EXPECT_EQ(w->dtUntil->Text(), QStringLiteral("25:00:00"));
    EXPECT_TRUE(w->lblRangeNote->text().isEmpty());

    // The list's total reads the time as a duration too.
    EXPECT_EQ(TimeTextToSeconds(QStringLiteral("25:00:00")), 90000);
}

TEST_F(ItemWindow, NameKeyFilterDropsOnlyTheNineCharacters)
{
    FrmItem* w = openOn(1);
    w->show();
    w->txtItemName->clear();
    w->txtItemName->setFocus();
    const QString typed = QStringLiteral("Ab/\\:?*<>\"|Яω漢ش") + QString::fromUcs4(U"\U0001F3B5") +
                          QStringLiteral("e\u0301\uFF1F");
    for (const QString& unit : {QString(typed)}) {
        // One key event per character as the keyboard delivers them (a pair for U+1F3B5).
        qsizetype i = 0;
        while (i < unit.size()) {
            const qsizetype n = unit.at(i).isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, unit.mid(i, n));
            QCoreApplication::sendEvent(w->txtItemName, &press);
            i += n;
        }
    }
    EXPECT_EQ(w->txtItemName->text(), QStringLiteral("AbЯω漢ش") + QString::fromUcs4(U"\U0001F3B5") +
                                          QStringLiteral("e\u0301\uFF1F"));
}

TEST_F(ItemWindow, LinksOpenTheFileItsFolderAndTheTagPages)
{
    FrmItem* w = openOn(2);
    w->lblFileName_Click();
    w->lblPath_Click();
    EXPECT_EQ(shell.opened, (QStringList{stereo, sourceFolder + QLatin1Char('/')}));

    int section = -1;
    QTimer::singleShot(0, [&section] {
        section = g_frmProgParameters->cboSections->currentIndex();
        static_cast<QDialog*>(g_frmProgParameters.get())->reject();
    });
    w->lblID3TagParameters_Click();
    EXPECT_EQ(section, 1);

    QString key;
    QTimer::singleShot(0, [&key] {
        key = cTreeView::Key(frmOptions->cTreeView1->SelectedNode());
        static_cast<QDialog*>(frmOptions.get())->reject();
    });
    w->lblDefaultID3Tags_Click();
    EXPECT_EQ(key, QStringLiteral("ID3 Tags"));
}

TEST_F(ItemWindow, ExitLeavesTheRowAsItWas)
{
    FrmItem* w = openOn(3);
    w->txtItemName->setText(QStringLiteral("never stored"));
    const QByteArray before = listBytes();
    // Shown modally, as the grid's double click shows it; Exit ends the modal loop.
    QTimer::singleShot(0, w, [w] { w->cmdExit->click(); });
    main->setCursor(Qt::WaitCursor);
    ShowItemProperties(main);
    EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(g_frmItem.isLoaded());
    EXPECT_EQ(cell(3, ItemRow::COL_ITEM_NAME), QStringLiteral("third.wav"));
    EXPECT_EQ(listBytes(), before);
}

}  // namespace

namespace {

TEST_F(ItemWindow, TextsWithBytesThatAreNotUtf8ComeBackUnchanged)
{
    // A list written by another program may hold bytes that are not UTF-8; the list keeps each
    // as a character of its own, and an Apply that did not touch a box must not change it.
    const QString odd = QStringLiteral("Caf") + QChar(char16_t(0xDCE9)) + QStringLiteral(" live");
    setCell(2, ItemRow::COL_ITEM_NAME, odd);
    setCell(2, COL_TAG_COMMENT, odd);
    setCell(2, COL_TAG_ARTIST, odd);
    FrmItem* w = openOn(2);
    w->cmdApply_Click();
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_EQ(cell(2, ItemRow::COL_ITEM_NAME), odd);
    EXPECT_EQ(cell(2, COL_TAG_COMMENT), odd);
    EXPECT_EQ(cell(2, COL_TAG_ARTIST), odd);
}

}  // namespace

namespace {

TEST_F(ItemWindow, DoubleClickAndTheEditCommandOpenItOnTheRow)
{
    long shownOn = 0;
    QTimer::singleShot(0, [&shownOn] {
        shownOn = g_frmItem->lItem;
        g_frmItem->cmdExit_Click();
    });
    main->cGrid1->CurrentRow(3);
    main->cGrid1_DblClick(3, 1);
    EXPECT_EQ(shownOn, 3);
    EXPECT_FALSE(g_frmItem.isLoaded());

    shownOn = 0;
    QTimer::singleShot(0, [&shownOn] {
        shownOn = g_frmItem->lItem;
        g_frmItem->cmdExit_Click();
    });
    main->cGrid1->CurrentRow(2);
    main->RunCommand(QStringLiteral("Rename Item"));
    EXPECT_EQ(shownOn, 2);
    EXPECT_TRUE(box.shown.isEmpty());
}

}  // namespace
