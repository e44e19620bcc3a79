// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The command dispatcher: every command key reaches m_cMenu_Click and runs the branch of the
// first equal key of one table.
#include "commands/Launchers.h"
#include "commands/ToolWindows.h"
#include "mainwindow/FrmMain.h"
#include "mainwindow/ItemsListTree.h"
#include "mainwindow/cPopupMenu.h"
#include "mainwindow/cStatusBar.h"
#include "platform/MessageBox.h"
#include "settings/controls/cTreeView.h"

#include <QPointer>
#include <QTimer>

void FrmMain::RunCommand(const QString& key) { m_cMenu_Click(m_cMenu ? m_cMenu->MenuIndexOfKey(key) : 0); }

ItemsListHost& FrmMain::PreviewSeam() { return m_preview ? *m_preview : *m_host; }

void FrmMain::SetPreviewSeam(ItemsListHost* seam) { m_preview = seam; }

const std::vector<FrmMain::CommandRow>& FrmMain::CommandTable()
{
    // In the order the keys are compared; the first equal key runs, at most one. A row without
    // a branch goes straight to the common end.
    static const std::vector<CommandRow> table{
        {"Audio Converter", &FrmMain::cmdAudioConverter},
        {"MP3 CD Maker", &FrmMain::cmdRegisteredTool},
        {"WMA CD Maker", &FrmMain::cmdRegisteredTool},
        {"Audio CD Duplicator", &FrmMain::cmdRegisteredTool},
        {"Audio CD Ripper", &FrmMain::cmdAudioCDRipper},
        {"ACM Converter", &FrmMain::cmdACMConverter},
        {"Audio Joiner", &FrmMain::cmdAudioJoiner},
        {"Audio Splitter", &FrmMain::cmdAudioSplitter},
        {"Audio CD Maker", &FrmMain::cmdRegisteredTool},
        {"Audio Analyser", &FrmMain::cmdRegisteredTool},
        {"Audio Recorder", &FrmMain::cmdRegisteredTool},
        {"Text To Speech", &FrmMain::cmdRegisteredTool},
        {"Add Files", &FrmMain::cmdAddFiles},
        {"Add Directories", nullptr},
        {"New Items List", &FrmMain::cmdNewItemsList},
        {"Rename Items List", &FrmMain::cmdRenameItemsList},
        {"Remove Items List", &FrmMain::cmdRemoveItemsList},
        {"Items List Properties", &FrmMain::cmdItemsListProperties},
        {"Open Destination Folder", &FrmMain::cmdOpenDestinationFolder},
        {"Save As", &FrmMain::cmdSaveAs},
        {"Rename Item", &FrmMain::cmdRenameItem},
        {"MarkUnmark All", &FrmMain::cmdMarkUnmarkAll},
        {"Remove Item", &FrmMain::cmdRemoveItem},
        {"Clear the List", &FrmMain::cmdClearTheList},
        {"Move Up", &FrmMain::cmdMoveRow},
        {"Move Down", &FrmMain::cmdMoveRow},
        {"Move To First", &FrmMain::cmdMoveRow},
        {"Move To Last", &FrmMain::cmdMoveRow},
        {"Transparent", &FrmMain::cmdTransparent},
        {"Minimize", &FrmMain::cmdMinimize},
        {"GoSysTray", &FrmMain::cmdGoSysTray},
        {"Exit", &FrmMain::cmdExit},
        {"FreeDB", &FrmMain::cmdFreeDB},
        {"On Top", &FrmMain::cmdOnTop},
        {"Master Volume", &FrmMain::cmdMasterVolume},
        {"Burn From List", nullptr},
        {"Burn From Files", nullptr},
        {"Events", &FrmMain::cmdOptionsPage},
        {"View", &FrmMain::cmdOptionsPage},
        {"General", &FrmMain::cmdOptionsPage},
        {"ID3 Tags", &FrmMain::cmdOptionsPage},
        {"Advanced", &FrmMain::cmdOptionsPage},
        {"About", &FrmMain::cmdAbout},
        {"MP3 Tags Editor", &FrmMain::cmdMP3TagsEditor},
        {"Notes", &FrmMain::cmdNotes},
        {"Live Update", nullptr},
        {"HelpTopic", &FrmMain::cmdHelpTopic},
        {"Support", &FrmMain::cmdSupport},
        {"RC Exit", &FrmMain::cmdExit},
        {"RC Open", &FrmMain::cmdRcOpen},
        {"Open Default Player", &FrmMain::cmdOpenDefaultPlayer},
    };
    return table;
}

QStringList FrmMain::CommandKeys()
{
    QStringList keys;
    for (const CommandRow& row : CommandTable())
        keys << QLatin1String(row.key);
    return keys;
}

void FrmMain::m_cMenu_Click(long ItemNumber)
{
    // Every call stops a playing preview first, a call without an item too. The player's own
    // stop: its end event then starts no next row behind the window a command opens.
    if (m_host) {
        ItemsListHost& preview = PreviewSeam();
        if (preview.PreviewIsPlaying())
            preview.StopPlayer();
    }
    if (ItemNumber == 0 || !m_cMenu)
        return;
    const QString key = m_cMenu->MenuItemKey(ItemNumber);
    if (m_lists && m_lists->IsBusy() && WaitsForLoadedList(key)) {
        // The grid holds only part of the list while it loads: a change made now would be
        // overwritten or cut by the rest of the load, and a tool would get part of the list.
        m_heldCommands.push_back(HeldCommand{ItemNumber, cTreeView::Key(cTreeView1->SelectedNode())});
        cStatusBar1->StatusPanelText(QStringLiteral("Main"), QStringLiteral("Waiting for the list to load..."));
        return;
    }
    if (commandObserver)
        commandObserver(key);
    emit commandRun(key);
    const QPointer<FrmMain> self(this);
    bool commonEnd = true;
    for (const CommandRow& row : CommandTable()) {
        if (key == QLatin1String(row.key)) {
            if (row.run)
                commonEnd = (this->*row.run)(ItemNumber);
            break;
        }
    }
    // "Exit" may have unloaded this window: only a window still loaded refreshes.
    if (commonEnd && self && frmMain.loaded() == this)
        PreviewSeam().RefreshItemInfo();
}

bool FrmMain::WaitsForLoadedList(const QString& key)
{
    static const QStringList keys{
        QStringLiteral("Remove Item"),   QStringLiteral("Clear the List"),  QStringLiteral("Move Up"),
        QStringLiteral("Move Down"),     QStringLiteral("Move To First"),   QStringLiteral("Move To Last"),
        QStringLiteral("MarkUnmark All"), QStringLiteral("Rename Item"),    QStringLiteral("Save As"),
        QStringLiteral("New Items List"), QStringLiteral("Audio Converter"), QStringLiteral("ACM Converter"),
        QStringLiteral("Audio Joiner"),  QStringLiteral("Audio Splitter"),  QStringLiteral("Audio CD Maker"),
        QStringLiteral("MP3 CD Maker"),  QStringLiteral("WMA CD Maker"),    QStringLiteral("Audio Analyser"),
        QStringLiteral("MP3 Tags Editor"),
    };
    return keys.contains(key);
}

void FrmMain::runHeldCommands()
{
    // A held command may open a modal window, whose events may end another load meanwhile.
    if (m_runningHeld)
        return;
    m_runningHeld = true;
    const QPointer<FrmMain> self(this);
    // A removal runs on its timer: what was given after it waits until it is over.
    while (!m_heldCommands.empty() && !m_lists->IsBusy() && !tmrRemove->isActive() && !m_removing) {
        const HeldCommand held = m_heldCommands.front();
        m_heldCommands.erase(m_heldCommands.begin());
        // Given on a list that is no longer the open one: it was meant for that list only.
        if (cTreeView::Key(cTreeView1->SelectedNode()) != held.listKey)
            continue;
        m_cMenu_Click(held.item);
        if (!self)
            return;
    }
    m_runningHeld = false;
    if (m_heldCommands.empty() && cStatusBar1->StatusPanelText(QStringLiteral("Main")) == QLatin1String("Waiting for the list to load..."))
        cStatusBar1->StatusPanelText(QStringLiteral("Main"), QStringLiteral("Ready."));
}

bool FrmMain::ReadyForAddedRows() const
{
    if (!m_lists || m_lists->IsBusy() || m_removing || tmrRemove->isActive())
        return false;
    // Commands held for another list are dropped when they come to run, and do not hold rows back.
    const QString open = cTreeView::Key(cTreeView1->SelectedNode());
    for (const HeldCommand& held : m_heldCommands)
        if (held.listKey == open)
            return false;
    return true;
}

bool FrmMain::cmdAudioConverter(long) { return Launchers::AudioConverter(*this); }
bool FrmMain::cmdACMConverter(long) { return Launchers::ACMConverter(*this); }
bool FrmMain::cmdAudioJoiner(long) { return Launchers::AudioJoiner(*this); }
bool FrmMain::cmdAudioSplitter(long) { return Launchers::AudioSplitter(*this); }
bool FrmMain::cmdAudioCDRipper(long) { return Launchers::AudioCDRipper(*this); }
bool FrmMain::cmdRegisteredTool(long item) { return Launchers::RegisteredTool(*this, m_cMenu->MenuItemKey(item)); }

bool FrmMain::CheckItemsListSelected()
{
    QTreeWidgetItem* node = cTreeView1->SelectedNode();
    if (!IsMainNode(cTreeView::Key(node)))
        return false;
    platform::MsgBox(QStringLiteral("Select the Items List.") + QString(40, u' '), platform::vbInformation | platform::vbOKOnly,
                     QString(), this);
    if (node && node->childCount() > 0)
        cTreeView1_NodeClick(node->child(0));
    return true;
}
