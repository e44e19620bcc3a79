// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The recorder and speech windows on the private sound server: the recorder opened by the
// program's own start-up records what the pipe source is fed and hands it to the items list;
// the speech window's "Say It" marks the words as they are heard.
#include "batchtools/cProgressBar.h"
#include "components/cWave.h"
#include "components/cWaveTTS.h"
#include "foundation/mdlMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "components/cAudioEditor.h"
#include "mainwindow/cToolbar.h"
#include "recording/FrmAudioEditor.h"
#include "recording/FrmMicRecorder.h"
#include "recording/FrmWaveTTS.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/sound/RecorderStartup.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/PulseServer.h"

#include <QAudioDevice>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <functional>

namespace {

// Tests the recorder, its level meter, the speech window and the audio editor's toolbar against
// the suite's private sound server. RecordingOnServer adds a timer that runs a test's step every
// 20 ms while RunCommand blocks inside a command's modal window. The recorder tests drive the
// window through a state enum that advances at most one stage per tick, so each wait is a tick
// that returns early. pipeSourceIndex finds where the fed pipe source sits among input devices,
// and wavData reads back the take the recorder wrote.
class RecordingOnServer : public RecorderOnServer {
protected:
    void TearDown() override
    {
        // The timer goes first, so no tick runs a step after the test body whose locals it
        // captures by reference has returned.
        watcher.reset();
        RecorderOnServer::TearDown();
        // SayItMarksEachWordAsItIsHeardThenTheWholeText switches the speech window on; it is put
        // back off here, as the base does for the recorder's switch.
        g_lAppIncTTS = 0;
    }
    // Runs `step` every 20 ms while a command's modal window is open.
    void watch(std::function<void()> step)
    {
        // Each call replaces the previous timer, so only one step is watched at a time.
        watcher = std::make_unique<QTimer>();
        watcher->setInterval(20);
        QObject::connect(watcher.get(), &QTimer::timeout, step);
        watcher->start();
    }
    std::unique_ptr<QTimer> watcher;
};

// The position in the recorder's device list of the pipe source the test feeds.
int pipeSourceIndex()
{
    std::unique_ptr<cWave> probe = CreateWave();
    const long n = probe->GetDeviceCount(cWave::KindInput);
    for (long i = 0; i < n; ++i) {
        cWave::WaveDeviceCaps caps;
        long index = i;
        // A device matches on its id equal to the pipe source's name; a nonzero return from
        // GetDeviceCaps skips that device.
        if (probe->GetDeviceCaps(index, caps, cWave::KindInput) == 0 && caps.szId == QLatin1String(PulseServer::kPipeSource))
            return static_cast<int>(i);
    }
    // -1 when the server offers no pipe source; the tests assert a non-negative index.
    return -1;
}

QByteArray wavData(const QString& path, int* rate, int* channels, int* bits)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    // Only the plain 44-byte header is read, with the "data" chunk id at offset 36 and no other
    // chunk before it; anything else returns empty and leaves the outputs unset, which is why the
    // caller starts them at 0.
    if (b.size() < 44 || b.mid(36, 4) != "data")
        return {};
    *channels = qFromLittleEndian<quint16>(b.constData() + 22);
    *rate = static_cast<int>(qFromLittleEndian<quint32>(b.constData() + 24));
    *bits = qFromLittleEndian<quint16>(b.constData() + 34);
    // The data size comes from offset 40; mid stops at the end of the file if the size claims more
    // bytes than are there.
    return b.mid(44, qFromLittleEndian<quint32>(b.constData() + 40));
}

TEST_F(RecordingOnServer, RecorderFromStartUpRecordsTheFedSamplesAndAddsTheFile)
{
    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    FrmMain* f = frmMain.loaded();
    ASSERT_TRUE(f);
    waitIdle(f);
    // The selected node has to be a list, because Add appends the take to the grid of that list.
    const QString list = cTreeView::Key(f->cTreeView1->SelectedNode());
    ASSERT_TRUE(list.endsWith(QStringLiteral(".flst")));
    const long rowsBefore = f->cGrid1->Rows();
    const int device = pipeSourceIndex();
    ASSERT_GE(device, 0);

    const QString take = QDir(media).filePath(QStringLiteral("fed.wav"));
    const qint64 frames = PulseServer::kRate;
    // Each tick does one stage's work and returns, which keeps the modal window's event loop
    // running between stages.
    enum { Open, Recording, Feeding, Fed, Stopping, Added } state = Open;
    QElapsedTimer since;
    QString log, deviceText;
    long loudest = 0;
    watch([&] {
        FrmMicRecorder* w = g_frmMicRecorder.loaded();
        if (!w || !w->isVisible())
            return;
        switch (state) {
        case Open:
            w->cboDevices->setCurrentIndex(device);
            deviceText = w->cboDevices->currentText();
            w->txtAudioFile->setText(take);
            w->cmdRecord->click();
            since.start();
            state = Recording;
            break;
        case Recording:
            if (since.elapsed() < 300)  // the stream is connected before the first fed sample
                return;
            server->feedSource(soundfx::countingPcm(frames));
            state = Feeding;
            break;
        case Feeding:
            loudest = std::max(loudest, w->prgMeter->Value());
            // waitFed(0) only polls and does not block, so the recorder keeps taking samples while
            // the test waits.
            if (server->waitFed(0)) {
                since.restart();
                state = Fed;
            }
            break;
        case Fed:
            loudest = std::max(loudest, w->prgMeter->Value());
            // After the last frame reaches the server, 600 ms lets it pass through the stream into
            // the file before Stop.
            if (since.elapsed() < 600)
                return;
            w->cmdStopRec->click();
            state = Stopping;
            break;
        case Stopping:
            if (!w->cmdRecord->isEnabled())  // until DoneRecord
                return;
            // The log is read before Add, because Add closes the window (the check below expects
            // it unloaded).
            log = w->txtResults->toPlainText();
            state = Added;
            w->cmdAdd->click();
            break;
        case Added:
            break;
        }
    });
    // Blocks until the recorder closes, and every stage above runs inside this call.
    f->RunCommand(QStringLiteral("Audio Recorder"));
    watcher.reset();
    ASSERT_EQ(state, Added) << "the recorder closed early " << qPrintable(prompts().join(QLatin1Char('|')));
    EXPECT_FALSE(g_frmMicRecorder.isLoaded());
    // The item's text starts with the index that pipeSourceIndex found, so the list is numbered in
    // the same order as the probe's devices.
    EXPECT_TRUE(deviceText.startsWith(QString::number(device) + QStringLiteral(" - "))) << qPrintable(deviceText);
    EXPECT_TRUE(deviceText.endsWith(QStringLiteral(" - 2"))) << qPrintable(deviceText);
    EXPECT_GE(loudest, 100) << "the meter followed the fed samples";

    int rate = 0, channels = 0, bits = 0;
    const QByteArray data = wavData(take, &rate, &channels, &bits);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    // Each counting frame carries its own number, so a dropped, repeated or reordered frame fails
    // at its index; all `frames` frames must be present.
    const std::vector<qint64> heard = soundfx::heardNumbers(data);
    ASSERT_EQ(static_cast<qint64>(heard.size()), frames);
    for (qint64 i = 0; i < frames; ++i)
        ASSERT_EQ(heard[static_cast<size_t>(i)], i) << "at frame " << i;
    QStringList lines;
    for (const QString& line : log.remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.mid(line.indexOf(QStringLiteral(": ")));
    EXPECT_EQ(lines, (QStringList{QStringLiteral(": MeterIn=True."), QStringLiteral(": MeterIn=True."),
                                  QStringLiteral(": PreScreenClose."), QStringLiteral(": RecordStart Success."),
                                  QStringLiteral(": RecordStop Success."), QStringLiteral(": DoneRecord Event.")}));

    // Add puts exactly one row at the end of the grid, and that row names the take.
    ASSERT_EQ(f->cGrid1->Rows(), rowsBefore + 1);
    EXPECT_EQ(cell(f->cGrid1, f->cGrid1->Rows(), COL_FILE), take);
}

// While the input delivers nothing (the fed sound is over, the pipe source is silent) the meter
// falls to nothing within a second or so instead of standing at the last level heard.
TEST_F(RecordingOnServer, RecorderMeterFallsOnceTheInputDeliversNothing)
{
    RecorderProfileStartup windows;
    ASSERT_TRUE(Main(windows, {}));
    FrmMain* f = frmMain.loaded();
    ASSERT_TRUE(f);
    waitIdle(f);
    const int device = pipeSourceIndex();
    ASSERT_GE(device, 0);
    enum { Open, Recording, Feeding, Fed, Stopping, Done } state = Open;
    QElapsedTimer since;
    long loudest = 0, lastLevel = -1;
    qint64 fallMs = -1;
    bool stillRecording = false;
    watch([&] {
        FrmMicRecorder* w = g_frmMicRecorder.loaded();
        if (!w || !w->isVisible())
            return;
        switch (state) {
        case Open:
            w->cboDevices->setCurrentIndex(device);
            w->txtAudioFile->setText(QDir(media).filePath(QStringLiteral("meter.wav")));
            w->cmdRecord->click();
            since.start();
            state = Recording;
            break;
        case Recording:
            if (since.elapsed() < 300)
                return;
            server->feedSource(soundfx::countingPcm(PulseServer::kRate / 2));
            state = Feeding;
            break;
        case Feeding:
            loudest = std::max(loudest, w->prgMeter->Value());
            if (server->waitFed(0)) {
                since.restart();
                state = Fed;
            }
            break;
        case Fed:
            loudest = std::max(loudest, w->prgMeter->Value());
            lastLevel = w->prgMeter->Value();
            // The loop waits until the meter reads 0, or gives up after 4 s; in that case
            // lastLevel stays above 0 and the check below fails.
            if (lastLevel > 0 && since.elapsed() < 4000)
                return;
            fallMs = since.elapsed();
            // The Record button stays disabled while recording goes on, so this shows the meter
            // fell during the take and not because it stopped.
            stillRecording = !w->cmdRecord->isEnabled();
            w->cmdStopRec->click();
            state = Stopping;
            break;
        case Stopping:
            if (!w->cmdRecord->isEnabled())
                return;
            state = Done;
            w->cmdExit->click();
            break;
        case Done:
            break;
        }
    });
    f->RunCommand(QStringLiteral("Audio Recorder"));
    watcher.reset();
    ASSERT_EQ(state, Done) << "the recorder closed early";
    EXPECT_GE(loudest, 100) << "the meter followed the fed samples";
    EXPECT_TRUE(stillRecording) << "the meter fell while the recording went on, not at its end";
    EXPECT_EQ(lastLevel, 0);
    // fallMs counts from when the feed was consumed, so the meter must reach 0 within 2.5 s of the
    // input going silent.
    EXPECT_LT(fallMs, 2500);
}

TEST_F(RecordingOnServer, SayItMarksEachWordAsItIsHeardThenTheWholeText)
{
    g_lAppIncTTS = 1;
    FrmWaveTTS* w = g_frmWaveTTS.get();
    ASSERT_GT(w->cboVoices->count(), 0);
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    int pipe = -1;
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.at(i).id() == QByteArray(PulseServer::kPipeSink))
            pipe = i;
    ASSERT_GE(pipe, 0);
    // The combo must list the outputs in QMediaDevices order, so the index found there selects the
    // pipe sink.
    ASSERT_EQ(w->cboAudioOutputs->count(), outputs.size());
    w->cboAudioOutputs->setCurrentIndex(pipe);
    const QString text = QStringLiteral("Seven green boats sail home.");
    w->txtSpeak->setPlainText(text);

    // What the text box shows selected each time the component reports a word.
    QStringList marked;
    // The window is the context object, so the connection ends with it; each TextPosition records
    // the selection the text box shows at that moment.
    QObject::connect(w->cWaveTTS1.get(), &cWaveTTS::TextPosition, w,
                     [&] { marked << w->txtSpeak->textCursor().selectedText(); });
    QSignalSpy whole(w->cWaveTTS1.get(), &cWaveTTS::WholeText);
    server->clearCapture();
    w->cmdSay->click();
    ASSERT_TRUE(whole.wait(15000));
    // A short wait lets the text box's selection settle after WholeText before it is read.
    QTest::qWait(20);
    EXPECT_EQ(marked, (QStringList{QStringLiteral("Seven"), QStringLiteral("green"), QStringLiteral("boats"),
                                   QStringLiteral("sail"), QStringLiteral("home")}));
    EXPECT_EQ(w->txtSpeak->textCursor().selectedText(), text);
    const QByteArray played = server->captured();
    // Requires more than half a second of 16-bit stereo at 44100 Hz (4 bytes a frame): 44100 * 4 /
    // 2 = 88200 bytes.
    EXPECT_GT(played.size(), 44100 * 4 / 2);
    // At least one byte must be nonzero, so that silence does not pass for speech.
    EXPECT_NE(played.count('\0'), played.size());

    // "Stop" ends a running speech before its end; the next one is heard in full again.
    whole.clear();
    marked.clear();
    w->cmdSay->click();
    QTest::qWait(300);
    w->cmdStop->click();
    QTest::qWait(500);
    EXPECT_FALSE(w->cWaveTTS1->Status());
    // Stopped 300 ms in, fewer than all five words may have been marked.
    EXPECT_LT(marked.size(), 5);
    w->cmdSay->click();
    ASSERT_TRUE(whole.wait(15000));
    EXPECT_EQ(w->txtSpeak->textCursor().selectedText(), text);
}

TEST_F(RecordingOnServer, EditorToolbarPlaysPausesByTheComponentsFlagAndStops)
{
    const QString path = QDir(media).filePath(QStringLiteral("counting.wav"));
    const QByteArray pcm = soundfx::countingPcm(PulseServer::kRate * 3 / 2);
    ASSERT_TRUE(soundfx::writeFile(path, soundfx::wavHeader(PulseServer::kRate, 2, 16, pcm.size()) + pcm));
    FrmAudioEditor* e = g_frmAudioEditor.get();
    QSignalSpy info(e->cAudioEditor1, &cAudioEditor::FileInfo);
    e->txtWavFile(path);
    e->LoadEditorFile(path);
    ASSERT_TRUE(info.wait(5000));
    // Selecting frames 10000 to 30000 makes playback 20000 frames long, so the first frame heard
    // is 10000 and the last is 29999.
    e->cAudioEditor1->Select(10000, 30000);
    QTest::qWait(50);
    cToolbar* bar = e->tlbrList;
    const auto click = [bar](const char* key) { bar->Click(bar->ButtonIndex(QLatin1String(key))); };

    QSignalSpy ended(e->cAudioEditor1, &cAudioEditor::DonePlay);
    server->clearCapture();
    click("Play");
    EXPECT_FALSE(bar->ButtonEnabled(QStringLiteral("Play")));
    // Pause toggles: the first click pauses and the second resumes, as the IsPaused checks show.
    click("Pause");
    EXPECT_TRUE(e->cAudioEditor1->IsPaused());
    QTest::qWait(200);
    // While paused for 200 ms, playback must not report its end.
    EXPECT_EQ(ended.count(), 0);
    click("Pause");
    EXPECT_FALSE(e->cAudioEditor1->IsPaused());
    EXPECT_FALSE(bar->ButtonEnabled(QStringLiteral("Play")));
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_TRUE(bar->ButtonEnabled(QStringLiteral("Play")));
    const std::vector<qint64> heard = soundfx::heardAfterEnd(*server, 20000u);
    ASSERT_EQ(heard.size(), 20000u);
    EXPECT_EQ(heard.front(), 10000);
    EXPECT_EQ(heard.back(), 29999);

    // "Stop" gives the button back at once; closing while playing asks nothing.
    click("Play");
    EXPECT_FALSE(bar->ButtonEnabled(QStringLiteral("Play")));
    click("Stop");
    // Stop gives Play back at once, without waiting for DonePlay.
    EXPECT_TRUE(bar->ButtonEnabled(QStringLiteral("Play")));
    click("Play");
    // Closing while playing must unload the editor without any message box.
    e->close();
    EXPECT_FALSE(g_frmAudioEditor.isLoaded());
    EXPECT_TRUE(box.shown.isEmpty());
}

}  // namespace
