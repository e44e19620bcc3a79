// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cGrid.h"
#include "components/cImageList.h"
#include "itemsgrid/GridColumns.h"
#include "itemsgrid/ItemRow.h"
#include "tests/itemsgrid/CreatedCells.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

TEST(ItemRow, NineteenColumnsInTheirOrder)
{
    cImageList images;
    cGrid g;
    SetItemGridColumns(g, &images);
    ASSERT_EQ(g.Columns(), 19);
    EXPECT_EQ(g.RowHeight(), 24);
    EXPECT_EQ(g.model().ImageList(), &images);
    EXPECT_EQ(g.ColumnIndex(COL_FILE), 8);
    EXPECT_EQ(g.ColumnIndex(COL_TAG_YEAR), 17);
    EXPECT_EQ(g.ColumnIndex(COL_TAG_TRACK), 19);
    EXPECT_EQ(g.ColumnIndex(ItemRow::COL_TIME), 5);
    EXPECT_EQ(g.model().headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Time-Length"));
    QStringList shown;
    for (int c = 0; c < 19; ++c)
        if (!g.isColumnHidden(c))
            shown.append(g.model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_EQ(shown, (QStringList{"Inc", "Type", "Item Name", "Range"}));
    EXPECT_EQ(g.columnWidth(2), 200);
    EXPECT_TRUE(g.GridLines());
    EXPECT_TRUE(g.HotTrack());
}

TEST(ItemRow, MarkIsTheIconOfTheIncCell)
{
    cGrid g;
    SetItemGridColumns(g, nullptr);
    const long inc = g.ColumnIndex(ItemRow::COL_INC);
    g.SetCell(g.Rows() + 1, inc, std::nullopt, 0x40020, ItemRow::kMarked);
    ASSERT_EQ(g.Rows(), 1);
    EXPECT_TRUE(ItemRow::IsMarked(g, 1));
    g.SetCell(g.Rows() + 1, inc, std::nullopt, 0x40020, ItemRow::kUnmarked);
    g.SetCell(g.Rows() + 1, g.ColumnIndex(ItemRow::COL_ITEM_NAME), QVariant(QStringLiteral("never marked")));
    g.SetCell(4, inc, std::nullopt, 0x40020, 3);
    EXPECT_FALSE(ItemRow::IsMarked(g, 2));
    EXPECT_FALSE(ItemRow::IsMarked(g, 3));
    EXPECT_FALSE(ItemRow::IsMarked(g, 4));
    EXPECT_FALSE(ItemRow::IsMarked(g, 5));
}

TEST(ItemRow, InformationGrid)
{
    cGrid g;
    SetInfoGridColumns(g);
    EXPECT_EQ(g.Columns(), 2);
    EXPECT_EQ(g.RowHeight(), 20);
    EXPECT_EQ(g.ColumnIndex(QStringLiteral("Name")), 1);
    EXPECT_EQ(g.ColumnIndex(QStringLiteral("Value")), 2);
    EXPECT_EQ(g.columnWidth(0), 70);
    // At least the designed width, and wide enough for a creation time in the desktop's formats.
    EXPECT_GE(g.columnWidth(1), 130);
    const int width = g.columnWidth(1);
    g.FitColumnToText(2, cGridModel::ValueText(QDateTime(QDate(2027, 11, 30), QTime(23, 59, 59))));
    EXPECT_EQ(g.columnWidth(1), width);
    EXPECT_FALSE(g.HotTrack());
}

// At its default width the "Created" column shows every date and time whole in the desktop's
// short formats, plain and in the bold of the row that plays, whatever the desktop's language;
// a width that already holds them is left as designed.
TEST(ItemRow, TheCreatedColumnHoldsEveryDateAndTimeOfTheDesktopsFormats)
{
    for (const char* name : createdcells::kLanguages) {
        SCOPED_TRACE(name);
        const auto clock = createdcells::desktopClock(name);
        cGrid g;
        SetItemGridColumns(g, nullptr);
        const long created = g.ColumnIndex(ItemRow::COL_CREATED);
        g.setColumnHidden(int(created - 1), false);
        EXPECT_GE(g.columnWidth(int(created - 1)), 140);
        long row = 0;
        for (const QDateTime& at : createdcells::sampleTimes())
            g.SetCell(++row, created, QVariant(at));
        QFont bold = g.model().DefaultFont();
        bold.setBold(true);
        g.Cell(row, created).Font(bold);
        for (long r = 1; r <= row; ++r)
            EXPECT_EQ(createdcells::cutOff(g, r, created), 0) << g.model().Text(r, created).toStdString();
        // QM_SCREENSHOT_CREATED names a folder for a picture of the column in each language.
        const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_CREATED");
        if (!pictures.isEmpty()) {
            g.resize(g.horizontalHeader()->length() + 4, 400);
            g.scrollToBottom();
            g.show();
            QCoreApplication::processEvents();
            g.grab().save(QDir(pictures).filePath(QLatin1String(name) + QStringLiteral(".png")));
        }
    }
}

// One rule says what a row hands a task, what the grid's "Range" text shows and what the totals
// count: a cut the text calls not valid is never a whole file or a start at 0.
TEST(ItemRow, TheCutOfARowIsWhatItsRangeTextShows)
{
    struct Case {
        const char* all;
        const char* start;
        const char* length;
        const char* time;  // the "Time" cell: the file's length as the grid shows it
        bool valid;
        long start_;
        long length_;
        const char* shown;  // the "Range" text of the same cells; "" for a whole file
    };
    const Case cases[] = {
        {"1", "12", "30", "00:01:00", true, -1, -1, ""},
        {"0", "12", "30", "00:01:00", true, 12, 30, "00:00:12 - 00:00:42"},
        {"", "12", "30", "00:01:00", true, 12, 30, "00:00:12 - 00:00:42"},
        {" 1", "12", "30", "00:01:00", true, 12, 30, "00:00:12 - 00:00:42"},
        {"0", "0", "5", "00:00:00", true, 0, 5, "00:00:00 - 00:00:05"},
        // Halves round to even, start and end alike, and the length is what lies between.
        {"0", "1.5", "2.5", "00:01:00", true, 2, 2, "00:00:02 - 00:00:04"},
        // A length unknown ("Time" unreadable) leaves the start to the task.
        {"0", "500", "5", "soon", true, 500, 5, "00:08:20 - 00:08:25"},
        // No number, below 0, or past what a time text holds: not valid, never "from the start".
        {"0", "abc", "30", "00:01:00", false, -1, -1, "Not valid: start abc, length 30"},
        {"0", "12", "", "00:01:00", false, -1, -1, "Not valid: start 12, length "},
        {"0", "", "", "00:01:00", false, -1, -1, "Not valid: start , length "},
        {"0", "1.5", "2,5", "00:01:00", false, -1, -1, "Not valid: start 1.5, length 2,5"},
        {"0", "-5", "10", "00:01:00", false, -1, -1, "Not valid: start -5, length 10"},
        {"0", "1", "2147483647", "00:01:00", false, -1, -1, "Not valid: start 1, length 2147483647"},
        // Starts at or past the end of the file as the grid shows its length.
        {"0", "60", "5", "00:01:00", false, 60, 5, "Not valid: start 60, length 5"},
        {"0", "59", "5", "00:01:00", true, 59, 5, "00:00:59 - 00:01:04"},
        {"0", "89999", "1", "25:00:00", true, 89999, 1, "24:59:59 - 25:00:00"},
        {"0", "1", "1", "00:00:00", false, 1, 1, "Not valid: start 1, length 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.all) + "|" + c.start + "|" + c.length + "|" + c.time);
        cGrid g;
        SetItemGridColumns(g, nullptr);
        g.SetCell(1, g.ColumnIndex(COL_RANGE_ALL), QLatin1String(c.all));
        g.SetCell(1, g.ColumnIndex(COL_RANGE_START_TIME), QLatin1String(c.start));
        g.SetCell(1, g.ColumnIndex(COL_RANGE_LENGTH_TIME), QLatin1String(c.length));
        g.SetCell(1, g.ColumnIndex(ItemRow::COL_TIME), QLatin1String(c.time));
        const ItemRow::Cut cut = ItemRow::CutOfRow(g, 1);
        EXPECT_EQ(cut.valid, c.valid);
        if (c.valid || cut.pastTheEnd) {
            EXPECT_EQ(cut.start, c.start_);
            EXPECT_EQ(cut.length, c.length_);
        }
        if (*c.shown) {
            const std::optional<int64_t> seconds = ItemRow::TimeCellSeconds(QLatin1String(c.time));
            EXPECT_EQ(ItemRow::RangeText(QLatin1String(c.start), QLatin1String(c.length), seconds ? *seconds * 1000 : -1),
                      QLatin1String(c.shown));
        }
    }
}

TEST(ItemRow, ARowNotValidIsRefusedWithTheFileAndItsCells)
{
    cGrid g;
    SetItemGridColumns(g, nullptr);
    const auto set = [&](long row, const QString& key, const char* text) { g.SetCell(row, g.ColumnIndex(key), QLatin1String(text)); };
    for (long r : {1L, 2L}) {
        set(r, COL_RANGE_ALL, "0");
        set(r, ItemRow::COL_TIME, "00:00:03");
        set(r, COL_RANGE_LENGTH_TIME, "30");
    }
    set(1, COL_FILE, "/m/b.wav");
    set(1, COL_RANGE_START_TIME, "abc");
    set(2, COL_FILE, "/m/c.wav");
    set(2, COL_RANGE_START_TIME, "5");
    EXPECT_EQ(ItemRow::NotValidReason(g, 1),
              QStringLiteral("The range of the file '/m/b.wav' is not valid (start abc, length 30): mend it in the "
                             "item's properties."));
    EXPECT_EQ(ItemRow::NotValidReason(g, 2),
              QStringLiteral("The range of the file '/m/c.wav' starts past its end (start 5, length 30; the file "
                             "lasts 00:00:03): mend it in the item's properties."));
}

}  // namespace
