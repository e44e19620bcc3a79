// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/FrmSplash.h"
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlMain.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlWindowUtils.h"
#include "platform/Desktop.h"
#include "platform/RegistryHive.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Records what start-up asks of the long-lived windows, with the splash status at each step.
class RecordingWindows : public StartupWindows {
public:
    // Each call is recorded in order. The three Load steps carry, in brackets, the splash status
    // shown at that moment; the three Show steps do not. A test can therefore check both the order
    // of the calls and the status the splash displayed at each one.
    QStringList calls;
    void LoadOptions() override { record(QStringLiteral("LoadOptions")); }
    void LoadAudioProp() override { record(QStringLiteral("LoadAudioProp")); }
    void LoadMain() override { record(QStringLiteral("LoadMain")); }
    void ShowMain() override { calls << QStringLiteral("ShowMain"); }
    void ShowMainInTray() override { calls << QStringLiteral("ShowMainInTray"); }
    void ShowMainMinimised() override { calls << QStringLiteral("ShowMainMinimised"); }

private:
    // Reads the status label only while the splash is loaded. A splash closed early, as in the
    // double-click test, is recorded as "<no splash>" instead of an old status.
    void record(const QString& what)
    {
        const QString status = g_frmSplash.isLoaded() ? g_frmSplash->lblStat->text() : QStringLiteral("<no splash>");
        calls << what + QStringLiteral(" [") + status + QLatin1Char(']');
    }
};

// Runs InitProductConfig first so SettingsKeyRoot has its value, then creates one section under
// that root in the HKEY_LOCAL_MACHINE hive. CreateKey must answer "0". Being an ASSERT inside a
// void helper, a failure returns from this helper only, and the calling test goes on.
void makeSettingsKey(const QString& section)
{
    InitProductConfig();
    RegistryRoutines reg;
    reg.hkey(platform::HKEY_LOCAL_MACHINE);
    reg.KeyRoot(SettingsKeyRoot());
    ASSERT_EQ(reg.CreateKey(section), QStringLiteral("0"));
}

class StartupTest : public testing::Test {
protected:
    // Empty user folders, fresh registry hives and a cleared splash flag mean that a key made or a
    // splash shown by one test never reaches the next.
    void SetUp() override
    {
        testenv::wipeUserFolders();
        platform::resetRegistryHives();
        g_bSplashShown = false;
    }
};

}  // namespace

// Each argument list is first turned into text by CommandLineText, and the switch is judged on
// that text. Only the single argument "-st" gives true. A trailing blank, upper case, an extra
// argument after it, or another switch alone all give false.
TEST(StartupSwitch, OnlyTheExactSwitchStartsInTheTray)
{
    struct Case {
        QStringList args;
        bool tray;
    };
    const QList<Case> cases = {
        {{QStringLiteral("-st")}, true},
        {{}, false},
        {{QStringLiteral("-st ")}, false},
        {{QStringLiteral("-ST")}, false},
        {{QStringLiteral("-st"), QStringLiteral("-addfiles")}, false},
        {{QStringLiteral("-addfiles")}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTrayStart(CommandLineText(c.args)), c.tray) << CommandLineText(c.args).toStdString();
}

TEST_F(StartupTest, MissingSettingsKeyShowsOneMessageAndLoadsNothing)
{
    const QString file = platform::settingsFolder() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg");
    // The first pass has no settings file at all. The second has a file holding only an "Events"
    // section, and it must fail the same way, naming the missing General key instead.
    for (const QString& presentSection : {QString(), QStringLiteral("Events")}) {
        if (!presentSection.isEmpty())
            makeSettingsKey(presentSection);  // the product key without "General" is no better
        FakeMessageBox box;
        RecordingWindows windows;
        // Main gives up before any window is loaded and before a splash is created.
        EXPECT_FALSE(Main(windows, {}));
        EXPECT_TRUE(windows.calls.isEmpty());
        EXPECT_FALSE(g_frmSplash.isLoaded());
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_EQ(box.shown[0].title, QStringLiteral("Quillmere"));
        EXPECT_EQ(box.shown[0].style, platform::vbInformation);
        // The program's message, then which file and why.
        const QString why = presentSection.isEmpty()
            ? QStringLiteral("does not exist")
            : QStringLiteral("holds no key 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlecote\\Quillmere\\General'");
        // The prompt is built from the fixed program message, the settings file path in quotes,
        // the reason chosen above, and a closing full stop.
        EXPECT_EQ(box.shown[0].prompt,
                  QStringLiteral("This program cannot run, please reinstall the software or connect to the sofrware "
                                 "aurhor.\r\n\r\nThe main reistry key doesn't existed.\r\n\r\nThe settings file '") +
                      file + QStringLiteral("' ") + why + QLatin1Char('.'));
    }
}

TEST_F(StartupTest, LoadsTheWindowsInOrderBehindTheSplash)
{
    makeSettingsKey(QStringLiteral("General"));
    FakeMessageBox box;
    RecordingWindows windows;
    ASSERT_TRUE(Main(windows, {}));
    // Each Load step runs while the splash shows the status for that step, so the status is set
    // before the matching call. ShowMain comes last, and the splash is gone once Main returns.
    EXPECT_EQ(windows.calls, (QStringList{QStringLiteral("LoadOptions [Loading options...]"),
                                          QStringLiteral("LoadAudioProp [Loading audio properties...]"),
                                          QStringLiteral("LoadMain [Loading GUI...]"), QStringLiteral("ShowMain")}));
    EXPECT_FALSE(g_frmSplash.isLoaded());
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_EQ(platform::appTitle(), QStringLiteral("Quillmere 1.2"));
}

TEST_F(StartupTest, TraySwitchParksTheWindowOnlyWhereATrayExists)
{
    makeSettingsKey(QStringLiteral("General"));
    // FakeDesktop decides whether a system tray exists. With "-st", the last call is
    // ShowMainInTray when there is a tray and ShowMainMinimised when there is none.
    for (const bool tray : {true, false}) {
        FakeDesktop desktop(tray);
        RecordingWindows windows;
        ASSERT_TRUE(Main(windows, {QStringLiteral("-st")}));
        EXPECT_EQ(windows.calls.last(), tray ? QStringLiteral("ShowMainInTray") : QStringLiteral("ShowMainMinimised"));
    }
}

TEST_F(StartupTest, DoubleClickDuringTheFadeClosesTheSplashAndStartUpGoesOn)
{
    makeSettingsKey(QStringLiteral("General"));
    bool clicked = false;
    // Polls from inside the fade, which lets events run between its steps.
    QTimer poll;
    // The timer fires only when events are processed, which the fade allows between its steps. It
    // waits until at least three fade steps have run so the double-click lands mid-fade. It then
    // stops itself so the click is sent only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        FrmSplash* splash = g_frmSplash.loaded();
        if (!splash || splash->fadeSteps().size() < 3)
            return;
        poll.stop();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(splash, &dbl);
        clicked = true;
    });
    poll.start(0);
    RecordingWindows windows;
    ASSERT_TRUE(Main(windows, {}));
    EXPECT_TRUE(clicked);
    // Every Load step sees no splash, because the double-click unloaded it before options were
    // loaded. Start-up still reaches ShowMain.
    EXPECT_EQ(windows.calls, (QStringList{QStringLiteral("LoadOptions [<no splash>]"),
                                          QStringLiteral("LoadAudioProp [<no splash>]"),
                                          QStringLiteral("LoadMain [<no splash>]"), QStringLiteral("ShowMain")}));
}

TEST_F(StartupTest, SplashFadesInFromClearToFullyOpaque)
{
    InitProductConfig();
    FrmSplash* splash = g_frmSplash.get();
    EXPECT_TRUE(IsLayered(splash));
    // The alpha is already 0 before FadeIn runs.
    EXPECT_EQ(LayeredAlpha(splash), 0);  // invisible until the fade starts
    EXPECT_EQ(splash->lblAppTitle->text(), QStringLiteral("Quillmere 1.2"));
    EXPECT_EQ(splash->lblVersion->text(), QStringLiteral("Version 1.2.0"));
    EXPECT_EQ(splash->lblStat->text(), QStringLiteral("Loading..."));
    EXPECT_EQ(splash->size(), QSize(268, 83));
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);

    splash->FadeIn();
    // The expected steps are 0, 10, and so on up to 250 (26 values), then a final 255: 27 alphas
    // in all. The fade ends fully opaque even though 255 is not a multiple of 10.
    QList<int> expected;
    for (int a = 0; a <= 250; a += 10)
        expected << a;
    expected << 255;
    EXPECT_EQ(splash->fadeSteps(), expected);
    EXPECT_EQ(LayeredAlpha(splash), 255);
}
