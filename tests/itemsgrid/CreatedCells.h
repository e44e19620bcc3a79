// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Creation times in the desktop's formats of several languages, and how much of a grid cell's
// text the grid cuts off: shared by the tests of every grid that shows a "Created" column.

#include "components/cGrid.h"
#include "tests/support/FakeClock.h"

#include <QDateTime>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <memory>

namespace createdcells {

// Languages whose dates and times run long: a year first, words for the half day, other digits.
inline constexpr const char* kLanguages[] = {"en_US", "ar_EG", "ja_JP", "de_DE", "ko_KR", "fa_IR"};

// The desktop's short date and long time formats of `language` (without the time zone, which no
// cell shows), standing at the latest minute of a late day.
inline std::unique_ptr<FakeClock> desktopClock(const char* language)
{
    const QLocale locale{QLatin1String(language)};
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QLatin1Char('t'));
    return std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)), locale.dateFormat(QLocale::ShortFormat),
                                       time.simplified());
}

// Times to put in cells: a late day of every month, at midnight, before and after noon.
inline QList<QDateTime> sampleTimes()
{
    QList<QDateTime> times;
    for (int month = 1; month <= 12; ++month)
        for (const QTime at : {QTime(0, 0, 0), QTime(11, 59, 59), QTime(12, 0, 0), QTime(23, 59, 59)})
            times << QDateTime(QDate(2026, month, 20 + month % 9), at);
    return times;
}

// How many pixels of a cell's text the grid cuts off with "...": its text place (as the style
// lays out an item view's cell) less the margins the style draws the text within.
inline int cutOff(const cGrid& g, long row, long col)
{
    const QModelIndex index = g.model().index(int(row - 1), int(col - 1));
    QStyleOptionViewItem option;
    option.initFrom(&g);
    option.rect = g.visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = g.model().data(index, Qt::DisplayRole).toString();
    option.font = g.model().data(index, Qt::FontRole).value<QFont>();
    option.fontMetrics = QFontMetrics(option.font);
    const QRect textPlace = g.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &g);
    const int margin = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
    return std::max(0, option.fontMetrics.horizontalAdvance(option.text) - (textPlace.width() - 2 * margin));
}

}  // namespace createdcells
