// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A take of no sound (the input gives not one sample) ended by Stop or by Add, through the
// recorder the program's start-up opens on the private sound server: the file that stood at the
// name stays as it was, nothing is made where none stood, no part file is left, and the user is
// told that nothing was recorded.
#include "foundation/mdlMain.h"
#include "mainwindow/FrmMain.h"
#include "recording/FrmMicRecorder.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/sound/RecorderStartup.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/sound/Takes.h"
#include "tests/support/PulseServer.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class SoundlessTake : public RecorderOnServer {};

TEST_F(SoundlessTake, StopOrAddKeepsTheFileThatStoodAndSaysNothingWasRecorded)
{
    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    FrmMain* f = frmMain.loaded();
    ASSERT_TRUE(f);
    waitIdle(f);
    std::unique_ptr<cWave> probe = CreateWave();
    const long device = takes::deviceNumber(*probe, cWave::KindInput, PulseServer::kPipeSource);
    ASSERT_GE(device, 0);

    enum class End { Stop, Add };
    const struct {
        const char* what;
        bool earlier;  // a take of 22,050 frames stands at the name
        End end;
        const char* told;
    } cases[] = {
        {"Stop over an earlier take", true, End::Stop, ", and the file is left as it was."},
        {"Stop where nothing stood", false, End::Stop, ", so no file was made."},
        {"Add over an earlier take", true, End::Add, ", and the file is left as it was."},
    };
    const QByteArray earlier = soundfx::wavHeader(PulseServer::kRate, 2, 16, 22050 * 4) + soundfx::countingPcm(22050);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = server->folder() + QStringLiteral("/soundless-%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString take = dir + QStringLiteral("/take.wav");
        if (c.earlier) {
            ASSERT_TRUE(soundfx::writeFile(take, earlier));
        }
        box.shown.clear();
        box.answer(platform::vbYes);  // to the question whether to record over the earlier take
        const long rowsBefore = f->cGrid1->Rows();

        enum { Open, Recording, Ending, Ended } state = Open;
        QElapsedTimer since;
        QString log;
        bool openAfterwards = false;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            FrmMicRecorder* w = g_frmMicRecorder.loaded();
            if (!w || !w->isVisible())
                return;
            switch (state) {
            case Open:
                w->cboDevices->setCurrentIndex(static_cast<int>(device));
                w->txtAudioFile->setText(take);
                w->cmdRecord->click();
                since.start();
                state = Recording;
                break;
            case Recording:
                // Nothing is fed: the input gives no sample at all.
                if (since.elapsed() < 1500)
                    return;
                ASSERT_FALSE(w->cmdRecord->isEnabled()) << "the recording ran";
                (c.end == End::Stop ? w->cmdStopRec : w->cmdAdd)->click();
                state = Ending;
                break;
            case Ending:
                if (!w->cmdRecord->isEnabled())  // until DoneRecord
                    return;
                log = w->txtResults->toPlainText();
                openAfterwards = g_frmMicRecorder.isLoaded();
                state = Ended;
                w->cmdExit->click();
                break;
            case Ended:
                break;
            }
        });
        watcher.start();
        QTimer::singleShot(30000, [] {
            if (g_frmMicRecorder.isLoaded())
                g_frmMicRecorder->cmdExit->click();
        });
        f->RunCommand(QStringLiteral("Audio Recorder"));
        watcher.stop();
        ASSERT_EQ(state, Ended) << qPrintable(prompts().join(QLatin1Char('|')));

        if (c.earlier) {
            QFile file(take);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), earlier) << "the earlier take stays as it was";
        } else {
            EXPECT_FALSE(QFileInfo::exists(take));
        }
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList()) << "no part file is left";

        const QString told = QStringLiteral("Nothing was recorded into '") + take +
                             QStringLiteral("': no sound came from the input") + QLatin1String(c.told);
        ASSERT_FALSE(box.shown.isEmpty());
        EXPECT_EQ(box.shown.last().prompt, told);
        EXPECT_EQ(box.shown.last().style, platform::vbInformation | platform::vbOKOnly);
        EXPECT_EQ(box.shown.size(), c.earlier ? 2 : 1) << qPrintable(prompts().join(QLatin1Char('|')));
        EXPECT_TRUE(log.contains(QStringLiteral(": NothingRecorded .") + told)) << qPrintable(log);
        // An Add that ended the take hands on nothing: not the file that stood there before.
        EXPECT_TRUE(openAfterwards);
        EXPECT_EQ(f->cGrid1->Rows(), rowsBefore);
    }
}

}  // namespace
