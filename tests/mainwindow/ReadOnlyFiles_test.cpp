// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Files of the program's that the user may not write (read-only, another user's) are never
// written, whatever their folder would let a rename do, and the user is told why: every writer of
// whole files, and the main window's list saves, its exit question and its Save As dialogs, run
// as an ordinary user.
#include "tests/itemsgrid/ItemsGridFixture.h"

#include "foundation/FileCopyClass.h"
#include "foundation/FrmNotes.h"
#include "foundation/mdlFileSystem.h"
#include "mainwindow/cStatusBar.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/Printers.h"

#include <QLabel>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSettings = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Kept]\r\n\"a\"=\"1\"\r\n";

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

class ReadOnlyFiles : public ItemsGridFixture {
protected:
    void SetUp() override
    {
        ItemsGridFixture::SetUp();
        const passwd* user = ::getpwnam("nobody");
        ASSERT_NE(user, nullptr);
        nobody = user->pw_uid;
        nogroup = user->pw_gid;
    }
    static bool own(const QString& path, uid_t uid, gid_t gid, mode_t mode)
    {
        const QByteArray p = QFile::encodeName(path);
        return ::chown(p.constData(), uid, gid) == 0 && ::chmod(p.constData(), mode) == 0;
    }
    QStringList prompts() const
    {
        QStringList texts;
        for (const auto& r : box.shown)
            texts << r.prompt;
        return texts;
    }
    // The files a user may not write: their own made read-only, and one of root's in their folder.
    struct Unwritable {
        const char* what;
        bool users;  // the user's own, mode 0444; else root's, mode 0644
    };
    static constexpr Unwritable kUnwritable[] = {{"the user's own, read-only", true}, {"root's, in the user's folder", false}};
    void makeUnwritable(const Unwritable& u, const QString& path) const
    {
        ASSERT_TRUE(u.users ? own(path, nobody, nogroup, 0444) : own(path, 0, 0, 0644));
    }

    FakeFileDialogs dialogs;
    uid_t nobody = 0;
    gid_t nogroup = 0;
};

}  // namespace

// Every writer of whole files refuses such a file with the system's reason where it has a way to
// say one, and leaves its bytes, mode and owner, and nothing beside it.
TEST_F(ReadOnlyFiles, EveryWriterOfWholeFilesRefusesAFileTheUserMayNotWrite)
{
    const QString source = makeWav(QStringLiteral("source.wav"), 0.2);
    const QString reason = QStringLiteral("Permission denied");
    struct Writer {
        const char* what;
        QString file;  // where it writes; "" for a file of the test's own
        std::function<QString(const QString& file)> write;  // the reason given; "-" where none is
    };
    const Writer writers[] = {
        {"an items list", {},
         [](const QString& file) {
             QString error;
             ItemsListStamp written;
             const ItemsListSaveStatus status =
                 SaveItemsListBytes(file, "<ITEM></ITEM>\r\n", ReadItemsListData(file).stamp, &written, &error);
             return status == ItemsListSaveStatus::Saved ? QString() : error;
         }},
        {"the settings", {},
         [](const QString& file) {
             platform::FileHive hive(file, QStringLiteral("HKEY_LOCAL_MACHINE"));
             return hive.createKey(QStringLiteral("Added")) ? QString() : hive.lastError();
         }},
        // Text typed into the window and the window closed; told, and closed anyway.
        {"the notes", NotesFile(),
         [&](const QString&) {
             g_frmNotes->Text1->setPlainText(QStringLiteral("typed"));
             box.shown.clear();
             box.answer(platform::vbYes);
             g_frmNotes->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return box.shown.isEmpty() ? QString() : box.shown.last().prompt;
         }},
        {"a text file", {},
         [](const QString& file) {
             errno = 0;
             return WriteFileAtomically(file, "text\r\n") ? QString() : QString::fromLocal8Bit(std::strerror(errno));
         }},
        {"a row's file copied by Save As", {},
         [&](const QString& file) {
             FileCopyClass copy;
             copy.Copy(source, file);
             return copy.Sucessfull() ? QString() : QStringLiteral("-");
         }},
    };
    // Everything of this test process's (its settings, lists and sound files) becomes the user's.
    ASSERT_TRUE(OrdinaryUser::giveTreeToUser(testenv::root()));
    int n = 0;
    for (const Unwritable& u : kUnwritable)
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.what) + ", " + u.what);
            const QString file = w.file.isEmpty() ? path(QStringLiteral("file%1.reg").arg(++n)) : w.file;
            ASSERT_TRUE(fixtures::writeFile(file, kSettings));
            ASSERT_NO_FATAL_FAILURE(makeUnwritable(u, file));
            const struct stat before = statOf(file);
            const QDir folder = QFileInfo(file).absoluteDir();
            const QStringList beside = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString told;
            {
                OrdinaryUser user;
                if (!user.active())
                    GTEST_SKIP() << "there is no other user to become here";
                told = w.write(file);
            }
            EXPECT_FALSE(told.isEmpty()) << "written";
            if (told != QLatin1String("-")) {
                EXPECT_TRUE(told.contains(reason)) << told.toStdString();
            }
            EXPECT_EQ(fixtures::readFile(file), kSettings);
            const struct stat after = statOf(file);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), beside);
        }
}

// One click on a row's box of a list the user may not write: the list's file stays as it was, the
// user is told why once, and the list reads as not saved. The exit asks; its save meets the same
// refusal and offers another file; the list's own file chosen there is refused in the dialog with
// the reason, never asked about as a file that "already exists"; another name takes the list.
// A row's Save As over such a file is refused in its dialog the same way.
TEST_F(ReadOnlyFiles, AListTheUserMayNotWriteIsToldNotSavedAndSavedElsewhereAtExit)
{
    for (const Unwritable& u : kUnwritable) {
        SCOPED_TRACE(u.what);
        const QStringList sources = {makeWav(QStringLiteral("1.wav"), 0.1), makeWav(QStringLiteral("2.wav"), 0.1)};
        const QString mix = makeListOf(QStringLiteral("Mix"), sources);
        const QByteArray mixBytes = fixtures::readFile(mix);
        const QString rescued = QDir(listsFolder).filePath(QStringLiteral("Rescued.flst"));
        // Everything of this test process's (its settings, lists and sound files) becomes the user's.
    ASSERT_TRUE(OrdinaryUser::giveTreeToUser(testenv::root()));
        ASSERT_NO_FATAL_FAILURE(makeUnwritable(u, mix));
        const struct stat before = statOf(mix);
        {
            OrdinaryUser user;
            if (!user.active())
                GTEST_SKIP() << "there is no other user to become here";
            FrmMain* f = openMain();
            ASSERT_EQ(f->cGrid1->Rows(), 2);
            ASSERT_TRUE(box.shown.isEmpty()) << prompts().join(QStringLiteral("\n----\n")).toStdString();
            f->show();
            cGrid* g = f->cGrid1;
            g->show();

            // The row's Save As onto the list's file.
            box.shown.clear();
            dialogs.saveAs(mix);
            dialogs.cancelSave();
            f->RunCommand(QStringLiteral("Save As"));
            EXPECT_EQ(prompts(), QStringList{QStringLiteral("The file '") + mix + QStringLiteral("' cannot be written: Permission denied.")});

            // A real click on the first row's box, which the list marks.
            ASSERT_TRUE(ItemRow::IsMarked(*g, 1));
            box.shown.clear();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model().index(0, 0)).center());
            ASSERT_EQ(box.shown.size(), 1) << prompts().join(QStringLiteral("\n----\n")).toStdString();
            EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("The items list 'Mix' was not saved: Permission denied.")))
                << prompts().first().toStdString();
            EXPECT_TRUE(prompts().first().contains(QStringLiteral("File: ") + mix)) << prompts().first().toStdString();
            EXPECT_EQ(f->lblListName->text(), QStringLiteral("Mix (not saved)"));
            EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Main")), QStringLiteral("Not saved."));
            EXPECT_FALSE(ItemRow::IsMarked(*g, 1)) << "the window keeps the change";

            // The exit: Yes to save; the save is refused again and another file offered; Yes.
            box.shown.clear();
            box.answer(platform::vbYes);
            box.answer(platform::vbYes);
            box.answer(platform::vbOK);
            dialogs.saveAs(mix);
            dialogs.saveAs(rescued);
            EXPECT_TRUE(f->close());
            EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
            const QStringList asked = prompts();
            ASSERT_EQ(asked.size(), 3) << asked.join(QStringLiteral("\n----\n")).toStdString();
            EXPECT_TRUE(asked[0].startsWith(QStringLiteral("The items list 'Mix' is not saved"))) << asked[0].toStdString();
            EXPECT_TRUE(asked[1].startsWith(QStringLiteral("The items list 'Mix' was not saved: Permission denied.")))
                << asked[1].toStdString();
            EXPECT_TRUE(asked[1].contains(QStringLiteral("Yes: save the list of this window as an items list file that you choose")))
                << asked[1].toStdString();
            EXPECT_EQ(asked[2], QStringLiteral("The file '") + mix + QStringLiteral("' cannot be written: Permission denied."));
            for (const QString& text : asked)
                EXPECT_FALSE(text.contains(QStringLiteral("already exists"))) << text.toStdString();
        }
        EXPECT_EQ(fixtures::readFile(mix), mixBytes);
        const struct stat after = statOf(mix);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(listFiles(rescued), sources);
        EXPECT_EQ(listRecords(rescued).value(0)[fldInc], QStringLiteral("0"));
        EXPECT_EQ(statOf(rescued).st_uid, nobody);
        EXPECT_EQ(QDir(listsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Mix.flst"), QStringLiteral("Rescued.flst")}));

        forms::unloadAll();
        box.shown.clear();
        QFile::remove(mix);
        QFile::remove(rescued);
    }
}
