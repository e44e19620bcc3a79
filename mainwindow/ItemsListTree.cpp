// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "mainwindow/ItemsListTree.h"

#include "components/cGrid.h"
#include "components/cImageList.h"
#include "components/engine/SourceFile.h"
#include "foundation/VbNumbers.h"
#include "foundation/mdlCommDialog.h"
#include "foundation/mdlFileSystem.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/GridRows.h"
#include "itemsgrid/ItemRow.h"
#include "platform/MessageBox.h"
#include "platform/NameLead.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/cTreeView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

const QString kItemsListsCaption = QStringLiteral("Items Lists");
const QString kAudioCDsCaption = QStringLiteral("Audio CDs");
const QString kSummaryPanel = QStringLiteral("Items List Properties");
const QString kNotSaved = QStringLiteral("Not saved.");
const QString kNotSavedMark = QStringLiteral(" (not saved)");
constexpr int kIconListsRoot = 17;
constexpr int kIconList = 42;
constexpr int kIconListSelected = 43;
constexpr int kIconCDsRoot = 71;
constexpr int kIconDrive = 25;

// Ends an in-place caption edit through the rename handler, which decides whether the caption
// takes the new text.
class LabelEditDelegate : public QStyledItemDelegate {
public:
    LabelEditDelegate(ItemsListTree* owner, cTreeView* tree) : QStyledItemDelegate(tree), m_owner(owner), m_tree(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = m_tree->itemFromIndex(index);
        // The tree of lists goes before the tree widget that owns this delegate: an edit
        // committed while the main window is torn down finds no owner and changes nothing.
        if (!line || !node || !m_owner)
            return;
        const QString text = line->text();
        bool cancel = false;
        m_owner->cTreeView1_AfterLabelEdit(node, text, cancel);
        if (!cancel && m_owner->HasNode(node))
            node->setText(0, text);
    }

private:
    QPointer<ItemsListTree> m_owner;
    cTreeView* m_tree;
};

QList<QIcon> iconsOf(const cImageList* images)
{
    QList<QIcon> icons;
    if (images)
        for (int i = 0; i < images->Count(); ++i)
            icons.append(images->Icon(i));
    return icons;
}

// What stood in the way of a rename of a list's file: the system's error number where it is one
// the folder gives (checked with the effective ids, as the rename itself ran), else 0.
enum class RenameFault { Gone, Taken, FolderRefused, Other };
RenameFault renameFault(const QString& from, const QString& to, int* code)
{
    *code = 0;
    if (!NameInUse(from))
        return RenameFault::Gone;
    if (NameInUse(to))
        return RenameFault::Taken;
    return FolderTakesFiles(GetFolderFromPath(from), code) ? RenameFault::Other : RenameFault::FolderRefused;
}

// A failed rename in the properties window, which may be opened on a list that another program
// renamed since: the list, the new name, what stood in the way, and the file.
QString renameSentence(const QString& name, const QString& newName, const QString& from, const QString& to)
{
    int code = 0;
    QString why;
    switch (renameFault(from, to, &code)) {
    case RenameFault::Gone: why = QStringLiteral("its file is not there any more; another program renamed or removed it"); break;
    case RenameFault::Taken: why = QStringLiteral("a file of that name is already there"); break;
    case RenameFault::FolderRefused: why = QString::fromLocal8Bit(std::strerror(code)); break;
    case RenameFault::Other: why = QStringLiteral("the system refused it"); break;
    }
    return QStringLiteral("The items list '") + name + QStringLiteral("' was not renamed to '") + newName + QStringLiteral("': ") +
           why + QStringLiteral(".\r\n\r\nFile: ") + from;
}

// A failed rename of a caption edited in the tree, next to the list it names: what went wrong
// and its number, as the rest of the program words file errors.
QString renameNumbered(const QString& from, const QString& to)
{
    int code = 0;
    QString description;
    long number = 0;
    switch (renameFault(from, to, &code)) {
    case RenameFault::Gone: description = QStringLiteral("File not found"), number = 53; break;
    case RenameFault::Taken: description = QStringLiteral("File already exists"), number = 58; break;
    case RenameFault::FolderRefused: description = QStringLiteral("Permission denied"), number = 70; break;
    case RenameFault::Other: description = QStringLiteral("Path/File access error"), number = 75; break;
    }
    return description + QStringLiteral(" (") + QString::number(number) + QStringLiteral(").") + QString(28, u' ');
}

// How many items of a list are not shown and why, short enough for the status bar's panel: a
// source that is there but cannot be read is named by the system's reason or by what it is (a
// folder, a FIFO), not as missing, and each reason is counted on its own.
QString hiddenPanelText(long hidden, const QList<ItemsListLoader::Unreadable>& unreadable)
{
    const QString count = hidden == 1 ? QStringLiteral("1 item not shown: ") : QString::number(hidden) + QStringLiteral(" items not shown: ");
    long missing = hidden;
    for (const ItemsListLoader::Unreadable& u : unreadable)
        missing -= u.count;
    if (unreadable.isEmpty())
        return count + (hidden == 1 ? QStringLiteral("file missing.") : QStringLiteral("files missing."));
    if (missing == 0 && unreadable.size() == 1) {
        const ItemsListLoader::Unreadable& u = unreadable.first();
        // "a FIFO" for one; what several are is named as several ("FIFOs").
        return count + (u.kind && u.count != 1 ? engine::fileKindNoun(*u.kind, u.count) : u.reason) + QLatin1Char('.');
    }
    QStringList parts;
    if (missing > 0)
        parts << QString::number(missing) + QStringLiteral(" missing");
    // A count of things names them ("2 FIFOs"); a count of reasons gives the reason.
    for (const ItemsListLoader::Unreadable& u : unreadable)
        parts << QString::number(u.count) + QLatin1Char(' ') + (u.kind ? engine::fileKindNoun(*u.kind, u.count) : u.reason);
    return count + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

bool fileGone(const QString& path) { return !NameInUse(path); }

}  // namespace

bool IsMainNode(const QString& sKey) { return sKey.startsWith(QLatin1String("##MAIN")); }
bool IsCDNode(const QString& sKey) { return sKey.startsWith(kCDKeyPrefix); }
QString GetCDNameNode(const QString& sKey) { return sKey.mid(4, 2); }

bool IsListNodeKey(const QString& sKey)
{
    return !sKey.isEmpty() && !IsMainNode(sKey) && !IsCDNode(sKey) && IsItemsListFileName(GetFileName(sKey));
}

QString GetNewItemsListName(const QString& sFolder)
{
    for (long n = 1;; ++n) {
        const QString name = QStringLiteral("New Items List ") + QString::number(n) + kItemsListExtension;
        // A link that leads nowhere holds its name too: no file can be made there.
        if (!NameInUse(sFolder + name))
            return name;
    }
}

QString ItemsListsFolder()
{
    QString folder = ProgramOptions.txtToPath;
    if (folder.isEmpty())
        folder = DefaultItemsListsFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ItemsListHost::TotalSize(cGrid& grid)
{
    const long col = grid.ColumnIndex(COL_BYTES_SIZE);
    qint64 total = 0;
    for (long r = 1; r <= grid.Rows(); ++r)
        total += grid.Cell(r, col).Value().toLongLong();
    return FormatByteCount(total);
}

long ItemsListHost::SumOfRowSeconds(cGrid& grid) { return static_cast<long>(GridRows::SumOfRowSeconds(grid, false)); }

ItemsListTree::ItemsListTree(const ItemsListControls& controls, ItemProbe& probe, ItemsListHost& host, QObject* parent)
    : QObject(parent), m_c(controls), m_probe(probe), m_host(host), m_loader(*controls.grid, probe, this)
{
    m_loader.SetProgressBar(m_c.prgStatus);
    m_loader.SetImageList(m_c.imgGrid);
    connect(&m_loader, &ItemsListLoader::Finished, this, &ItemsListTree::onLoadFinished);
    if (m_c.tree) {
        m_c.tree->setItemDelegate(new LabelEditDelegate(this, m_c.tree));
        m_c.tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(m_c.tree, &cTreeView::NodeSelected, this, &ItemsListTree::onNodeSelected);
    }
}

ItemsListTree::~ItemsListTree() = default;

QTreeWidgetItem* ItemsListTree::SelectedNode() const { return m_c.tree ? m_c.tree->SelectedNode() : nullptr; }

bool ItemsListTree::IsBusy() const
{
    return m_loader.IsBusy() || (m_c.prgStatus && !m_c.prgStatus->isHidden());
}

bool ItemsListTree::HasNode(const QTreeWidgetItem* node) const
{
    if (!node || !m_c.tree)
        return false;
    for (QTreeWidgetItemIterator it(m_c.tree); *it; ++it)
        if (*it == node)
            return true;
    return false;
}

QTreeWidgetItem* ItemsListTree::NodeByKey(const QString& sKey) const
{
    return m_c.tree ? m_c.tree->NodeByKey(sKey) : nullptr;
}

void ItemsListTree::SetListName(const QString& sName)
{
    m_listName = sName;
    if (m_c.lblListName)
        m_c.lblListName->setText(m_unsaved ? QString(sName + kNotSavedMark).trimmed() : sName);
}

void ItemsListTree::addListNode(const QString& sFolder, const QString& sFileName)
{
    QTreeWidgetItem* node = m_c.tree->AddNode(sFolder + sFileName, RemoveExtension(sFileName), kIconList,
                                              kIconListSelected, m_nodeMainItems);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
}

void ItemsListTree::setTree()
{
    if (!m_c.tree)
        return;
    m_loader.Reset();
    // The tree of another folder: whatever the grid held is left (the caller asked first).
    m_unsaved = false;
    m_unsavedTold = false;
    m_changedElsewhere = false;
    m_open = nullptr;
    m_nodeMainItems = nullptr;
    m_nodeMainCDs = nullptr;
    m_c.tree->ClearNodes();

    const QString folder = ItemsListsFolder();
    if (QDir(folder).entryList(QDir::Files).isEmpty()) {
        CreateFolderPath(folder);
        QFile first(folder + GetNewItemsListName(folder));
        if (first.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            first.close();
    }

    m_c.tree->SetImageList(iconsOf(m_c.imgMenu));
    const QSignalBlocker quiet(m_c.tree);

    if (g_lAppIncItemsLists == 1) {
        m_nodeMainItems = m_c.tree->AddNode(kMainItemsKeyPrefix + folder, kItemsListsCaption, kIconListsRoot, kIconListsRoot);
        // Hidden lists too: a list renamed to a name with a leading dot (as older versions
        // allowed) must not drop out of the tree.
        // A pipe or a folder at a list's name too: opened, it is told as a list that cannot be
        // read, rather than missing from the tree without a word. A link that leads nowhere is
        // no list.
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries)
            if (IsItemsListFileName(entry.fileName()) && entry.exists())
                addListNode(folder, entry.fileName());
        if (m_nodeMainItems->childCount() > 0)
            m_nodeMainItems->setExpanded(true);
        else
            LabelEdit(true);
    }

    if (g_lAppIncCDRipper == 1) {
        m_nodeMainCDs = m_c.tree->AddNode(kMainCDsKey, kAudioCDsCaption, kIconCDsRoot, kIconCDsRoot);
        const long drives = m_host.CDDriveCount();
        for (long i = 0; i < drives; ++i) {
            const QString name = m_host.CDDriveName(i);
            QTreeWidgetItem* drive = m_c.tree->AddNode(kCDKeyPrefix + name, name.left(2), kIconDrive, kIconDrive, m_nodeMainCDs);
            drive->setFlags(drive->flags() | Qt::ItemIsEditable);
        }
        m_nodeMainCDs->setExpanded(true);
    }
}

bool ItemsListTree::leavesUnsaved(const QTreeWidgetItem* node) const { return m_unsaved && node && node != m_open; }

void ItemsListTree::onNodeSelected(QTreeWidgetItem* node)
{
    if (IsBusy() || !leavesUnsaved(node)) {
        cTreeView1_NodeClick(node);
        return;
    }
    // The open list stays selected until the user has answered, which happens once the press
    // (or key) that chose the node is over, not inside it.
    if (m_c.tree) {
        if (HasNode(m_open))
            m_c.tree->SelectNode(m_open);
        else
            m_c.tree->setCurrentItem(nullptr);
    }
    QTimer::singleShot(0, this, [this, node] {
        if (!HasNode(node) || IsBusy())
            return;
        if (leavesUnsaved(node) && !AskBeforeLeaving(Leave::OpenNode, cTreeView::Text(node)))
            return;
        openNode(node);
    });
}

void ItemsListTree::cTreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (IsBusy()) {
        // The tree may already show the clicked node; the open list stays the selected one.
        if (m_c.tree && HasNode(m_open) && SelectedNode() != m_open)
            m_c.tree->SelectNode(m_open);
        return;
    }
    if (leavesUnsaved(node) && !AskBeforeLeaving(Leave::OpenNode, cTreeView::Text(node))) {
        if (m_c.tree && HasNode(m_open))
            m_c.tree->SelectNode(m_open);
        return;
    }
    openNode(node);
}

void ItemsListTree::openNode(QTreeWidgetItem* node)
{
    const QString key = cTreeView::Key(node);
    if (node && IsMainNode(key)) {
        // The grid no longer shows a list, so nothing may be saved from it.
        m_loader.Reset();
        if (m_c.grid)
            m_c.grid->Clear();
        if (m_c.tree)
            m_c.tree->SelectNode(node);
        m_open = node;
        // The user chose to leave those rows: nothing unsaved is on screen any more.
        if (m_unsaved)
            markSaved();
        return;
    }
    if (m_host.PreviewIsPlaying())
        m_host.StopPreview();
    if (!node)
        return;

    if (m_c.tree)
        m_c.tree->SelectNode(node);
    m_open = node;
    // Whatever was not saved is gone now: the grid shows the file again.
    m_unsaved = false;
    m_unsavedTold = false;
    m_changedElsewhere = false;
    SetListName(cTreeView::Text(node));
    if (m_c.lblEmptylist)
        m_c.lblEmptylist->setText(QStringLiteral("The items list is empty."));
    if (m_c.lblAddorDrag)
        m_c.lblAddorDrag->setWordWrap(false);
    m_host.SetCDPolling(false);

    if (IsCDNode(key)) {
        m_loader.Reset();
        m_host.SetCDPolling(true);
        m_host.ListCDTracks(GetCDNameNode(key));
        m_host.RefreshItemInfo();
        return;
    }
    m_loader.Load(key, ItemsListLoader::Options{ProgramOptions.chkCopyID3FromSource});
}

void ItemsListTree::onLoadFinished(bool completed)
{
    cGrid* grid = m_c.grid;
    const long hidden = m_loader.HiddenRecords();
    // Items whose files are on a drive not plugged in are not shown, but stay in the file: the
    // user is told how many, and why, rather than finding a list shorter than it was, or empty.
    const QString hiddenText =
        hidden == 1 ? QStringLiteral("1 item of this list is not shown: its audio file is missing or cannot be read. "
                                     "It stays in the list file.")
                    : QString::number(hidden) + QStringLiteral(" items of this list are not shown: their audio files are "
                                                               "missing or cannot be read. They stay in the list file.");
    const QString hiddenPanel = hiddenPanelText(hidden, m_loader.UnreadableRecords());
    // A list whose file could not be read at all: nothing of it is shown, and nothing is saved over it.
    const QString unread = completed ? QString() : m_loader.ReadError();
    if (grid && grid->Rows() > 0) {
        if (m_c.picEmptyMsg)
            m_c.picEmptyMsg->setVisible(false);
        grid->Redraw(true);
        grid->CurrentRow(ProgramOptions.chkSelectTheLastItem ? grid->Rows() : 1);
        m_host.SetStatusPanelText(QStringLiteral("Main"), hidden > 0 ? hiddenPanel : QStringLiteral("Ready."));
    } else {
        if (m_c.picEmptyMsg)
            m_c.picEmptyMsg->setVisible(true);
        if (hidden > 0)
            m_host.SetStatusPanelText(QStringLiteral("Main"), hiddenPanel);
    }
    if (m_c.lblEmptylist)
        m_c.lblEmptylist->setText(!unread.isEmpty() ? QStringLiteral("This items list could not be read.")
                                  : hidden > 0      ? QStringLiteral("No item of this list can be shown.")
                                                    : QStringLiteral("The items list is empty."));
    if (m_c.lblAddorDrag) {
        // The reason is longer than a narrow grid is wide: it wraps; the hint keeps its one line.
        m_c.lblAddorDrag->setWordWrap(hidden > 0 || !unread.isEmpty());
        m_c.lblAddorDrag->setText(!unread.isEmpty() ? unread + QStringLiteral(". Items added here are not saved to its file.")
                                  : hidden > 0      ? hiddenText
                                                    : QStringLiteral("Add or Drag and Drop audio items to here."));
    }
    m_host.RefreshItemInfo();
    DisplayGridInfoStatusBar();
    if (completed && !m_loader.DamagedAfter().isEmpty())
        tellDamaged();
    if (!unread.isEmpty())
        tellUnreadable(unread);
    emit ListLoaded(completed);
}

void ItemsListTree::tellUnreadable(const QString& why)
{
    const QString prompt =
        QStringLiteral("The items list '") + m_listName + QStringLiteral("' could not be read: ") + why +
        QStringLiteral(".\r\n\r\nFile: ") + m_loader.ListFile() +
        QStringLiteral("\r\n\r\nThe list is shown empty, and its file is left as it is: nothing is saved over it. Items "
                       "added now are in no list file: the program asks where to save them before it exits or another "
                       "list is opened.");
    // Shown once the window's own events run: at start the list is opened before the main
    // window is on the screen.
    QTimer::singleShot(0, this, [prompt] { platform::MsgBox(prompt, platform::vbExclamation); });
}

void ItemsListTree::tellDamaged()
{
    QStringList places;
    for (const long after : m_loader.DamagedAfter())
        places << (after == 0 ? QStringLiteral("at the start of the list") : QStringLiteral("after item ") + QString::number(after));
    QString prompt = QStringLiteral("The items list '") + m_listName + QStringLiteral("' is damaged: ") +
                     (places.size() == 1 ? QStringLiteral("a part") : QString::number(places.size()) + QStringLiteral(" parts")) +
                     QStringLiteral(" of it could not be read as items (") + places.join(QStringLiteral(", ")) +
                     QStringLiteral(").\r\n\r\n") +
                     QStringLiteral("Nothing is lost: what could not be read stays in the list file as it is, and every save "
                                    "writes it back.\r\n\r\n");
    if (!m_loader.DamagedCopy().isEmpty())
        prompt += QStringLiteral("A copy of the list as it was read is at:\r\n") + m_loader.DamagedCopy();
    else
        prompt += QStringLiteral("No copy of the list could be made beside it: ") + m_loader.DamagedCopyError() + QLatin1Char('.');
    // Shown once the window's own events run: at start the list is opened before the main
    // window is on the screen.
    QTimer::singleShot(0, this, [prompt] { platform::MsgBox(prompt, platform::vbExclamation); });
}

void ItemsListTree::SaveGridToFile()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString key = cTreeView::Key(node);
    if (!node && m_c.grid) {
        // No list is open (none could be made): rows added now are in no file.
        if (m_c.grid->Rows() > 0)
            markLooseRows();
        else if (m_unsaved)
            savedAs(ItemsListStamp());
        return;
    }
    if (!node || !m_c.grid || !IsListNodeKey(key))
        return;
    if (unreadableOpen(key)) {
        // Its file was never read, so it is never written: rows added are in no file.
        if (m_c.grid->Rows() > 0)
            markLooseRows();
        else if (m_unsaved)
            markSaved();
        return;
    }
    // A list still loading is not what the grid holds.
    if (m_loader.IsBusy() || !m_loader.IsComplete() || m_loader.ListFile() != key)
        return;
    saveList(node, ComposeItemsListBytes(RecordsFromGrid(*m_c.grid), m_loader.Held()));
}

bool ItemsListTree::unreadableOpen(const QString& key) const
{
    return !m_loader.IsBusy() && m_loader.ListFile() == key && !m_loader.ReadError().isEmpty();
}

void ItemsListTree::markSaved()
{
    m_unsaved = false;
    m_unsavedTold = false;
    m_changedElsewhere = false;
    SetListName(m_listName);
    m_host.SetStatusPanelText(QStringLiteral("Main"), QStringLiteral("Ready."));
}

void ItemsListTree::markLooseRows()
{
    m_unsaved = true;
    m_changedElsewhere = false;
    SetListName(m_listName);
    m_host.SetStatusPanelText(QStringLiteral("Main"), kNotSaved);
}

bool ItemsListTree::saveRowsAs(const QList<HeldItem>& held, QString* error, bool* cancelled)
{
    g_FileDialog.lpstrFilter = QStringLiteral("Items Lists (*") + kItemsListExtension + QStringLiteral(")") + QChar(u'\0') +
                               QStringLiteral("*") + kItemsListExtension;
    g_FileDialog.lpstrTitle = QStringLiteral("Save the items as an items list");
    g_FileDialog.lpstrDefExt = kItemsListExtension.mid(1);
    const FileDialogResult chosen = ShowSave(m_c.grid ? m_c.grid->window() : nullptr, QString(), true, WholeFileRefusal);
    if (chosen.cancelled || chosen.fileNames.size() < 2) {
        *error = QStringLiteral("no file was chosen");
        *cancelled = true;
        return false;
    }
    const QString file = chosen.fileNames.at(1);
    // The dialog has asked before a file of that name is replaced, and refused one the user may
    // not write.
    ItemsListStamp written;
    const ItemsListSaveStatus status = SaveItemsListBytes(file, ComposeItemsListBytes(RecordsFromGrid(*m_c.grid), held),
                                                          ReadItemsListData(file).stamp, &written, error);
    if (status != ItemsListSaveStatus::Saved) {
        *error += QStringLiteral(" (") + file + QLatin1Char(')');
        return false;
    }
    // Saved in the lists folder, it is one of its lists: the tree shows it, or the rows just
    // saved could not be opened again until the next start.
    const QFileInfo saved(file);
    const QString folder = ItemsListsFolder();
    if (m_c.tree && m_nodeMainItems && IsItemsListFileName(saved.fileName()) &&
        platform::LeadToOnePath(saved.absolutePath(), folder) &&
        !NodeByKey(folder + saved.fileName())) {
        const QSignalBlocker quiet(m_c.tree);
        addListNode(folder, saved.fileName());
        m_nodeMainItems->setExpanded(true);
    }
    markSaved();
    return true;
}

void ItemsListTree::savedAs(const ItemsListStamp& written)
{
    m_loader.Saved(written);
    if (m_unsaved)
        markSaved();
}

bool ItemsListTree::saveList(QTreeWidgetItem* node, const QByteArray& data)
{
    const QString key = cTreeView::Key(node);
    QString error;
    ItemsListStamp written;
    const ItemsListSaveStatus status = SaveItemsListBytes(key, data, m_loader.Stamp(), &written, &error);
    if (status == ItemsListSaveStatus::Saved) {
        savedAs(written);
        return true;
    }
    // The window keeps the user's change, but says at once and for as long as it lasts that the
    // file does not hold it.
    m_unsaved = true;
    m_changedElsewhere = status == ItemsListSaveStatus::ChangedElsewhere;
    SetListName(m_listName);
    m_host.SetStatusPanelText(QStringLiteral("Main"), kNotSaved);
    if (m_unsavedTold)
        return false;
    m_unsavedTold = true;
    QString prompt = QStringLiteral("The items list '") + cTreeView::Text(node) + QStringLiteral("' was not saved: ") + error +
                     QStringLiteral(".\r\n\r\n") + QStringLiteral("File: ") + key + QStringLiteral("\r\n\r\n");
    if (status == ItemsListSaveStatus::ChangedElsewhere && fileGone(key)) {
        // No file to load again: the list can only be written to its name anew, or wait.
        prompt += QStringLiteral("Yes: save the list of this window to that file again.\r\n"
                                 "No: leave it for now; the list of this window stays not saved.");
        if (platform::MsgBox(prompt, platform::vbYesNo | platform::vbExclamation) != platform::vbYes)
            return false;
        error.clear();
        if (writeOver(node, ItemsListStamp(), &error) == ItemsListSaveStatus::Saved)
            return true;
        platform::MsgBox(QStringLiteral("The items list '") + cTreeView::Text(node) + QStringLiteral("' was not saved: ") + error +
                             QStringLiteral(".\r\n\r\n") + QStringLiteral("File: ") + key,
                         platform::vbExclamation);
        return false;
    }
    if (status == ItemsListSaveStatus::ChangedElsewhere) {
        // No replaces the file as the question finds it, not one put in its place while it is open.
        const ItemsListStamp asked = ReadItemsListData(key).stamp;
        prompt += QStringLiteral("Yes: load the list as it is in its file now; the changes made in this window are dropped.\r\n"
                                 "No: replace the file with the list of this window; the change made there is undone.\r\n"
                                 "Cancel: leave both as they are for now; the list of this window stays not saved.");
        const int answer = platform::MsgBox(prompt, platform::vbYesNoCancel | platform::vbExclamation);
        if (answer == platform::vbYes) {
            // After the command that saved has finished with the grid.
            QTimer::singleShot(0, this, [this, node] {
                if (HasNode(node) && SelectedNode() == node && !IsBusy())
                    cTreeView1_NodeClick(node);
            });
        } else if (answer == platform::vbNo) {
            error.clear();
            if (writeOver(node, asked, &error) == ItemsListSaveStatus::Saved)
                return true;
            platform::MsgBox(QStringLiteral("The items list '") + cTreeView::Text(node) + QStringLiteral("' was not saved: ") +
                                 error + QStringLiteral(".\r\n\r\n") + QStringLiteral("File: ") + key,
                             platform::vbExclamation);
        }
        return false;
    }
    prompt += QStringLiteral("The file still holds the list as it was before. The list in this window is not saved; "
                             "it is saved with the next change that can be written.");
    platform::MsgBox(prompt, platform::vbExclamation);
    return false;
}

ItemsListSaveStatus ItemsListTree::writeOver(QTreeWidgetItem* node, const ItemsListStamp& asked, QString* error)
{
    ItemsListStamp written;
    const ItemsListSaveStatus status = SaveItemsListBytes(
        cTreeView::Key(node), ComposeItemsListBytes(RecordsFromGrid(*m_c.grid), m_loader.Held()), asked, &written, error);
    if (status == ItemsListSaveStatus::Saved)
        savedAs(written);
    return status;
}

// What each answer of the question asked before unsaved work is left does, in its words.
struct ItemsListTree::LeaveAnswers {
    QString yesThen;          // what Yes does after saving: "then exit."
    QString noLeaves;         // what No does: "exit without saving"
    QString cancelKeeps;      // what Cancel keeps: "do not exit."
    QString failedSaveKeeps;  // what a save that fails keeps: "The program does not exit"
};

ItemsListTree::LeaveAnswers ItemsListTree::leaveAnswers(Leave how, const QString& target)
{
    switch (how) {
    case Leave::Exit:
        return {QStringLiteral("then exit."), QStringLiteral("exit without saving"), QStringLiteral("do not exit."),
                QStringLiteral("The program does not exit")};
    case Leave::OpenNode:
        return {QStringLiteral("then open '") + target + QStringLiteral("'."),
                QStringLiteral("open '") + target + QStringLiteral("' without saving"),
                QStringLiteral("stay here; '") + target + QStringLiteral("' is not opened."),
                QStringLiteral("'") + target + QStringLiteral("' is not opened")};
    case Leave::ChangeFolder:
        break;
    }
    return {QStringLiteral("then change the lists folder."), QStringLiteral("change the lists folder without saving"),
            QStringLiteral("keep the lists folder as it is."), QStringLiteral("The lists folder is not changed")};
}

bool ItemsListTree::AskBeforeLeaving(Leave how, const QString& target, const QString& before)
{
    if (!m_unsaved || !m_c.grid)
        return true;
    QTreeWidgetItem* node = SelectedNode();
    const QString key = cTreeView::Key(node);
    // Rows in no list file: none could be made, or the open list's file could not be read.
    const bool loose = !node || unreadableOpen(key);
    if (!loose && (!IsListNodeKey(key) || m_loader.ListFile() != key))
        return true;
    if (loose && m_c.grid->Rows() == 0)
        return true;

    // Yes answers for the file as the question finds it (or for no file there): whatever another
    // program puts at that name while the question is open is not written over.
    const bool gone = !loose && m_changedElsewhere && fileGone(key);
    const ItemsListStamp asked = loose || gone        ? ItemsListStamp()
                                 : m_changedElsewhere ? ReadItemsListData(key).stamp
                                                      : m_loader.Stamp();
    const LeaveAnswers answers = leaveAnswers(how, target);
    const QString question = leaveQuestion(answers, loose, gone, key);
    const int answer = platform::MsgBox(before.isEmpty() ? question : before + QStringLiteral("\r\n\r\n") + question,
                                        platform::vbYesNoCancel | platform::vbExclamation);
    if (answer == platform::vbNo)
        return true;
    if (answer != platform::vbYes)
        return false;
    QString error;
    bool cancelled = false;  // the user closed the file window: the question is answered
    if (saveBeforeLeaving(node, loose, asked, &error, &cancelled))
        return true;
    return offerAnotherFile(answers, loose, key, error, cancelled);
}

QString ItemsListTree::leaveQuestion(const LeaveAnswers& answers, bool loose, bool gone, const QString& key) const
{
    QString prompt;
    if (loose) {
        prompt = QStringLiteral("The items of this window are not saved: they are in no items list, as ");
        if (key.isEmpty())
            prompt += QStringLiteral("no list could be made in the lists folder ") + ItemsListsFolder() +
                      (m_noListReason.isEmpty() ? QString() : QStringLiteral(" (") + m_noListReason + QLatin1Char(')')) +
                      QStringLiteral(".\r\n\r\n");
        else
            prompt += QStringLiteral("the items list '") + m_listName + QStringLiteral("' could not be read (") +
                      m_loader.ReadError() + QStringLiteral("), and its file is not written over.\r\n\r\nFile: ") + key +
                      QStringLiteral("\r\n\r\n");
        prompt += QStringLiteral("Yes: save them as an items list file that you choose, ") + answers.yesThen + QStringLiteral("\r\n") +
                  QStringLiteral("No: ") + answers.noLeaves + QStringLiteral(" them.\r\n");
    } else {
        prompt = QStringLiteral("The items list '") + m_listName +
                 QStringLiteral("' is not saved: its file does not hold the list of this window.\r\n\r\n") +
                 QStringLiteral("File: ") + key + QStringLiteral("\r\n\r\n");
        if (gone)
            prompt += QStringLiteral("Another program removed or renamed the file since it was read.\r\n\r\n"
                                     "Yes: save the list of this window to that file again, ") +
                      answers.yesThen + QStringLiteral("\r\nNo: ") + answers.noLeaves + QStringLiteral(" it.\r\n");
        else
            prompt += (m_changedElsewhere ? QStringLiteral("Another program changed the file since it was read.\r\n\r\n"
                                                           "Yes: replace the file with the list of this window, ")
                                          : QStringLiteral("Yes: save the list of this window to its file, ")) +
                      answers.yesThen + QStringLiteral("\r\nNo: ") + answers.noLeaves + QStringLiteral(" it; the file stays as it is.\r\n");
    }
    return prompt + QStringLiteral("Cancel: ") + answers.cancelKeeps;
}

bool ItemsListTree::saveBeforeLeaving(QTreeWidgetItem* node, bool loose, const ItemsListStamp& asked, QString* error,
                                      bool* cancelled)
{
    if (loose)
        return saveRowsAs({}, error, cancelled);
    const ItemsListSaveStatus status = writeOver(node, asked, error);
    if (status == ItemsListSaveStatus::ChangedElsewhere)
        m_changedElsewhere = true;
    return status == ItemsListSaveStatus::Saved;
}

bool ItemsListTree::offerAnotherFile(const LeaveAnswers& answers, bool loose, const QString& key, QString error, bool cancelled)
{
    const QString what = loose ? QStringLiteral("The items of this window were not saved: ")
                               : QStringLiteral("The items list '") + m_listName + QStringLiteral("' was not saved: ");
    // Only the list's own file is named; a file chosen in the file window is named in the error.
    QString where = loose ? QString() : QStringLiteral("File: ") + key + QStringLiteral("\r\n\r\n");
    const QString keptWhy = loose ? QStringLiteral(", so that the items of this window are not lost.")
                                  : QStringLiteral(", so that the list of this window is not lost.");
    // A save that fails (a read-only folder, a full disk, a file chosen where none can be made)
    // is not the end: another file of the user's choice is offered until one takes the rows.
    for (;;) {
        if (cancelled) {
            platform::MsgBox(what + error + QStringLiteral(".\r\n\r\n") + where + answers.failedSaveKeeps + keptWhy, platform::vbExclamation);
            return false;
        }
        const QString offer = what + error + QStringLiteral(".\r\n\r\n") + where + QStringLiteral("Yes: save ") +
                              (loose ? QStringLiteral("them") : QStringLiteral("the list of this window")) +
                              QStringLiteral(" as an items list file that you choose, ") + answers.yesThen + QStringLiteral("\r\nNo: ") +
                              answers.failedSaveKeeps.left(1).toLower() + answers.failedSaveKeeps.mid(1) + keptWhy;
        if (platform::MsgBox(offer, platform::vbYesNo | platform::vbExclamation) != platform::vbYes)
            return false;
        error.clear();
        where.clear();
        if (saveRowsAs(loose ? QList<HeldItem>() : m_loader.Held(), &error, &cancelled))
            return true;
    }
}

void ItemsListTree::ClearTheList(bool bNoConfirm)
{
    if (!m_c.grid || m_c.grid->Rows() == 0)
        return;
    // A list's items or a drive's tracks; rows under no node selected are no list's.
    const QString key = cTreeView::Key(SelectedNode());
    const bool drive = IsCDNode(key);
    if (!drive && !IsListNodeKey(key))
        return;
    if (m_host.PreviewIsPlaying()) {
        m_host.StopPreview();
        m_host.SetRowUnBold();
        if (m_host.PreviewIsPlaying())
            return;
    }
    if (!bNoConfirm) {
        const QString prompt = QStringLiteral("This operation will erase all the items under the '") +
                               cTreeView::Text(SelectedNode()) + QStringLiteral("' list.") + QStringLiteral("\r\n\r\n") +
                               QStringLiteral("Are you sure?");
        if (platform::MsgBox(prompt, platform::vbYesNo | platform::vbExclamation) != platform::vbYes)
            return;
    }
    if (drive) {
        // A drive's listing has no file: only the rows go.
        m_c.grid->Clear();
        m_c.grid->Redraw(true);
        if (m_c.picEmptyMsg)
            m_c.picEmptyMsg->setVisible(true);
        return;
    }
    DoClearTheList();
}

void ItemsListTree::DoClearTheList()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString key = cTreeView::Key(node);
    if (!node || !IsListNodeKey(key))
        return;
    m_loader.Abort();
    // Cleared when the file is the one read (or a list not open yet); else the load that follows
    // shows the file as it stands.
    const bool open = m_loader.ListFile() == key && m_loader.IsComplete();
    const ItemsListStamp before = open ? m_loader.Stamp() : ReadItemsListData(key).stamp;
    ItemsListStamp written;
    QString error;
    switch (SaveItemsListBytes(key, ComposeItemsListBytes({}), before, &written, &error)) {
    case ItemsListSaveStatus::Saved:
        m_loader.ClearedByUser(written);
        break;
    case ItemsListSaveStatus::ChangedElsewhere:
    case ItemsListSaveStatus::Failed:
        platform::MsgBox(QStringLiteral("The items list '") + cTreeView::Text(node) + QStringLiteral("' was not cleared: ") + error +
                             QStringLiteral(".\r\n\r\n") + QStringLiteral("File: ") + key,
                         platform::vbExclamation);
        break;
    }
    if (m_c.grid) {
        m_c.grid->Clear();
        m_c.grid->Redraw(true);
    }
    cTreeView1_NodeClick(node);
}

void ItemsListTree::RemoveItemsList()
{
    QTreeWidgetItem* node = SelectedNode();
    const QString key = cTreeView::Key(node);
    if (!node || !IsListNodeKey(key) || !m_nodeMainItems || m_nodeMainItems->childCount() < 2)
        return;
    const ItemsListReadResult read = ReadItemsListFile(key);
    // The open list's rows count as its items even where its file does not hold them (a save
    // the disk refused): they go with it.
    const bool showsRows = node == m_open && m_c.grid && m_c.grid->Rows() > 0;
    if (!read.ok || read.text.contains(QLatin1String("<ITEM>")) || showsRows) {
        const QString prompt = QStringLiteral("This operation will erase all the items under the '") + GetFileName(key) +
                               QStringLiteral("', are you sure?");
        if (platform::MsgBox(prompt, platform::vbYesNo | platform::vbInformation) != platform::vbYes)
            return;
    }
    // The file goes first: a list whose file cannot be deleted keeps its node, its rows and what
    // guards them (the question before they are left, its saves), so the tree never hides a list
    // that is there.
    if (!fileGone(key) && ::unlink(QFile::encodeName(key).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        platform::MsgBox(QStringLiteral("The items list '") + cTreeView::Text(node) + QStringLiteral("' was not removed: ") + why +
                             QStringLiteral(".\r\n\r\nFile: ") + key + QStringLiteral("\r\n\r\nThe list stays as it was."),
                         platform::vbExclamation);
        return;
    }
    if (m_loader.ListFile() == key)
        m_loader.Reset();
    if (m_open == node) {
        // What the grid held of it went with its file, as the user asked.
        m_open = nullptr;
        m_unsaved = false;
        m_unsavedTold = false;
        m_changedElsewhere = false;
    }
    {
        const QSignalBlocker quiet(m_c.tree);
        delete node;
    }
    emit ListRemoved(key);
    const int count = m_nodeMainItems->childCount();
    if (count > 0)
        cTreeView1_NodeClick(m_nodeMainItems->child(count - 1));
}

void ItemsListTree::DisplayGridInfoStatusBar()
{
    QString text;
    cGrid* grid = m_c.grid;
    if (!grid || grid->Rows() == 0) {
        text = QStringLiteral("0") + QStringLiteral(" Items, 0 KB, 00:00:00");
    } else {
        const long seconds = m_host.SumOfRowSeconds(*grid);
        text = QString::number(grid->Rows()) + QStringLiteral(" Items, ") + m_host.TotalSize(*grid) + QStringLiteral(", ") +
               PadTimeText(FormatSecondsHMS(seconds));
    }
    m_summary = text;
    m_host.SetStatusPanelText(kSummaryPanel, text);
}

QTreeWidgetItem* ItemsListTree::NewItemsList()
{
    if (!m_c.tree || !m_nodeMainItems)
        return nullptr;
    const QString folder = ItemsListsFolder();
    CreateFolderPath(folder);
    const QString name = GetNewItemsListName(folder);
    QFile file(folder + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Without a list nothing added can be saved: the user hears it now, with the reason,
        // rather than finding the items gone after the exit.
        const QFileInfo at(QDir::cleanPath(folder));
        m_noListReason = at.exists() && !at.isDir() ? QStringLiteral("it is a file, not a folder") : file.errorString();
        const QString prompt = QStringLiteral("No items list can be made in the lists folder ") + folder +
                               QStringLiteral(": ") + m_noListReason + QStringLiteral(".\r\n\r\n") +
                               QStringLiteral("No list can be saved there. Items added now are in no list: the program "
                                              "asks where to save them before it exits. Another lists folder can be "
                                              "chosen in the options.");
        // Shown once the window's own events run: at start the main window is not on the screen yet.
        QTimer::singleShot(0, this, [prompt] { platform::MsgBox(prompt, platform::vbExclamation); });
        // With no node chosen, the tree would take its first node as current when it gets the
        // focus, and the root's selection would empty the grid; nothing chosen is a choice.
        if (m_c.tree && !SelectedNode())
            m_c.tree->setCurrentIndex(QModelIndex());
        return nullptr;
    }
    file.close();
    m_noListReason.clear();
    QTreeWidgetItem* node;
    {
        const QSignalBlocker quiet(m_c.tree);
        addListNode(folder, name);
        node = m_nodeMainItems->child(m_nodeMainItems->childCount() - 1);
        m_nodeMainItems->setExpanded(true);
    }
    cTreeView1_NodeClick(node);
    // The user chose to stay with rows no file holds: the new list is made, but not opened, and
    // its name is not asked for as the one of what the window shows.
    if (m_open != node)
        return node;
    LabelEdit(true);
    StartLabelEdit(node);
    return node;
}

bool ItemsListTree::SelectFirstItemsList()
{
    if (!m_nodeMainItems)
        return false;
    if (m_nodeMainItems->childCount() > 0)
        cTreeView1_NodeClick(m_nodeMainItems->child(0));
    else
        NewItemsList();
    return true;
}

void ItemsListTree::ShowNoList()
{
    if (IsBusy())
        m_loader.Abort();
    m_loader.Reset();
    m_open = m_nodeMainItems;
    if (m_c.tree && m_nodeMainItems) {
        const QSignalBlocker quiet(m_c.tree);
        m_c.tree->SelectNode(m_nodeMainItems);
    }
    if (m_c.grid) {
        m_c.grid->Clear();
        m_c.grid->Redraw(true);
    }
    SetListName(QString());
    if (m_c.picEmptyMsg)
        m_c.picEmptyMsg->setVisible(true);
    m_host.RefreshItemInfo();
    DisplayGridInfoStatusBar();
}

void ItemsListTree::LabelEdit(bool on)
{
    m_labelEdit = on;
    if (m_c.tree)
        m_c.tree->setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                     : QAbstractItemView::NoEditTriggers);
}

void ItemsListTree::StartLabelEdit(QTreeWidgetItem* node)
{
    if (m_c.tree && HasNode(node) && (node->flags() & Qt::ItemIsEditable))
        m_c.tree->editItem(node, 0);
}

void ItemsListTree::restartEdit(QTreeWidgetItem* node)
{
    // The editor that just closed is still being torn down; open the next one afterwards.
    QTimer::singleShot(0, this, [this, node] { StartLabelEdit(node); });
}

ItemsListTree::RenameResult ItemsListTree::RenameList(QTreeWidgetItem* node, const QString& sName, QString* sError,
                                                     RenameWording wording)
{
    const QString oldKey = cTreeView::Key(node);
    if (!IsListNodeKey(oldKey)) {
        if (sError)
            *sError = wording == RenameWording::Numbered ? renameNumbered(oldKey, {})
                                                         : renameSentence(cTreeView::Text(node), sName, oldKey, {});
        return RenameResult::Failed;
    }
    const QString folder = GetFolderFromPath(oldKey);
    const QString newKey = folder + sName + kItemsListExtension;
    if (sName.startsWith(u'.')) {
        if (sError)
            *sError = QStringLiteral("The name '") + sName +
                      QStringLiteral("' starts with a dot: its file would be hidden, and file windows and other programs "
                                     "do not show hidden files. Please select a name that does not start with a dot.");
        return RenameResult::Refused;
    }
    // The file system's limit is on the name's bytes, the extension included.
    const qsizetype bytes = QFile::encodeName(sName + kItemsListExtension).size();
    const long limit = pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    const qsizetype most = limit > 0 ? limit : 255;
    if (bytes > most) {
        if (sError)
            *sError = QStringLiteral("The name is too long: a list's file name may take at most ") + QString::number(most) +
                      QStringLiteral(" bytes in this folder, and with its extension \"") + kItemsListExtension +
                      QStringLiteral("\" this one takes ") + QString::number(bytes) +
                      QStringLiteral(". Please select a shorter name.");
        return RenameResult::Refused;
    }
    if (NameInUse(newKey))
        return RenameResult::Exists;
    if (!QFile::rename(oldKey, newKey)) {
        if (sError)
            *sError = wording == RenameWording::Numbered ? renameNumbered(oldKey, newKey)
                                                         : renameSentence(cTreeView::Text(node), sName, oldKey, newKey);
        return RenameResult::Failed;
    }
    cTreeView::SetKey(node, newKey);
    node->setText(0, sName);
    if (m_loader.ListFile() == oldKey)
        m_loader.ListRenamed(newKey);
    emit ListRenamed(oldKey, newKey);
    return RenameResult::Renamed;
}

void ItemsListTree::cTreeView1_AfterLabelEdit(QTreeWidgetItem* node, const QString& sNewText, bool& bCancel)
{
    if (!HasNode(node)) {
        bCancel = true;
        return;
    }
    const QString key = cTreeView::Key(node);
    if (IsCDNode(key))
        return;
    if (IsMainNode(key)) {
        bCancel = true;
        return;
    }
    if (sNewText.isEmpty()) {
        restartEdit(node);
        bCancel = true;
        return;
    }
    if (sNewText == cTreeView::Text(node))
        return;
    if (!IsValidFileName(sNewText)) {
        restartEdit(node);
        bCancel = true;
        return;
    }
    QString error;
    switch (RenameList(node, sNewText, &error, RenameWording::Numbered)) {
    case RenameResult::Exists:
        platform::MsgBox(QStringLiteral("The Items List '") + sNewText + QStringLiteral("' already exists. Please select a different name."),
                         platform::vbInformation);
        restartEdit(node);
        bCancel = true;
        return;
    case RenameResult::Refused:
        platform::MsgBox(error, platform::vbInformation);
        restartEdit(node);
        bCancel = true;
        return;
    case RenameResult::Failed:
        platform::MsgBox(error, platform::vbInformation);
        bCancel = true;
        return;
    case RenameResult::Renamed:
        break;
    }
    // Only the open list's name is the window's; another node is opened below, if the user agrees.
    if (node == m_open)
        SetListName(sNewText);
    // The grid holds the list under its new name already; shown again from its file, it would
    // lose without a question what the file does not hold.
    if (m_unsaved && node == m_open)
        return;
    cTreeView1_NodeClick(node);
}
