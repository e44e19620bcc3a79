// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class BatchToolWindow;
class QLabel;
class WindowGrowth;

// Keeps a status label readable whole. A text that fits the label's own place stays there as
// before; a longer one (a burn's refusal naming a drive, a file and the reason, say) is wrapped at
// the width of `room`, a place the window keeps for it, and takes as many lines of it as it needs,
// from the room's top down or from its bottom up; a text that fits again goes back. Widgets the
// room would cut through are hidden meanwhile (see HideWhileInRoom), and a widget whose foot lies
// in the room draws back from the lines, so nothing of it is covered (see ShrinkWhileInRoom). A
// text longer than all that can give makes the window taller (see GrowWindowWhenShort), never past
// the height of its screen: the lines that do not fit then are cut, the whole text in the label's
// tip. Widgets below a room that grows down may instead make way (see PushDownWhileInRoom). The
// text is the label's, however it is set. Lives as long as the label.
class StatusLineFit final : public QObject {
public:
    enum class Grow { Down, Up };
    // `room` in the label's parent's pixels.
    StatusLineFit(QLabel* label, const QRect& room, Grow grow);
    ~StatusLineFit() override;

    // Widgets that lie in the room: hidden while the label is there, shown again when it leaves.
    void HideWhileInRoom(const QList<QWidget*>& widgets);
    // A widget above the label's own place whose lower part lies in a room that grows up: while
    // the label takes lines of the room, the widget's foot moves up to stay as far above the
    // lines as it is above the label's own place (its top and width stay), and `layOutInside`
    // then lays out what it holds; it goes back when the label does. `heightKept`, when given,
    // is the height in pixels the widget keeps whatever the label needs (what it shows now, whole).
    void ShrinkWhileInRoom(QWidget* widget, std::function<void()> layOutInside, std::function<int()> heightKept = {});
    // Widgets of the label's parent just below a room that grows down: while the label's lines
    // reach past the room's foot, they move down as far (their sizes kept), so nothing of them is
    // hidden or covered, and the lines may reach as far below them as `foot` (the parent's pixels
    // as laid out) leaves free before the window grows. They go back when the label does. A
    // widget given again (or a new one) is taken at the place it has now; one that went is let go.
    void PushDownWhileInRoom(const QList<QWidget*>& widgets, int foot);
    // Where the room (with what ShrinkWhileInRoom gives) is too short for the text, the window
    // grows by the lines missing, at `line` (the window's pixels as first laid out; for a room
    // that grows up, its foot): what lies below the line moves down, what the line crosses grows
    // taller.
    // The window is given back its height when the text fits again. The room is then taken as it
    // is given, not cut at the edge of the label's parent.
    void GrowWindowWhenShort(QWidget* window, int line);
    // Widgets whose showing changes what ShrinkWhileInRoom keeps (the pages of a tab control): the
    // label is placed anew when one is shown.
    void RefitOnShowOf(const QList<QWidget*>& widgets);

    // Places a text set just now at once, before the label is next drawn.
    void refit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pushed {
        QPointer<QWidget> widget;
        QRect ownPlace;
    };
    struct Yielding {
        QPointer<QWidget> widget;
        QRect ownPlace;
        int gap = 0;  // between its foot and the label's own top
        std::function<void()> layOutInside;
        std::function<int()> heightKept;
    };

    bool fitsOwnPlace() const;
    void fit();
    void takeRoom();
    void leaveRoom();
    // Places the label (in the room or in its own place) and what yields to it, as things stand.
    void place(bool relayYielding);
    void placeInRoom(bool relayYielding);
    // The lines of the room the text takes, reaching past the room's foot where the window grows.
    QRect linesDown(const QRect& room, int needed) const;
    QRect linesUp(const QRect& room, int needed) const;
    int growthFor(int missing) const;
    void placeYielding(bool relayAlways);
    // How far below the pushed widgets the lines may reach before the window grows.
    int pushSlack() const;
    void placePushed(int by);
    // Gives the label the whole text as its tip while its lines are cut, its own tip after.
    void setLinesCut(bool cut);
    // A rectangle of the label's parent as laid out at first, where it is now the window has grown
    // (by what others asked: this fit's own growth follows from where it places the label).
    QRect placedNow(const QRect& laidOut) const;

    QLabel* m_label;
    QRect m_ownPlace;
    QRect m_room;
    Grow m_grow;
    Qt::Alignment m_ownAlignment;
    bool m_ownWrap = false;
    bool m_ownFill = false;
    QString m_ownTip;
    bool m_linesCut = false;  // where the window can grow no more; the text is then the label's tip
    QString m_placedText;
    bool m_inRoom = false;
    QList<QPointer<QWidget>> m_covered;
    QList<QPointer<QWidget>> m_hidden;  // of m_covered, those the room hid
    QList<QPointer<QWidget>> m_refitOnShow;
    QList<Yielding> m_yielding;
    QList<Pushed> m_pushed;
    int m_pushFoot = 0;
    QPointer<WindowGrowth> m_growth;
    int m_growthLine = 0;
};

// The status line of a CD tool window (the burners, the duplicator): a refusal naming the drive,
// a file and the reason takes the whole line and as many lines above it as the page shown keeps
// free (the log gives up all but a few of its lines, the settings none of their controls), and
// the window grows by what is still missing, below the status line. `covers`: what shares the
// status line.
StatusLineFit* FitLongStatus(BatchToolWindow& window, const QList<QWidget*>& covers);
