// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A notes file that cannot be opened, met through the program as its user meets it: started by
// its start-up, the Notes panel clicked, text typed, the window closed by hand, then the program
// ending. The window never waits on a pipe, says why at once, and never loses what was typed.
#include "tests/itemsgrid/ItemsGridFixture.h"

#include "foundation/FrmNotes.h"
#include "foundation/mdlMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "mainwindow/cStatusBar.h"
#include "tests/support/PlainUserPermissions.h"
#include "tests/support/SpecialFiles.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class NotesFileProblems : public ItemsGridFixture {
protected:
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

}  // namespace

TEST_F(NotesFileProblems, TextTypedOverANotesFileThatCannotBeOpenedIsKept)
{
    const QString notes = NotesFile();
    const QString gone = QDir(platform::programFolder()).filePath(QStringLiteral("gone/Notes"));
    const struct {
        const char* what;
        std::function<void()> make;
        QString atOpen;   // the reason the window gives as it opens
        QString atClose;  // the reason of the refused save
    } cases[] = {
        {"a link that leads nowhere", [&] { ASSERT_TRUE(QFile::link(gone, notes)); },
         QStringLiteral("it is a symbolic link that leads nowhere"), QStringLiteral("symbolic link that leads nowhere")},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(notes).constData(), 0600), 0); },
         QStringLiteral("it is a named pipe, not a regular file"), QStringLiteral("it is a named pipe, not a regular file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(notes);
        c.make();
        specialfiles::PipeWatchdog watchdog(notes);
        box.shown.clear();
        {
            MainStartupWindows windows;
            ASSERT_TRUE(Main(windows, {}));
        }
        FrmMain* f = frmMain.get();
        settle();
        box.shown.clear();

        // The Notes panel clicked: the window opens at once and says why its text cannot go there.
        QToolButton* panel = f->cStatusBar1->Panel(3);
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel, Qt::LeftButton);
        settle();
        ASSERT_TRUE(g_frmNotes.isLoaded());
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_TRUE(box.shown[0].prompt.startsWith(QStringLiteral("The notes file '") + notes + QStringLiteral("' cannot be opened: ") +
                                                   c.atOpen))
            << box.shown[0].prompt.toStdString();

        // Closed by hand with text typed: told, with the reason; No keeps the window and the text.
        const QString typed = QStringLiteral("call the studio\nat nine");
        g_frmNotes->Text1->setPlainText(typed);
        box.shown.clear();
        box.answer(platform::vbNo);
        g_frmNotes->close();
        settle();
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_TRUE(box.shown[0].prompt.contains(c.atClose)) << box.shown[0].prompt.toStdString();
        EXPECT_TRUE(box.shown[0].prompt.contains(QStringLiteral("Close the window anyway and lose it?")));
        ASSERT_TRUE(g_frmNotes.isLoaded());
        EXPECT_EQ(g_frmNotes->Text1->toPlainText(), typed);

        // The program ends: the window cannot stay, so the text goes to the temporary folder.
        box.shown.clear();
        g_frmNotes.unload();
        settle();
        ASSERT_EQ(box.shown.size(), 1);
        const QString prompt = box.shown[0].prompt;
        EXPECT_TRUE(prompt.contains(c.atClose)) << prompt.toStdString();
        const QString rescue = prompt.section(QStringLiteral("\r\n"), -1);
        QFile saved(rescue);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << prompt.toStdString();
        EXPECT_EQ(saved.readAll(), QByteArray("call the studio\r\nat nine\r\n"));
        saved.remove();

        // What stood at the notes file's name stands there still; nothing was made where the link points.
        EXPECT_FALSE(watchdog.stop()) << "the program waited on the pipe";
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(notes).constData(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        EXPECT_FALSE(QFileInfo::exists(gone));
        forms::unloadAll();
        settle();
    }
    QFile::remove(notes);
}

TEST_F(NotesFileProblems, NotesInAFolderThatTakesNoFilesAreToldAsTheWindowOpens)
{
    // The notes are there and readable, but a save writes beside them: the user hears at once
    // that the folder refuses it, not only when the window closes.
    const QString notes = NotesFile();
    QFile::remove(notes);
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old notes\r\n");
    }
    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
    }
    FrmMain* f = frmMain.get();
    settle();
    box.shown.clear();
    const QString folder = platform::programFolder();
    const QFileDevice::Permissions mode = QFile::permissions(folder);
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        // Root, who runs the tests, writes into a folder of mode 500 all the same; a user does not.
        PlainUserPermissions asAUser;
        QTest::mouseClick(f->cStatusBar1->Panel(3), Qt::LeftButton);
        settle();
        ASSERT_TRUE(g_frmNotes.isLoaded());
        EXPECT_EQ(g_frmNotes->Text1->toPlainText(), QStringLiteral("old notes"));
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_TRUE(box.shown[0].prompt.startsWith(QStringLiteral("The notes file '") + notes +
                                                   QStringLiteral("' can be read but not saved: its folder takes no files "
                                                                  "(Permission denied).")))
            << box.shown[0].prompt.toStdString();

        // Closed with text typed: the refused save is told again; No keeps the window and its text.
        g_frmNotes->Text1->setPlainText(QStringLiteral("new notes"));
        box.shown.clear();
        box.answer(platform::vbNo);
        g_frmNotes->close();
        settle();
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_TRUE(box.shown[0].prompt.contains(QStringLiteral("Permission denied"))) << box.shown[0].prompt.toStdString();
        ASSERT_TRUE(g_frmNotes.isLoaded());
    }
    // The folder takes files again: the next close saves the text.
    ASSERT_TRUE(QFile::setPermissions(folder, mode));
    box.shown.clear();
    g_frmNotes->close();
    settle();
    EXPECT_FALSE(g_frmNotes.isLoaded());
    EXPECT_TRUE(box.shown.isEmpty());
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new notes\r\n"));
    file.close();

    // A folder that takes files says nothing as the window opens.
    QTest::mouseClick(f->cStatusBar1->Panel(3), Qt::LeftButton);
    settle();
    ASSERT_TRUE(g_frmNotes.isLoaded());
    EXPECT_TRUE(box.shown.isEmpty()) << box.shown.value(0).prompt.toStdString();
    forms::unloadAll();
    settle();
    QFile::remove(notes);
}
