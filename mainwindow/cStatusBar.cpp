// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "mainwindow/cStatusBar.h"

#include "components/cImageList.h"

#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>

namespace {

// A panel that shows as much of its text as its width holds, cut at the end: the toolkit's own
// button cuts a long text in the middle, which leaves a count without its reasons ("4 mis…1 not
// readable as sound."). The button's own text is the part shown, so the style never cuts it.
// The panel that gives way asks only for its minimum and grows into the room the others leave,
// up to its whole text; the others ask for their whole texts.
class PanelButton final : public QToolButton {
public:
    PanelButton(int minWidth, bool givesWay, QWidget* parent) : QToolButton(parent), m_minWidth(minWidth), m_givesWay(givesWay)
    {
        setMinimumWidth(minWidth);
    }

    void setWholeText(const QString& text)
    {
        m_whole = text;
        if (m_givesWay)
            setMaximumWidth(wholeWidth());
        updateGeometry();
        showWhatFits();
    }

    QSize sizeHint() const override
    {
        QSize hint = QToolButton::sizeHint();
        hint.setWidth(m_givesWay ? m_minWidth : wholeWidth());
        return hint;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        showWhatFits();
    }

private:
    int textWidth(const QString& text) const
    {
        return text.isEmpty() ? 0 : fontMetrics().size(Qt::TextShowMnemonic, text).width();
    }
    // The width the button takes beside its text, as the toolkit's button measures itself: the
    // icon, its gap, a blank either side of the text and the style's margins.
    int besideText() const
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const int width = option.iconSize.width() + 4 + 2 * fontMetrics().horizontalAdvance(u' ');
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(width, option.iconSize.height()), this).width();
    }
    int wholeWidth() const { return std::max(m_minWidth, besideText() + textWidth(m_whole)); }
    void showWhatFits()
    {
        const int room = width() - besideText();
        const QString shown = textWidth(m_whole) <= room ? m_whole : fontMetrics().elidedText(m_whole, Qt::ElideRight, std::max(0, room));
        if (shown != text())
            setText(shown);
    }

    QString m_whole;
    int m_minWidth;
    bool m_givesWay;
};

}  // namespace

cStatusBar::cStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(true); }

long cStatusBar::StatusAddPanel(long, const QString& text, const QString& text2, long icon, long minWidth, bool, bool,
                                long, const QString& key)
{
    auto* b = new PanelButton(static_cast<int>(minWidth), m_panels.empty(), this);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(16, 16));
    b->setWholeText(text);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (m_images && icon >= 0)
        b->setIcon(m_images->Icon(static_cast<int>(icon)));
    const long index = PanelCount() + 1;
    connect(b, &QToolButton::clicked, this, [this, index] { emit PanelClick(index); });
    // The first panel alone stretches, up to its whole text: the others keep their own width,
    // which the toolkit gives a stretching panel only down to its minimum.
    addWidget(b, m_panels.empty() ? 1 : 0);
    m_panels.push_back(Panel_{key, text, text2, icon, b});
    b->setToolTip(tipOf(m_panels.back()));
    return index;
}

QString cStatusBar::tipOf(const Panel_& panel)
{
    if (!panel.tip.isEmpty())
        return panel.tip;
    return panel.text.isEmpty() ? panel.key : panel.text;
}

cStatusBar::Panel_* cStatusBar::byKey(const QString& key)
{
    for (Panel_& p : m_panels)
        if (p.key == key)
            return &p;
    return nullptr;
}

const cStatusBar::Panel_* cStatusBar::byKey(const QString& key) const
{
    for (const Panel_& p : m_panels)
        if (p.key == key)
            return &p;
    return nullptr;
}

QString cStatusBar::StatusPanelKey(long index) const
{
    return index >= 1 && index <= PanelCount() ? m_panels[static_cast<size_t>(index - 1)].key : QString();
}

QString cStatusBar::StatusPanelText(const QString& key) const
{
    const Panel_* p = byKey(key);
    return p ? p->text : QString();
}

void cStatusBar::StatusPanelText(const QString& key, const QString& text)
{
    if (Panel_* p = byKey(key)) {
        p->text = text;
        static_cast<PanelButton*>(p->button)->setWholeText(text);
        p->button->setToolTip(tipOf(*p));
    }
}

long cStatusBar::StatusPanelIcon(const QString& key) const
{
    const Panel_* p = byKey(key);
    return p ? p->icon : -1;
}

void cStatusBar::StatusPanelIcon(const QString& key, long icon)
{
    if (Panel_* p = byKey(key)) {
        p->icon = icon;
        p->button->setIcon(m_images && icon >= 0 ? m_images->Icon(static_cast<int>(icon)) : QIcon());
    }
}

QToolButton* cStatusBar::Panel(long index) const
{
    return index >= 1 && index <= PanelCount() ? m_panels[static_cast<size_t>(index - 1)].button : nullptr;
}

void cStatusBar::ClickPanel(long index)
{
    if (QToolButton* b = Panel(index))
        b->click();
}
