// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "foundation/mdlMain.h"
#include "foundation/mdlModes.h"
#include "mainwindow/FrmMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "recording/FrmMicRecorder.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/support/PulseServer.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// The program's own start-up windows, with the recorder switched on in the product profile
// (off in this build) once start-up has set the profile and before the menus are made.
class RecorderProfileStartup final : public StartupWindows {
public:
    void LoadOptions() override { real.LoadOptions(); }
    void LoadAudioProp() override { real.LoadAudioProp(); }
    void LoadMain() override
    {
        g_lAppIncMicRec = 1;
        real.LoadMain();
    }
    void ShowMain() override { real.ShowMain(); }
    void ShowMainInTray() override { real.ShowMainInTray(); }
    void ShowMainMinimised() override { real.ShowMainMinimised(); }
    void RunStartupSwitches(const QString& commandLine) override { real.RunStartupSwitches(commandLine); }

private:
    MainStartupWindows real;
};

// A test of the recorder through the program's commands on the suite's private sound server;
// the recorder's switch in the product profile is put back off after each test.
class RecorderOnServer : public CommandsFixture {
protected:
    void SetUp() override
    {
        QString error;
        server = PulseServer::Shared(&error);
        ASSERT_TRUE(server) << qPrintable(error);
        CommandsFixture::SetUp();
    }
    void TearDown() override
    {
        CommandsFixture::TearDown();
        g_lAppIncMicRec = 0;
    }
    PulseServer* server = nullptr;
};

// Opens the recorder through the program's start-up and its Audio Recorder command, and runs
// `scenario` once the recorder is shown; the recorder is closed after it. False when the
// recorder never showed.
inline bool withRecorder(const std::function<void(FrmMicRecorder*)>& scenario)
{
    RecorderProfileStartup windows;
    EXPECT_TRUE(Main(windows, {}));
    FrmMain* f = frmMain.loaded();
    if (!f)
        return false;
    bool ran = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        FrmMicRecorder* w = g_frmMicRecorder.loaded();
        if (!w || !w->isVisible() || ran)
            return;
        watcher.stop();
        ran = true;
        scenario(w);
        if (g_frmMicRecorder.isLoaded())
            g_frmMicRecorder->cmdExit->click();
    });
    watcher.start();
    f->RunCommand(QStringLiteral("Audio Recorder"));
    return ran;
}
