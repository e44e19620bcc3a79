// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The main window closed by the window manager while files are being added: run by
// run-on-desktop.sh on a virtual display with openbox, so the close request is the one the
// window manager itself sends (WM_DELETE_WINDOW), which the toolkit drops for a window that a
// modal window blocks.
#include "components/cGrid.h"
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlMain.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/FrmStat.h"
#include "mainwindow/FrmMain.h"
#include "mainwindow/ItemsListTree.h"
#include "mainwindow/MainStartupWindows.h"
#include "platform/Paths.h"
#include "platform/RegistryHive.h"
#include "recording/RecordingUi.h"
#include "settings/ProgramOptions.h"
#include "tests/components/WavFixtures.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/PlainUserPermissions.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

xcb_connection_t* connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A taskbar's or pager's "Close" (_NET_CLOSE_WINDOW to the root window): the window manager
// answers it by sending the window its WM_DELETE_WINDOW, as for the close box.
bool askTheWindowManagerToClose(const QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atomNamed("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // from a pager or taskbar
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return event.type != XCB_ATOM_NONE;
}

// A click on the close box of the window's title bar, through the X server's test input, so the
// window manager sees a real click on its frame. The box is the last one at the right end of
// openbox's title bar.
bool clickTheCloseBox(const QWindow* window)
{
    const QRect frame = window->frameGeometry();
    const QMargins margins = window->frameMargins();
    if (margins.top() <= 0)
        return false;
    const int x = frame.right() - margins.top() / 2 - margins.right();
    const int y = frame.top() + margins.top() / 2;
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x),
                                                         QString::number(y), QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

// A message box that lets events run while it is open, as a real modal box does, and answers
// each prompt by its words. It notes how many boxes were open at once.
class ModalMessageBox final : public FakeMessageBox {
public:
    explicit ModalMessageBox(std::function<int(const QString&)> answer) : m_answer(std::move(answer)) {}
    int show(const platform::MessageBoxRequest& request, QWidget* parent) override
    {
        FakeMessageBox::show(request, parent);
        ++m_open;
        deepest = std::max(deepest, m_open);
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        --m_open;
        return m_answer(request.prompt);
    }
    int deepest = 0;

private:
    std::function<int(const QString&)> m_answer;
    int m_open = 0;
};

QString listFile()
{
    const QDir lists(QDir(platform::programFolder()).filePath(QStringLiteral("Main")));
    const QStringList files = lists.entryList({QStringLiteral("*.flst")}, QDir::Files);
    return files.size() == 1 ? lists.filePath(files.first()) : QString();
}

long itemsInListFile()
{
    QFile list(listFile());
    return list.open(QIODevice::ReadOnly) ? long(list.readAll().count("<ITEM>")) : -1;
}

// The window manager's WM_DELETE_WINDOW, as it sends it for the close box, and a round trip on
// the program's own connection, so the request is waiting for the program when this returns.
bool queueTheWindowManagersClose(const QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atomNamed("WM_PROTOCOLS");
    event.data.data32[0] = atomNamed("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return event.type != XCB_ATOM_NONE;
}

// A click through the X server's test input at the middle of `widget`, as the user's own.
bool clickThroughTheServer(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

// Answers each box by its words; a box that says `shown` is also put on the screen as the real
// box, photographed into `picture` and answered by a click on the same button.
class AnsweringBox final : public FakeMessageBox {
public:
    explicit AnsweringBox(std::function<int(const QString&)> answer) : m_answer(std::move(answer)) {}
    int show(const platform::MessageBoxRequest& request, QWidget* parent) override
    {
        FakeMessageBox::show(request, parent);
        const int answer = m_answer(request.prompt);
        if (picture.isEmpty() || !request.prompt.contains(shownWords))
            return answer;
        const QString file = picture;
        picture.clear();
        QTimer user;
        user.setInterval(100);
        QObject::connect(&user, &QTimer::timeout, [&user, file, answer] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* buttons = box ? box->findChild<QDialogButtonBox*>() : nullptr;
            if (!buttons || !box->isVisible())
                return;
            user.stop();
            screenpicture::saveScreen(file);
            const QDialogButtonBox::StandardButton which = answer == platform::vbYes  ? QDialogButtonBox::Yes
                                                           : answer == platform::vbNo ? QDialogButtonBox::No
                                                           : answer == platform::vbCancel ? QDialogButtonBox::Cancel
                                                                                          : QDialogButtonBox::Ok;
            if (QAbstractButton* button = buttons->button(which))
                button->click();
        });
        user.start();
        platform::setMessageBoxService(nullptr);
        const int real = platform::MsgBox(request.prompt, request.style, request.title, parent);
        platform::setMessageBoxService(this);
        EXPECT_EQ(real, answer) << "the real box was answered otherwise";
        return answer;
    }
    QString shownWords;  // what a box says to be shown on the screen
    QString picture;     // where its picture goes; emptied once taken

private:
    std::function<int(const QString&)> m_answer;
};

class CloseDuringAdd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-on-desktop.sh";
        testenv::wipeUserFolders();
        platform::resetRegistryHives();
        InitProductConfig();
        RegistryRoutines reg;
        reg.hkey(platform::HKEY_LOCAL_MACHINE);
        reg.KeyRoot(SettingsKeyRoot());
        ASSERT_EQ(reg.CreateKey(QStringLiteral("General")), QStringLiteral("0"));
    }

    static bool framed()
    {
        if (!frmMain.isLoaded() || !frmMain->windowHandle() || !frmMain->windowHandle()->isExposed())
            return false;
        return frmMain->windowHandle()->frameMargins().top() > 0;
    }

    void closeDuringTheAdd(bool (*close)(const QWindow*));
    struct CloseWithOpen {
        bool unsaved;  // the list's folder is read-only: the list is not saved
        int answer;    // to the exit's question
        bool stays;
        const char* picture;  // the question's picture, in QM_SCREENSHOT_DIR
    };
    void closeThatComesWithOpen(const CloseWithOpen& c);
    void startTheProgram()
    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
        ASSERT_TRUE(QTest::qWaitFor(framed, 10000));
        ProgramOptions.chkDisplayMSGWhenExit = true;
    }
    static QString sourceWav()
    {
        const QString folder = QDir(platform::programFolder()).filePath(QStringLiteral("Sources"));
        QDir().mkpath(folder);
        const QString wav = folder + QStringLiteral("/a.wav");
        const fixtures::Pcm pcm{};
        return fixtures::writeFile(wav, fixtures::wavBytes(pcm, fixtures::sine(pcm, pcm.rate / 4))) ? wav : QString();
    }

    FakeMessageBox box{platform::vbYes};
};

// The user chooses every file of a folder in the real Add Files dialog and clicks Open, and the
// window manager's close of the main window comes right behind the click, in the same turn of
// events, as when the program is slow to take the click. The close is asked about once the
// files chosen are known and before any is added, whatever the exit option says, and the question
// says that none of them was added yet; answered to stay, the add goes on with every file chosen;
// answered to exit, the program ends with none of them added to the list's file.
void CloseDuringAdd::closeThatComesWithOpen(const CloseWithOpen& c)
{
    const QString one = sourceWav();
    ASSERT_FALSE(one.isEmpty());
    const QString folder = QDir(platform::programFolder()).filePath(QStringLiteral("Chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int kFiles = 40;
    for (int i = 1; i <= kFiles; ++i)
        ASSERT_TRUE(QFile::copy(one, QDir(folder).filePath(QStringLiteral("take %1.wav").arg(i, 2, 10, QLatin1Char('0')))));
    const QString exitQuestion = QStringLiteral("Are you sure you want to exit 'Quillmere 1.2' ?");
    const QString sentence = QStringLiteral("The close came before the adding of files: none of the 40 files chosen were added yet.");
    long rowsAtQuestion = -1;
    bool addingAtQuestion = true;
    AnsweringBox answers([&](const QString& prompt) -> int {
        if (!prompt.endsWith(exitQuestion) && !prompt.contains(QStringLiteral("Cancel: do not exit.")))
            return platform::vbOK;  // the failed save of the unsaved list
        if (frmMain.isLoaded())
            rowsAtQuestion = frmMain->cGrid1->Rows();
        addingAtQuestion = FrmStat::IsAdding();
        return c.answer;
    });
    answers.shownWords = sentence;
    if (const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !pictures.isEmpty())
        answers.picture = QDir(pictures).filePath(QLatin1String(c.picture));
    startTheProgram();
    ProgramOptions.chkDisplayMSGWhenExit = false;
    const QString list = listFile();
    ASSERT_FALSE(list.isEmpty());

    // The list's folder read-only to the user: a first file added cannot be saved.
    std::optional<PlainUserPermissions> asAUser;
    long rowsBefore = 0;
    if (c.unsaved) {
        asAUser.emplace();
        ASSERT_TRUE(QFile::setPermissions(QFileInfo(list).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        FakeFileDialogs first;
        first.chooseFiles({one});
        frmMain->RunCommand(QStringLiteral("Add Files"));
        ASSERT_TRUE(frmMain->m_lists->IsUnsaved());
        rowsBefore = frmMain->cGrid1->Rows();
        ASSERT_EQ(rowsBefore, 1);
    }
    answers.shown.clear();

    platform::setFileDialogService(nullptr);  // the real dialog
    bool clicked = false;
    QElapsedTimer waited;
    waited.start();
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || clicked || !d->isVisible())
            return;
        if (waited.elapsed() > 20000) {
            clicked = true;
            ADD_FAILURE() << "the dialog did not list the files";
            d->reject();
            return;
        }
        if (QDir(d->directory()).absolutePath() != QDir(folder).absolutePath()) {
            d->setDirectory(folder);
            return;
        }
        auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
        auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(view && buttons);
        if (view->model()->rowCount(view->rootIndex()) < kFiles || !d->windowHandle()->isExposed())
            return;
        clicked = true;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        // Both reach the program while it is busy here, the click first.
        ASSERT_TRUE(clickThroughTheServer(buttons->button(QDialogButtonBox::Open)));
        ASSERT_TRUE(queueTheWindowManagersClose(frmMain->windowHandle()));
    });
    user.start();
    frmMain->RunCommand(QStringLiteral("Add Files"));
    user.stop();
    ASSERT_TRUE(clicked);
    if (c.stays)
        ASSERT_TRUE(QTest::qWaitFor([&] { return frmMain.isLoaded() && !FrmStat::IsAdding() &&
                                                 frmMain->cGrid1->Rows() == rowsBefore + kFiles; }, 20000))
            << (frmMain.isLoaded() ? frmMain->cGrid1->Rows() : -1);
    else
        ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 20000));

    QStringList asked;
    for (const platform::MessageBoxRequest& r : answers.shown)
        asked << r.prompt;
    ASSERT_EQ(asked.size(), 1) << qPrintable(asked.join(QStringLiteral("\n---\n")));
    EXPECT_TRUE(asked.first().startsWith(sentence + QStringLiteral("\r\n\r\n"))) << qPrintable(asked.first());
    EXPECT_TRUE(c.unsaved ? asked.first().contains(QStringLiteral("Cancel: do not exit.")) : asked.first().endsWith(exitQuestion))
        << qPrintable(asked.first());
    // Asked before the adding began.
    EXPECT_EQ(rowsAtQuestion, rowsBefore);
    EXPECT_FALSE(addingAtQuestion);
    // The list's file: every file chosen once the add went on, none where the program ended (the
    // unsaved list's file was never written).
    EXPECT_EQ(itemsInListFile(), c.stays && !c.unsaved ? kFiles : 0);
    QFile::setPermissions(QFileInfo(list).path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    forms::unloadAll();
}

TEST_F(CloseDuringAdd, ACloseWithOpenAnsweredNoAddsTheFilesChosen)
{
    closeThatComesWithOpen({false, platform::vbNo, true, "close-with-open-exit-question.png"});
}

TEST_F(CloseDuringAdd, ACloseWithOpenAnsweredYesEndsWithNoneAdded)
{
    closeThatComesWithOpen({false, platform::vbYes, false, "close-with-open-exit-yes.png"});
}

TEST_F(CloseDuringAdd, ACloseWithOpenOverAnUnsavedListAnsweredCancelAddsTheFilesChosen)
{
    closeThatComesWithOpen({true, platform::vbCancel, true, "close-with-open-unsaved-question.png"});
}

TEST_F(CloseDuringAdd, ACloseWithOpenOverAnUnsavedListAnsweredNoEndsWithNoneAdded)
{
    closeThatComesWithOpen({true, platform::vbNo, false, "close-with-open-unsaved-no.png"});
}

// Starts the program's main window, adds 10,000 files through the "Add Files" command and, once
// some rows are in, has the window manager close the main window by `close`.
void CloseDuringAdd::closeDuringTheAdd(bool (*close)(const QWindow*))
{
    const QString folder = QDir(platform::programFolder()).filePath(QStringLiteral("Sources"));
    QDir().mkpath(folder);
    const QString wav = folder + QStringLiteral("/a.wav");
    const fixtures::Pcm pcm{};
    ASSERT_TRUE(fixtures::writeFile(wav, fixtures::wavBytes(pcm, fixtures::sine(pcm, pcm.rate / 4))));

    MainStartupWindows windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(QTest::qWaitFor(framed, 10000));
    ProgramOptions.chkDisplayMSGWhenExit = true;

    constexpr int kFiles = 10000;
    FakeFileDialogs dialogs;
    dialogs.chooseFiles(QStringList(kFiles, wav));
    // Short slices, so the pass takes seconds and the close arrives in its middle.
    g_frmStat->SetSliceMilliseconds(1);
    long rowsAtClose = -1;
    bool sent = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (rowsAtClose >= 0 || !g_frmStat.isLoaded() || !g_frmStat->isVisible() || frmMain->cGrid1->Rows() < 10)
            return;
        rowsAtClose = frmMain->cGrid1->Rows();
        sent = close(frmMain->windowHandle());
    });
    closer.start();
    frmMain->RunCommand(QStringLiteral("Add Files"));
    closer.stop();
    ASSERT_TRUE(sent);
    ASSERT_GE(rowsAtClose, 10);

    // The pass stopped soon after the close instead of running to its end and saved what it had
    // added; then the exit question came, saying how many of the files were added, and Yes
    // closed the window.
    ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 10000));
    const QDir lists(QDir(platform::programFolder()).filePath(QStringLiteral("Main")));
    const QStringList files = lists.entryList({QStringLiteral("*.flst")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile list(lists.filePath(files.first()));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const long saved = long(list.readAll().count("<ITEM>"));
    EXPECT_GE(saved, rowsAtClose);
    EXPECT_LT(saved, kFiles);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt,
              QStringLiteral("The close stopped the adding of files: %1 of %2 files were added.\r\n\r\n"
                             "Are you sure you want to exit 'Quillmere 1.2' ?")
                  .arg(saved)
                  .arg(kFiles));
    forms::unloadAll();
}

TEST_F(CloseDuringAdd, TheTitleBarsCloseBoxStopsThePassAndThenAsks) { closeDuringTheAdd(clickTheCloseBox); }

TEST_F(CloseDuringAdd, ATaskbarsCloseStopsThePassAndThenAsks) { closeDuringTheAdd(askTheWindowManagerToClose); }

// The list's file was changed by another program during the add, so the rows cannot be saved
// over it. The question about that save and the exit's question about the unsaved list come one
// after the other, never one inside the other (the exit would then take the window away under
// the first question), and the exit's says first how many of the files were added; Cancel to
// both keeps the window and every row added.
TEST_F(CloseDuringAdd, AListThatCannotBeSavedIsAskedAboutOneQuestionAtATime)
{
    const QString wav = sourceWav();
    ASSERT_FALSE(wav.isEmpty());
    startTheProgram();
    ModalMessageBox answers([](const QString&) { return platform::vbCancel; });
    const QString list = listFile();
    ASSERT_FALSE(list.isEmpty());

    constexpr int kFiles = 10000;
    FakeFileDialogs dialogs;
    dialogs.chooseFiles(QStringList(kFiles, wav));
    g_frmStat->SetSliceMilliseconds(1);
    long rowsAtClose = -1;
    bool sent = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (rowsAtClose >= 0 || !g_frmStat.isLoaded() || !g_frmStat->isVisible() || frmMain->cGrid1->Rows() < 10)
            return;
        rowsAtClose = frmMain->cGrid1->Rows();
        QFile changed(list);
        ASSERT_TRUE(changed.open(QIODevice::Append));
        changed.write("\r\n");
        changed.close();
        sent = clickTheCloseBox(frmMain->windowHandle());
    });
    closer.start();
    frmMain->RunCommand(QStringLiteral("Add Files"));
    closer.stop();
    ASSERT_TRUE(sent);
    ASSERT_GE(rowsAtClose, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.shown.size() >= 2; }, 10000));
    QTest::qWait(500);

    EXPECT_EQ(answers.deepest, 1);
    ASSERT_TRUE(frmMain.isLoaded());
    EXPECT_GE(frmMain->cGrid1->Rows(), rowsAtClose);
    EXPECT_TRUE(frmMain->m_lists->IsUnsaved());
    bool askedAboutTheList = false;
    for (const platform::MessageBoxRequest& r : answers.shown)
        askedAboutTheList = askedAboutTheList ||
                            (r.prompt.startsWith(QStringLiteral("The close stopped the adding of files: ")) &&
                             r.prompt.contains(QStringLiteral("is not saved")) && r.prompt.contains(QStringLiteral("Cancel: do not exit.")));
    EXPECT_TRUE(askedAboutTheList);
    forms::unloadAll();
}

// A file handed on by the recorder or the editor: the row it makes is in the list's file when the
// window manager then closes the program, for a close heard during the hand-over or after it.
TEST_F(CloseDuringAdd, AFileHandedOnIsInTheListsFileWhenTheProgramCloses)
{
    const QString wav = sourceWav();
    ASSERT_FALSE(wav.isEmpty());
    startTheProgram();
    ASSERT_EQ(itemsInListFile(), 0);
    recording::AddFileToMainList(wav);
    ASSERT_EQ(frmMain->cGrid1->Rows(), 1);
    ASSERT_TRUE(clickTheCloseBox(frmMain->windowHandle()));

    ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 10000));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("Are you sure you want to exit 'Quillmere 1.2' ?"));
    EXPECT_EQ(itemsInListFile(), 1);
    forms::unloadAll();
}

// A close heard as the pass ends, with files the pass could not add: the exit's question comes
// after the rows are in the list's file, never under the message naming the refused files, and
// says how many were added when the close came before the last file.
TEST_F(CloseDuringAdd, ACloseHeardAsThePassEndsKeepsTheRows)
{
    const QString wav = sourceWav();
    ASSERT_FALSE(wav.isEmpty());
    const QString bad = QFileInfo(wav).dir().filePath(QStringLiteral("noise.wav"));
    ASSERT_TRUE(fixtures::writeFile(bad, QByteArray(5000, '\x5a')));
    startTheProgram();
    long rowsAtTheQuestion = -1;
    ModalMessageBox answers([&](const QString& prompt) {
        if (prompt.endsWith(QStringLiteral("Are you sure you want to exit 'Quillmere 1.2' ?")) && frmMain.isLoaded())
            rowsAtTheQuestion = frmMain->cGrid1->Rows();
        return platform::vbYes;
    });
    FakeFileDialogs dialogs;
    dialogs.chooseFiles({wav, bad, wav});
    ASSERT_TRUE(queueTheWindowManagersClose(frmMain->windowHandle()));
    frmMain->RunCommand(QStringLiteral("Add Files"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 10000));
    EXPECT_EQ(answers.deepest, 1);
    ASSERT_FALSE(answers.shown.isEmpty());
    const QString question = QStringLiteral("Are you sure you want to exit 'Quillmere 1.2' ?");
    const QString asked = answers.shown.last().prompt;
    EXPECT_TRUE(asked == question ||
                asked == QStringLiteral("The close stopped the adding of files: %1 of 3 files were added.\r\n\r\n")
                                 .arg(rowsAtTheQuestion) + question)
        << qPrintable(asked);
    // Every row the window held when it asked is in the list's file.
    EXPECT_EQ(itemsInListFile(), rowsAtTheQuestion);
    forms::unloadAll();
}

// The window manager's close arrives while the message naming the refused files is up (the real
// message box, modal over the main window, which makes the toolkit drop the close). Once the
// message is answered, the close goes on as one heard during the pass: the rows are saved, the
// exit's question comes, and Yes closes the program.
TEST_F(CloseDuringAdd, ACloseWhileTheRefusedFilesAreNamedIsCarriedOutAfterwards)
{
    const QString wav = sourceWav();
    ASSERT_FALSE(wav.isEmpty());
    const QString bad = QFileInfo(wav).dir().filePath(QStringLiteral("noise.wav"));
    ASSERT_TRUE(fixtures::writeFile(bad, QByteArray(5000, '\x5a')));
    startTheProgram();
    platform::setMessageBoxService(nullptr);  // the real, modal boxes

    QStringList said;
    bool closeSent = false;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        // Long words of the text carry zero-width spaces where they may wrap.
        const QString text = QString(shown->text()).remove(QChar(0x200B));
        if (!said.isEmpty() && said.last() == text)
            return;
        if (text.contains(QStringLiteral("Cannot add")) && !closeSent) {
            // The close first; the answer a moment later, once the close has been dropped.
            closeSent = clickTheCloseBox(frmMain->windowHandle());
            return;
        }
        said << text;
        QTimer::singleShot(300, shown, [shown] {
            QAbstractButton* button = shown->button(QMessageBox::Yes) ? shown->button(QMessageBox::Yes) : shown->button(QMessageBox::Ok);
            if (button)
                button->click();
        });
    });
    user.start();
    FakeFileDialogs dialogs;
    dialogs.chooseFiles({wav, bad, wav});
    frmMain->RunCommand(QStringLiteral("Add Files"));
    const bool gone = QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 10000);
    user.stop();
    ASSERT_TRUE(closeSent);
    EXPECT_TRUE(gone) << "the close was lost: " << qPrintable(said.join(QLatin1Char('|')));
    ASSERT_EQ(said.size(), 2) << qPrintable(said.join(QLatin1Char('|')));
    EXPECT_TRUE(said[0].contains(QStringLiteral("Cannot add")) && said[0].contains(QStringLiteral("noise.wav")));
    EXPECT_EQ(said[1], QStringLiteral("Are you sure you want to exit 'Quillmere 1.2' ?"));
    EXPECT_EQ(itemsInListFile(), 2);
    forms::unloadAll();
}

}  // namespace
