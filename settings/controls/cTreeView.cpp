// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "settings/controls/cTreeView.h"

#include <QHeaderView>

namespace {
// The node key and the playing flag live in item data under these roles. They sit above
// Qt::UserRole so they do not collide with Qt's own roles.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kPlayingRole = Qt::UserRole + 2;
}

// Every click emits NodeClick. A change of current node emits NodeSelected only while m_silent is
// false.
cTreeView::cTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { emit NodeClick(item); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        if (!m_silent && current)
            emit NodeSelected(current);
    });
    // The highlighted node is always the current one, which is the node the program acts on: a
    // press that a handler refused (by putting the current node back) must not leave its own
    // highlight behind on the node pressed.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        // m_silent covers the selection changes made below and those in SelectNode and ClearNodes.
        // clearSelection and setSelected raise this signal again, and without the flag the handler
        // would run on its own changes.
        if (m_silent)
            return;
        QTreeWidgetItem* current = currentItem();
        const QList<QTreeWidgetItem*> selected = selectedItems();
        // Nothing is done when there is no current node or when the selection is already just the
        // current node.
        if (!current || (selected.size() == 1 && selected.first() == current))
            return;
        m_silent = true;
        clearSelection();
        current->setSelected(true);
        m_silent = false;
    });
}

QTreeWidgetItem* cTreeView::AddNode(const QString& key, const QString& text, int icon, int selectedIcon,
                                    QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    // An icon index outside m_icons leaves the node without an icon. The selected icon only adds a
    // 16-pixel pixmap for the Selected mode of the normal icon.
    if (icon >= 0 && icon < m_icons.size()) {
        QIcon ic = m_icons.at(icon);
        if (selectedIcon >= 0 && selectedIcon < m_icons.size())
            ic.addPixmap(m_icons.at(selectedIcon).pixmap(16), QIcon::Selected);
        item->setIcon(0, ic);
    }
    return item;
}

QTreeWidgetItem* cTreeView::NodeByKey(const QString& key) const
{
    // The walk visits top nodes and their children in display order. With duplicate keys the first
    // one met wins.
    for (QTreeWidgetItemIterator it(const_cast<cTreeView*>(this)); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key)
            return *it;
    return nullptr;
}

QTreeWidgetItem* cTreeView::NodeAt(int position) const
{
    // Positions count from 1 in the same walk order as NodeByKey, so 1 is the first top node. A
    // position of 0, or one past NodeCount, gives null.
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<cTreeView*>(this)); *it; ++it)
        if (++n == position)
            return *it;
    return nullptr;
}

int cTreeView::NodeCount() const
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<cTreeView*>(this)); *it; ++it)
        ++n;
    return n;
}

void cTreeView::SelectNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Selecting from code stays silent, so no NodeSelected is emitted for it.
    m_silent = true;
    setCurrentItem(node);
    node->setSelected(true);
    m_silent = false;
}

void cTreeView::ClearNodes()
{
    // clear() changes the current item, which would otherwise emit NodeSelected.
    m_silent = true;
    clear();
    m_silent = false;
}

QString cTreeView::Key(const QTreeWidgetItem* node) { return node ? node->data(0, kKeyRole).toString() : QString(); }
void cTreeView::SetKey(QTreeWidgetItem* node, const QString& key)
{
    if (node)
        node->setData(0, kKeyRole, key);
}

void cTreeView::NodePlaying(QTreeWidgetItem* node, bool playing)
{
    if (!node)
        return;
    node->setData(0, kPlayingRole, playing);
    // The flag is always stored, but it shows as bold only while DisplayPlaying is on.
    showMark(node);
}

bool cTreeView::NodePlaying(const QTreeWidgetItem* node) { return node && node->data(0, kPlayingRole).toBool(); }

void cTreeView::DisplayPlaying(bool on)
{
    m_displayPlaying = on;
    // Every node is refreshed. Turning the display off removes the bold but keeps each node's
    // flag.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        showMark(*it);
}

void cTreeView::showMark(QTreeWidgetItem* node)
{
    QFont f = node->font(0);
    f.setBold(m_displayPlaying && NodePlaying(node));
    node->setFont(0, f);
}

QString cTreeView::Text(const QTreeWidgetItem* node) { return node ? node->text(0) : QString(); }
