// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "settings/FrmAudioProp.h"

#include "components/cAudioConverter.h"
#include "foundation/mdlCommDialog.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlSupportedDestination.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/RegistryHive.h"
#include "settings/FrmOptions.h"
#include "settings/OutputFormatOptions.h"
#include "settings/ProgramOptions.h"
#include "settings/StoredForms.h"
#include "settings/controls/ColorSwatch.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace {

// The link's caption is its state: lblMP3Advanced_Click and applyAdvancedCaption compare the
// caption against these two texts.
const QString kAdvanced = QStringLiteral("Advanced...");
const QString kSimple = QStringLiteral("Simple...");

struct Page {
    const char* key;
    const char* title;
    const char* description;
};

// The order must match panels() and the destination flags in Form_Load. The key is the tab key and
// also the three-letter prefix OpenOnFormat matches.
const Page kPages[] = {
    {"WAV", "WAV -", "Waveform audio format"},
    {"ACM", "WAV(ACM) -", "Waveform audio format with ACM codec"},
    {"MP3", "MP3 -", "MPEG-1 Audio Layer 3"},
    {"WMA", "WMA -", "Windows Media Audio"},
    {"OGG", "OGG -", "Ogg Media format"},
    {"APE", "APE -", "Monkey\u2019s Audio file format"},
};

void setBack(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A file that cannot be read leaves the widget's background as it was.
void setPicture(QWidget* w, const QString& file)
{
    const QPixmap pic(file);
    if (pic.isNull())
        return;
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, pic);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel* label(QWidget* page, const QString& text, int left, int top)
{
    auto* l = new QLabel(text, page);
    // Position is given in twips, and the size follows the text.
    MoveTw(l, left, top);
    l->adjustSize();
    return l;
}

// The object name matters: GetOptions and valuesToStore find the control by the stored setting's
// name. The list starts with no entry chosen until a caller picks one.
QComboBox* list(QWidget* page, const char* name, int left, int top, int width, const QStringList& entries = {})
{
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromLatin1(name));
    PlaceTw(c, left, top, width, 315);
    c->addItems(entries);
    c->setCurrentIndex(-1);
    return c;
}

// Every box is 255 twips high; the width defaults to 1600 twips.
QCheckBox* check(QWidget* page, const char* name, const QString& caption, int left, int top, int width = 1600)
{
    auto* c = new QCheckBox(caption, page);
    c->setObjectName(QString::fromLatin1(name));
    PlaceTw(c, left, top, width, 255);
    return c;
}

void selectText(QComboBox* c, const QString& text)
{
    // Matching is exact and case-sensitive; with no match the current choice stays.
    const int i = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        c->setCurrentIndex(i);
}

}  // namespace

FrmAudioProp::FrmAudioProp()
{
    setObjectName(QStringLiteral("g_frmAudioProp"));
    buildControls();
    // Form_Load runs from the constructor, so stored settings are read as soon as the window
    // exists.
    Form_Load();
}

FrmAudioProp::~FrmAudioProp() = default;

// Indexes here match kPages and the flags array in Form_Load.
QList<QWidget*> FrmAudioProp::panels() const { return {froToWAV, froToACM, froToMP3, froToWMA, froToOGG, froToAPE}; }

// The controls come first, then the converter, then the wiring. Form_Load, which fills lists
// through the converter and relies on the wired handlers, runs after all of them.
void FrmAudioProp::buildControls()
{
    setUpWindow();
    makeTitleStrip();
    makeTabsAndPanels();
    makeWavPanel();
    makeAcmPanel();
    makeMp3Panel();
    makeWmaPanel();
    makeOggPanel();
    makeApePanel();
    makeButtons();
    makeConverter();
    wireControls();
}

void FrmAudioProp::setUpWindow()
{
    setWindowTitle(QStringLiteral("Audio Format"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    setFixedSize(TwipsToPixels(7800), TwipsToPixels(5730));
}

void FrmAudioProp::makeTitleStrip()
{
    picTitle = new QWidget(this);
    picTitle->setObjectName(QStringLiteral("picTitle"));
    PlaceTw(picTitle, 240, 120, 7335, 375);
    lblTitle = new QLabel(picTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    MoveTw(lblTitle, 240, 80);
    lblFormatDesc = new QLabel(picTitle);
    lblFormatDesc->setObjectName(QStringLiteral("lblFormatDesc"));
}

void FrmAudioProp::makeTabsAndPanels()
{
    cTabControl1 = new cTabControl(this);
    cTabControl1->setObjectName(QStringLiteral("cTabControl1"));
    PlaceTw(cTabControl1, 240, 720, 7335, 4215);

    // Panels are children of the window, not of the tab control. Form_Load later lays them over
    // the tab control's client area.
    const auto panel = [this](const char* name) {
        auto* p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(name));
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPointSizeF(8.25);
        p->setFont(f);
        return p;
    };
    froToWAV = panel("froToWAV");
    froToACM = panel("froToACM");
    froToMP3 = panel("froToMP3");
    froToWMA = panel("froToWMA");
    froToOGG = panel("froToOGG");
    froToAPE = panel("froToAPE");
}

void FrmAudioProp::makeWavPanel()
{
    label(froToWAV, QStringLiteral("Samples:"), 480, 480);
    cboSamplesWAV = list(froToWAV, "cboSamplesWAV", 480, 720, 6015, WavSampleEntries());
    label(froToWAV, QStringLiteral("Bitrate:"), 480, 1320);
    cboBitrateWAV = list(froToWAV, "cboBitrateWAV", 480, 1560, 6015);
    label(froToWAV, QStringLiteral("Channels:"), 480, 2160);
    cboChannelsWAV = list(froToWAV, "cboChannelsWAV", 480, 2400, 6015, WavChannelEntries());
}

void FrmAudioProp::makeAcmPanel()
{
    chkBestAccordToSource = check(froToACM, "chkBestAccordToSource",
                                  QStringLiteral("Get recommended codecs according to source file format."), 480, 360,
                                  6135);
    label(froToACM, QStringLiteral("Target ACM Tag:"), 480, 1080);
    cboTags = list(froToACM, "cboTags", 480, 1320, 6135);
    label(froToACM, QStringLiteral("Target ACM Format:"), 480, 2040);
    cboFormats = list(froToACM, "cboFormats", 480, 2280, 6135);
}

void FrmAudioProp::makeMp3Panel()
{
    label(froToMP3, QStringLiteral("Bitrate:"), 480, 480);
    cboMP3Bitrate = list(froToMP3, "cboMP3Bitrate", 480, 720, 1455, Mp3BitrateEntries());
    label(froToMP3, QStringLiteral("Quality:"), 2040, 480);
    cboMP3Quality = list(froToMP3, "cboMP3Quality", 2040, 720, 855, Mp3QualityEntries());
    label(froToMP3, QStringLiteral("Samplerate:"), 3000, 480);
    cboMP3Samplerate = list(froToMP3, "cboMP3Samplerate", 3000, 720, 1095, Mp3SamplerateEntries());
    label(froToMP3, QStringLiteral("Mode:"), 4200, 480);
    cboMP3Mode = list(froToMP3, "cboMP3Mode", 4200, 720, 2535, Mp3ModeEntries());
    lblMP3Advanced = new LinkLabel(kAdvanced, froToMP3, true);
    lblMP3Advanced->setObjectName(QStringLiteral("lblMP3Advanced"));
    lblMP3Advanced->setToolTip(QStringLiteral("MP3 properties mode."));
    PlaceTw(lblMP3Advanced, 480, 1200, 1500, 240);
    makeMp3AdvancedBox();
}

// What the "Advanced" link shows and hides under the MP3 lists.
void FrmAudioProp::makeMp3AdvancedBox()
{
    // A child of the MP3 panel, so it is hidden along with that panel on other tabs.
    picMP3Advanced = new QWidget(froToMP3);
    picMP3Advanced->setObjectName(QStringLiteral("picMP3Advanced"));
    PlaceTw(picMP3Advanced, 240, 1440, 6615, 2295);
    QWidget* a = picMP3Advanced;
    chkMP3ErrorProtect = check(a, "chkMP3ErrorProtect", QStringLiteral("Error Protection"), 240, 120);
    chkMP3Original = check(a, "chkMP3Original", QStringLiteral("Original"), 1920, 120, 1000);
    chkMP3Copyright = check(a, "chkMP3Copyright", QStringLiteral("Copyright"), 3000, 120, 1100);
    chkMP3StrictISO = check(a, "chkMP3StrictISO", QStringLiteral("ISO Encoding"), 4200, 120, 1600);
    label(a, QStringLiteral("VBR Quality:"), 240, 840);
    cboMP3VBRQuality = list(a, "cboMP3VBRQuality", 240, 1080, 1095, Mp3QualityEntries());
    label(a, QStringLiteral("Min VBR Bitrate:"), 1440, 840);
    cboMP3MinBitrate = list(a, "cboMP3MinBitrate", 1440, 1080, 1455, Mp3BitrateEntries());
    label(a, QStringLiteral("Max VBR Bitrate:"), 3000, 840);
    cboMP3MaxBitrate = list(a, "cboMP3MaxBitrate", 3000, 1080, 1455, Mp3BitrateEntries());
    chkMP3VBRTag = check(a, "chkMP3VBRTag", QStringLiteral("Write VBR Tag"), 4680, 1080, 1800);
    chkMP3VBRForceMinBitrate = check(a, "chkMP3VBRForceMinBitrate", QStringLiteral("VBR Force Min Bitrate"), 4680,
                                     1320, 1935);
    chkMP3ABR = check(a, "chkMP3ABR", QStringLiteral("ABR (Instead of VBR)"), 240, 1440, 2400);
    cboMP3ABRBitrate = list(a, "cboMP3ABRBitrate", 240, 1800, 1455, Mp3BitrateEntries());
}

void FrmAudioProp::makeWmaPanel()
{
    label(froToWMA, QStringLiteral("Codec:"), 480, 480);
    cboWMACodecs = list(froToWMA, "cboWMACodecs", 480, 720, 6045);
    label(froToWMA, QStringLiteral("Format:"), 480, 1440);
    cboWMAFormat = list(froToWMA, "cboWMAFormat", 480, 1680, 6045);
}

void FrmAudioProp::makeOggPanel()
{
    ptnQualityOGG = new QRadioButton(QStringLiteral("Quality:"), froToOGG);
    ptnQualityOGG->setObjectName(QStringLiteral("ptnQualityOGG"));
    PlaceTw(ptnQualityOGG, 480, 480, 1000, 255);
    lblSensitivityVal = label(froToOGG, QString(), 1560, 480);
    lblSensitivityVal->setObjectName(QStringLiteral("lblSensitivityVal"));
    lblSensitivityVal->setMinimumWidth(TwipsToPixels(600));
    sldOGG = new QSlider(Qt::Horizontal, froToOGG);
    sldOGG->setObjectName(QStringLiteral("sldOGG"));
    // The label lblSensitivityVal shows this 0 to 100 value through sldOGG_Change.
    sldOGG->setRange(0, 100);
    PlaceTw(sldOGG, 480, 720, 6015, 495);
    optOggBit = new QRadioButton(QStringLiteral("Bitrate:"), froToOGG);
    optOggBit->setObjectName(QStringLiteral("optOggBit"));
    PlaceTw(optOggBit, 480, 1560, 1000, 255);
    cboOggBitNom = list(froToOGG, "cboOggBitNom", 480, 1800, 1455, OggBitrateEntries());
}

void FrmAudioProp::makeApePanel()
{
    label(froToAPE, QStringLiteral("APE Level:"), 480, 480);
    cboAPELevel = list(froToAPE, "cboAPELevel", 480, 720, 6015, ApeLevelEntries());
}

void FrmAudioProp::makeButtons()
{
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    QFont bold = font();
    bold.setBold(true);
    cmdOK->setFont(bold);
    // Default button, so Enter on the window acts as OK.
    cmdOK->setDefault(true);
    PlaceTw(cmdOK, 480, 5160, 1695, 375);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    PlaceTw(cmdExit, 2400, 5160, 1695, 375);
}

// The converter lists the ACM tags and formats it finds into their lists.
void FrmAudioProp::makeConverter()
{
    cAudioConverter1 = CreateAudioConverter();
    // Each name the converter reports becomes a list entry. listAcmTags clears cboTags first;
    // cboTags_Click clears cboFormats first.
    connect(cAudioConverter1.get(), &cAudioConverter::TagFound, this,
            [this](const QString& name) { cboTags->addItem(name); });
    connect(cAudioConverter1.get(), &cAudioConverter::FormatFound, this,
            [this](const QString& name) { cboFormats->addItem(name); });
}

void FrmAudioProp::wireControls()
{
    connect(cTabControl1, &cTabControl::TabClick, this, &FrmAudioProp::cTabControl1_TabClick);
    connect(cmdOK, &QPushButton::clicked, this, &FrmAudioProp::cmdOK_Click);
    connect(cmdExit, &QPushButton::clicked, this, &FrmAudioProp::cmdExit_Click);
    // A new tag choice refills the format list. listAcmTags blocks this signal while it refills
    // the tags.
    connect(cboTags, &QComboBox::currentIndexChanged, this, &FrmAudioProp::cboTags_Click);
    connect(cboWMACodecs, &QComboBox::currentIndexChanged, this, &FrmAudioProp::cboWMACodecs_Click);
    connect(chkBestAccordToSource, &QCheckBox::clicked, this, &FrmAudioProp::chkBestAccordToSource_Click);
    connect(lblMP3Advanced, &LinkLabel::Click, this, &FrmAudioProp::lblMP3Advanced_Click);
    connect(sldOGG, &QSlider::valueChanged, this, &FrmAudioProp::sldOGG_Change);
}

void FrmAudioProp::Form_Load()
{
    bool ok = false;
    const long back = g_sAppBackColor.toLong(&ok);
    // A back colour that is not a number leaves the default palette in place.
    if (ok) {
        const QColor c = ColorSwatch::ToQColor(static_cast<int32_t>(back));
        setBack(this, c);
        for (QWidget* p : panels())
            setBack(p, c);
        setBack(picMP3Advanced, c);
        // Check boxes and options draw no background of their own: they show the panel's colour.
    }
    const QString pictures = platform::programFolder() + QStringLiteral("/View/");
    // The back picture is applied after the colour and replaces it as the Window brush wherever
    // the file can be read.
    if (!g_sAppBackPicture.isEmpty()) {
        setPicture(this, pictures + g_sAppBackPicture);
        for (QWidget* p : panels())
            setPicture(p, pictures + g_sAppBackPicture);
        setPicture(picMP3Advanced, pictures + g_sAppBackPicture);
    }
    if (!g_sAppTitlePicture.isEmpty())
        setPicture(picTitle, pictures + g_sAppTitlePicture);
    setBack(picTitle, ColorSwatch::ToQColor(ProgramOptions.picColor));
    for (QLabel* l : {lblTitle, lblFormatDesc}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ColorSwatch::ToQColor(ProgramOptions.picTextColor));
        l->setPalette(p);
    }

    // The order matches kPages. Only formats whose flag is exactly 1 get a tab, and the key text
    // serves for both tab arguments.
    const long flags[] = {g_lDestWAV, g_lDestACM, g_lDestMP3, g_lDestWMA, g_lDestOGG, g_lDestAPE};
    for (int i = 0; i < 6; ++i)
        if (flags[i] == 1)
            cTabControl1->AddTab(QString::fromLatin1(kPages[i].key), QString::fromLatin1(kPages[i].key));

    // Each panel starts 50 twips left of the client area and is 50 twips wider.
    for (QWidget* p : panels())
        PlaceTw(p, cTabControl1->ClientLeft() - 50, cTabControl1->ClientTop(), cTabControl1->ClientWidth() + 50,
                cTabControl1->ClientHeight());
    for (QWidget* p : panels())
        p->setVisible(false);
    // The WAV panel is shown at start whatever tabs exist, until a tab click picks another panel.
    froToWAV->setVisible(true);
    // This runs after the panels are placed, because the room it works with depends on the MP3
    // panel's width.
    fitMp3AdvancedColumn();

    cboBitrateWAV->addItems({QStringLiteral("8"), QStringLiteral("16")});
    selectText(cboBitrateWAV, QStringLiteral("16"));
    selectText(cboSamplesWAV, QStringLiteral("44100"));
    cboChannelsWAV->setCurrentIndex(1);

    {
        // With signals blocked, adding codecs does not run cboWMACodecs_Click for each one.
        // Choosing entry 0 after the blocker ends fills the format list once, for the first codec.
        const QSignalBlocker block(cboWMACodecs);
        const long count = cAudioConverter1->WmaCodecCount();
        for (long i = 0; i < count; ++i)
            cboWMACodecs->addItem(cAudioConverter1->WmaCodecName(i));
        cboWMACodecs->setCurrentIndex(-1);
    }
    if (cboWMACodecs->count() > 0)
        cboWMACodecs->setCurrentIndex(0);

    // These defaults are set before GetOptions, which applies the stored settings over them.
    cboAPELevel->setCurrentIndex(0);
    cboOggBitNom->setCurrentIndex(0);
    sldOGG->setValue(50);

    selectText(cboMP3Bitrate, QStringLiteral("128"));
    cboMP3Mode->setCurrentIndex(0);
    selectText(cboMP3Samplerate, QStringLiteral("44100"));
    cboMP3Quality->setCurrentIndex(5);
    chkMP3Copyright->setChecked(true);
    chkMP3Original->setChecked(true);
    chkMP3VBRTag->setChecked(true);
    cboMP3VBRQuality->setCurrentIndex(5);
    selectText(cboMP3MaxBitrate, QStringLiteral("128"));
    selectText(cboMP3MinBitrate, QStringLiteral("96"));
    selectText(cboMP3ABRBitrate, QStringLiteral("96"));

    // Lists the full set of tags for 44100 Hz, stereo, 16 bits. If "PCM" is among them, choosing
    // it fills the formats through cboTags_Click; otherwise no tag is chosen and the format list
    // stays empty.
    listAcmTags(44100, 2, 16, 0);
    if (cboTags->count() > 0)
        selectText(cboTags, QStringLiteral("PCM"));

    m_cReg.hkey(platform::HKEY_LOCAL_MACHINE);
    m_cReg.KeyRoot(SettingsKeyRoot());
    GetOptions();
    // Brings the value label in line with the slider, whatever GetOptions set.
    sldOGG_Change();
}

void FrmAudioProp::listAcmTags(long sampleRate, long channels, long bits, long flags)
{
    // The blocker stops clearing and refilling from running cboTags_Click. The list ends with no
    // tag chosen, so the caller's choice is what fills cboFormats.
    const QSignalBlocker block(cboTags);
    cboTags->clear();
    cAudioConverter1->EnumAcmTags(1, sampleRate, channels, bits, flags);
    cboTags->setCurrentIndex(-1);
}

void FrmAudioProp::GetOptions()
{
    OutputFormatOptionsData& o = OutputFormatOptions;
    // For each setting: open its section, read its value, find the control named after it, show
    // the value, then copy the control's state into the matching OutputFormatOptions member. A
    // setting whose control is not found is skipped, and its member keeps its old value.
    for (const FormatSetting& s : FormatSettings()) {
        m_cReg.Subkey(QString::fromLatin1(s.section));
        const QString name = QString::fromLatin1(s.name);
        const QVariant value = m_cReg.GetRegistryValue(name);
        QWidget* control = findChild<QWidget*>(name);
        if (!control)
            continue;
        auto* combo = qobject_cast<QComboBox*>(control);
        auto* box = qobject_cast<QCheckBox*>(control);
        auto* option = qobject_cast<QRadioButton*>(control);
        auto* slider = qobject_cast<QSlider*>(control);
        switch (s.form) {
        case StoredForm::ListText: stored::ApplyListText(combo, value); break;
        case StoredForm::ListIndex: stored::ApplyListIndex(combo, value, true, false); break;
        case StoredForm::Check: stored::ApplyCheck(box, value, true); break;
        case StoredForm::Option: stored::ApplyOption(option, value); break;
        case StoredForm::Slider: stored::ApplySlider(slider, value); break;
        case StoredForm::Caption: applyAdvancedCaption(value.toString()); break;
        }

        int32_t number = 0;
        QString text;
        switch (s.member) {
        case MemberFrom::EntryNumber: number = EntryNumber(combo->currentText()); break;
        case MemberFrom::EntryText: text = combo->currentText(); break;
        case MemberFrom::Position: number = combo->currentIndex(); break;
        case MemberFrom::Flag:
            // Follows the -1/0 convention for true and false: a check box counts as set when
            // CheckValue gives 1, and without a check box the setting is read as an option button.
            number = box ? (stored::CheckValue(box) == 1 ? -1 : 0) : (option->isChecked() ? -1 : 0);
            break;
        case MemberFrom::SliderValue: number = slider->value(); break;
        case MemberFrom::None: break;
        }
        if (auto p32 = std::get_if<int32_t OutputFormatOptionsData::*>(&s.field))
            o.**p32 = number;
        else if (auto p16 = std::get_if<int16_t OutputFormatOptionsData::*>(&s.field))
            o.**p16 = static_cast<int16_t>(number);
        else if (auto ps = std::get_if<QString OutputFormatOptionsData::*>(&s.field))
            o.**ps = text;
    }
    // A snapshot of what the window shows after loading; cmdOK_Click compares against it to find
    // what was changed.
    m_shown.clear();
    for (const auto& [key, text] : valuesToStore())
        m_shown.insert(key, text);
}

void FrmAudioProp::applyAdvancedCaption(const QString& caption)
{
    lblMP3Advanced->setText(caption.isEmpty() ? kAdvanced : caption);
    // The box is visible whenever the caption is anything other than "Advanced...", so a stored
    // "Simple..." opens with it shown.
    picMP3Advanced->setVisible(lblMP3Advanced->text() != kAdvanced);
}

QList<QPair<QString, QString>> FrmAudioProp::valuesToStore() const
{
    QList<QPair<QString, QString>> out;
    for (const FormatSetting& s : FormatSettings()) {
        const QString name = QString::fromLatin1(s.name);
        QWidget* control = findChild<QWidget*>(name);
        if (!control)
            continue;
        QString text;
        switch (s.form) {
        case StoredForm::ListText: {
            auto* combo = qobject_cast<QComboBox*>(control);
            // An empty codec list (nothing listed for a source) must not wipe the stored codec.
            if (combo->currentIndex() < 0)
                continue;
            text = combo->currentText();
            break;
        }
        case StoredForm::ListIndex: text = QString::number(qobject_cast<QComboBox*>(control)->currentIndex()); break;
        case StoredForm::Check: text = stored::CheckText(qobject_cast<QCheckBox*>(control)); break;
        case StoredForm::Option: text = stored::OptionText(qobject_cast<QRadioButton*>(control)); break;
        case StoredForm::Slider: text = QString::number(qobject_cast<QSlider*>(control)->value()); break;
        case StoredForm::Caption: text = qobject_cast<QLabel*>(control)->text(); break;
        }
        // Keys take the form "section\name", the form cmdOK_Click splits back apart.
        out.append({QString::fromLatin1(s.section) + QLatin1Char('\\') + name, text});
    }
    return out;
}

void FrmAudioProp::cmdOK_Click()
{
    // Tab n (from 1) and entry n - 1 of the options window's list name the same format.
    frmOptions->cboTargetFormat->setCurrentIndex(cTabControl1->SelectedIndex() - 1);

    QStringList failed;
    QStringList reasons;
    // Another instance of the program may have stored settings since this window read them:
    // only what was changed here is written, so its changes to other settings stay. A value
    // the store does not hold yet is written as shown.
    for (const auto& [key, text] : valuesToStore()) {
        // Everything before the last backslash is the section, so a section name that itself holds
        // backslashes stays whole.
        const QString section = key.section(QLatin1Char('\\'), 0, -2);
        const QString name = key.section(QLatin1Char('\\'), -1);
        m_cReg.Subkey(section);
        const auto shown = m_shown.constFind(key);
        // A value is skipped only when it is unchanged since loading and the store still holds it.
        if (shown != m_shown.cend() && *shown == text && m_cReg.GetRegistryValue(name).isValid())
            continue;
        if (m_cReg.SetRegistryValue(name, text, platform::REG_SZ))
            continue;
        // Each failing section and each distinct reason appear once in the message.
        if (!failed.contains(section))
            failed.append(section);
        if (!reasons.contains(m_cReg.LastWriteError()))
            reasons.append(m_cReg.LastWriteError());
    }
    if (!failed.isEmpty()) {
        // Re-reading would throw the unsaved choices away without a word: say so and keep them.
        platform::MsgBox(QStringLiteral("The audio format settings could not be saved (section: ") +
                             failed.join(QStringLiteral(", ")) +
                             QStringLiteral(").\r\n\r\nThe settings store is missing or cannot be written: ") +
                             reasons.join(QStringLiteral("; ")) +
                             QStringLiteral(".\r\n\r\nYour changes are still in this window."),
                         platform::vbExclamation, {}, this);
        // The window stays open and m_shown is left as it was, so pressing OK again retries every
        // changed value.
        return;
    }
    // Reading back makes OutputFormatOptions and m_shown follow what was just written.
    GetOptions();
    close();
}

void FrmAudioProp::cmdExit_Click() { close(); }

void FrmAudioProp::closeEvent(QCloseEvent* event)
{
    // Until the main window unloads, closing only hides this window, so it and its choices are
    // kept for the next opening. Only during that unload is the converter released and the form
    // unloaded.
    if (!g_bMainUnloading) {
        event->ignore();
        hide();
        return;
    }
    if (cAudioConverter1)
        cAudioConverter1->Release();
    event->accept();
    // Unloads only when the global refers to this very instance.
    if (g_frmAudioProp.loaded() == this)
        g_frmAudioProp.unload();
}

// Escape goes through close, so the same hide-or-unload rule applies.
void FrmAudioProp::reject() { close(); }

void FrmAudioProp::cTabControl1_TabClick(int)
{
    for (QWidget* p : panels())
        p->setVisible(false);
    // The panel is chosen by the selected key, not by the index passed in. An unknown key leaves
    // every panel hidden and the titles unchanged.
    const QString key = cTabControl1->SelectedKey();
    const QList<QWidget*> all = panels();
    for (int i = 0; i < 6; ++i) {
        if (key == QLatin1String(kPages[i].key)) {
            all.at(i)->setVisible(true);
            lblTitle->setText(QString::fromUtf8(kPages[i].title));
            lblFormatDesc->setText(QString::fromUtf8(kPages[i].description));
            break;
        }
    }
    lblTitle->adjustSize();
    lblFormatDesc->adjustSize();
    // The description sits 80 twips right of the title's end, on the same top line.
    MoveTw(lblFormatDesc, LeftTw(lblTitle) + WidthTw(lblTitle) + 80, TopTw(lblTitle));
}

void FrmAudioProp::OpenOnFormat(const QString& targetFormatText)
{
    // Only the first three characters are matched against the keys, so "MP3 ..." opens the MP3
    // tab. The panel and titles are then set by calling the tab handler directly.
    const QString key = targetFormatText.left(3);
    cTabControl1->SelectTab(key);
    cTabControl1_TabClick(cTabControl1->TabIndex(key));
}

void FrmAudioProp::cboTags_Click()
{
    // Formats are cleared first, so no tag chosen leaves the list empty.
    cboFormats->clear();
    if (cboTags->currentIndex() < 0)
        return;
    cAudioConverter1->EnumAcmFormats(cboTags->currentText());
    if (cboFormats->count() > 0)
        cboFormats->setCurrentIndex(0);
}

void FrmAudioProp::cboWMACodecs_Click()
{
    // Cleared first, so an empty codec list leaves no format behind.
    cboWMAFormat->clear();
    const int codec = cboWMACodecs->currentIndex();
    if (codec < 0)
        return;
    const long count = cAudioConverter1->WmaFormatCount(codec);
    for (long i = 0; i < count; ++i)
        cboWMAFormat->addItem(cAudioConverter1->WmaFormatName(codec, i));
    if (cboWMAFormat->count() > 0)
        cboWMAFormat->setCurrentIndex(0);
}

void FrmAudioProp::restoreAcmLists(const QString& tag, const QString& format)
{
    {
        // Unticked with its signal blocked, so chkBestAccordToSource_Click does not run again.
        const QSignalBlocker block(chkBestAccordToSource);
        chkBestAccordToSource->setChecked(false);
    }
    listAcmTags(44100, 2, 16, 0);
    // The previous tag is chosen again, or the first tag when it is not listed. Either choice
    // refills the formats through cboTags_Click, and the previous format is then picked if it is
    // among them.
    selectText(cboTags, tag);
    if (cboTags->currentIndex() < 0 && cboTags->count() > 0)
        cboTags->setCurrentIndex(0);
    selectText(cboFormats, format);
}

void FrmAudioProp::chkBestAccordToSource_Click()
{
    // Captured before the lists are cleared, so a failed recommendation can put them back.
    const QString tagBefore = cboTags->currentText();
    const QString formatBefore = cboFormats->currentText();
    {
        const QSignalBlocker block(cboTags);
        cboTags->clear();
    }
    cboFormats->clear();

    if (!chkBestAccordToSource->isChecked()) {
        listAcmTags(44100, 2, 16, 0);
    } else {
        // The filter uses the common-dialog layout: description and pattern separated by NUL
        // characters, ending with one.
        g_FileDialog.lpstrFilter = QStringLiteral("MP3 Audio Files (*.mp3)") + QChar(0) + QStringLiteral("*.mp3") + QChar(0);
        g_FileDialog.lpstrTitle = QStringLiteral("Open MP3 audio file");
        const FileDialogResult r = ShowOpen(this, true);
        const QString file = r.fileNames.isEmpty() ? QString() : r.fileNames.at(0);
        // Without a source there is nothing to recommend: put the full lists back rather than
        // leave both empty for OK to store.
        if (r.cancelled || file.isEmpty()) {
            restoreAcmLists(tagBefore, formatBefore);
            return;
        }
        // Any nonzero result from OpenSource counts as failure here.
        if (cAudioConverter1->OpenSource(file) != 0) {
            restoreAcmLists(tagBefore, formatBefore);
            return;
        }
        const long rate = cAudioConverter1->SourceSampleRate();
        const long channels = cAudioConverter1->SourceChannels();
        const long bits = cAudioConverter1->SourceBits();
        cAudioConverter1->CloseSource();
        listAcmTags(rate, channels, bits, 0x100000);
        // A source for which no tag qualifies gets the full lists back instead of empty ones.
        if (cboTags->count() == 0) {
            restoreAcmLists(tagBefore, formatBefore);
            return;
        }
    }
    // Choosing the first tag fills the formats through cboTags_Click, which already picks their
    // first entry.
    if (cboTags->count() > 0)
        cboTags->setCurrentIndex(0);
    if (cboFormats->count() > 0)
        cboFormats->setCurrentIndex(0);
}

void FrmAudioProp::fitMp3AdvancedColumn()
{
    // The advanced view was laid out for a narrower face than the desktop's: its boxes take the
    // width their captions need, the view grows into the room its page leaves, and a box of the
    // right-hand column that still does not fit moves left, never over the list beside it.
    const int room = froToMP3->width() - picMP3Advanced->x() - TwipsToPixels(60);
    if (room > picMP3Advanced->width())
        picMP3Advanced->resize(room, picMP3Advanced->height());
    // The top row: each box as wide as its caption, the next one pushed right when needed.
    int next = 0;
    for (QCheckBox* c : {chkMP3ErrorProtect, chkMP3Original, chkMP3Copyright, chkMP3StrictISO}) {
        // At 96 dpi, 60 twips is 4 pixels. A box ending at 130 sets next to 134, so a box placed
        // at 128 moves to 134.
        const int left = std::max(c->x(), next);
        const int width = std::max(c->width(), c->sizeHint().width());
        c->setGeometry(left, c->y(), width, c->height());
        next = left + width + TwipsToPixels(60);
    }
    // The right-hand column may not start left of this point: 90 twips past the max-bitrate list.
    const int leftmost = cboMP3MaxBitrate->geometry().right() + 1 + TwipsToPixels(90);
    for (QCheckBox* c : {chkMP3VBRTag, chkMP3VBRForceMinBitrate}) {
        const int width = std::max(c->width(), c->sizeHint().width());
        // Keeps the box's own left edge where possible, moves it left so its right edge fits the
        // view, but never past leftmost. For example, in a 440-wide view a 130-wide box at 312
        // moves to 310 (when leftmost is 300), and its width is then clipped to what is left.
        const int left = std::max(leftmost, std::min(c->x(), picMP3Advanced->width() - width));
        c->setGeometry(left, c->y(), std::min(width, picMP3Advanced->width() - left), c->height());
    }
}

void FrmAudioProp::lblMP3Advanced_Click()
{
    if (lblMP3Advanced->text() == kAdvanced) {
        picMP3Advanced->setVisible(true);
        lblMP3Advanced->setText(kSimple);
    } else if (lblMP3Advanced->text() == kSimple) {
        picMP3Advanced->setVisible(false);
        lblMP3Advanced->setText(kAdvanced);
    }
}

void FrmAudioProp::sldOGG_Change() { lblSensitivityVal->setText(QString::number(sldOGG->value())); }
