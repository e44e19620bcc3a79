// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The child side of the tests that end a recording program from outside: the program started
// through its own start-up, its recorder recording the pipe source into `take`; "recording" is
// printed once the take runs, for the parent to act on. `takesBefore` takes into "earlier-<n>.wav"
// beside it, each stopped with Stop, come first, as a user records again in one session (nothing
// is fed meanwhile, so they hold no sound and leave no file). Returns only if the recorder closed.

#include "components/cWave.h"
#include "foundation/mdlMain.h"
#include "mainwindow/FrmMain.h"
#include "recording/FrmMicRecorder.h"
#include "tests/sound/RecorderStartup.h"
#include "tests/sound/Takes.h"
#include "tests/support/PulseServer.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace takes {

inline void recordInThisProgramUntilEnded(const QString& take, int takesBefore = 0)
{
    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    FrmMain* f = frmMain.loaded();
    ASSERT_TRUE(f);
    QTimer watcher;
    watcher.setInterval(20);
    int started = 0;
    int ticksRecording = 0;
    const auto earlier = [&take](int n) { return QFileInfo(take).dir().filePath(QStringLiteral("earlier-%1.wav").arg(n)); };
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        FrmMicRecorder* w = g_frmMicRecorder.loaded();
        if (!w || !w->isVisible())
            return;
        const bool recording = !w->cmdRecord->isEnabled();
        if (started == 0) {
            std::unique_ptr<cWave> probe = CreateWave();
            const long device = deviceNumber(*probe, cWave::KindInput, PulseServer::kPipeSource);
            if (device >= 0)
                w->cboDevices->setCurrentIndex(static_cast<int>(device));
            w->txtAudioFile->setText(started < takesBefore ? earlier(started + 1) : take);
            w->cmdRecord->click();
            started = 1;
        } else if (started <= takesBefore) {
            // An earlier take runs a moment and is stopped; once it is in place, the next starts.
            if (recording && ++ticksRecording == 10) {
                w->cmdStopRec->click();
            } else if (!recording && ticksRecording >= 10) {
                ticksRecording = 0;
                w->txtAudioFile->setText(started < takesBefore ? earlier(started + 1) : take);
                w->cmdRecord->click();
                ++started;
            }
        } else if (recording) {
            std::fputs("recording\n", stdout);
            std::fflush(stdout);
            watcher.stop();
        }
    });
    watcher.start();
    f->RunCommand(QStringLiteral("Audio Recorder"));
}

}  // namespace takes
