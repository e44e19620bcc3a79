// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/FrmTurnOff.h"
#include "foundation/WindowLinks.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlShutDown.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/FakePower.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace {

class TurnOffTest : public testing::Test {
protected:
    // ClearShutDownError drops any error left by an earlier test. The link counts unloads of the
    // main window, which follow only an accepted power-off or reboot in these tests.
    void SetUp() override
    {
        InitProductConfig();
        ClearShutDownError();
        g_unloadMainLink = [this] { ++mainUnloads; };
    }
    // Unhooked because the lambda captures this fixture, which is gone after the test.
    void TearDown() override { g_unloadMainLink = nullptr; }

    // The fake counts privilege checks, power-offs and reboots. Its answers come from canAnswer
    // and actAnswer, and it can hold the power-off answer until releaseAct.
    FakePower power;
    FakeMessageBox boxes;
    int mainUnloads = 0;
};

TEST_F(TurnOffTest, CountsThirtyOneLabelsAndPowersOffOnceAtZero)
{
    FrmTurnOff* form = g_frmTurnOff.get();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Turn Off Computer"));
    EXPECT_EQ(form->lblApplInfo->text(), QStringLiteral("Quillmere 1.2"));
    // StartShutDown(30) shows "30" at once. Each Timer1_Timer call lowers the count by one, so 31
    // labels from 30 down to 0 are expected.
    form->StartShutDown(30);
    QStringList labels{form->lblSecToShutDown->text()};
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    // The loop ends when the window unloads itself after zero. The cap of 40 labels stops a
    // count-down that never ends.
    while (g_frmTurnOff.loaded() == form && labels.size() < 40) {
        EXPECT_EQ(power.powerOffCalls, 0);
        form->Timer1_Timer();
        labels << form->lblSecToShutDown->text();
    }
    QStringList expected;
    for (int s = 30; s >= 0; --s)
        expected << QString::number(s);
    EXPECT_EQ(labels, expected);
    // The power-off answer arrives through the event loop, so the unload of main is awaited
    // instead of checked right after the last tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainUnloads > 0; }, 3000));
    EXPECT_EQ(power.canCalls, 1);
    EXPECT_EQ(power.powerOffCalls, 1);
    EXPECT_EQ(mainUnloads, 1);
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(TurnOffTest, TheTimerDrivesTheCountDown)
{
    FrmTurnOff* form = g_frmTurnOff.get();
    form->StartShutDown(1);
    EXPECT_EQ(form->lblSecToShutDown->text(), QStringLiteral("1"));
    // Timer1 runs for real at 1000 ms, so a count of 1 reaches zero well within the 3000 ms wait.
    // The extra 50 ms gives a second power-off a chance to show in the count.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainUnloads > 0; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(power.powerOffCalls, 1);
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
}

TEST_F(TurnOffTest, ZeroShutsDownAtOnceAndShowTurnOffDialogDoesNotBlock)
{
    // ShowTurnOffDialog returns at once, so the shutdown at zero happens only during the wait that
    // follows.
    ShowTurnOffDialog(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainUnloads > 0; }, 3000));
    EXPECT_EQ(power.powerOffCalls, 1);
    EXPECT_EQ(mainUnloads, 1);
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
}

// The columns of a label's drawn text in its window: from its leftmost to its rightmost inked
// column, as the label paints itself.
std::pair<int, int> inkColumns(QLabel* label)
{
    // Scans the painted label column by column from the left. The first pixel whose lightness
    // differs from the background by more than 60 marks that column as inked, and break moves on
    // to the next column.
    const QImage image = label->grab().toImage();
    const QColor back = label->palette().color(label->backgroundRole());
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.lightness() - back.lightness()) > 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    // The grabbed image is in device pixels. Dividing by the device pixel ratio, taken as an
    // integer and at least 1, maps columns back to window coordinates, offset by the label's x.
    const int dpr = std::max(1, static_cast<int>(label->devicePixelRatioF()));
    return {label->x() + first / dpr, label->x() + last / dpr};
}

// "Computer will shutdown in", the number, "Seconds": as drawn, each part stands clear of the
// next, whole inside the window, at every count shown. QM_SCREENSHOT_DIR names a folder for a
// picture of the window at each count.
TEST_F(TurnOffTest, TheSentenceReadsWholeAtEveryCount)
{
    FrmTurnOff* form = g_frmTurnOff.get();
    form->StartShutDown(30);
    // With Timer1 stopped, every count shown here comes from the test's own Timer1_Timer calls.
    form->Timer1->stop();  // the test shows the counts itself
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // Ticks until the label shows the wanted count, but stops once lSecondsLeft falls below it, so
    // a count the form skips cannot loop forever.
    const auto step = [&](long count) {
        while (form->lSecondsLeft >= count && form->lblSecToShutDown->text() != QString::number(count))
            form->Timer1_Timer();
    };
    // The pairs 30/29 and 10/9 cover the change from two digits to one, and 1 is the last count
    // before zero.
    for (const long count : {30L, 29L, 10L, 9L, 1L}) {
        step(count);
        ASSERT_EQ(form->lblSecToShutDown->text(), QString::number(count));
        QCoreApplication::processEvents();
        QLabel* const parts[] = {form->lblStatus, form->lblSecToShutDown, form->lblSeconds};
        // Starting at -1 means the first label only has to begin about half a blank's width from
        // the window's left edge.
        int previousRight = -1;
        for (QLabel* part : parts) {
            const QFontMetrics fm(part->font());
            // Each label must be at least as wide as its text in its own font and lie wholly
            // inside the window.
            EXPECT_GE(part->width(), fm.horizontalAdvance(part->text())) << count << " " << qPrintable(part->text());
            EXPECT_TRUE(form->rect().contains(part->geometry())) << count << " " << qPrintable(part->text());
            const auto [left, right] = inkColumns(part);
            ASSERT_GE(left, 0) << count << " nothing drawn of " << qPrintable(part->text());
            // At least a blank's width of nothing between the words.
            EXPECT_GE(left - previousRight, fm.horizontalAdvance(QLatin1Char(' ')) / 2)
                << count << " " << qPrintable(part->text()) << " begins at " << left << ", the part before ends at "
                << previousRight;
            previousRight = right;
        }
        const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!pictures.isEmpty())
            form->grab().save(pictures + QStringLiteral("/turn-off-%1.png").arg(count));
        // On one line.
        EXPECT_LT(std::abs(form->lblSecToShutDown->geometry().center().y() - form->lblStatus->geometry().center().y()), 4)
            << count;
    }
    // Cancelling before zero leaves the power-off count at 0.
    form->cmdCancel->click();
    EXPECT_EQ(power.powerOffCalls, 0);
}

TEST_F(TurnOffTest, CancelStopsEverything)
{
    // Queued before ShowTurnOffDialog, so it runs once the dialog is up. It checks the window is
    // visible, takes one tick, then cancels.
    QTimer::singleShot(0, [] {
        FrmTurnOff* form = g_frmTurnOff.loaded();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        form->Timer1_Timer();
        form->cmdCancel->click();
    });
    ShowTurnOffDialog(30);
    // The short wait lets the cancel's unload run. No privilege check, power-off or unload of main
    // may have happened.
    QTest::qWait(20);
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
    EXPECT_EQ(power.canCalls, 0);
    EXPECT_EQ(power.powerOffCalls, 0);
    EXPECT_EQ(mainUnloads, 0);
}

TEST_F(TurnOffTest, ClosingTheWindowCancels)
{
    FrmTurnOff* form = g_frmTurnOff.get();
    form->StartShutDown(30);
    form->show();
    form->close();
    QTest::qWait(20);
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
    EXPECT_EQ(power.powerOffCalls, 0);
}

TEST_F(TurnOffTest, ShutdownNowSkipsTheRest)
{
    FrmTurnOff* form = g_frmTurnOff.get();
    form->StartShutDown(30);
    // Turn off now skips the 30 remaining seconds and goes straight to the power-off.
    form->cmdTurnOffNow->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainUnloads > 0; }, 3000));
    EXPECT_EQ(power.powerOffCalls, 1);
    EXPECT_EQ(mainUnloads, 1);
}

TEST_F(TurnOffTest, TheAnswerIsAwaitedWithoutBlockingAndActedOnWhenItComes)
{
    // The session manager holds the request while the user types a password: the count-down
    // window goes at once, the program keeps handling events, and nothing is decided yet.
    power.holdAct = true;
    FrmTurnOff* form = g_frmTurnOff.get();
    form->StartShutDown(30);
    form->cmdTurnOffNow->click();
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
    bool ticked = false;
    // Both the single shot and the power-off call must happen while the answer is held, which
    // shows the event loop keeps running.
    QTimer::singleShot(10, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked && power.powerOffCalls == 1; }, 3000));
    QTest::qWait(50);
    // While the answer is held nothing is decided: no unload of main and no message.
    EXPECT_EQ(mainUnloads, 0);
    EXPECT_TRUE(boxes.shown.isEmpty());

    power.releaseAct();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainUnloads == 1; }, 3000));
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A refusal that comes late is reported when it comes.
    power.actAnswer = {platform::PowerAnswer::Denied, QStringLiteral("Interactive authentication required.")};
    // The denial set above is given only at release. Until then no message appears, and afterwards
    // main stays at a single unload. The message joins the fake's reason with an error number.
    g_frmTurnOff->StartShutDown(0);
    QTest::qWait(50);
    EXPECT_TRUE(boxes.shown.isEmpty());
    power.releaseAct();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.isEmpty(); }, 3000));
    EXPECT_EQ(mainUnloads, 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("ShutdownSystem failed: Interactive authentication required. (-2147219925)"));
}

TEST_F(TurnOffTest, ARefusalIsReportedAndTheProgramKeepsRunning)
{
    // With the privilege check denied, the power-off is never attempted. The message joins a fixed
    // text, the fake's reason in brackets, and an error number.
    power.canAnswer = {platform::PowerAnswer::Denied, QStringLiteral("no")};
    FrmTurnOff* form = g_frmTurnOff.get();
    form->StartShutDown(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.isEmpty(); }, 3000));
    EXPECT_EQ(power.powerOffCalls, 0);  // no attempt without the privilege
    EXPECT_EQ(mainUnloads, 0);
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt,
              QStringLiteral("Can't enable shutdown: You do not have the privileges to shutdown this system. [no] (-2147219922)"));

    power.canAnswer = {platform::PowerAnswer::Ok, QStringLiteral("yes")};
    power.actAnswer = {platform::PowerAnswer::Denied, QStringLiteral("Interactive authentication required.")};
    // The check now passes but the act is denied. The power-off is attempted once, the refusal is
    // reported, and main stays loaded.
    g_frmTurnOff->cmdTurnOffNow->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() == 2; }, 3000));
    EXPECT_EQ(power.powerOffCalls, 1);
    EXPECT_EQ(mainUnloads, 0);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].prompt,
              QStringLiteral("ShutdownSystem failed: Interactive authentication required. (-2147219925)"));
}

// Runs ShutdownSystem and waits for its answer, which never comes inside the call.
bool shutdownAnswer(long flags)
{
    // An optional tells "no answer yet" apart from an answer of false.
    std::optional<bool> answer;
    ShutdownSystem(flags, [&](bool accepted) { answer = accepted; });
    // The callback never runs inside ShutdownSystem itself, so there is no value until the event
    // loop delivers it.
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 3000));
    return answer.value_or(false);
}

TEST_F(TurnOffTest, ShutdownSystemRecordsNumberedErrors)
{
    // Both 32 and -1 are rejected before any privilege check, as canCalls staying 0 shows. Each
    // records the same number, a description ending in the flags, and a source ending
    // ".mShutDown".
    for (long flags : {32L, -1L}) {
        ClearShutDownError();
        EXPECT_FALSE(shutdownAnswer(flags));
        ASSERT_TRUE(ShutDownError().has_value());
        EXPECT_EQ(ShutDownError()->number(), -2147219921);
        EXPECT_EQ(ShutDownError()->description(), QStringLiteral("Invalid parameter to ShutdownSystem: ") + QString::number(flags));
        EXPECT_TRUE(ShutDownError()->source().endsWith(QStringLiteral(".mShutDown")));
    }
    EXPECT_EQ(power.canCalls, 0);

    ClearShutDownError();
    // An unavailable privilege check records its own number, and no power-off is tried.
    power.canAnswer = {platform::PowerAnswer::Unavailable, QStringLiteral("no bus")};
    EXPECT_FALSE(shutdownAnswer(EWX_SHUTDOWN));
    EXPECT_EQ(ShutDownError()->number(), -2147219924);
    EXPECT_EQ(power.powerOffCalls, 0);

    ClearShutDownError();
    power.canAnswer = {platform::PowerAnswer::Ok, QStringLiteral("challenge")};
    // An accepted check clears the way with no error recorded. EWX_REBOOT leads to a reboot, not a
    // second power-off.
    EXPECT_TRUE(shutdownAnswer(EWX_SHUTDOWN));
    EXPECT_FALSE(ShutDownError().has_value());
    EXPECT_TRUE(shutdownAnswer(EWX_REBOOT));
    EXPECT_EQ(power.powerOffCalls, 1);
    EXPECT_EQ(power.rebootCalls, 1);
}

TEST(ShutDownGuard, TheRealBackendRefusesUnderTheTestGuard)
{
    // This test uses no FakePower, so the refusal comes from the real backend under the guard
    // variable. It records the same number as the denied privilege check above.
    ASSERT_TRUE(qEnvironmentVariableIsSet("QUILLMERE_FORBID_POWEROFF"));
    ClearShutDownError();
    EXPECT_FALSE(shutdownAnswer(EWX_SHUTDOWN));
    ASSERT_TRUE(ShutDownError().has_value());
    EXPECT_EQ(ShutDownError()->number(), -2147219922);
}

}  // namespace
