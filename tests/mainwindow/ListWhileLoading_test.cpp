// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A long list loads in slices while the window runs: what the user clicks meanwhile, on the
// toolbars and in the tree, never cuts the list, and always acts on the list the tree shows.
#include "tests/itemsgrid/ItemsGridFixture.h"

#include "mainwindow/cStatusBar.h"
#include "itemsgrid/FrmStat.h"
#include "mainwindow/cToolbar.h"
#include "tests/support/FakeFileDialogs.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

constexpr int kItems = 3000;

class ListWhileLoading : public ItemsGridFixture {
protected:
    void SetUp() override
    {
        ItemsGridFixture::SetUp();
        const QString wav = makeWav(QStringLiteral("one.wav"), 0.02);
        QList<ItemsListRecord> records;
        for (int i = 1; i <= kItems; ++i)
            records << listfixtures::plainRecord(wav, QStringLiteral("item %1").arg(i));
        big = QDir(listsFolder).filePath(QStringLiteral("Big.flst"));
        ASSERT_TRUE(listfixtures::writeList(big, records));
        bigBytes = readBytes(big);
        small = makeListOf(QStringLiteral("A"), {makeWav(QStringLiteral("a.wav"), 0.02)});
        ProgramOptions.chkSelectTheLastItem = false;
    }

    // The main window on the screen, with "A" open and loads that yield after every millisecond,
    // so that a load of the long list spans many turns of the event loop.
    FrmMain* showMain()
    {
        FrmMain* f = openMain();
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
        f->m_lists->loader().SetSliceMilliseconds(1);
        EXPECT_EQ(selectedKey(f), small);
        return f;
    }
    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A press and release of the mouse on the node, as the user clicks it.
    static void clickNode(FrmMain* f, const QString& key)
    {
        QTreeWidgetItem* node = f->m_lists->NodeByKey(key);
        ASSERT_NE(node, nullptr);
        // This profile's layout gives the tree no width until the user drags the splitter open.
        if (f->cTreeView1->width() < 100 || !f->cTreeView1->isVisible()) {
            f->cTreeView1->setGeometry(0, 0, 240, 240);
            f->cTreeView1->show();
        }
        f->cTreeView1->scrollToItem(node);
        QTest::mouseClick(f->cTreeView1->viewport(), Qt::LeftButton, {}, f->cTreeView1->visualItemRect(node).center());
    }
    static void clickButton(cToolbar* bar, const char* key)
    {
        QToolButton* button = bar->Button(bar->ButtonIndex(QLatin1String(key)));
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Until the load, the commands held for it and a removal they started are all over.
    static void settle(FrmMain* f)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [f] { return !f->m_lists->IsBusy() && f->m_heldCommands.empty() && !f->tmrRemove->isActive(); }, 60000));
        QTest::qWait(20);
    }
    // Starts loading the long list by a click on it; the load is still running on return.
    void startBigLoad(FrmMain* f)
    {
        clickNode(f, big);
        ASSERT_TRUE(f->m_lists->IsBusy());
        ASSERT_EQ(selectedKey(f), big);
    }
    QStringList savedNames() const
    {
        QStringList names;
        for (const ItemsListRecord& r : listRecords(big))
            names << r[fldItemName];
        return names;
    }
    static QStringList expectedNames(const std::function<void(QStringList&)>& change = {})
    {
        QStringList names;
        for (int i = 1; i <= kItems; ++i)
            names << QStringLiteral("item %1").arg(i);
        if (change)
            change(names);
        return names;
    }

    QString big;
    QByteArray bigBytes;
    QString small;
    FakeFileDialogs dialogs;
};

TEST_F(ListWhileLoading, RemoveItemWaitsForTheWholeListAndNamesWhatItRemoves)
{
    FrmMain* f = showMain();
    ProgramOptions.chkDisplayMSGWhenErase = true;

    // "-" pressed while the list loads, with no row chosen: nothing is asked or removed until
    // the whole list is there; then the question names the row the removal takes.
    box.answer(platform::vbNo);
    startBigLoad(f);
    EXPECT_TRUE(f->cGrid1->selectionModel()->selectedRows().isEmpty());
    clickButton(f->tlbrList, "Remove Item");
    EXPECT_TRUE(f->m_lists->IsBusy()) << "the click came after the load";
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Main")), QStringLiteral("Waiting for the list to load..."));
    settle(f);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("This operation will erase the item 1 under the 'Big'.\r\n\r\nContinue?"));
    EXPECT_EQ(f->cGrid1->Rows(), kItems);
    EXPECT_EQ(readBytes(big), bigBytes);

    // Yes: that row goes, and every other record of the list stays, in its order.
    clickNode(f, small);
    settle(f);
    box.shown.clear();
    box.answer(platform::vbYes);
    startBigLoad(f);
    clickButton(f->tlbrList, "Remove Item");
    settle(f);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(f->cGrid1->Rows(), kItems - 1);
    EXPECT_EQ(savedNames(), expectedNames([](QStringList& n) { n.removeFirst(); }));
    EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties")).section(u' ', 0, 0),
              QString::number(kItems - 1));
}

TEST_F(ListWhileLoading, EveryChangeOfTheGridWaitsForTheLoad)
{
    FrmMain* f = showMain();
    ProgramOptions.chkDisplayMSGWhenErase = false;
    struct Case {
        const char* button;
        int answer;  // to the question the change asks; 0: it asks none
        std::function<QStringList()> expected;
        std::function<bool()> marks;  // what the saved marks must be
    };
    const auto allMarks = [this](const QString& mark) {
        return [this, mark] {
            for (const ItemsListRecord& r : listRecords(big))
                if (r[fldInc] != mark)
                    return false;
            return true;
        };
    };
    const Case cases[] = {
        {"Move Down", 0, [] { return expectedNames([](QStringList& n) { n.swapItemsAt(0, 1); }); },
         allMarks(QStringLiteral("1"))},
        {"MarkUnmark All", 0, [] { return expectedNames(); }, allMarks(QStringLiteral("0"))},
        {"Clear the List", platform::vbNo, [] { return expectedNames(); }, allMarks(QStringLiteral("1"))},
        {"Clear the List", platform::vbYes, [] { return QStringList(); }, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        {
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bigBytes);
        }
        clickNode(f, small);
        settle(f);
        box.shown.clear();
        if (c.answer != 0)
            box.answer(c.answer);
        startBigLoad(f);
        clickButton(f->tlbrList, c.button);
        EXPECT_TRUE(f->m_lists->IsBusy());
        settle(f);
        EXPECT_EQ(savedNames(), c.expected());
        EXPECT_TRUE(c.marks());
        EXPECT_EQ(f->cGrid1->Rows(), c.expected().size());
        EXPECT_FALSE(f->m_lists->IsUnsaved());
        EXPECT_EQ(box.shown.size(), c.answer != 0 ? 1 : 0);
    }
}

TEST_F(ListWhileLoading, TheTreeKeepsTheLoadingListHighlightedAndTheCommandsActOnIt)
{
    FrmMain* f = showMain();
    startBigLoad(f);
    // A click on another list while this one loads is refused; the tree keeps showing the list
    // the commands act on, and no other node is highlighted.
    clickNode(f, small);
    ASSERT_TRUE(f->m_lists->IsBusy());
    QTreeWidgetItem* bigNode = f->m_lists->NodeByKey(big);
    EXPECT_EQ(f->cTreeView1->SelectedNode(), bigNode);
    EXPECT_EQ(f->cTreeView1->selectedItems(), QList<QTreeWidgetItem*>{bigNode});

    box.answer(platform::vbNo);
    clickButton(f->tlbrProjects, "Remove Items List");
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("This operation will erase all the items under the 'Big.flst', are you sure?"));
    EXPECT_EQ(f->cTreeView1->selectedItems(), QList<QTreeWidgetItem*>{bigNode});
    settle(f);
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Big"));
    EXPECT_EQ(f->cGrid1->Rows(), kItems);
    EXPECT_EQ(readBytes(big), bigBytes);
    EXPECT_FALSE(readBytes(small).isEmpty());
}

TEST_F(ListWhileLoading, ARemovalOverTakenByAnotherListTakesNothingFromIt)
{
    // "-" on the small list, and before the removal's tick the long list is clicked: the rows it
    // was meant for are gone from the grid, so nothing is removed from either list.
    FrmMain* f = showMain();
    ProgramOptions.chkDisplayMSGWhenErase = false;
    const QByteArray smallBytes = readBytes(small);
    f->cGrid1->CurrentRow(1);
    clickButton(f->tlbrList, "Remove Item");
    ASSERT_TRUE(f->tmrRemove->isActive());
    startBigLoad(f);
    settle(f);
    EXPECT_EQ(f->cGrid1->Rows(), kItems);
    EXPECT_EQ(readBytes(big), bigBytes);
    EXPECT_EQ(readBytes(small), smallBytes);
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(ListWhileLoading, FilesAddedAfterAClearPressedDuringTheLoadStayInTheList)
{
    // "Clear the List" and then "Add Files" pressed while the list loads: both run in the order
    // given, so the files added after the clear stay, in the grid and the file, whatever the
    // answer to the clear's question.
    FrmMain* f = showMain();
    const QString added = makeWav(QStringLiteral("added.wav"), 0.02);
    const QStringList all = listFiles(big);
    ASSERT_EQ(all.size(), kItems);
    const struct {
        int answer;
        QStringList files;
    } cases[] = {{platform::vbYes, {added}}, {platform::vbNo, all + QStringList{added}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        {
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bigBytes);
        }
        clickNode(f, small);
        settle(f);
        box.shown.clear();
        startBigLoad(f);
        box.answer(c.answer);
        clickButton(f->tlbrList, "Clear the List");
        ASSERT_TRUE(f->m_lists->IsBusy()) << "the click came after the load";
        dialogs.chooseFiles({added});
        clickButton(f->tlbrList, "Add Files");
        EXPECT_TRUE(QTest::qWaitFor([] { return !g_frmStat.isLoaded(); }, 60000));
        settle(f);
        EXPECT_EQ(box.shown.size(), 1);
        EXPECT_EQ(listFiles(big), c.files);
        EXPECT_EQ(f->cGrid1->Rows(), c.files.size());
        EXPECT_FALSE(f->m_lists->IsUnsaved());
    }
}

}  // namespace
