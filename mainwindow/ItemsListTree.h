// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "mainwindow/ItemsListLoader.h"

#include <QObject>
#include <QString>

class cGrid;
class cImageList;
class cTreeView;
class QLabel;
class QProgressBar;
class QTreeWidgetItem;
class QWidget;

// Node keys of the tree of lists. Roots begin with "##MAIN", drives with "##CD"; a list's key
// is the full path of its file.
inline const QString kMainItemsKeyPrefix = QStringLiteral("##MAINITEMS");
inline const QString kMainCDsKey = QStringLiteral("##MAINCDS") + QStringLiteral("Audio CDs");
inline const QString kCDKeyPrefix = QStringLiteral("##CD");

bool IsMainNode(const QString& sKey);
bool IsCDNode(const QString& sKey);
// The drive letter and colon of a drive node's key.
QString GetCDNameNode(const QString& sKey);
// A key that names a list file: neither a root nor a drive, and ending in ".flst".
bool IsListNodeKey(const QString& sKey);
// The first "New Items List <n>.flst" (n = 1, 2, ...) that does not exist in the folder; the
// name without the folder.
QString GetNewItemsListName(const QString& sFolder);
// The lists folder of the options, with its closing "/" (completed when the user left it off,
// so list files land inside the folder and not beside it).
QString ItemsListsFolder();

// What the tree of lists needs of the rest of the main window. Every member has a harmless
// default so that a host overrides only what it has.
class ItemsListHost {
public:
    virtual ~ItemsListHost() = default;
    virtual bool PreviewIsPlaying() { return false; }
    // The play strip's Stop command.
    virtual void StopPreview() {}
    // The player's own stop, as every command starts with: no next row starts after it.
    virtual void StopPlayer() {}
    // Loads the items grid's current row into the preview player (a click in the mark column).
    virtual void LoadItemToPlayer() {}
    // Removes the preview's bold playing mark from the rows.
    virtual void SetRowUnBold() {}
    // The CD polling timer tmrCDs.
    virtual void SetCDPolling(bool on) {}
    // Lists the tracks of the audio CD in the drive ("D:") into the grid.
    virtual void ListCDTracks(const QString& sDrive) {}
    // Refills the item information grid from the grid's current row.
    virtual void RefreshItemInfo() {}
    virtual void SetStatusPanelText(const QString& sKey, const QString& sText) {}
    virtual long CDDriveCount() { return 0; }
    virtual QString CDDriveName(long index) { return {}; }
    // Totals over all rows; the defaults compute them from the grid's cells.
    virtual QString TotalSize(cGrid& grid);
    virtual long SumOfRowSeconds(cGrid& grid);
};

// The main window's controls the tree of lists works with. The main window owns them.
struct ItemsListControls {
    cTreeView* tree = nullptr;            // cTreeView1
    cGrid* grid = nullptr;                // cGrid1
    QLabel* lblListName = nullptr;        // the list name above the grid
    QProgressBar* prgStatus = nullptr;    // visible while a list or a CD loads: the busy flag
    QWidget* picEmptyMsg = nullptr;       // shown over an empty grid
    QLabel* lblAddorDrag = nullptr;       // its text
    const cImageList* imgGrid = nullptr;  // the grid's icons
    const cImageList* imgMenu = nullptr;  // the tree's icons
    QLabel* lblEmptylist = nullptr;       // the heading over an empty grid
};

// The tree of items lists and audio-CD drives beside the items grid, and the list commands on
// its selected node. The selected node is the open list: saving and loading use its key, and
// only a list node's key is ever used as a file path. Owned by the main window; GUI thread.
class ItemsListTree : public QObject {
    Q_OBJECT
public:
    ItemsListTree(const ItemsListControls& controls, ItemProbe& probe, ItemsListHost& host,
                  QObject* parent = nullptr);
    ~ItemsListTree() override;

    QTreeWidgetItem* g_nodeMainItems() const { return m_nodeMainItems; }
    QTreeWidgetItem* g_nodeMainCDs() const { return m_nodeMainCDs; }
    QTreeWidgetItem* SelectedNode() const;
    ItemsListLoader& loader() { return m_loader; }

    // Builds the tree from scratch (start, and a changed lists folder).
    void setTree();
    // The selection handler, for the tree and for code selecting a node as a click would.
    void cTreeView1_NodeClick(QTreeWidgetItem* node);
    // The end of an in-place caption edit; sets bCancel when the caption must not change.
    void cTreeView1_AfterLabelEdit(QTreeWidgetItem* node, const QString& sNewText, bool& bCancel);

    // Writes the grid to the selected list's file. Does nothing for a root or drive node, or while
    // a list loads. The file of a list that could not be read is never written: rows added to it
    // are unsaved, as rows are where no list can be made. A file changed by someone else since
    // it was read is not overwritten. A save that fails says so (once, until one succeeds), and
    // until a save succeeds the list name reads "(not saved)" and the "Main" panel "Not saved.".
    void SaveGridToFile();
    // The grid holds what no file does: the last save of the open list failed, or rows were
    // added while no list could be made (no list node is selected) or to a list whose file could
    // not be read.
    bool IsUnsaved() const { return m_unsaved; }
    // What leaving the grid's rows behind is for: the program exits, another node is opened
    // (`target` its caption), or the lists folder changes.
    enum class Leave { Exit, OpenNode, ChangeFolder };
    // The question asked before unsaved work is left: save it (over the file as it is now, when
    // another program changed it; to a file the user chooses, when the rows are in no list),
    // leave it, or stay. True at once when nothing is unsaved. False when the user is to stay:
    // the user said so, or the save failed (and was told).
    // `before`: what the question tells first (the exit's reason to ask besides the list).
    bool AskBeforeLeaving(Leave how, const QString& target = {}, const QString& before = {});
    bool AskSaveBeforeExit(const QString& before = {}) { return AskBeforeLeaving(Leave::Exit, {}, before); }
    void ClearTheList(bool bNoConfirm);
    void DoClearTheList();
    void RemoveItemsList();
    void DisplayGridInfoStatusBar();
    // The text DisplayGridInfoStatusBar last gave the "Items List Properties" panel.
    QString ListSummary() const { return m_summary; }

    // The "New Items List" command's work: an empty list file, its node selected and opened, and
    // its caption being edited.
    QTreeWidgetItem* NewItemsList();
    // The first selection at start: the first list, or a new one when there is none. False when
    // the lists root does not exist.
    bool SelectFirstItemsList();
    // No list is open (a lists folder where none can be made): the lists root is selected, the
    // grid and the list name are empty.
    void ShowNoList();
    // Why the last try to make a list failed (the system's reason), empty once one was made.
    QString NoListReason() const { return m_noListReason; }

    // Renames a list's file to folder + name + ".flst" and gives the node the new key and
    // caption; nothing changes when it fails. Refused: a name the folder could not show or hold
    // (a leading dot, too long for a file name), with the reason in sError.
    // A failure is worded as a sentence naming the list and its file, or (a caption edited in the
    // tree) as the error's description and number.
    enum class RenameResult { Renamed, Exists, Refused, Failed };
    enum class RenameWording { Sentence, Numbered };
    RenameResult RenameList(QTreeWidgetItem* node, const QString& sName, QString* sError = nullptr,
                            RenameWording wording = RenameWording::Sentence);
    // The node of a key, or nullptr.
    QTreeWidgetItem* NodeByKey(const QString& sKey) const;
    // A node pointer that is still in the tree.
    bool HasNode(const QTreeWidgetItem* node) const;

    void LabelEdit(bool on);
    bool LabelEdit() const { return m_labelEdit; }
    void StartLabelEdit(QTreeWidgetItem* node);

    // A list or a CD is being loaded: selections are ignored meanwhile.
    bool IsBusy() const;
    // Sets the caption of the list name label above the grid.
    void SetListName(const QString& sName);

signals:
    // A list has been loaded into the grid (also an empty or unreadable one).
    void ListLoaded(bool completed);
    // A list's file was renamed (from the tree or the properties window).
    void ListRenamed(const QString& sOldKey, const QString& sNewKey);
    // A list was removed with its file.
    void ListRemoved(const QString& sKey);

private:
    void addListNode(const QString& sFolder, const QString& sFileName);
    void onLoadFinished(bool completed);
    void restartEdit(QTreeWidgetItem* node);
    // A selection by the user (tree signal): asked about unsaved work once the press is over.
    void onNodeSelected(QTreeWidgetItem* node);
    // Opening `node` would leave unsaved work behind.
    bool leavesUnsaved(const QTreeWidgetItem* node) const;
    // The selection itself, once nothing unsaved is in the way.
    void openNode(QTreeWidgetItem* node);
    // The grid's rows are in no list: unsaved, said on the label and the panel.
    void markLooseRows();
    // Saves the grid's rows (with `held`, the parts of its list that could not be read) to a
    // list file the user chooses: rows in no list, or a list its own file would not take.
    // False when not saved; `cancelled` is set when the user chose no file.
    bool saveRowsAs(const QList<HeldItem>& held, QString* error, bool* cancelled);
    bool saveList(QTreeWidgetItem* node, const QByteArray& data);
    // The open list is `key`, whose file exists but could not be read: the grid holds none of it.
    bool unreadableOpen(const QString& key) const;
    // Nothing unsaved is on screen any more: said on the label and the panel.
    void markSaved();
    // Writes the grid's list to its file where the file is still as the user was asked about it
    // (`asked`; a stamp of no file: no file there); anything else at its name is not written over.
    ItemsListSaveStatus writeOver(QTreeWidgetItem* node, const ItemsListStamp& asked, QString* error);
    // The steps of AskBeforeLeaving: the question, the save its Yes asks for, and, when that
    // save fails, the offer of a file of the user's choice until one takes the rows.
    struct LeaveAnswers;
    static LeaveAnswers leaveAnswers(Leave how, const QString& target);
    QString leaveQuestion(const LeaveAnswers& answers, bool loose, bool gone, const QString& key) const;
    bool saveBeforeLeaving(QTreeWidgetItem* node, bool loose, const ItemsListStamp& asked, QString* error, bool* cancelled);
    bool offerAnotherFile(const LeaveAnswers& answers, bool loose, const QString& key, QString error, bool cancelled);
    void savedAs(const ItemsListStamp& written);
    void tellDamaged();
    void tellUnreadable(const QString& why);

    ItemsListControls m_c;
    ItemProbe& m_probe;
    ItemsListHost& m_host;
    ItemsListLoader m_loader;
    QTreeWidgetItem* m_nodeMainItems = nullptr;
    QTreeWidgetItem* m_nodeMainCDs = nullptr;
    QTreeWidgetItem* m_open = nullptr;  // the node last opened by a selection
    bool m_labelEdit = false;
    QString m_summary;
    QString m_listName;         // the open list's name, as the label shows it
    bool m_unsaved = false;     // see IsUnsaved
    bool m_unsavedTold = false; // the failure has been shown
    bool m_changedElsewhere = false;  // the failure: another program changed the file
    QString m_noListReason;     // see NoListReason

};
