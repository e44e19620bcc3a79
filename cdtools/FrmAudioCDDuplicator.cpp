// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "cdtools/FrmAudioCDDuplicator.h"

#include "batchtools/cProgressBar.h"
#include "cdtools/BurnerDrivePanel.h"
#include "cdtools/RipperRules.h"
#include "cdtools/StatusLineFit.h"
#include "commands/Templates.h"
#include "commands/ToolWindows.h"
#include "components/cAudioBurner.h"
#include "components/cAudioCDRipper.h"
#include "components/cGrid.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlShutDown.h"
#include "itemsgrid/ItemRow.h"
#include "platform/EndSound.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds the batch window's setup for this tool; it is built again wherever the caption must go
// back to its idle text, as in the writer-choice handler below.
BatchToolSpec duplicatorSpec()
{
    BatchToolSpec s;
    s.caption = QStringLiteral("Audio CD Duplicator");
    s.iconResource = QStringLiteral("cd_music");
    s.tab1Caption = QStringLiteral("Duplicator Options") + QString(4, u' ');
    s.tab1Icon = 83;
    s.startCaption = QStringLiteral("Duplicate");
    s.verb = QStringLiteral("copy");
    s.itemIcons = true;
    return s;
}

// Places a label in twips at the fixed height of 255 that the other labels on these pages use.
QLabel* label(const QString& text, QWidget* parent, int left, int top, int width)
{
    auto* l = new QLabel(text, parent);
    PlaceTw(l, left, top, width, 255);
    return l;
}

// Every button made here takes the same 1095 by 330 twips, the size that placeWriterPanel gives
// the writer's tray buttons too.
QPushButton* button(const QString& text, const char* name, QWidget* parent, int left, int top)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    PlaceTw(b, left, top, 1095, 330);
    return b;
}

// Only the label's own WindowText colour changes; setStatus uses this for the red of a refusal and
// the black of a ready drive.
void setTextColour(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

const QColor kRed(0xff, 0, 0);
const QColor kBlack(0, 0, 0);

// The duplicator takes nothing from the command: it reads its source disc itself.
class DuplicatorHandOver final : public ToolWindow {
public:
    // The hand-over only names the window; the duplicator reads its source disc itself, so nothing
    // is passed to it.
    QWidget* Window() override { return g_frmAudioCDDuplicator.get(); }
};

}  // namespace

// The steps run in order: hide the batch controls this tool does not use, build the source row and
// its status fit, rewire the buttons, then take the components and start the source checks.
FrmAudioCDDuplicator::FrmAudioCDDuplicator() : BatchToolWindow(duplicatorSpec())
{
    setObjectName(QStringLiteral("g_frmAudioCDDuplicator"));

    // The task writes into its own folder in one format: no destination, format or templates.
    for (QWidget* w : std::initializer_list<QWidget*>{txtToPath, cmdSelectPath, lblSetAsDefaultDestination, imgOpenDestFolder,
                                                      lblOpenDestinationDestinationFolder, chkCreateSubFolder, txtUndeForlder,
                                                      cboTargetFormat, cmdEditTargetFormat, lblSetAsDefaultFormat, Label21,
                                                      txtJoinedFileName, lblParameters, Image1, Label4, Label5})
        if (w)
            w->hide();

    // Settings page: the source drive with its check, then the writer panel.
    lblSource = label(QStringLiteral("Source Audio CD:"), TabSettings, 240, 195, 2100);
    cboDevices = new QComboBox(TabSettings);
    cboDevices->setObjectName(QStringLiteral("cboDevices"));
    // The source drive row sits at 150 twips, the top of the settings page; the writer panel is
    // lined up under it at 960.
    PlaceTw(cboDevices, 2400, 150, 3660, 330);
    cmdOpenCD = button(QStringLiteral("Open"), "cmdOpenCD", TabSettings, 6180, 150);
    cmdCloseCD = button(QStringLiteral("Close"), "cmdCloseCD", TabSettings, 7380, 150);
    lblCDStatus = label(QStringLiteral("Ready."), TabSettings, 2400, 555, 6075);
    lblCDStatus->setObjectName(QStringLiteral("lblCDStatus"));
    // A refusal naming the drive, its path and the reason wraps under the source drive: the
    // writer's rows make way for its lines, and the pages grow, and the window with them, by the
    // lines still missing; what the screen has no room for is the label's tip (and the status's,
    // whole).
    m_cdStatusFit = new StatusLineFit(lblCDStatus, QRect(TwipsToPixels(2400), TwipsToPixels(555), TwipsToPixels(6075), TwipsToPixels(960 - 555) - 2),
                      StatusLineFit::Grow::Down);
    // The window may grow only by what the pages, ending at the bottom edge of Layout::pages,
    // still lack for the wrapped status.
    m_cdStatusFit->GrowWindowWhenShort(this, TwipsToPixels(Layout::pages).bottom() + 1);
    chkOnTheFly = new QCheckBox(QStringLiteral("On The Fly - Duplicate without using a temp folder"), TabSettings);
    chkOnTheFly->setObjectName(QStringLiteral("chkOnTheFly"));
    PlaceTw(chkOnTheFly, 240, 2070, 6000, 285);
    // The on-the-fly box is hidden here. DoOnFly still needs it both enabled and checked, while
    // StopBeforeBurn reads only whether it is checked.
    chkOnTheFly->hide();

    // Events page.
    chkOpenDestFolder->setText(QStringLiteral("Open the destination folder"));
    chkNoticeApp->setText(QStringLiteral("Execute external program "));
    chkTurnOffComputer->setText(QStringLiteral("Turn off computer"));
    chkPlaySound->setText(QStringLiteral("Play a sound"));
    chkOpenCDdrive = new QCheckBox(QStringLiteral("Eject the CD door"), TabEvents);
    chkOpenCDdrive->setObjectName(QStringLiteral("chkOpenCDdrive"));
    PlaceTw(chkOpenCDdrive, 4440, 1410, 3600, 285);
    chkOpenCDdrive->setChecked(true);  // as the layout stores it; not an option
    // The two added boxes take the palette and background fill of the existing events boxes, so
    // they look the same.
    for (QCheckBox* c : {chkOpenCDdrive, chkOnTheFly}) {
        c->setPalette(chkPlaySound->palette());
        c->setAutoFillBackground(chkPlaySound->autoFillBackground());
    }

    lblTimeLeft = label(QStringLiteral("Time Left: 00:00:00"), this, 120, Layout::statusTop, 2400);
    lblTimeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
    lblTimeLeft->hide();
    // A placeholder until the first source check, which copies the disc status into this counter.
    lblFilesToConvert->setText(QStringLiteral("Files: 0/15"));
    // An ending or a writer's refusal is longer than the status's place: it takes the whole
    // status line, the lines above it the page shown can give up, and the window grows for the
    // rest.
    FitLongStatus(*this, {lblFilesToConvert, lblTimeLeft});
    // Start stays off until cboDevices_Click finds a source disc that passes the check.
    cmdConvert->setEnabled(false);

    // The duplicator's own start and abort.
    cmdConvert->disconnect(this);
    cmdAbort->disconnect(this);
    connect(cmdConvert, &QPushButton::clicked, this, [this] { cmdConvert_Click(); });
    connect(cmdAbort, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so FillSourceDevices calls
    // the handler itself.
    connect(cboDevices, &QComboBox::activated, this, [this] { cboDevices_Click(); });
    connect(cmdOpenCD, &QPushButton::clicked, this, [this] { cmdOpenCD_Click(); });
    connect(cmdCloseCD, &QPushButton::clicked, this, [this] { cmdCloseCD_Click(); });

    // The source check runs again every 3000 ms; it stays stopped while a task runs.
    tmrState = new QTimer(this);
    tmrState->setInterval(3000);
    connect(tmrState, &QTimer::timeout, this, [this] { tmrState_Timer(); });

    g_ltmrItemSecsTotal = 0;
    // The hidden path box holds the temporary folder: the task, the start handler and
    // ShutdownComponent all read it from there.
    txtToPath->setEditText(platform::programFolder() + QStringLiteral("/duptmp/"));
    // Must come after m_cdStatusFit exists, because placeWriterPanel hands the writer's rows to
    // it.
    UseComponents(CreateAudioCDRipper(), CreateAudioBurner());
    tmrState->start();
}

FrmAudioCDDuplicator::~FrmAudioCDDuplicator()
{
    // The task goes first: it listens to both components.
    Task.reset();
    // With the task gone, each component is shut down; either may already be empty.
    if (cAudioCDRipper1)
        cAudioCDRipper1->Shutdown();
    if (cAudioBurner1)
        cAudioBurner1->Shutdown();
}

// A null component keeps the current one. The task is always destroyed first and rebuilt last,
// because it holds references to both components; after the swaps both components must exist,
// since the rebuild dereferences them.
void FrmAudioCDDuplicator::UseComponents(std::unique_ptr<cAudioCDRipper> ripper, std::unique_ptr<cAudioBurner> burner)
{
    Task.reset();
    if (ripper) {
        if (cAudioCDRipper1)
            cAudioCDRipper1->Shutdown();
        cAudioCDRipper1 = std::move(ripper);
    }
    if (burner) {
        if (cAudioBurner1)
            cAudioBurner1->Shutdown();
        // The panel holds a reference to the old burner, so it goes before the move destroys that
        // burner, and a new panel is built on the new one.
        DrivePanel.reset();
        cAudioBurner1 = std::move(burner);
        DrivePanel = std::make_unique<BurnerDrivePanel>(*cAudioBurner1, TabSettings, 240, 960);
        placeWriterPanel();
    }
    Task = std::make_unique<DuplicationTask>(*cAudioCDRipper1, *cAudioBurner1, static_cast<DuplicationHost&>(*this));
    Task->TempFolder = txtToPath->currentText();
    FillBurnerDrives();
    // FillSourceDevices only appends, so the list is emptied first; FillBurnerDrives clears its
    // own list.
    cboDevices->clear();
    FillSourceDevices();
}

// The panel's widgets are copied into the window's own fields, so SetDuplicatorControlsEnabled and
// the tray handlers reach them under the window's names.
void FrmAudioCDDuplicator::placeWriterPanel()
{
    BurnerDrivePanel& p = *DrivePanel;
    cboDrv = p.cboDrv;
    cboSpeed = p.cboSpeed;
    cmdOpenDestCD = p.cmdOpenCD;
    cmdOpenDestCD->setObjectName(QStringLiteral("cmdOpenDestCD"));
    cmdClose = p.cmdClose;
    lblDiskSize = p.lblDiskSize;
    lblDiskCapacity = p.lblDiskCapacity;
    lblState = p.lblState;
    // Lined up under the source row.
    p.Label1->setText(QStringLiteral("Destination Audio CD:"));
    PlaceTw(p.Label1, 240, 1005, 2100, 255);
    PlaceTw(cboDrv, 2400, 960, 3660, 330);
    PlaceTw(cmdOpenDestCD, 6180, 960, 1095, 330);
    PlaceTw(cmdClose, 7380, 960, 1095, 330);
    PlaceTw(p.Label2, 240, 1395, 2100, 255);
    PlaceTw(cboSpeed, 2400, 1350, 2400, 330);
    PlaceTw(p.Label3, 240, 1800, 2100, 255);
    PlaceTw(lblDiskSize, 2400, 1800, 1500, 255);
    PlaceTw(p.Label4, 4200, 1800, 1500, 255);
    PlaceTw(lblDiskCapacity, 5760, 1800, 1900, 255);
    // The disc-state row is kept, hidden, with its text and colour still set.
    p.Label5->hide();
    lblState->hide();
    // These rows all lie under the source status, so they move down as it wraps, but only while
    // they still fit in the laid-out page height.
    m_cdStatusFit->PushDownWhileInRoom({p.Label1, cboDrv, cmdOpenDestCD, cmdClose, p.Label2, cboSpeed, p.Label3, lblDiskSize, p.Label4, lblDiskCapacity,
                           p.Label5, lblState, chkOnTheFly},
                          LaidOutPageHeight());
    // What the last run said of its writer is not said of the one chosen now.
    connect(cboDrv, &QComboBox::activated, this, [this] {
        // A running task owns the status and the caption, so a writer chosen mid-run leaves them
        // as they are.
        if (TaskRunning())
            return;
        lblCurrentTrack->setText(idleStatus());
        setWindowTitle(duplicatorSpec().caption);
    });
}

// ---------------------------------------------------------------------------------------------
// Source

void FrmAudioCDDuplicator::FillSourceDevices()
{
    // Source devices are numbered from 0, while the burner's drives are numbered from 1 in
    // FillBurnerDrives. With no device, nothing is selected and start stays disabled.
    const long n = cAudioCDRipper1->DeviceCount();
    for (long i = 0; i < n; ++i)
        cboDevices->addItem(cAudioCDRipper1->DeviceName(i));
    if (cboDevices->count() == 0)
        return;
    cboDevices->setCurrentIndex(0);
    cboDevices_Click();
}

// A null colour keeps the current one. The fit is redone after every text change, so the rows
// below follow the status's line count.
void FrmAudioCDDuplicator::setStatus(const QString& text, const QColor* colour)
{
    lblCDStatus->setText(text);
    if (colour)
        setTextColour(lblCDStatus, *colour);
    m_cdStatusFit->refit();
}

// Runs on a user's choice, after filling and on each timer tick. The first two characters of the
// device name are the drive root that LoadCDTracks writes in front of each track name.
void FrmAudioCDDuplicator::cboDevices_Click()
{
    const QString x = cboDevices->currentText().left(2);
    // The grid is cleared first, so a refused drive shows no rows from an earlier disc.
    cGrid1->Clear();
    // The ripper's own check, so both windows name a drive's root alike.
    const RipperRules::DiscCheck check = RipperRules::CheckDisc(*cAudioCDRipper1, cboDevices->currentIndex(), x);
    // Any nonzero colour from the check is a refusal: start is disabled and the text goes red.
    if (check.color != 0) {
        cmdConvert->setEnabled(false);
        setStatus(check.text, &kRed);
    } else {
        setStatus(check.text, &kBlack);
        cmdConvert->setEnabled(true);
        // LoadCDTracks may open a message box whose nested event loop can delete this window; the
        // pointer goes null when that happens.
        const QPointer<FrmAudioCDDuplicator> self(this);
        LoadCDTracks(x);
        if (!self)
            return;
    }
    // The counter repeats the status, which LoadCDTracks may have changed to the insert-a-disc
    // text.
    lblFilesToConvert->setText(lblCDStatus->text());
    showSourceRefusal(check.color != 0 ? check.text : QString());
    SetOnTheFly();
}

// A source refusal longer than the files counter's place is the status, which shows it whole,
// and goes to the log, once: the check runs again every few seconds.
void FrmAudioCDDuplicator::showSourceRefusal(const QString& refusal)
{
    // Only a refusal too wide for the counter is kept; a short one or none gives an empty string.
    // The comparison with the last one then keeps the repeated check from logging it again.
    const QFontMetrics metrics = lblFilesToConvert->fontMetrics();
    const QString shown = metrics.horizontalAdvance(refusal) > lblFilesToConvert->contentsRect().width() ? refusal : QString();
    if (shown == m_sourceRefusal)
        return;
    // Taken before the update: when the refusal clears, the status goes back to idle only if it
    // still shows the old refusal and not a task's last words.
    const bool statusWasIt = !TaskRunning() && lblCurrentTrack->text() == m_sourceRefusal;
    m_sourceRefusal = shown;
    if (!shown.isEmpty()) {
        Log(shown);
        if (!TaskRunning())
            lblCurrentTrack->setText(shown);
    } else if (statusWasIt) {
        lblCurrentTrack->setText(idleStatus());
    }
}

QString FrmAudioCDDuplicator::idleStatus() const
{
    return m_sourceRefusal.isEmpty() ? QStringLiteral("Ready.") : m_sourceRefusal;
}

// Track i goes in row i with a two-digit minimum number: track 7 with root "D:" is named
// "Track07.cda" with the file "D:/Track07.cda", and track 100 becomes "Track100.cda".
void FrmAudioCDDuplicator::LoadCDTracks(const QString& sDrive)
{
    const QString insert = QStringLiteral("Insert an Audio CD to the CD drive.");
    const long idx = cboDevices->currentIndex();
    cGrid1->Clear();
    cGrid1->Redraw(false);
    bool gone = false;
    // A device that cannot be selected leaves the grid empty, so the insert text is set at the
    // end.
    if (cAudioCDRipper1->SelectDevice(idx)) {
        if (cAudioCDRipper1->IsAudioCD()) {
            const long n = cAudioCDRipper1->TrackCount();
            const long nameCol = cGrid1->ColumnIndex(ItemRow::COL_ITEM_NAME);
            const long fileCol = cGrid1->ColumnIndex(COL_FILE);
            for (long i = 1; i <= n; ++i) {
                // A disc taken out (or changed) meanwhile no longer has this track.
                if (i > cAudioCDRipper1->TrackCount()) {
                    gone = true;
                    break;
                }
                const QString name = QStringLiteral("Track") + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + QStringLiteral(".cda");
                cGrid1->Cell(i, nameCol).Text(name);
                cGrid1->Cell(i, fileCol).Text(sDrive + QLatin1Char('/') + name);
            }
        } else {
            cGrid1->Clear();
            lblCDStatus->setText(insert);
        }
    }
    cGrid1->Redraw(true);
    if (gone) {
        unsetCursor();
        lblCDStatus->setText(insert);
        // The check stays off while the box is open, so a second box never comes up behind it.
        const bool polling = tmrState->isActive();
        tmrState->stop();
        const QPointer<FrmAudioCDDuplicator> self(this);
        platform::MsgBox(QStringLiteral("There is no CD in the drive."), platform::vbInformation, QString(), this);
        // The check restarts only if it ran before, the window still exists and no task took over
        // the timer while the box was open.
        if (self && polling && !TaskRunning())
            tmrState->start();
        return;
    }
    // An empty grid means no readable disc; otherwise row 1, the first track, is selected.
    if (cGrid1->Rows() == 0)
        lblCDStatus->setText(insert);
    else
        cGrid1->CurrentRow(1);
}

// Each tick runs the full check, which clears and reloads the grid; a running task stops the timer
// so its grid is not overwritten.
void FrmAudioCDDuplicator::tmrState_Timer() { cboDevices_Click(); }

void FrmAudioCDDuplicator::cmdOpenCD_Click() { cAudioCDRipper1->OpenTray(); }

void FrmAudioCDDuplicator::cmdCloseCD_Click() { cAudioCDRipper1->CloseTray(); }

// ---------------------------------------------------------------------------------------------
// Writer

void FrmAudioCDDuplicator::FillBurnerDrives()
{
    cboDrv->clear();
    const long n = cAudioBurner1->DriveCount();
    // Writer drives are numbered from 1, unlike the ripper's devices.
    for (long i = 1; i <= n; ++i)
        cboDrv->addItem(cAudioBurner1->DriveName(i));
    if (cboDrv->count() == 0)
        return;
    cboDrv->setCurrentIndex(0);
    // Selecting by code emits no activated signal, so the writer's handler is called here.
    cboDrv_Click();
}

void FrmAudioCDDuplicator::cboDrv_Click()
{
    SetOnTheFly();
    DrivePanel->cboDrv_Click();
}

void FrmAudioCDDuplicator::cmdOpenDestCD_Click() { DrivePanel->cmdOpenCD_Click(); }

void FrmAudioCDDuplicator::cmdClose_Click() { DrivePanel->cmdClose_Click(); }

// ---------------------------------------------------------------------------------------------
// Task

bool FrmAudioCDDuplicator::DoOnFly() const { return chkOnTheFly->isEnabled() && chkOnTheFly->isChecked(); }

// These are the controls the host's ControlsEnabled covers; any that does not exist is passed
// over.
void FrmAudioCDDuplicator::SetDuplicatorControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cmdExit, cmdConvert, cboDevices, cmdOpenCD, cmdCloseCD, cboDrv, cboSpeed,
                                                      cmdOpenDestCD, cmdClose})
        if (w)
            w->setEnabled(enabled);
}

void FrmAudioCDDuplicator::cmdConvert_Click()
{
    // Both guards are needed: the button can be clicked through a queued event after it was
    // disabled, and Start would refuse a second task anyway.
    if (TaskRunning() || !cmdConvert->isEnabled())
        return;
    // One empty line between runs; the temporary folder is no destination for the path history.
    if (!txtLog->toPlainText().isEmpty()) {
        QTextCursor cursor(txtLog->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\r\n"));
    }
    QStringList sources;
    const long fileCol = cGrid1->ColumnIndex(COL_FILE);
    // Grid row r, from 1, becomes list entry r - 1 and stands for track r, as Start expects.
    for (long r = 1; r <= cGrid1->Rows(); ++r)
        sources << cGrid1->Cell(r, fileCol).Text();
    Task->TempFolder = txtToPath->currentText();
    Task->OnTheFly = DoOnFly();
    // The source check stops before the task starts, so no tick clears the grid mid-run.
    tmrState->stop();
    Task->Start(sources, cboDevices->currentIndex());
}

void FrmAudioCDDuplicator::cmdAbort_Click()
{
    if (!TaskRunning())
        return;
    const int answer = platform::MsgBox(QStringLiteral("Abort operation?") + QString(38, u' '),
                                        platform::vbInformation | platform::vbYesNo, QString(), this);
    // The task may have ended while the question was open.
    if (answer != platform::vbYes || !TaskRunning())
        return;
    // Abort is called only if a task still runs after the question was answered Yes.
    Task->Abort();
}

void FrmAudioCDDuplicator::DoEndEvents()
{
    // The sound and the external program run first; the check after them keeps the tray and
    // turn-off steps from touching a window deleted meanwhile.
    const QPointer<FrmAudioCDDuplicator> self(this);
    if (chkPlaySound->isChecked())
        platform::endSound().play(ProgramOptions.txtPlayAtEnd);
    if (chkNoticeApp->isChecked())
        RunNoticeApp();
    if (!self)
        return;
    if (chkOpenCDdrive->isChecked())
        cAudioCDRipper1->OpenTray();
    // m_offerTurnOff is false after a ripping error, so no turn-off is offered then.
    if (m_offerTurnOff && chkTurnOffComputer->isChecked())
        ShowTurnOffDialog(30);
}

void FrmAudioCDDuplicator::AbortComponent()
{
    // Task is null only while UseComponents swaps components.
    if (Task)
        Task->Abort();
}

void FrmAudioCDDuplicator::Form_Unload(bool& Cancel)
{
    // Closing is refused for the whole run; otherwise the components are shut down and the
    // temporary files erased.
    if (TaskRunning()) {
        Cancel = true;
        return;
    }
    ShutdownComponent();
}

void FrmAudioCDDuplicator::ShutdownComponent()
{
    tmrState->stop();
    if (cAudioCDRipper1)
        cAudioCDRipper1->Shutdown();
    if (cAudioBurner1) {
        // The burner's track list is emptied before it shuts down.
        cAudioBurner1->ClearTracks();
        cAudioBurner1->Shutdown();
    }
    // Only the folder's ordinary files go; the folder itself stays for the next run.
    DuplicationTask::EraseTempFiles(txtToPath->currentText());
}

void FrmAudioCDDuplicator::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    // Form_Unload decides: a refused unload ignores the close, so the window stays.
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    UnloadSelf();
}

void FrmAudioCDDuplicator::UnloadSelf() { g_frmAudioCDDuplicator.unload(); }

// ---------------------------------------------------------------------------------------------
// What the task shows

void FrmAudioCDDuplicator::Log(const QString& line) { AddLogLine(line, txtLog); }
void FrmAudioCDDuplicator::Status(const QString& text) { lblCurrentTrack->setText(text); }
void FrmAudioCDDuplicator::Caption(const QString& text) { setWindowTitle(text); }
void FrmAudioCDDuplicator::FilesCounter(const QString& text) { lblFilesToConvert->setText(text); }
void FrmAudioCDDuplicator::ShowLog() { ShowLogTab(); }
void FrmAudioCDDuplicator::CurrentProgress(long value) { prgCurrnet->Value(value); }
void FrmAudioCDDuplicator::TotalMaximum(long max) { prgTotal->Max(max); }
void FrmAudioCDDuplicator::TotalProgress(long value) { prgTotal->Value(value); }
void FrmAudioCDDuplicator::CurrentRow(long row) { cGrid1->CurrentRow(row); }

// The hourglass is set on the window and removed again with unsetCursor.
void FrmAudioCDDuplicator::Busy(bool hourglass)
{
    if (hourglass)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void FrmAudioCDDuplicator::ControlsEnabled(bool enabled) { SetDuplicatorControlsEnabled(enabled); }

// The task turns the checks off for its run and back on when it fails.
void FrmAudioCDDuplicator::SourceChecks(bool on)
{
    if (on)
        tmrState->start();
    else
        tmrState->stop();
}

// The seven keys follow the host contract's order (album, artist, comment, genre, title, track,
// year), so the list always has seven cells.
QStringList FrmAudioCDDuplicator::RowTags(long row)
{
    QStringList cells;
    for (const QString& key : {COL_TAG_ALBUM, COL_TAG_ARTIST, COL_TAG_COMMENT, COL_TAG_GEN, COL_TAG_TITLE, COL_TAG_TRACK, COL_TAG_YEAR})
        cells << cGrid1->Cell(row, cGrid1->ColumnIndex(key)).Text();
    return cells;
}

// Rows are numbered from 1 in the order of paths; the name column gets each path's file name and
// the file column the full path.
void FrmAudioCDDuplicator::ShowRippedFiles(const QStringList& paths)
{
    cGrid1->Clear();
    cGrid1->Redraw(false);
    const long nameCol = cGrid1->ColumnIndex(ItemRow::COL_ITEM_NAME);
    const long fileCol = cGrid1->ColumnIndex(COL_FILE);
    long row = 0;
    for (const QString& path : paths) {
        ++row;
        cGrid1->Cell(row, nameCol).Text(GetFileName(path));
        cGrid1->Cell(row, fileCol).Text(path);
    }
    cGrid1->Redraw(true);
}

bool FrmAudioCDDuplicator::StopBeforeBurn() { return chkOnTheFly->isChecked(); }

QString FrmAudioCDDuplicator::WriterLetter() { return DrivePanel->DriveLetter(); }

// A negative speed from the panel becomes BurnerDrivePanel::kMaxSpeed, the "Max." value of the
// host contract.
long FrmAudioCDDuplicator::WriterSpeed()
{
    const long speed = DrivePanel->SelectedSpeed();
    return speed < 0 ? BurnerDrivePanel::kMaxSpeed : speed;
}

void FrmAudioCDDuplicator::OpenWriterTray() { cmdOpenDestCD_Click(); }

bool FrmAudioCDDuplicator::PromptForDisc(const QString& text)
{
    // Only OK gives true; any other answer counts as Cancel.
    return platform::MsgBox(text, platform::vbOKCancel | platform::vbInformation, QString(), this) == platform::vbOK;
}

void FrmAudioCDDuplicator::NothingToBurn()
{
    platform::MsgBox(QStringLiteral("Nothing to burn."), platform::vbInformation, QString(), this);
}

void FrmAudioCDDuplicator::EndEvents(bool offerTurnOff)
{
    // Kept in a member because DoEndEvents reads it from there.
    m_offerTurnOff = offerTurnOff;
    DoEndEvents();
}

void FrmAudioCDDuplicator::Balloon(const QString& text) { ShowBalloon(text); }

void FrmAudioCDDuplicator::Succeeded()
{
    // The "Done." box runs a nested event loop, so close() is called only if the window survived
    // it.
    const QPointer<FrmAudioCDDuplicator> self(this);
    platform::MsgBox(QStringLiteral("Done.") + QString(19, u' '), platform::vbInformation, QString(), this);
    if (self)
        close();
}

ToolWindow& AudioCDDuplicatorHandOver()
{
    // A function-local static: one hand-over object is shared by every caller.
    static DuplicatorHandOver handOver;
    return handOver;
}

void RegisterAudioCDDuplicatorWindow()
{
    // The factory touches the global window before returning the hand-over that names it.
    ToolWindows::Register(QStringLiteral("Audio CD Duplicator"), [] {
        g_frmAudioCDDuplicator.get();
        return &AudioCDDuplicatorHandOver();
    });
}
