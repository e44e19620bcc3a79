// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The main window as a window manager sees it: run by run-on-desktop.sh on a virtual display
// with openbox, so frames, placement and minimised states are real.
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlMain.h"
#include "foundation/mdlModes.h"
#include "mainwindow/FrmMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "platform/RegistryHive.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class OnDesktop : public testing::Test {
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

    static QString stored(const QString& name)
    {
        RegistryRoutines reg;
        reg.hkey(platform::HKEY_LOCAL_MACHINE);
        reg.KeyRoot(SettingsKeyRoot());
        reg.Subkey(QStringLiteral("General"));
        return reg.GetRegistryValue(name).toString();
    }

    // Until the window manager has framed the shown main window and the restored size is set.
    static bool framedAndSettled()
    {
        if (!frmMain.isLoaded() || !frmMain->windowHandle() || !frmMain->windowHandle()->isExposed())
            return false;
        const QRect outer = framed();
        if (outer.size() == frmMain->geometry().size())
            return false;
        QTest::qWait(300);  // let a pending resize or move from the desktop arrive
        return framed() == outer;
    }

    // The main window with the desktop's frame, as the desktop has it now. (QWidget's own
    // frameGeometry() keeps a frame it measured earlier until the window next moves.)
    static QRect framed() { return frmMain->windowHandle()->frameGeometry(); }

    // The program started as the user starts it, once the desktop has framed its window.
    static void startFramed(int run)
    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
        ASSERT_TRUE(QTest::qWaitFor(framedAndSettled, 10000)) << "run " << run;
    }
    // Closes the window as the user does; the outer size the exit stored, "width x height" in twips.
    static void exitStoring(QStringList& sizes)
    {
        frmMain->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
        sizes << stored(QStringLiteral("lWidth")) + QLatin1Char('x') + stored(QStringLiteral("lHeight"));
        forms::unloadAll();
    }

    FakeMessageBox box;
};

TEST_F(OnDesktop, TenStartsAndExitsKeepTheWindowsSizeAndPlace)
{
    QStringList outers;  // "x,y wxh" of the framed window
    QStringList sizes;
    for (int run = 0; run < 10; ++run) {
        ASSERT_NO_FATAL_FAILURE(startFramed(run));
        const QRect r = framed();
        outers << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        ASSERT_NO_FATAL_FAILURE(exitStoring(sizes));
    }
    // The first start has no stored size: the defaults, 13140 x 7440 twips, are the outer size.
    EXPECT_TRUE(outers.first().endsWith(QStringLiteral(" 876x496"))) << outers.first().toStdString();
    EXPECT_EQ(sizes.first().toStdString(), "13140x7440");
    for (int run = 1; run < 10; ++run) {
        EXPECT_EQ(outers[run].toStdString(), outers.first().toStdString()) << "run " << run;
        EXPECT_EQ(sizes[run].toStdString(), sizes.first().toStdString()) << "run " << run;
    }
}

// The size kept at exit is the window's normal size, whatever state it exits in: a maximised
// window has a thinner frame, a minimised one none on the screen, and neither may be taken for
// the normal frame. Several starts and exits in each state leave the size as it was.
TEST_F(OnDesktop, AnExitMaximisedOrMinimisedKeepsTheNormalSizeThroughRestarts)
{
    const struct {
        const char* what;
        Qt::WindowState state;
    } cases[] = {{"maximised", Qt::WindowMaximized}, {"minimised", Qt::WindowMinimized}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        QStringList outers;
        QStringList sizes;
        for (int run = 0; run < 4; ++run) {
            ASSERT_NO_FATAL_FAILURE(startFramed(run));
            const QRect normal = framed();
            outers << QStringLiteral("%1x%2").arg(normal.width()).arg(normal.height());
            frmMain->setWindowState(c.state);
            ASSERT_TRUE(QTest::qWaitFor([&] { return frmMain->windowState() & c.state; }, 5000)) << "run " << run;
            if (c.state == Qt::WindowMaximized) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return framed().size() != normal.size(); }, 5000)) << "run " << run;
            }
            QTest::qWait(300);  // the desktop's frame of the new state
            ASSERT_NO_FATAL_FAILURE(exitStoring(sizes));
        }
        EXPECT_EQ(outers.first().toStdString(), "876x496");
        EXPECT_EQ(sizes.first().toStdString(), "13140x7440");
        for (int run = 1; run < outers.size(); ++run) {
            EXPECT_EQ(outers[run].toStdString(), outers.first().toStdString()) << "run " << run;
            EXPECT_EQ(sizes[run].toStdString(), sizes.first().toStdString()) << "run " << run;
        }
    }
}

TEST_F(OnDesktop, AStoredSizeLargerThanTheScreenIsFittedToItsFreeArea)
{
    RegistryRoutines reg;
    reg.hkey(platform::HKEY_LOCAL_MACHINE);
    reg.KeyRoot(SettingsKeyRoot());
    reg.Subkey(QStringLiteral("General"));
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("lWidth"), QStringLiteral("200000"), platform::REG_SZ));
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("lHeight"), QStringLiteral("200000"), platform::REG_SZ));
    platform::resetRegistryHives();
    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
        ASSERT_TRUE(QTest::qWaitFor(framedAndSettled, 10000));
        const QRect screen = frmMain->windowHandle()->screen()->availableGeometry();
        const QRect outer = framed();
        // Frame and title bar on the screen, inside its free area.
        EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                             << outer.height() << " on " << screen.width() << "x" << screen.height();
        EXPECT_GE(outer.top(), screen.top());
        frmMain->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
        // What is written back is what the window had, not the stored size.
        EXPECT_LE(stored(QStringLiteral("lWidth")).toInt(), screen.width() * 15);
        EXPECT_LE(stored(QStringLiteral("lHeight")).toInt(), screen.height() * 15);
        forms::unloadAll();
    }
}

TEST_F(OnDesktop, AfterATrayStartTheFirstTrayClickShowsTheWindow)
{
    FakeDesktop tray(true);
    MainStartupWindows windows;
    ASSERT_TRUE(Main(windows, {QStringLiteral("-st")}));
    QTest::qWait(500);  // whatever the window manager answers to the show, minimise and hide
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_TRUE(frmMain->m_bInTray);
    EXPECT_EQ(frmMain->TrayOpenCaption().toStdString(), "Show");

    frmMain->cSysTray1_TrayClick(1);  // a left click on the icon
    EXPECT_TRUE(QTest::qWaitFor([] { return frmMain->windowHandle() && frmMain->windowHandle()->isExposed(); }, 5000));
    QTest::qWait(300);
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(frmMain->isMinimized());
    EXPECT_TRUE(frmMain->windowHandle()->isExposed());
    EXPECT_FALSE(frmMain->m_bInTray);
    EXPECT_EQ(frmMain->TrayOpenCaption().toStdString(), "Hide");
    // Shown for the first time, it takes the restored outer size (the defaults) with its frame.
    EXPECT_TRUE(QTest::qWaitFor(framedAndSettled, 5000));
    EXPECT_EQ(framed().size(), QSize(876, 496));

    // And the next click puts it back.
    frmMain->cSysTray1_TrayClick(1);
    EXPECT_TRUE(QTest::qWaitFor([] { return !frmMain->windowHandle()->isExposed(); }, 5000));
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_TRUE(frmMain->m_bInTray);
}

// What xprop reports of one property of a window, or of the root window when id is empty.
QString xprop(const QString& id, const QString& property)
{
    QProcess p;
    QStringList args = id.isEmpty() ? QStringList{QStringLiteral("-root")} : QStringList{QStringLiteral("-id"), id};
    p.start(QStringLiteral("xprop"), args << property);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The WM_STATE ("Normal", "Iconic") of the program's normal window titled "Quillmere 1.2",
// once it has one.
QString mainWindowState(qint64 pid)
{
    static const QRegularExpression ids(QStringLiteral("0x[0-9a-f]+"));
    const QString clients = xprop(QString(), QStringLiteral("_NET_CLIENT_LIST"));
    for (auto it = ids.globalMatch(clients); it.hasNext();) {
        const QString id = it.next().captured();
        if (!xprop(id, QStringLiteral("_NET_WM_PID")).endsWith(QStringLiteral("= ") + QString::number(pid)))
            continue;
        if (!xprop(id, QStringLiteral("WM_NAME")).contains(QStringLiteral("\"Quillmere 1.2\""))
            || !xprop(id, QStringLiteral("_NET_WM_WINDOW_TYPE")).contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")))
            continue;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("window state: (\\w+)")).match(xprop(id, QStringLiteral("WM_STATE")));
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

// Starts the program itself with the arguments and reports how its main window ends up: the
// state it rests in once it is the expected one and has held for a second, else the last one
// seen after 15 seconds. A state the window passes through is not the one it rests in: on a
// loaded machine a build may take more than a second to minimise a window it mapped.
QString programWindowState(const QStringList& arguments, const QString& expected)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QM_PROGRAM_PATH), arguments);
    if (!program.waitForStarted(5000))
        return QStringLiteral("<not started>");
    QString state;
    // A window that never appears leaves the state empty, which the callers' checks report.
    (void)QTest::qWaitFor([&] { return !(state = mainWindowState(program.processId())).isEmpty(); }, 15000);
    QElapsedTimer held, total;
    held.start();
    total.start();
    // A reading that finds no window while the program runs is a moment between two of the
    // window manager's updates (on a loaded machine the properties read may change under us),
    // not an answer.
    while (!state.isEmpty() && !(state == expected && held.elapsed() >= 1000) && total.elapsed() < 15000) {
        QTest::qWait(100);
        if (program.state() != QProcess::Running) {
            state.clear();
            break;
        }
        const QString now = mainWindowState(program.processId());
        if (!now.isEmpty() && now != state) {
            state = now;
            held.restart();
        }
    }
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return state.isEmpty() ? QStringLiteral("<no window>") : state;
}

// The client window of the program `pid` whose WM_NAME is `title` (a normal or a dialog
// window), or "" while there is none.
QString programWindow(qint64 pid, const QString& title)
{
    static const QRegularExpression ids(QStringLiteral("0x[0-9a-f]+"));
    const QString clients = xprop(QString(), QStringLiteral("_NET_CLIENT_LIST"));
    for (auto it = ids.globalMatch(clients); it.hasNext();) {
        const QString id = it.next().captured();
        if (xprop(id, QStringLiteral("_NET_WM_PID")).endsWith(QStringLiteral("= ") + QString::number(pid)) &&
            xprop(id, QStringLiteral("WM_NAME")).contains(QLatin1Char('"') + title + QLatin1Char('"')))
            return id;
    }
    return {};
}

// Where a window is on the screen, as xwininfo tells it (its client area, without the frame).
QRect onScreen(const QString& id)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    p.waitForFinished(5000);
    const QString info = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto number = [&info](const char* label) {
        const QRegularExpressionMatch m = QRegularExpression(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -100000;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

// "quillmere -addfiles" opens its dialog over the main window, centred on it as every other
// dialog of the window is, not in the screen's corner where the window was before the desktop
// placed it.
TEST_F(OnDesktop, TheAddFilesSwitchOpensItsDialogOverTheMainWindow)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QM_PROGRAM_PATH), {QStringLiteral("-addfiles")});
    ASSERT_TRUE(program.waitForStarted(5000));
    QString dialog;
    QString main;
    const bool both = QTest::qWaitFor(
        [&] {
            dialog = programWindow(program.processId(), QStringLiteral("Add audio files"));
            main = programWindow(program.processId(), QStringLiteral("Quillmere 1.2"));
            return !dialog.isEmpty() && !main.isEmpty();
        },
        15000);
    QRect dialogAt;
    QRect mainAt;
    if (both) {
        QTest::qWait(1000);  // the desktop's placing settles
        dialogAt = onScreen(dialog);
        mainAt = onScreen(main);
    }
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(both) << "dialog " << dialog.toStdString() << ", main window " << main.toStdString();
    const auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); };
    SCOPED_TRACE("dialog at " + text(dialogAt) + ", main window at " + text(mainAt));
    // The first start puts the main window away from the corner: a dialog there is not over it.
    ASSERT_GT(mainAt.x() + mainAt.y(), 20);
    const QPoint offCentre = dialogAt.center() - mainAt.center();
    EXPECT_LE(std::abs(offCentre.x()), 40);
    // A dialog taller than the window keeps its title bar on the screen, below the window's top.
    EXPECT_LE(std::abs(offCentre.y()), std::max(40, (dialogAt.height() - mainAt.height()) / 2 + 40));
}

TEST_F(OnDesktop, OnlyAWholeCommandLineOfTrayStartMinimisesTheProgram)
{
    // This desktop has no notification area, so a start for the tray leaves the window
    // minimised (iconic) where the user can still reach it; any other line shows it.
    ASSERT_FALSE(xprop(QString(), QStringLiteral("_NET_SUPPORTING_WM_CHECK")).isEmpty());
    const struct {
        QStringList line;
        const char* state;
    } cases[] = {
        {{QStringLiteral("-st")}, "Iconic"},
        // Switches the toolkit takes for itself still belong to the line the user gave.
        {{QStringLiteral("-st"), QStringLiteral("-reverse")}, "Normal"},
        {{QStringLiteral("-reverse"), QStringLiteral("-st")}, "Normal"},
        {{}, "Normal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programWindowState(c.line, QLatin1String(c.state)).toStdString(), c.state) << qPrintable(c.line.join(u' '));
}

}  // namespace
