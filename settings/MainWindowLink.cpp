// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "settings/MainWindowLink.h"

#include "mainwindow/FrmMain.h"
#include "mainwindow/ItemsListTree.h"

namespace {

// RealLink forwards each call to the main window only when frmMain.loaded() returns one. Before
// that, the calls do nothing and MayLeaveOpenList answers true.
class RealLink final : public MainWindowLink {
public:
    void ListsFolderChanged() override
    {
        if (FrmMain* f = frmMain.loaded()) {
            // The tree is rebuilt before the first items list is opened, so the list that opens
            // belongs to the new folder.
            f->setTree();
            f->OpenFirstItemsList();
        }
    }
    bool MayLeaveOpenList() override
    {
        FrmMain* f = frmMain.loaded();
        // The folder may change when no window or no list is open. Otherwise the open list
        // decides, asked with Leave::ChangeFolder.
        return !f || !f->m_lists || f->m_lists->AskBeforeLeaving(ItemsListTree::Leave::ChangeFolder);
    }
    void Relayout() override
    {
        if (FrmMain* f = frmMain.loaded())
            f->Form_Resize();
    }
    void SetGridHotTrack(bool on) override
    {
        if (FrmMain* f = frmMain.loaded())
            f->SetGridHotTrack(on);
    }
    void SetGridLines(bool on) override
    {
        if (FrmMain* f = frmMain.loaded())
            f->SetGridLines(on);
    }
    void SetTitleBackColor(int32_t color) override
    {
        if (FrmMain* f = frmMain.loaded())
            f->SetTitleBackColor(color);
    }
    void SetTitleTextColor(int32_t color) override
    {
        if (FrmMain* f = frmMain.loaded())
            f->SetTitleTextColor(color);
    }
    void SetGraphColor(int which, int32_t color) override
    {
        if (FrmMain* f = frmMain.loaded())
            f->SetGraphColor(which, color);
    }
};

RealLink g_real;
// This starts as null, so mainWindowLink() gives g_real until a link is installed.
MainWindowLink* g_current = nullptr;

}  // namespace

// Only the pointer is kept, so an installed link must outlive its installation or be removed with
// setMainWindowLink(nullptr).
MainWindowLink& mainWindowLink() { return g_current ? *g_current : g_real; }
void setMainWindowLink(MainWindowLink* link) { g_current = link; }
