// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The main window's add-files command: the open dialog, then the adding pass of g_frmStat.
#include "components/cGrid.h"
#include "foundation/mdlCommDialog.h"
#include "foundation/mdlFileTime.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlSupportedFormats.h"
#include "foundation/mdlWindowUtils.h"
#include "itemsgrid/AddFilesProbe.h"
#include "itemsgrid/FrmStat.h"
#include "mainwindow/FrmMain.h"
#include "mainwindow/ItemsListTree.h"
#include "platform/MessageBox.h"
#include "settings/controls/cTreeView.h"

#include <QFileInfo>
#include <QPointer>

// Returns false without adding when the tree's selected node is the CD list (after telling the
// user) or a main node. Otherwise it runs AddFiles and returns whether the main window still
// exists afterwards, so a caller can tell that the window was destroyed during the dialog or the
// adding pass.
bool FrmMain::cmdAddFiles(long)
{
    const QString key = cTreeView::Key(cTreeView1->SelectedNode());
    if (IsCDNode(key)) {
        platform::MsgBox(QStringLiteral("Adding new items to the Audio CD List is not possible.") + QString(20, u' '),
                         platform::vbInformation, QString(), this);
        return false;
    }
    if (IsMainNode(key))
        return false;
    // AddFiles shows a dialog and runs the adding pass, and both let events run. The pointer turns
    // null if the window is deleted meanwhile, which skips activateWindow on a dead object.
    const QPointer<FrmMain> self(this);
    AddFiles();
    if (self && isVisible())
        activateWindow();
    return static_cast<bool>(self);
}

void FrmMain::AddFiles()
{
    SetTopMost(this, false);
    g_FileDialog.lpstrFilter = GetSupportedFilesFilter();
    g_FileDialog.lpstrTitle = QStringLiteral("Add audio files");
    m_choosingFiles = true;
    const FileDialogResult chosen = ShowOpen(this);
    m_choosingFiles = false;
    // A cancelled dialog counts as no files, whatever fileCount holds, so neither the close
    // message nor the pass sees a stale count.
    const int count = chosen.cancelled ? 0 : chosen.fileCount;
    // A close asked while the dialog was up is acted on only here, after it returns. CloseTelling
    // gets the not-begun message only when files were chosen.
    if (m_closeAfterChoosing) {
        m_closeAfterChoosing = false;
        // Staying, the user has the files added as asked.
        if (CloseTelling(count > 0 ? AddNotBegunMessage(count) : QString()))
            return;
    }
    if (count <= 0)
        return;

    FrmStat* stat = g_frmStat.get();
    QStringList paths;
    // Names are taken from index 1, and the index is also bounded by the list's size, so a
    // fileCount larger than the list cannot read past it: fileCount 3 with four entries reads
    // indexes 1, 2 and 3.
    for (int i = 1; i <= chosen.fileCount && i < chosen.fileNames.size(); ++i) {
        QString path = chosen.folder;
        // The separator is added only when missing, so folders "/music" and "/music/" both give
        // "/music/a.mp3".
        if (!path.endsWith(u'/'))
            path += u'/';
        path += chosen.fileNames.at(i);
        // Each path is looked at once here. A refused path is only noted on the status form with
        // its reason and detail, and the rest go to the pass.
        if (const std::optional<AddFileRefusal> refusal = LookRefusalOf(path, LookAtFile(path)))
            stat->NoteRefusal(refusal->path, refusal->reason, refusal->detail);
        else
            paths << path;
    }

    AddPathsAndSave(paths);
}

void FrmMain::AddPathsAndSave(const QStringList& paths)
{
    // The pass lets events run: the main window may be gone when it returns.
    const QPointer<FrmMain> self(this);
    g_frmStat->AddFilesToList(paths, cGrid1, this, false);
    // The status form is unloaded before the window check, so it is released even when the main
    // window is gone.
    g_frmStat.unload();
    if (!self)
        return;
    SaveGridToFile();
    DisplayGridInfoStatusBar();
}
