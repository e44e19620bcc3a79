// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "itemsgrid/FrmItem.h"

#include "components/cAudioConverter.h"
#include "components/cDateTimePick.h"
#include "components/cGrid.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlWindowUtils.h"
#include "itemsgrid/ItemInfo.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/FrmMain.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "settings/FrmOptions.h"
#include "settings/FrmProgParameters.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/ColorSwatch.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"
#include "settings/controls/cTreeView.h"

#include <algorithm>
#include <climits>

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <limits>

using namespace ItemProperties;

namespace {

// Sets the Window role and turns on auto-fill, without which a child widget does not paint its
// palette's background. Option buttons also take the colour in the Button role.
void setBackColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    if (qobject_cast<QRadioButton*>(w))
        p.setColor(QPalette::Button, c);  // what an option button fills its background with
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setForeColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// The pixmap becomes the Window brush, so Qt tiles it across the widget. Set after a colour, it
// replaces that colour's Window role.
void setBackPicture(QWidget* w, const QPixmap& pic)
{
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, pic);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Positions and sizes are in twips, converted by PlaceTw; a label is 255 twips high and 1215 wide
// unless told otherwise.
QLabel* label(const QString& text, QWidget* parent, int left, int top, int width = 1215)
{
    auto* l = new QLabel(text, parent);
    PlaceTw(l, left, top, width, 255);
    return l;
}

// Line edits are 315 twips high, taller than a label's 255, which is why the name box sits 60
// twips above its row (330 against 390).
QLineEdit* textBox(const char* name, QWidget* parent, int left, int top, int width)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(QLatin1String(name));
    // A cell may hold more than a line edit takes by default (32,767 characters): a tag copied
    // from a source is as long as the tag. The box shows it whole, so an OK writes it back whole.
    t->setMaxLength(std::numeric_limits<int>::max());
    PlaceTw(t, left, top, width, 315);
    return t;
}

}  // namespace

// The order matters: every control exists before wireControls connects to it, the converter exists
// before Form_Load's GetFileInfo probes with it, and Form_Load runs last because it fills controls
// on every page.
FrmItem::FrmItem()
{
    setUpWindow();
    makeTitleStrip();
    makeTabs();
    makeInformationPage();
    makeRangePage();
    makeTagsPage();
    makeButtons();
    cAudioConverter1 = CreateAudioConverter();
    wireControls();
    Form_Load();
}

void FrmItem::setUpWindow()
{
    setObjectName(QStringLiteral("g_frmItem"));
    setWindowTitle(QStringLiteral("Item Properties"));
    setModal(true);
    setFixedSize(TwipsToPixels(7110), TwipsToPixels(5835));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);
}

void FrmItem::makeTitleStrip()
{
    picTitle = new QFrame(this);
    PlaceTw(picTitle, 240, 120, 6735, 375);
    lblTitle = new QLabel(QStringLiteral("App Name"), picTitle);
    PlaceTw(lblTitle, 120, 60, 6495, 255);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
}

void FrmItem::makeTabs()
{
    cTabControl1 = new cTabControl(this);
    PlaceTw(cTabControl1, 240, 600, 6615, 4455);
    TabInfo = new QWidget(this);
    TabInfo->setObjectName(QStringLiteral("TabInfo"));
    TabRange = new QWidget(this);
    TabRange->setObjectName(QStringLiteral("TabRange"));
    TabTags = new QWidget(this);
    TabTags->setObjectName(QStringLiteral("TabTags"));
}

// Page "Item Information": a name, a dash and the value on each line.
void FrmItem::makeInformationPage()
{
    // Row i (from 0) of the ten labels sits at 360*(i+1)+30 twips, so "Item Name" is at 390 and
    // "Channels" at 3630.
    const char* const names[] = {"Item Name", "File Name", "Location", "Total Time", "Total Size",
                                 "Created",   "Format",    "Samples",  "Bitrate",    "Channels"};
    for (int i = 0; i < 10; ++i) {
        label(QLatin1String(names[i]), TabInfo, 600, 360 * (i + 1) + 30);
        label(QStringLiteral("-"), TabInfo, 1920, 360 * (i + 1) + 30, 200);
    }
    txtItemName = textBox("txtItemName", TabInfo, 2160, 330, 3975);
    txtItemName->installEventFilter(this);
    lblFileName = new LinkLabel(QString(), TabInfo, true);
    lblFileName->setToolTip(QStringLiteral("Open file with external player"));
    PlaceTw(lblFileName, 2160, 750, 3975, 255);
    lblPath = new LinkLabel(QString(), TabInfo, true);
    lblPath->setToolTip(QStringLiteral("Open directory"));
    PlaceTw(lblPath, 2160, 1110, 3975, 255);
    QLabel** values[] = {&lblTotalTime, &lblTotalSize, &lblCreated, &lblFormat, &lblSamples, &lblBitrate, &lblChannels};
    // The seven values start at the fourth row: i=0 gives 1470, the same as the "Total Time" label
    // at 360*4+30, and i=6 gives 3630 for "Channels".
    for (int i = 0; i < 7; ++i)
        *values[i] = label(QString(), TabInfo, 2160, 1440 + 360 * i + 30, 3975);
    // Written on the "Samples" line, which stays empty when the file cannot be read.
    lblFileState = label(QString(), TabInfo, 2160, 2880 + 30, 3975);
    lblFileState->setObjectName(QStringLiteral("lblFileState"));
    setForeColor(lblFileState, QColor(176, 0, 0));
}

// Page "Range To Process".
void FrmItem::makeRangePage()
{
    ptnAllFile = new QRadioButton(QStringLiteral("Process all the file range"), TabRange);
    PlaceTw(ptnAllFile, 600, 480, 4500, 315);
    ptnConvertByTime = new QRadioButton(QStringLiteral("Process range by time"), TabRange);
    PlaceTw(ptnConvertByTime, 600, 1080, 4500, 315);
    // Checked before wireControls, so no toggled handler runs yet; Form_Load sets the enabled
    // state itself.
    ptnAllFile->setChecked(true);
    Label20 = label(QStringLiteral("Start after:"), TabRange, 840, 1560);
    dtStartAfter = new cDateTimePick(TabRange);
    dtStartAfter->setObjectName(QStringLiteral("dtStartAfter"));
    dtStartAfter->CustomFormat(QStringLiteral("HH:mm:ss"));
    PlaceTw(dtStartAfter, 840, 1800, 1215, 375);
    cmdGoTSoStart = new QPushButton(QStringLiteral("<<"), TabRange);
    cmdGoTSoStart->setToolTip(QStringLiteral("Go to start"));
    PlaceTw(cmdGoTSoStart, 2160, 1800, 495, 375);
    Label21 = label(QStringLiteral("Until:"), TabRange, 3240, 1560);
    dtUntil = new cDateTimePick(TabRange);
    dtUntil->setObjectName(QStringLiteral("dtUntil"));
    dtUntil->CustomFormat(QStringLiteral("HH:mm:ss"));
    PlaceTw(dtUntil, 3240, 1800, 1215, 375);
    cmdGoToEnd = new QPushButton(QStringLiteral(">>"), TabRange);
    cmdGoToEnd->setToolTip(QStringLiteral("Go to end"));
    PlaceTw(cmdGoToEnd, 4680, 1800, 495, 375);
    lblRangeNote = new QLabel(TabRange);
    lblRangeNote->setObjectName(QStringLiteral("lblRangeNote"));
    lblRangeNote->setWordWrap(true);
    PlaceTw(lblRangeNote, 840, 2400, 5400, 780);
    setForeColor(lblRangeNote, QColor(176, 0, 0));
}

// Page "Destination ID3 Tags".
void FrmItem::makeTagsPage()
{
    label(QStringLiteral("Artist:"), TabTags, 600, 240);
    txtTagArtist = textBox("txtTagArtist", TabTags, 600, 480, 5130);
    label(QStringLiteral("Song:"), TabTags, 600, 840);
    txtTagSong = textBox("txtTagSong", TabTags, 600, 1080, 2475);
    label(QStringLiteral("Album:"), TabTags, 3240, 840);
    txtTagAlbum = textBox("txtTagAlbum", TabTags, 3240, 1080, 2475);
    label(QStringLiteral("Genre:"), TabTags, 600, 1440);
    txtTagGenre = textBox("txtTagGenre", TabTags, 600, 1680, 2475);
    label(QStringLiteral("Track:"), TabTags, 3240, 1440);
    txtTagTrack = textBox("txtTagTrack", TabTags, 3240, 1680, 2475);
    label(QStringLiteral("Year:"), TabTags, 600, 2040);
    txtTagYear = textBox("txtTagYear", TabTags, 600, 2280, 5130);
    label(QStringLiteral("Comment:"), TabTags, 600, 2880);
    txtTagComment = new QPlainTextEdit(TabTags);
    txtTagComment->setObjectName(QStringLiteral("txtTagComment"));
    txtTagComment->setTabChangesFocus(true);
    txtTagComment->document()->setDocumentMargin(1);  // two lines fit the low box
    PlaceTw(txtTagComment, 600, 3120, 5130, 435);
    lblID3TagParameters = new LinkLabel(QStringLiteral("Parameters"), TabTags, true);
    PlaceTw(lblID3TagParameters, 4920, 240, 1200, 255);
    lblDefaultID3Tags = new LinkLabel(QStringLiteral("Default ID3 Tags Options..."), TabTags, true);
    PlaceTw(lblDefaultID3Tags, 600, 3720, 3000, 255);
}

void FrmItem::makeButtons()
{
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    PlaceTw(cmdOk, 360, 5280, 1335, 375);
    cmdApply = new QPushButton(QStringLiteral("Apply"), this);
    PlaceTw(cmdApply, 1800, 5280, 1335, 375);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    PlaceTw(cmdExit, 3600, 5280, 1335, 375);
    cmdBack = new QPushButton(QStringLiteral("<<"), this);
    cmdBack->setToolTip(QStringLiteral("Previous item"));
    PlaceTw(cmdBack, 5760, 5280, 495, 375);
    cmdNext = new QPushButton(QStringLiteral(">>"), this);
    cmdNext->setToolTip(QStringLiteral("Next item"));
    PlaceTw(cmdNext, 6240, 5280, 495, 375);
    // None of these buttons becomes the dialog's default, so Enter pressed in a text box does not
    // click OK, Exit or a step button.
    for (QPushButton* b : {cmdOk, cmdApply, cmdExit, cmdBack, cmdNext, cmdGoTSoStart, cmdGoToEnd})
        b->setAutoDefault(false);
}

void FrmItem::wireControls()
{
    // The tab index is dropped because the handler works from the selected tab's key.
    connect(cTabControl1, &cTabControl::TabClick, this, [this](int) { cTabControl1_TabClick(); });
    connect(cmdOk, &QPushButton::clicked, this, &FrmItem::cmdOk_Click);
    connect(cmdApply, &QPushButton::clicked, this, &FrmItem::cmdApply_Click);
    connect(cmdExit, &QPushButton::clicked, this, &FrmItem::cmdExit_Click);
    connect(cmdNext, &QPushButton::clicked, this, &FrmItem::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &FrmItem::cmdBack_Click);
    // toggled fires both for the button being checked and for the one losing its check. Acting
    // only on the checked side runs one handler per switch.
    connect(ptnAllFile, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ptnAllFile_Click();
    });
    connect(ptnConvertByTime, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ptnConvertByTime_Click();
    });
    connect(dtStartAfter, &cDateTimePick::Change, this, &FrmItem::dtStartAfter_Change);
    connect(dtUntil, &cDateTimePick::Change, this, &FrmItem::dtUntil_Change);
    connect(cmdGoTSoStart, &QPushButton::clicked, this, &FrmItem::cmdGoTSoStart_Click);
    connect(cmdGoToEnd, &QPushButton::clicked, this, &FrmItem::cmdGoToEnd_Click);
    connect(lblFileName, &LinkLabel::Click, this, &FrmItem::lblFileName_Click);
    connect(lblPath, &LinkLabel::Click, this, &FrmItem::lblPath_Click);
    connect(lblID3TagParameters, &LinkLabel::Click, this, &FrmItem::lblID3TagParameters_Click);
    connect(lblDefaultID3Tags, &LinkLabel::Click, this, &FrmItem::lblDefaultID3Tags_Click);

}

// The converter is released only if it was made; it is made in the constructor after the pages are
// built.
FrmItem::~FrmItem()
{
    if (cAudioConverter1)
        cAudioConverter1->Release();
}

void FrmItem::Form_Load()
{
    SetFormIcon(this, QStringLiteral("document_music"), true);

    setBackColor(picTitle, ColorSwatch::ToQColor(ProgramOptions.picColor));
    setForeColor(lblTitle, ColorSwatch::ToQColor(ProgramOptions.picTextColor));
    bool ok = false;
    // The option text must parse as a whole number and be non-empty; otherwise the default palette
    // stays. Its value is narrowed to 32 bits for ColorSwatch.
    const long back = g_sAppBackColor.toLong(&ok);
    if (ok && !g_sAppBackColor.isEmpty()) {
        const QColor color = ColorSwatch::ToQColor(static_cast<int32_t>(back));
        for (QWidget* w : std::initializer_list<QWidget*>{this, TabInfo, TabRange, TabTags, ptnAllFile, ptnConvertByTime})
            setBackColor(w, color);
    }
    // Pictures are files in the program's View folder. A name that loads no pixmap is ignored.
    // Applied after the colour, the back picture replaces it on the window and the three pages,
    // while the option buttons keep the colour.
    const QString view = platform::programFolder() + QStringLiteral("/View/");
    if (!g_sAppBackPicture.isEmpty()) {
        const QPixmap pic(view + g_sAppBackPicture);
        if (!pic.isNull())
            for (QWidget* w : std::initializer_list<QWidget*>{this, TabInfo, TabRange, TabTags})
                setBackPicture(w, pic);
    }
    if (!g_sAppTitlePicture.isEmpty()) {
        const QPixmap pic(view + g_sAppTitlePicture);
        if (!pic.isNull())
            setBackPicture(picTitle, pic);
    }

    FrmMain* main = frmMain.get();
    // Every later cell read, step and write goes through this grid pointer.
    m_grid = main->cGrid1;
    struct TabDef {
        const char* caption;
        int image;
        const char* key;
    };
    // The keys, not the captions, are what cTabControl1_TabClick matches, and two of them differ
    // from their captions. The numbers are image indexes in the main window's menu image list.
    const TabDef tabs[] = {{"Item Information", 39, "Item Information"},
                           {"Range To Process", 23, "Range"},
                           {"Destination ID3 Tags  ", 18, "ID3 Tags"}};
    for (const TabDef& t : tabs) {
        cTabControl1->AddTab(QLatin1String(t.caption), QLatin1String(t.key));
        // The icon goes on the tab just added, at index TabCount()-1.
        cTabControl1->tabBar()->setTabIcon(cTabControl1->TabCount() - 1, main->imgMenu.Icon(t.image));
    }

    // The panels lie over the tab control's client area, 50 twips further left and wider.
    for (QWidget* panel : {TabInfo, TabRange, TabTags})
        PlaceTw(panel, cTabControl1->ClientLeft() - 50, cTabControl1->ClientTop(), cTabControl1->ClientWidth() + 50,
                cTabControl1->ClientHeight());
    HideTabPanels();
    TabInfo->show();
    TabInfo->raise();

    // Both row indexes start at the grid's current row. lItem feeds the title and range cells, and
    // l_lGridRowNum feeds file info, tags and stepping. The step handlers keep them equal by going
    // through GoToRow.
    lItem = m_grid->CurrentRow();
    l_lGridRowNum = lItem;
    // GetFileInfo comes first because GetRangeOptions reads the shown start and end values, and
    // FileSecondsRoundedUp can fall back to the Time label it fills. EnableRangeControls runs
    // before GetRangeOptions because checking a button that is already checked emits no toggled
    // signal.
    GetFileInfo();
    EnableRangeControls();
    GetRangeOptions();
    SetIDvTags();
    EnableSteps();
}

// Rows count from 1. An empty text comes back when there is no grid, when the row lies outside
// 1..Rows, or when the key names no column (index 0 or less).
QString FrmItem::CellText(long row, const QString& key) const
{
    if (!m_grid || row < 1 || row > m_grid->Rows())
        return {};
    const long col = m_grid->ColumnIndex(key);
    return col > 0 ? m_grid->model().Text(row, col) : QString();
}

// The end of the item for its range: the second its last sample lies in. The "Time" shows the
// file's length rounded to the nearest second, 10.4 s as 10, but the join cuts a file at its real
// length, which the row keeps: a range from 10, or one reaching 11, still has audio to write.
std::optional<long> FrmItem::FileSecondsRoundedUp() const
{
    // Whole seconds are rounded up: 10400 ms gives 10+1=11 and 10000 ms gives 10. The result is
    // capped at LONG_MAX.
    if (m_grid && lItem >= 1 && lItem <= m_grid->Rows()) {
        if (const int64_t ms = ItemRow::FileMsOfRow(*m_grid, lItem); ms >= 0)
            return long(std::min<int64_t>(ms / 1000 + (ms % 1000 != 0 ? 1 : 0), LONG_MAX));
    }
    // A row with no kept length (negative ms) falls back to the Time label, so this depends on
    // GetFileInfo having filled that label for the current row.
    return DurationSeconds(lblTotalTime->text());
}

void FrmItem::GetFileInfo()
{
    // The title comes from lItem, while every other value comes from l_lGridRowNum.
    const long row = l_lGridRowNum;
    lblTitle->setText(CellText(lItem, ItemRow::COL_ITEM_NAME));
    const QString path = CellText(row, COL_FILE);
    // The facts are read once per fill and the converter is released straight after. An unreadable
    // file still fills the grid's cells but leaves the probe-based lines to these helpers and
    // shows the red note.
    const AudioFacts facts = ProbeAudioFacts(*cAudioConverter1, path);
    txtItemName->setText(CellText(row, ItemRow::COL_ITEM_NAME));
    lblFileName->setText(GetFileName(path));
    lblTotalSize->setText(CellText(row, ItemRow::COL_SIZE));
    lblTotalTime->setText(CellText(row, ItemRow::COL_TIME));
    lblCreated->setText(CellText(row, ItemRow::COL_CREATED));
    lblFormat->setText(FormatText(path));
    lblSamples->setText(SamplesText(facts));
    lblBitrate->setText(BitsText(facts));
    lblChannels->setText(ChannelsText(facts));
    lblFileState->setText(facts.readable ? QString() : QStringLiteral("The file cannot be read."));
    lblPath->setText(GetFolderOfFile(path));
    cAudioConverter1->Release();

    // Start is reset to 0 and the end to the rounded-up length. With no known length the end keeps
    // its previous value, which GetRangeOptions then receives as shown.
    dtStartAfter->Value(0);
    if (const std::optional<long> until = FileSecondsRoundedUp())
        dtUntil->Value(*until);
}

void FrmItem::SetIDvTags()
{
    const long row = l_lGridRowNum;
    txtTagAlbum->setText(CellText(row, COL_TAG_ALBUM));
    txtTagArtist->setText(CellText(row, COL_TAG_ARTIST));
    // m_comment keeps the cell's exact text and m_commentShown keeps what the box gives back after
    // setPlainText. ApplyItemProperties compares against the latter, so an untouched box writes
    // the original back even where the two texts differ.
    m_comment = CellText(row, COL_TAG_COMMENT);
    // Wrapping one line takes time that grows faster than its length: a comment of a megabyte
    // on one line (copied from a source's tags) would hold the window for minutes. Such a
    // comment scrolls sideways instead.
    constexpr qsizetype kLongestWrappedLine = 10000;
    qsizetype longest = 0;
    // Only '\n' splits lines: "ab\ncdef" gives a longest line of 4.
    for (const QStringView line : QStringView(m_comment).split(u'\n'))
        longest = std::max(longest, line.size());
    txtTagComment->setLineWrapMode(longest > kLongestWrappedLine ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    txtTagComment->setPlainText(m_comment);
    m_commentShown = txtTagComment->toPlainText();
    txtTagGenre->setText(CellText(row, COL_TAG_GEN));
    txtTagSong->setText(CellText(row, COL_TAG_TITLE));
    txtTagTrack->setText(CellText(row, COL_TAG_TRACK));
    txtTagYear->setText(CellText(row, COL_TAG_YEAR));
}

void FrmItem::GetRangeOptions()
{
    const RangeCells cells{CellText(lItem, COL_RANGE_ALL), CellText(lItem, COL_RANGE_START_TIME),
                           CellText(lItem, COL_RANGE_LENGTH_TIME)};
    // The note is left empty here, since only the result's note is shown.
    const RangePage shown{ptnConvertByTime->isChecked(), dtStartAfter->Value(), dtUntil->Value(), {}};
    const RangePage page = ItemProperties::GetRangeOptions(cells, FileSecondsRoundedUp(), shown);
    // Changing the check emits toggled, which updates the enabled controls through wireControls.
    if (page.byTime)
        ptnConvertByTime->setChecked(true);
    else
        ptnAllFile->setChecked(true);
    dtStartAfter->Value(page.start);
    dtUntil->Value(page.until);
    lblRangeNote->setText(page.note);
}

void FrmItem::EnableRangeControls()
{
    // The time pickers, the two jump buttons and their labels are enabled only for a range by
    // time.
    const bool on = ptnConvertByTime->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{dtStartAfter, dtUntil, cmdGoTSoStart, cmdGoToEnd, Label20, Label21})
        w->setEnabled(on);
}

void FrmItem::HideTabPanels()
{
    TabInfo->hide();
    TabRange->hide();
    TabTags->hide();
}

// All panels are hidden first. A key matching none leaves every panel hidden.
void FrmItem::cTabControl1_TabClick()
{
    HideTabPanels();
    const QString key = cTabControl1->SelectedKey();
    QWidget* panel = nullptr;
    if (key == QLatin1String("Item Information"))
        panel = TabInfo;
    else if (key == QLatin1String("Range"))
        panel = TabRange;
    else if (key == QLatin1String("ID3 Tags"))
        panel = TabTags;
    if (panel) {
        panel->show();
        panel->raise();
    }
}

void FrmItem::EnableSteps()
{
    // StepTarget gives 0 when there is no row to step to in that direction; the button is disabled
    // then.
    cmdNext->setEnabled(m_grid && StepTarget(*m_grid, l_lGridRowNum, +1) != 0);
    cmdBack->setEnabled(m_grid && StepTarget(*m_grid, l_lGridRowNum, -1) != 0);
}

// Rows outside the grid are ignored. The grid's current row moves too, so the main window follows
// the step. The page is refilled in the same dependency order as in Form_Load.
void FrmItem::GoToRow(long row)
{
    if (!m_grid || row < 1 || row > m_grid->Rows())
        return;
    m_grid->CurrentRow(row);
    lItem = row;
    GetFileInfo();
    SetIDvTags();
    EnableRangeControls();
    GetRangeOptions();
    EnableSteps();
}

void FrmItem::cmdNext_Click()
{
    if (!m_grid)
        return;
    const long target = StepTarget(*m_grid, l_lGridRowNum, +1);
    if (target == 0)
        return;
    // The target is stored before GoToRow because GetFileInfo and SetIDvTags read l_lGridRowNum,
    // while GoToRow sets only lItem.
    l_lGridRowNum = target;
    GoToRow(l_lGridRowNum);
}

void FrmItem::cmdBack_Click()
{
    if (!m_grid)
        return;
    const long target = StepTarget(*m_grid, l_lGridRowNum, -1);
    if (target == 0)
        return;
    l_lGridRowNum = target;
    GoToRow(l_lGridRowNum);
}

// Gathers the edits and lets ItemProperties check them. A nonzero result means they were refused:
// only the name box, the message, the focus and the tip are touched then, and no cell is written.
int FrmItem::ApplyItemProperties()
{
    Edits edits;
    edits.itemName = txtItemName->text();
    edits.byTime = ptnConvertByTime->isChecked();
    edits.start = dtStartAfter->Value();
    edits.until = dtUntil->Value();
    const QString comment = txtTagComment->toPlainText();
    edits.tags = Tags{txtTagAlbum->text(), txtTagArtist->text(), comment == m_commentShown ? m_comment : comment,
                      txtTagGenre->text(), txtTagSong->text(),   txtTagTrack->text(),
                      txtTagYear->text()};
    const ApplyResult r = ItemProperties::ApplyItemProperties(edits);
    // The trimmed name goes back into the box even when the edit is refused.
    txtItemName->setText(r.trimmedName);
    if (!r.message.isEmpty())
        platform::MsgBox(r.message, platform::vbInformation, {}, this);
    // The focus moves only when the name box can take it (its page is the one shown).
    if (r.focusName && TabInfo->isVisible())
        txtItemName->setFocus();
    // Feeds '?' to the same filter a typed key goes through, so the refusal is shown the way a
    // typed illegal character is.
    if (r.illegalNameTip) {
        int16_t key = '?';
        FilterFileNameKey(txtItemName, key);
    }
    if (r.result != 0 || !m_grid)
        return r.result;
    // Cells are written for both row indexes and then saved. loaded() gives the main window only
    // when it is already loaded.
    WriteCells(*m_grid, r.writes, l_lGridRowNum, lItem);
    if (FrmMain* main = frmMain.loaded()) {
        main->SaveGridToFile();
        // A new range changes the list's total time on the status panel.
        main->DisplayGridInfoStatusBar();
    }
    return 0;
}

void FrmItem::cmdOk_Click()
{
    // A refused edit keeps the window open with its message.
    if (ApplyItemProperties() == 0)
        g_frmItem.unload();
}

void FrmItem::cmdApply_Click() { ApplyItemProperties(); }

void FrmItem::cmdExit_Click() { g_frmItem.unload(); }

void FrmItem::ptnAllFile_Click() { EnableRangeControls(); }
void FrmItem::ptnConvertByTime_Click() { EnableRangeControls(); }

void FrmItem::dtStartAfter_Change(long seconds)
{
    // The value is capped at the rounded-up length and set again only when it changed. Any Change
    // that setting brings then finds the value in range, which ends the round.
    const long held = ClampToTotal(seconds, FileSecondsRoundedUp());
    if (held != seconds)
        dtStartAfter->Value(held);
}

void FrmItem::dtUntil_Change(long seconds)
{
    const long held = ClampToTotal(seconds, FileSecondsRoundedUp());
    if (held != seconds)
        dtUntil->Value(held);
}

void FrmItem::cmdGoTSoStart_Click() { dtStartAfter->Value(0); }

void FrmItem::cmdGoToEnd_Click()
{
    // With no known length the end is left as it is.
    if (const std::optional<long> total = FileSecondsRoundedUp())
        dtUntil->Value(*total);
}

bool FrmItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtItemName && event->type() == QEvent::KeyPress) {
        // One 16-bit character at a time is what the filter knows; a character beyond 16 bits
        // (two units) or an input method's text passes as typed.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only a single printable character below the surrogates is filtered; control keys such as
        // backspace or Enter pass. A key set to 0 by the filter is swallowed by returning true.
        if (typed.size() == 1 && typed.at(0).unicode() >= 32 && !typed.at(0).isSurrogate()) {
            auto key = static_cast<int16_t>(typed.at(0).unicode());
            txtItemName_KeyPress(key);
            if (key == 0)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmItem::txtItemName_KeyPress(int16_t& KeyAscii) { FilterFileNameKey(txtItemName, KeyAscii); }

// The file comes from the grid's current row, which GoToRow keeps in step with the page.
void FrmItem::lblFileName_Click() { platform::shell().open(CellText(m_grid ? m_grid->CurrentRow() : 0, COL_FILE)); }

void FrmItem::lblPath_Click() { ShellOpen(this, lblPath->text()); }

void FrmItem::lblID3TagParameters_Click()
{
    FrmProgParameters* w = g_frmProgParameters.get();
    // The parameters window opens modally at section index 1.
    w->cboSections->setCurrentIndex(1);
    w->exec();
}

void FrmItem::lblDefaultID3Tags_Click()
{
    FrmOptions* options = frmOptions.get();
    // The node-click handler is run directly after the node is selected, before the modal options
    // window opens.
    QTreeWidgetItem* node = options->cTreeView1->NodeByKey(QStringLiteral("ID3 Tags"));
    options->cTreeView1->SelectNode(node);
    options->cTreeView1_NodeClick(node);
    options->exec();
}

void ShowItemProperties(QWidget* owner)
{
    // The wait cursor covers only the making of the form, whose Form_Load probes the file. The
    // guarded pointer lets exec run only if the form still exists.
    if (owner)
        owner->setCursor(Qt::WaitCursor);
    QPointer<FrmItem> w = g_frmItem.get();
    if (owner)
        owner->unsetCursor();
    if (w)
        w->exec();
}
