// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "itemsgrid/ItemRow.h"

#include "components/AudioJob.h"
#include "components/cGrid.h"
#include "foundation/VbNumbers.h"
#include "foundation/mdlFunctions.h"

#include <QMetaType>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ItemRow {

// Column numbers come from this order, and the keys are what ColumnIndex looks up; a header can
// differ from its key, as the key Time is headed Time-Length.
const std::array<ColumnDef, 19>& Columns()
{
    static const std::array<ColumnDef, 19> columns{{
        {"Inc", "Inc", 26, true},
        {"Type", "Type", 40, true},
        {"Item Name", "Item Name", 200, true},
        {"Size", "Size", 80, false},
        {"Time", "Time-Length", 80, false},
        {"Created", "Created", 140, false},
        {"Range", "Range", 120, true},
        {"COL_FILE", "COL_FILE", -1, false},
        {"COL_RANGE_ALL", "COL_RANGE_ALL", -1, false},
        {"COL_RANGE_START_TIME", "COL_RANGE_START_TIME", -1, false},
        {"COL_RANGE_LENGTH_TIME", "COL_RANGE_LENGTH_TIME", -1, false},
        {"COL_BYTES_SIZE", "COL_BYTES_SIZE", -1, false},
        {"COL_TAG_ALBUM", "COL_TAG_ALBUM", -1, false},
        {"COL_TAG_ARTIST", "COL_TAG_ARTIST", -1, false},
        {"COL_TAG_COMMENT", "COL_TAG_COMMENT", -1, false},
        {"COL_TAG_GEN", "COL_TAG_GEN", -1, false},
        {"COL_TAG_YEAR", "COL_TAG_YEAR", -1, false},
        {"COL_TAG_TITLE", "COL_TAG_TITLE", -1, false},
        {"COL_TAG_TRACK", "COL_TAG_TRACK", -1, false},
    }};
    return columns;
}

bool IsMarked(const cGrid& grid, long row)
{
    const long col = grid.ColumnIndex(COL_INC);
    // False for a grid with no Inc column, for a row outside 1..Rows, or for any icon other than
    // exactly kMarked.
    return col > 0 && row >= 1 && row <= grid.Rows() && grid.model().Icon(row, col) == kMarked;
}

// A stored 1 draws 1; a stored 0, -1 or 5 draws 0, while the cell itself keeps its number.
long ShownMarkIcon(long stored) { return stored == kMarked ? kMarked : kUnmarked; }

namespace {

const QString kNotValid = QStringLiteral("Not valid: start ");

// The cell's number; nothing for a text that is not one (the empty text included), which Val
// would read as 0.
std::optional<double> number(const QString& cell)
{
    bool ok = false;
    const double v = cell.trimmed().toDouble(&ok);
    // The text is trimmed first, so " 12 " reads 12, and a parse that yields infinity or NaN
    // counts as no number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString cellText(const cGrid& grid, long row, const QString& key)
{
    const long col = grid.ColumnIndex(key);
    return col > 0 ? grid.model().Text(row, col) : QString();
}

}  // namespace

int64_t FileMsOfRow(const cGrid& grid, long row)
{
    const long col = grid.ColumnIndex(COL_TIME);
    if (col <= 0)
        return -1;
    const QVariant value = grid.model().Value(row, col);
    // A TimeCell with a known ms wins; a plain text cell, or one with ms -1, falls back to its
    // seconds, so "0:01:05" gives 65000.
    if (value.metaType() == QMetaType::fromType<TimeCell>()) {
        const TimeCell time = value.value<TimeCell>();
        if (time.ms >= 0)
            return time.ms;
    }
    const std::optional<int64_t> seconds = TimeCellSeconds(grid.model().Text(row, col));
    // The bound check keeps seconds * 1000 from overflowing; such a text counts as unknown (-1).
    return seconds && *seconds <= INT64_MAX / 1000 ? *seconds * 1000 : -1;
}

Cut CutOfCells(const QString& allCell, const QString& startCell, const QString& lengthCell, int64_t fileMs)
{
    Cut cut;
    // A whole-file row returns the default cut: valid, with start and length -1, which
    // SecondsOfRow reads as the file's Time.
    if (allCell == QLatin1String("1"))
        return cut;
    const std::optional<double> start = number(startCell);
    const std::optional<double> length = number(lengthCell);
    const double end = start && length ? *start + *length : 0.0;
    const bool cuttable = start && length && std::isfinite(end) && *start >= 0 && *length >= 0 &&
                          end <= std::numeric_limits<int32_t>::max();
    if (!cuttable) {
        cut.valid = false;
        return cut;
    }
    cut.start = CLng(*start);
    // Length is the rounded end minus the rounded start, not the rounded length: start 2.5 and
    // length 3 give end 5.5, so start 2 and end 6 give length 4, and the Range text shows 2 to 6.
    cut.length = CLng(end) - cut.start;
    // What the tasks cut: a range of no length (as the item window never makes) holds no audio.
    if (!components::RangeIsValid(cut.start, cut.length)) {
        cut.valid = false;
        return cut;
    }
    // The tasks refuse a start at or past the end of what the file holds.
    if (fileMs >= 0 && cut.start > 0 && int64_t(cut.start) * 1000 >= fileMs) {
        cut.valid = false;
        cut.pastTheEnd = true;
    }
    return cut;
}

Cut CutOfRow(const cGrid& grid, long row)
{
    return CutOfCells(cellText(grid, row, COL_RANGE_ALL), cellText(grid, row, COL_RANGE_START_TIME),
                      cellText(grid, row, COL_RANGE_LENGTH_TIME), FileMsOfRow(grid, row));
}

int64_t SecondsOfRow(const cGrid& grid, long row)
{
    // The file length is read once here and used both to judge the cut and to clip it.
    const int64_t fileMs = FileMsOfRow(grid, row);
    const Cut cut = CutOfCells(cellText(grid, row, COL_RANGE_ALL), cellText(grid, row, COL_RANGE_START_TIME),
                               cellText(grid, row, COL_RANGE_LENGTH_TIME), fileMs);
    if (!cut.valid)
        return 0;
    // Only the whole-file cut has a negative length here; its seconds come from the Time text, or
    // 0 when that text is not a duration.
    if (cut.length < 0)
        return TimeCellSeconds(cellText(grid, row, COL_TIME)).value_or(0);
    // The join, like the engine's every cut, stops at the end of the file.
    if (fileMs >= 0) {
        // With fileMs 10000, start 8 and length 5, rest is 2000, under 5000, so the row counts 2
        // seconds.
        const int64_t rest = fileMs - int64_t(cut.start) * 1000;
        if (rest < int64_t(cut.length) * 1000)
            return SecondsToNearest(std::max<int64_t>(rest, 0));
    }
    return cut.length;
}

QString NotValidReason(const cGrid& grid, long row)
{
    const QString file = QLatin1Char('\'') + cellText(grid, row, COL_FILE) + QLatin1Char('\'');
    const QString cells = QStringLiteral("start ") + cellText(grid, row, COL_RANGE_START_TIME) +
                          QStringLiteral(", length ") + cellText(grid, row, COL_RANGE_LENGTH_TIME);
    const Cut cut = CutOfRow(grid, row);
    // The past-the-end wording adds the Time text; every other invalid cut gets the general
    // wording, with the cells as typed.
    if (cut.pastTheEnd)
        return QStringLiteral("The range of the file ") + file + QStringLiteral(" starts past its end (") + cells +
               QStringLiteral("; the file lasts ") + cellText(grid, row, COL_TIME).trimmed() +
               QStringLiteral("): mend it in the item's properties.");
    return QStringLiteral("The range of the file ") + file + QStringLiteral(" is not valid (") + cells +
           QStringLiteral("): mend it in the item's properties.");
}

long SecondsToNearest(int64_t ms)
{
    // Zero or negative ms gives 0; 2500 gives 2 and 3500 gives 4 (halves to even), while 2501
    // gives 3.
    return ms <= 0 ? 0 : long(RoundHalfEven(double(ms) / 1000.0));
}

QVariant TimeCellValue(const QString& text, int64_t ms)
{
    // Read as text (the grid's display, totals, templates, the item window), the cell is its text.
    static const bool converts =
        QMetaType::registerConverter<TimeCell, QString>([](const TimeCell& time) { return time.text; });
    Q_UNUSED(converts);
    return QVariant::fromValue(TimeCell{text, ms});
}

std::optional<int64_t> TimeCellSeconds(const QString& text)
{
    static const QRegularExpression hms(QStringLiteral("^\\s*(\\d{1,12}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = hms.match(text);
    if (m.hasMatch())
        return m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong();
    const int32_t seconds = TimeTextToSeconds(text);
    // Only a positive result of the fallback parse counts, so a text it reads as 0 gives nothing.
    if (seconds > 0)
        return seconds;
    return std::nullopt;
}

QString RangeText(const QString& startCell, const QString& lengthCell, int64_t fileMs)
{
    // The all cell is passed as "0" so the cells are always judged as a range, never as the whole
    // file.
    const Cut cut = CutOfCells(QStringLiteral("0"), startCell, lengthCell, fileMs);
    if (!cut.valid)
        return kNotValid + startCell + QStringLiteral(", length ") + lengthCell;
    return PadTimeText(FormatSecondsHMS(cut.start)) + QStringLiteral(" - ") +
           PadTimeText(FormatSecondsHMS(cut.start + cut.length));
}

}  // namespace ItemRow
