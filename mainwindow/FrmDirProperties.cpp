// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "mainwindow/FrmDirProperties.h"

#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "mainwindow/ItemsListTree.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/ColorSwatch.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"
#include "settings/controls/cTreeView.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

namespace {

// A colour alone would not show: autoFill makes the widget paint its Window role.
void setBackColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Only the text colour changes; no background fill is turned on.
void setForeColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// A label keeps the desktop's text colour of its own, so the colour given to the page it sits on
// (the title-text colour, meant for a title strip) does not reach it.
void keepOwnForeColor(QLabel* label)
{
    // The application palette for this label supplies the text colour, overriding what the
    // parent's palette would pass down.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QApplication::palette(label).color(QPalette::WindowText));
    label->setPalette(p);
}

// A pixmap used as the Window brush is tiled across the widget, again with autoFill so it is
// painted.
void setBackPicture(QWidget* w, const QPixmap& pic)
{
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, pic);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

// Geometry is given in twips and turned into pixels by TwipsToPixels and PlaceTw. The constructor
// builds every widget, wires the buttons and the link, then runs Form_Load once.
FrmDirProperties::FrmDirProperties()
{
    setWindowTitle(QStringLiteral("Items List Properties"));
    setModal(false);
    setFixedSize(TwipsToPixels(5520), TwipsToPixels(4200));

    picTitle = new QFrame(this);
    PlaceTw(picTitle, 0, 0, 5520, 420);
    lblTitle = new QLabel(QStringLiteral("Properties"), picTitle);
    PlaceTw(lblTitle, 120, 90, 5000, 255);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);

    cTabControl1 = new cTabControl(this);
    PlaceTw(cTabControl1, 120, 540, 5280, 2940);
    // The page is a child of the dialog, not of the tab control; Form_Load places it over the tab
    // control's client area and raises it above.
    TabGeneral = new QWidget(this);

    lblFolderName = new QLabel(QStringLiteral("Items List Name:"), TabGeneral);
    PlaceTw(lblFolderName, 120, 120, 4900, 255);
    txtFolderName = new QLineEdit(TabGeneral);
    txtFolderName->setObjectName(QStringLiteral("txtFolderName"));
    PlaceTw(txtFolderName, 120, 390, 4900, 315);
    // The name box stays disabled until ShowItemsListProperties enables it for an editable list.
    txtFolderName->setEnabled(false);
    // The filter below hands each typed character to FilterFileNameKey before the box sees it.
    txtFolderName->installEventFilter(this);

    lblPath = new QLabel(QStringLiteral("Path:"), TabGeneral);
    PlaceTw(lblPath, 120, 840, 4900, 255);
    txtPath = new QLineEdit(TabGeneral);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setReadOnly(true);
    PlaceTw(txtPath, 120, 1110, 4900, 315);

    lblThisFolderContain = new QLabel(QStringLiteral("This items list contains:"), TabGeneral);
    PlaceTw(lblThisFolderContain, 120, 1560, 4900, 255);
    lblContain = new QLabel(TabGeneral);
    PlaceTw(lblContain, 120, 1830, 4900, 255);

    imgOpenDestFolder = new QLabel(TabGeneral);
    PlaceTw(imgOpenDestFolder, 120, 2220, 240, 240);
    imgOpenDestFolder->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16));
    lblOpenDestinationDestinationFolder = new LinkLabel(QStringLiteral("Open destination folder"), TabGeneral);
    PlaceTw(lblOpenDestinationDestinationFolder, 420, 2220, 3000, 255);

    // TabGeneral gets the title-text colour in Form_Load, so these four labels are given their
    // own.
    for (QLabel* l : {lblFolderName, lblPath, lblThisFolderContain, lblContain})
        keepOwnForeColor(l);

    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    PlaceTw(cmdOk, 2880, 3630, 1215, 375);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceTw(cmdCancel, 4185, 3630, 1215, 375);
    cmdOk->setDefault(true);

    connect(cmdOk, &QPushButton::clicked, this, &FrmDirProperties::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmDirProperties::cmdCancel_Click);
    connect(lblOpenDestinationDestinationFolder, &LinkLabel::Click, this,
            &FrmDirProperties::lblOpenDestinationDestinationFolder_Click);
    Form_Load();
}

void FrmDirProperties::Form_Load()
{
    // The title strip colours come from ProgramOptions, and the page's text colour follows the
    // title text.
    setBackColor(picTitle, ColorSwatch::ToQColor(ProgramOptions.picColor));
    const QColor text = ColorSwatch::ToQColor(ProgramOptions.picTextColor);
    setForeColor(lblTitle, text);
    setForeColor(TabGeneral, text);

    bool ok = false;
    // An empty or non-numeric g_sAppBackColor leaves the dialog's own background.
    const long back = g_sAppBackColor.toLong(&ok);
    if (ok)
        setBackColor(this, ColorSwatch::ToQColor(static_cast<int32_t>(back)));

    // Pictures are looked up in View under the program folder; a file that fails to load gives a
    // null pixmap and changes nothing.
    const QString view = platform::programFolder() + QStringLiteral("/View/");
    if (!g_sAppBackPicture.isEmpty()) {
        const QPixmap pic(view + g_sAppBackPicture);
        if (!pic.isNull()) {
            setBackPicture(this, pic);
            setBackPicture(TabGeneral, pic);
        }
    }
    if (!g_sAppTitlePicture.isEmpty()) {
        const QPixmap pic(view + g_sAppTitlePicture);
        if (!pic.isNull())
            setBackPicture(picTitle, pic);
    }

    TabAdd(QStringLiteral("Information"));
    // ClientLeft and the others are in twips, like every PlaceTw position, so they are converted
    // here.
    TabGeneral->setGeometry(TwipsToPixels(cTabControl1->ClientLeft()), TwipsToPixels(cTabControl1->ClientTop()),
                            TwipsToPixels(cTabControl1->ClientWidth()), TwipsToPixels(cTabControl1->ClientHeight()));
    TabGeneral->raise();
}

void FrmDirProperties::TabAdd(const QString& sCaption) { cTabControl1->AddTab(sCaption, sCaption); }

// Binds the window to one list. It keeps the tree and the key, resets the rename and removal
// tracking, and takes the shown name from the tree node, or from the name box when no node has
// that key.
void FrmDirProperties::SetList(ItemsListTree* lists, const QString& sKey)
{
    m_lists = lists;
    m_key = sKey;
    m_renamedTo.clear();
    m_removed = false;
    QTreeWidgetItem* node = lists ? lists->NodeByKey(sKey) : nullptr;
    m_name = node ? cTreeView::Text(node) : txtFolderName->text();
    // The window is reused through g_frmDirProperties, so connections made for an earlier list are
    // dropped before new ones are made.
    disconnect(m_renames);
    disconnect(m_removals);
    if (lists) {
        // A list removed meanwhile may leave its key to another list made or renamed since.
        m_removals = connect(lists, &ItemsListTree::ListRemoved, this, [this](const QString& key) {
            // The key compared is the latest rename, if any, so a removal that follows a rename is
            // still caught.
            if (key == (m_renamedTo.isEmpty() ? m_key : m_renamedTo))
                m_removed = true;
        });
        // The window stays open while the tree goes on: a rename there changes the list shown
        // here, and OK must not act as if it had not happened.
        m_renames = connect(lists, &ItemsListTree::ListRenamed, this, [this](const QString& from, const QString& to) {
            // Renames chain: A to B and then B to C leaves m_renamedTo at C.
            if (from == (m_renamedTo.isEmpty() ? m_key : m_renamedTo))
                m_renamedTo = to;
        });
    }
}

bool FrmDirProperties::eventFilter(QObject* watched, QEvent* event)
{
    // Only a key press that yields one printable character (code 32 or above) is filtered. The
    // filter may set the key to 0, which swallows the event so the box never gets it.
    if (watched == txtFolderName && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1 && typed.at(0).unicode() >= 32) {
            auto key = static_cast<int16_t>(typed.at(0).unicode());
            txtFolderName_KeyPress(key);
            if (key == 0)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmDirProperties::txtFolderName_KeyPress(int16_t& KeyAscii) { FilterFileNameKey(txtFolderName, KeyAscii); }

void FrmDirProperties::cmdCancel_Click() { g_frmDirProperties.unload(); }

// OK renames the list shown here, after checking the typed name and whether the tree has changed
// that list since the window was filled.
void FrmDirProperties::cmdOk_Click()
{
    // Without edit rights, which only ShowItemsListProperties grants, OK just closes.
    if (!bEditFolderName) {
        g_frmDirProperties.unload();
        return;
    }
    const QString name = txtFolderName->text().trimmed();
    // The trimmed name is written back, so the box shows the exact name that is checked and used.
    txtFolderName->setText(name);
    if (name.isEmpty()) {
        platform::MsgBox(QStringLiteral("Empty Item Name.") + QString(42, u' '), platform::vbInformation, {}, this);
        txtFolderName->setFocus();
        return;
    }
    if (!IsValidFileName(name)) {
        platform::MsgBox(QStringLiteral("Illegal Item Name.") + QString(42, u' '), platform::vbInformation, {}, this);
        txtFolderName->setFocus();
        int16_t key = '?';
        FilterFileNameKey(txtFolderName, key);
        return;
    }

    const QString notRenamed = QStringLiteral("The items list '") + m_name + QStringLiteral("' was not renamed to '") + name +
                               QStringLiteral("': ");
    // A rename made in the tree since the window was filled is handled first, unless the list has
    // also been removed.
    if (!m_renamedTo.isEmpty() && m_lists && !m_removed) {
        // Renamed elsewhere since this window showed it: the user sees what happened, and the
        // window now shows the list as it is, so that OK again renames that list.
        QTreeWidgetItem* now = m_lists->NodeByKey(m_renamedTo);
        const QString nowName = now ? cTreeView::Text(now) : RemoveExtension(GetFileName(m_renamedTo));
        // If the tree has already given the list the typed name, there is nothing left to do.
        if (now && nowName == name) {
            g_frmDirProperties.unload();
            return;
        }
        platform::MsgBox(notRenamed + QStringLiteral("it was renamed to '") + nowName +
                             QStringLiteral("' since this window showed it.\r\n\r\nThis window now shows the list "
                                            "under that name; OK renames it to the name in the box."),
                         platform::vbInformation, {}, this);
        // The window now tracks the renamed key, so the next OK looks that key up and the rename
        // watch starts again from it.
        m_key = m_renamedTo;
        m_renamedTo.clear();
        m_name = nowName;
        txtPath->setText(m_key);
        txtFolderName->setFocus();
        return;
    }
    // The list shown here, not whichever node has been selected since.
    QTreeWidgetItem* node = m_lists && !m_removed ? m_lists->NodeByKey(m_key) : nullptr;
    // A vanished list is reported and the window closes. CD and main-node keys skip the message
    // and close at the next check when no node is found.
    if (!node && bEditFolderName && !IsCDNode(m_key) && !IsMainNode(m_key)) {
        platform::MsgBox(notRenamed + QStringLiteral("it is no longer in the tree of lists (it was removed, or another "
                                                     "lists folder was chosen, since this window showed it)."),
                         platform::vbInformation, {}, this);
        g_frmDirProperties.unload();
        return;
    }
    // An unchanged name closes the window without touching the tree.
    if (!node || name == cTreeView::Text(node)) {
        g_frmDirProperties.unload();
        return;
    }
    const QString key = cTreeView::Key(node);
    // CD and main nodes are not renamed through RenameList; for them only the node's text changes,
    // and the list name too if the node is selected.
    if (!IsCDNode(key) && !IsMainNode(key)) {
        QString error;
        // Exists and the error results keep the window open with focus in the name box; for
        // Refused and Failed, RenameList's error text is shown as given.
        switch (m_lists->RenameList(node, name, &error)) {
        case ItemsListTree::RenameResult::Exists:
            platform::MsgBox(QStringLiteral("Folder name already exists, please select a different name."),
                             platform::vbInformation, {}, this);
            txtFolderName->setFocus();
            return;
        case ItemsListTree::RenameResult::Refused:
        case ItemsListTree::RenameResult::Failed:
            platform::MsgBox(error, platform::vbInformation, {}, this);
            txtFolderName->setFocus();
            return;
        case ItemsListTree::RenameResult::Renamed:
            break;
        }
    }
    // The list name display changes only when the renamed node is the selected one.
    if (m_lists->SelectedNode() == node)
        m_lists->SetListName(name);
    node->setText(0, name);
    g_frmDirProperties.unload();
}

// Opens the folder behind the path shown. A CD key does nothing, the main-items prefix is
// stripped, and a path naming a file opens the folder that holds it.
void FrmDirProperties::lblOpenDestinationDestinationFolder_Click()
{
    QString path = txtPath->text();
    if (IsCDNode(path))
        return;  // a drive has no folder of ours
    if (path.startsWith(kMainItemsKeyPrefix))
        path = path.mid(kMainItemsKeyPrefix.size());
    if (QFileInfo(path).isFile()) {
        // A list's path names its file: the folder holding it is what there is to open.
        ShellOpen(this, GetFolderFromPath(path));
        return;
    }
    // A folder path gets a trailing slash, written back to the box, before the existence check.
    if (!path.endsWith(u'/'))
        path += u'/';
    txtPath->setText(path);
    if (!IsFolder(path)) {
        const QString ask = QStringLiteral("The folder ") + path + QStringLiteral(" does not exist.") + QString(44, u' ') +
                            QStringLiteral("\r\n\r\n") + QStringLiteral("Would you like to create it?");
        // Any answer but Yes returns without creating or opening anything.
        if (platform::MsgBox(ask, platform::vbInformation | platform::vbYesNo, {}, this) != platform::vbYes)
            return;
        if (CreateFolderPath(path) != 0)
            platform::MsgBox(QStringLiteral("The path: ") + path + QStringLiteral(" cannot be created."), platform::vbOKOnly, {}, this);
    }
    ShellOpen(this, path);
}

// Fills the shared window from a tree node and shows it non-modally. A null node does nothing, and
// a main node's details are filled in but the window is unloaded instead of shown.
void ShowItemsListProperties(ItemsListTree& lists, QTreeWidgetItem* node, const QString& sContain)
{
    if (!node)
        return;
    FrmDirProperties* w = g_frmDirProperties.get();
    w->txtFolderName->setText(cTreeView::Text(node));
    w->lblContain->setText(sContain);
    w->txtPath->setText(cTreeView::Key(node));
    if (IsMainNode(cTreeView::Key(node))) {
        g_frmDirProperties.unload();
        return;
    }
    w->SetList(&lists, cTreeView::Key(node));
    // Editing is turned on only here; without it, OK merely closes.
    w->bEditFolderName = true;
    w->txtFolderName->setEnabled(true);
    w->show();
}
