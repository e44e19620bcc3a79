// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The recorder window over a recorder component that records what it is asked: the format and
// file of every record start, the question before a file is replaced, the hand-over of a
// recording that is still running, and the checks of "Add".
#include "recording/FrmMicRecorder.h"

#include "batchtools/cProgressBar.h"
#include "components/sound/TakeRecovery.h"
#include "platform/Paths.h"
#include "recording/RecordingWindows.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/support/SaveRace.h"
#include "tests/recording/FakeWave.h"
#include "tests/support/FakeClock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RecorderWindow : public CommandsFixture {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        g_lAppIncMicRec = 1;
        FrmMicRecorder::componentFactory = [this] {
            auto w = std::make_unique<FakeWave>();
            if (noInputs)
                w->inputs.clear();
            fake = w.get();
            return w;
        };
    }
    void TearDown() override
    {
        FrmMicRecorder::componentFactory = nullptr;
        ToolWindows::Register(QStringLiteral("Audio Recorder"), {});
        CommandsFixture::TearDown();
        g_lAppIncMicRec = 0;
    }
    FrmMicRecorder* recorder(const QString& file)
    {
        FrmMicRecorder* w = g_frmMicRecorder.get();
        w->txtAudioFile->setText(file);
        return w;
    }
    // The log's messages without their times.
    static QStringList logged(FrmMicRecorder* w)
    {
        QStringList lines;
        const QString text = w->txtResults->toPlainText().remove(QLatin1Char('\r'));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(8);
        return lines;
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Record's question about `name`, a link to the file `file` or, without one, a file: it names
    // the file the take replaces in the save dialogs' words.
    static QString question(const QString& name, const QString& file = {})
    {
        const QString linked = file.isEmpty() ? QString()
                                              : QStringLiteral(": it is a link to the file ") + QFileInfo(file).canonicalFilePath() +
                                                    QStringLiteral(", which will be replaced");
        return QStringLiteral("The file ") + name + QStringLiteral(" is already exists") + linked + QStringLiteral(", overwrite it?");
    }

    FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)), QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};
    FakeWave* fake = nullptr;
    bool noInputs = false;
};

TEST_F(RecorderWindow, RecordStartTakesTheFormatChosenJustBefore)
{
    struct Case {
        const char *bits, *rate, *channels;
        cWave::WaveFormatEx want;
    } cases[] = {
        {"16", "44100", "Stereo", {1, 2, 44100, 176400, 4, 16, 0}},
        {"8", "8000", "Mono", {1, 1, 8000, 8000, 1, 8, 0}},
        {"8", "22050", "Stereo", {1, 2, 22050, 44100, 2, 8, 0}},
        {"16", "11025", "Mono", {1, 1, 11025, 22050, 2, 16, 0}},
    };
    FrmMicRecorder* w = recorder(QDir(media).filePath(QStringLiteral("take.wav")));
    EXPECT_EQ(logged(w), QStringList{QStringLiteral(": MeterIn=True.")});
    EXPECT_EQ(w->cboDevices->currentText(), QStringLiteral("0 - Test input - 2"));
    for (const Case& c : cases) {
        // The lists are changed after the window opened; the start must follow them.
        w->cboBitPerSample->setCurrentText(QLatin1String(c.bits));
        w->cboSamplesPerSec->setCurrentText(QLatin1String(c.rate));
        w->cboChannels->setCurrentText(QLatin1String(c.channels));
        fake->calls.clear();
        w->txtResults->clear();
        box.answer(platform::vbYes);  // the file of the case before stands there now
        w->cmdRecord_Click();
        ASSERT_FALSE(fake->formats.isEmpty()) << c.rate;
        const cWave::WaveFormatEx got = fake->formats.last();
        EXPECT_EQ(got.wFormatTag, c.want.wFormatTag) << c.rate;
        EXPECT_EQ(got.nChannels, c.want.nChannels) << c.rate;
        EXPECT_EQ(got.nSamplesPerSec, c.want.nSamplesPerSec) << c.rate;
        EXPECT_EQ(got.nAvgBytesPerSec, c.want.nAvgBytesPerSec) << c.rate;
        EXPECT_EQ(got.nBlockAlign, c.want.nBlockAlign) << c.rate;
        EXPECT_EQ(got.wBitsPerSample, c.want.wBitsPerSample) << c.rate;
        EXPECT_EQ(got.cbSize, 0) << c.rate;
        EXPECT_EQ(fake->bufferMs, 1600);
        EXPECT_EQ(fake->calls, (QStringList{QStringLiteral("MeterIn 1"), QStringLiteral("PreScreenClose"),
                                            QStringLiteral("RecordStart 0 ") + w->txtAudioFile->text()}));
        EXPECT_EQ(logged(w), (QStringList{QStringLiteral(": MeterIn=True."), QStringLiteral(": PreScreenClose."),
                                          QStringLiteral(": RecordStart Success.")}));
        EXPECT_FALSE(w->cmdRecord->isEnabled());
        EXPECT_TRUE(w->tmrRec->isActive());
        w->cmdStopRec_Click();
        QTest::qWait(20);
        EXPECT_TRUE(w->cmdRecord->isEnabled()) << "DoneRecord enables Record again";
        EXPECT_FALSE(w->tmrRec->isActive());
    }
}

TEST_F(RecorderWindow, StartOntoAFileNotConfirmedAsksFirst)
{
    const QString existing = QDir(media).filePath(QStringLiteral("keep.wav"));
    const QString fresh = QDir(media).filePath(QStringLiteral("fresh.wav"));
    struct Case {
        const char* what;
        QString file;
        bool chooseThroughDialog;
        QList<int> answers;
        int questions;
        bool started;
    } cases[] = {
        {"typed over an existing file, No", existing, false, {platform::vbNo}, 1, false},
        {"typed over an existing file, Yes", existing, false, {platform::vbYes}, 1, true},
        {"chosen through ... and confirmed there", existing, true, {platform::vbYes}, 1, true},
        {"a new file", fresh, false, {}, 0, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixtures::writeFile(existing, QByteArray("earlier take")));
        QFile::remove(fresh);
        box.shown.clear();
        for (int a : c.answers)
            box.answer(a);
        FrmMicRecorder* w = recorder(QDir::homePath() + QStringLiteral("/wave_file.wav"));
        if (c.chooseThroughDialog) {
            dialogs.saveAs(c.file);
            w->cmdPath_Click();
            ASSERT_EQ(w->txtAudioFile->text(), c.file) << c.what;
        } else {
            w->txtAudioFile->setText(c.file);
        }
        w->cmdRecord_Click();
        ASSERT_EQ(box.shown.size(), c.questions) << c.what;
        if (c.questions > 0) {
            // Through "...", the save dialog's own question is the one asked.
            EXPECT_EQ(box.shown.first().prompt,
                      c.chooseThroughDialog ? saverace::question(QFileInfo(existing).fileName()) : question(existing))
                << c.what;
            EXPECT_EQ(box.shown.first().style & 0xf, platform::vbYesNo) << c.what;
        }
        EXPECT_EQ(fake->calls.filter(QStringLiteral("RecordStart")).size(), c.started ? 1 : 0) << c.what;
        EXPECT_EQ(w->cmdRecord->isEnabled(), !c.started) << c.what;
        if (!c.started) {
            EXPECT_EQ(contents(existing), QByteArray("earlier take")) << c.what;
        }
        w->cmdExit_Click();
        ASSERT_FALSE(g_frmMicRecorder.isLoaded()) << c.what;
    }
}

// A name chosen through "..." holds its confirmation only for what stood there then: a file or a
// link to another file put at it since is asked about at Record, and No leaves that file whole.
// Recording again onto the window's own take asks nothing, as before.
TEST_F(RecorderWindow, AFileOrLinkPutAtTheChosenNameSinceIsAskedAboutAtRecord)
{
    const QString chosen = QDir(media).filePath(QStringLiteral("take.wav"));
    const QString other = QDir(media).filePath(QStringLiteral("other.wav"));
    struct Case {
        const char* what;
        bool stoodWhenChosen;  // a file stood at the name when it was chosen (and confirmed)
        bool linkPutSince;     // else a plain file put there since, or nothing changed
        bool changed;
    } cases[] = {
        {"nothing there when chosen, a link to another file since", false, true, true},
        {"nothing there when chosen, a file put there since", false, false, true},
        {"a file there when chosen, turned into a link since", true, true, true},
        {"a file there when chosen, left as it was", true, false, false},
    };
    for (const Case& c : cases) {
        QFile::remove(chosen);
        ASSERT_TRUE(fixtures::writeFile(other, QByteArray("another take")));
        box.shown.clear();
        if (c.stoodWhenChosen) {
            ASSERT_TRUE(fixtures::writeFile(chosen, QByteArray("earlier take")));
            box.answer(platform::vbYes);  // to the question of "..."
        }
        FrmMicRecorder* w = recorder(QDir::homePath() + QStringLiteral("/wave_file.wav"));
        dialogs.saveAs(chosen);
        w->cmdPath_Click();
        ASSERT_EQ(w->txtAudioFile->text(), chosen) << c.what;
        ASSERT_EQ(box.shown.size(), c.stoodWhenChosen ? 1 : 0) << c.what;
        if (c.changed) {
            QFile::remove(chosen);
            const bool put = c.linkPutSince ? QFile::link(other, chosen)
                                            : fixtures::writeFile(chosen, QByteArray("put there since"));
            ASSERT_TRUE(put) << c.what;
        }
        box.shown.clear();
        box.answer(platform::vbNo);
        fake->calls.clear();
        w->cmdRecord_Click();
        ASSERT_EQ(box.shown.size(), c.changed ? 1 : 0) << c.what;
        if (c.changed) {
            EXPECT_EQ(box.shown.first().prompt, c.linkPutSince ? question(chosen, other) : question(chosen)) << c.what;
            EXPECT_TRUE(fake->calls.filter(QStringLiteral("RecordStart")).isEmpty()) << c.what;
            EXPECT_EQ(contents(other), QByteArray("another take")) << c.what;
        } else {
            EXPECT_EQ(fake->calls.filter(QStringLiteral("RecordStart")).size(), 1) << c.what;
            w->cmdStopRec_Click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->cmdRecord->isEnabled(); }, 2000)) << c.what;
            // Its own take at the name: recording again asks nothing.
            fake->calls.clear();
            w->cmdRecord_Click();
            EXPECT_TRUE(box.shown.isEmpty()) << c.what;
            EXPECT_EQ(fake->calls.filter(QStringLiteral("RecordStart")).size(), 1) << c.what;
            w->cmdStopRec_Click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->cmdRecord->isEnabled(); }, 2000)) << c.what;
        }
        w->cmdExit_Click();
        ASSERT_FALSE(g_frmMicRecorder.isLoaded()) << c.what;
    }
}

// A name the recording would refuse (a link that leads nowhere, a named pipe), typed or chosen
// through "...", is refused in place of the question whether to replace it: nothing is recorded
// and what stands there is left as it is; the save dialog stays up for another name.
TEST_F(RecorderWindow, ANameTheRecordingWouldRefuseIsRefusedInPlaceOfTheQuestion)
{
    const QString nowhere = QDir(media).filePath(QStringLiteral("nowhere.wav"));
    const QString dangling = QDir(media).filePath(QStringLiteral("dangling.wav"));
    const QString pipe = QDir(media).filePath(QStringLiteral("pipe.wav"));
    const QString fresh = QDir(media).filePath(QStringLiteral("fresh.wav"));
    ASSERT_TRUE(QFile::link(nowhere, dangling));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const struct {
        QString name;
        QString said;
    } refused[] = {
        {dangling, QStringLiteral("The output file '") + dangling + QStringLiteral("' is a symbolic link to '") + nowhere +
                       QStringLiteral("', which does not exist: it is not replaced.")},
        {pipe, QStringLiteral("The output file '") + pipe + QStringLiteral("' is a named pipe: it is not replaced.")},
    };
    for (const auto& r : refused) {
        for (const bool throughDialog : {false, true}) {
            SCOPED_TRACE(r.name.toStdString() + (throughDialog ? " chosen through ..." : " typed"));
            box.shown.clear();
            FrmMicRecorder* w = recorder(QDir::homePath() + QStringLiteral("/wave_file.wav"));
            fake->calls.clear();
            if (throughDialog) {
                dialogs.saveAs(r.name);
                dialogs.saveAs(fresh);
                w->cmdPath->click();
                EXPECT_EQ(w->txtAudioFile->text(), fresh);
            } else {
                w->txtAudioFile->setText(r.name);
                w->cmdRecord->click();
                EXPECT_EQ(logged(w).last(), QStringLiteral(": Error RecordStart .") + r.said);
                EXPECT_TRUE(w->cmdRecord->isEnabled());
            }
            ASSERT_EQ(prompts(), QStringList{r.said});
            EXPECT_EQ(box.shown.first().style, platform::vbExclamation | platform::vbOKOnly);
            EXPECT_TRUE(fake->calls.filter(QStringLiteral("RecordStart")).isEmpty());
            EXPECT_EQ(QFile::symLinkTarget(dangling), nowhere);
            EXPECT_FALSE(QFileInfo::exists(nowhere));
            w->cmdExit->click();
            ASSERT_FALSE(g_frmMicRecorder.isLoaded());
        }
    }
}

// A Yes to Record's question counts only for what it named: a typed name turned into a link to
// another file while the question is open is asked about anew, naming that file, and No then
// records nothing there.
TEST_F(RecorderWindow, ANameTurnedToALinkWhileRecordAsksIsAskedAboutAnew)
{
    const QString typed = QDir(media).filePath(QStringLiteral("typed.wav"));
    const QString mine = QDir(media).filePath(QStringLiteral("mine.wav"));
    const QString other = QDir(media).filePath(QStringLiteral("other.wav"));
    for (const bool link : {false, true}) {
        const char* what = link ? "a link to a file there" : "a file there";
        ASSERT_TRUE(saverace::standAt(typed, mine, other, link)) << what;
        box.shown.clear();
        saverace::retargetWhileAsked(box, typed, other);
        box.answer(platform::vbYes);
        box.answer(platform::vbNo);
        FrmMicRecorder* w = recorder(typed);
        fake->calls.clear();
        w->cmdRecord_Click();
        ASSERT_EQ(box.shown.size(), 2) << what;
        EXPECT_EQ(box.shown.at(0).prompt, link ? question(typed, mine) : question(typed)) << what;
        EXPECT_EQ(box.shown.at(1).prompt, question(typed, other)) << what;
        EXPECT_TRUE(fake->calls.filter(QStringLiteral("RecordStart")).isEmpty()) << what;
        QTest::qWait(20);
        EXPECT_EQ(saverace::bytesOf(other), QByteArray("other!")) << what;
        EXPECT_EQ(saverace::bytesOf(mine), QByteArray("mine: kept")) << what;
        box.whileShown = nullptr;
        w->cmdExit_Click();
        ASSERT_FALSE(g_frmMicRecorder.isLoaded()) << what;
    }
}

TEST_F(RecorderWindow, AddDuringARecordingHandsOnTheFileOnceItIsComplete)
{
    const QString list = makeList(QStringLiteral("Takes"), makeWavs(1), {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    const QString take = QDir(media).filePath(QStringLiteral("live.wav"));
    FrmMicRecorder* w = recorder(take);
    w->cmdRecord_Click();
    ASSERT_TRUE(fake->IsRecording());

    w->cmdAdd_Click();
    // Stopped, but nothing handed on before the component says the file is in place.
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("RecordStop")));
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_TRUE(g_frmMicRecorder.isLoaded());
    EXPECT_TRUE(box.shown.isEmpty());

    QTest::qWait(50);
    EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(box.shown.value(0).prompt);
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(cell(f->cGrid1, 2, COL_FILE), take);
    EXPECT_FALSE(g_frmMicRecorder.isLoaded());
}

TEST_F(RecorderWindow, ClosingWhileRecordingStopsEverythingWithoutAQuestion)
{
    const QString take = QDir(media).filePath(QStringLiteral("closed.wav"));
    FrmMicRecorder* w = recorder(take);
    w->cmdRecord_Click();
    fake->calls.clear();
    const QPointer<FakeWave> component(fake);
    w->close();
    EXPECT_FALSE(g_frmMicRecorder.isLoaded());
    ASSERT_TRUE(component);  // deleted with the window, later
    EXPECT_EQ(component->calls, (QStringList{QStringLiteral("PlayStop"), QStringLiteral("RecordStop"), QStringLiteral("Release")}));
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_GT(QFileInfo(take).size(), 64);
}

TEST_F(RecorderWindow, FailedStartsLogTheCauseAndLeaveRecordReady)
{
    struct Case {
        const char* what;
        bool noInputs;
        long result;
        QString device;
    } cases[] = {
        {"no input device", true, cWave::ErrNoDevice, QStringLiteral("-1")},
        {"destination not writable", false, cWave::ErrFile, QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        noInputs = c.noInputs;
        const QString file = QDir(media).filePath(QStringLiteral("never.wav"));
        FrmMicRecorder* w = recorder(file);
        fake->startResult = c.result;
        EXPECT_EQ(w->cboDevices->count(), c.noInputs ? 0 : 1) << c.what;
        for (int press = 1; press <= 2; ++press) {
            w->cmdRecord_Click();
            EXPECT_EQ(fake->calls.filter(QStringLiteral("RecordStart")),
                      QStringList(press, QStringLiteral("RecordStart ") + c.device + QLatin1Char(' ') + file))
                << c.what;
            EXPECT_EQ(logged(w).last(), QStringLiteral(": Error RecordStart .error %1 on the test input").arg(c.result))
                << c.what;
            EXPECT_TRUE(w->cmdRecord->isEnabled()) << c.what;
            EXPECT_FALSE(w->tmrRec->isActive()) << c.what;
        }
        EXPECT_FALSE(QFileInfo::exists(file)) << c.what;
        // The player answers the same way when asked to play a file that is there.
        ASSERT_TRUE(fixtures::writeFile(file, QByteArray(100, 'x')));
        fake->playResult = cWave::ErrNoDevice;
        w->cmdPlay_Click();
        EXPECT_EQ(logged(w).last(), QStringLiteral(": Error Play Start:error 1 on the test input")) << c.what;
        EXPECT_FALSE(w->tmSlider->isActive()) << c.what;
        QFile::remove(file);
        w->cmdExit_Click();
    }
}

// The log lies below the visible window: a start that fails and a recording cut short (input
// gone, disk full) are told in a box; the meter drops to nothing once the recording has ended.
TEST_F(RecorderWindow, FailuresAreShownAndTheMeterDropsWhenTheRecordingEnds)
{
    const QString file = QDir(media).filePath(QStringLiteral("take.wav"));
    FrmMicRecorder* w = recorder(file);
    const QString why = QStringLiteral("error 3 on the test input");

    fake->startResult = cWave::ErrFile;
    w->cmdRecord_Click();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, why);
    EXPECT_EQ(box.shown.first().style & 0x70, platform::vbExclamation);
    fake->startResult = 0;

    struct Case {
        const char* what;
        long failure;  // 0: stopped by the user
    } cases[] = {{"stopped", 0}, {"disk full", cWave::ErrFile}, {"input gone", cWave::ErrNoDevice}};
    for (const Case& c : cases) {
        box.shown.clear();
        QFile::remove(file);  // no question about replacing the take before
        w->cmdRecord_Click();
        ASSERT_FALSE(w->cmdRecord->isEnabled()) << c.what;
        emit fake->MeterLevel(90);
        EXPECT_EQ(w->prgMeter->Value(), 90) << c.what;
        if (c.failure == 0)
            w->cmdStopRec_Click();
        else
            fake->failRecording(c.failure);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->cmdRecord->isEnabled(); }, 2000)) << c.what;
        EXPECT_EQ(w->prgMeter->Value(), 0) << c.what;
        if (c.failure == 0) {
            EXPECT_TRUE(box.shown.isEmpty()) << c.what;
            EXPECT_EQ(logged(w).last(), QStringLiteral(": DoneRecord Event.")) << c.what;
        } else {
            const QString text = QStringLiteral("error %1 on the test input").arg(c.failure);
            ASSERT_EQ(box.shown.size(), 1) << c.what;
            EXPECT_EQ(box.shown.first().prompt, text) << c.what;
            EXPECT_EQ(logged(w).last(), QStringLiteral(": Error Record .") + text) << c.what;
        }
        EXPECT_TRUE(QFileInfo(file).size() > 44) << "what was recorded is kept: " << c.what;
    }
    w->cmdExit_Click();
}

// A take of no sound cut short by the input or the disk: one box says why it ended and then that
// nothing was recorded, and whether the file that stood there is left as it was.
TEST_F(RecorderWindow, ATakeOfNoSoundCutShortSaysWhyAndThatNothingWasRecorded)
{
    const QString file = QDir(media).filePath(QStringLiteral("take.wav"));
    const struct {
        const char* what;
        long failure;
        bool earlier;  // a file stood at the name
        const char* after;
    } cases[] = {
        {"input gone over an earlier take", cWave::ErrNoDevice, true, ", and the file is left as it was."},
        {"disk full where nothing stood", cWave::ErrFile, false, ", so no file was made."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        if (c.earlier) {
            ASSERT_TRUE(fixtures::writeFile(file, QByteArray("earlier take")));
        }
        box.shown.clear();
        box.answer(platform::vbYes);  // to the question whether to record over the earlier take
        FrmMicRecorder* w = recorder(file);
        fake->noSound = true;
        w->cmdRecord->click();
        ASSERT_FALSE(w->cmdRecord->isEnabled());
        fake->failRecording(c.failure);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->cmdRecord->isEnabled(); }, 2000));
        const QString said = QStringLiteral("error %1 on the test input Nothing was recorded into '").arg(c.failure) + file +
                             QStringLiteral("': no sound came from the input") + QLatin1String(c.after);
        EXPECT_EQ(box.shown.last().prompt, said);
        EXPECT_EQ(box.shown.last().style, platform::vbExclamation | platform::vbOKOnly);
        EXPECT_EQ(box.shown.size(), c.earlier ? 2 : 1);
        EXPECT_EQ(logged(w).last(), QStringLiteral(": Error Record .") + said);
        EXPECT_EQ(contents(file), c.earlier ? QByteArray("earlier take") : QByteArray());
        w->cmdExit->click();
        ASSERT_FALSE(g_frmMicRecorder.isLoaded());
    }
}

TEST_F(RecorderWindow, AddChecksTheFileBeforeHandingItOn)
{
    const QString list = makeList(QStringLiteral("Takes"), makeWavs(1), {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    const QString small = QDir(media).filePath(QStringLiteral("small.wav"));
    const QString missing = QDir(media).filePath(QStringLiteral("missing.wav"));
    const QString good = makeWav(QStringLiteral("good.wav"), 0.5);
    struct Case {
        QString file;
        int bytes;  // -1: leave as it is
        QString message;
        bool added;
    } cases[] = {
        {QString(), -1, QStringLiteral("The file: was not found."), false},
        {missing, -1, QStringLiteral("The file:") + missing + QStringLiteral(" was not found."), false},
        {small, 64, QStringLiteral("The file:") + small + QStringLiteral(" is empty."), false},
        {good, -1, QString(), true},
    };
    for (const Case& c : cases) {
        if (c.bytes >= 0) {
            ASSERT_TRUE(fixtures::writeFile(c.file, QByteArray(c.bytes, 'x')));
        }
        box.shown.clear();
        const long rows = f->cGrid1->Rows();
        FrmMicRecorder* w = recorder(c.file);
        w->cmdAdd_Click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(c.file);
        } else {
            ASSERT_EQ(box.shown.size(), 1) << qPrintable(c.file);
            EXPECT_EQ(box.shown.first().prompt, c.message);
        }
        EXPECT_EQ(f->cGrid1->Rows(), rows + (c.added ? 1 : 0)) << qPrintable(c.file);
        EXPECT_EQ(g_frmMicRecorder.isLoaded(), !c.added) << qPrintable(c.file);
        if (g_frmMicRecorder.isLoaded())
            w->cmdExit_Click();
    }
    EXPECT_EQ(cell(f->cGrid1, f->cGrid1->Rows(), COL_FILE), good);
    // 65 bytes pass the window's own check; what the adding window makes of them is its own.
    ASSERT_TRUE(fixtures::writeFile(small, QByteArray(65, 'x')));
    box.shown.clear();
    recorder(small)->cmdAdd_Click();
    EXPECT_FALSE(g_frmMicRecorder.isLoaded());
    for (const auto& shown : box.shown)
        EXPECT_FALSE(shown.prompt.endsWith(QStringLiteral(" is empty."))) << qPrintable(shown.prompt);
}

}  // namespace

// A file of the user's reached through a hard link under a recording's part-file name (by a
// note a killed recorder left, or found in the folder recorded to) is not the recorder's own:
// the recorder's opening and Record leave its bytes and both its names as they were, and say
// so only where a note led to it. Taken for a take, the tag after its samples would become
// sound, and the "recovered" take would be the user's file under another name.
TEST_F(RecorderWindow, RecordLeavesAUsersFileReachedThroughAHardLinkedPartFileName)
{
    const fixtures::Pcm stereo{44100, 2, 16};
    QByteArray tag("TAG");
    tag.append(QByteArray("A title of the user's").leftJustified(30, '\0'));
    tag = tag.leftJustified(128, '\0');
    const QByteArray tagged = fixtures::wavBytes(stereo, fixtures::pattern(stereo, 4410, 9)) + tag;
    for (const bool byNote : {false, true}) {
        SCOPED_TRACE(byNote ? "led by a note" : "found in the folder");
        box.shown.clear();
        const QString user = QDir(media).filePath(QStringLiteral("tagged.wav"));
        const QString link = QDir(media).filePath(QStringLiteral(".hl.recording-bb.wav"));
        ASSERT_TRUE(fixtures::writeFile(user, tagged));
        ASSERT_EQ(::link(QFile::encodeName(user).constData(), QFile::encodeName(link).constData()), 0);
        std::optional<sound::TakeNote> note;
        if (byNote)
            note.emplace(link, QDir(media).filePath(QStringLiteral("take.wav")));
        const QString take = QDir(media).filePath(QStringLiteral("new take.wav"));
        FrmMicRecorder* w = recorder(take);
        note.reset();  // as a killed recorder leaves it: the note file stays
        if (byNote) {
            ASSERT_TRUE(QFileInfo::exists(platform::programFolder() + QStringLiteral("/takes")));
        }
        w->cmdRecord_Click();
        EXPECT_EQ(fixtures::readFile(user), tagged);
        EXPECT_EQ(fixtures::readFile(link), tagged);
        EXPECT_EQ(QFileInfo(user).size(), tagged.size());
        QStringList names = QDir(media).entryList({QStringLiteral("*recovered*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(names.isEmpty()) << qPrintable(names.join(QLatin1Char('|')));
        EXPECT_FALSE(w->cmdRecord->isEnabled()) << "the recording goes on";
        // The note is read as the window opens, and what it led to is named in the log (and in a
        // box once the window is on the screen).
        const QStringList told = logged(w).filter(QStringLiteral("RecoverTake"));
        if (byNote) {
            ASSERT_EQ(told.size(), 1) << qPrintable(logged(w).join(QLatin1Char('|')));
            EXPECT_TRUE(told.first().startsWith(QStringLiteral(": Error RecoverTake .")) && told.first().contains(link) &&
                        told.first().contains(QStringLiteral("hard links")))
                << qPrintable(told.first());
        } else {
            EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join(QLatin1Char('|')));
        }
        EXPECT_TRUE(prompts().isEmpty()) << qPrintable(prompts().join(QLatin1Char('|')));
        w->cmdStopRec_Click();
        w->cmdExit_Click();
        QFile::remove(link);
        QFile::remove(user);
        QFile::remove(take);
    }
}
