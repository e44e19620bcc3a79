// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

class cGrid;

// One item of an items list as a row of a grid. Every grid that holds items declares these
// nineteen columns with these keys in this order, because whole rows are copied between grids
// by column number; single cells are always found by key.
namespace ItemRow {

inline const QString COL_INC = QStringLiteral("Inc");
inline const QString COL_TYPE = QStringLiteral("Type");
inline const QString COL_ITEM_NAME = QStringLiteral("Item Name");
inline const QString COL_SIZE = QStringLiteral("Size");
inline const QString COL_TIME = QStringLiteral("Time");
inline const QString COL_CREATED = QStringLiteral("Created");
inline const QString COL_RANGE = QStringLiteral("Range");

// Icon indexes of the mark and type cells in the grid image list.
constexpr long kUnmarked = 0;
constexpr long kMarked = 1;
constexpr long kTypeAudio = 3;
constexpr long kTypeData = 4;

struct ColumnDef {
    const char* key;
    const char* header;
    int width;
    bool shown;
};

// The columns in the order they are added (column 1 first).
const std::array<ColumnDef, 19>& Columns();

// Whether the row takes part in tasks: its "Inc" cell carries icon 1. Anything else (0, no
// icon, no such row) is unmarked.
bool IsMarked(const cGrid& grid, long row);
// The mark picture a "Inc" cell is drawn with: ticked for 1, unticked for anything else, as the
// tasks read it. A list file may hold any number there (-1, 5): the cell keeps it, and the user
// sees the unticked box a click ticks.
long ShownMarkIcon(long stored);

// What a row hands a task, decided from its cells alone, so that the "Range" text, the totals
// and every task agree whatever the words: the whole file ("COL_RANGE_ALL" exactly "1": start and
// length -1), or a range of whole seconds. A start or length that is not a number or is below 0,
// an end past what a time text holds, a length of 0 once start and end are whole seconds, or a
// start at or past the end of the file (when its length is known: fileMs of 0 or more; a range
// that starts at 0 always has something to cut) is no range a task can cut: not valid.
struct Cut {
    bool valid = true;
    bool pastTheEnd = false;  // not valid only because the start lies at or past the file's end
    long start = -1;          // as the "Range" text shows it: start and end rounded half to even
    long length = -1;
};
Cut CutOfCells(const QString& allCell, const QString& startCell, const QString& lengthCell, int64_t fileMs = -1);
// The same for a grid row, judged against the file's length as FileMsOfRow gives it.
Cut CutOfRow(const cGrid& grid, long row);
// The seconds a task writes of a row, which the totals count: nothing for a row whose cut is not
// valid; a whole file's "Time"; a range's length, or, where the range runs past the end of the
// file, what lies between its start and that end (a 10 s file from 8 for 5 gives 2), in the
// seconds SecondsToNearest makes of it.
int64_t SecondsOfRow(const cGrid& grid, long row);
// Why a task refuses a row whose cut is not valid: the file and the cells as they stand.
QString NotValidReason(const cGrid& grid, long row);

// Seconds of a "Time" text, a duration whose hours may pass 23 ("25:00:01"); nothing when the
// text is not one.
std::optional<int64_t> TimeCellSeconds(const QString& text);

// A file's length in whole seconds, as every "Time" cell shows it and the totals count it: its
// length in ms (rounded up, as the probes give it) to the nearest second, halves to even. Every
// path that writes a "Time" cell (adding, loading a saved list, a finished recording) goes
// through it, so a file shows the same seconds however it came into a list.
long SecondsToNearest(int64_t ms);
// The value of a "Time" cell for a probed file: it reads as `text` (the duration text of
// SecondsToNearest(ms)) wherever the cell is read as text, and keeps the file's length in ms, which a
// row's copies carry with it to the task windows' grids.
struct TimeCell {
    QString text;
    int64_t ms = -1;
    bool operator==(const TimeCell&) const = default;
};
QVariant TimeCellValue(const QString& text, int64_t ms);
// The length of a row's file in ms: what the probe found where the "Time" cell keeps it, else the
// cell's seconds; -1 when neither is known. The ranges are judged against it: a start inside the
// last second of a file is a start inside the file, as the engine cuts it.
int64_t FileMsOfRow(const cGrid& grid, long row);

// The "Range" text of a ranged item from its start and length cells (whole seconds), as a list
// file holds them: "HH:MM:SS - HH:MM:SS" of the start and start plus length, or, for a cut that
// is not valid, "Not valid: start S, length L" with the cells as they are, so the user sees what
// to mend in the item's properties.
QString RangeText(const QString& startCell, const QString& lengthCell, int64_t fileMs = -1);

}  // namespace ItemRow

// The hidden key columns, named as the rest of the program spells them.
inline const QString COL_FILE = QStringLiteral("COL_FILE");
inline const QString COL_RANGE_ALL = QStringLiteral("COL_RANGE_ALL");
inline const QString COL_RANGE_START_TIME = QStringLiteral("COL_RANGE_START_TIME");
inline const QString COL_RANGE_LENGTH_TIME = QStringLiteral("COL_RANGE_LENGTH_TIME");
inline const QString COL_BYTES_SIZE = QStringLiteral("COL_BYTES_SIZE");
inline const QString COL_TAG_ALBUM = QStringLiteral("COL_TAG_ALBUM");
inline const QString COL_TAG_ARTIST = QStringLiteral("COL_TAG_ARTIST");
inline const QString COL_TAG_COMMENT = QStringLiteral("COL_TAG_COMMENT");
inline const QString COL_TAG_GEN = QStringLiteral("COL_TAG_GEN");
inline const QString COL_TAG_YEAR = QStringLiteral("COL_TAG_YEAR");
inline const QString COL_TAG_TITLE = QStringLiteral("COL_TAG_TITLE");
inline const QString COL_TAG_TRACK = QStringLiteral("COL_TAG_TRACK");
