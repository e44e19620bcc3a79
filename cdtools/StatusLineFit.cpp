// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "cdtools/StatusLineFit.h"

#include "batchtools/BatchToolWindow.h"
#include "foundation/WindowGrowth.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {

// The height `text` takes wrapped at `width`, margins included.
int wrappedHeight(const QLabel* label, int width, const QString& text)
{
    // The label's margin applies on both sides, so it is taken off the wrapping width and added
    // back to the height; the very tall bound leaves only the width to break the lines.
    const int margins = 2 * label->margin();
    return label->fontMetrics().boundingRect(QRect(0, 0, width - margins, 100000), Qt::TextWordWrap, text).height() + margins;
}

}  // namespace

// Parented to the label, so it is deleted with it; the label's own place, alignment, wrap and fill
// are kept here so that leaveRoom can put them back.
StatusLineFit::StatusLineFit(QLabel* label, const QRect& room, Grow grow)
    : QObject(label), m_label(label), m_ownPlace(label->geometry()), m_room(room), m_grow(grow),
      m_ownAlignment(label->alignment()), m_ownWrap(label->wordWrap()), m_ownFill(label->autoFillBackground())
{
    // The label's own Paint and Show events reach eventFilter, which refits on a new text.
    label->installEventFilter(this);
    fit();
}

StatusLineFit::~StatusLineFit()
{
    // Withdrawing the request lets the window give back whatever height this fit asked for.
    if (m_growth)
        m_growth->WithdrawRequest(this);
}

bool StatusLineFit::eventFilter(QObject* watched, QEvent* event)
{
    // A new text always repaints the label: its place is settled before it is drawn. Shown,
    // the label's holder has its final size, which bounds the room.
    if (watched == m_label && ((event->type() == QEvent::Paint && m_label->text() != m_placedText) || event->type() == QEvent::Show))
        fit();
    else if (event->type() == QEvent::Show && watched != m_label)
        place(true);
    return QObject::eventFilter(watched, event);
}

void StatusLineFit::HideWhileInRoom(const QList<QWidget*>& widgets)
{
    for (QWidget* w : widgets)
        m_covered << w;
    // Already in the room: fitting again hides the widgets just added at once.
    if (m_inRoom)
        fit();
}

void StatusLineFit::ShrinkWhileInRoom(QWidget* widget, std::function<void()> layOutInside, std::function<int()> heightKept)
{
    const QRect ownPlace = widget->geometry();
    // The gap is kept while the widget yields, and is at least 2 pixels; a widget whose foot is at
    // 289 above a label whose top is at 300 gets 300 - 290 = 10.
    const int gap = std::max(2, m_ownPlace.top() - (ownPlace.bottom() + 1));
    m_yielding << Yielding{widget, ownPlace, gap, std::move(layOutInside), std::move(heightKept)};
    place(false);
}

void StatusLineFit::PushDownWhileInRoom(const QList<QWidget*>& widgets, int foot)
{
    // Widgets that were deleted are let go, and widgets given again are dropped here so that they
    // are taken back at their present place.
    m_pushed.removeIf([&](const Pushed& p) { return !p.widget || widgets.contains(p.widget.data()); });
    for (QWidget* w : widgets)
        m_pushed << Pushed{w, w->geometry()};
    m_pushFoot = foot;
    place(false);
}

void StatusLineFit::GrowWindowWhenShort(QWidget* window, int line)
{
    m_growth = WindowGrowth::ForWindow(window);
    m_growthLine = line;
    // Each change of the window's height places the label and its yielding widgets anew.
    m_growth->RunAfterEachChange(this, [this] { place(true); });
    place(false);
}

void StatusLineFit::RefitOnShowOf(const QList<QWidget*>& widgets)
{
    for (QWidget* w : widgets)
        w->installEventFilter(this);
}

void StatusLineFit::refit()
{
    if (m_label->text() != m_placedText)
        fit();
}

bool StatusLineFit::fitsOwnPlace() const
{
    const QFontMetrics metrics = m_label->fontMetrics();
    const int margins = 2 * m_label->margin();
    const int width = m_ownPlace.width() - margins;
    // Without word wrap the text is one line, so only its width is checked.
    if (!m_ownWrap)
        return metrics.horizontalAdvance(m_label->text()) <= width;
    const QRect drawn = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, m_label->text());
    // A wrapped text must fit both the width and the height of the label's own place.
    return drawn.width() <= width && drawn.height() <= m_ownPlace.height() - margins;
}

void StatusLineFit::fit()
{
    // Recording the text first keeps the Paint check in eventFilter from fitting the same text
    // twice.
    m_placedText = m_label->text();
    const bool wasInRoom = m_inRoom;
    m_inRoom = !fitsOwnPlace();
    if (m_inRoom)
        takeRoom();
    else if (wasInRoom)
        leaveRoom();
}

void StatusLineFit::takeRoom()
{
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
    // Raised above the widgets that share the room, so its filled lines cover them.
    m_label->raise();
}

void StatusLineFit::leaveRoom()
{
    setLinesCut(false);
    m_label->setWordWrap(m_ownWrap);
    m_label->setAlignment(m_ownAlignment);
    m_label->setAutoFillBackground(m_ownFill);
    for (const QPointer<QWidget>& w : std::as_const(m_hidden))
        if (w)
            w->show();
    m_hidden.clear();
    place(false);
}

void StatusLineFit::place(bool relayYielding)
{
    if (m_inRoom) {
        placeInRoom(relayYielding);
        return;
    }
    // In its own place, pushed widgets go back, the growth request drops to 0 pixels, and yielding
    // widgets regain their full height.
    m_label->setGeometry(placedNow(m_ownPlace));
    placePushed(0);
    if (m_growth)
        m_growth->RequestPixels(this, m_growthLine, 0);
    placeYielding(relayYielding);
}

void StatusLineFit::placeInRoom(bool relayYielding)
{
    // Without a window that grows, the room ends where what holds the label ends, whose size is
    // settled only once it is shown.
    QRect room = placedNow(m_room);
    // Clipped to the parent's rectangle only when there is no window that can grow.
    if (!m_growth && m_label->parentWidget())
        room = room.intersected(m_label->parentWidget()->rect());
    const int needed = wrappedHeight(m_label, room.width(), m_placedText);
    // Below the widgets that make way, what is free of the parent is the lines' too.
    const QRect reach = m_grow == Grow::Down ? room.adjusted(0, 0, 0, pushSlack()) : room;
    QRect lines = m_grow == Grow::Down ? linesDown(reach, needed) : linesUp(room, needed);
    // How far the lines reach below the room (and below the pushed slack): the pixels the window
    // is asked to grow.
    const int grown = std::max(0, lines.bottom() - reach.bottom());
    // Cut short, the text keeps its start in view (its end in the tip) rather than losing it
    // above the label's top, in whole lines.
    const bool cut = lines.height() < needed;
    if (cut) {
        const int margins = 2 * m_label->margin();
        const int spacing = std::max(1, m_label->fontMetrics().lineSpacing());
        // Rounds down to whole lines: with 50 pixels, margins 4 and spacing 14, (46 / 14) * 14 + 4
        // = 46 pixels, three lines.
        const int whole = std::max(0, lines.height() - margins) / spacing * spacing + margins;
        if (m_grow == Grow::Up)
            lines.setTop(lines.bottom() + 1 - whole);
        else
            lines.setHeight(whole);
    }
    m_label->setGeometry(lines);
    // Cut lines are aligned to the top so the start of the text stays in view.
    m_label->setAlignment(Qt::AlignLeft | (cut || m_grow == Grow::Down ? Qt::AlignTop : Qt::AlignBottom));
    setLinesCut(cut);
    // Pushed widgets move down by exactly as far as the lines reach below the room's foot.
    placePushed(std::max(0, lines.bottom() - room.bottom()));
    placeYielding(relayYielding);
    if (m_growth)
        m_growth->RequestPixels(this, m_growthLine, grown);
}

int StatusLineFit::growthFor(int missing) const
{
    // Growth is capped by what the screen still leaves; without a growing window it is 0.
    return m_growth ? std::min(missing, m_growth->GrowthLeftOnScreen(this)) : 0;
}

QRect StatusLineFit::linesDown(const QRect& room, int needed) const
{
    // A text that fits the room is given at least the label's own height: room 100, needed 30, own
    // 20 gives max(30, min(20, 100)) = 30.
    const int height = needed > room.height() ? room.height() + growthFor(needed - room.height())
                                              : std::max(needed, std::min(m_ownPlace.height(), room.height()));
    return QRect(room.left(), room.top(), room.width(), height);
}

QRect StatusLineFit::linesUp(const QRect& room, int needed) const
{
    // The highest the lines may start: the room's top, or lower where what yields keeps more of
    // itself; never lower than the label's own height above the room's foot.
    const int ownHeight = std::min(m_ownPlace.height(), room.height());
    int top = room.top();
    for (const Yielding& y : std::as_const(m_yielding))
        if (y.widget && y.heightKept)
            top = std::max(top, placedNow(y.ownPlace).top() + y.heightKept() + y.gap);
    // This keeps room for at least the label's own height above the room's foot, even where
    // yielding widgets keep more.
    top = std::min(top, room.bottom() + 1 - ownHeight);
    const int available = room.bottom() + 1 - top;
    const int height = std::max(needed, ownHeight);
    // A text that fits is anchored at the room's foot and grows upward.
    if (height <= available)
        return QRect(room.left(), room.bottom() + 1 - height, room.width(), height);
    return QRect(room.left(), top, room.width(), available + growthFor(height - available));
}

void StatusLineFit::placeYielding(bool relayAlways)
{
    for (const Yielding& y : std::as_const(m_yielding)) {
        if (!y.widget)
            continue;
        QRect place = placedNow(y.ownPlace);
        if (m_inRoom)
            place.setBottom(std::min(place.bottom(), m_label->geometry().top() - y.gap - 1));
        // Unchanged geometry skips the relayout unless the caller asks for it always.
        if (y.widget->geometry() == place && !relayAlways)
            continue;
        y.widget->setGeometry(place);
        if (y.layOutInside)
            y.layOutInside();
    }
}

int StatusLineFit::pushSlack() const
{
    int lowest = -1;
    for (const Pushed& p : m_pushed)
        if (p.widget && !p.widget->isHidden())
            lowest = std::max(lowest, p.ownPlace.bottom());
    // Nothing visible to push gives no slack; with foot 400 and lowest bottom 380, the lines may
    // reach 400 - 1 - 380 = 19 pixels further.
    return lowest < 0 ? 0 : std::max(0, m_pushFoot - 1 - lowest);
}

void StatusLineFit::placePushed(int by)
{
    for (const Pushed& p : std::as_const(m_pushed))
        if (p.widget && p.widget->geometry() != p.ownPlace.translated(0, by))
            p.widget->setGeometry(p.ownPlace.translated(0, by));
}

void StatusLineFit::setLinesCut(bool cut)
{
    // The label's own tip is saved only when cutting starts, so that a second cut does not save
    // the full text as it.
    if (cut && !m_linesCut)
        m_ownTip = m_label->toolTip();
    if (cut)
        m_label->setToolTip(m_placedText);
    else if (m_linesCut)
        m_label->setToolTip(m_ownTip);
    m_linesCut = cut;
}

QRect StatusLineFit::placedNow(const QRect& laidOut) const
{
    // Only rectangles of the growing window itself are shifted; any other parent keeps its
    // laid-out coordinates.
    if (!m_growth || m_label->parentWidget() != m_growth->Window())
        return laidOut;
    return m_growth->CurrentPlaceOf(laidOut, this);
}

StatusLineFit* FitLongStatus(BatchToolWindow& window, const QList<QWidget*>& covers)
{
    const QRect room = TwipsToPixels(BatchToolWindow::Layout::longStatusRoom);
    auto* fit = new StatusLineFit(window.lblCurrentTrack, room, StatusLineFit::Grow::Up);
    fit->HideWhileInRoom(covers);
    // The tab control yields: it re-lays its panels after shrinking and keeps at least its least
    // height.
    fit->ShrinkWhileInRoom(window.cTabControl1, [w = &window] { w->PlaceTabPanels(); }, [w = &window] { return w->LeastTabControlHeight(); });
    fit->RefitOnShowOf({window.TabSettings, window.TabEvents, window.TabLog});
    // Growth happens at the room's foot, just below the status line, so what lies below moves
    // down.
    fit->GrowWindowWhenShort(&window, room.bottom() + 1);
    return fit;
}
