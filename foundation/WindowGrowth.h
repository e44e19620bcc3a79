// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

// Makes a fixed-size window taller for what its layout has no room for (a status text of many
// lines). Each asker asks for pixels at a line of the window as first laid out: every widget
// edge at or below the line moves down by them, and the window grows by all that is asked; it
// is laid out as at first again once nothing is asked. Grown past the foot of its screen's free
// area, the window moves up so that its buttons stay on it. One per window; GUI thread.
class WindowGrowth final : public QObject {
public:
    // The window's one growth, made at the first call.
    static WindowGrowth* ForWindow(QWidget* window);

    QWidget* Window() const { return m_window; }
    // `placeAgain` runs after every change of the window's growth, so that `asker` places its
    // own widgets anew (and may ask again). Kept as long as `asker` lives.
    void RunAfterEachChange(QObject* asker, std::function<void()> placeAgain);
    // Pixels asked by `asker` at `line` (the window's pixels as first laid out), 0 for none.
    void RequestPixels(const QObject* asker, int line, int pixels);
    // Drops what `asker` asked. The window is laid out anew only once events are handled again:
    // while the window itself goes, its widgets are not to be placed any more.
    void WithdrawRequest(const QObject* asker);

    // A rectangle of the window as first laid out, where it lies now, `leftOut`'s ask left out.
    QRect CurrentPlaceOf(const QRect& laidOut, const QObject* leftOut = nullptr) const;
    // The most pixels `asker` may ask: what keeps the window, frame and all, within the height
    // of its screen's free area beside what the others ask.
    int GrowthLeftOnScreen(const QObject* asker) const;

private:
    explicit WindowGrowth(QWidget* window);
    int laidOutHeight() const;
    // Where a line of the window as first laid out lies now, `leftOut`'s ask left out.
    int movedLine(int y, const QObject* leftOut) const;
    // Lays the window out for what is asked now, and has the askers place their widgets anew.
    void settle();
    void layOutOnce();
    void keepButtonsOnScreen();

    struct Asking {
        int line = 0;
        int pixels = 0;
    };
    struct Follower {
        QPointer<QObject> asker;
        std::function<void()> placeAgain;
    };
    QWidget* m_window;
    QHash<const QObject*, Asking> m_asks;
    QList<Follower> m_followers;
    QList<QPair<QPointer<QWidget>, QRect>> m_laidOut;  // the window's children as first laid out
    QSize m_laidOutSize;
    bool m_layingOut = false;
    bool m_askedAgain = false;
};
