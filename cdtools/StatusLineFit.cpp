// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "cdtools/StatusLineFit.h"

#include "batchtools/BatchToolWindow.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <climits>

StatusLineFit::StatusLineFit(QLabel* label, const QRect& room, Grow grow)
    : QObject(label), m_label(label), m_own(label->geometry()), m_room(room), m_grow(grow), m_ownAlignment(label->alignment()),
      m_ownWrap(label->wordWrap()), m_ownFill(label->autoFillBackground())
{
    label->installEventFilter(this);
    fit();
}

StatusLineFit::~StatusLineFit()
{
    // Only forgotten: while the window itself goes, its widgets are not to be placed any more;
    // a window that stays is laid out anew by the next ask.
    if (m_growth && m_growth->m_asks.remove(this) > 0) {
        WindowGrowth* growth = m_growth;
        QTimer::singleShot(0, growth, [growth] { growth->settle(); });
    }
}

bool StatusLineFit::eventFilter(QObject* watched, QEvent* event)
{
    // A new text always repaints the label: its place is settled before it is drawn. Shown,
    // the label's holder has its final size, which bounds the room.
    if (watched == m_label && ((event->type() == QEvent::Paint && m_label->text() != m_fitted) || event->type() == QEvent::Show))
        fit();
    else if (event->type() == QEvent::Show && watched != m_label)
        place(true);
    return QObject::eventFilter(watched, event);
}

bool StatusLineFit::fitsOwnPlace() const
{
    const QFontMetrics metrics = m_label->fontMetrics();
    const int margins = 2 * m_label->margin();
    const int width = m_own.width() - margins;
    if (!m_ownWrap)
        return metrics.horizontalAdvance(m_label->text()) <= width;
    const QRect drawn = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, m_label->text());
    return drawn.width() <= width && drawn.height() <= m_own.height() - margins;
}

void StatusLineFit::Covers(const QList<QWidget*>& widgets)
{
    for (QWidget* w : widgets)
        m_covered << w;
    if (m_inRoom)
        fit();
}

void StatusLineFit::Yields(QWidget* widget, std::function<void()> relaid, std::function<int()> keeps)
{
    Yielding y;
    y.widget = widget;
    y.own = widget->geometry();
    y.gap = std::max(2, m_own.top() - (y.own.bottom() + 1));
    y.relaid = std::move(relaid);
    y.keeps = std::move(keeps);
    m_yielding << y;
    place(false);
}

void StatusLineFit::GrowsWindow(QWidget* window, int line)
{
    m_growth = WindowGrowth::of(window);
    m_growthLine = line;
    m_growth->m_fits << this;
    place(false);
}

void StatusLineFit::RefitsOnShowOf(const QList<QWidget*>& widgets)
{
    for (QWidget* w : widgets) {
        m_refitOnShow << w;
        w->installEventFilter(this);
    }
}

QRect StatusLineFit::now(const QRect& own) const
{
    if (!m_growth || m_label->parentWidget() != m_growth->m_window)
        return own;
    return m_growth->Placed(own, this);
}

void StatusLineFit::placeYielding(bool relayAlways)
{
    for (const Yielding& y : std::as_const(m_yielding)) {
        if (!y.widget)
            continue;
        QRect place = now(y.own);
        if (m_inRoom)
            place.setBottom(std::min(place.bottom(), m_label->geometry().top() - y.gap - 1));
        if (y.widget->geometry() == place && !relayAlways)
            continue;
        y.widget->setGeometry(place);
        if (y.relaid)
            y.relaid();
    }
}

void StatusLineFit::refit()
{
    if (m_label->text() != m_fitted)
        fit();
}

void StatusLineFit::fit()
{
    m_fitted = m_label->text();
    const bool wasInRoom = m_inRoom;
    m_inRoom = !fitsOwnPlace();
    if (!m_inRoom) {
        if (wasInRoom) {
            setCut(false);
            m_label->setWordWrap(m_ownWrap);
            m_label->setAlignment(m_ownAlignment);
            m_label->setAutoFillBackground(m_ownFill);
            for (const QPointer<QWidget>& w : std::as_const(m_hidden))
                if (w)
                    w->show();
            m_hidden.clear();
            place(false);
        }
        return;
    }
    for (const QPointer<QWidget>& w : std::as_const(m_covered))
        if (w && !w->isHidden() && !m_hidden.contains(w)) {
            m_hidden << w;
            w->hide();
        }
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | (m_grow == Grow::Down ? Qt::AlignTop : Qt::AlignBottom));
    // Drawn over what lies in the room, which would show through the lines.
    m_label->setAutoFillBackground(true);
    place(false);
    m_label->raise();
}

void StatusLineFit::setCut(bool cut)
{
    if (cut && !m_cut)
        m_ownTip = m_label->toolTip();
    if (cut)
        m_label->setToolTip(m_fitted);
    else if (m_cut)
        m_label->setToolTip(m_ownTip);
    m_cut = cut;
}

void StatusLineFit::place(bool relayAlways)
{
    if (!m_inRoom) {
        m_label->setGeometry(now(m_own));
        if (m_growth)
            m_growth->Ask(this, m_growthLine, 0);
        placeYielding(relayAlways);
        return;
    }
    // Without a window that grows, the room ends where what holds the label ends, whose size is
    // settled only once it is shown.
    QRect room = now(m_room);
    if (!m_growth && m_label->parentWidget())
        room = room.intersected(m_label->parentWidget()->rect());
    const int margins = 2 * m_label->margin();
    const QRect drawn = m_label->fontMetrics().boundingRect(QRect(0, 0, room.width() - margins, 100000), Qt::TextWordWrap, m_fitted);
    const int needed = drawn.height() + margins;
    int extra = 0;
    QRect lines;
    if (m_grow == Grow::Down) {
        int height = std::clamp(needed, std::min(m_own.height(), room.height()), room.height());
        if (m_growth && needed > room.height()) {
            extra = std::min(needed - room.height(), m_growth->Most(this));
            height = room.height() + extra;
        }
        lines = QRect(room.left(), room.top(), room.width(), height);
    } else {
        // The highest the lines may start: the room's top, or lower where what yields keeps more
        // of itself; never lower than the label's own height above the room's foot.
        const int ownHeight = std::min(m_own.height(), room.height());
        int top = room.top();
        for (const Yielding& y : std::as_const(m_yielding))
            if (y.widget && y.keeps)
                top = std::max(top, now(y.own).top() + y.keeps() + y.gap);
        top = std::min(top, room.bottom() + 1 - ownHeight);
        const int available = room.bottom() + 1 - top;
        const int height = std::max(needed, ownHeight);
        if (height <= available)
            lines = QRect(room.left(), room.bottom() + 1 - height, room.width(), height);
        else if (m_growth) {
            extra = std::min(height - available, m_growth->Most(this));
            lines = QRect(room.left(), top, room.width(), available + extra);
        } else {
            lines = QRect(room.left(), top, room.width(), available);
        }
    }
    // Cut short, the text keeps its start in view (its end in the tip) rather than losing it
    // above the label's top, in whole lines.
    const bool cut = lines.height() < needed;
    if (cut) {
        const int spacing = std::max(1, m_label->fontMetrics().lineSpacing());
        const int whole = std::max(0, lines.height() - margins) / spacing * spacing + margins;
        if (m_grow == Grow::Up)
            lines.setTop(lines.bottom() + 1 - whole);
        else
            lines.setHeight(whole);
    }
    m_label->setGeometry(lines);
    m_label->setAlignment(Qt::AlignLeft | (cut || m_grow == Grow::Down ? Qt::AlignTop : Qt::AlignBottom));
    setCut(cut);
    placeYielding(relayAlways);
    if (m_growth)
        m_growth->Ask(this, m_growthLine, extra);
}

WindowGrowth::WindowGrowth(QWidget* window) : QObject(window), m_window(window) {}

WindowGrowth* WindowGrowth::of(QWidget* window)
{
    static const char* const kProperty = "qm_windowGrowth";
    if (auto* known = qobject_cast<QObject*>(window->property(kProperty).value<QObject*>()))
        return static_cast<WindowGrowth*>(known);
    auto* growth = new WindowGrowth(window);
    window->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(growth)));
    return growth;
}

int WindowGrowth::Asked(const StatusLineFit* fit) const { return m_asks.value(fit).pixels; }

int WindowGrowth::edge(int y, const StatusLineFit* except) const
{
    int moved = y;
    for (auto it = m_asks.cbegin(); it != m_asks.cend(); ++it)
        if (it.key() != except && it->line <= y)
            moved += it->pixels;
    return moved;
}

QRect WindowGrowth::Placed(const QRect& own, const StatusLineFit* except) const
{
    return QRect(QPoint(own.left(), edge(own.top(), except)), QPoint(own.right(), edge(own.bottom() + 1, except) - 1));
}

int WindowGrowth::OwnHeight() const { return m_ownPlaces.isEmpty() ? m_window->height() : m_ownSize.height(); }

int WindowGrowth::Most(const StatusLineFit* fit) const
{
    const QScreen* screen = m_window->screen();
    if (!screen)
        return INT_MAX;
    const int frame = m_window->isVisible() ? m_window->frameGeometry().height() - m_window->height() : 0;
    int others = 0;
    for (auto it = m_asks.cbegin(); it != m_asks.cend(); ++it)
        if (it.key() != fit)
            others += it->pixels;
    return std::max(0, screen->availableGeometry().height() - frame - OwnHeight() - others);
}

void WindowGrowth::Ask(const StatusLineFit* fit, int line, int pixels)
{
    const Asking was = m_asks.value(fit);
    if (was.pixels == pixels && (pixels == 0 || was.line == line))
        return;
    if (pixels == 0)
        m_asks.remove(fit);
    else
        m_asks.insert(fit, Asking{line, pixels});
    if (m_applying) {
        m_askedAgain = true;
        return;
    }
    settle();
}

void WindowGrowth::settle()
{
    // The fits place their labels anew after every change, and may ask again: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        m_askedAgain = false;
        m_applying = true;
        apply();
        m_applying = false;
        if (!m_askedAgain)
            break;
    }
}

void WindowGrowth::apply()
{
    int total = 0;
    for (const Asking& a : std::as_const(m_asks))
        total += a.pixels;
    if (total > 0 && m_ownPlaces.isEmpty()) {
        m_ownSize = m_window->size();
        for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                m_ownPlaces.append({child, child->geometry()});
    }
    if (!m_ownPlaces.isEmpty()) {
        for (const auto& [widget, own] : std::as_const(m_ownPlaces))
            if (widget)
                widget->setGeometry(Placed(own));
        m_window->setFixedSize(m_ownSize.width(), m_ownSize.height() + total);
        // Grown past the foot of the screen's free area, it moves up so that its buttons stay on it.
        if (const QScreen* screen = m_window->screen(); screen && m_window->isVisible()) {
            const QRect free = screen->availableGeometry();
            const QRect frame = m_window->frameGeometry();
            const int below = frame.top() + (frame.height() - m_window->height()) + m_window->height() - 1 - free.bottom();
            if (below > 0)
                m_window->move(frame.left(), std::max(free.top(), frame.top() - below));
        }
    }
    if (total == 0)
        m_ownPlaces.clear();
    for (const QPointer<StatusLineFit>& fit : std::as_const(m_fits))
        if (fit)
            fit->place(true);
}

StatusLineFit* FitLongStatus(BatchToolWindow& window, const QList<QWidget*>& covers)
{
    const QRect room(TwipsToPixels(120), TwipsToPixels(5400), TwipsToPixels(9360 - 240), TwipsToPixels(825));
    auto* fit = new StatusLineFit(window.lblCurrentTrack, room, StatusLineFit::Grow::Up);
    fit->Covers(covers);
    fit->Yields(window.cTabControl1, [w = &window] { w->PlaceTabPanels(); }, [w = &window] { return w->LeastTabControlHeight(); });
    fit->RefitsOnShowOf({window.TabSettings, window.TabEvents, window.TabLog});
    fit->GrowsWindow(&window, room.bottom() + 1);
    return fit;
}
