// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QString>

#include <gtest/gtest.h>

namespace shownwhole {

// Why a label does not show its whole text where a user sees it: cut at its own edge, or
// placed past the edge of what holds it; "" when it shows it all.
inline QString whyNotWhole(const QLabel* label)
{
    if (!label->isVisible())
        return QStringLiteral("hidden");
    const QRect inside = label->contentsRect();
    const QString text = label->text();
    if (label->wordWrap()) {
        const QRect drawn = label->fontMetrics().boundingRect(QRect(0, 0, inside.width(), 100000), Qt::TextWordWrap, text);
        if (drawn.width() > inside.width())
            return QStringLiteral("a word is %1 px wide in %2 px").arg(drawn.width()).arg(inside.width());
        if (drawn.height() > inside.height())
            return QStringLiteral("the lines take %1 px of %2 px").arg(drawn.height()).arg(inside.height());
    } else if (label->fontMetrics().horizontalAdvance(text) > inside.width()) {
        return QStringLiteral("one line of %1 px in %2 px").arg(label->fontMetrics().horizontalAdvance(text)).arg(inside.width());
    }
    for (const QWidget* w = label; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        const QRect mine = label->rect().translated(label->mapTo(w->parentWidget(), QPoint(0, 0)));
        if (!w->parentWidget()->rect().contains(mine))
            return QStringLiteral("past the edge of %1").arg(w->parentWidget()->objectName());
    }
    return {};
}

// Why a status line grown over several lines takes something from the pages above it: it lies
// over the tab control, or the log's panel reaches past the control's foot, or the log's last
// line is not in view; "" when the pages keep all of theirs.
inline QString whyPagesCovered(const QLabel* status, const QWidget* tabs, const QPlainTextEdit* log)
{
    if (status->geometry().intersects(tabs->geometry()))
        return QStringLiteral("the status (%1 px down from %2) lies over the pages (down to %3)")
            .arg(status->geometry().height())
            .arg(status->geometry().top())
            .arg(tabs->geometry().bottom());
    const QRect logInWindow(log->mapTo(log->window(), QPoint(0, 0)), log->size());
    if (logInWindow.bottom() > tabs->geometry().bottom())
        return QStringLiteral("the log reaches %1 px, past the pages' foot at %2").arg(logInWindow.bottom()).arg(tabs->geometry().bottom());
    if (log->isVisible() && !log->document()->isEmpty()) {
        const QScrollBar* bar = log->verticalScrollBar();
        if (bar->value() != bar->maximum())
            return QStringLiteral("the log is scrolled to %1 of %2: its last line is out of view").arg(bar->value()).arg(bar->maximum());
    }
    return {};
}

}  // namespace shownwhole

#define EXPECT_SHOWN_WHOLE(label) \
    EXPECT_EQ(shownwhole::whyNotWhole(label).toStdString(), std::string()) << (label)->text().toStdString()

#define EXPECT_PAGES_NOT_COVERED(status, tabs, log) \
    EXPECT_EQ(shownwhole::whyPagesCovered(status, tabs, log).toStdString(), std::string()) << (status)->text().toStdString()
