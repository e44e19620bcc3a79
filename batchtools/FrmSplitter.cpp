// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/FrmSplitter.h"

#include "batchtools/ConverterHandOver.h"
#include "batchtools/ConverterNames.h"
#include "batchtools/SplitterRules.h"
#include "batchtools/cProgressBar.h"
#include "commands/Templates.h"
#include "commands/ToolWindows.h"
#include "components/cAudioConverter.h"
#include "components/cGrid.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/cStatusBar.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/controls/ColorSwatch.h"
#include "settings/controls/TwipsGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// The spec the template builds the window from; the verb feeds the template's shared texts, and
// the rows show their item-type icons.
BatchToolSpec splitterSpec()
{
    BatchToolSpec s;
    s.caption = QStringLiteral("Audio Splitter");
    s.iconResource = QStringLiteral("cut");
    s.tab1Caption = QStringLiteral("Settings") + QString(8, u' ');
    s.tab1Icon = 9;
    s.startCaption = QStringLiteral("Split");
    s.verb = QStringLiteral("split");
    s.itemIcons = true;  // the row comes from the items grid with its type icon
    return s;
}

// The hand-over of the "Audio Splitter" command: the template's members and the file to split.
class SplitterHandOverOf final : public ToolWindow {
public:
    explicit SplitterHandOverOf(FrmSplitter& w) : m_w(&w) {}
    QWidget* Window() override { return m_w; }
    void lblFilesToConvert(const QString& caption) override
    {
        if (m_w)
            m_w->lblFilesToConvert->setText(caption);
    }
    void StatusPanelText(const QString& key, const QString& text) override
    {
        if (m_w)
            m_w->cStatusBar1->StatusPanelText(key, text);
    }
    void txtUndeForlder(const QString& text) override
    {
        if (m_w)
            m_w->txtUndeForlder->setText(text);
    }
    cGrid* Grid() override { return m_w ? m_w->cGrid1 : nullptr; }
    // Stores the path that cmdConvert_Click probes and that ConvertTask converts part by part.
    void g_sFileToSplit(const QString& path) override
    {
        if (m_w)
            m_w->g_sFileToSplit = path;
    }

private:
    // Becomes null once the window is destroyed, so each setter above does nothing and Window()
    // and Grid() return null, rather than reaching a dead window.
    QPointer<FrmSplitter> m_w;
};

// The left edge, in pixels, of the blank gap an option button's caption leaves after `before`.
int gapLeft(QRadioButton* button, const QString& before)
{
    QStyle* style = button->style();
    const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    // Window x, plus the indicator and its spacing, plus the width of the text before the blank
    // run and one space. For example, a button at x=116 with a 13-pixel indicator, 4 pixels of
    // spacing and "Split to " 50 wide gives 183.
    return button->x() + indicator + button->fontMetrics().horizontalAdvance(before + QLatin1Char(' '));
}

}  // namespace

FrmSplitter::FrmSplitter() : BatchToolWindow(splitterSpec())
{
    setObjectName(QStringLiteral("g_frmSplitter"));
    // The hand-over exists before the controls are built; the converter is connected last, once
    // the handlers' controls are in place.
    m_splitterHandOver = std::make_unique<SplitterHandOverOf>(*this);
    buildSplitterControls();
    UseConverter(CreateAudioConverter());
}

FrmSplitter::~FrmSplitter()
{
    // Release is also what UseConverter and ShutdownComponent call; with no converter there is
    // nothing to release.
    if (cAudioConverter1)
        cAudioConverter1->Release();
}

ToolWindow& FrmSplitter::SplitterHandOver() { return *m_splitterHandOver; }

void FrmSplitter::buildSplitterControls()
{
    chkPlaySound->setText(QStringLiteral("Play a sound"));
    chkNoticeApp->setText(QStringLiteral("Execute external program"));

    Label2 = new QLabel(QStringLiteral("Splitter Mode:"), TabSettings);
    PlaceTw(Label2, 240, 1935, 1455, 255);
    // The 25 spaces leave the gap where txtSplitParts is laid. The seconds caption below leaves 20
    // for txtSplitSecs.
    ptnSplitByParts = new QRadioButton(QStringLiteral("Split to") + QString(25, u' ') + QStringLiteral("parts"), TabSettings);
    ptnSplitByParts->setObjectName(QStringLiteral("ptnSplitByParts"));
    PlaceTw(ptnSplitByParts, 1740, 1905, 2700, 315);
    ptnSplitBySecs =
        new QRadioButton(QStringLiteral("Split each") + QString(20, u' ') + QStringLiteral("seconds"), TabSettings);
    ptnSplitBySecs->setObjectName(QStringLiteral("ptnSplitBySecs"));
    PlaceTw(ptnSplitBySecs, 4560, 1905, 3000, 315);
    txtSplitParts = new QLineEdit(QStringLiteral("6"), TabSettings);
    txtSplitParts->setObjectName(QStringLiteral("txtSplitParts"));
    txtSplitSecs = new QLineEdit(QStringLiteral("10"), TabSettings);
    txtSplitSecs->setObjectName(QStringLiteral("txtSplitSecs"));
    // Each box lies in the blank gap of its button's caption, a little narrower than the gap.
    const int boxWidth = TwipsToPixels(600);
    const int boxHeight = TwipsToPixels(285);
    // Laid in the caption's gap, one pixel below the button's top, so the box reads as part of the
    // sentence.
    txtSplitParts->setGeometry(gapLeft(ptnSplitByParts, QStringLiteral("Split to")), ptnSplitByParts->y() + 1, boxWidth,
                               boxHeight);
    txtSplitSecs->setGeometry(gapLeft(ptnSplitBySecs, QStringLiteral("Split each")), ptnSplitBySecs->y() + 1, boxWidth,
                              boxHeight);
    // Keeps each box above the option button it overlaps, so clicks and typing reach the box and
    // not the button.
    txtSplitParts->raise();
    txtSplitSecs->raise();
    chkOverWrite = new QCheckBox(QStringLiteral("Overwrite existing files"), TabSettings);
    chkOverWrite->setObjectName(QStringLiteral("chkOverWrite"));
    PlaceTw(chkOverWrite, 5400, 615, 3360, 285);
    // Parts mode is the default, so only txtSplitParts starts enabled once UpdateSplitModeFields
    // runs.
    ptnSplitByParts->setChecked(true);

    SkinBackground({ptnSplitByParts, ptnSplitBySecs, chkOverWrite});

    connect(ptnSplitByParts, &QRadioButton::clicked, this, [this] { ptnSplitByParts_Click(); });
    connect(ptnSplitBySecs, &QRadioButton::clicked, this, [this] { ptnSplitBySecs_Click(); });
    // Key presses in both boxes go through eventFilter to their KeyPress handlers.
    txtSplitParts->installEventFilter(this);
    txtSplitSecs->installEventFilter(this);

    // The end of loading: the mode's box, then the sub-folder box as the template leaves it.
    UpdateSplitModeFields();
    CheckUnderFolderEna();
}

bool FrmSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtSplitParts || watched == txtSplitSecs) && event->type() == QEvent::KeyPress) {
        // The filter knows one 16-bit character at a time; anything else passes as typed.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only one printable character from the Basic Multilingual Plane is filtered. Control keys
        // (below 32), such as Backspace, and surrogate pairs pass untouched.
        if (typed.size() == 1 && typed.at(0).unicode() >= 32 && !typed.at(0).isSurrogate()) {
            auto key = static_cast<int16_t>(typed.at(0).unicode());
            if (watched == txtSplitParts)
                txtSplitParts_KeyPress(key);
            else
                txtSplitSecs_KeyPress(key);
            // A handler that sets the key to 0 swallows it. Any other value lets the event go on
            // with the character as typed, not as changed.
            if (key == 0)
                return true;
        }
    }
    return BatchToolWindow::eventFilter(watched, event);
}

// Both boxes share the template's file-name key filter.
void FrmSplitter::txtSplitParts_KeyPress(int16_t& KeyAscii) { FilterFileNameKey(txtSplitParts, KeyAscii); }
void FrmSplitter::txtSplitSecs_KeyPress(int16_t& KeyAscii) { FilterFileNameKey(txtSplitSecs, KeyAscii); }

// Enables only the box of the checked mode; both option clicks and the end of loading call it.
void FrmSplitter::UpdateSplitModeFields()
{
    const bool byParts = ptnSplitByParts->isChecked();
    txtSplitParts->setEnabled(byParts);
    txtSplitSecs->setEnabled(!byParts);
}

void FrmSplitter::ptnSplitByParts_Click() { UpdateSplitModeFields(); }
void FrmSplitter::ptnSplitBySecs_Click() { UpdateSplitModeFields(); }

// The old converter is released before the new one takes its place. A null converter leaves the
// window with none and no connections.
void FrmSplitter::UseConverter(std::unique_ptr<cAudioConverter> converter)
{
    if (cAudioConverter1)
        cAudioConverter1->Release();
    cAudioConverter1 = std::move(converter);
    if (!cAudioConverter1)
        return;
    connect(cAudioConverter1.get(), &cAudioConverter::Progress, this, [this](int percent) { cAudioConverter1_Progress(percent); });
    connect(cAudioConverter1.get(), &cAudioConverter::Done, this, [this] { cAudioConverter1_Done(); });
    connect(cAudioConverter1.get(), &cAudioConverter::Aborted, this, [this] { cAudioConverter1_Aborted(); });
    connect(cAudioConverter1.get(), &cAudioConverter::Error, this,
            [this](long code, const QString& text) { cAudioConverter1_Error(code, text); });
}

void FrmSplitter::SetDestination()
{
    ConverterFormatCalls calls(*cAudioConverter1);
    Log(BatchTool::HandOverDestination(calls, cboTargetFormat->currentText()));
}

QString FrmSplitter::CreateID3TagsString(const QString& text)
{
    const platform::ClockService& clock = platform::clock();
    // The tag templates count rows from 0; the grid from 1.
    return Templates::ExpandTags(text, cGrid1->CurrentRow() - 1, clock.now(), clock.shortDateFormat(),
                                 clock.timeFormat());
}

void FrmSplitter::SetID3Tags(long& row)
{
    const std::optional<ConverterNames::TagCells> cells = ConverterNames::TagCellsOfRow(*cGrid1, row);
    if (!cells)
        return;  // no cell to read: the converter keeps the tags it has
    ConverterNames::HandOverTags(*cAudioConverter1, *cells, [this](const QString& t) { return CreateID3TagsString(t); });
}

// The name depends on m_lPartNumber, so it must be built after the number is set for the part
// being made.
QString FrmSplitter::MakePartFileName(const QString& sourcePath) const
{
    return Splitter::MakePartFileName(m_lPartNumber, sourcePath, cboTargetFormat->currentText());
}

void FrmSplitter::cmdConvert_Click()
{
    // ConvertTracks disables the button while parts run, so a second start is ignored until the
    // run ends.
    if (!cmdConvert->isEnabled())
        return;
    OpenTaskLog();
    Log(QStringLiteral("Preparing to split: ") + GetFileName(g_sFileToSplit) + QStringLiteral(".."));
    SetDestination();
    CreateUnderFolder();
    m_bJobError = 0;
    ShowLogTab();

    cAudioConverter1->OpenSource(g_sFileToSplit);
    // The length is read while the probe holds the file open, before it is closed.
    m_lSourceDuration = cAudioConverter1->SourceDuration();
    // The conversions open the file themselves; the probe need not hold it meanwhile.
    cAudioConverter1->CloseSource();

    // The counters are reset before planning, so each run numbers its parts from 1 and starts at
    // 0.
    m_lPartNumber = 1;
    m_lPartStart = 0;
    m_lPartsFailed = 0;
    const Splitter::Plan plan = ptnSplitByParts->isChecked()
                                    ? Splitter::PlanByParts(m_lSourceDuration, txtSplitParts->text())
                                    : Splitter::PlanBySeconds(m_lSourceDuration, txtSplitSecs->text());
    // A refused plan returns before ConvertTracks, so the buttons are never disabled and no part
    // starts.
    if (plan.refused) {
        platform::MsgBox(QStringLiteral("Source file length is to small.") + QString(7, u' '),
                         platform::vbInformation | platform::vbOKOnly, QString(), this);
        return;
    }
    m_lPartLength = plan.partLength;
    // The total bar's maximum comes from the plan; cAudioConverter1_Progress fills it in steps of
    // 100 per part.
    prgTotal->Max(plan.totalMax);
    ConvertTracks();
}

// Called once by the click and again after each part's Done or Error, until no part is left or a
// part does not start.
void FrmSplitter::ConvertTracks()
{
    cmdConvert->setEnabled(false);
    cmdExit->setEnabled(false);
    long result = 0;
    const bool partLeft = Splitter::PartLeft(m_lSourceDuration, m_lPartStart);
    if (partLeft) {
        result = ConvertTask();
        // 0 means the part is running: the buttons stay disabled until its end event calls back
        // here.
        if (result == 0)
            return;
        // Both 1 (No) and 2 (Cancel) stop the run and show "Aborted.", but only Cancel writes it
        // to the log.
        if (result == 2)
            Log(QStringLiteral("Aborted."));
    }
    cmdConvert->setEnabled(true);
    cmdExit->setEnabled(true);
    if (!partLeft) {
        // m_lPartNumber has already moved past the last part. For example, 3 parts with 1 failure
        // gives FailedRunText(1, 3).
        const QString end = m_lPartsFailed > 0 ? BatchTool::FailedRunText(m_lPartsFailed, m_lPartNumber - 1)
                                               : QStringLiteral("Done.");
        ShowBalloon(end);
        lblCurrentTrack->setText(end);
        DoEndEvents();
        return;
    }
    lblCurrentTrack->setText(QStringLiteral("Aborted."));
    ShowBalloon(QStringLiteral("Aborted."));
}

// Returns 0 when the part started, 1 for No to the overwrite question and 2 for Cancel.
long FrmSplitter::ConvertTask()
{
    const QString name = GetFileName(g_sFileToSplit);
    lblCurrentTrack->setText(name);
    Log(QStringLiteral("Start to split: ") + name + QStringLiteral("..."));
    // Row 1 is the part's row: its number is the track number of the tag templates.
    long first = 1;
    // Makes row 1 current before the tags are read, so CreateID3TagsString expands them with row
    // index 0.
    cGrid1->CurrentRow(first);
    SetID3Tags(first);
    cAudioConverter1->InputFile(g_sFileToSplit);
    // The part's range: it starts where the last part ended and has the planned length.
    cAudioConverter1->RangeStart(m_lPartStart);
    cAudioConverter1->RangeLength(m_lPartLength);

    const QString path = OutputFolder() + MakePartFileName(g_sFileToSplit);
    // A ticked overwrite box skips the question entirely.
    if (!chkOverWrite->isChecked() && BatchTool::OutputFileExists(path)) {
        Log(QStringLiteral("File already exists."));
        const int answer = BatchTool::AskOverwrite(path, this);
        if (answer == platform::vbNo)
            return 1;
        if (answer != platform::vbYes)
            return 2;
        Log(QStringLiteral("Overwrite it..."));
    }
    // Ticked, nothing asks: a part put over a file elsewhere through a link is told here.
    if (const QString through = BatchTool::ReplacedThroughLinkLogLine(path); !through.isEmpty())
        Log(through);
    cAudioConverter1->OutputFile(path);
    cAudioConverter1->Start();
    return 0;
}

void FrmSplitter::cAudioConverter1_Progress(long percent)
{
    // Reports below 1 percent are ignored, so the bars never step back at the start of a part.
    if (percent < 1)
        return;
    prgCurrnet->Value(percent);
    // Earlier parts count 100 each. For example, part 3 at 40 percent sets 240.
    prgTotal->Value((m_lPartNumber - 1) * 100 + percent);
    // Restores the plain application caption while parts are being made.
    setWindowTitle(g_sAppName + QLatin1Char(' ') + g_sAppVersion);
}

void FrmSplitter::cAudioConverter1_Done()
{
    Log(QStringLiteral("Done."));
    lblCurrentTrack->setText(QStringLiteral("Done."));
    // Moves to the next part, then lets ConvertTracks start it or end the run.
    ++m_lPartNumber;
    m_lPartStart += m_lPartLength;
    ConvertTracks();
}

void FrmSplitter::cAudioConverter1_Error(long code, const QString& text)
{
    ErrorEnd(code, text);
    // A failed part is counted and skipped, and the run goes on with the next part.
    ++m_lPartsFailed;
    ++m_lPartNumber;
    m_lPartStart += m_lPartLength;
    ConvertTracks();
}

// Does not call ConvertTracks, so no further part starts after an abort.
void FrmSplitter::cAudioConverter1_Aborted() { AbortEnd(); }

void FrmSplitter::AbortComponent() { cAudioConverter1->Abort(); }

void FrmSplitter::ShutdownComponent()
{
    if (cAudioConverter1)
        cAudioConverter1->Release();
}

void FrmSplitter::UnloadSelf() { g_frmSplitter.unload(); }

void RegisterSplitterWindow()
{
    // The command gets the splitter's own hand-over, which also carries the file to split.
    ToolWindows::Register(QStringLiteral("Audio Splitter"), [] { return &g_frmSplitter->SplitterHandOver(); });
}
