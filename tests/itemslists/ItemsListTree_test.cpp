// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/itemslists/ItemsListFixtures.h"

#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "mainwindow/ItemsListTree.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/cTreeView.h"
#include "tests/support/FakeMessageBox.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QProgressBar>

namespace {

// Tests the items-list tree against real files in a temporary folder, with a recording host and a
// fake probe standing in for the rest of the program. The fixture builds a window holding a tree,
// a grid, labels, a progress bar and an empty-list panel. It hands them to ItemsListTree through
// ItemsListControls, along with the probe and the host. Each test writes list files, calls
// setTree, then drives clicks, saves, clears, removals and renames. It then checks tree keys and
// captions, grid rows, file bytes on disk, host calls and message boxes. SetUp and TearDown reset
// the global ProgramOptions and the g_lAppInc flags so no setting leaks between tests.
class RecordingHost : public ItemsListHost {
public:
    // Last text written per panel key; the tests read the "Main" and "Items List Properties"
    // panels.
    QHash<QString, QString> panels;
    // Drive names the host reports; CDDriveName uses QStringList::value, so an index past the end
    // yields an empty string rather than a crash.
    QStringList drives;
    // Every drive passed to ListCDTracks, in call order.
    QStringList listed;
    // What PreviewIsPlaying reports; a test sets it to true to check that selecting a list stops
    // the preview.
    bool playing = false;
    int stops = 0;
    // Stays -1 until SetCDPolling is called, then holds 1 or 0 for the last value passed.
    int polling = -1;
    int infoRefreshes = 0;

    bool PreviewIsPlaying() override { return playing; }
    // Counts the call and also clears playing, so a later PreviewIsPlaying sees the preview
    // stopped.
    void StopPreview() override
    {
        ++stops;
        playing = false;
    }
    void SetCDPolling(bool on) override { polling = on ? 1 : 0; }
    void ListCDTracks(const QString& drive) override { listed << drive; }
    void RefreshItemInfo() override { ++infoRefreshes; }
    void SetStatusPanelText(const QString& key, const QString& text) override { panels[key] = text; }
    long CDDriveCount() override { return drives.size(); }
    QString CDDriveName(long i) override { return drives.value(i); }
};

// Members are built in declaration order: dir must exist before folder is derived from it. lists
// is declared last, so it is destroyed before the grid and the window it points into.
class ItemsListTreeTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // The trailing slash matters because list keys are built as folder + file name.
    QString folder = dir.filePath(QStringLiteral("Main")) + QLatin1Char('/');
    FakeProbe probe;
    RecordingHost host;
    QWidget window;
    // Widgets parented to window are deleted with it; the grid instead is owned by its unique_ptr.
    cTreeView* tree = new cTreeView(&window);
    std::unique_ptr<cGrid> grid = makeItemGrid();
    QLabel* lblListName = new QLabel(&window);
    QProgressBar* prgStatus = new QProgressBar(&window);
    QWidget* picEmptyMsg = new QWidget(&window);
    // A child of picEmptyMsg, so hiding the empty-list panel hides this hint too.
    QLabel* lblAddorDrag = new QLabel(picEmptyMsg);
    std::unique_ptr<ItemsListTree> lists;

    void SetUp() override
    {
        // Default options, with txtToPath set to the lists folder and ID3 copying off, give each
        // test the same starting settings.
        ProgramOptions = ProgramOptionsData{};
        ProgramOptions.txtToPath = folder;
        ProgramOptions.chkCopyID3FromSource = false;
        // Items lists are enabled and the CD ripper is disabled; drive tests turn the ripper on
        // before calling setTree.
        g_lAppIncItemsLists = 1;
        g_lAppIncCDRipper = 0;
        // A visible progress bar counts as busy and makes clicks be ignored, so it starts hidden.
        prgStatus->setVisible(false);
        ItemsListControls c;
        c.tree = tree;
        c.grid = grid.get();
        c.lblListName = lblListName;
        c.prgStatus = prgStatus;
        c.picEmptyMsg = picEmptyMsg;
        c.lblAddorDrag = lblAddorDrag;
        lists = std::make_unique<ItemsListTree>(c, probe, host);
        // The tests read grid rows straight after a click, relying on the loader with this zero
        // slice setting.
        lists->loader().SetSliceMilliseconds(0);
    }
    void TearDown() override
    {
        g_lAppIncItemsLists = 0;
        g_lAppIncCDRipper = 0;
        ProgramOptions = ProgramOptionsData{};
    }

    // Writes a file of the given number of 'x' bytes and registers it with the probe with the
    // given duration. With the defaults, two sources add up to 2048 bytes and 00:02:00 in the
    // summary test.
    QString source(const QString& name, int bytes = 1024, long ms = 60000)
    {
        const QString p = dir.filePath(name);
        writeBytes(p, QByteArray(bytes, 'x'));
        FakeProbe::Source s;
        s.durationMs = ms;
        probe.sources.insert(p, s);
        return p;
    }
    // ASSERT_TRUE in a void helper only returns from the helper; the calling test keeps running.
    void makeList(const QString& name, const QList<ItemsListRecord>& records)
    {
        QDir().mkpath(folder);
        ASSERT_TRUE(listfixtures::writeList(folder + name, records));
    }
    QStringList childKeys() const
    {
        QStringList keys;
        // The null check is in the loop condition, so the list comes back empty when there is no
        // main items node.
        for (int i = 0; lists->g_nodeMainItems() && i < lists->g_nodeMainItems()->childCount(); ++i)
            keys << cTreeView::Key(lists->g_nodeMainItems()->child(i));
        return keys;
    }
    // List nodes are keyed by their absolute file path.
    QTreeWidgetItem* listNode(const QString& name) { return lists->NodeByKey(folder + name); }
};

TEST(ItemsListKeys, RootsDrivesAndListsAreToldApartByTheirKeys)
{
    // Each key is expected to satisfy at most one of the three checks; a ".flst.bak" path and an
    // unknown "##" key satisfy none.
    struct Case {
        QString key;
        bool main, cd, list;
    } cases[] = {
        {kMainItemsKeyPrefix + QStringLiteral("/home/u/Main/"), true, false, false},
        {kMainCDsKey, true, false, false},
        {QStringLiteral("##CDE: DVD writer"), false, true, false},
        {QStringLiteral("/home/u/Main/Rock.flst"), false, false, true},
        {QStringLiteral("/home/u/Main/Rock.flst.bak"), false, false, false},
        {QStringLiteral("##main"), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMainNode(c.key), c.main) << c.key.toStdString();
        EXPECT_EQ(IsCDNode(c.key), c.cd) << c.key.toStdString();
        EXPECT_EQ(IsListNodeKey(c.key), c.list) << c.key.toStdString();
    }
    // The drive caption is the letter after the "##CD" prefix, so "##CDE: DVD writer" gives "E:".
    EXPECT_EQ(GetCDNameNode(QStringLiteral("##CDE: DVD writer")), QStringLiteral("E:"));
}

TEST_F(ItemsListTreeTest, NewListNamesFillTheFirstGap)
{
    QDir().mkpath(folder);
    // Names are numbered from 1; with 1 and 3 taken, the first gap, 2, is chosen.
    EXPECT_EQ(GetNewItemsListName(folder), QStringLiteral("New Items List 1.flst"));
    writeBytes(folder + QStringLiteral("New Items List 1.flst"), {});
    writeBytes(folder + QStringLiteral("New Items List 3.flst"), {});
    EXPECT_EQ(GetNewItemsListName(folder), QStringLiteral("New Items List 2.flst"));
}

TEST_F(ItemsListTreeTest, AMissingListsFolderGetsAFirstEmptyList)
{
    ProgramOptions.txtToPath = dir.filePath(QStringLiteral("Main"));  // without the closing "/"
    // The expected key and child path below use folder with its slash, so the slash is added by
    // the tree.
    lists->setTree();
    const QString first = folder + QStringLiteral("New Items List 1.flst");
    ASSERT_TRUE(QFileInfo(first).isFile());
    // The first list is created as a zero-byte file.
    EXPECT_EQ(QFileInfo(first).size(), 0);
    ASSERT_NE(lists->g_nodeMainItems(), nullptr);
    EXPECT_EQ(cTreeView::Key(lists->g_nodeMainItems()), kMainItemsKeyPrefix + folder);
    EXPECT_EQ(cTreeView::Text(lists->g_nodeMainItems()), QStringLiteral("Items Lists"));
    EXPECT_EQ(childKeys(), QStringList{first});
    EXPECT_EQ(cTreeView::Text(lists->g_nodeMainItems()->child(0)), QStringLiteral("New Items List 1"));
    EXPECT_TRUE(lists->g_nodeMainItems()->isExpanded());
}

TEST_F(ItemsListTreeTest, OnlyFilesWithTheListExtensionBecomeLists)
{
    QDir().mkpath(folder);
    for (const char* name : {"notes.txt", "Rock.flst.bak", "Old.flstx"})
        writeBytes(folder + QString::fromLatin1(name), "x");
    // The folder already exists, so setTree alone makes no list; only a missing folder gets one.
    lists->setTree();
    EXPECT_TRUE(childKeys().isEmpty());
    EXPECT_TRUE(lists->LabelEdit());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("New Items List 1.flst")));

    // Start then makes a new list, opens it and starts editing its caption.
    ASSERT_TRUE(lists->SelectFirstItemsList());
    EXPECT_EQ(childKeys(), QStringList{folder + QStringLiteral("New Items List 1.flst")});
    EXPECT_EQ(lists->SelectedNode(), lists->g_nodeMainItems()->child(0));

    writeBytes(folder + QStringLiteral("a.b.flst"), {});
    lists->setTree();
    // The caption built by setTree from "a.b.flst" is "ab", while a caption typed in a rename
    // keeps its dot (see RenamingByLabelEdit).
    EXPECT_EQ(cTreeView::Text(listNode(QStringLiteral("a.b.flst"))), QStringLiteral("ab"));
}

TEST_F(ItemsListTreeTest, ALinkThatLeadsNowhereNeverStopsANewList)
{
    // The first new name is held by a link whose file is gone: no file can be made there, so the
    // next name is taken, and the link is left as it was.
    QDir().mkpath(folder);
    const QString link = folder + QStringLiteral("New Items List 1.flst");
    // A symbolic link to a file that does not exist occupies the first new name.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.flst")), link));
    EXPECT_EQ(GetNewItemsListName(folder), QStringLiteral("New Items List 2.flst"));

    lists->setTree();
    ASSERT_TRUE(lists->SelectFirstItemsList());
    const QString made = folder + QStringLiteral("New Items List 2.flst");
    EXPECT_TRUE(QFileInfo(made).isFile());
    EXPECT_EQ(cTreeView::Key(lists->SelectedNode()), made);
    // No reason is recorded for failing to offer a list.
    EXPECT_TRUE(lists->NoListReason().isEmpty());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), dir.filePath(QStringLiteral("gone.flst")));
}

TEST_F(ItemsListTreeTest, HiddenListsStayInTheTree)
{
    // A list an older version let the user rename to a name with a leading dot is still offered.
    const QString a = source(QStringLiteral("a.wav"));
    makeList(QStringLiteral(".hid.flst"), {sampleRecord(a, QStringLiteral("a"))});
    makeList(QStringLiteral("Rock.flst"), {});
    lists->setTree();
    // The hidden list is listed, and it sorts before "Rock".
    EXPECT_EQ(childKeys(), (QStringList{folder + QStringLiteral(".hid.flst"), folder + QStringLiteral("Rock.flst")}));
    lists->cTreeView1_NodeClick(listNode(QStringLiteral(".hid.flst")));
    EXPECT_EQ(grid->Rows(), 1);
}

TEST_F(ItemsListTreeTest, NamesTheFolderCouldNotShowOrHoldAreRefusedWithTheReason)
{
    const QString a = source(QStringLiteral("a.wav"));
    makeList(QStringLiteral("Old.flst"), {sampleRecord(a, QStringLiteral("a"))});
    // A snapshot of the file lets every refused rename be checked for leaving the bytes untouched.
    const QByteArray bytes = readBytes(folder + QStringLiteral("Old.flst"));
    lists->setTree();
    QTreeWidgetItem* node = listNode(QStringLiteral("Old.flst"));
    lists->cTreeView1_NodeClick(node);
    FakeMessageBox box;

    struct Case {
        QString name;
        QString reason;
    } cases[] = {
        {QStringLiteral(".hid"), QStringLiteral("starts with a dot")},
        {QStringLiteral("."), QStringLiteral("starts with a dot")},
        // 251 bytes, 256 with the extension: one more than a file name may hold.
        {QString(251, u'n'), QStringLiteral("too long")},
        // 126 letters of two bytes each: short in letters, too long in bytes.
        {QString(126, QChar(0x00e9)), QStringLiteral("too long")},
    };
    // Each refused name must cancel the edit and show exactly one message naming the reason,
    // without the numbered "(75)" text. The node key, the file bytes and the folder listing must
    // all stay as they were.
    for (const Case& c : cases) {
        // Only the first 12 characters are traced, since some names run to 251 characters.
        SCOPED_TRACE(c.name.left(12).toStdString());
        box.shown.clear();
        bool cancel = false;
        lists->cTreeView1_AfterLabelEdit(node, c.name, cancel);
        EXPECT_TRUE(cancel);
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_TRUE(box.shown.at(0).prompt.contains(c.reason)) << box.shown.at(0).prompt.toStdString();
        EXPECT_FALSE(box.shown.at(0).prompt.contains(QStringLiteral("(75)")));
        EXPECT_EQ(cTreeView::Key(node), folder + QStringLiteral("Old.flst"));
        EXPECT_EQ(readBytes(folder + QStringLiteral("Old.flst")), bytes);
        // QDir::Hidden is included so that a dot-named file left by a refused rename would be
        // seen.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Old.flst")});
    }

    // The longest name that fits is a rename like any other.
    bool cancel = false;
    // 250 bytes plus the 5-byte ".flst" is 255, which fits.
    const QString longest(250, u'n');
    lists->cTreeView1_AfterLabelEdit(node, longest, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(readBytes(folder + longest + QStringLiteral(".flst")), bytes);
}

TEST_F(ItemsListTreeTest, DriveNodesComeFromTheRipper)
{
    // The ripper must be on before setTree for the CD root and drive nodes to be built.
    g_lAppIncCDRipper = 1;
    host.drives = {QStringLiteral("D: Writer"), QStringLiteral("E: Reader")};
    makeList(QStringLiteral("A.flst"), {});
    lists->setTree();
    ASSERT_NE(lists->g_nodeMainCDs(), nullptr);
    ASSERT_EQ(lists->g_nodeMainCDs()->childCount(), 2);
    QTreeWidgetItem* e = lists->g_nodeMainCDs()->child(1);
    // A drive's key is "##CD" followed by the full drive name, while its caption is only the
    // letter.
    EXPECT_EQ(cTreeView::Key(e), QStringLiteral("##CDE: Reader"));
    EXPECT_EQ(cTreeView::Text(e), QStringLiteral("E:"));

    lists->cTreeView1_NodeClick(e);
    // Clicking a drive asks the host to list its tracks by letter, turns CD polling on and shows
    // the letter as the list name.
    EXPECT_EQ(host.listed, QStringList{QStringLiteral("E:")});
    EXPECT_EQ(host.polling, 1);
    EXPECT_EQ(lblListName->text(), QStringLiteral("E:"));

    // Nothing is ever written under a drive's key.
    lists->SaveGridToFile();
    lists->DoClearTheList();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("A.flst")});
}

TEST_F(ItemsListTreeTest, SelectingAListLoadsItAndSummarisesIt)
{
    const QString a = source(QStringLiteral("a.wav"));
    const QString b = source(QStringLiteral("b.wav"));
    makeList(QStringLiteral("Two.flst"), {sampleRecord(a, QStringLiteral("a")), sampleRecord(b, QStringLiteral("b"))});
    makeList(QStringLiteral("Empty.flst"), {});
    lists->setTree();
    // With a preview playing, selecting a list is expected to stop it exactly once.
    host.playing = true;

    lists->cTreeView1_NodeClick(listNode(QStringLiteral("Two.flst")));
    EXPECT_EQ(host.stops, 1);
    // Selecting a file list turns CD polling off.
    EXPECT_EQ(host.polling, 0);
    EXPECT_EQ(lblListName->text(), QStringLiteral("Two"));
    ASSERT_EQ(grid->Rows(), 2);
    // Rows are 1-based; the first row is current by default, and the last when
    // chkSelectTheLastItem is set.
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_TRUE(picEmptyMsg->isHidden());
    EXPECT_EQ(host.panels.value(QStringLiteral("Main")), QStringLiteral("Ready."));
    EXPECT_EQ(host.panels.value(QStringLiteral("Items List Properties")),
              QStringLiteral("2 Items, ") + FormatByteCount(2048) + QStringLiteral(", 00:02:00"));
    EXPECT_TRUE(prgStatus->isHidden());

    ProgramOptions.chkSelectTheLastItem = true;
    lists->cTreeView1_NodeClick(listNode(QStringLiteral("Two.flst")));
    EXPECT_EQ(grid->CurrentRow(), 2);

    lists->cTreeView1_NodeClick(listNode(QStringLiteral("Empty.flst")));
    EXPECT_EQ(grid->Rows(), 0);
    // An empty list shows the empty-list panel and its hint.
    EXPECT_FALSE(picEmptyMsg->isHidden());
    EXPECT_EQ(lblAddorDrag->text(), QStringLiteral("Add or Drag and Drop audio items to here."));
    EXPECT_EQ(host.panels.value(QStringLiteral("Items List Properties")), QStringLiteral("0 Items, 0 KB, 00:00:00"));
}

TEST_F(ItemsListTreeTest, SelectingARootEmptiesTheGridAndSavesNothing)
{
    const QString a = source(QStringLiteral("a.wav"));
    makeList(QStringLiteral("One.flst"), {sampleRecord(a, QStringLiteral("a"))});
    lists->setTree();
    lists->cTreeView1_NodeClick(listNode(QStringLiteral("One.flst")));
    const QByteArray before = readBytes(folder + QStringLiteral("One.flst"));
    // Panels are cleared so that any status text written by the root click would show up.
    host.panels.clear();

    lists->cTreeView1_NodeClick(lists->g_nodeMainItems());
    EXPECT_EQ(grid->Rows(), 0);
    // The label keeps the last list's name after a root is selected.
    EXPECT_EQ(lblListName->text(), QStringLiteral("One"));
    EXPECT_TRUE(host.panels.isEmpty());
    lists->SaveGridToFile();
    // With a root selected, saving leaves the previous list's file byte for byte unchanged.
    EXPECT_EQ(readBytes(folder + QStringLiteral("One.flst")), before);
}

TEST_F(ItemsListTreeTest, SelectionsAreIgnoredWhileBusy)
{
    makeList(QStringLiteral("A.flst"), {});
    makeList(QStringLiteral("B.flst"), {});
    lists->setTree();
    lists->cTreeView1_NodeClick(listNode(QStringLiteral("A.flst")));
    prgStatus->setVisible(true);  // a CD listing runs
    lists->cTreeView1_NodeClick(listNode(QStringLiteral("B.flst")));
    // The click on B while busy leaves both the selection and the label on A.
    EXPECT_EQ(lists->SelectedNode(), listNode(QStringLiteral("A.flst")));
    EXPECT_EQ(lblListName->text(), QStringLiteral("A"));
}

TEST_F(ItemsListTreeTest, SavingKeepsItemsWhoseFilesAreAway)
{
    const QString a = source(QStringLiteral("a.wav"));
    // This file is never created, so its record cannot be shown in the grid.
    const QString away = dir.filePath(QStringLiteral("usb/b.wav"));
    makeList(QStringLiteral("L.flst"), {sampleRecord(away, QStringLiteral("away")), sampleRecord(a, QStringLiteral("a"))});
    lists->setTree();
    lists->cTreeView1_NodeClick(listNode(QStringLiteral("L.flst")));
    // Only the present item reaches the grid.
    ASSERT_EQ(grid->Rows(), 1);

    // Grid rows are 1-based, so row 1 is the only shown item.
    grid->Cell(1, grid->ColumnIndex(ItemRow::COL_ITEM_NAME)).Text(QStringLiteral("renamed"));
    lists->SaveGridToFile();
    const QList<ItemsListRecord> saved = ParseItemsListText(ReadItemsListFile(folder + QStringLiteral("L.flst")).text);
    ASSERT_EQ(saved.size(), 2);
    // Saving keeps the away record, in its original first place, alongside the edited one.
    EXPECT_EQ(saved.at(0)[fldFile], away);
    EXPECT_EQ(saved.at(1)[fldItemName], QStringLiteral("renamed"));
}

TEST_F(ItemsListTreeTest, AnUnreadableListIsNeverOverwritten)
{
    QDir().mkpath(folder);
    // The first setTree runs on an empty, existing folder; the list file is written afterwards and
    // picked up by the second setTree.
    lists->setTree();
    writeBytes(folder + QStringLiteral("Locked.flst"), "<ITEM><COL_FILE>/x</COL_FILE></ITEM>\r\n");
    lists->setTree();
    QTreeWidgetItem* node = listNode(QStringLiteral("Locked.flst"));
    ASSERT_NE(node, nullptr);
    // The file turns into something unreadable between the listing and the selection.
    QFile::remove(folder + QStringLiteral("Locked.flst"));
    // A directory now stands where the list file was, so it cannot be read as a list.
    QDir().mkpath(folder + QStringLiteral("Locked.flst"));
    lists->cTreeView1_NodeClick(node);
    // The grid is changed so that saving has something to write.
    grid->SetCell(1, 1, QString(), 0, 1);
    lists->SaveGridToFile();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Locked.flst")).isDir());
}

TEST_F(ItemsListTreeTest, ClearingAsksAndEmptiesTheListFile)
{
    const QString a = source(QStringLiteral("a.wav"));
    // The second record points at a missing file, so the grid shows one row while the file holds
    // two records.
    makeList(QStringLiteral("Rock.flst"), {sampleRecord(a, QStringLiteral("a")), sampleRecord(dir.filePath(QStringLiteral("gone.wav")), QStringLiteral("g"))});
    lists->setTree();
    lists->cTreeView1_NodeClick(listNode(QStringLiteral("Rock.flst")));
    const QByteArray before = readBytes(folder + QStringLiteral("Rock.flst"));

    FakeMessageBox box;
    // Answering No must leave the grid and the file as they were.
    box.answer(platform::vbNo);
    lists->ClearTheList(false);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.at(0).prompt,
              QStringLiteral("This operation will erase all the items under the 'Rock' list.\r\n\r\nAre you sure?"));
    EXPECT_EQ(box.shown.at(0).style, platform::vbYesNo | platform::vbExclamation);
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_EQ(readBytes(folder + QStringLiteral("Rock.flst")), before);

    box.answer(platform::vbYes);
    lists->ClearTheList(false);
    EXPECT_EQ(grid->Rows(), 0);
    // Clearing leaves the file holding just a line break.
    EXPECT_EQ(readBytes(folder + QStringLiteral("Rock.flst")), QByteArray("\r\n"));

    // An empty grid has nothing to clear: no question.
    lists->ClearTheList(false);
    // The count stays at 2, so no third question was asked.
    EXPECT_EQ(box.shown.size(), 2);
}

TEST_F(ItemsListTreeTest, RemovingAsksOnlyForListsWithItemsAndKeepsTheLastList)
{
    const QString a = source(QStringLiteral("a.wav"));
    makeList(QStringLiteral("A.flst"), {sampleRecord(a, QStringLiteral("a"))});
    makeList(QStringLiteral("B.flst"), {});
    makeList(QStringLiteral("C.flst"), {});
    lists->setTree();
    FakeMessageBox box;

    lists->cTreeView1_NodeClick(listNode(QStringLiteral("A.flst")));
    box.answer(platform::vbNo);
    lists->RemoveItemsList();
    ASSERT_EQ(box.shown.size(), 1);
    // This prompt names the file with its extension, unlike the clearing prompt, which uses the
    // caption.
    EXPECT_EQ(box.shown.at(0).prompt, QStringLiteral("This operation will erase all the items under the 'A.flst', are you sure?"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("A.flst")));

    box.answer(platform::vbYes);
    lists->RemoveItemsList();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("A.flst")));
    EXPECT_EQ(childKeys(), (QStringList{folder + QStringLiteral("B.flst"), folder + QStringLiteral("C.flst")}));
    // After A is removed, the selection is expected on C.
    EXPECT_EQ(lists->SelectedNode(), listNode(QStringLiteral("C.flst")));

    lists->RemoveItemsList();  // C holds no item: no question
    EXPECT_EQ(box.shown.size(), 2);
    EXPECT_EQ(childKeys(), QStringList{folder + QStringLiteral("B.flst")});

    // With one list left, removal does nothing and asks nothing.
    lists->RemoveItemsList();  // the last list stays
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("B.flst")));
    EXPECT_EQ(childKeys().size(), 1);

    // With a root selected, removal also does nothing.
    lists->cTreeView1_NodeClick(lists->g_nodeMainItems());
    lists->RemoveItemsList();
    EXPECT_EQ(childKeys().size(), 1);
}

TEST_F(ItemsListTreeTest, RenamingByLabelEdit)
{
    const QString a = source(QStringLiteral("a.wav"));
    makeList(QStringLiteral("Old.flst"), {sampleRecord(a, QStringLiteral("a"))});
    makeList(QStringLiteral("Taken.flst"), {});
    lists->setTree();
    QTreeWidgetItem* node = listNode(QStringLiteral("Old.flst"));
    lists->cTreeView1_NodeClick(node);
    FakeMessageBox box;

    struct Refused {
        QString text;
        bool message;
    } refused[] = {
        {QString(), false},
        {QStringLiteral("a:b"), false},
        {QStringLiteral("x/y"), false},
        {QStringLiteral("Taken"), true},
    };
    for (const Refused& r : refused) {
        bool cancel = false;
        lists->cTreeView1_AfterLabelEdit(node, r.text, cancel);
        EXPECT_TRUE(cancel) << r.text.toStdString();
        EXPECT_EQ(cTreeView::Key(node), folder + QStringLiteral("Old.flst"));
    }
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.at(0).prompt, QStringLiteral("The Items List 'Taken' already exists. Please select a different name."));

    bool cancel = false;
    // Renaming to the current name is accepted.
    lists->cTreeView1_AfterLabelEdit(node, QStringLiteral("Old"), cancel);
    EXPECT_FALSE(cancel);

    lists->cTreeView1_AfterLabelEdit(node, QStringLiteral("New.name"), cancel);
    EXPECT_FALSE(cancel);
    // The typed dot is kept and ".flst" is appended to form the new key.
    EXPECT_EQ(cTreeView::Key(node), folder + QStringLiteral("New.name.flst"));
    EXPECT_EQ(cTreeView::Text(node), QStringLiteral("New.name"));
    EXPECT_EQ(lblListName->text(), QStringLiteral("New.name"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Old.flst")));
    // The grid is reloaded from the renamed file, so its one item is still shown.
    EXPECT_EQ(grid->Rows(), 1);  // reloaded from the renamed file

    // Saving goes to the new file.
    grid->Cell(1, grid->ColumnIndex(ItemRow::COL_ITEM_NAME)).Text(QStringLiteral("edited"));
    lists->SaveGridToFile();
    EXPECT_TRUE(readBytes(folder + QStringLiteral("New.name.flst")).contains("edited"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Old.flst")));
}

TEST_F(ItemsListTreeTest, AnInPlaceEditRenamesThroughTheHandler)
{
    makeList(QStringLiteral("Old.flst"), {});
    makeList(QStringLiteral("Taken.flst"), {});
    lists->setTree();
    // The window must be shown for the in-place editor to become visible.
    window.show();
    QTreeWidgetItem* node = listNode(QStringLiteral("Old.flst"));
    lists->cTreeView1_NodeClick(node);
    // Label editing is switched on before StartLabelEdit.
    lists->LabelEdit(true);
    FakeMessageBox box;

    // Finds the visible line editor the tree opened inside its viewport, or returns null when none
    // is open.
    auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* e : tree->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    // Return commits the edit. Events are processed twice so that work queued while handling the
    // commit also runs before the checks.
    auto type = [&](QLineEdit* editor, const QString& text) {
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    lists->StartLabelEdit(node);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    type(editor, QStringLiteral("Taken"));
    EXPECT_EQ(cTreeView::Text(node), QStringLiteral("Old"));  // refused: the caption stays
    EXPECT_EQ(box.shown.size(), 1);

    // A refused in-place rename reopens the editor on the same node.
    editor = openEditor();  // the edit starts again for another try
    ASSERT_NE(editor, nullptr);
    type(editor, QStringLiteral("Fresh"));
    EXPECT_EQ(cTreeView::Text(node), QStringLiteral("Fresh"));
    EXPECT_EQ(cTreeView::Key(node), folder + QStringLiteral("Fresh.flst"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Fresh.flst")));
}

TEST_F(ItemsListTreeTest, AFailedRenameChangesNothingAndSaysSo)
{
    makeList(QStringLiteral("Old.flst"), {});
    lists->setTree();
    QTreeWidgetItem* node = listNode(QStringLiteral("Old.flst"));
    lists->cTreeView1_NodeClick(node);
    // The file is removed after selection, so the rename has no file to move.
    QFile::remove(folder + QStringLiteral("Old.flst"));  // gone behind the program's back

    FakeMessageBox box;
    bool cancel = false;
    lists->cTreeView1_AfterLabelEdit(node, QStringLiteral("New"), cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(cTreeView::Key(node), folder + QStringLiteral("Old.flst"));
    EXPECT_EQ(cTreeView::Text(node), QStringLiteral("Old"));
    EXPECT_EQ(lblListName->text(), QStringLiteral("Old"));
    ASSERT_EQ(box.shown.size(), 1);
    // The expected prompt is the error text padded with 28 trailing spaces.
    EXPECT_EQ(box.shown.at(0).prompt, QStringLiteral("File not found (53).") + QString(28, u' '));
    // The message uses the information style, not a question.
    EXPECT_EQ(box.shown.at(0).style, platform::vbInformation);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("New.flst")));
}

TEST_F(ItemsListTreeTest, DriveCaptionsAreAcceptedAsTyped)
{
    g_lAppIncCDRipper = 1;
    host.drives = {QStringLiteral("D: Writer")};
    makeList(QStringLiteral("A.flst"), {});
    lists->setTree();
    bool cancel = false;
    // Renaming a drive node is accepted as typed.
    lists->cTreeView1_AfterLabelEdit(lists->g_nodeMainCDs()->child(0), QStringLiteral("Artist - Album"), cancel);
    EXPECT_FALSE(cancel);
    // No file is made or renamed in the lists folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("A.flst")});
}

}  // namespace
