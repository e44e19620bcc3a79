// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/FrmConverter.h"

#include "batchtools/ConverterHandOver.h"
#include "batchtools/ConverterNames.h"
#include "batchtools/FileNameFormats.h"
#include "batchtools/RunnerWindowParts.h"
#include "batchtools/cProgressBar.h"
#include "commands/ToolWindows.h"
#include "components/cAudioConverter.h"
#include "components/cGrid.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "mainwindow/cStatusBar.h"
#include "platform/Clock.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Client area of the window, twips.
constexpr int kWidth = 8175;
constexpr int kHeight = 7530;

BatchToolSpec converterSpec()
{
    BatchToolSpec s;
    s.caption = QStringLiteral("Audio Converter");
    s.iconResource = QStringLiteral("replace2");
    s.tab1Caption = QStringLiteral("Converter") + QString(8, u' ');
    s.tab1Icon = 7;
    s.startCaption = QStringLiteral("Convert");
    s.verb = QStringLiteral("convert");
    return s;
}

}  // namespace

// The window's side of the row runner: the converter host's, plus the tags.
class FrmConverter::Host final : public ConverterRunnerHost<FrmConverter> {
public:
    using ConverterRunnerHost::ConverterRunnerHost;
    void SetID3Tags(long row) override { m_w.SetID3Tags(row); }
};

// The template's hand-over, plus the total seconds the estimate counts against.
class FrmConverter::HandOverPlus final : public RunnerHandOver<FrmConverter> {
public:
    using RunnerHandOver::RunnerHandOver;
};

FrmConverter::FrmConverter()
    : ConverterWindow(converterSpec(), std::make_unique<Host>(*this)),
      m_converterHandOver(std::make_unique<HandOverPlus>(*this)),
      m_bConvertError(m_bJobError),
      m_ltmrTicks(Runner().m_lTimerTicks),
      m_ltmrItemSecs(Runner().m_lItemSecs),
      m_ltmrItemSecsDone(Runner().m_lItemSecsDone),
      m_ltmrSecsFinished(Runner().m_lFinishedSecs)
{
    setObjectName(QStringLiteral("g_frmConverter"));

    // The settings tab's name templates, in place of the joiner's one name box.
    FileNameFormats::AddTo(*this);

    // This window's captions of the template's controls.
    chkPlaySound->setText(QStringLiteral("Play a sound"));
    chkNoticeApp->setText(QStringLiteral("Execute external program "));
    QFont bold = cmdConvert->font();
    bold.setBold(true);
    cmdConvert->setFont(bold);
    cmdEditTargetFormat->setFont(bold);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(9.75);
    lblTitle->setFont(titleFont);
    lblFilesToConvert->setText(QStringLiteral("Files: 0/15"));
    lblCurrentTrack->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cGrid1->setVisible(false);
    layOut();

    // The skin colour also on the overwrite box.
    SkinBackground({chkOverWrite});

    // The templates come before the target format: the template list is loaded, then the
    // format list is filled afresh and its default chosen.
    LoadFileNameFormats();
    FileNameFormats::ChooseDefault(cboFileName);
    LoadTargetFormats();
    CheckUnderFolderEna();

    UseConverter(CreateAudioConverter());
}

void FrmConverter::layOut()
{
    setFixedSize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
    PlaceTw(picTitle, 360, 120, 7395, 375);
    PlaceTw(lblTitle, 120, 60, 7155, 255);
    PlaceTw(lblFilesToConvert, 360, 720, 5400, 255);
    // Its design place leaves too little room for the text in this font: it ends where the bars
    // end and grows to the left.
    PlaceTw(lblTimeLeft, 5280, 720, 2415, 255);
    lblTimeLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTw(prgTotal, 360, 960, 7335, 255);
    PlaceTw(lblCurrentTrack, 360, 1440, 7335, 255);
    PlaceTw(prgCurrnet, 360, 1680, 7335, 255);
    PlaceTw(cTabControl1, 360, 2160, 7335, 4335);
    PlaceTw(cmdConvert, 360, 6600, 1335, 375);
    PlaceTw(cmdAbort, 2280, 6600, 1335, 375);
    PlaceTw(cmdExit, 6480, 6600, 1215, 375);
    PlaceTw(cStatusBar1, 0, kHeight - 375, kWidth, 375);

    PlaceTabPanels();

    // Settings tab.
    PlaceTw(Label5, 360, 240, 2400, 255);
    PlaceTw(lblSetAsDefaultFormat, 4800, 240, 1215, 255);
    PlaceTw(cboTargetFormat, 360, 480, 5535, 315);
    PlaceTw(cmdEditTargetFormat, 6000, 480, 735, 315);
    PlaceTw(Label4, 360, 1215, 2280, 255);
    PlaceTw(lblSetAsDefaultDestination, 2760, 1200, 1215, 255);
    PlaceTw(imgOpenDestFolder, 4200, 1200, 255, 255);
    PlaceTw(lblOpenDestinationDestinationFolder, 4500, 1200, 2235, 255);
    PlaceTw(txtToPath, 360, 1440, 5535, 315);
    PlaceTw(cmdSelectPath, 6000, 1455, 435, 300);
    PlaceTw(chkCreateSubFolder, 360, 1800, 3600, 255);
    PlaceTw(txtUndeForlder, 360, 2085, 3105, 315);
    PlaceTw(Label21, 360, 2640, 2400, 255);
    PlaceTw(lblSetAsDefaultFileName, 4440, 2640, 1215, 255);
    PlaceTw(lblParameters, 6000, 2640, 1095, 255);
    PlaceTw(cboFileName, 360, 2880, 6465, 315);
    PlaceTw(chkOverWrite, 360, 3240, 3600, 255);

    // Events tab.
    PlaceTw(Label20, 360, 240, 3000, 255);
    PlaceTw(chkPlaySound, 600, 720, 4200, 255);
    PlaceTw(chkOpenDestFolder, 600, 1080, 4200, 255);
    PlaceTw(chkTurnOffComputer, 600, 1440, 4200, 255);
    PlaceTw(chkNoticeApp, 600, 1800, 4200, 255);
    PlaceTw(lblEventsSettings, 360, 2400, 2400, 255);
}

ToolWindow& FrmConverter::ConverterHandOver() { return *m_converterHandOver; }

QString FrmConverter::ExpandFileNameTemplate(long& row)
{
    const platform::ClockService& clock = platform::clock();
    return ConverterNames::ExpandFileNameTemplate(cboFileName->currentText(), ConverterNames::FactsOfRow(*cGrid1, row),
                                                  cboTargetFormat->currentText(), clock.now(), clock.shortDateFormat());
}

QString FrmConverter::CreateID3TagsString(const QString& text)
{
    const platform::ClockService& clock = platform::clock();
    // The track number is the grid's current row; the source, name and range are those of the
    // row being converted. During a task the two are the same row.
    ConverterNames::RowFacts facts = ConverterNames::FactsOfRow(*cGrid1, m_lCurrentRow);
    facts.row = cGrid1->CurrentRow();
    return ConverterNames::CreateID3TagsString(text, facts, clock.now(), clock.shortDateFormat(), clock.timeFormat());
}

void FrmConverter::SetID3Tags(long& row)
{
    const std::optional<ConverterNames::TagCells> cells = ConverterNames::TagCellsOfRow(*cGrid1, row);
    if (!cells)
        return;  // no cell to read: the converter keeps the tags it has
    ConverterNames::HandOverTags(*cAudioConverter1, *cells, [this](const QString& t) { return CreateID3TagsString(t); });
}

void FrmConverter::SetDestination()
{
    ConverterFormatCalls target(*cAudioConverter1);
    Log(BatchTool::HandOverDestination(target, cboTargetFormat->currentText()));
}

void FrmConverter::UnloadSelf() { g_frmConverter.unload(); }

void RegisterConverterWindow()
{
    ToolWindows::Register(QStringLiteral("Audio Converter"), [] { return &g_frmConverter->ConverterHandOver(); });
}
