// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "itemsgrid/GridRows.h"

#include "components/cGrid.h"
#include "foundation/VbNumbers.h"
#include "foundation/mdlFunctions.h"
#include "itemsgrid/ItemRow.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <utility>

namespace GridRows {

namespace {

// The flags the mark cell is written with when every row is copied; cells copied any other way get
// 0.
constexpr long kCellFlags = 0x40020;

// The grid's own font, bold or not: a row that has played must look as it did before, and a
// fixed face and size would shrink or swap the type wherever the desktop's differs.
QFont rowFont(const cGrid& grid, bool bold)
{
    QFont font = grid.model().DefaultFont();
    font.setBold(bold);
    return font;
}

// A cell value read as a number; text that is not one counts as nothing.
int64_t wholeNumber(const QVariant& value)
{
    // An integer is taken as it stands; other text goes through Val and RoundHalfEven, and a NaN
    // or infinite result counts as 0, so a bad cell never spoils a total.
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (ok)
        return n;
    const double d = Val(value.toString());
    if (!std::isfinite(d))
        return 0;
    return static_cast<int64_t>(RoundHalfEven(d));
}

}  // namespace

long GetMarkedCount(const cGrid& grid)
{
    // Rows are numbered from 1, so an empty grid gives 0.
    long count = 0;
    for (long r = 1; r <= grid.Rows(); ++r)
        if (ItemRow::IsMarked(grid, r))
            ++count;
    return count;
}

bool IsAnyItemMarked(const cGrid& grid)
{
    // Stops at the first marked row rather than counting them all.
    for (long r = 1; r <= grid.Rows(); ++r)
        if (ItemRow::IsMarked(grid, r))
            return true;
    return false;
}

void MarkAllItems(cGrid& grid, bool bMark)
{
    const long icon = bMark ? ItemRow::kMarked : ItemRow::kUnmarked;
    const long col = grid.ColumnIndex(ItemRow::COL_INC);
    // Painting is off for the loop, so the grid redraws once and not once per row.
    grid.Redraw(false);
    for (long r = 1; r <= grid.Rows(); ++r)
        grid.Cell(r, col).Icon(icon);
    grid.Redraw(true);
}

void CopyGridRows(cGrid& source, cGrid& destination, bool bMarkedOnly, long* copied)
{
    // Reset before any return, so an empty source reports 0 copied.
    if (copied)
        *copied = 0;
    if (source.Rows() == 0)
        return;
    destination.Redraw(false);
    const long columns = source.Columns();
    // Icons are copied only when both grids use the same image list, which must not be null;
    // otherwise an icon index could point at the wrong picture.
    const bool sameIcons = source.model().ImageList() && source.model().ImageList() == destination.model().ImageList();
    auto copyCell = [&](long from, long to, long c) {
        const long icon = source.Cell(from, c).Icon();
        destination.SetCell(to, c, source.Cell(from, c).Value(), 0,
                            sameIcons && icon != cGridModel::kNoIcon ? std::optional<long>(icon) : std::nullopt);
    };
    long k = 0;
    // Marked rows are packed from row 1 with no gaps: if rows 1, 3 and 4 are marked, they land in
    // rows 1, 2 and 3 and copied is 3. The mark column itself is not written here.
    if (bMarkedOnly) {
        for (long i = 1; i <= source.Rows(); ++i) {
            if (!ItemRow::IsMarked(source, i))
                continue;
            ++k;
            for (long c = 2; c <= columns; ++c)
                copyCell(i, k, c);
            destination.CurrentRow(1);
        }
    } else {
        // Every row keeps its number, and its mark icon is written with kCellFlags before the
        // other columns from 2 on.
        const long destInc = destination.ColumnIndex(ItemRow::COL_INC);
        const long srcInc = source.ColumnIndex(ItemRow::COL_INC);
        for (long i = 1; i <= source.Rows(); ++i) {
            destination.SetCell(i, destInc, std::nullopt, kCellFlags, source.Cell(i, srcInc).Icon());
            for (long c = 2; c <= columns; ++c)
                copyCell(i, i, c);
            destination.CurrentRow(1);
            k = i;
        }
    }
    destination.Redraw(true);
    if (copied)
        *copied = k;
}

void ReplaceRow(cGrid& grid, long lMove)
{
    const long r = grid.CurrentRow();
    const long t = r + lMove;
    // Both rows must exist: with the current row 1 and lMove -1 the target is 0, and nothing
    // moves.
    if (r < 1 || r > grid.Rows() || t < 1 || t > grid.Rows())
        return;
    grid.Redraw(false);
    // Swaps the values and differing icons of each column from 2 on, so the whole item trades
    // places with the row lMove away.
    for (long c = 2; c <= grid.Columns(); ++c) {
        const QVariant a = grid.Cell(r, c).Value();
        grid.Cell(r, c).Value(grid.Cell(t, c).Value());
        grid.Cell(t, c).Value(a);
        // Only the type column carries an icon past the mark; it belongs to its item.
        const long ia = grid.Cell(r, c).Icon();
        const long it = grid.Cell(t, c).Icon();
        if (ia != it) {
            grid.Cell(r, c).Icon(it);
            grid.Cell(t, c).Icon(ia);
        }
    }
    // The mark is swapped as well, so it stays with its item.
    const long inc = grid.ColumnIndex(ItemRow::COL_INC);
    const long ma = grid.Cell(r, inc).Icon();
    grid.Cell(r, inc).Icon(grid.Cell(t, inc).Icon());
    grid.Cell(t, inc).Icon(ma);
    // The current row moves to t, so it follows the moved item.
    grid.CurrentRow(t);
    grid.Redraw(true);
}

void SetRowBold(cGrid& grid, long lRow, bool bBold)
{
    // A row number outside 1..Rows() is ignored.
    if (lRow < 1 || lRow > grid.Rows())
        return;
    const QFont font = rowFont(grid, bBold);
    for (long c = 1; c <= grid.Columns(); ++c)
        grid.Cell(lRow, c).Font(font);
}

void SetRowUnBold(cGrid& grid)
{
    // Every cell of every row gets the grid's plain default font, whichever row was bold.
    const QFont font = rowFont(grid, false);
    grid.Redraw(false);
    for (long r = 1; r <= grid.Rows(); ++r)
        for (long c = 1; c <= grid.Columns(); ++c)
            grid.Cell(r, c).Font(font);
    grid.Redraw(true);
}

int64_t SumOfRowSeconds(const cGrid& grid, bool bMarkedOnly)
{
    int64_t sum = 0;
    for (long r = 1; r <= grid.Rows(); ++r) {
        if (bMarkedOnly && !ItemRow::IsMarked(grid, r))
            continue;
        // What the tasks write of the row, by the rule every task cuts by.
        sum += ItemRow::SecondsOfRow(grid, r);
    }
    return sum;
}

int64_t TotalBytes(const cGrid& grid, bool bMarkedOnly)
{
    const long col = grid.ColumnIndex(COL_BYTES_SIZE);
    const cGridModel& m = grid.model();
    int64_t sum = 0;
    for (long r = 1; r <= grid.Rows(); ++r) {
        if (bMarkedOnly && !ItemRow::IsMarked(grid, r))
            continue;
        // Reads the model directly; a byte-size cell that is not a number adds 0.
        sum += wholeNumber(m.Value(r, col));
    }
    return sum;
}

// The total is a plain count of seconds, not a formatted time.
QString GetTotalTime(const cGrid& grid, bool bMarkedOnly) { return QString::number(SumOfRowSeconds(grid, bMarkedOnly)); }

QString GetTotalSize(const cGrid& grid, bool bMarkedOnly)
{
    const int64_t bytes = TotalBytes(grid, bMarkedOnly);
    // No bytes gives the bare "0" instead of FormatByteCount's text.
    return bytes == 0 ? QStringLiteral("0") : FormatByteCount(bytes);
}

}  // namespace GridRows
