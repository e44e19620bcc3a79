// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/WindowGrowth.h"

#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <climits>

// The growth is a child of the window, so Qt deletes it together with the window.
WindowGrowth::WindowGrowth(QWidget* window) : QObject(window), m_window(window) {}

WindowGrowth* WindowGrowth::ForWindow(QWidget* window)
{
    static const char* const kProperty = "qm_windowGrowth";
    // The property stores the growth as a QObject pointer, so each later call for the same window
    // returns the growth the first call made.
    if (auto* known = qobject_cast<QObject*>(window->property(kProperty).value<QObject*>()))
        return static_cast<WindowGrowth*>(known);
    auto* growth = new WindowGrowth(window);
    window->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(growth)));
    return growth;
}

void WindowGrowth::RunAfterEachChange(QObject* asker, std::function<void()> placeAgain)
{
    m_followers << Follower{asker, std::move(placeAgain)};
}

void WindowGrowth::RequestPixels(const QObject* asker, int line, int pixels)
{
    const Asking was = m_asks.value(asker);
    if (was.pixels == pixels && (pixels == 0 || was.line == line))
        return;
    if (pixels == 0)
        m_asks.remove(asker);
    else
        m_asks.insert(asker, Asking{line, pixels});
    // Calls that come from a follower during a layout only mark a rerun, and settle's loop runs
    // another round instead of recursing.
    if (m_layingOut) {
        m_askedAgain = true;
        return;
    }
    settle();
}

void WindowGrowth::WithdrawRequest(const QObject* asker)
{
    if (m_asks.remove(asker) > 0)
        QTimer::singleShot(0, this, [this] { settle(); });
}

int WindowGrowth::movedLine(int y, const QObject* leftOut) const
{
    int moved = y;
    for (auto it = m_asks.cbegin(); it != m_asks.cend(); ++it)
        if (it.key() != leftOut && it->line <= y)
            moved += it->pixels;
    return moved;
}

QRect WindowGrowth::CurrentPlaceOf(const QRect& laidOut, const QObject* leftOut) const
{
    return QRect(QPoint(laidOut.left(), movedLine(laidOut.top(), leftOut)),
                 QPoint(laidOut.right(), movedLine(laidOut.bottom() + 1, leftOut) - 1));
}

int WindowGrowth::laidOutHeight() const { return m_laidOut.isEmpty() ? m_window->height() : m_laidOutSize.height(); }

int WindowGrowth::GrowthLeftOnScreen(const QObject* asker) const
{
    const QScreen* screen = m_window->screen();
    if (!screen)
        return INT_MAX;
    // The frame's thickness can only be measured on a visible window; before that it counts as 0.
    const int frame = m_window->isVisible() ? m_window->frameGeometry().height() - m_window->height() : 0;
    int others = 0;
    for (auto it = m_asks.cbegin(); it != m_asks.cend(); ++it)
        if (it.key() != asker)
            others += it->pixels;
    return std::max(0, screen->availableGeometry().height() - frame - laidOutHeight() - others);
}

void WindowGrowth::settle()
{
    // Placed anew, an asker may ask again (its room has moved, or what the screen leaves it has
    // changed with the others' asks); a few rounds settle it.
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        m_askedAgain = false;
        m_layingOut = true;
        layOutOnce();
        m_layingOut = false;
        if (!m_askedAgain)
            break;
    }
}

void WindowGrowth::layOutOnce()
{
    int total = 0;
    for (const Asking& a : std::as_const(m_asks))
        total += a.pixels;
    // The children are captured once, at the first nonzero total, so every later placement comes
    // from the original layout rather than from earlier moves.
    if (total > 0 && m_laidOut.isEmpty()) {
        m_laidOutSize = m_window->size();
        for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                m_laidOut.append({child, child->geometry()});
    }
    if (!m_laidOut.isEmpty()) {
        for (const auto& [widget, laidOut] : std::as_const(m_laidOut))
            if (widget)
                widget->setGeometry(CurrentPlaceOf(laidOut));
        m_window->setFixedSize(m_laidOutSize.width(), m_laidOutSize.height() + total);
        keepButtonsOnScreen();
    }
    // With nothing asked, the loop above has just restored the original places and size. Clearing
    // the capture makes the next ask capture the layout afresh.
    if (total == 0)
        m_laidOut.clear();
    // Followers run after every round. Dead askers are skipped but stay in the list.
    for (const Follower& f : std::as_const(m_followers))
        if (f.asker)
            f.placeAgain();
}

void WindowGrowth::keepButtonsOnScreen()
{
    const QScreen* screen = m_window->screen();
    if (!screen || !m_window->isVisible())
        return;
    const QRect free = screen->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    const int below = frame.bottom() - free.bottom();
    // For example, if the available area ends at 1079 and the frame ends at 1119, the window moves
    // up 40 pixels, but never above the area's top.
    if (below > 0)
        m_window->move(frame.left(), std::max(free.top(), frame.top() - below));
}
