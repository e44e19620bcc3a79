// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "cdtools/FrmDataBurner3.h"

#include "batchtools/ConverterHandOver.h"
#include "batchtools/ConverterNames.h"
#include "batchtools/RowRunner.h"
#include "batchtools/cProgressBar.h"
#include "cdtools/DataBurnerRules.h"
#include "cdtools/StatusLineFit.h"
#include "commands/Templates.h"
#include "commands/ToolWindows.h"
#include "components/OutputTarget.h"
#include "components/SignalCleanup.h"
#include "components/cAudioConverter.h"
#include "components/cAudioDataBurner.h"
#include "components/cBurner.h"
#include "components/cGrid.h"
#include "foundation/AppSettings.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlFileSystem.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlShutDown.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/cStatusBar.h"
#include "platform/Clock.h"
#include "platform/EndSound.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "settings/FrmAudioProp.h"
#include "settings/FrmOptions.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/ColorSwatch.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Turns a grid of audio tracks into a data disc in two stages: each row is first prepared as a
// file in the burn temp folder, then those files are burned with one of two engines picked in
// cmbEngine. Pressing Burn runs cmdConvert_Click, which checks the writer and starts
// ConvertTracks. That stage either drives the row runner, whose Host routes names, tags and the
// converter's calls back here, or copies the sources unchanged through copyRows. Both paths end in
// endOfStage, which asks "Burn CD?" and calls BurnDataDiscV1 or BurnDataDiscV2. The engines'
// signals then feed the log, status line and bars until DoEndEvents closes the task.
// m_preparedNames carries each row's file name from preparation to the burn, and m_burning keeps
// Abort inert while a disc is being written.
BatchToolSpec dataBurnerSpec()
{
    BatchToolSpec s;
    s.caption = QStringLiteral("Audio Data Burner");
    s.iconResource = QStringLiteral("cd_music");
    s.tab1Caption = QStringLiteral("Options") + QString(8, u' ');
    s.tab1Icon = 72;
    s.startCaption = QStringLiteral("Burn");
    s.verb = QStringLiteral("burn");
    return s;
}

QLabel* label(const QString& text, QWidget* parent, int left, int top, int width)
{
    // Every caption label on these pages shares the height 255, in the same units as the positions
    // passed to PlaceTw.
    auto* l = new QLabel(text, parent);
    PlaceTw(l, left, top, width, 255);
    return l;
}

QCheckBox* checkBox(const QString& text, const char* name, QWidget* parent, int left, int top, int width)
{
    // The object name is set so the box can be found by name; check boxes are placed 285 high, a
    // little taller than labels.
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    PlaceTw(c, left, top, width, 285);
    return c;
}

LinkLabel* link(const QString& text, const QString& tip, QWidget* parent, int left, int top, int width)
{
    // The tooltip repeats or expands the link's caption; both links and labels use the height 255.
    auto* l = new LinkLabel(text, parent, true);
    l->setToolTip(tip);
    PlaceTw(l, left, top, width, 255);
    return l;
}

// Keeps a sorted drop-down list sorted as entries come, letter case not considered.
void addSorted(QComboBox* box, const QString& text)
{
    // A linear scan finds the first entry that sorts after the new text, so inserting "E:" into
    // "D:", "F:" stops at index 1. Because equal texts compare as 0 and keep the scan going, a
    // duplicate lands after the existing entry rather than before it.
    int at = 0;
    while (at < box->count() && box->itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    box->insertItem(at, text);
}

// Copies a file in pieces, letting the window paint and answer its buttons between them.
// The target is written whole or not at all; its part file is written through the descriptor
// held from its creation to its rename, so a signal at any moment leaves nothing of it.
bool copyKeepingTheWindowAlive(const QString& from, const QString& to)
{
    // A missing or unreadable source fails here, before any part file is created.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The destination is resolved and given a part file first; nothing appears under the final
    // name until commit succeeds.
    components::OutputTarget target;
    QString error;
    if (!target.resolve(to, &error) || !target.createPartFile(&error))
        return false;
    QFile out(target.heldPartFile());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    for (;;) {
        // Reads at most 1 << 20 = 1,048,576 bytes at a time. An empty read means either the end of
        // the file or a read error, so the error state is checked after the loop rather than here.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty())
            break;
        // A short write stops the copy with the part file left uncommitted, so the target name is
        // never given a partial file.
        if (out.write(buffer) != buffer.size())
            return false;
        // Events run between pieces, so the window can repaint and take an Abort click. The window
        // can also be closed here, which is why every caller checks a QPointer after the copy.
        QCoreApplication::processEvents();
    }
    if (in.error() != QFileDevice::NoError || !out.flush())
        return false;
    // The file is flushed and closed before commit, so every byte is on disk before the part file
    // takes the target's name.
    out.close();
    return target.commit(&error);
}

// What the "MP3 CD Maker" and "WMA CD Maker" commands write into the window.
class DataHandOverOf final : public ToolWindow {
public:
    // The hand-over holds the window through a QPointer, so its lifetime follows the window's own.
    explicit DataHandOverOf(FrmDataBurner3& w) : m_w(&w) {}
    QWidget* Window() override { return m_w; }
    void lblFilesToConvert(const QString& caption) override { m_w->HandOver().lblFilesToConvert(caption); }
    void StatusPanelText(const QString& key, const QString& text) override { m_w->HandOver().StatusPanelText(key, text); }
    // The commands fill the shared grid directly; the rows they add are the rows ConvertTracks
    // later prepares.
    cGrid* Grid() override { return m_w->cGrid1; }
    void g_ltmrItemSecsTotal(long seconds) override { m_w->g_ltmrItemSecsTotal = seconds; }
    void lblTitle(const QString& caption) override { m_w->lblTitle->setText(caption); }
    void Caption(const QString& caption) override { m_w->setWindowTitle(caption); }
    void txtCDName(const QString& name) override { m_w->txtCDName->setText(name); }
    // Only a format already in the list is selected. Unknown text leaves the current choice as it
    // was, rather than clearing it or adding an entry.
    void cboTargetFormat_Text(const QString& text) override
    {
        const int at = m_w->cboTargetFormat->findText(text);
        if (at >= 0)
            m_w->cboTargetFormat->setCurrentIndex(at);
    }

private:
    QPointer<FrmDataBurner3> m_w;
};


}  // namespace

// The window's side of the row runner in conversion mode: the prepared names, tags and burn
// folder, the converter's calls, and the burn question where the converter says "Done.".
class FrmDataBurner3::Host final : public RowRunnerHost {
public:
    explicit Host(FrmDataBurner3& w) : m_w(w) {}
    // Names go through prepareName, so each name the runner builds is stored for the burn to use
    // later.
    QString ExpandFileNameTemplate(long row) override { return m_w.prepareName(row); }
    void SetID3Tags(long row) override { m_w.SetID3Tags(row); }
    void SetInput(long, const QString& source) override { m_w.cAudioConverter1->InputFile(source); }
    // Converted files land in the burn temp folder, the same folder the burn stage reads from.
    QString OutputFolder() override { return m_w.GetBurnTempFolder(); }
    void SetRangeStart(long seconds) override { m_w.cAudioConverter1->RangeStart(seconds); }
    void SetRangeLength(long seconds) override { m_w.cAudioConverter1->RangeLength(seconds); }
    void SetOutput(const QString& path) override { m_w.cAudioConverter1->OutputFile(path); }
    void StartRow() override { m_w.cAudioConverter1->Start(); }
    void AbortRow() override { m_w.cAudioConverter1->Abort(); }
    void DoEndEvents() override { m_w.DoEndEvents(); }
    void RunComplete(RowRunner&) override
    {
        // The loop's every entry leaves "Ready." behind it; the caption takes it up.
        m_w.lblCurrentTrack->setText(QStringLiteral("Ready."));
        // Result 0 is the success path: it re-enables the buttons and puts the burn question.
        m_w.endOfStage(0);
    }

private:
    FrmDataBurner3& m_w;
};

namespace {

RowRunnerOptions conversionOptions()
{
    // A per-row announcement is turned off for this window, and the start line is shown in the
    // status area.
    RowRunnerOptions o;
    o.announceRowDone = false;
    o.startLineInStatus = true;
    return o;
}

RowRunnerControls runnerControls(FrmDataBurner3& w)
{
    // The runner works these widgets directly, so the window must build them all before the runner
    // is made in the constructor.
    RowRunnerControls c;
    c.window = &w;
    c.grid = w.cGrid1;
    c.txtLog = w.txtLog;
    c.lblCurrentTrack = w.lblCurrentTrack;
    c.lblFilesToConvert = w.lblFilesToConvert;
    c.lblTimeLeft = w.lblTimeLeft;
    c.prgCurrnet = w.prgCurrnet;
    c.prgTotal = w.prgTotal;
    c.cmdConvert = w.cmdConvert;
    c.cmdExit = w.cmdExit;
    c.jobError = &w.m_bJobError;  // no overwrite box: an existing prepared file is always asked about
    return c;
}

}  // namespace

// The runner takes *m_host, and Timer1 plus the counters are read from the runner. C++ initialises
// members in the order the class declares them, not in the order of this list, so that declaration
// order must keep m_host before m_runner and m_runner before the rest.
FrmDataBurner3::FrmDataBurner3()
    : BatchToolWindow(dataBurnerSpec()),
      lblTimeLeft(new QLabel(QStringLiteral("Time Left: 00:00:00"), this)),
      m_host(std::make_unique<Host>(*this)),
      m_runner(std::make_unique<RowRunner>(*m_host, runnerControls(*this), conversionOptions())),
      Timer1(&m_runner->Timer1),
      g_ltmrItemSecsTotal(m_runner->g_ltmrItemSecsTotal),
      m_lCurrentRow(m_runner->m_lCurrentRow),
      m_lItemSecs(m_runner->m_lItemSecs),
      m_lItemSecsDone(m_runner->m_lItemSecsDone),
      m_lFinishedSecs(m_runner->m_lFinishedSecs),
      m_lTimerTicks(m_runner->m_lTimerTicks)
{
    setObjectName(QStringLiteral("g_frmDataBurner3"));
    // Takes the burn temp folder with the FilesOfFolder kind and is kept for the window's
    // lifetime.
    m_preparedGoOnSignal =
        std::make_unique<components::RemovedOnSignal>(GetBurnTempFolder(), components::RemovedOnSignal::Kind::FilesOfFolder);
    placeStatusLine();
    // Steps run in dependency order: widgets are made before the format list fills cboFileName,
    // and wiring happens before UseComponents, so the engine index it sets raises cmbEngine's
    // change signal. UpdateTargetFormatState runs last because it reads chkDoNotConvertSource.
    m_dataHandOver = std::make_unique<DataHandOverOf>(*this);
    hideDestinationControls();
    makeDiscSettings();
    makeDiscEvents();
    skinDiscBoxes();
    cboFileName->addItems(LoadFileNameFormatList());
    // Selects the first name format when the list has one; an empty list leaves no selection (-1).
    cboFileName->setCurrentIndex(cboFileName->count() > 0 ? 0 : -1);
    wireDiscControls();
    UseComponents(CreateAudioConverter(), CreateAudioDataBurner(), CreateBurner());
    UpdateTargetFormatState();
}

void FrmDataBurner3::placeStatusLine()
{
    lblTimeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
    // Count, time left and the current file share the line above the bars.
    PlaceTw(lblFilesToConvert, 120, Layout::statusTop, 2400, 255);
    // The three fields sit side by side with 60 between them. The count spans 120..2520, the time
    // 2580..4620, and the track text runs from 4680 with width Layout::width - 4800, so it stops
    // 120 short of the right edge.
    PlaceTw(lblTimeLeft, 2580, Layout::statusTop, 2040, 255);
    PlaceTw(lblCurrentTrack, 4680, Layout::statusTop, Layout::width - 4800, 255);
    // A refusal naming the drive and its file is longer than the status's place: it takes the
    // whole status line, the lines above it the page shown can give up, and the window grows for
    // the rest.
    FitLongStatus(*this, {lblFilesToConvert, lblTimeLeft});
}

// The destination is the disc.
void FrmDataBurner3::hideDestinationControls()
{
    // The batch window's destination widgets are hidden, not deleted, so base code that still
    // refers to them keeps valid objects.
    for (QWidget* w : std::initializer_list<QWidget*>{txtToPath, cmdSelectPath, lblSetAsDefaultDestination, imgOpenDestFolder,
                                                      lblOpenDestinationDestinationFolder, chkCreateSubFolder, txtUndeForlder,
                                                      lblSetAsDefaultFormat, Image1, Label4, Label5})
        w->hide();
}

// The settings page: engine, disc, drive, file system, format and file names.
void FrmDataBurner3::makeDiscSettings()
{
    Label3 = label(QStringLiteral("Burning Engine:"), TabSettings, 240, 135, 1600);
    cmbEngine = new QComboBox(TabSettings);
    cmbEngine->setObjectName(QStringLiteral("cmbEngine"));
    cmbEngine->addItems({QStringLiteral("IMAPI V1 - CDs only."), QStringLiteral("IMAPI V2 - CDs / DVDs")});
    // Starts with no engine chosen, so the stored index set later in UseComponents counts as a
    // change and runs cmbEngine_Click.
    cmbEngine->setCurrentIndex(-1);
    PlaceTw(cmbEngine, 1860, 90, 2640, 330);
    Label1 = label(QStringLiteral("CD Name:"), TabSettings, 4620, 135, 900);
    txtCDName = new QLineEdit(TabSettings);
    txtCDName->setObjectName(QStringLiteral("txtCDName"));
    PlaceTw(txtCDName, 5520, 90, 3060, 330);
    auto* destination = label(QStringLiteral("Destination CD:"), TabSettings, 240, 495, 1600);
    destination->setObjectName(QStringLiteral("Label4"));
    cboDrv = new QComboBox(TabSettings);
    cboDrv->setObjectName(QStringLiteral("cboDrv"));
    PlaceTw(cboDrv, 1860, 450, 4080, 330);
    lblOpenCDDoor = link(QStringLiteral("Open"), QStringLiteral("Open CD"), TabSettings, 6060, 495, 600);
    lblCloseCDDoor = link(QStringLiteral("Close"), QStringLiteral("Close CD"), TabSettings, 6720, 495, 700);
    Label2 = label(QStringLiteral("Speeds:"), TabSettings, 7440, 495, 700);
    cboSpeed = new QComboBox(TabSettings);
    cboSpeed->setObjectName(QStringLiteral("cboSpeed"));
    PlaceTw(cboSpeed, 8100, 450, 500, 330);
    // The speed row is hidden but still used. FillSpeedsV1 fills it and leaves "Max." selected,
    // and BurnDataDiscV1 reads that selection's data as the burn speed.
    Label2->hide();
    cboSpeed->hide();
    lblFileSys = label(QStringLiteral("File Sytem:"), TabSettings, 240, 855, 1600);
    chkJOLIET = checkBox(QStringLiteral("JOLIET"), "chkJOLIET", TabSettings, 1860, 840, 1100);
    chkISO = checkBox(QStringLiteral("ISO"), "chkISO", TabSettings, 3060, 840, 900);
    chkUDF = checkBox(QStringLiteral("UDF"), "chkUDF", TabSettings, 4080, 840, 900);
    // JOLIET and ISO start checked. All three file-system boxes are read only by BurnDataDiscV2
    // and are hidden while the first engine is chosen.
    chkJOLIET->setChecked(true);
    chkISO->setChecked(true);
    lblCDFormat = label(QStringLiteral("CD / DVD Format:"), TabSettings, 240, 1215, 1600);
    // The target format list and its edit button belong to the base window; here they are only
    // moved onto this page.
    PlaceTw(cboTargetFormat, 1860, 1170, 4080, 330);
    PlaceTw(cmdEditTargetFormat, 6060, 1170, 615, 330);
    auto* nameLabel = label(QStringLiteral("File Name Format:"), TabSettings, 240, 1575, 1600);
    nameLabel->setObjectName(QStringLiteral("Label21"));
    cboFileName = new QComboBox(TabSettings);
    cboFileName->setObjectName(QStringLiteral("cboFileName"));
    // Editable with NoInsert: a typed template is read through currentText without being added to
    // the list.
    cboFileName->setEditable(true);
    cboFileName->setInsertPolicy(QComboBox::NoInsert);
    PlaceTw(cboFileName, 1860, 1530, 4080, 330);
    lblParameters = link(QStringLiteral("Parameters"), QStringLiteral("Parameters"), TabSettings, 6060, 1575, 1215);
    // When checked, rows are copied as they are instead of converted, and UpdateTargetFormatState
    // disables the format controls.
    chkDoNotConvertSource = checkBox(
        QStringLiteral("Do not convert the source files - Burn the files with the same format as they are."),
        "chkDoNotConvertSource", TabSettings, 240, 1905, 8400);
}

// The events page: its captions, and the disc's own end steps.
void FrmDataBurner3::makeDiscEvents()
{
    // These four boxes come from the base window; only their captions change here.
    chkPlaySound->setText(QStringLiteral("Play a sound"));
    chkOpenDestFolder->setText(QStringLiteral("Open destination folder"));
    chkNoticeApp->setText(QStringLiteral("Execute external program "));
    chkTurnOffComputer->setText(QStringLiteral("Turn off computer"));
    chkOpenCDdrive = checkBox(QStringLiteral("Eject the CD door"), "chkOpenCDdrive", TabEvents, 480, 1410, 3600);
    chkEraseTempfiles = checkBox(QStringLiteral("Erase Temp files"), "chkEraseTempfiles", TabEvents, 4440, 1410, 3600);
    // Ejecting and erasing temp files are on by default; DoEndEvents reads both after a burn.
    chkOpenCDdrive->setChecked(true);
    chkEraseTempfiles->setChecked(true);
    lblErasetempfilesnow = link(QStringLiteral("Erase temp files now."), QStringLiteral("Erase temp files now."), TabEvents, 4440,
                                1830, 2400);
    // The base window's settings link moves to share the row with the erase link.
    PlaceTw(lblEventsSettings, 480, 1830, 2400, 255);
}

// The boxes this window adds fill their background as the tool window's own boxes do.
void FrmDataBurner3::skinDiscBoxes()
{
    for (QWidget* w : std::initializer_list<QWidget*>{chkDoNotConvertSource, chkOpenCDdrive, chkEraseTempfiles, chkISO, chkUDF, chkJOLIET}) {
        // Palette, background role and fill are copied from chkPlaySound, a base box, so the added
        // boxes match whatever look the base gives its own.
        w->setPalette(chkPlaySound->palette());
        w->setBackgroundRole(chkPlaySound->backgroundRole());
        w->setAutoFillBackground(chkPlaySound->autoFillBackground());
    }
}

void FrmDataBurner3::wireDiscControls()
{
    // This window's own start, abort and target-format editing.
    cmdConvert->disconnect(this);
    cmdAbort->disconnect(this);
    cmdEditTargetFormat->disconnect(this);
    connect(cmdConvert, &QPushButton::clicked, this, [this] { cmdConvert_Click(); });
    connect(cmdAbort, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
    connect(cmdEditTargetFormat, &QPushButton::clicked, this, [this] { cmdEditTargetFormat_Click(); });
    connect(lblParameters, &LinkLabel::Click, this, [this] { lblParameters_Click(); });
    connect(cmbEngine, &QComboBox::currentIndexChanged, this, [this] { cmbEngine_Click(); });
    // Clearing the list emits index -1, which is ignored here. FillDrivesV1 and FillDrivesV2 also
    // block signals while they refill.
    connect(cboDrv, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            cboDrv_Click();
    });
    connect(lblOpenCDDoor, &LinkLabel::Click, this, [this] { lblOpenCDDoor_Click(); });
    connect(lblCloseCDDoor, &LinkLabel::Click, this, [this] { lblCloseCDDoor_Click(); });
    connect(lblErasetempfilesnow, &LinkLabel::Click, this, [this] { lblErasetempfilesnow_Click(); });
    connect(chkDoNotConvertSource, &QCheckBox::clicked, this, [this] { chkDoNotConvertSource_Click(); });
}

FrmDataBurner3::~FrmDataBurner3()
{
    // Each component that exists is released or shut down before its pointer goes away with the
    // window.
    if (cAudioConverter1)
        cAudioConverter1->Release();
    if (cAudioDataBurner1)
        cAudioDataBurner1->Shutdown();
    if (cBurner1)
        cBurner1->Shutdown();
}

ToolWindow& FrmDataBurner3::DataHandOver() { return *m_dataHandOver; }

void FrmDataBurner3::UseComponents(std::unique_ptr<cAudioConverter> converter, std::unique_ptr<cAudioDataBurner> first,
                                   std::unique_ptr<cBurner> second)
{
    // Components already in place are released before being replaced, so a second call does not
    // leave the old engines running.
    if (cAudioConverter1)
        cAudioConverter1->Release();
    if (cAudioDataBurner1)
        cAudioDataBurner1->Shutdown();
    if (cBurner1)
        cBurner1->Shutdown();
    cAudioConverter1 = std::move(converter);
    cAudioDataBurner1 = std::move(first);
    cBurner1 = std::move(second);

    // The converter's signals are connected only when a converter was given; its notes go straight
    // to the runner's log.
    if (cAudioConverter* c = cAudioConverter1.get()) {
        connect(c, &cAudioConverter::Progress, this, [this](int percent) { cAudioConverter1_Progress(percent); });
        connect(c, &cAudioConverter::Note, this, [this](const QString& text) { m_runner->Note(text); });
        connect(c, &cAudioConverter::Done, this, [this] { cAudioConverter1_Done(); });
        connect(c, &cAudioConverter::Aborted, this, [this] { cAudioConverter1_Aborted(); });
        connect(c, &cAudioConverter::Error, this, [this](long code, const QString& text) { cAudioConverter1_Error(code, text); });
    }

    cAudioDataBurner* a = cAudioDataBurner1.get();
    connect(a, &cAudioDataBurner::ClosingSession, this, [this] { stageLine(QStringLiteral("Closing session...")); });
    connect(a, &cAudioDataBurner::Notice, this, [this](const QString& text) { Log(text); });
    connect(a, &cAudioDataBurner::BurnStarting, this, [this] { stageLine(QStringLiteral("Start the burning process...")); });
    // The first engine reports a single percentage, so both bars and the status show the same
    // value, for example 57 and "57%".
    connect(a, &cAudioDataBurner::Progress, this, [this](int p) {
        prgTotal->Value(p);
        prgCurrnet->Value(p);
        lblCurrentTrack->setText(QString::number(p) + QLatin1Char('%'));
    });
    // The first engine's success path: the burn flag is cleared before the end steps run.
    connect(a, &cAudioDataBurner::Finished, this, [this] {
        stageLine(QStringLiteral("Finished"));
        burnEnded();
        DoEndEvents();
    });
    // After a failure the start and exit buttons come back, so another attempt can be made.
    connect(a, &cAudioDataBurner::BurnError, this, [this](long, const QString& message) {
        cmdConvert->setEnabled(true);
        cmdExit->setEnabled(true);
        burnFailed(message);
    });

    cBurner* b = cBurner1.get();
    connect(b, &cBurner::BurnerInitializing, this, [this] { stageLine(QStringLiteral("BurnerInitializing...")); });
    // Disabling Abort here overrides the enable made in BurnDataDiscV2 just before the burn, so
    // from this point the burn cannot be aborted from the window.
    connect(b, &cBurner::StartBurning, this, [this] {
        SetBurnControlsEnabled(false);
        cmdAbort->setEnabled(false);
        stageLine(QStringLiteral("StartBurning..."));
    });
    connect(b, &cBurner::BurnerNotice, this, [this](const QString& text) { Log(text); });
    // Only the file's name is shown, not the temp folder path.
    connect(b, &cBurner::BurnerAdding, this, [this](const QString& path) { stageLine(QStringLiteral("Adding:") + GetFileName(path)); });
    connect(b, &cBurner::BurnerFileCount, this, [this](long files, long folders) {
        Log(QString::number(files) + QStringLiteral(" files to burn.") + QStringLiteral("\r\n") + QString::number(folders) +
            QStringLiteral(" dirs to burn."));
    });
    connect(b, &cBurner::BurnerProgress, this, [this](long p) {
        prgTotal->Value(p);
        prgCurrnet->Value(p);
        lblCurrentTrack->setText(QString::number(p) + QLatin1Char('%'));
    });
    connect(b, &cBurner::BurnerFinalization, this, [this] {
        Log(QStringLiteral("BurnerFinalization - Please wait..."));
        lblCurrentTrack->setText(QStringLiteral("BurnerFinalization"));
    });
    connect(b, &cBurner::BurnerCompleted, this, [this] { stageLine(QStringLiteral("BurnerCompleted.")); });
    connect(b, &cBurner::BurnerDoneBurn, this, [this] { stageLine(QStringLiteral("BurnerDoneBurn.")); });
    connect(b, &cBurner::BurnerCanceled, this, [this] { stageLine(QStringLiteral("BurnerCanceled...")); });
    // The second engine's end: the flag is cleared and the controls restored before the end steps,
    // so DoEndEvents finds the window idle.
    connect(b, &cBurner::BurnerEnd, this, [this] {
        stageLine(QStringLiteral("BurnerEnd."));
        burnEnded();
        SetBurnControlsEnabled(true);
        DoEndEvents();
    });
    connect(b, &cBurner::BurnerError, this, [this](const QString& first, const QString& second) {
        // The second text comes first with the first in brackets. "E1" and "No media", for
        // example, read "No media (E1)".
        burnFailed(second + QStringLiteral(" (") + first + QLatin1Char(')'));
        SetBurnControlsEnabled(true);
    });

    // Loading: the first engine's drives, then the stored engine.
    FillDrivesV1();
    // The stored value defaults to "0" when nothing was saved; ShutdownComponent writes it back as
    // the engine index when the window closes.
    cmbEngine->setCurrentIndex(DataBurner::EngineIndexFromStored(
        GetSetting(g_sAppName, QStringLiteral("BurnerEngine"), QStringLiteral("cmbEngine"), QStringLiteral("0"))));
    if (cmbEngine->currentIndex() == 0)
        cmbEngine_Click();  // setting the index it already had raises no change
}

void FrmDataBurner3::stageLine(const QString& text)
{
    Log(text);
    lblCurrentTrack->setText(text);
}

// Clearing the flag lets cmdAbort_Click ask its question again.
void FrmDataBurner3::burnEnded() { m_burning = false; }

void FrmDataBurner3::burnFailed(const QString& text)
{
    burnEnded();
    stageLine(text);
    // "Ready." from before the burn question, and bars the burn filled before it failed, would
    // read as a disc written: only "Done." shows them full.
    setWindowTitle(text);
    for (cProgressBar* bar : {prgCurrnet, prgTotal})
        bar->Value(0);
}

// Takes the first character of the chosen entry, so "E: Writer" gives "E". With no entry selected
// it gives an empty string.
QString FrmDataBurner3::driveLetter() const { return cboDrv->currentIndex() < 0 ? QString() : cboDrv->currentText().left(1); }

QString FrmDataBurner3::GetBurnTempFolder() const { return DataBurner::BurnTempFolder(); }

QString FrmDataBurner3::ExpandFileNameTemplate(long row)
{
    // Rows are 1-based and the prepared list 0-based, so row 3 reads index 2. A prepared name
    // wins. Rows out of range, or not yet prepared, are built from the template.
    if (row >= 1 && row <= m_preparedNames.size() && !m_preparedNames.at(int(row - 1)).isEmpty())
        return m_preparedNames.at(int(row - 1));
    const platform::ClockService& clock = platform::clock();
    DataBurner::RowNameCells cells;
    cells.row = row;
    cells.file = cGrid1->Cell(row, cGrid1->ColumnIndex(COL_FILE)).Text();
    cells.itemName = cGrid1->Cell(row, cGrid1->ColumnIndex(ItemRow::COL_ITEM_NAME)).Text();
    // The name can take in the current time, so building it again at burn time could differ from
    // the file written; the cached name avoids that.
    return DataBurner::ExpandName(cboFileName->currentText(), cells, cboTargetFormat->currentText(),
                                  chkDoNotConvertSource->isChecked(), clock.now(), clock.shortDateFormat());
}

QString FrmDataBurner3::prepareName(long row)
{
    // The old entry is cleared first; otherwise ExpandFileNameTemplate would return it instead of
    // building a fresh name.
    if (row >= 1 && row <= m_preparedNames.size())
        m_preparedNames[int(row - 1)].clear();
    const QString name = ExpandFileNameTemplate(row);
    // The stored name is what BurnDataDiscV1 and BurnDataDiscV2 later use to find this row's file
    // in the temp folder.
    if (row >= 1 && row <= m_preparedNames.size())
        m_preparedNames[int(row - 1)] = name;
    return name;
}

QString FrmDataBurner3::CreateID3TagsString(const QString& text)
{
    const platform::ClockService& clock = platform::clock();
    // The track number is the grid's current row, which the runner makes the row being
    // converted before it asks for the tags.
    ConverterNames::RowFacts facts = ConverterNames::FactsOfRow(*cGrid1, m_lCurrentRow);
    facts.row = cGrid1->CurrentRow();
    return ConverterNames::CreateID3TagsString(text, facts, clock.now(), clock.shortDateFormat(), clock.timeFormat());
}

void FrmDataBurner3::SetID3Tags(long row)
{
    // Rows without tag cells hand the converter no tags at all.
    const std::optional<ConverterNames::TagCells> cells = ConverterNames::TagCellsOfRow(*cGrid1, row);
    if (!cells)
        return;
    ConverterNames::HandOverTags(*cAudioConverter1, *cells, [this](const QString& t) { return CreateID3TagsString(t); });
}

void FrmDataBurner3::SetDestination()
{
    // The converter is set to the chosen target format, and the text returned is logged.
    ConverterFormatCalls calls(*cAudioConverter1);
    Log(BatchTool::HandOverDestination(calls, cboTargetFormat->currentText()));
}

void FrmDataBurner3::UpdateTargetFormatState()
{
    // Copying the sources makes the target format meaningless, so its list, edit button and
    // caption are disabled together.
    const bool convert = !chkDoNotConvertSource->isChecked();
    cboTargetFormat->setEnabled(convert);
    cmdEditTargetFormat->setEnabled(convert);
    lblCDFormat->setEnabled(convert);
}

void FrmDataBurner3::chkDoNotConvertSource_Click() { UpdateTargetFormatState(); }

void FrmDataBurner3::cmdEditTargetFormat_Click()
{
    FrmAudioProp* prop = g_frmAudioProp.get();
    // The properties dialog opens on the first three characters of the format's name, and exec
    // blocks until it is closed.
    prop->OpenOnFormat(cboTargetFormat->currentText().left(3));
    prop->exec();
    // The index is copied from the options window's own format list, so both lists must hold the
    // same entries in the same order.
    cboTargetFormat->setCurrentIndex(frmOptions->cboTargetFormat->currentIndex());
}

void FrmDataBurner3::cmdConvert_Click()
{
    // Also guards calls made while a stage or burn is running.
    if (!cmdConvert->isEnabled())
        return;
    // A blank line separates this run from earlier ones in the log.
    if (!txtLog->toPlainText().isEmpty()) {
        QTextCursor cursor(txtLog->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\r\n"));
    }
    m_bAbortRequested = false;
    prgCurrnet->Value(0);
    prgTotal->Value(0);
    Log(QStringLiteral("Preparing to burn: ") + QString::number(cGrid1->Rows()) + QStringLiteral(" tracks."));
    // A writer that cannot take the burn stops the task before any temp file is touched.
    if (!writerTakesTheBurn())
        return;
    SetDestination();
    // The folder may not exist yet; it must exist before a converted or copied file is written
    // into it.
    CreateFolderPath(GetBurnTempFolder());
    // Counters are reset for a fresh task; m_bJobError at 0 is also what lets DoEndEvents turn the
    // computer off.
    m_lCurrentRow = 1;
    m_bJobError = 0;
    m_lFinishedSecs = 0;
    cTabControl1->SelectTab(QStringLiteral("Log"));
    cTabControl1_TabClick(cTabControl1->TabIndex(QStringLiteral("Log")));
    m_lTimerTicks = 1;
    ConvertTracks(true);
}

// The first engine is asked by drive letter, the second by its position in cboDrv.
bool FrmDataBurner3::writerTakesTheBurn()
{
    // The burn's own check of the writer, asked before a row is prepared: what the burn would
    // refuse whatever disc the drive holds is said in the burn's sentence, and asking for an
    // empty disc would not help.
    const bool first = cmbEngine->currentIndex() == 0;
    const QString problem = first ? cAudioDataBurner1->DriveProblem(driveLetter()) : cBurner1->DeviceProblem(cboDrv->currentIndex());
    if (!problem.isEmpty()) {
        Log(problem);
        lblCurrentTrack->setText(problem);
        platform::MsgBox(problem, platform::vbExclamation | platform::vbOKOnly, QString(), this);
        Log(QStringLiteral("Aborted."));
        return false;
    }
    if (!first)
        return true;
    // The first engine asks for an empty disc where another disc would do.
    const QString letter = driveLetter();
    // Two characters of the drive text, for example "E:", are used in messages, while the engines
    // are given one letter.
    const QString drive = cboDrv->currentText().left(2);
    QString why;
    if (!cAudioDataBurner1->IsDriveReady(letter))
        why = QStringLiteral("The CD drive '") + drive + QStringLiteral("' is not ready.");
    else if (!cAudioDataBurner1->IsDiscEmpty(letter))
        why = QStringLiteral("The CD drive '") + drive + QStringLiteral("' is not empty.");
    if (why.isEmpty())
        return true;
    Log(why);
    platform::MsgBox(QStringLiteral("Please insert an empty media into drive: ") + drive, platform::vbInformation | platform::vbOKOnly,
                     QString(), this);
    Log(QStringLiteral("Aborted."));
    return false;
}

void FrmDataBurner3::ConvertTracks(bool taskStart)
{
    // Buttons stay disabled until endOfStage, DoEndEvents or a burn error enables them again.
    cmdConvert->setEnabled(false);
    cmdExit->setEnabled(false);
    Timer1->start();
    lblCurrentTrack->setText(QStringLiteral("Ready."));
    if (taskStart) {
        // A new task starts from an empty temp folder with one empty name per grid row, so no name
        // from an earlier task can be reused.
        EraseTempFiles();
        m_preparedNames = QStringList();
        for (long r = 0; r < cGrid1->Rows(); ++r)
            m_preparedNames << QString();
    }
    if (!chkDoNotConvertSource->isChecked()) {
        // The runner's loop from the current row on; a task's first entry starts it at row 1
        // with its counters back at their start.
        if (taskStart)
            m_runner->Start();
        else
            m_runner->ConvertTracks();
        return;
    }
    // copyRows runs the event loop while it copies, and the window may be closed during it.
    const QPointer<FrmDataBurner3> self(this);
    const bool copied = copyRows();
    if (!self)
        return;
    // A failed or aborted copy takes endOfStage's "Aborted." path; otherwise the burn question
    // follows.
    endOfStage(copied ? 0 : -1);
}

long FrmDataBurner3::ConvertTask(long row) { return m_runner->ConvertTask(row); }

void FrmDataBurner3::Timer1_Timer() { m_runner->Timer1_Timer(); }

void FrmDataBurner3::cAudioConverter1_Progress(long percent) { m_runner->Progress(percent); }

void FrmDataBurner3::cAudioConverter1_Done() { m_runner->Done(); }

void FrmDataBurner3::cAudioConverter1_Aborted() { m_runner->Aborted(); }

void FrmDataBurner3::cAudioConverter1_Error(long code, const QString& text)
{
    // The runner's error handling can close the window, so the cursor is reset only if it still
    // exists.
    const QPointer<FrmDataBurner3> self(this);
    m_runner->Error(code, text);
    if (self)
        unsetCursor();
}

bool FrmDataBurner3::copyRows()
{
    const QPointer<FrmDataBurner3> self(this);
    const long rows = cGrid1->Rows();
    // The total bar counts rows here (one step per row), unlike the burn, which sets a maximum of
    // 100.
    prgTotal->Max(rows);
    const long fileCol = cGrid1->ColumnIndex(COL_FILE);
    for (long i = 1; i <= rows; ++i) {
        // Abort is checked once per row, so a row already being copied finishes first and its file
        // is then erased along with the rest.
        if (m_bAbortRequested) {
            EraseTempFiles();
            Log(QStringLiteral("Aborted."));
            return false;
        }
        const QString name = prepareName(i);
        const QString path = GetBurnTempFolder() + name;
        bool copy = true;
        if (NameInUse(path)) {
            const int answer = platform::MsgBox(QStringLiteral("The file name ") + name +
                                                    QStringLiteral(" is already existed in the list to be burn. ") +
                                                    QStringLiteral("\r\n\r\n") + QStringLiteral("Overwtie it?"),
                                                platform::vbInformation | platform::vbYesNoCancel, QString(), this);
            if (!self)
                return false;
            // Cancel stops the copying of the remaining rows yet returns true, so the burn
            // question is still asked for the files prepared so far.
            if (answer == platform::vbCancel)
                return true;
            // Yes overwrites; No keeps the existing file under that name and moves on.
            copy = answer == platform::vbYes;
        }
        if (copy)
            copyKeepingTheWindowAlive(cGrid1->Cell(i, fileCol).Text(), path);
        if (!self)
            return false;
        prgTotal->Value(i);
        // For example, after the 3rd of 10 rows the count reads "Files: 3/10".
        lblFilesToConvert->setText(QStringLiteral("Files: ") + QString::number(i) + QLatin1Char('/') + QString::number(rows));
    }
    return true;
}

void FrmDataBurner3::endOfStage(int result)
{
    cmdConvert->setEnabled(true);
    cmdExit->setEnabled(true);
    // A nonzero result shows "Aborted." and asks nothing further.
    if (result != 0) {
        unsetCursor();
        lblCurrentTrack->setText(QStringLiteral("Aborted."));
        setWindowTitle(QStringLiteral("Aborted."));
        ShowBalloon(QStringLiteral("Aborted."));
        return;
    }
    // On success the title takes the status text, "Ready." at this point, and the current bar
    // shows the stage as complete.
    setWindowTitle(lblCurrentTrack->text());
    prgCurrnet->Value(100);
    prgTotal->Value(0);
    Timer1->stop();
    const int answer = platform::MsgBox(QStringLiteral("Burn CD?") + QString(46, u' '), platform::vbOKCancel, QString(), this);
    if (answer != platform::vbOK)
        return;
    // Index 0 is the first engine; any other index uses the second.
    if (cmbEngine->currentIndex() == 0)
        BurnDataDiscV1();
    else
        BurnDataDiscV2();
}

void FrmDataBurner3::cmdAbort_Click()
{
    // A burn cannot be stopped by either engine's window road: asking would promise what
    // nothing does.
    if (m_burning || cmdConvert->isEnabled())
        return;
    const int answer = platform::MsgBox(QStringLiteral("Abort operation?") + QString(38, u' '),
                                        platform::vbInformation | platform::vbYesNo, QString(), this);
    // The same checks are repeated after the modal box, because the stage may have ended or a burn
    // begun while it was open.
    if (answer != platform::vbYes || cmdConvert->isEnabled() || m_burning)
        return;
    cAudioConverter1->Abort();
    ShowBalloon(QStringLiteral("Aborted."));
    Timer1->stop();
    // copyRows reads this flag between rows; the converter is told directly to stop through Abort.
    m_bAbortRequested = true;
}

void FrmDataBurner3::DoEndEvents()
{
    // Running an external program and the turn-off dialog can both run events, so the window is
    // checked after each.
    const QPointer<FrmDataBurner3> self(this);
    if (chkPlaySound->isChecked())
        platform::endSound().play(ProgramOptions.txtPlayAtEnd);
    if (chkEraseTempfiles->isChecked()) {
        Log(QStringLiteral("Erase temp files..."));
        EraseTempFiles();
    }
    if (chkOpenCDdrive->isChecked())
        cAudioDataBurner1->OpenTray(driveLetter());
    if (chkOpenDestFolder->isChecked())
        OpenFolderOrSay(cboDrv->currentText().left(2));
    if (chkNoticeApp->isChecked())
        RunNoticeApp();
    if (!self)
        return;
    // Turning off is offered only when the task recorded no job error.
    if (chkTurnOffComputer->isChecked() && m_bJobError == 0)
        ShowTurnOffDialog(30);
    if (!self)
        return;
    cmdConvert->setEnabled(true);
    cmdExit->setEnabled(true);
    // The task has ended: whatever the burn last reported (it rarely reports its end), the bars
    // show it whole and no time is left.
    for (cProgressBar* bar : {prgCurrnet, prgTotal})
        bar->Value(bar->Max());
    Timer1->stop();
    lblTimeLeft->setText(QStringLiteral("Time Left: 00:00:00"));
    ShowBalloon(QStringLiteral("Done."));
    Log(QStringLiteral("Done."));
    lblCurrentTrack->setText(QStringLiteral("Done."));
}

void FrmDataBurner3::cmbEngine_Click()
{
    const int index = cmbEngine->currentIndex();
    // -1 arrives while the list has no selection; nothing is shown or filled then.
    if (index < 0)
        return;
    if (index == 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblFileSys, chkJOLIET, chkISO, chkUDF})
            w->hide();
        FillDrivesV1();
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lblFileSys, chkJOLIET, chkISO, chkUDF})
        w->show();
    // If the second engine's library does not start, the index falls back to 0. That change
    // re-enters this method through the signal, hides the boxes again and fills the first engine's
    // drives.
    if (IsImapi2Installed())
        FillDrivesV2();
    else
        cmbEngine->setCurrentIndex(0);
}

bool FrmDataBurner3::IsImapi2Installed()
{
    // When the library starts the check is silent. Otherwise the user is asked, and the answer
    // only decides whether the help page opens; the result is false either way.
    if (cBurner::LibraryStarts())
        return true;
    const int answer = platform::MsgBox(DataBurner::MissingLibraryQuestion(), platform::vbInformation | platform::vbYesNo, QString(), this);
    if (answer == platform::vbYes)
        ShellOpen(this, platform::programFolder() + QStringLiteral("/Burning.html"));
    return false;
}

void FrmDataBurner3::EraseTempFiles()
{
    const QDir folder(GetBurnTempFolder());
    // Only plain files directly in the folder are removed; subfolders and their contents stay.
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::remove(folder.filePath(name));
}

void FrmDataBurner3::lblErasetempfilesnow_Click()
{
    EraseTempFiles();
    // The trailing spaces pad the message shown in the box.
    platform::MsgBox(QStringLiteral("Done.") + QString(28, u' '), platform::vbInformation | platform::vbOKOnly, QString(), this);
}

void FrmDataBurner3::lblOpenCDDoor_Click() { cAudioDataBurner1->OpenTray(driveLetter()); }

void FrmDataBurner3::lblCloseCDDoor_Click() { cAudioDataBurner1->CloseTray(driveLetter()); }

void FrmDataBurner3::FillDrivesV1()
{
    // Signals are blocked so clearing and refilling do not run cboDrv_Click for each change; it is
    // called once, below, for the first drive.
    const QSignalBlocker quiet(cboDrv);
    cboDrv->clear();
    const long n = cAudioDataBurner1->DriveCount();
    // The first engine numbers drives from 1.
    for (long i = 1; i <= n; ++i)
        addSorted(cboDrv, cAudioDataBurner1->DriveName(i));
    if (cboDrv->count() > 0) {
        cboDrv->setCurrentIndex(0);
        cboDrv_Click();
    }
}

void FrmDataBurner3::cboDrv_Click()
{
    // What the last burn said was about the drive it went to, not the one chosen now.
    if (cmdConvert->isEnabled())
        lblCurrentTrack->setText(QStringLiteral("Ready."));
    if (cmbEngine->currentIndex() == 0)
        FillSpeedsV1();
}

void FrmDataBurner3::FillSpeedsV1()
{
    const long n = cAudioDataBurner1->SpeedCount(driveLetter());
    cboSpeed->clear();
    for (long i = 1; i <= n; ++i) {
        // Each speed is listed with its quotient by 176 in integer division, so 7056 KB/s shows as
        // "7056 KB/s (40x)".
        const long kbs = cAudioDataBurner1->WriteSpeed(i);
        cboSpeed->addItem(QString::number(kbs) + QStringLiteral(" KB/s (") + QString::number(kbs / 176) + QStringLiteral("x)"),
                          QVariant::fromValue<qlonglong>(kbs));
    }
    // "Max." carries 65535, is selected by default, and is also the value BurnDataDiscV1 uses when
    // nothing is selected.
    cboSpeed->addItem(QStringLiteral("Max."), QVariant::fromValue<qlonglong>(65535));
    cboSpeed->setCurrentIndex(cboSpeed->count() - 1);
}

void FrmDataBurner3::BurnDataDiscV1()
{
    cmdConvert->setEnabled(false);
    cmdExit->setEnabled(false);
    Log(QStringLiteral("Add files to burn."));
    const QPointer<FrmDataBurner3> self(this);
    // Files are looked up under their prepared names, the same ones written during the stage.
    for (long r = 1; r <= cGrid1->Rows(); ++r) {
        const QString path = GetBurnTempFolder() + ExpandFileNameTemplate(r);
        // A file that cannot be added is reported and skipped; the burn still starts with the
        // rest.
        if (!cAudioDataBurner1->AddFile(path)) {
            platform::MsgBox(QStringLiteral("Couldn't add the file ") + path, platform::vbExclamation | platform::vbOKOnly,
                             QStringLiteral("Error"), this);
            if (!self)
                return;
            Log(QStringLiteral("Couldn't add the file ") + GetFileName(path));
        }
    }
    for (cProgressBar* bar : {prgCurrnet, prgTotal}) {
        bar->Max(100);
        bar->Value(0);
    }
    cAudioDataBurner1->VolumeName(txtCDName->text());
    cAudioDataBurner1->FileSystemName(QStringLiteral("CDFS"));
    cAudioDataBurner1->ApplicationName(g_sAppName);
    cAudioDataBurner1->PublisherName(g_sAppName);
    cAudioDataBurner1->BurnOption(false);
    // The speed comes from the hidden list's item data, with 65535 when it has no selection.
    const long speed = cboSpeed->currentIndex() < 0 ? 65535 : long(cboSpeed->currentData().toLongLong());
    // The flag is set before the burn begins, so Abort cannot ask while the engine works.
    m_burning = true;
    cAudioDataBurner1->BurnDisc(driveLetter(), speed);
}

void FrmDataBurner3::FillDrivesV2()
{
    const QSignalBlocker quiet(cboDrv);
    cboDrv->clear();
    const long n = cBurner1->DeviceCount();
    // The second engine numbers devices from 0, and each entry reads "path - name".
    for (long i = 0; i < n; ++i)
        addSorted(cboDrv, cBurner1->DevicePath(i) + QStringLiteral(" - ") + cBurner1->DeviceName(i));
    if (cboDrv->count() > 0)
        cboDrv->setCurrentIndex(0);
}

void FrmDataBurner3::BurnDataDiscV2()
{
    if (!IsImapi2Installed())
        return;
    cBurner1->NewImage();
    // All three file systems are turned off first, then the checked ones are turned back on, so
    // nothing remains from an earlier image.
    cBurner1->UseISO(false);
    cBurner1->UseJoliet(false);
    cBurner1->UseUDF(false);
    if (chkISO->isChecked())
        cBurner1->UseISO(true);
    if (chkJOLIET->isChecked())
        cBurner1->UseJoliet(true);
    if (chkUDF->isChecked())
        cBurner1->UseUDF(true);
    cBurner1->VolumeName(txtCDName->text());
    for (long r = 1; r <= cGrid1->Rows(); ++r)
        cBurner1->AddFile(GetBurnTempFolder() + ExpandFileNameTemplate(r));
    for (cProgressBar* bar : {prgCurrnet, prgTotal}) {
        bar->Max(100);
        bar->Value(0);
    }
    // Abort is enabled here, but the StartBurning signal disables it again once the burn begins.
    SetBurnControlsEnabled(false);
    cmdAbort->setEnabled(true);
    m_burning = true;
    cBurner1->BurnDisc(cboDrv->currentIndex());
}

void FrmDataBurner3::SetBurnControlsEnabled(bool enabled)
{
    // These are the controls that must not be used while a disc is written: start, exit and the
    // tray links.
    cmdConvert->setEnabled(enabled);
    cmdExit->setEnabled(enabled);
    lblOpenCDDoor->setEnabled(enabled);
    lblCloseCDDoor->setEnabled(enabled);
}

void FrmDataBurner3::AbortComponent()
{
    cAudioConverter1->Abort();
    Timer1->stop();
}

void FrmDataBurner3::ShutdownComponent()
{
    EraseTempFiles();
    // Saves the engine index under the key read back in UseComponents.
    SaveSetting(g_sAppName, QStringLiteral("BurnerEngine"), QStringLiteral("cmbEngine"), QString::number(cmbEngine->currentIndex()));
    cAudioConverter1->Release();
    cAudioDataBurner1->Shutdown();
}

void FrmDataBurner3::UnloadSelf() { g_frmDataBurner3.unload(); }

void RegisterDataBurnerWindow()
{
    for (const char* key : {"MP3 CD Maker", "WMA CD Maker"})
        ToolWindows::Register(QLatin1String(key), [] { return &g_frmDataBurner3->DataHandOver(); });
}
