// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "recording/FrmAudioEditor.h"

#include "platform/MessageBox.h"

#include "batchtools/cProgressBar.h"
#include "components/OutputTarget.h"
#include "components/cAudioEditor.h"
#include "foundation/mdlCommDialog.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlWindowUtils.h"
#include "mainwindow/FrmMain.h"
#include "mainwindow/cToolbar.h"
#include "platform/Clock.h"
#include "platform/NameLead.h"
#include "platform/Paths.h"
#include "recording/RecordingUi.h"
#include "recording/cReBar.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/TwipsGeometry.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace {

// Lays out a fixed-size editor window in twips around a wave editor control, shows the file facts
// and the current selection the control reports, and saves that selection to a chosen wav file.
// Toolbar keys and buttons call into the control; its FileInfo and SelectionChanged signals write
// the labels, and SaveSelectionAs reads the millisecond times back out of those labels, so they
// must stay in the TimeCaption format. A save ends in one of the Done, Error or Aborted signals,
// which clear the shared flags m_saving, m_savingOverShown and m_addWhenSaved. Form_Unload sets
// m_unloading, after which those handlers show no messages, reload nothing and add nothing.
constexpr int kWidth = 9600;
constexpr int kHeight = 6780;

// Puts one caption, dash and value row into `box` and returns the value label, the only part the
// form later updates. Rows sit 300 twips apart from a top of 300, so row 4 starts at 1500 and ends
// at 1755, inside the 1860-twip group boxes.
QLabel* infoRow(QGroupBox* box, int row, const QString& caption, bool bold = false)
{
    const int top = 300 + row * 300;
    auto* c = new QLabel(caption, box);
    PlaceTw(c, 120, top, 1560, 255);
    auto* dash = new QLabel(QStringLiteral("-"), box);
    PlaceTw(dash, 1740, top, 120, 255);
    auto* value = new QLabel(box);
    PlaceTw(value, 1920, top, 2580, 255);
    if (bold) {
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
    }
    return value;
}

}  // namespace

// Reads the number before the first space, e.g. "1500 ms [..]" gives 1500. On a caption with no
// leading number (including an empty one) it answers false and leaves *ms as it was.
bool TimeCaptionMs(const QString& caption, long* ms)
{
    const QString head = caption.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const long v = head.toLong(&ok);
    if (ok)
        *ms = v;
    return ok;
}

// Rounds the milliseconds to whole seconds with nearbyint, which rounds to nearest with ties to
// even under the default mode: 1499 gives 1 s, 1500 gives 2 s, 2500 gives 2 s.
QString TimeCaption(long ms)
{
    const auto seconds = static_cast<int32_t>(std::nearbyint(static_cast<double>(ms) / 1000.0));
    return QString::number(ms) + QStringLiteral(" ms [") + FormatSecondsHMS(seconds) + QLatin1Char(']');
}

// Builds every child widget and connects the control's signals before Form_Load runs, since
// Form_Load fills the toolbar and colours widgets that must already exist.
FrmAudioEditor::FrmAudioEditor()
{
    setWindowTitle(QStringLiteral("Audio Editor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setFixedSize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));

    picTitle = new QFrame(this);
    PlaceTw(picTitle, 0, 0, kWidth, 495);
    lblTitle = new QLabel(QStringLiteral("Audio Analyzer"), picTitle);
    QFont tf = lblTitle->font();
    tf.setBold(true);
    tf.setPointSize(10);
    lblTitle->setFont(tf);
    PlaceTw(lblTitle, 120, 105, 6000, 300);

    picList = new QFrame(this);
    PlaceTw(picList, 0, 540, kWidth, 450);
    rbrList = new cReBar(picList);
    PlaceTw(rbrList, 0, 0, kWidth, 450);
    tlbrList = new cToolbar(rbrList);

    cAudioEditor1 = CreateAudioEditor(this);
    PlaceTw(cAudioEditor1, 120, 1050, kWidth - 240, 2610);

    fraInfo = new QGroupBox(QStringLiteral("File Information"), this);
    PlaceTw(fraInfo, 120, 3780, 4620, 1860);
    lblInfoSamples = infoRow(fraInfo, 0, QStringLiteral("Info Samples"));
    lblInfoBits = infoRow(fraInfo, 1, QStringLiteral("Info Bits"));
    lblInfoChannels = infoRow(fraInfo, 2, QStringLiteral("Info Channels"));
    lblNumOfSamples = infoRow(fraInfo, 3, QStringLiteral("Total Samples"));
    lblLength = infoRow(fraInfo, 4, QStringLiteral("Time Length"), true);

    fraPosition = new QGroupBox(QStringLiteral("Selection Position"), this);
    PlaceTw(fraPosition, 4860, 3780, 4620, 1860);
    lblSamplesStart = infoRow(fraPosition, 0, QStringLiteral("Samples Start"));
    lblSamplesEnd = infoRow(fraPosition, 1, QStringLiteral("Samples End"));
    lblTimeStart = infoRow(fraPosition, 2, QStringLiteral("Time Start"));
    lblTimeEnd = infoRow(fraPosition, 3, QStringLiteral("Time End"));
    lblSelectedTime = infoRow(fraPosition, 4, QStringLiteral("Selected Time"));

    // The hidden box holds the path of the file shown; SaveSelectionAs uses it as the save's
    // source, and LoadWaveFile and Done reload from it.
    txtWavFileBox = new QLineEdit(this);
    txtWavFileBox->setObjectName(QStringLiteral("txtWavFile"));
    PlaceTw(txtWavFileBox, 120, 6240, 3600, 315);
    txtWavFileBox->setVisible(false);
    cmdSelectPath = new QPushButton(QStringLiteral("..."), this);
    PlaceTw(cmdSelectPath, 3780, 6240, 375, 315);
    cmdSelectPath->setVisible(false);

    prgCurrnet = new cProgressBar(this);
    PlaceTw(prgCurrnet, 120, 5760, kWidth - 240, 255);
    cmdAddSelection = new QPushButton(QStringLiteral("Add Selection"), this);
    PlaceTw(cmdAddSelection, 5400, 6240, 1560, 375);
    cmdAbort = new QPushButton(QStringLiteral("Abort"), this);
    PlaceTw(cmdAbort, 7020, 6240, 1140, 375);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    PlaceTw(cmdExit, 8220, 6240, 1140, 375);

    // Each lambda has `this` as its context object, so Qt drops the connection when the form is
    // destroyed.
    connect(tlbrList, &cToolbar::ButtonClick, this, [this](long i) { tlbrList_ButtonClick(i); });
    connect(cmdSelectPath, &QPushButton::clicked, this, [this] { cmdSelectPath_Click(); });
    connect(cmdAddSelection, &QPushButton::clicked, this, [this] { cmdAddSelection_Click(); });
    connect(cmdAbort, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cAudioEditor1, &cAudioEditor::FileInfo, this,
            [this](long r, long b, long c, long s, long n) { cAudioEditor1_FileInfo(r, b, c, s, n); });
    connect(cAudioEditor1, &cAudioEditor::SelectionChanged, this,
            [this](long a, long b, long c, long d) { cAudioEditor1_SelectionChanged(a, b, c, d); });
    connect(cAudioEditor1, &cAudioEditor::Progress, this, [this](int p) { cAudioEditor1_Progress(p); });
    connect(cAudioEditor1, &cAudioEditor::Done, this, [this] { cAudioEditor1_Done(); });
    connect(cAudioEditor1, &cAudioEditor::Aborted, this, [this] { cAudioEditor1_Aborted(); });
    connect(cAudioEditor1, &cAudioEditor::Error, this, [this](long c, const QString& t) { cAudioEditor1_Error(c, t); });
    connect(cAudioEditor1, &cAudioEditor::DonePlay, this, [this] { cAudioEditor1_DonePlay(); });
    Form_Load();
}

FrmAudioEditor::~FrmAudioEditor() = default;

void FrmAudioEditor::Form_Load()
{
    SetFormIcon(this, QStringLiteral("document_pulse"), true);
    recording::ApplyTitleColors(picTitle, lblTitle);
    recording::ApplyAppBackColor({this, fraInfo, fraPosition, picList});
    cAudioEditor1->Color1(ProgramOptions.picTextColor);
    cAudioEditor1->Color2(ProgramOptions.picColor);
    cAudioEditor1->Color3(ProgramOptions.picColor);
    prgCurrnet->BarColor(ProgramOptions.picColor);
    recording::ApplyViewPicture(this, g_sAppBackPicture);
    recording::ApplyViewPicture(picTitle, g_sAppTitlePicture);

    // Images come from the main window only while it is loaded.
    if (FrmMain* main = frmMain.loaded())
        tlbrList->ToolbarImageList(&main->imgMenu);
    tlbrList->ToolbarCreate(16, false, true, true);
    const auto add = [this](const char* key, const char* caption, const char* tip, long image) {
        tlbrList->ToolbarAddButton(QLatin1String(tip), image, 0, QLatin1String(caption), cToolbar::tbrNormal,
                                   QLatin1String(key));
    };
    const auto separator = [this] { tlbrList->ToolbarAddButton(QString(), -1, 0, QString(), cToolbar::tbrSeparator, QString()); };
    // The keys given here are what tlbrList_ButtonClick and ButtonEnabled match on; the "Save
    // Selection" key differs from its "Save As" caption, so both must keep the key.
    add("Play", "Play", "Play", 55);
    add("Pause", "Pause", "Pause", 67);
    add("Stop", "Stop", "Stop", 40);
    separator();
    add("Zoom", "Zoom", "Zoom", 68);
    add("Restore", "Restore", "Restore", 62);
    separator();
    add("Save Selection", "Save As", "Save Selection As...", 5);
    separator();
    add("Abort", "Abort", "Abort Operation", 27);
    rbrList->AddBandByHwnd(tlbrList, QString(), QStringLiteral("Toolbar1"));

    // The default name is "Selection_<time>_<date>.wav" in the program folder. Colons in the time
    // become dashes (14:05:09 gives 14-05-09), and slashes in the short date become dashes so they
    // are not read as folder separators.
    const platform::ClockService& clock = platform::clock();
    const QDateTime now = clock.now();
    txtWavFileBox->setText(platform::programFolder() + QStringLiteral("/Selection_") +
                           now.time().toString(QStringLiteral("HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('-')) +
                           QLatin1Char('_') +
                           platform::PlainDateText(now.date().toString(clock.shortDateFormat()))
                               .replace(QLatin1Char('/'), QLatin1Char('-')) +
                           QStringLiteral(".wav"));
}

void FrmAudioEditor::txtWavFile(const QString& path) { txtWavFileBox->setText(path); }
void FrmAudioEditor::LoadEditorFile(const QString& path) { cAudioEditor1->Load(path); }
void FrmAudioEditor::Caption(const QString& caption) { setWindowTitle(caption); }

// A newly loaded file resets the selection to the whole file: start 0, end at the sample count,
// and an end time of seconds * 1000 (3 s gives "3000 ms"). The selected time copies the end
// caption because the start is 0. The sample rate goes into the "Info Samples" row.
void FrmAudioEditor::cAudioEditor1_FileInfo(long rate, long bits, long channels, long seconds, long samples)
{
    lblInfoBits->setText(QString::number(bits));
    lblInfoChannels->setText(QString::number(channels));
    lblInfoSamples->setText(QString::number(rate));
    lblNumOfSamples->setText(QString::number(samples));
    lblLength->setText(FormatSecondsHMS(static_cast<int32_t>(seconds)));
    lblSamplesStart->setText(QStringLiteral("0"));
    lblSamplesEnd->setText(QString::number(samples));
    lblTimeStart->setText(QStringLiteral("0 ms [") + FormatSecondsHMS(0) + QLatin1Char(']'));
    lblTimeEnd->setText(QString::number(seconds * 1000) + QStringLiteral(" ms [") +
                        FormatSecondsHMS(static_cast<int32_t>(seconds)) + QLatin1Char(']'));
    lblSelectedTime->setText(lblTimeEnd->text());
}

// The selected time is the difference of the two times: 500 to 2000 ms gives "1500 ms" with 1500
// rounded to 2 s.
void FrmAudioEditor::cAudioEditor1_SelectionChanged(long startSample, long endSample, long startMs, long endMs)
{
    lblSamplesStart->setText(QString::number(startSample));
    lblSamplesEnd->setText(QString::number(endSample));
    lblTimeStart->setText(TimeCaption(startMs));
    lblTimeEnd->setText(TimeCaption(endMs));
    lblSelectedTime->setText(TimeCaption(endMs - startMs));
}

void FrmAudioEditor::cAudioEditor1_Progress(int percent) { prgCurrnet->Value(percent); }

// The flags are cleared and the controls re-enabled first. std::exchange resets m_savingOverShown
// even while unloading, so no later Done reloads the shown file again. Taking m_addWhenSaved with
// exchange likewise means a later save's Done cannot add the same path a second time.
void FrmAudioEditor::cAudioEditor1_Done()
{
    m_saving = false;
    cmdAddSelection->setEnabled(true);
    tlbrList->ButtonEnabled(QStringLiteral("Save Selection"), true);
    if (std::exchange(m_savingOverShown, false) && !m_unloading) {
        // The file shown is now the selection: the wave, its facts and the items list's rows
        // of it show it as it is, so no later selection reaches past its new end.
        recording::RefreshMainListRows(txtWavFileBox->text());
        cAudioEditor1->Load(txtWavFileBox->text());
    }
    // "Add Selection" hands on only what its own save wrote.
    const QString toAdd = std::exchange(m_addWhenSaved, QString());
    if (toAdd.isEmpty() || m_unloading)
        return;
    // The file just written is the one handed on, so it is the one checked.
    if (!recording::CheckProducedFile(toAdd, this))
        return;
    recording::AddFileToMainList(toAdd);
    // After the file is handed to the main list, the window closes.
    Form_Unload();
}

// An aborted save leaves nothing to add or reload, so every pending flag is cleared. Play is
// re-enabled too, because Play stays disabled until DonePlay, Stop or this.
void FrmAudioEditor::cAudioEditor1_Aborted()
{
    m_saving = false;
    m_savingOverShown = false;
    m_addWhenSaved.clear();
    tlbrList->ButtonEnabled(QStringLiteral("Play"), true);
    cmdAddSelection->setEnabled(true);
    tlbrList->ButtonEnabled(QStringLiteral("Save Selection"), true);
}

// The add button comes back for any error, not only one during a save.
void FrmAudioEditor::cAudioEditor1_Error(long, const QString& text)
{
    cmdAddSelection->setEnabled(true);
    if (!m_saving)
        return;  // a file that cannot be shown says so in the display itself
    // A failed save gives its controls back and says why; the bar no longer shows a finish.
    // Whatever stands at its path (an older file, or nothing) is not what the user selected,
    // so an "Add Selection" waiting for it adds nothing and the window stays open.
    m_saving = false;
    m_savingOverShown = false;
    m_addWhenSaved.clear();
    tlbrList->ButtonEnabled(QStringLiteral("Save Selection"), true);
    prgCurrnet->Value(0);
    if (!m_unloading)
        platform::MsgBox(text, platform::vbExclamation | platform::vbOKOnly, QString(), this);
}

void FrmAudioEditor::cAudioEditor1_DonePlay() { tlbrList->ButtonEnabled(QStringLiteral("Play"), true); }

// Dispatches by button key, so separators and reordering do not shift the meaning of an index.
void FrmAudioEditor::tlbrList_ButtonClick(long index)
{
    const QString key = tlbrList->ButtonKey(index);
    if (key == QLatin1String("Play")) {
        // Play is disabled only when the control reports 0 from Play().
        if (cAudioEditor1->Play() == 0)
            tlbrList->ButtonEnabled(QStringLiteral("Play"), false);
    } else if (key == QLatin1String("Pause")) {
        if (cAudioEditor1->IsPaused())
            cAudioEditor1->Resume();
        else
            cAudioEditor1->Pause();
    } else if (key == QLatin1String("Stop")) {
        cAudioEditor1->Stop();
        tlbrList->ButtonEnabled(QStringLiteral("Play"), true);
    } else if (key == QLatin1String("Zoom")) {
        cAudioEditor1->Zoom();
    } else if (key == QLatin1String("Restore")) {
        cAudioEditor1->Restore();
    } else if (key == QLatin1String("Save Selection")) {
        SaveSelectionAs();
    } else if (key == QLatin1String("Abort")) {
        // The toolbar's "Abort Operation" does what the "Abort" button does.
        cAudioEditor1->Abort();
    }
}

// Returns the chosen output path once a save has been started, or empty when none was.
// cmdAddSelection_Click relies on this to know whether to wait for Done.
QString FrmAudioEditor::SaveSelectionAs()
{
    // A click in the wave selects no samples. Saving that would give a file with no sound, and
    // over the file shown it would leave nothing of it: it is refused before a name is asked.
    if (SelectionIsEmpty()) {
        platform::MsgBox(QStringLiteral("The selection is empty (Samples Start = Samples End = %1): drag across the "
                                        "wave to select the samples to save.")
                             .arg(lblSamplesStart->text()),
                         platform::vbInformation | platform::vbOKOnly, QString(), this);
        return {};
    }
    // The filter is description and pattern separated by NUL, with a double NUL at the end.
    g_FileDialog.lpstrFilter = QStringLiteral("Wav Audio Files (*.wav)") + QChar(0) + QStringLiteral("*.wav") + QChar(0) + QChar(0);
    g_FileDialog.lpstrTitle = QStringLiteral("Save Selection As");
    g_FileDialog.lpstrFile.clear();
    g_FileDialog.lpstrDefExt = QStringLiteral("wav");
    const FileDialogResult r = ShowSave(this, QString(), true, components::OutputRefusal);
    // The chosen path is taken from the second entry, so fewer than two entries counts as no
    // choice.
    if (r.cancelled || r.fileNames.size() < 2)
        return {};
    const QString path = r.fileNames.at(1);
    cAudioEditor1->SaveSource(txtWavFileBox->text());
    cAudioEditor1->SaveOutput(path);
    // The selection goes to the control in milliseconds read from the labels, as a start and a
    // length: 500 to 3000 ms gives length 2500. If the start caption does not parse, no selection
    // is set.
    long start = 0, end = 0;
    if (TimeCaptionMs(lblTimeStart->text(), &start)) {
        cAudioEditor1->SelectionStart(start);
        if (TimeCaptionMs(lblTimeEnd->text(), &end))
            cAudioEditor1->SelectionLength(end - start);
    }
    // Both save controls stay disabled until Done, Error or Aborted gives them back, so a second
    // save cannot start over a running one.
    cmdAddSelection->setEnabled(false);
    tlbrList->ButtonEnabled(QStringLiteral("Save Selection"), false);
    // Both flags are set before Save() so that Done or Error, whenever they arrive, find them.
    // m_savingOverShown, taken from LeadToOnePath on the shown and output paths, is what makes
    // Done reload the shown file.
    m_saving = true;
    m_savingOverShown = platform::LeadToOnePath(txtWavFileBox->text(), path);
    cAudioEditor1->Save();
    return path;
}

// Labels that do not parse count as not empty. Start 100 and end 100 is empty; start 100 and end
// 101 is one sample and is saved.
bool FrmAudioEditor::SelectionIsEmpty() const
{
    // The sample labels, not the times: a selection of one sample may start and end in the same
    // millisecond and is still saved.
    bool startOk = false, endOk = false;
    const qlonglong start = lblSamplesStart->text().toLongLong(&startOk);
    const qlonglong end = lblSamplesEnd->text().toLongLong(&endOk);
    return startOk && endOk && end <= start;
}

void FrmAudioEditor::cmdAddSelection_Click()
{
    const QString path = SaveSelectionAs();
    // A cancelled dialog or an empty selection saved nothing: there is nothing to check or add. Otherwise the
    // save's own Done or Error decides: a failed save may leave an older file at the path.
    if (path.isEmpty())
        return;
    // Done hands this path on and clears it; Error and Aborted clear it without handing it on.
    m_addWhenSaved = path;
}

// The path box and the control are loaded together, so later saves take this file as their source.
void FrmAudioEditor::cmdSelectPath_Click()
{
    g_FileDialog.lpstrFilter = QStringLiteral("Wav Audio Files (*.wav)") + QChar(0) + QStringLiteral("*.wav") + QChar(0) + QChar(0);
    g_FileDialog.lpstrTitle = QStringLiteral("Add audio files");
    const FileDialogResult r = ShowOpen(this);
    if (r.cancelled || r.fileNames.isEmpty())
        return;
    txtWavFileBox->setText(r.fileNames.at(0));
    cAudioEditor1->Load(r.fileNames.at(0));
}

void FrmAudioEditor::cmdAbort_Click() { cAudioEditor1->Abort(); }

// Aborting first stops any running play or save before Form_Unload releases the control.
void FrmAudioEditor::cmdExit_Click()
{
    cAudioEditor1->Abort();
    Form_Unload();
}

void FrmAudioEditor::StopPlayback()
{
    cAudioEditor1->Stop();
    tlbrList->ButtonEnabled(QStringLiteral("Play"), true);
}

void FrmAudioEditor::LoadWaveFile() { cAudioEditor1->Load(txtWavFileBox->text()); }

// The m_unloading guard lets Exit, the close event and Done all call this while it runs only once.
// The form is unloaded through g_frmAudioEditor only when it is that registered instance;
// otherwise it is just hidden.
void FrmAudioEditor::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    cAudioEditor1->Release();
    if (g_frmAudioEditor.loaded() == this)
        g_frmAudioEditor.unload();
    else
        hide();
}

// The close is accepted and the form's own unloading does the rest, so closing the window runs the
// same path as Exit, minus the abort.
void FrmAudioEditor::closeEvent(QCloseEvent* event)
{
    event->accept();
    Form_Unload();
}
