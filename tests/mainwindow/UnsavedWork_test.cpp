// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Rows the list file does not hold are asked about before they are left behind: at exit, when
// another list is opened, when the lists folder changes, and when no list can be made at all.
#include "tests/itemsgrid/ItemsGridFixture.h"

#include "foundation/mdlMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "mainwindow/cStatusBar.h"
#include "mainwindow/cToolbar.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/PlainUserPermissions.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/SpecialFiles.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <sys/stat.h>

namespace {

class UnsavedWork : public ItemsGridFixture {
protected:
    void SetUp() override
    {
        ItemsGridFixture::SetUp();
        // The sections the options window writes at OK.
        RegistryRoutines reg;
        reg.hkey(platform::HKEY_LOCAL_MACHINE);
        reg.KeyRoot(SettingsKeyRoot());
        for (const char* section : {"Events", "ID3 Tags"})
            ASSERT_EQ(reg.CreateKey(QLatin1String(section)), QStringLiteral("0"));
    }
    static void storeListsFolder(const QString& folder)
    {
        RegistryRoutines reg;
        reg.hkey(platform::HKEY_LOCAL_MACHINE);
        reg.KeyRoot(SettingsKeyRoot());
        reg.Subkey(QStringLiteral("General"));
        ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("txtToPath"), folder, platform::REG_SZ));
    }
    // The next start reads the fixture's lists folder from the settings, as a user's start does.
    void useListsFolderAtStart() const
    {
        storeListsFolder(listsFolder + QLatin1Char('/'));
        platform::resetRegistryHives();
    }
    // The close the window manager sends when the user closes the window.
    static void closeAsTheDesktopDoes()
    {
        QCloseEvent close;
        QApplication::sendEvent(frmMain->windowHandle(), &close);
        QCoreApplication::processEvents();
    }
    // This profile's layout gives the tree no width until the user drags the splitter open.
    static void openTree(FrmMain* f)
    {
        if (f->cTreeView1->width() < 100 || !f->cTreeView1->isVisible()) {
            f->cTreeView1->setGeometry(0, 0, 240, 240);
            f->cTreeView1->show();
        }
    }
    static void clickNode(FrmMain* f, QTreeWidgetItem* node)
    {
        openTree(f);
        f->cTreeView1->scrollToItem(node);
        QTest::mouseClick(f->cTreeView1->viewport(), Qt::LeftButton, {}, f->cTreeView1->visualItemRect(node).center());
    }
    QStringList prompts() const
    {
        QStringList p;
        for (const auto& r : box.shown)
            p << r.prompt;
        return p;
    }
    // The program as the user starts it, with the lists folder the settings name.
    static void startMain(FrmMain*& f)
    {
        {
            MainStartupWindows windows;
            ASSERT_TRUE(Main(windows, {}));
        }
        f = frmMain.loaded();
        ASSERT_NE(f, nullptr);
    }
    // Started on a list that cannot be read (told at once), then files added through Add Files.
    void startOnUnreadableListAndAdd(FrmMain*& f, const QStringList& added)
    {
        ASSERT_NO_FATAL_FAILURE(startMain(f));
        waitIdle(f);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000));
        addFiles(f, added);
    }
    void addFiles(FrmMain* f, const QStringList& files)
    {
        dialogs.chooseFiles(files);
        f->RunCommand(QStringLiteral("Add Files"));
        waitIdle(f);
    }
    // The user closes the window and answers Cancel to the one question: the program stays.
    void exitCancelled(QString& asked)
    {
        box.shown.clear();
        box.answer(platform::vbCancel);
        closeAsTheDesktopDoes();
        ASSERT_TRUE(frmMain.isLoaded());
        ASSERT_EQ(box.shown.size(), 1);
        asked = box.shown.first().prompt;
    }
    void exitAnsweringNo()
    {
        box.answer(platform::vbNo);
        closeAsTheDesktopDoes();
        EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
    }
    static void removeRow(FrmMain* f, int row)
    {
        f->cGrid1->CurrentRow(row);
        f->RunCommand(QStringLiteral("Remove Item"));
        waitIdle(f);
    }
    static void clickRemoveList(FrmMain* f)
    {
        QToolButton* remove = f->tlbrProjects->Button(f->tlbrProjects->ButtonIndex(QStringLiteral("Remove Items List")));
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTest::qWait(20);
    }

    // The list "Mix" of fifty records, the five `sources` over and over.
    QString makeFiftyRecordMix(QStringList& sources, QStringList& fifty)
    {
        for (int i = 1; i <= 5; ++i)
            sources << makeWav(QStringLiteral("%1.wav").arg(i), 0.05);
        for (int i = 0; i < 50; ++i)
            fifty << sources.at(i % sources.size());
        return makeListOf(QStringLiteral("Mix"), fifty);
    }

    FakeFileDialogs dialogs;
};

TEST_F(UnsavedWork, AStartWhereNoListCanBeMadeSaysWhyAndTheExitOffersToSave)
{
    struct Case {
        const char* what;
        // Spoils the lists folder; false to skip the case (the test cannot do it here).
        std::function<bool(std::unique_ptr<smalldisk::SmallDisk>&, const QString& folder)> spoil;
        QString reason;
    };
    const Case cases[] = {
        // A file system mounted read-only: root, who runs the tests, may not write there either.
        {"empty read-only folder",
         [](std::unique_ptr<smalldisk::SmallDisk>& disk, const QString& folder) {
             disk = std::make_unique<smalldisk::SmallDisk>(folder, "64k");
             return disk->mounted() && disk->makeReadOnly();
         },
         QStringLiteral("Read-only file system")},
        {"file where the folder should be",
         [](std::unique_ptr<smalldisk::SmallDisk>&, const QString& folder) {
             QDir(folder).removeRecursively();
             QFile file(folder);
             return file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
         },
         QStringLiteral("it is a file, not a folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = listsFolder;
        std::unique_ptr<smalldisk::SmallDisk> disk;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (!c.spoil(disk, folder)) {
            ADD_FAILURE() << "could not prepare the folder " << (disk ? disk->refusal() : std::string());
            continue;
        }
        storeListsFolder(folder + QLatin1Char('/'));
        platform::resetRegistryHives();
        box.shown.clear();

        FrmMain* f = nullptr;
        ASSERT_NO_FATAL_FAILURE(startMain(f));
        // Said at start, with the folder and the system's reason.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000))
            << ProgramOptions.txtToPath.toStdString() << " " << cTreeView::Key(f->cTreeView1->SelectedNode()).toStdString();
        ASSERT_EQ(box.shown.size(), 1);
        const QString told = box.shown.first().prompt;
        EXPECT_TRUE(told.startsWith(QStringLiteral("No items list can be made in the lists folder ") + folder)) << told.toStdString();
        EXPECT_TRUE(told.contains(c.reason)) << told.toStdString();
        EXPECT_EQ(f->cTreeView1->SelectedNode(), nullptr);

        // Files added are shown, and shown as not saved.
        const QString wav = makeWav(QStringLiteral("kept.wav"), 0.05);
        addFiles(f, {wav});
        ASSERT_EQ(f->cGrid1->Rows(), 1);
        EXPECT_EQ(f->lblListName->text(), QStringLiteral("(not saved)"));
        EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Main")), QStringLiteral("Not saved."));

        // The exit asks; Cancel stays with the rows.
        QString asked;
        ASSERT_NO_FATAL_FAILURE(exitCancelled(asked));
        EXPECT_TRUE(asked.startsWith(QStringLiteral("The items of this window are not saved"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(c.reason)) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("Yes: save them as an items list file that you choose, then exit.")));
        EXPECT_EQ(f->cGrid1->Rows(), 1);

        // Yes with the save dialog cancelled: still nothing lost, the program stays.
        box.shown.clear();
        box.answer(platform::vbYes);
        dialogs.cancelSave();
        closeAsTheDesktopDoes();
        ASSERT_TRUE(frmMain.isLoaded());
        EXPECT_EQ(f->cGrid1->Rows(), 1);

        // Yes and a file chosen: the items are saved there as a list, and the program ends.
        const QString chosen = QDir(media).filePath(QStringLiteral("Rescued.flst"));
        box.shown.clear();
        box.answer(platform::vbYes);
        dialogs.saveAs(chosen);
        closeAsTheDesktopDoes();
        EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
        EXPECT_EQ(listFiles(chosen), QStringList{wav});
        EXPECT_EQ(dialogs.requests.last().kind, platform::FileDialogRequest::Save);
        EXPECT_EQ(dialogs.requests.last().defaultSuffix, QStringLiteral("flst"));
        EXPECT_TRUE(dialogs.requests.last().confirmOverwrite);

        forms::unloadAll();
        disk.reset();
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QFile::remove(chosen);
        frmOptions.get();
    }
}

TEST_F(UnsavedWork, AListThatCannotBeReadIsToldAtStartAndWhatIsAddedIsAskedAboutAtExit)
{
    // Fifty records the user cannot read: shown as an empty list, they would be lost to the
    // first save, and what is added to that empty list would be lost at exit.
    QStringList sources, fifty;
    const QString mix = makeFiftyRecordMix(sources, fifty);
    const QByteArray mixBytes = ReadItemsListData(mix).data;
    ASSERT_TRUE(QFile::setPermissions(mix, {}));
    const QString chosen = QDir(media).filePath(QStringLiteral("Rescued.flst"));
    const QStringList added = {makeWav(QStringLiteral("added 1.wav"), 0.05), makeWav(QStringLiteral("added 2.wav"), 0.05)};
    useListsFolderAtStart();
    {
        // Root, who runs the tests, reads a file of mode 000 all the same; a user does not.
        PlainUserPermissions asAUser;
        FrmMain* f = nullptr;
        ASSERT_NO_FATAL_FAILURE(startMain(f));
        waitIdle(f);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000));
        ASSERT_EQ(box.shown.size(), 1) << prompts().join(QStringLiteral("\n----\n")).toStdString();
        const QString told = box.shown.first().prompt;
        EXPECT_TRUE(told.startsWith(QStringLiteral("The items list 'Mix' could not be read: Permission denied.")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("File: ") + mix)) << told.toStdString();
        EXPECT_EQ(selectedKey(f), mix);
        EXPECT_EQ(f->lblEmptylist->text(), QStringLiteral("This items list could not be read."));

        // Files added are shown, and shown as not saved; the file is not touched.
        addFiles(f, added);
        ASSERT_EQ(f->cGrid1->Rows(), 2);
        EXPECT_EQ(f->lblListName->text(), QStringLiteral("Mix (not saved)"));
        EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Main")), QStringLiteral("Not saved."));

        // The exit asks; Cancel stays with the rows.
        QString asked;
        ASSERT_NO_FATAL_FAILURE(exitCancelled(asked));
        EXPECT_TRUE(asked.startsWith(QStringLiteral("The items of this window are not saved: they are in no items list, as the "
                                                    "items list 'Mix' could not be read (Permission denied)")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("Yes: save them as an items list file that you choose, then exit.")))
            << asked.toStdString();
        EXPECT_EQ(f->cGrid1->Rows(), 2);

        // Yes and a file chosen: the items are saved there, and the program ends.
        box.shown.clear();
        box.answer(platform::vbYes);
        dialogs.saveAs(chosen);
        closeAsTheDesktopDoes();
        EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000)) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    }
    EXPECT_EQ(listFiles(chosen), added);
    EXPECT_EQ(dialogs.requests.last().kind, platform::FileDialogRequest::Save);
    // The list that could not be read is as it was, and nothing was written beside it.
    ASSERT_TRUE(QFile::setPermissions(mix, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadItemsListData(mix).data, mixBytes);
    EXPECT_EQ(QDir(listsFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Mix.flst")});
}

// A pipe or a folder at a list's name is a list in the tree like any other, and opening it is
// told as for a list that cannot be read, at once: nothing waits on the pipe, and neither it nor
// the folder is written or removed.
TEST_F(UnsavedWork, APipeOrAFolderAtAListsNameIsInTheTreeAndToldAsItOpens)
{
    const QString a = QDir(listsFolder).filePath(QStringLiteral("A.flst"));
    const struct {
        const char* what;
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(a).constData(), 0600), 0); }, QStringLiteral("it is not a regular file")},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(a)); }, QStringLiteral("it is a folder, not a file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString b = makeListOf(QStringLiteral("B"), {makeWav(QStringLiteral("b.wav"), 0.05)});
        const QByteArray bBytes = ReadItemsListData(b).data;
        c.make();
        useListsFolderAtStart();
        specialfiles::PipeWatchdog watchdog(a);
        FrmMain* f = nullptr;
        startMain(f);
        if (f) {
            waitIdle(f);
            QTreeWidgetItem* node = f->m_lists->NodeByKey(a);
            EXPECT_NE(node, nullptr) << "left out of the tree";
            if (node && selectedKey(f) != a) {
                clickNode(f, node);
                waitIdle(f);
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000));
            EXPECT_EQ(selectedKey(f), a);
            const QString told = box.shown.value(0).prompt;
            EXPECT_TRUE(told.startsWith(QStringLiteral("The items list 'A' could not be read: ") + c.reason + QLatin1Char('.')))
                << told.toStdString();
            EXPECT_EQ(f->lblEmptylist->text(), QStringLiteral("This items list could not be read."));
            exitAnsweringNo();
        }
        EXPECT_FALSE(watchdog.stop()) << "the window waited on the pipe";
        EXPECT_EQ(ReadItemsListData(b).data, bBytes);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(a).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode) || S_ISDIR(st.st_mode));

        forms::unloadAll();
        box.shown.clear();
        QFile::remove(a);
        QDir(a).removeRecursively();
    }
}

TEST_F(UnsavedWork, AListPutAtTheNameOfARemovedListWhileTheExitAsksIsNotWrittenOver)
{
    // Fifty records open; another program removes the list's file, and the change made next is
    // kept as not saved. The exit's Yes writes the list to its name again, where no file stands:
    // a list another program puts there while the question is open is left as it is, and a file
    // of the user's choice takes the rows instead.
    QStringList sources, fifty;
    const QString mix = makeFiftyRecordMix(sources, fifty);
    const QString chosen = QDir(media).filePath(QStringLiteral("Mix kept.flst"));
    useListsFolderAtStart();
    FrmMain* f = nullptr;
    ASSERT_NO_FATAL_FAILURE(startMain(f));
    waitIdle(f);
    ASSERT_EQ(selectedKey(f), mix);
    ASSERT_EQ(f->cGrid1->Rows(), 50);
    ASSERT_TRUE(QFile::remove(mix));
    box.answer(platform::vbNo);  // not written to its name again for now
    removeRow(f, 50);
    ASSERT_TRUE(f->m_lists->IsUnsaved());

    QByteArray theirs;
    box.shown.clear();
    box.whileShown = [&](const platform::MessageBoxRequest& asked) {
        if (!asked.prompt.contains(QStringLiteral("Yes: save the list of this window to that file again, then exit.")))
            return;
        const QString put = listfixtures::writeListOf(media, QStringLiteral("Theirs"), sources.mid(0, 3));
        ASSERT_TRUE(QFile::rename(put, mix));
        theirs = ReadItemsListData(mix).data;
    };
    box.answer(platform::vbYes);  // save it to that file again
    box.answer(platform::vbYes);  // that was refused: choose a file
    dialogs.saveAs(chosen);
    closeAsTheDesktopDoes();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000)) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    ASSERT_FALSE(theirs.isEmpty()) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    ASSERT_EQ(box.shown.size(), 2) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    const QString refused = box.shown.at(1).prompt;
    EXPECT_TRUE(refused.startsWith(QStringLiteral("The items list 'Mix' was not saved: another program put a file at that name "
                                                  "after the list's file was removed; that file is left as it is.")))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("Yes: save the list of this window as an items list file that you choose, then exit.")))
        << refused.toStdString();
    EXPECT_EQ(ReadItemsListData(mix).data, theirs);
    EXPECT_EQ(listFiles(mix), sources.mid(0, 3));
    EXPECT_EQ(listFiles(chosen), fifty.mid(0, 49));
}

// What shows the list again from its file: for a list whose file could not be read that would be
// nothing, and what was added would be gone without a question at exit.
TEST_F(UnsavedWork, WhatShowsTheListAgainKeepsTheRowsAddedToAListThatCannotBeRead)
{
    const QString renamed = QDir(listsFolder).filePath(QStringLiteral("Mix 2.flst"));
    const struct {
        const char* what;
        // Done to the window that holds the rows `added`, where the open list cannot be read.
        std::function<void(FrmMain*, const QStringList& added)> act;
        QString file;       // the list's file afterwards
        QString label;      // the list's name on the window afterwards
        QString askedAlso;  // what the exit's question says too, where anything
    } cases[] = {
        {"play on a row whose file is gone",
         [&](FrmMain* f, const QStringList& added) {
             QFile::remove(added.first());
             box.shown.clear();
             f->cGrid1->CurrentRow(1);
             f->tlbrPlayButtons->Click(f->tlbrPlayButtons->ButtonIndex(QStringLiteral("Play")));
             waitIdle(f);
             QTest::qWait(20);
             ASSERT_FALSE(box.shown.isEmpty());
             EXPECT_EQ(box.shown.first().prompt, added.first() + QStringLiteral(" is not existed."));
         },
         QDir(listsFolder).filePath(QStringLiteral("Mix.flst")), QStringLiteral("Mix (not saved)"), QString()},
        {"a rename typed into the tree",
         [&](FrmMain* f, const QStringList&) {
             openTree(f);
             QTreeWidgetItem* node = f->m_lists->NodeByKey(QDir(listsFolder).filePath(QStringLiteral("Mix.flst")));
             ASSERT_NE(node, nullptr);
             box.shown.clear();
             f->m_lists->StartLabelEdit(node);
             QLineEdit* editor = nullptr;
             for (QLineEdit* e : f->cTreeView1->viewport()->findChildren<QLineEdit*>())
                 if (e->isVisible())
                     editor = e;
             ASSERT_NE(editor, nullptr);
             editor->setText(QStringLiteral("Mix 2"));
             QTest::keyClick(editor, Qt::Key_Return);
             waitIdle(f);
             QTest::qWait(20);
             ASSERT_EQ(selectedKey(f), renamed);
         },
         renamed, QStringLiteral("Mix 2 (not saved)"), QStringLiteral("File: ") + renamed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mix = makeListOf(QStringLiteral("Mix"), {makeWav(QStringLiteral("1.wav"), 0.05)});
        const QByteArray mixBytes = ReadItemsListData(mix).data;
        ASSERT_TRUE(QFile::setPermissions(mix, {}));
        const QStringList added = {makeWav(QStringLiteral("added 1.wav"), 0.05), makeWav(QStringLiteral("added 2.wav"), 0.05)};
        useListsFolderAtStart();
        {
            PlainUserPermissions asAUser;
            FrmMain* f = nullptr;
            ASSERT_NO_FATAL_FAILURE(startOnUnreadableListAndAdd(f, added));
            ASSERT_EQ(f->cGrid1->Rows(), 2);
            ASSERT_TRUE(f->m_lists->IsUnsaved());

            ASSERT_NO_FATAL_FAILURE(c.act(f, added));
            EXPECT_EQ(f->cGrid1->Rows(), 2) << prompts().join(QStringLiteral("\n----\n")).toStdString();
            EXPECT_TRUE(f->m_lists->IsUnsaved());
            EXPECT_EQ(f->lblListName->text(), c.label);

            // The exit still asks about them.
            QString asked;
            ASSERT_NO_FATAL_FAILURE(exitCancelled(asked));
            EXPECT_TRUE(asked.startsWith(QStringLiteral("The items of this window are not saved")))
                << asked.toStdString();
            if (!c.askedAlso.isEmpty()) {
                EXPECT_TRUE(asked.contains(c.askedAlso)) << asked.toStdString();
            }
            exitAnsweringNo();
        }
        ASSERT_TRUE(QFile::setPermissions(c.file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(ReadItemsListData(c.file).data, mixBytes);

        forms::unloadAll();
        box.shown.clear();
        QFile::remove(c.file);
    }
}

TEST_F(UnsavedWork, ANewListTheUserDidNotOpenDoesNotNameTheRowsShown)
{
    // New Items List asks before the rows are left; Cancel stays with them, and the new list's
    // name, typed as the new list asks, must not become the name of the rows on screen.
    const QString mix = makeListOf(QStringLiteral("Mix"), {makeWav(QStringLiteral("1.wav"), 0.05)});
    ASSERT_TRUE(QFile::setPermissions(mix, {}));
    const QStringList added = {makeWav(QStringLiteral("added 1.wav"), 0.05)};
    useListsFolderAtStart();
    PlainUserPermissions asAUser;
    FrmMain* f = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnUnreadableListAndAdd(f, added));
    ASSERT_TRUE(f->m_lists->IsUnsaved());
    openTree(f);

    box.shown.clear();
    box.answer(platform::vbCancel);
    f->RunCommand(QStringLiteral("New Items List"));
    QTest::qWait(20);
    ASSERT_EQ(box.shown.size(), 1) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    // Whatever the tree lets the user type now, the window goes on naming the list it shows.
    for (QLineEdit* e : f->cTreeView1->viewport()->findChildren<QLineEdit*>()) {
        if (!e->isVisible())
            continue;
        e->setText(QStringLiteral("Other"));
        QTest::keyClick(e, Qt::Key_Return);
        QTest::qWait(20);
    }
    EXPECT_EQ(selectedKey(f), mix);
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Mix (not saved)"));

    box.shown.clear();
    box.answer(platform::vbNo);
    closeAsTheDesktopDoes();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.first().prompt.contains(QStringLiteral("the items list 'Mix' could not be read")))
        << box.shown.first().prompt.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
}

TEST_F(UnsavedWork, RowsSavedAsAListInTheListsFolderAreAListInTheTree)
{
    // Asked before another list opens, the user saves the rows added to a list that could not
    // be read as a new list in the lists folder: the tree shows it, so they can be opened again.
    const QString mix = makeListOf(QStringLiteral("Mix"), {makeWav(QStringLiteral("1.wav"), 0.05)});
    const QString other = makeListOf(QStringLiteral("Other"), {makeWav(QStringLiteral("2.wav"), 0.05)});
    ASSERT_TRUE(QFile::setPermissions(mix, {}));
    const QStringList added = {makeWav(QStringLiteral("added 1.wav"), 0.05), makeWav(QStringLiteral("added 2.wav"), 0.05)};
    const QString rescued = QDir(listsFolder).filePath(QStringLiteral("Rescued.flst"));
    useListsFolderAtStart();
    PlainUserPermissions asAUser;
    FrmMain* f = nullptr;
    ASSERT_NO_FATAL_FAILURE(startOnUnreadableListAndAdd(f, added));
    ASSERT_EQ(selectedKey(f), mix);
    ASSERT_TRUE(f->m_lists->IsUnsaved());

    box.shown.clear();
    box.answer(platform::vbYes);
    dialogs.saveAs(rescued);
    clickNode(f, f->m_lists->NodeByKey(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedKey(f) == other && !f->m_lists->IsBusy(); }, 5000))
        << prompts().join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_EQ(listFiles(rescued), added);
    QTreeWidgetItem* node = f->m_lists->NodeByKey(rescued);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(cTreeView::Text(node), QStringLiteral("Rescued"));
    f->cTreeView1_NodeClick(node);
    waitIdle(f);
    EXPECT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Rescued"));
}

class SwitchingAway : public UnsavedWork {
protected:
    // "Three" open, with a removal its read-only disk could not save: the window holds two rows,
    // the file three.
    FrmMain* openUnsaved()
    {
        FrmMain* f = openMain();
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
        f->cTreeView1_NodeClick(f->m_lists->NodeByKey(three));
        waitIdle(f);
        EXPECT_EQ(f->cGrid1->Rows(), 3);
        EXPECT_TRUE(disk->makeReadOnly());
        ProgramOptions.chkDisplayMSGWhenErase = false;
        removeRow(f, 1);
        EXPECT_TRUE(f->m_lists->IsUnsaved());
        EXPECT_EQ(f->lblListName->text(), QStringLiteral("Three (not saved)"));
        box.shown.clear();
        return f;
    }

    std::unique_ptr<smalldisk::SmallDisk> disk;
    QStringList sources;
    QString three, other;
    QByteArray threeBytes;

    void SetUp() override
    {
        UnsavedWork::SetUp();
        disk = std::make_unique<smalldisk::SmallDisk>(listsFolder, "256k");
        if (!disk->mounted())
            GTEST_SKIP() << disk->refusal();
        for (const char* name : {"1.wav", "2.wav", "3.wav"})
            sources << makeWav(QLatin1String(name), 0.05);
        three = makeListOf(QStringLiteral("Three"), sources);
        other = makeListOf(QStringLiteral("Other"), {sources.first()});
        threeBytes = ReadItemsListData(three).data;
    }
    void TearDown() override
    {
        UnsavedWork::TearDown();
        disk.reset();
    }
};

TEST_F(SwitchingAway, AnotherListClickedInTheTreeAsksFirst)
{
    FrmMain* f = openUnsaved();
    QTreeWidgetItem* threeNode = f->m_lists->NodeByKey(three);
    QTreeWidgetItem* otherNode = f->m_lists->NodeByKey(other);

    // Cancel: this list stays open, highlighted, with what the file does not hold.
    box.answer(platform::vbCancel);
    clickNode(f, otherNode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000));
    const QString asked = box.shown.first().prompt;
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The items list 'Three' is not saved"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("No: open 'Other' without saving it; the file stays as it is.")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Cancel: stay here; 'Other' is not opened."))) << asked.toStdString();
    QTest::qWait(20);
    EXPECT_EQ(f->cTreeView1->SelectedNode(), threeNode);
    EXPECT_EQ(f->cTreeView1->selectedItems(), QList<QTreeWidgetItem*>{threeNode});
    EXPECT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Three (not saved)"));

    // Yes, with room again: the list is saved, then the other one opens.
    ASSERT_TRUE(disk->makeWritable());
    box.shown.clear();
    box.answer(platform::vbYes);
    clickNode(f, otherNode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedKey(f) == other && !f->m_lists->IsBusy(); }, 5000));
    EXPECT_EQ(box.shown.size(), 1);
    EXPECT_EQ(listFiles(three), sources.mid(1));
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Other"));

    // No: the other list opens and the file stays as it was.
    const QByteArray before = ReadItemsListData(three).data;
    f->cTreeView1_NodeClick(threeNode);
    waitIdle(f);
    ASSERT_TRUE(disk->makeReadOnly());
    removeRow(f, 1);
    ASSERT_TRUE(f->m_lists->IsUnsaved());
    box.shown.clear();
    box.answer(platform::vbNo);
    clickNode(f, otherNode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedKey(f) == other && !f->m_lists->IsBusy(); }, 5000));
    EXPECT_EQ(box.shown.size(), 1);
    EXPECT_EQ(ReadItemsListData(three).data, before);
    EXPECT_FALSE(f->m_lists->IsUnsaved());
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Other"));
}

TEST_F(SwitchingAway, PlayOnARowWhoseFileIsGoneKeepsWhatTheFileDoesNotHold)
{
    // The window holds "2" and "3", the read-only file "1", "2" and "3". Play on "3", whose file
    // went away, must not show the file's list again in place of the user's removal.
    FrmMain* f = openUnsaved();
    ASSERT_TRUE(QFile::remove(sources.at(2)));
    f->cGrid1->CurrentRow(2);
    f->tlbrPlayButtons->Click(f->tlbrPlayButtons->ButtonIndex(QStringLiteral("Play")));
    waitIdle(f);
    QTest::qWait(20);
    ASSERT_FALSE(box.shown.isEmpty());
    EXPECT_EQ(box.shown.first().prompt, sources.at(2) + QStringLiteral(" is not existed."));
    EXPECT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_TRUE(f->m_lists->IsUnsaved());
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Three (not saved)"));

    QString asked;
    ASSERT_NO_FATAL_FAILURE(exitCancelled(asked));
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The items list 'Three' is not saved")))
        << asked.toStdString();
    EXPECT_EQ(ReadItemsListData(three).data, threeBytes);
}

TEST_F(SwitchingAway, ANewListsFolderInTheOptionsAsksFirst)
{
    FrmMain* f = openUnsaved();
    const QString elsewhere = QDir(platform::programFolder()).filePath(QStringLiteral("Elsewhere"));
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(listfixtures::writeList(QDir(elsewhere).filePath(QStringLiteral("Zed.flst")), {}));
    FrmOptions* options = frmOptions.get();
    const QString folderBefore = ProgramOptions.txtToPath;

    // Cancel: nothing changes, and the options window keeps what was typed.
    box.answer(platform::vbCancel);
    options->txtToPath->setEditText(elsewhere + QLatin1Char('/'));
    QTest::mouseClick(options->cmdOk, Qt::LeftButton);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.first().prompt.contains(QStringLiteral("Cancel: keep the lists folder as it is.")))
        << box.shown.first().prompt.toStdString();
    EXPECT_EQ(ProgramOptions.txtToPath, folderBefore);
    EXPECT_EQ(options->txtToPath->currentText(), elsewhere + QLatin1Char('/'));
    EXPECT_EQ(selectedKey(f), three);
    EXPECT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_TRUE(f->m_lists->IsUnsaved());

    // No: the new folder's list is shown, the old file as it was.
    box.shown.clear();
    box.answer(platform::vbNo);
    QTest::mouseClick(options->cmdOk, Qt::LeftButton);
    waitIdle(f);
    EXPECT_EQ(box.shown.size(), 1) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_EQ(ProgramOptions.txtToPath, elsewhere + QLatin1Char('/'));
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Zed"));
    EXPECT_FALSE(f->m_lists->IsUnsaved());
    EXPECT_EQ(ReadItemsListData(three).data, threeBytes);
}

TEST_F(SwitchingAway, RemovingAListWhoseRowsAreNotInItsFileAsksFirst)
{
    // A new list, empty on the disk, and files added to it that the full disk did not take: the
    // window holds what its file does not, so removing the list asks, as for a list with items.
    const QString empty = makeListOf(QStringLiteral("Fresh"), {});
    FrmMain* f = openMain();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    f->cTreeView1_NodeClick(f->m_lists->NodeByKey(empty));
    waitIdle(f);
    ASSERT_EQ(f->cGrid1->Rows(), 0);
    smalldisk::SmallDisk::fill(QDir(listsFolder).filePath(QStringLiteral("filler.bin")));
    addFiles(f, {sources.at(1)});
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    ASSERT_TRUE(f->m_lists->IsUnsaved());
    ASSERT_TRUE(listFiles(empty).isEmpty());

    box.shown.clear();
    box.answer(platform::vbNo);
    ASSERT_NO_FATAL_FAILURE(clickRemoveList(f));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("This operation will erase all the items under the 'Fresh.flst', are you sure?"));
    EXPECT_TRUE(QFileInfo::exists(empty));
    EXPECT_EQ(selectedKey(f), empty);
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_TRUE(f->m_lists->IsUnsaved());
}

TEST_F(SwitchingAway, AnExitWhoseSaveFailsOffersAFileOfTheUsersChoice)
{
    // The list's folder is read-only: Yes at the exit cannot save it to its file. The failure
    // offers a file of the user's choice, again after a choice that fails too, until one takes it.
    openUnsaved();
    const QString refused = QDir(listsFolder).filePath(QStringLiteral("Also here.flst"));
    const QString chosen = QDir(media).filePath(QStringLiteral("Three rescued.flst"));
    box.answer(platform::vbYes);  // save to its file
    box.answer(platform::vbYes);  // that failed: choose a file
    dialogs.saveAs(refused);
    box.answer(platform::vbYes);  // that failed too: choose another
    dialogs.saveAs(chosen);
    closeAsTheDesktopDoes();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000)) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    ASSERT_EQ(box.shown.size(), 3) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(box.shown.at(1).prompt.startsWith(QStringLiteral("The items list 'Three' was not saved: Read-only file system")))
        << box.shown.at(1).prompt.toStdString();
    EXPECT_TRUE(box.shown.at(1).prompt.contains(
        QStringLiteral("Yes: save the list of this window as an items list file that you choose, then exit.")))
        << box.shown.at(1).prompt.toStdString();
    EXPECT_TRUE(box.shown.at(2).prompt.contains(refused)) << box.shown.at(2).prompt.toStdString();
    EXPECT_EQ(listFiles(chosen), sources.mid(1));
    EXPECT_EQ(ReadItemsListData(three).data, threeBytes);
    EXPECT_FALSE(QFileInfo::exists(refused));
    QFile::remove(chosen);
}

TEST_F(SwitchingAway, AFailedSaveAnsweredNoStaysWithTheRows)
{
    // No to the offer of another file: the window stays with what its file does not hold.
    FrmMain* f = openUnsaved();
    box.answer(platform::vbYes);
    box.answer(platform::vbNo);
    closeAsTheDesktopDoes();
    QTest::qWait(20);
    ASSERT_TRUE(frmMain.isLoaded());
    EXPECT_EQ(box.shown.size(), 2);
    EXPECT_TRUE(box.shown.last().prompt.contains(QStringLiteral("No: the program does not exit, so that the list of this window is not lost.")))
        << box.shown.last().prompt.toStdString();
    EXPECT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_TRUE(f->m_lists->IsUnsaved());
    EXPECT_EQ(ReadItemsListData(three).data, threeBytes);
}

TEST_F(SwitchingAway, AListWhoseFileCannotBeRemovedIsToldAndStaysGuarded)
{
    // Saved and open, in a folder that became read-only: Remove Items List cannot delete it.
    FrmMain* f = openMain();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    QTreeWidgetItem* threeNode = f->m_lists->NodeByKey(three);
    f->cTreeView1_NodeClick(threeNode);
    waitIdle(f);
    ASSERT_EQ(f->cGrid1->Rows(), 3);
    ASSERT_TRUE(disk->makeReadOnly());
    box.shown.clear();
    box.answer(platform::vbYes);
    ASSERT_NO_FATAL_FAILURE(clickRemoveList(f));
    ASSERT_EQ(box.shown.size(), 2) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    const QString told = box.shown.at(1).prompt;
    EXPECT_TRUE(told.startsWith(QStringLiteral("The items list 'Three' was not removed: Read-only file system."))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("File: ") + three)) << told.toStdString();
    EXPECT_EQ(f->m_lists->NodeByKey(three), threeNode);
    EXPECT_EQ(selectedKey(f), three);
    EXPECT_EQ(f->cGrid1->Rows(), 3);

    // A change the read-only folder refuses is still the list's: another list clicked asks.
    ProgramOptions.chkDisplayMSGWhenErase = false;
    removeRow(f, 1);
    ASSERT_TRUE(f->m_lists->IsUnsaved());
    EXPECT_EQ(f->lblListName->text(), QStringLiteral("Three (not saved)"));
    box.shown.clear();
    box.answer(platform::vbCancel);
    clickNode(f, f->m_lists->NodeByKey(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty(); }, 5000));
    EXPECT_TRUE(box.shown.first().prompt.startsWith(QStringLiteral("The items list 'Three' is not saved")))
        << box.shown.first().prompt.toStdString();
    QTest::qWait(20);
    EXPECT_EQ(selectedKey(f), three);
    EXPECT_EQ(f->cGrid1->Rows(), 2);

    // The folder takes files again: the next change is saved, and the exit has nothing to ask.
    ASSERT_TRUE(disk->makeWritable());
    removeRow(f, 1);
    EXPECT_FALSE(f->m_lists->IsUnsaved());
    EXPECT_EQ(listFiles(three), sources.mid(2));
    box.shown.clear();
    closeAsTheDesktopDoes();
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000)) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_EQ(listFiles(three), sources.mid(2));
}

}  // namespace
