// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/editor/FrmMP3TagsEditor.h"

#include "foundation/Twips.h"
#include "foundation/mdlCommDialog.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlWindowUtils.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "settings/ProgramOptions.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>

namespace {

// Colours are stored as 0x00BBGGRR.
QColor colourFromBgr(long bgr)
{
    // The low byte is red, the next green, the third blue. For example, 0x00FF8000 gives red 0x00,
    // green 0x80, blue 0xFF.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void setBackground(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // A plain QWidget paints its Window role only when auto-fill is on.
    w->setAutoFillBackground(true);
}

void setBackgroundPicture(QWidget* w, const QString& file)
{
    // A missing picture file leaves the widget's background as it was, such as a colour set
    // earlier.
    if (!QFileInfo::exists(file))
        return;
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, QBrush(QPixmap(file)));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Twips to pixels for a rectangle.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

QLabel* label(QWidget* parent, const QString& text, int left, int top, int width = 1500)
{
    auto* l = new QLabel(text, parent);
    // The label sits 40 twips below the top of the box beside it and is 255 twips high.
    place(l, left, top + 40, width, 255);
    return l;
}

constexpr int kTabLeft = 120, kTabTop = 1560, kTabWidth = 6915, kTabHeight = 4335, kTabBarHeight = 360;
// With the values above, the client area is left 230, top 1920, width 6745 and height 3915. This
// makes kBoxWidth 6745 - 1650 - 170 = 4925.
constexpr int kClientLeft = kTabLeft + 60 + 50;  // the panels are widened 50 twips to the left
constexpr int kClientTop = kTabTop + kTabBarHeight;
constexpr int kClientWidth = kTabWidth - 120 - 50;
constexpr int kClientHeight = kTabHeight - kTabBarHeight - 60;
// The boxes of the general and advanced panels, right of their names.
constexpr int kBoxLeft = 1650, kBoxWidth = kClientWidth - kBoxLeft - 170;

}  // namespace

FrmMP3TagsEditor::FrmMP3TagsEditor()
{
    // Controls are made before they are wired. Form_Load fills them and triggers the first
    // cboID3_Click. Centring comes last so it uses the final frame size.
    setUpWindow();
    makeTitleStrip();
    makeSourceAndVersion();
    makeTabs();
    makeGeneralPanel();
    makeAdvancedPanel();
    makeLyricPanel();
    makeButtons();
    wireControls();
    Form_Load();
    centreOnScreen();
}

void FrmMP3TagsEditor::setUpWindow()
{
    setWindowTitle(QStringLiteral("MP3 Tags Editor"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(TwipsToPixels(7155), TwipsToPixels(6690));
}

void FrmMP3TagsEditor::makeTitleStrip()
{
    picTitle = new QWidget(this);
    place(picTitle, 0, 0, 7155, 495);
    lblTitleMain = new QLabel(QStringLiteral("MP3 Tags Editor"), picTitle);
    QFont titleFont = lblTitleMain->font();
    titleFont.setBold(true);
    lblTitleMain->setFont(titleFont);
    place(lblTitleMain, 120, 120, 5000, 285);
}

void FrmMP3TagsEditor::makeSourceAndVersion()
{
    lblSourceFIle = new QLabel(QStringLiteral("Source File:"), this);
    place(lblSourceFIle, 120, 600, 1200, 255);
    // The chosen path is shown read-only, two lines high, so long paths can wrap.
    sSourceFile = new QPlainTextEdit(this);
    sSourceFile->setReadOnly(true);
    place(sSourceFile, 1320, 600, 5235, 495);
    cmdSelectFile = new QPushButton(QStringLiteral("..."), this);
    place(cmdSelectFile, 6615, 600, 420, 315);
    Label1 = new QLabel(QStringLiteral("Version:"), this);
    place(Label1, 120, 1170, 1200, 255);
    cboID3 = new QComboBox(this);
    cboID3->setEditable(false);
    place(cboID3, 1320, 1140, 2175, 315);
}

void FrmMP3TagsEditor::makeTabs()
{
    // This is a bare tab bar. The three panels are separate children of the window, placed in
    // Form_Load and shown one at a time by cTabControl1_TabClick.
    cTabControl1 = new QTabBar(this);
    cTabControl1->setExpanding(false);
    place(cTabControl1, kTabLeft, kTabTop, kTabWidth, kTabBarHeight);

    froGeneral = new QWidget(this);
    froAdvanced = new QWidget(this);
    froLyric = new QWidget(this);
}

void FrmMP3TagsEditor::makeGeneralPanel()
{
    label(froGeneral, QStringLiteral("Artist"), 170, 120);
    txtArtist = new QLineEdit(froGeneral);
    place(txtArtist, kBoxLeft, 120, kBoxWidth, 315);
    label(froGeneral, QStringLiteral("Title"), 170, 540);
    txtTitle = new QLineEdit(froGeneral);
    place(txtTitle, kBoxLeft, 540, kBoxWidth, 315);
    label(froGeneral, QStringLiteral("Album"), 170, 960);
    txtAlbum = new QLineEdit(froGeneral);
    place(txtAlbum, kBoxLeft, 960, kBoxWidth, 315);
    label(froGeneral, QStringLiteral("Comment"), 170, 1380);
    txtDescription = new QPlainTextEdit(froGeneral);
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(txtDescription, kBoxLeft, 1380, kBoxWidth, 855);
    label(froGeneral, QStringLiteral("Year"), 170, 2340);
    txtYear = new QLineEdit(froGeneral);
    place(txtYear, kBoxLeft, 2340, 1200, 315);
    label(froGeneral, QStringLiteral("Genre"), 170, 2760);
    cboGenre = new QComboBox(froGeneral);
    // The box is editable so a genre that no entry names can be typed. NoInsert keeps typed text
    // out of the list, so item indexes stay the genreIndex values that showFields and Apply use.
    cboGenre->setEditable(true);
    cboGenre->setInsertPolicy(QComboBox::NoInsert);
    place(cboGenre, kBoxLeft, 2760, 3000, 315);
    label(froGeneral, QStringLiteral("Track Number"), 170, 3180);
    txtTrackNum = new QLineEdit(froGeneral);
    place(txtTrackNum, kBoxLeft, 3180, 1200, 315);
}

void FrmMP3TagsEditor::makeAdvancedPanel()
{
    label(froAdvanced, QStringLiteral("Original Artist"), 170, 120);
    txtOriginalArtist = new QLineEdit(froAdvanced);
    place(txtOriginalArtist, kBoxLeft, 120, kBoxWidth, 315);
    label(froAdvanced, QStringLiteral("URL"), 170, 540);
    txtURL = new QLineEdit(froAdvanced);
    place(txtURL, kBoxLeft, 540, kBoxWidth, 315);
    label(froAdvanced, QStringLiteral("Encoded By"), 170, 960);
    txtEncodedBy = new QLineEdit(froAdvanced);
    place(txtEncodedBy, kBoxLeft, 960, kBoxWidth, 315);
    label(froAdvanced, QStringLiteral("Copyright"), 170, 1380);
    txtCopyright = new QLineEdit(froAdvanced);
    place(txtCopyright, kBoxLeft, 1380, kBoxWidth, 315);
}

void FrmMP3TagsEditor::makeLyricPanel()
{
    label(froLyric, QStringLiteral("Lyrics"), 170, 120);
    txtLyric = new QPlainTextEdit(froLyric);
    txtLyric->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The lyrics box fills the panel less 170-twip side margins, 420 twips at the top and 120 at
    // the bottom: 6405 by 3375 twips.
    place(txtLyric, 170, 420, kClientWidth - 340, kClientHeight - 540);
}

void FrmMP3TagsEditor::makeButtons()
{
    cmdApply = new QPushButton(QStringLiteral("Apply"), this);
    // Apply stays disabled until a file has been chosen.
    cmdApply->setEnabled(false);
    place(cmdApply, 4440, 6000, 1215, 375);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    place(cmdClose, 5820, 6000, 1215, 375);
}

void FrmMP3TagsEditor::wireControls()
{
    connect(cboID3, &QComboBox::activated, this, [this] { cboID3_Click(); });
    connect(cTabControl1, &QTabBar::tabBarClicked, this, [this](int index) {
        // Pressing another tab makes it current, and currentChanged then shows its panel.
        if (index >= 0 && index != cTabControl1->currentIndex())
            cTabControl1->setCurrentIndex(index);
    });
    connect(cTabControl1, &QTabBar::currentChanged, this, [this] {
        // While cboID3_Click removes and re-adds tabs, panel switching is held back. It is done
        // once afterwards.
        if (!m_buildingTabs)
            cTabControl1_TabClick();
    });
    connect(cmdSelectFile, &QPushButton::clicked, this, [this] { cmdSelectFile_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

// Window managers that place a new window by themselves put this one partly below a short
// screen: it opens in the middle of the screen's free area instead.
void FrmMP3TagsEditor::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(), frameSize());
        frame.moveCenter(area.center());
        // The frame is clamped into the free area, keeping the top-left corner visible. For
        // example, with an area from top 0 to bottom 599 and a frame 700 high, the centred top is
        // -50. min(-50, 600 - 700) gives -100, and max(0, -100) puts the frame at 0.
        frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
        frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
        move(frame.topLeft());
    }
}

void FrmMP3TagsEditor::Form_Load()
{
    SetFormIcon(this, QStringLiteral("text_align_left"), true);

    setBackground(picTitle, colourFromBgr(ProgramOptions.picColor));
    QPalette text = lblTitleMain->palette();
    text.setColor(QPalette::WindowText, colourFromBgr(ProgramOptions.picTextColor));
    lblTitleMain->setPalette(text);
    bool ok = false;
    // If g_sAppBackColor does not parse as a number, the default backgrounds stay.
    const long back = g_sAppBackColor.toLong(&ok);
    if (ok)
        for (QWidget* w : {static_cast<QWidget*>(this), froGeneral, froAdvanced, froLyric})
            setBackground(w, colourFromBgr(back));
    const QString view = platform::programFolder() + QStringLiteral("/View/");
    // Pictures are applied after the colour, so a picture that exists replaces the colour brush,
    // and a missing one keeps the colour.
    if (!g_sAppBackPicture.isEmpty())
        for (QWidget* w : {static_cast<QWidget*>(this), froGeneral, froAdvanced, froLyric})
            setBackgroundPicture(w, view + g_sAppBackPicture);
    if (!g_sAppTitlePicture.isEmpty())
        setBackgroundPicture(picTitle, view + g_sAppTitlePicture);

    cboID3->addItems({QStringLiteral("ID3 v1"), QStringLiteral("ID3 v2"), QStringLiteral("ID3 v1+v2")});
    cboID3->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the tabs and the read/write choice for the
    // default "ID3 v1+v2" are set up by calling cboID3_Click directly.
    cboID3_Click();

    cboGenre->clear();
    for (const GenreEntry& g : m_presenter.genres())
        cboGenre->addItem(g.name, int(g.code));

    for (QWidget* panel : {froGeneral, froAdvanced, froLyric})
        place(panel, kClientLeft - 50, kClientTop, kClientWidth + 50, kClientHeight);
    froAdvanced->hide();
    froLyric->hide();
    froGeneral->show();
}

void FrmMP3TagsEditor::cboID3_Click()
{
    m_buildingTabs = true;
    while (cTabControl1->count() > 0)
        cTabControl1->removeTab(0);
    // VersionChanged also sets which tags are read and written. Index 0 gives only the General
    // tab. An unknown index gives no tabs, so every panel stays hidden.
    for (const QString& tab : m_presenter.VersionChanged(cboID3->currentIndex())) {
        const int at = cTabControl1->addTab(tab);
        cTabControl1->setTabData(at, tab);  // the key
    }
    m_buildingTabs = false;
    cTabControl1_TabClick();
    // The file is read again under the new version, so the boxes show the tags that version
    // covers.
    if (!sSourceFile->toPlainText().isEmpty())
        ReadTags(sSourceFile->toPlainText());
}

void FrmMP3TagsEditor::cTabControl1_TabClick()
{
    froGeneral->hide();
    froAdvanced->hide();
    froLyric->hide();
    const int index = cTabControl1->currentIndex();
    const QString key = index >= 0 ? cTabControl1->tabData(index).toString() : QString();
    if (key == QLatin1String("General"))
        froGeneral->show();
    else if (key == QLatin1String("Advanced"))
        froAdvanced->show();
    else if (key == QLatin1String("Lyrics"))
        froLyric->show();
}

void FrmMP3TagsEditor::cmdSelectFile_Click()
{
    // The filter is a description followed by its pattern, each ended by a null character.
    g_FileDialog.lpstrFilter = QStringLiteral("MP3 Audio Files (*.mp3)") + QChar(0) + QStringLiteral("*.mp3") + QChar(0);
    g_FileDialog.lpstrTitle = QStringLiteral("Open MP3 audio file");
    const FileDialogResult r = ShowOpen(this, true);
    if (r.cancelled || r.fileNames.isEmpty())
        return;
    QString chosen = r.fileNames.at(0);
    if (chosen.isEmpty() && r.fileNames.size() > 1) {
        // Several files were picked: the editor works on the first.
        chosen = QDir(r.folder).filePath(r.fileNames.at(1));
    }
    sSourceFile->setPlainText(chosen);
    // Apply becomes available once there is a file to write to.
    cmdApply->setEnabled(true);
    ReadTags(chosen);
}

void FrmMP3TagsEditor::ReadTags(const QString& path)
{
    showFields(m_presenter.ReadTags(path));
    // m_filled is taken back from the controls, not from the presenter's fields. The comparison in
    // cmdApply_Click then sees exactly what the controls return.
    m_filled = fieldsFromBoxes();
}

void FrmMP3TagsEditor::showFields(const MP3TagFields& f)
{
    txtArtist->setText(f.txtArtist);
    txtTitle->setText(f.txtTitle);
    txtAlbum->setText(f.txtAlbum);
    // A genreIndex of -1 shows the read text without choosing an entry. An index of 0 or more
    // selects that entry and shows its name.
    if (f.genreIndex >= 0) {
        cboGenre->setCurrentIndex(f.genreIndex);
        cboGenre->setEditText(cboGenre->itemText(f.genreIndex));
    } else {
        cboGenre->setEditText(f.genreText);
    }
    txtYear->setText(f.txtYear);
    txtDescription->setPlainText(f.txtDescription);
    txtTrackNum->setText(f.txtTrackNum);
    txtOriginalArtist->setText(f.txtOriginalArtist);
    txtLyric->setPlainText(f.txtLyric);
    txtCopyright->setText(f.txtCopyright);
    txtEncodedBy->setText(f.txtEncodedBy);
    txtURL->setText(f.txtURL);
}

MP3TagFields FrmMP3TagsEditor::fieldsFromBoxes() const
{
    MP3TagFields f;
    f.txtArtist = txtArtist->text();
    f.txtTitle = txtTitle->text();
    f.txtAlbum = txtAlbum->text();
    f.txtYear = txtYear->text();
    f.txtDescription = txtDescription->toPlainText();
    f.txtTrackNum = txtTrackNum->text();
    f.txtOriginalArtist = txtOriginalArtist->text();
    f.txtURL = txtURL->text();
    f.txtEncodedBy = txtEncodedBy->text();
    f.txtCopyright = txtCopyright->text();
    f.txtLyric = txtLyric->toPlainText();
    // Only the genre text is taken here. Apply resolves it to an entry itself.
    f.genreText = cboGenre->currentText();
    return f;
}

void FrmMP3TagsEditor::cmdApply_Click()
{
    MP3TagFields f = fieldsFromBoxes();
    // The boxes the user left alone hand over the values as they were read, not as the controls
    // give them back, so that their frames stay as they are.
    for (QString MP3TagFields::*box :
         {&MP3TagFields::txtArtist, &MP3TagFields::txtTitle, &MP3TagFields::txtAlbum, &MP3TagFields::txtYear,
          &MP3TagFields::txtDescription, &MP3TagFields::txtTrackNum, &MP3TagFields::txtOriginalArtist,
          &MP3TagFields::txtURL, &MP3TagFields::txtEncodedBy, &MP3TagFields::txtCopyright, &MP3TagFields::txtLyric,
          &MP3TagFields::genreText}) {
        // A box still equal to what it gave after filling is treated as unchanged and hands over
        // the presenter's value for that field.
        if (f.*box == m_filled.*box)
            f.*box = m_presenter.shown().*box;
    }
    const std::optional<MP3TagsEditorPresenter::ApplyError> error = m_presenter.Apply(f);
    // Apply may rewrite genreIndex and genreText, and the box shows the result even after an
    // error. An index of -1 clears the selection, and the following setEditText puts the text
    // back.
    cboGenre->setCurrentIndex(f.genreIndex);
    cboGenre->setEditText(f.genreText);
    if (error) {
        platform::MsgBox(MP3TagsEditorPresenter::ErrorText(*error), platform::vbInformation, QString(), this);
        // After a failed Apply, m_filled is left alone, so the next Apply still compares against
        // the last fill.
        return;
    }
    // After a successful write, the current boxes become the unchanged state for the next Apply.
    m_filled = fieldsFromBoxes();
    platform::MsgBox(QStringLiteral("Done."), platform::vbInformation, g_sAppName + QLatin1Char(' ') + g_sAppVersion, this);
}

void FrmMP3TagsEditor::cmdClose_Click()
{
    // The window is unloaded through g_frmMP3TagsEditor, the reference holding its single
    // instance.
    g_frmMP3TagsEditor.unload();
}
