// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The main window's list file under trouble: a list damaged by hand, a save that cannot be
// written, and a list that another instance of the program saved meanwhile.
#include "tests/itemsgrid/ItemsGridFixture.h"
#include "tests/itemslists/ItemsListFixtures.h"
#include "tests/support/DrawnText.h"
#include "tests/support/KilledSave.h"
#include "tests/support/PlainUserPermissions.h"
#include "tests/support/Printers.h"
#include "tests/support/ProcessorTime.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/SpecialFiles.h"

#include "mainwindow/FrmDirProperties.h"
#include "mainwindow/cStatusBar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>

namespace {

class ListSaving : public ItemsGridFixture {
protected:
    QStringList wavs(int count)
    {
        QStringList sources;
        for (int i = 1; i <= count; ++i)
            sources << makeWav(QStringLiteral("%1.wav").arg(i), 0.1);
        return sources;
    }
    // Removes the grid's row through the "Remove Item" command, as the user does.
    static void removeRow(FrmMain* f, long row)
    {
        f->cGrid1->CurrentRow(row);
        f->RunCommand(QStringLiteral("Remove Item"));
        waitIdle(f);
    }
    static QString mainPanel(FrmMain* f) { return f->cStatusBar1->StatusPanelText(QStringLiteral("Main")); }
    // Each status panel as drawn: the "Main" panel's text whole, or cut at its end with the
    // whole in its tip; every other panel's whole.
    static void expectPanelsReadable(FrmMain* f)
    {
        for (long i = 1; i <= f->cStatusBar1->PanelCount(); ++i) {
            const QString key = f->cStatusBar1->StatusPanelKey(i);
            const QString whole = f->cStatusBar1->StatusPanelText(key);
            QToolButton* panel = f->cStatusBar1->Panel(i);
            const QStringList drawn = drawntext::drawnTexts(panel);
            SCOPED_TRACE(key.toStdString() + ": " + whole.toStdString());
            ASSERT_EQ(drawn.size(), whole.isEmpty() ? 0 : 1) << ::testing::PrintToString(drawn);
            if (whole.isEmpty() || drawn.first() == whole)
                continue;
            EXPECT_EQ(key, QStringLiteral("Main")) << "cut to " << ::testing::PrintToString(drawn.first());
            EXPECT_TRUE(drawn.first().endsWith(QChar(0x2026)) && whole.startsWith(drawn.first().chopped(1)))
                << "cut elsewhere than at its end: " << ::testing::PrintToString(drawn.first());
            EXPECT_EQ(panel->toolTip(), whole);
        }
    }

    QString list;
};

TEST_F(ListSaving, ADamagedMarkerIsToldAndItsRecordSurvivesEverySave)
{
    const QStringList sources = wavs(12);
    list = makeListOf(QStringLiteral("Damaged"), sources);
    QByteArray bytes = readBytes(list);
    const qsizetype tenth = [&] {
        qsizetype at = -1;
        for (int i = 0; i < 10; ++i)
            at = bytes.indexOf("<ITEM>", at + 1);
        return at;
    }();
    bytes.replace(tenth, 6, "<ITEM\r\n");
    const QByteArray hidden = bytes.mid(tenth, bytes.indexOf("</ITEM>", tenth) + 7 - tenth);
    writeBytes(list, bytes);

    FrmMain* f = openMain();
    EXPECT_EQ(f->cGrid1->Rows(), 11);
    // Told once the window's events run, with the place and the copy beside the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000));
    ASSERT_EQ(box.shown.size(), 1);
    const QStringList copies = QDir(listsFolder).entryList({QStringLiteral("Damaged.flst.damaged-*")});
    ASSERT_EQ(copies.size(), 1);
    const QString prompt = box.shown.first().prompt;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("The items list 'Damaged' is damaged"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("after item 9"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QDir(listsFolder).filePath(copies.first()))) << prompt.toStdString();
    EXPECT_EQ(readBytes(QDir(listsFolder).filePath(copies.first())), bytes);

    // Another item is removed above it: the file is saved without that one, and with the hidden
    // record as it was, still between the ninth and the eleventh.
    removeRow(f, 3);
    EXPECT_EQ(f->cGrid1->Rows(), 10);
    const QByteArray saved = readBytes(list);
    QByteArray expected = bytes;
    const qsizetype third = [&] {
        qsizetype at = -1;
        for (int i = 0; i < 3; ++i)
            at = expected.indexOf("<ITEM>", at + 1);
        return at;
    }();
    expected.remove(third, expected.indexOf("</ITEM>", third) + 7 - third);
    EXPECT_EQ(saved, expected);
    EXPECT_FALSE(listFiles(list).contains(sources[2]));
    EXPECT_EQ(mainPanel(f), QStringLiteral("Ready."));

    // Opened again: the same ten items, the record still there and the damage told again.
    f->m_lists->cTreeView1_NodeClick(f->cTreeView1->SelectedNode());
    waitIdle(f);
    EXPECT_EQ(f->cGrid1->Rows(), 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.shown.size() == 2; }, 5000));
    f->MarkAllItems(false);
    f->SaveGridToFile();
    EXPECT_TRUE(readBytes(list).contains(hidden));
    EXPECT_EQ(QDir(listsFolder).entryList({QStringLiteral("Damaged.flst.damaged-*")}).size(), 1);
}

// A list that starts with a byte-order mark and then a damaged record: the message says where
// the damage is, and every save keeps the mark and the damage at the start, byte for byte.
TEST_F(ListSaving, DamageAtTheStartIsToldSoAndKeepsTheByteOrderMark)
{
    const QStringList sources = wavs(3);
    list = makeListOf(QStringLiteral("Marked"), sources);
    const QByteArray damage = "\xEF\xBB\xBF<ITEM>not an item";
    const QByteArray bytes = damage + readBytes(list);
    writeBytes(list, bytes);

    FrmMain* f = openMain();
    EXPECT_EQ(f->cGrid1->Rows(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000));
    const QString prompt = box.shown.first().prompt;
    EXPECT_TRUE(prompt.contains(QStringLiteral("(at the start of the list)"))) << prompt.toStdString();

    removeRow(f, 2);
    const QByteArray saved = readBytes(list);
    EXPECT_TRUE(saved.startsWith(QByteArray(damage + "<ITEM>"))) << saved.left(60).toStdString();
    // The damaged piece reads as a record without a file, then the two items left.
    EXPECT_EQ(listFiles(list), (QStringList{QString(), sources[0], sources[2]}));
}

TEST_F(ListSaving, ASaveThatCannotBeWrittenIsToldAndShownUntilOneSucceeds)
{
    struct Case {
        const char* what;
        std::function<bool(smalldisk::SmallDisk&, const QString& folder)> spoil;
        std::function<bool(smalldisk::SmallDisk&, const QString& folder)> mend;
        int error;
    };
    const Case cases[] = {
        {"read-only folder", [](smalldisk::SmallDisk& d, const QString&) { return d.makeReadOnly(); },
         [](smalldisk::SmallDisk& d, const QString&) { return d.makeWritable(); }, EROFS},
        {"full disk",
         [](smalldisk::SmallDisk&, const QString& folder) {
             smalldisk::SmallDisk::fill(QDir(folder).filePath(QStringLiteral("filler")));
             return true;
         },
         [](smalldisk::SmallDisk&, const QString& folder) { return QFile::remove(QDir(folder).filePath(QStringLiteral("filler"))); },
         ENOSPC},
        // Room for the first pages of the new list but not for all of it.
        {"disk that fills partway through",
         [](smalldisk::SmallDisk&, const QString& folder) {
             const QString filler = QDir(folder).filePath(QStringLiteral("filler"));
             smalldisk::SmallDisk::fill(filler);
             QFile f(filler);
             return f.size() > 8192 && f.resize(f.size() / 4096 * 4096 - 8192);
         },
         [](smalldisk::SmallDisk&, const QString& folder) { return QFile::remove(QDir(folder).filePath(QStringLiteral("filler"))); },
         ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smalldisk::SmallDisk disk(listsFolder, "256k");
        if (!disk.mounted())
            GTEST_SKIP() << disk.refusal();
        // A list longer than the room left partway through.
        const QStringList sources = wavs(48);
        list = makeListOf(QStringLiteral("Three"), sources);
        const QByteArray before = readBytes(list);
        ASSERT_GT(before.size(), 2 * 8192 + 4096);
        FrmMain* f = openMain();
        ASSERT_EQ(f->cGrid1->Rows(), 48);
        ASSERT_TRUE(c.spoil(disk, listsFolder));

        removeRow(f, 1);
        EXPECT_EQ(f->cGrid1->Rows(), 47);
        EXPECT_EQ(readBytes(list), before);
        ASSERT_EQ(box.shown.size(), 1);
        const QString prompt = box.shown.first().prompt;
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("The items list 'Three' was not saved: "))) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(QString::fromLocal8Bit(std::strerror(c.error)))) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(list)) << prompt.toStdString();
        // The window says what it shows is not in the file, for as long as that lasts.
        EXPECT_EQ(f->lblListName->text(), QStringLiteral("Three (not saved)"));
        EXPECT_EQ(mainPanel(f), QStringLiteral("Not saved."));

        // The next change fails the same way: still shown, not told again.
        f->MarkAllItems(false);
        f->SaveGridToFile();
        EXPECT_EQ(box.shown.size(), 1);
        EXPECT_EQ(f->lblListName->text(), QStringLiteral("Three (not saved)"));
        EXPECT_EQ(readBytes(list), before);

        // Room again: the next change writes everything the window shows.
        ASSERT_TRUE(c.mend(disk, listsFolder));
        f->MarkAllItems(true);
        f->SaveGridToFile();
        EXPECT_EQ(f->lblListName->text(), QStringLiteral("Three"));
        EXPECT_EQ(mainPanel(f), QStringLiteral("Ready."));
        EXPECT_EQ(listFiles(list), sources.mid(1));
        EXPECT_EQ(box.shown.size(), 1);

        forms::unloadAll();
        box.shown.clear();
    }
}

// A second instance of the program on the same settings: the same class the main window keeps
// its lists with, over controls of its own.
class SecondInstance {
public:
    explicit SecondInstance(const QStringList& sources)
    {
        for (const QString& s : sources)
            probe.sources.insert(s, {});
        ItemsListControls c;
        c.tree = new cTreeView(&window);
        c.grid = grid.get();
        c.lblListName = new QLabel(&window);
        c.prgStatus = new QProgressBar(&window);
        c.prgStatus->setVisible(false);
        lists = std::make_unique<ItemsListTree>(c, probe, host);
        lists->loader().SetSliceMilliseconds(0);
        lists->setTree();
        lists->SelectFirstItemsList();
    }
    FakeProbe probe;
    ItemsListHost host;
    QWidget window;
    std::unique_ptr<cGrid> grid = makeItemGrid();
    std::unique_ptr<ItemsListTree> lists;
};

TEST_F(ListSaving, ASaveNeverUndoesWhatAnotherInstanceSaved)
{
    const QStringList sources = wavs(4);
    list = makeListOf(QStringLiteral("Shared"), sources);
    FrmMain* first = openMain();
    ASSERT_EQ(first->cGrid1->Rows(), 4);
    SecondInstance second(sources);
    ASSERT_EQ(second.grid->Rows(), 4);

    // The second removes item 1 and saves; the first, which still shows it, then removes item 4.
    second.grid->RemoveRow(1);
    second.lists->SaveGridToFile();
    ASSERT_EQ(listFiles(list), sources.mid(1));
    box.answer(platform::vbCancel);
    removeRow(first, 4);

    // Refused, with the reason; the second's change stands, and the first says it is not saved.
    EXPECT_EQ(listFiles(list), sources.mid(1));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.first().prompt.startsWith(
        QStringLiteral("The items list 'Shared' was not saved: the file was changed by another program since it was read.")))
        << box.shown.first().prompt.toStdString();
    EXPECT_EQ(box.shown.first().style & 7, platform::vbYesNoCancel);
    EXPECT_EQ(first->lblListName->text(), QStringLiteral("Shared (not saved)"));
    EXPECT_EQ(mainPanel(first), QStringLiteral("Not saved."));
    first->MarkAllItems(false);
    first->SaveGridToFile();
    EXPECT_EQ(listFiles(list), sources.mid(1));
    EXPECT_EQ(box.shown.size(), 1);

    // Opened again, the first shows the list as saved, and its own changes save from there.
    first->m_lists->cTreeView1_NodeClick(first->cTreeView1->SelectedNode());
    waitIdle(first);
    ASSERT_EQ(first->cGrid1->Rows(), 3);
    EXPECT_EQ(first->lblListName->text(), QStringLiteral("Shared"));
    removeRow(first, 3);
    EXPECT_EQ(listFiles(list), sources.mid(1, 2));
    EXPECT_EQ(box.shown.size(), 1);

    // Now the second is behind: its save is refused too, and answering Yes loads the list anew.
    second.grid->RemoveRow(1);
    second.lists->SaveGridToFile();
    EXPECT_EQ(listFiles(list), sources.mid(1, 2));
    ASSERT_EQ(box.shown.size(), 2);
    EXPECT_TRUE(second.lists->IsUnsaved());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.lists->IsUnsaved(); }, 5000));
    ASSERT_EQ(second.grid->Rows(), 2);
    EXPECT_EQ(::cell(*second.grid, 1, COL_FILE), sources[1]);
    EXPECT_EQ(::cell(*second.grid, 2, COL_FILE), sources[2]);
}

TEST_F(ListSaving, AListChangedElsewhereIsAskedAboutWithBothWaysOut)
{
    struct Case {
        const char* what;
        int answer;
        int sourcesFrom, sourcesCount;  // of the file afterwards
        bool unsaved;
    };
    // The second instance saved items 2..4; this window holds items 1..3.
    const Case cases[] = {
        {"Yes: the list as it is in its file", platform::vbYes, 1, 3, false},
        {"No: the file replaced with this window's list", platform::vbNo, 0, 3, false},
        {"Cancel: both left as they are", platform::vbCancel, 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList sources = wavs(4);
        list = makeListOf(QStringLiteral("Shared"), sources);
        FrmMain* f = openMain();
        ASSERT_EQ(f->cGrid1->Rows(), 4);
        SecondInstance second(sources);
        second.grid->RemoveRow(1);
        second.lists->SaveGridToFile();
        ASSERT_EQ(listFiles(list), sources.mid(1));

        box.answer(c.answer);
        removeRow(f, 4);
        ASSERT_EQ(box.shown.size(), 1);
        const QString prompt = box.shown.first().prompt;
        EXPECT_EQ(box.shown.first().style & 7, platform::vbYesNoCancel);
        EXPECT_TRUE(prompt.contains(QStringLiteral("Yes: load the list as it is in its file now"))) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(QStringLiteral("No: replace the file with the list of this window"))) << prompt.toStdString();
        QTest::qWait(50);
        waitIdle(f);

        EXPECT_EQ(listFiles(list), sources.mid(c.sourcesFrom, c.sourcesCount));
        EXPECT_EQ(f->m_lists->IsUnsaved(), c.unsaved);
        EXPECT_EQ(f->lblListName->text(), c.unsaved ? QStringLiteral("Shared (not saved)") : QStringLiteral("Shared"));
        // What the window shows afterwards is the file or is told as not saved.
        EXPECT_EQ(column(f->cGrid1, COL_FILE), c.unsaved ? sources.mid(0, 3) : listFiles(list));
        // A later change of this window saves from there, or (still not saved) is refused.
        f->MarkAllItems(false);
        f->SaveGridToFile();
        EXPECT_EQ(listFiles(list), sources.mid(c.sourcesFrom, c.sourcesCount));
        EXPECT_EQ(box.shown.size(), 1);

        forms::unloadAll();
        box.shown.clear();
    }
}

TEST_F(ListSaving, ANotSavedListIsAskedAboutAtExitEvenWithTheExitQuestionOff)
{
    struct Case {
        const char* what;
        bool exitOption;
        QList<int> answers;  // to the questions at exit, in turn
        bool exits;
        int sourcesFrom;  // the file afterwards: items sourcesFrom .. sourcesFrom + 2
    };
    const Case cases[] = {
        {"Cancel stays; then Yes replaces the file and exits", false, {platform::vbCancel, platform::vbYes}, true, 0},
        {"No exits and leaves the file", false, {platform::vbNo}, true, 1},
        {"the list's question instead of the exit question", true, {platform::vbYes}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramOptions.chkDisplayMSGWhenExit = c.exitOption;
        const QStringList sources = wavs(4);
        list = makeListOf(QStringLiteral("Shared"), sources);
        FrmMain* f = openMain();
        {
            SecondInstance second(sources);
            second.grid->RemoveRow(1);
            second.lists->SaveGridToFile();
        }
        box.answer(platform::vbCancel);
        removeRow(f, 4);
        ASSERT_TRUE(f->m_lists->IsUnsaved());
        box.shown.clear();

        for (qsizetype i = 0; i < c.answers.size(); ++i) {
            box.answer(c.answers.at(i));
            const bool closed = f->close();
            EXPECT_EQ(closed, c.answers.at(i) != platform::vbCancel);
            if (!closed) {
                EXPECT_TRUE(frmMain.isLoaded());
                EXPECT_EQ(listFiles(list), sources.mid(1, 3));
            }
        }
        QTest::qWait(20);
        EXPECT_EQ(frmMain.isLoaded(), !c.exits);
        ASSERT_EQ(box.shown.size(), c.answers.size());
        for (const auto& shown : box.shown) {
            EXPECT_TRUE(shown.prompt.startsWith(QStringLiteral("The items list 'Shared' is not saved"))) << shown.prompt.toStdString();
            EXPECT_TRUE(shown.prompt.contains(list)) << shown.prompt.toStdString();
            EXPECT_EQ(shown.style & 7, platform::vbYesNoCancel);
        }
        EXPECT_EQ(listFiles(list), sources.mid(c.sourcesFrom, 3));

        forms::unloadAll();
        box.shown.clear();
    }
}

TEST_F(ListSaving, AnExitWhoseSaveFailsStaysAndSaysWhy)
{
    smalldisk::SmallDisk disk(listsFolder, "256k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    const QStringList sources = wavs(3);
    list = makeListOf(QStringLiteral("Three"), sources);
    FrmMain* f = openMain();
    ASSERT_TRUE(disk.makeReadOnly());
    removeRow(f, 1);
    ASSERT_TRUE(f->m_lists->IsUnsaved());
    box.shown.clear();

    box.answer(platform::vbYes);
    box.answer(platform::vbNo);  // to the offer of another file: stay
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(frmMain.isLoaded());
    ASSERT_EQ(box.shown.size(), 2);
    EXPECT_TRUE(box.shown[1].prompt.startsWith(QStringLiteral("The items list 'Three' was not saved: ") +
                                               QString::fromLocal8Bit(std::strerror(EROFS))))
        << box.shown[1].prompt.toStdString();

    // Room again: the same question saves the list and exits.
    ASSERT_TRUE(disk.makeWritable());
    box.answer(platform::vbYes);
    EXPECT_TRUE(f->close());
    QTest::qWait(20);
    EXPECT_FALSE(frmMain.isLoaded());
    EXPECT_EQ(listFiles(list), sources.mid(1));
}

TEST_F(ListSaving, ALeftoverOfASaveKilledAtItsRenameGoesAtTheNextSaveAndTheUsersFilesStay)
{
    const QStringList sources = wavs(3);
    list = makeListOf(QStringLiteral("Big"), sources);
    const QDir folder(listsFolder);
    // What a save of this list killed at its rename left, made by the writer the program saves with.
    const QString killed = QFileInfo(killedsave::leave(list, readBytes(list).left(100))).fileName();
    ASSERT_FALSE(killed.isEmpty());
    const QStringList leftovers = {killed, QStringLiteral(".Big.flst.quillmere-save-BDtgdx")};
    // Not of a save of this list: another list's, the user's copies whatever their names, a copy
    // of a damaged list, and what saves of earlier versions left under names a user might choose.
    const QStringList others = {QStringLiteral(".Other.flst.quillmere-save-BDtgdx"), QStringLiteral("Big.flst.bak"),
                                QStringLiteral("Big.flst.damaged-20260101-101010"), QStringLiteral("Big.flst.OldMix"),
                                QStringLiteral("Big.flst.myCopy"), QStringLiteral("Big.flst.BackUp"),
                                QStringLiteral("Big.flst.BDtgdx"), QStringLiteral("Big.flst.qWeRty"),
                                QStringLiteral("Big.flst.backup"), QStringLiteral(".Big.flst.quillmere-save-BDtgd")};
    for (const QString& name : leftovers + others)
        if (name != killed)
            writeBytes(folder.filePath(name), readBytes(list).left(100));
    // A link of the program's name is no file of the program's, nor is where it leads.
    const QString target = folder.filePath(QStringLiteral("target.txt"));
    writeBytes(target, "kept");
    const QString link = folder.filePath(QStringLiteral(".Big.flst.quillmere-save-LnkAbc"));
    ASSERT_TRUE(QFile::link(target, link));

    FrmMain* f = openMain();
    ASSERT_EQ(f->cGrid1->Rows(), 3);
    for (const QString& name : leftovers)
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(name))) << "removed by a load: " << name.toStdString();
    removeRow(f, 1);
    EXPECT_EQ(listFiles(list), sources.mid(1));
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(name))) << name.toStdString();
    for (const QString& name : others) {
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(name))) << name.toStdString();
        EXPECT_EQ(readBytes(folder.filePath(name)).size(), 100) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("kept"));
}

// A value of many megabytes (a comment copied from a source's tags, a name made by hand) is a
// value like any other: the list opens with it in the shown window in about a second, the
// cell, the item's information and the status bar show it without holding the window up, and
// the next save writes it back whole.
TEST_F(ListSaving, AListWithAValueOfManyMegabytesOpensAndSavesWhole)
{
    const QStringList sources = wavs(2);
    ItemsListRecord longest = listfixtures::plainRecord(sources[0], QStringLiteral("one"));
    longest[fldItemName] = QString(20 * 1024 * 1024, u'n');
    longest[fldTagComment] = QString(2 * 1024 * 1024, u'<');
    list = QDir(listsFolder).filePath(QStringLiteral("Long.flst"));
    ASSERT_TRUE(listfixtures::writeList(list, {longest, listfixtures::plainRecord(sources[1], QStringLiteral("two"))}));
    ProgramOptions.chkCopyID3FromSource = false;  // the list's own tags, not the source's

    // The opening is judged by the work it takes, not by how long a busy machine kept it waiting.
    QElapsedTimer took;
    took.start();
    const qint64 cpuBefore = processortime::ProcessMs();
    FrmMain* f = frmMain.get();
    f->show();
    waitIdle(f);
    f->repaint();
    f->cGrid1->viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 ms = processortime::ProcessMs() - cpuBefore;
    std::cout << "opened and painted in " << took.elapsed() << " ms (" << ms << " ms of processor time)\n";
    EXPECT_LT(ms, 8000);
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_TRUE(box.shown.isEmpty()) << box.shown.value(0).prompt.toStdString();
    EXPECT_EQ(f->cGrid1->Cell(1, f->cGrid1->ColumnIndex(ItemRow::COL_ITEM_NAME)).Text(), longest[fldItemName]);

    removeRow(f, 2);
    const QList<ItemsListRecord> saved = ParseItemsListText(ReadItemsListFile(list).text);
    ASSERT_EQ(saved.size(), 1);
    for (int field = 0; field < kItemsListFieldCount; ++field)
        EXPECT_TRUE(saved[0].fields[field] == longest.fields[field])
            << ItemsListFieldKeys()[field].toStdString() << ": " << saved[0].fields[field].left(40).toStdString();
}

// Under the default options the tags of the sources are copied into the list as it opens; a
// source that holds none (a WAV) or only some (an MP3 with a title and a year) keeps the values
// typed into the list, and the first save writes them back rather than blanks.
TEST_F(ListSaving, TagsTypedIntoAListOutliveItsFirstSaveWhereTheSourcesHoldNone)
{
    ASSERT_TRUE(ProgramOptions.chkCopyID3FromSource);
    const QStringList sources = wavs(5);
    const QString tagged = makeMp3(QStringLiteral("tagged.mp3"), 0.5,
                                   {QStringLiteral("--id3v2-only"), QStringLiteral("--tt"), QStringLiteral("Own title"),
                                    QStringLiteral("--ty"), QStringLiteral("2001")});
    QList<ItemsListRecord> records;
    for (int i = 0; i < 50; ++i) {
        const QString source = i == 7 ? tagged : sources.at(i % sources.size());
        ItemsListRecord r = listfixtures::plainRecord(source, QStringLiteral("Item %1").arg(i));
        const QString n = QString::number(i);
        r[fldTagAlbum] = QStringLiteral("Album ") + n;
        r[fldTagArtist] = QStringLiteral("Artist ") + n;
        r[fldTagComment] = QStringLiteral("Comment ") + n;
        r[fldTagGenre] = QStringLiteral("Genre ") + n;
        r[fldTagYear] = QString::number(1900 + i);
        r[fldTagTitle] = QStringLiteral("Title ") + n;
        r[fldTagTrack] = QString::number(i + 1);
        records << r;
    }
    list = QDir(listsFolder).filePath(QStringLiteral("Typed.flst"));
    ASSERT_TRUE(listfixtures::writeList(list, records));

    FrmMain* f = openMain();
    ASSERT_EQ(f->cGrid1->Rows(), 50);
    removeRow(f, 50);
    const QList<ItemsListRecord> saved = listRecords(list);
    ASSERT_EQ(saved.size(), 49);
    QList<ItemsListRecord> expected = records.mid(0, 49);
    expected[7][fldTagTitle] = QStringLiteral("Own title");
    expected[7][fldTagYear] = QStringLiteral("2001");
    for (int i = 0; i < 49; ++i)
        for (int field = fldTagAlbum; field <= fldTagTrack; ++field)
            EXPECT_EQ(saved[i].fields[field], expected[i].fields[field])
                << "item " << i << ", " << ItemsListFieldKeys()[field].toStdString();
}

TEST_F(ListSaving, ItemsWhoseFilesAreMissingAreCountedAndTheReasonGiven)
{
    struct Case {
        const char* what;
        // In this order in the list: the items shown, then the ones of each kind not shown.
        int present;
        int unreadable;  // there, but of mode 000 to a user
        int notSound;    // there, but not sound
        int missing;
        QString panel;
        QString heading, text;  // over the empty grid
    };
    const Case cases[] = {
        {"one of three missing", 2, 0, 0, 1, QStringLiteral("1 item not shown: file missing."), QString(), QString()},
        {"every file missing", 0, 0, 0, 3, QStringLiteral("3 items not shown: files missing."),
         QStringLiteral("No item of this list can be shown."),
         QStringLiteral("3 items of this list are not shown: their audio files are missing or cannot be read. They stay in "
                        "the list file.")},
        // The file is there: "missing" would send the user looking for it.
        {"one of three unreadable", 2, 1, 0, 0, QStringLiteral("1 item not shown: Permission denied."),
         QString(), QString()},
        {"two unreadable", 1, 2, 0, 0, QStringLiteral("2 items not shown: Permission denied."), QString(),
         QString()},
        {"one unreadable, one missing", 1, 1, 0, 1,
         QStringLiteral("2 items not shown: 1 missing, 1 Permission denied."), QString(), QString()},
        // Each reason with its own count, not the first one's for all.
        {"two unreadable, one not sound, one missing", 1, 2, 1, 1,
         QStringLiteral("4 items not shown: 1 missing, 2 Permission denied, 1 not readable as sound."), QString(), QString()},
        {"one not sound, two unreadable", 0, 2, 1, 0,
         QStringLiteral("3 items not shown: 2 Permission denied, 1 not readable as sound."),
         QStringLiteral("No item of this list can be shown."),
         QStringLiteral("3 items of this list are not shown: their audio files are missing or cannot be read. They stay in "
                        "the list file.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList sources = wavs(c.present + c.unreadable);
        for (int i = c.present; i < sources.size(); ++i)
            ASSERT_TRUE(QFile::setPermissions(sources.at(i), {}));
        for (int i = 0; i < c.notSound; ++i)
            sources << makeFile(QStringLiteral("not sound %1.wav").arg(i), QByteArray(4096, 'x'));
        for (int i = 0; i < c.missing; ++i)
            sources << path(QStringLiteral("unplugged/%1.wav").arg(i));
        list = makeListOf(QStringLiteral("Drive"), sources);
        const QByteArray before = readBytes(list);
        {
            // Root, who runs the tests, reads a file of mode 000 all the same; a user does not.
            PlainUserPermissions asAUser;
            FrmMain* f = openMain();
            EXPECT_EQ(f->cGrid1->Rows(), c.present);
            EXPECT_EQ(mainPanel(f), c.panel);
            // At the window's first size the count is read whole, or its start with the whole
            // in the tip, and takes no other panel's text.
            f->show();
            QTest::qWait(50);
            expectPanelsReadable(f);
            if (!c.heading.isEmpty()) {
                EXPECT_FALSE(f->picEmptyMsg->isHidden());
                EXPECT_EQ(f->lblEmptylist->text(), c.heading);
                EXPECT_EQ(f->lblAddorDrag->text(), c.text);
            }
            // Nothing was lost on the way.
            f->MarkAllItems(false);
            f->SaveGridToFile();
        }
        EXPECT_EQ(listFiles(list), sources);
        EXPECT_TRUE(box.shown.isEmpty());

        forms::unloadAll();
        for (const QString& source : sources)
            QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A file in a folder the user may not enter is there all the same: not "missing".
    {
        const QStringList sources = wavs(2);
        const QString locked = QFileInfo(sources.first()).absoluteDir().filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(locked));
        const QString inside = QDir(locked).filePath(QStringLiteral("inside.wav"));
        ASSERT_TRUE(QFile::copy(sources.at(1), inside));
        list = makeListOf(QStringLiteral("Drive"), {sources.first(), inside});
        ASSERT_TRUE(QFile::setPermissions(locked, {}));
        {
            PlainUserPermissions asAUser;
            FrmMain* f = openMain();
            EXPECT_EQ(f->cGrid1->Rows(), 1);
            EXPECT_EQ(mainPanel(f), QStringLiteral("1 item not shown: Permission denied."));
        }
        forms::unloadAll();
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(listFiles(list), QStringList({sources.first(), inside}));
    }
    // Something other than a file at a source's path is there all the same: counted as what it
    // is, named as a count of things ("2 FIFOs"), and never opened in a way that waits for a
    // FIFO's writer.
    const struct {
        const char* what;
        int eachSpecial;  // how many times each of the FIFO, device, socket and folder is listed
        bool onlyTheFifo;
        bool oneMissing;
        QString panel;
    } specialCases[] = {
        {"one of each, one missing", 1, false, true,
         QStringLiteral("5 items not shown: 1 missing, 1 FIFO, 1 device, 1 socket, 1 folder.")},
        {"two of each", 2, false, false, QStringLiteral("8 items not shown: 2 FIFOs, 2 devices, 2 sockets, 2 folders.")},
        {"one FIFO", 1, true, false, QStringLiteral("1 item not shown: a FIFO.")},
        {"three FIFOs", 3, true, false, QStringLiteral("3 items not shown: FIFOs.")},
    };
    int made = 0;
    for (const auto& c : specialCases) {
        SCOPED_TRACE(c.what);
        const QStringList sources = wavs(2);
        const specialfiles::SpecialFiles specials(QFileInfo(sources.first()).absolutePath(),
                                                  QStringLiteral("not a file %1").arg(++made));
        QStringList listed{sources.first()};
        if (c.oneMissing)
            listed << path(QStringLiteral("unplugged/gone.wav"));
        for (const specialfiles::Special& special : specials.all)
            if (!c.onlyTheFifo || special.path == specials.fifo)
                for (int i = 0; i < c.eachSpecial; ++i)
                    listed << special.path;
        list = makeListOf(QStringLiteral("Drive"), listed);
        specialfiles::PipeWatchdog watchdog(specials.fifo);
        FrmMain* f = openMain();
        EXPECT_FALSE(watchdog.stop()) << "the load waited on the FIFO";
        EXPECT_EQ(f->cGrid1->Rows(), 1);
        EXPECT_EQ(mainPanel(f), c.panel);
        f->show();
        QTest::qWait(50);
        expectPanelsReadable(f);
        // QM_SCREENSHOT_DIR names a folder for pictures of the window at its first size and at
        // 1024 pixels wide, for a person to look at.
        if (const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !dir.isEmpty() && c.eachSpecial == 2) {
            f->grab().save(QDir(dir).filePath(QStringLiteral("main-not-shown-counted.png")));
            f->resize(1024, f->height());
            QTest::qWait(50);
            expectPanelsReadable(f);
            f->grab().save(QDir(dir).filePath(QStringLiteral("main-not-shown-counted-1024.png")));
        }
        forms::unloadAll();
        EXPECT_EQ(listFiles(list), listed);
    }
    // A list without such items says nothing of them.
    list = makeListOf(QStringLiteral("Drive"), wavs(2));
    FrmMain* f = openMain();
    EXPECT_EQ(mainPanel(f), QStringLiteral("Ready."));
}

TEST_F(ListSaving, AListRenamedByAnotherProgramIsNamedAndOnlyWhatCanBeDoneIsOffered)
{
    const QStringList sources = wavs(3);
    list = makeListOf(QStringLiteral("Rock"), sources);
    FrmMain* f = openMain();
    ASSERT_EQ(f->cGrid1->Rows(), 3);
    const QString renamed = QDir(listsFolder).filePath(QStringLiteral("Renamed elsewhere.flst"));
    ASSERT_TRUE(QFile::rename(list, renamed));
    const QByteArray renamedBytes = readBytes(renamed);

    // The properties window's OK: the list, the new name, what failed and the file.
    f->RunCommand(QStringLiteral("Items List Properties"));
    ASSERT_TRUE(g_frmDirProperties.isLoaded());
    g_frmDirProperties->txtFolderName->setText(QStringLiteral("Blues"));
    QTest::mouseClick(g_frmDirProperties->cmdOk, Qt::LeftButton);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt,
              QStringLiteral("The items list 'Rock' was not renamed to 'Blues': its file is not there any more; another program "
                             "renamed or removed it.\r\n\r\nFile: ") +
                  list);
    g_frmDirProperties.unload();

    // The next change finds no file: no list to load from it, only to write it there again;
    // No keeps the change as not saved.
    box.shown.clear();
    box.answer(platform::vbNo);
    removeRow(f, 3);
    ASSERT_EQ(box.shown.size(), 1);
    const QString offered = box.shown.first().prompt;
    EXPECT_EQ(box.shown.first().style & 7, platform::vbYesNo);
    EXPECT_TRUE(offered.contains(QStringLiteral("the file was removed by another program"))) << offered.toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("load the list"))) << offered.toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Yes: save the list of this window to that file again."))) << offered.toStdString();
    EXPECT_TRUE(f->m_lists->IsUnsaved());
    EXPECT_FALSE(QFileInfo::exists(list));

    // The options' question before another lists folder says what the save said.
    const QString elsewhere = QDir(platform::programFolder()).filePath(QStringLiteral("Elsewhere"));
    QDir().mkpath(elsewhere);
    FrmOptions* options = frmOptions.get();
    box.shown.clear();
    box.answer(platform::vbCancel);
    options->txtToPath->setEditText(elsewhere + QLatin1Char('/'));
    QTest::mouseClick(options->cmdOk, Qt::LeftButton);
    ASSERT_EQ(box.shown.size(), 1);
    const QString asked = box.shown.first().prompt;
    EXPECT_TRUE(asked.contains(QStringLiteral("Another program removed or renamed the file since it was read."))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("changed the file"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Yes: save the list of this window to that file again, then change the lists folder.")))
        << asked.toStdString();
    EXPECT_EQ(selectedKey(f), list);
    options->cmdCancel->click();

    // At exit, Yes writes the list to its name again; the renamed file is left as it was.
    box.shown.clear();
    box.answer(platform::vbYes);
    EXPECT_TRUE(f->m_lists->AskSaveBeforeExit());
    EXPECT_EQ(box.shown.size(), 1);
    EXPECT_EQ(listFiles(list), sources.mid(0, 2));
    EXPECT_FALSE(f->m_lists->IsUnsaved());
    EXPECT_EQ(readBytes(renamed), renamedBytes);
}

}  // namespace
