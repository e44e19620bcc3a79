// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QStatusBar>
#include <QString>

#include <vector>

class QToolButton;
class cImageList;

// The status bar of keyed panels. Each panel is a flat button with an icon and a text; a click
// raises PanelClick with the panel's number (from 1). GUI thread.
//
// A bar too short for every panel's text cuts the first panel's (the window's status, which may
// run long) at its end, down to its minimum width, before any other panel gives up room. A text
// that is cut shows whole in the panel's tip.
class cStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit cStatusBar(QWidget* parent = nullptr);

    void StatusImageList(const cImageList* images) { m_images = images; }
    // The minimum width is in pixels; the second text is shown as the panel's tip.
    long StatusAddPanel(long style, const QString& text, const QString& text2, long icon, long minWidth, bool, bool,
                        long itemData, const QString& key);
    long PanelCount() const { return static_cast<long>(m_panels.size()); }
    QString StatusPanelKey(long index) const;  // empty when there is no such panel
    QString StatusPanelText(const QString& key) const;
    void StatusPanelText(const QString& key, const QString& text);
    long StatusPanelIcon(const QString& key) const;
    void StatusPanelIcon(const QString& key, long icon);
    QToolButton* Panel(long index) const;
    void ClickPanel(long index);

signals:
    void PanelClick(long index);

private:
    struct Panel_ {
        QString key;
        QString text;
        QString tip;  // the panel's second text
        long icon = -1;
        QToolButton* button = nullptr;
    };
    // A panel's tip is its second text; a panel without one shows its whole text as its tip,
    // as the bar may cut it (a count of items not shown with each reason).
    static QString tipOf(const Panel_& panel);
    Panel_* byKey(const QString& key);
    const Panel_* byKey(const QString& key) const;

    std::vector<Panel_> m_panels;
    const cImageList* m_images = nullptr;
};
