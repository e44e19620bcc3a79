// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The texts a widget's style draws when the widget paints: what the user reads, after any cut
// the style makes ("Master…ume"), rather than the text the widget holds.

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStringList>
#include <QWidget>

namespace drawntext {

class RecordingStyle final : public QProxyStyle {
public:
    RecordingStyle() : QProxyStyle(QApplication::style()->name()) {}
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        drawn << text;
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
    mutable QStringList drawn;
};

// The texts drawn by one paint of `widget` at its present size, in the order drawn. The widget
// goes back to the application's style afterwards.
inline QStringList drawnTexts(QWidget* widget)
{
    RecordingStyle style;
    widget->setStyle(&style);
    widget->grab();
    const QStringList drawn = style.drawn;
    widget->setStyle(nullptr);
    return drawn;
}

}  // namespace drawntext
