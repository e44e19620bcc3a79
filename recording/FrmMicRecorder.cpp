// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "recording/FrmMicRecorder.h"

#include "batchtools/cProgressBar.h"
#include "components/OutputTarget.h"
#include "components/cSlider.h"
#include "components/sound/TakeRecovery.h"
#include "foundation/mdlCommDialog.h"
#include "foundation/mdlFileSystem.h"
#include "foundation/mdlModes.h"
#include "mainwindow/cStatusBar.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "recording/RecordingUi.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/ColorSwatch.h"
#include "settings/controls/TwipsGeometry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <utility>

namespace {

// Client area 492 by 495 pixels.
constexpr int kWidth = 492 * 15;
// 495 pixels at 15 twips each is 7425 twips. Every placement in this window is given in twips.
constexpr int kHeight = 495 * 15;
// The four buttons across the recorder's and the player's box.
constexpr int kBoxButtonWidth = (kWidth - 240 - 5 * 120) / 4;

// Every caption is 255 twips high.
QLabel* caption(const QString& text, QWidget* parent, int left, int top, int width)
{
    auto* l = new QLabel(text, parent);
    PlaceTw(l, left, top, width, 255);
    return l;
}

// Every button is 375 twips high.
QPushButton* button(const QString& text, QWidget* parent, int left, int top, int width)
{
    auto* b = new QPushButton(text, parent);
    PlaceTw(b, left, top, width, 375);
    return b;
}

QComboBox* list(QWidget* parent, int left, int top, int width, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
    // Nothing is selected at first. Form_Load or FillDevices chooses the entry.
    c->setCurrentIndex(-1);
    PlaceTw(c, left, top, width, 315);
    return c;
}

}  // namespace

// Any channel text other than "Stereo" gives mono, and non-numeric bits or rate text gives 0. For
// example, 16 bits, 44100, "Stereo" gives a block of lround(16/8 × 2) = 4 bytes and 4 × 44100 =
// 176400 bytes per second. 8 bits mono gives a block of 1.
cWave::WaveFormatEx RecorderWaveFormat(const QString& bits, const QString& rate, const QString& channels)
{
    cWave::WaveFormatEx f;
    f.wFormatTag = 1;
    f.nChannels = channels == QLatin1String("Stereo") ? 2 : 1;
    f.nSamplesPerSec = rate.toUInt();
    f.wBitsPerSample = static_cast<uint16_t>(bits.toUInt());
    f.nBlockAlign = static_cast<uint16_t>(std::lround(f.wBitsPerSample / 8.0 * f.nChannels));
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.cbSize = 0;
    return f;
}

FrmMicRecorder::FrmMicRecorder()
{
    recording::SetUpFixedWindow(this, QStringLiteral("Audio Recorder"), kWidth, kHeight, &picTitle, &lblTitle);
    makeDeviceAndFile();
    makeFormatLists();
    makeHiddenControls();
    makeRecorderBox();
    makePlayerBox();
    makeButtonsAndStatusBar();
    makeTimers();
    // The recorder component is made before Form_Load, which uses it for the meter and the device
    // list.
    makeRecorderComponent();
    wireControls();
    // This comes last: it reads the controls and the component made above.
    Form_Load();
}

void FrmMicRecorder::makeDeviceAndFile()
{
    caption(QStringLiteral("Devices:"), this, 120, 600, 3000);
    // The list is left empty here. FillDevices fills it in Form_Load and again whenever the
    // component reports changed devices.
    cboDevices = list(this, 120, 840, kWidth - 240, {});
    caption(QStringLiteral("Destination Wave File:"), this, 120, 1260, 3000);
    // The default destination is wave_file.wav in the home folder.
    txtAudioFile = new QLineEdit(QDir::homePath() + QStringLiteral("/wave_file.wav"), this);
    // The field ends at 6660 and the "..." button spans 6720 to 7260, so the right margin is 120
    // twips.
    PlaceTw(txtAudioFile, 120, 1500, kWidth - 840, 315);
    cmdPath = new QPushButton(QStringLiteral("..."), this);
    PlaceTw(cmdPath, kWidth - 660, 1500, 540, 315);
}

void FrmMicRecorder::makeFormatLists()
{
    caption(QStringLiteral("Bits per sample:"), this, 120, 1920, 2220);
    // Only these entries are offered. Form_Load picks 16, 44100 and Stereo, and RecorderWaveFormat
    // reads the shown texts.
    cboBitPerSample = list(this, 120, 2160, 2220, {QStringLiteral("8"), QStringLiteral("16")});
    caption(QStringLiteral("Samples per second:"), this, 2520, 1920, 2220);
    cboSamplesPerSec = list(this, 2520, 2160, 2220,
                            {QStringLiteral("8000"), QStringLiteral("11025"), QStringLiteral("22050"), QStringLiteral("44100")});
    caption(QStringLiteral("Channels:"), this, 4920, 1920, 2340);
    cboChannels = list(this, 4920, 2160, kWidth - 5040, {QStringLiteral("Mono"), QStringLiteral("Stereo")});
}

// Stored hidden; nothing shows them.
void FrmMicRecorder::makeHiddenControls()
{
    // Although hidden, these still steer recording: cmdRecord_Click reads all three boxes.
    // chkMeterIn is checked in Form_Load.
    chkMeterIn = new QCheckBox(QStringLiteral("Display meter"), this);
    chkPreScreen = new QCheckBox(
        QStringLiteral("Play the recorded audio buffers to a diferent sound device (for pre-screen)"), this);
    chkCutSilence = new QCheckBox(QStringLiteral("Cut the silence section from the end of recorded audio file"), this);
    cmdFileDetails = new QPushButton(QStringLiteral("File Details"), this);
    for (QWidget* w : {static_cast<QWidget*>(chkMeterIn), static_cast<QWidget*>(chkPreScreen),
                       static_cast<QWidget*>(chkCutSilence), static_cast<QWidget*>(cmdFileDetails)})
        w->setVisible(false);
}

void FrmMicRecorder::makeRecorderBox()
{
    fraRecorder = new QGroupBox(QStringLiteral("Recorder:"), this);
    PlaceTw(fraRecorder, 120, 2640, kWidth - 240, 1500);
    constexpr int bw = kBoxButtonWidth;
    cmdRecord = button(QStringLiteral("Record"), fraRecorder, 120, 300, bw);
    cmdStopRec = button(QStringLiteral("Stop"), fraRecorder, 240 + bw, 300, bw);
    cmdPauseIn = button(QStringLiteral("Pause Record"), fraRecorder, 360 + 2 * bw, 300, bw);
    cmdUnPauseIn = button(QStringLiteral("Unpause Record"), fraRecorder, 480 + 3 * bw, 300, bw);
    prgMeter = new cProgressBar(fraRecorder);
    // The meter's range is 0 to 120. cWave1_MeterLevel puts each level reported by the component
    // into it unchanged.
    prgMeter->Max(120);
    // The meter spans 120 to 5700, and the time label beside it spans 5820 to 7020.
    PlaceTw(prgMeter, 120, 900, kWidth - 240 - 1560, 255);
    lblRecTime = new QLabel(QStringLiteral("0:00:00"), fraRecorder);
    lblRecTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTw(lblRecTime, kWidth - 240 - 1320, 900, 1200, 255);
}

void FrmMicRecorder::makePlayerBox()
{
    fraPlayer = new QGroupBox(QStringLiteral("Player:"), this);
    PlaceTw(fraPlayer, 120, 4260, kWidth - 240, 1500);
    constexpr int bw = kBoxButtonWidth;
    cmdPlay = button(QStringLiteral("Play"), fraPlayer, 120, 300, bw);
    cmdStop = button(QStringLiteral("Stop"), fraPlayer, 240 + bw, 300, bw);
    cmdPauseOut = button(QStringLiteral("Pause Play"), fraPlayer, 360 + 2 * bw, 300, bw);
    cmdUnPauseOut = button(QStringLiteral("Unpause Play"), fraPlayer, 480 + 3 * bw, 300, bw);
    lblCurrentPositionSec = new QLabel(QStringLiteral("0:00:00"), fraPlayer);
    PlaceTw(lblCurrentPositionSec, 120, 900, 900, 255);
    cSlider1 = new cSlider(fraPlayer);
    // The slider's range is 0 to 100. tmSlider_Timer sets it from GetPlayPosition.
    cSlider1->Max(100);
    PlaceTw(cSlider1, 1080, 870, kWidth - 240 - 2160, 315);
    lbTotalLengthSec = new QLabel(QStringLiteral("0:00:00"), fraPlayer);
    lbTotalLengthSec->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTw(lbTotalLengthSec, kWidth - 240 - 1020, 900, 900, 255);
}

void FrmMicRecorder::makeButtonsAndStatusBar()
{
    cmdAdd = button(QStringLiteral("Add"), this, kWidth - 2880, 5940, 1320);
    cmdExit = button(QStringLiteral("Exit"), this, kWidth - 1440, 5940, 1320);
    cStatusBar1 = new cStatusBar(this);
    PlaceTw(cStatusBar1, 0, kHeight - 345, kWidth, 345);
    // Below the client area: written to, never seen.
    txtResults = new QPlainTextEdit(this);
    txtResults->setReadOnly(true);
    // kHeight + 120 puts the log below the window's fixed height.
    PlaceTw(txtResults, 120, kHeight + 120, kWidth - 240, 1800);
}

void FrmMicRecorder::makeTimers()
{
    tmrRec = new QTimer(this);
    // Each 1000 ms tick adds one second to the recording time shown. Each 100 ms tick moves the
    // slider during playback.
    tmrRec->setInterval(1000);
    tmSlider = new QTimer(this);
    tmSlider->setInterval(100);
}

void FrmMicRecorder::makeRecorderComponent()
{
    cWave1 = componentFactory ? componentFactory() : CreateWave();
    // These connections take this window as context, and Form_Unload removes them.
    connect(cWave1.get(), &cWave::DonePlay, this, [this] { cWave1_DonePlay(); });
    connect(cWave1.get(), &cWave::DoneRecord, this, [this] { cWave1_DoneRecord(); });
    connect(cWave1.get(), &cWave::MeterLevel, this, [this](int level) { cWave1_MeterLevel(level); });
    connect(cWave1.get(), &cWave::DevicesChanged, this, [this] { FillDevices(); });
}

void FrmMicRecorder::wireControls()
{
    connect(cboDevices, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A cleared list reports -1 and changes nothing. FillDevices also blocks this signal while
        // it refills the list.
        if (index < 0)
            return;
        // The id is in the item's user data and the shown name in UserRole + 1, both set by
        // FillDevices.
        m_chosenInputId = cboDevices->itemData(index).toString();
        m_chosenInputName = cboDevices->itemData(index, Qt::UserRole + 1).toString();
    });
    connect(tmrRec, &QTimer::timeout, this, [this] { tmrRec_Timer(); });
    connect(tmSlider, &QTimer::timeout, this, [this] { tmSlider_Timer(); });
    connect(txtResults, &QPlainTextEdit::textChanged, this, [this] { txtResults_Change(); });
    connect(chkMeterIn, &QCheckBox::clicked, this, [this] { chkMeterIn_Click(); });
    connect(chkPreScreen, &QCheckBox::clicked, this, [this] { chkPreScreen_Click(); });
    connect(cmdFileDetails, &QPushButton::clicked, this, [this] { cmdFileDetails_Click(); });
    connect(cmdRecord, &QPushButton::clicked, this, [this] { cmdRecord_Click(); });
    connect(cmdStopRec, &QPushButton::clicked, this, [this] { cmdStopRec_Click(); });
    connect(cmdPauseIn, &QPushButton::clicked, this, [this] { cmdPauseIn_Click(); });
    connect(cmdUnPauseIn, &QPushButton::clicked, this, [this] { cmdUnPauseIn_Click(); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdPauseOut, &QPushButton::clicked, this, [this] { cmdPauseOut_Click(); });
    connect(cmdUnPauseOut, &QPushButton::clicked, this, [this] { cmdUnPauseOut_Click(); });
    connect(cmdPath, &QPushButton::clicked, this, [this] { cmdPath_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

FrmMicRecorder::~FrmMicRecorder() = default;

void FrmMicRecorder::Log(const QString& message)
{
    const platform::ClockService& clock = platform::clock();
    // The whole text is rewritten, with the time stamp, message and a CRLF appended. Each rewrite
    // raises textChanged, and txtResults_Change then scrolls to the end.
    txtResults->setPlainText(txtResults->toPlainText() + clock.now().time().toString(clock.timeFormat()) + message +
                             QStringLiteral("\r\n"));
}

void FrmMicRecorder::txtResults_Change()
{
    QTextCursor c = txtResults->textCursor();
    c.movePosition(QTextCursor::End);
    txtResults->setTextCursor(c);
    txtResults->ensureCursorVisible();
}

void FrmMicRecorder::Form_Load()
{
    recording::ApplyTitleColors(picTitle, lblTitle);
    recording::ApplyAppBackColor({this, cSlider1});
    prgMeter->BarColor(ProgramOptions.picColor);
    recording::ApplyViewPicture(this, g_sAppBackPicture);
    recording::ApplyViewPicture(prgMeter, g_sAppBackPicture);
    recording::ApplyViewPicture(picTitle, g_sAppTitlePicture);

    // These defaults must match items added in makeFormatLists, or the list stays without a
    // selection.
    cboBitPerSample->setCurrentText(QStringLiteral("16"));
    cboSamplesPerSec->setCurrentText(QStringLiteral("44100"));
    cboChannels->setCurrentText(QStringLiteral("Stereo"));

    chkMeterIn->setChecked(true);
    // setChecked raises no clicked signal, so the handler is called here to switch the meter on
    // and log it.
    chkMeterIn_Click();

    m_WaveFormat = RecorderWaveFormat(cboBitPerSample->currentText(), cboSamplesPerSec->currentText(),
                                      cboChannels->currentText());

    FillDevices();

    // An empty name means the window's opening: the folder comes from the destination field, and
    // any message waits until the window is shown.
    RecoverTakes(QString());
}

void FrmMicRecorder::FillDevices()
{
    // The user's choice is an input, not a place in the list: the numbers change as inputs come
    // and go.
    QList<QPair<QString, QString>> inputs;  // the server's name (else the shown one), the shown name
    QStringList texts;
    const long n = cWave1->GetDeviceCount(cWave::KindInput);
    for (long i = 0; i < n; ++i) {
        cWave::WaveDeviceCaps caps;
        long index = i;
        // An input whose capabilities can't be read is skipped. The number shown in front of each
        // entry is still the device's own index, which can differ from its row in the list.
        if (cWave1->GetDeviceCaps(index, caps, cWave::KindInput) != 0)
            continue;
        // The server's id is preferred, and the shown name stands in when the id is empty.
        inputs.append({caps.szId.isEmpty() ? caps.szPname : caps.szId, caps.szPname});
        texts << QString::number(i) + QStringLiteral(" - ") + caps.szPname + QStringLiteral(" - ") +
                     QString::number(caps.wChannels);
    }
    const QSignalBlocker block(cboDevices);
    cboDevices->clear();
    int chosen = -1;
    for (int i = 0; i < inputs.size(); ++i) {
        cboDevices->addItem(texts.at(i), inputs.at(i).first);
        cboDevices->setItemData(i, inputs.at(i).second, Qt::UserRole + 1);
        // The match is by id, so a chosen input that came back is chosen again even if its number
        // changed.
        if (!m_chosenInputId.isEmpty() && inputs.at(i).first == m_chosenInputId)
            chosen = i;
    }
    // Only when nothing was ever chosen is the first input taken. A chosen input that is missing
    // leaves the list at -1 and keeps the choice for when it returns.
    if (m_chosenInputId.isEmpty() && !inputs.isEmpty()) {
        chosen = 0;
        m_chosenInputId = inputs.first().first;
        m_chosenInputName = inputs.first().second;
    }
    cboDevices->setCurrentIndex(chosen);
}

bool FrmMicRecorder::ChosenInputPresent(long* index)
{
    // The server's announcement may still be on its way: the list is read again now.
    FillDevices();
    *index = cboDevices->currentIndex();
    // This is true when the input is listed, or when nothing was ever chosen. In the second case
    // the index can be -1, for example with no inputs at all.
    if (*index >= 0 || m_chosenInputId.isEmpty())
        return true;
    // With the server away every input is missing from the list: choosing another would not help.
    QString unreachable;
    // ServerReachable fills the unreachable text when the server doesn't answer. In that case the
    // message starts with that text rather than naming the input as gone.
    const QString why = !cWave1->ServerReachable(&unreachable)
                            ? unreachable + QStringLiteral(" Nothing can be recorded from '%1' until it answers again.")
                                                .arg(m_chosenInputName)
                            : QStringLiteral("The sound input '%1' is gone; choose another input to record from.")
                                  .arg(m_chosenInputName);
    Log(QStringLiteral(": Error RecordStart .") + why);
    platform::MsgBox(why, platform::vbExclamation | platform::vbOKOnly, QString(), this);
    return false;
}

void FrmMicRecorder::RecoverTakes(const QString& recordingTo)
{
    // The folder searched is the one of the name about to be recorded, or of the destination field
    // when no name is given.
    const QString folder = QFileInfo(recordingTo.isEmpty() ? txtAudioFile->text() : recordingTo).absolutePath();
    QStringList told;
    for (const sound::RecoveredTake& take : sound::RecoverTakes({folder}, recordingTo)) {
        // A take with an empty file name is logged as a failed recovery. Its text is still shown
        // to the user.
        Log((take.file.isEmpty() ? QStringLiteral(": Error RecoverTake .") : QStringLiteral(": TakeRecovered .")) +
            take.text());
        told << take.text();
    }
    if (told.isEmpty())
        return;
    // The log lies below the visible window: a take the user did not know was kept is named in a
    // box of its own. At the window's opening the box follows once the window is shown.
    const QString text = told.join(QStringLiteral("\n\n"));
    const auto tell = [this, text] {
        // The check is made when the box is due, because at opening the box can be shown after the
        // window has started unloading.
        if (!m_unloading)
            platform::MsgBox(text, platform::vbInformation | platform::vbOKOnly, QString(), this);
    };
    if (recordingTo.isEmpty())
        WhenOnScreen(tell);
    else
        tell();
}

void FrmMicRecorder::WhenOnScreen(std::function<void()> f)
{
    // The window is already exposed: the box is posted to run once the current handler returns.
    if (isVisible() && windowHandle() && windowHandle()->isExposed()) {
        QTimer::singleShot(0, this, std::move(f));
        return;
    }
    // Before the desktop has shown and placed the window, a box centred over it would stand
    // where the window was first made, at the screen's edge.
    m_whenOnScreen = std::move(f);
    if (windowHandle())
        windowHandle()->installEventFilter(this);
}

void FrmMicRecorder::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_whenOnScreen && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool FrmMicRecorder::eventFilter(QObject* watched, QEvent* event)
{
    // The first exposure of this window's own handle runs the waiting function once. The filter is
    // removed and m_whenOnScreen is cleared, so later exposures do nothing.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed() && m_whenOnScreen) {
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(0, this, std::exchange(m_whenOnScreen, nullptr));
    }
    // The event is always passed on, so the window still paints.
    return QWidget::eventFilter(watched, event);
}

void FrmMicRecorder::chkMeterIn_Click()
{
    const bool on = chkMeterIn->isChecked();
    cWave1->MeterIn(on);
    Log(on ? QStringLiteral(": MeterIn=True.") : QStringLiteral(": MeterIn=False."));
}

void FrmMicRecorder::chkPreScreen_Click()
{
    if (chkPreScreen->isChecked()) {
        // The pre-screen uses the format last built and device 0.
        cWave1->PreScreenOpen(m_WaveFormat, 0);
        Log(QStringLiteral(": PreScreenOpen."));
    } else {
        cWave1->PreScreenClose();
        Log(QStringLiteral(": PreScreenClose."));
    }
}

void FrmMicRecorder::cmdRecord_Click()
{
    const QString path = txtAudioFile->text();
    // A take cut off in this folder is put in place first, never under the name recorded now.
    RecoverTakes(path);
    long device = -1;
    // No input chosen, or none listed, gives -1 here, and the recording is started with that.
    if (!ChosenInputPresent(&device))
        return;
    // A file the user did not choose through "..." is not replaced without asking.
    // Nor a file or link put at the chosen name since it was chosen.
    if (NameInUse(path) && (path != m_confirmedPath || OccupantAt(path) != m_confirmedOccupant)) {
        // What the recording would refuse to replace is said in place of the question.
        if (const QString why = components::OutputRefusal(path); !why.isEmpty()) {
            Log(QStringLiteral(": Error RecordStart .") + why);
            platform::MsgBox(why, platform::vbExclamation | platform::vbOKOnly, QString(), this);
            return;
        }
        NameOccupant asked;
        const auto question = [](const QString& name) -> QString {
            return QStringLiteral("The file ") + name + QStringLiteral(" is already exists") + LinkedFileClause(name) +
                   QStringLiteral(", overwrite it?");
        };
        if (AskBeforeReplacing(path, question, platform::vbYesNo | platform::vbInformation, QString(), this, &asked) !=
            platform::vbYes)
            return;
        m_confirmedPath = path;
        // The answer covers what stood there when asked. A file placed there later is asked about
        // again.
        m_confirmedOccupant = asked;
    }
    // The format chosen now, not the one of the window's opening.
    m_WaveFormat = RecorderWaveFormat(cboBitPerSample->currentText(), cboSamplesPerSec->currentText(),
                                      cboChannels->currentText());
    // Cutting silence is only switched on here, never off. Once on, the component keeps it.
    if (chkCutSilence->isChecked()) {
        cWave1->CutSilence(true);
        cWave1->CutSilenceValue(20);
        Log(QStringLiteral(": CutSilence=True, Val=20."));
    }
    if (chkMeterIn->isChecked()) {
        cWave1->MeterIn(true);
        Log(QStringLiteral(": MeterIn=True."));
    }
    if (chkPreScreen->isChecked()) {
        cWave1->PreScreenOpen(m_WaveFormat, 0);
        Log(QStringLiteral(": PreScreenOpen."));
    } else {
        cWave1->PreScreenClose();
        Log(QStringLiteral(": PreScreenClose."));
    }
    long result = cWave1->RecordStart(device, path, m_WaveFormat, 1600);
    if (result != 0) {
        const QString why = cWave1->GetErrorText(result);
        Log(QStringLiteral(": Error RecordStart .") + why);
        // The log lies below the visible window: the user is told in a box of its own.
        platform::MsgBox(why, platform::vbExclamation | platform::vbOKOnly, QString(), this);
        return;
    }
    // The path is remembered until DoneRecord, which compares it with the confirmed name.
    m_recordingPath = path;
    m_lRecSeconds = 0;
    tmrRec->start();
    cmdRecord->setEnabled(false);
    Log(QStringLiteral(": RecordStart Success."));
    // File Details and Cut Silence stay disabled until DoneRecord enables them again.
    cmdFileDetails->setEnabled(false);
    chkCutSilence->setEnabled(false);
}

void FrmMicRecorder::tmrRec_Timer()
{
    // Record is disabled again on every tick. The time counts ticks since RecordStart, not the
    // component's own position.
    cmdRecord->setEnabled(false);
    ++m_lRecSeconds;
    lblRecTime->setText(cWave1->FormatTime(m_lRecSeconds));
}

void FrmMicRecorder::cmdStopRec_Click()
{
    // Success is logged without checking a result. The rest of the stop, including the buttons and
    // the meter, happens in DoneRecord.
    cWave1->RecordStop();
    Log(QStringLiteral(": RecordStop Success."));
}

void FrmMicRecorder::cmdPauseIn_Click()
{
    cWave1->RecordPause();
    Log(QStringLiteral(": RecordPause."));
}

void FrmMicRecorder::cmdUnPauseIn_Click()
{
    // Unpausing only acts on a paused recording, so a stray click logs nothing.
    if (!cWave1->IsRecordPaused())
        return;
    cWave1->RecordUnPause();
    Log(QStringLiteral(": RecordUnPause."));
}

void FrmMicRecorder::cmdPlay_Click()
{
    const QString name = txtAudioFile->text();
    if (!QFileInfo(name).isFile()) {
        platform::MsgBox(QStringLiteral("The audio file ") + name + QStringLiteral(" doesn't exists"),
                         platform::vbInformation | platform::vbOKOnly, QString(), this);
        return;
    }
    // A second Play while playing is ignored without a message.
    if (cWave1->IsPlaying())
        return;
    cWave::WaveFileInfo info;
    // The file's length is read before playing, for the total-time label.
    cWave1->GetFileInfo(name, info);
    // The device index is the current row of the input list, passed as a 16-bit value.
    long result = cWave1->PlayStart(name, static_cast<int16_t>(cboDevices->currentIndex()), 8000);
    // On failure the slider timer is not started and the labels keep their old values.
    if (result != 0) {
        Log(QStringLiteral(": Error Play Start:") + cWave1->GetErrorText(result));
        return;
    }
    lbTotalLengthSec->setText(cWave1->FormatTime(info.SecondsLength));
    tmSlider->start();
    // A blank line separates each playback's log entries from what came before.
    txtResults->setPlainText(txtResults->toPlainText() + QStringLiteral("\r\n"));
    Log(QStringLiteral(": PlayeStart Success."));
    cmdFileDetails->setEnabled(false);
}

void FrmMicRecorder::cmdStop_Click()
{
    long result = cWave1->PlayStop();
    if (result != 0)
        Log(QStringLiteral(": Error PlayStop .") + cWave1->GetErrorText(result));
    tmSlider->stop();
    // The slider goes back to 0 even when PlayStop fails.
    cSlider1->Value(0);
    if (result == 0)
        Log(QStringLiteral(": PlayStop Success."));
}

void FrmMicRecorder::cmdPauseOut_Click()
{
    cWave1->PlayPause();
    Log(QStringLiteral(": PlayPause."));
}

void FrmMicRecorder::cmdUnPauseOut_Click()
{
    cWave1->PlayUnPause();
    Log(QStringLiteral(": PlayUnPause."));
}

void FrmMicRecorder::tmSlider_Timer()
{
    cSlider1->Value(cWave1->GetPlayPosition());
    lblCurrentPositionSec->setText(cWave1->FormatTime(cWave1->GetPlayPositionSeconds()));
}

void FrmMicRecorder::cmdPath_Click()
{
    // The filter pairs are separated by NUL characters, with a double NUL at the end.
    g_FileDialog.lpstrFilter = QStringLiteral("Audio Wav File (*.wav)") + QChar(0) + QStringLiteral("*.wav") + QChar(0) + QChar(0);
    g_FileDialog.lpstrTitle = QStringLiteral("Save as WAV file");
    g_FileDialog.lpstrDefExt = QStringLiteral("wav");
    const FileDialogResult r = ShowSave(this, QString(), true, components::OutputRefusal);
    // The name used is the second entry of fileNames, so a result with fewer than two is treated
    // like a cancel.
    if (r.cancelled || r.fileNames.size() < 2)
        return;
    // The save dialog has asked about what stands at the name: that is what is confirmed.
    const QString name = r.fileNames.at(1);
    txtAudioFile->setText(name);
    m_confirmedPath = name;
    m_confirmedOccupant = r.replaced;
}

void FrmMicRecorder::cmdAdd_Click()
{
    // A recording still running is ended first; the file is handed on once it is complete.
    if (cWave1->IsRecording()) {
        // The flag makes DoneRecord call this method again once the file is complete.
        m_addAfterRecord = true;
        cWave1->RecordStop();
        Log(QStringLiteral(": RecordStop Success."));
        return;
    }
    const QString name = txtAudioFile->text();
    // A file that fails the check is not added, and the window stays open.
    if (!recording::CheckProducedFile(name, this))
        return;
    recording::AddFileToMainList(name);
    Form_Unload();
}

void FrmMicRecorder::cmdExit_Click() { Form_Unload(); }

void FrmMicRecorder::cmdFileDetails_Click()
{
    const QString name = txtAudioFile->text();
    if (!QFileInfo(name).isFile()) {
        platform::MsgBox(QStringLiteral("The audio file ") + name + QStringLiteral(" doesn't exists"),
                         platform::vbInformation | platform::vbOKOnly, QString(), this);
        return;
    }
    cWave::WaveFileInfo info;
    cWave1->GetFileInfo(name, info);
    const platform::ClockService& clock = platform::clock();
    // One time stamp heads all the lines that follow. The file's length comes from the file
    // system, not from the component.
    QString text = txtResults->toPlainText() + clock.now().time().toString(clock.timeFormat()) + QStringLiteral(":");
    const auto line = [&](const QString& l) { text += l + QStringLiteral("\r\n"); };
    line(QStringLiteral("FileName: ") + info.FileName);
    line(QStringLiteral("FilePath: ") + info.FilePath);
    line(QStringLiteral("FileLen: ") + QString::number(QFileInfo(name).size()));
    line(QStringLiteral("SecondsLength: ") + QString::number(info.SecondsLength));
    line(QStringLiteral("cbSize: ") + QString::number(info.cbSize));
    line(QStringLiteral("wFormatTag: ") + QString::number(info.wFormatTag));
    line(QStringLiteral("nAvgBytesPerSec: ") + QString::number(info.nAvgBytesPerSec));
    line(QStringLiteral("nBlockAlign: ") + QString::number(info.nBlockAlign));
    line(QStringLiteral("nChannels: ") + QString::number(info.nChannels));
    line(QStringLiteral("nSamplesPerSec: ") + QString::number(info.nSamplesPerSec));
    line(QStringLiteral("wBitsPerSample: ") + QString::number(info.wBitsPerSample));
    txtResults->setPlainText(text);
}

void FrmMicRecorder::cWave1_DonePlay()
{
    Log(QStringLiteral(": DonePlay Event."));
    cmdFileDetails->setEnabled(true);
}

void FrmMicRecorder::cWave1_DoneRecord()
{
    Log(QStringLiteral(": DoneRecord Event."));
    cmdRecord->setEnabled(true);
    chkCutSilence->setEnabled(true);
    cmdFileDetails->setEnabled(true);
    tmrRec->stop();
    prgMeter->Value(0);  // nothing is heard any more
    // The take put at the confirmed name is this window's own: recording there again asks nothing.
    if (!m_recordingPath.isEmpty() && m_recordingPath == m_confirmedPath)
        m_confirmedOccupant = OccupantAt(m_confirmedPath);
    const QString recordedTo = std::exchange(m_recordingPath, QString());
    const bool nothing = cWave1->RecordedNothing();
    long failure = cWave1->RecordError();
    // While unloading, no box is shown. Form_Unload stops the recording itself.
    if (failure != 0 && !m_unloading) {
        // A recording cut short (input gone, disk full) is said where the user sees it.
        QString why = cWave1->GetErrorText(failure);
        // When the error left nothing recorded, the same box also says whether a file remains.
        if (nothing)
            why += QLatin1Char(' ') + NothingRecordedText(recordedTo);
        Log(QStringLiteral(": Error Record .") + why);
        platform::MsgBox(why, platform::vbExclamation | platform::vbOKOnly, QString(), this);
    } else if (nothing && !m_unloading) {
        // The log lies below the visible window: a Stop that kept nothing is said in a box.
        const QString why = NothingRecordedText(recordedTo);
        Log(QStringLiteral(": NothingRecorded .") + why);
        platform::MsgBox(why, platform::vbInformation | platform::vbOKOnly, QString(), this);
    }
    // An Add that ended the recording hands on the take, never a file that stood there before.
    if (std::exchange(m_addAfterRecord, false) && !nothing)
        cmdAdd_Click();
}

QString FrmMicRecorder::NothingRecordedText(const QString& path)
{
    const QString name = QLatin1Char('\'') + path + QLatin1Char('\'');
    // The ending depends on whether something still stands at the name. For example, an existing
    // 'a.wav' gets ", and the file is left as it was.", while a new name gets ", so no file was
    // made."
    return QStringLiteral("Nothing was recorded into ") + name + QStringLiteral(": no sound came from the input") +
           (NameInUse(path) ? QStringLiteral(", and the file is left as it was.") : QStringLiteral(", so no file was made."));
}

void FrmMicRecorder::cWave1_MeterLevel(int level) { prgMeter->Value(level); }

void FrmMicRecorder::Form_Unload()
{
    if (m_unloading)
        return;
    // This is set before stopping. A DoneRecord raised by the RecordStop below then shows no box.
    m_unloading = true;
    tmrRec->stop();
    tmSlider->stop();
    cWave1->PlayStop();
    cWave1->RecordStop();
    // Playback and recording are stopped before the component is released. The component is
    // disconnected last, so no later event reaches this window.
    cWave1->Release();
    cWave1->disconnect(this);
    // The global reference destroys the window when it holds this one. A window made any other way
    // is only hidden.
    if (g_frmMicRecorder.loaded() == this)
        g_frmMicRecorder.unload();
    else
        hide();
}

void FrmMicRecorder::closeEvent(QCloseEvent* event)
{
    // The close is always accepted, and unloading does the cleanup.
    event->accept();
    Form_Unload();
}
