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
#include "mainwindow/MainStartupWindows.h"
#include "platform/Paths.h"
#include "platform/RegistryHive.h"
#include "settings/ProgramOptions.h"
#include "tests/components/WavFixtures.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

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

    FakeMessageBox box{platform::vbYes};
};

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
    // added; then the exit question came, and Yes closed the window.
    ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 10000));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("Are you sure you want to exit 'Quillmere 1.2' ?"));
    const QDir lists(QDir(platform::programFolder()).filePath(QStringLiteral("Main")));
    const QStringList files = lists.entryList({QStringLiteral("*.flst")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile list(lists.filePath(files.first()));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const long saved = long(list.readAll().count("<ITEM>"));
    EXPECT_GE(saved, rowsAtClose);
    EXPECT_LT(saved, kFiles);
    forms::unloadAll();
}

TEST_F(CloseDuringAdd, TheTitleBarsCloseBoxStopsThePassAndThenAsks) { closeDuringTheAdd(clickTheCloseBox); }

TEST_F(CloseDuringAdd, ATaskbarsCloseStopsThePassAndThenAsks) { closeDuringTheAdd(askTheWindowManagerToClose); }

}  // namespace
