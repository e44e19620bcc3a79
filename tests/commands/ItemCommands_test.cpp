// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/commands/CommandsFixture.h"

#include "foundation/FrmFileCopy.h"
#include "foundation/mdlCommDialog.h"
#include "mainwindow/ItemsListLoader.h"
#include "tests/support/ListFixtures.h"
#include "tests/support/SpecialFiles.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Runs the main window's item commands through RunCommand against item lists written to a test
// lists folder, while the fixture's box, dialogs, preview and shell record what the window asked
// for. A typical test writes WAVs and a list, opens the main window on that list, sets the current
// row or tree node, runs one command, and then checks the grid, the list file reread from disk,
// and the prompts shown. A tree item whose key is "##CD" followed by a caption stands for a drive
// node; on such a node the list-editing commands refuse, or leave the rows where they are. The
// helpers read the file column of a saved list, open a list holding one song, and add drive nodes
// of this kind.
class ItemCommandsTest : public CommandsFixture {
protected:
    static QString spaces(int n) { return QString(n, u' '); }
    // Reads the list back from disk, so a test sees what was saved rather than what the grid
    // shows.
    static QStringList savedFiles(const QString& list)
    {
        QStringList files;
        for (const ItemsListRecord& r : ParseItemsListText(ReadItemsListFile(list).text))
            files << r[fldFile];
        return files;
    }
    // The main window showing a list of one WAV, its row current: `bytes` are what "Save As" copies.
    FrmMain* openOneSong(QByteArray* bytes)
    {
        const QStringList files = makeWavs(1);
        const QString list = makeList(QStringLiteral("Songs"), files);
        FrmMain* f = openMain();
        openList(f, list);
        f->cGrid1->CurrentRow(1);
        *bytes = fixtures::readFile(files[0]);
        return f;
    }
    QTreeWidgetItem* addDrive(FrmMain* f, const QString& caption)
    {
        auto* drive = new QTreeWidgetItem(f->cTreeView1);
        // The "##CD" key prefix is what makes the window treat the node as a drive.
        cTreeView::SetKey(drive, QStringLiteral("##CD") + caption);
        drive->setText(0, caption);
        return drive;
    }
};

}  // namespace

TEST_F(ItemCommandsTest, RefusalsShowTheirTextsAndEndEarly)
{
    const QString list = makeList(QStringLiteral("Songs"), makeWavs(2));
    FrmMain* f = openMain();
    openList(f, list);
    // A drive node with tracks listed in the grid.
    QTreeWidgetItem* drive = addDrive(f, QStringLiteral("D:"));
    // The grid still holds the two list rows, now standing for tracks on the drive.
    f->cTreeView1->setCurrentItem(drive);
    struct Case {
        const char* key;
        QString message;
    };
    // Each refusal is information-only with an OK button, and its text is padded with 20 spaces.
    const Case onDrive[] = {
        {"Add Files", QStringLiteral("Adding new items to the Audio CD List is not possible.") + spaces(20)},
        {"Save As", QStringLiteral("Nothing to save.") + spaces(20)},
        {"Remove Item", QStringLiteral("Cannot remove items from Audio CD.") + spaces(20)},
    };
    for (const Case& c : onDrive) {
        box.shown.clear();
        f->RunCommand(QLatin1String(c.key));
        EXPECT_EQ(prompts(), QStringList{c.message}) << c.key;
        EXPECT_EQ(box.shown.value(0).style, platform::vbInformation | platform::vbOKOnly) << c.key;
    }
    // None of the refusals opens a file dialog or refreshes the preview.
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(preview.refreshes, 0);

    openList(f, list);
    box.shown.clear();
    // The lookup's key is carried only with the CD tools; the branch is reached directly.
    f->m_cMenu_Click(f->m_cMenu->MenuAddItem(QStringLiteral("FreeDB"), {}, 0, 0, -1, false, true, QStringLiteral("FreeDB")));
    // On a list node the lookup asks for a drive first; its text is padded with 18 spaces.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Select the CD drive to get the information about.") + spaces(18)});
    f->cGrid1->Clear();
    box.shown.clear();
    // With an empty grid the lookup ends without any prompt.
    f->RunCommand(QStringLiteral("FreeDB"));
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(ItemCommandsTest, NewItemsListTakesTheFirstFreeNumber)
{
    // Numbers 1 and 3 are taken, which leaves 2 as the lowest free number.
    makeList(QStringLiteral("New Items List 1"), {});
    makeList(QStringLiteral("New Items List 3"), {});
    FrmMain* f = openMain();
    f->cTreeView1->setCurrentItem(g_nodeMainItems);
    f->RunCommand(QStringLiteral("New Items List"));
    // On the root node the command makes no list.
    EXPECT_FALSE(QFileInfo::exists(QDir(listsFolder).filePath(QStringLiteral("New Items List 2.flst"))));
    openList(f, QDir(listsFolder).filePath(QStringLiteral("New Items List 1.flst")));
    f->RunCommand(QStringLiteral("New Items List"));
    // From a list node the new list takes the number 2, not 4.
    const QString made = QDir(listsFolder).filePath(QStringLiteral("New Items List 2.flst"));
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_EQ(cTreeView::Key(f->cTreeView1->SelectedNode()), made);
    EXPECT_EQ(cTreeView::Text(f->cTreeView1->SelectedNode()), QStringLiteral("New Items List 2"));
    // Label editing is switched on so the new node's caption can be typed at once.
    EXPECT_TRUE(f->m_lists->LabelEdit());
    // The caption's editor is open on the new node.
    EXPECT_NE(f->cTreeView1->findChild<QLineEdit*>(), nullptr);
}

TEST_F(ItemCommandsTest, MovesExchangeRowsAndAlwaysSave)
{
    const QStringList files = makeWavs(6);
    const QString list = makeList(QStringLiteral("Songs"), files);
    FrmMain* f = openMain();
    openList(f, list);
    struct Case {
        const char* key;
        long from;
        QList<int> order;  // indexes into files after the move
        long current;
    };
    // Moves exchange two rows rather than shift the rest: "Move To First" from row 4 swaps rows 1
    // and 4, giving 3,1,2,0,4,5, and "Move To Last" from row 2 then swaps rows 2 and 6, giving
    // 3,5,2,0,4,1; moving the first row up or the last row down changes nothing.
    const Case cases[] = {
        {"Move Up", 1, {0, 1, 2, 3, 4, 5}, 1},      {"Move Down", 6, {0, 1, 2, 3, 4, 5}, 6},
        {"Move To First", 4, {3, 1, 2, 0, 4, 5}, 1}, {"Move To Last", 2, {3, 5, 2, 0, 4, 1}, 6},
        {"Move Up", 3, {3, 2, 5, 0, 4, 1}, 2},      {"Move Down", 2, {3, 5, 2, 0, 4, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Saved even when the order stays: the file is written anew.
        const quint64 before = listfixtures::fileIdentity(list);
        f->cGrid1->CurrentRow(c.from);
        f->RunCommand(QLatin1String(c.key));
        EXPECT_NE(listfixtures::fileIdentity(list), before);
        QStringList expected;
        for (int i : c.order)
            expected << files[i];
        EXPECT_EQ(column(f->cGrid1, COL_FILE), expected);
        EXPECT_EQ(f->cGrid1->CurrentRow(), c.current);
        EXPECT_EQ(savedFiles(list), expected);
    }
    // On a drive node the tracks keep their places.
    QTreeWidgetItem* drive = addDrive(f, QStringLiteral("E:"));
    f->cTreeView1->setCurrentItem(drive);
    const QStringList before = column(f->cGrid1, COL_FILE);
    f->cGrid1->CurrentRow(3);
    // On a drive node the command leaves the rows where they are.
    f->RunCommand(QStringLiteral("Move To First"));
    EXPECT_EQ(column(f->cGrid1, COL_FILE), before);
}

TEST_F(ItemCommandsTest, MarkUnmarkAllTogglesAndSaves)
{
    const QString list = makeList(QStringLiteral("Songs"), makeWavs(3), {QStringLiteral("0"), QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    // From a mixed start the first run leaves nothing marked, and the second marks all three rows.
    f->RunCommand(QStringLiteral("MarkUnmark All"));
    EXPECT_EQ(f->GetMarkedCount(), 0);
    f->RunCommand(QStringLiteral("MarkUnmark All"));
    EXPECT_EQ(f->GetMarkedCount(), 3);
    // Counts the Inc fields saved as "1", so the toggle must also have been written to the file.
    int marked = 0;
    for (const ItemsListRecord& r : ParseItemsListText(ReadItemsListFile(list).text))
        marked += r[fldInc] == QLatin1String("1");
    EXPECT_EQ(marked, 3);
}

TEST_F(ItemCommandsTest, SaveAsCopiesTheRowsOwnFile)
{
    const QStringList files = makeWavs(2);
    const QString list = makeList(QStringLiteral("Songs"), files);
    FrmMain* f = openMain();
    openList(f, list);
    f->cGrid1->CurrentRow(2);

    // Cancel: nothing copied, the dialog offered the file's own extension.
    f->RunCommand(QStringLiteral("Save As"));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(dialogs.requests[0].defaultSuffix, QStringLiteral("wav"));
    // The filter is a description and a pattern separated by a NUL, both built from the row's own
    // extension.
    EXPECT_EQ(g_FileDialog.lpstrFilter, QStringLiteral("Audio Files (*.wav)") + QChar(u'\0') + QStringLiteral("*.wav"));
    EXPECT_FALSE(g_frmFileCopy.isLoaded());

    const QString target = QDir(media).filePath(QStringLiteral("copy.wav"));
    // Queues the path that the next save dialog will return.
    dialogs.saveAs(target);
    f->RunCommand(QStringLiteral("Save As"));
    QFile a(files[1]);
    QFile b(target);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // No folder of that name was made from the list's key.
    EXPECT_FALSE(QFileInfo::exists(list + QStringLiteral("take2.wav")));
}

TEST_F(ItemCommandsTest, SaveAsOntoALinkWritesThroughALinkToAFileAndReplacesAnyOtherLinkItself)
{
    QByteArray copy;
    FrmMain* f = openOneSong(&copy);
    ASSERT_FALSE(copy.isEmpty());
    const QString elsewhere = QDir(media).filePath(QStringLiteral("elsewhere"));
    ASSERT_NO_FATAL_FAILURE(specialfiles::makeLinkTargets(elsewhere, "old"));
    // Each case says whether the save writes through the link to its target or replaces the link
    // with a plain file.
    for (const specialfiles::LinkCase& c : specialfiles::kLinkCases) {
        SCOPED_TRACE(c.link);
        const QString link = QDir(media).filePath(QLatin1String(c.link));
        const QString target = elsewhere + QLatin1Char('/') + QLatin1String(c.leadsTo);
        ASSERT_TRUE(QFile::link(target, link));
        dialogs.saveAs(link);
        box.answer(platform::vbYes);  // the save's question about the link there
        f->RunCommand(QStringLiteral("Save As"));
        EXPECT_EQ(QFileInfo(link).isSymLink(), c.through);
        QFile written(c.through ? target : link);
        // The file is read unbuffered, straight from disk.
        ASSERT_TRUE(written.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        EXPECT_TRUE(written.readAll() == copy);
    }
    // Nothing was made where the dangling link pointed; the pipe is still a pipe, and no
    // temporary file is left anywhere.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(elsewhere + QStringLiteral("/pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("file.wav"), QStringLiteral("pipe")}));
    const QStringList left = QDir(media).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // No temporary file whose name contains ".link-" may be left behind.
    EXPECT_EQ(left.filter(QStringLiteral(".link-")), QStringList());
}

// The copy starts a moment after the dialog closes and takes a while: a file or link another
// program puts at the chosen name meanwhile is not what the user let it replace, and stays.
TEST_F(ItemCommandsTest, SaveAsReplacesOnlyWhatTheSaveQuestionNamed)
{
    QByteArray copy;
    FrmMain* f = openOneSong(&copy);
    ASSERT_FALSE(copy.isEmpty());
    const QString chosen = QDir(media).filePath(QStringLiteral("copy.wav"));
    const QString other = QDir(media).filePath(QStringLiteral("other.wav"));
    struct Case {
        const char* what;
        bool stood;       // a file stood at the name when it was chosen (Yes to the question)
        int meanwhile;    // 0 nothing, 1 a file put at the name, 2 the name turned into a link to `other`
        bool copied;
    } cases[] = {
        {"a file there, left as it was", true, 0, true},
        {"nothing there, a file put there meanwhile", false, 1, false},
        {"a file there, turned into a link to another file meanwhile", true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing at the chosen name.
        QFile::remove(chosen);
        ASSERT_TRUE(fixtures::writeFile(other, QByteArray("other!")));
        if (c.stood) {
            ASSERT_TRUE(fixtures::writeFile(chosen, QByteArray("asked about")));
            box.answer(platform::vbYes);
        }
        dialogs.saveAs(chosen);
        // Ten ms after the command starts, the name is changed the way another program might
        // change it.
        QTimer::singleShot(10, [&] {
            if (c.meanwhile == 0)
                return;
            QFile::remove(chosen);
            if (c.meanwhile == 1)
                fixtures::writeFile(chosen, QByteArray("put there meanwhile"));
            else
                QFile::link(other, chosen);
        });
        // A copy that fails keeps its window up with "Failed".
        QString state;
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!g_frmFileCopy.isLoaded())
                return;
            state = g_frmFileCopy.get()->lblState->text();
            g_frmFileCopy.get()->cmdExit_Click();
        });
        // After 1.5 s the copy window is closed if it is still up, and its state text is kept.
        closer.start(1500);
        f->RunCommand(QStringLiteral("Save As"));
        closer.stop();
        // The overwrite question appears only when a file already stood at the chosen name.
        EXPECT_EQ(box.shown.size(), c.stood ? 1 : 0);
        box.shown.clear();
        // The other file is never written through a link made meanwhile.
        EXPECT_EQ(fixtures::readFile(other), QByteArray("other!"));
        if (c.copied) {
            EXPECT_EQ(fixtures::readFile(chosen), copy);
        } else {
            EXPECT_EQ(state, QStringLiteral("Failed"));
            EXPECT_EQ(QFileInfo(chosen).isSymLink(), c.meanwhile == 2);
            // Whatever was put at the name meanwhile is left exactly as it was.
            EXPECT_EQ(fixtures::readFile(chosen), c.meanwhile == 1 ? QByteArray("put there meanwhile") : QByteArray("other!"));
        }
    }
}

TEST_F(ItemCommandsTest, ClearTheListOnADriveAsksWithItsCaptionAndWritesNoFile)
{
    const QString list = makeList(QStringLiteral("Songs"), makeWavs(2));
    FrmMain* f = openMain();
    openList(f, list);
    QTreeWidgetItem* drive = addDrive(f, QStringLiteral("F:"));
    {
        // Selected without its listing (there is no such drive), so the rows stand for a
        // drive's tracks.
        const QSignalBlocker quiet(f->cTreeView1);
        f->cTreeView1->setCurrentItem(drive);
    }
    const QStringList listsBefore = QDir(listsFolder).entryList(QDir::Files);
    box.answer(platform::vbYes);
    f->RunCommand(QStringLiteral("Clear the List"));
    EXPECT_TRUE(box.shown.isEmpty());  // asked only on the timer's tick
    EXPECT_EQ(f->cGrid1->Rows(), 2);
    QElapsedTimer t;
    t.start();
    // Pumps events until the remove timer has fired, for at most 5 s.
    while (f->tmrRemove->isActive() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The question names the drive by its caption.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("This operation will erase all the items under the 'F:' list.\r\n\r\nAre you sure?")});
    EXPECT_EQ(f->cGrid1->Rows(), 0);
    // No list file is made or changed, and the opened list still holds its two items.
    EXPECT_EQ(QDir(listsFolder).entryList(QDir::Files), listsBefore);
    EXPECT_EQ(savedFiles(list).size(), 2);
}

TEST_F(ItemCommandsTest, OpenDestinationFolderOpensTheListsFolder)
{
    const QString list = makeList(QStringLiteral("Songs"), makeWavs(1));
    FrmMain* f = openMain();
    // Runs first from a list node, then from the root node, and both must open the lists folder.
    for (QTreeWidgetItem* node : {static_cast<QTreeWidgetItem*>(nullptr), g_nodeMainItems}) {
        if (node)
            f->cTreeView1->setCurrentItem(node);
        else
            openList(f, list);
        shell.opened.clear();
        f->RunCommand(QStringLiteral("Open Destination Folder"));
        ASSERT_EQ(shell.opened.size(), 1);
        EXPECT_EQ(QDir(shell.opened[0]).absolutePath(), QDir(listsFolder).absolutePath());
    }
    EXPECT_TRUE(box.shown.isEmpty());
    // The list file itself was never treated as a folder.
    EXPECT_FALSE(QFileInfo(list).isDir());
}
