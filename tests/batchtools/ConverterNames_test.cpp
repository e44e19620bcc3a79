// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/ConverterNames.h"

#include "batchtools/BatchToolRules.h"
#include "batchtools/BatchToolWindow.h"
#include "commands/Templates.h"
#include "components/cGrid.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/ItemRow.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/Printers.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using ConverterNames::RowFacts;

// The fixed "now" that every placeholder for date, time or year expands from: 5 March 2024,
// 14:05:09.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 5, 9));
// The target format texts. The extension placeholders take the lowercased code before " -", so
// kAcm gives "acm" even though its pattern is *.wav.
const QString kMp3 = QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)");
const QString kWav = QStringLiteral("WAV - Waveform Audio Format (*.wav)");
const QString kAcm = QStringLiteral("ACM - Waveform ACM Codecs (*.wav)");

// "[file_name]" comes from the source path, with its extension and every other dot removed:
// "live.take.01.wav" gives "livetake01", and "track", which has no dot, gives nothing.
// "[source_extension]" comes from the item name and is lowercased ("Song.WAV" gives "wav").
// "[123]" is the row number. Date and time separators become "-".
TEST(ConverterNames, OutputNames)
{
    struct Case {
        const char* tmpl;
        long row;
        const char* source;
        const char* item;
        QString target;
        const char* dateFormat;
        const char* expected;
    };
    // Each entry holds the template, row, source path, item name, target format, date format and
    // expected name.
    const Case cases[] = {
        {"[file_name].[dest_extension]", 1, "/Music/live.take.wav", "live.take.wav", kMp3, "dd.MM.yyyy", "livetake.mp3"},
        {"[file_name]_[123].[source_extension].[dest_extension]", 3, "/Music/Song.WAV", "Song.WAV", kWav, "dd.MM.yyyy",
         "Song_3.wav.wav"},
        {"[file_name].[dest_extension]", 1, "/Music/track", "track", kMp3, "dd.MM.yyyy", ".mp3"},
        {"[file_name].[dest_extension]", 1, "/Music/live.take.01.wav", "x", kMp3, "dd.MM.yyyy", "livetake01.mp3"},
        {"fixed.mp3", 7, "/a/b.wav", "b.wav", kMp3, "dd.MM.yyyy", "fixed.mp3"},
        {"[123]", 12, "/a/b.wav", "b.wav", kMp3, "dd.MM.yyyy", "12"},
        {"[file_name].[convert_extension]", 1, "/a/b.wav", "b.wav", kAcm, "dd.MM.yyyy", "b.acm"},
        // A target without " -" leaves both extension placeholders.
        {"[file_name].[dest_extension][convert_extension]", 1, "/a/b.wav", "b.wav", QStringLiteral("MP3"),
         "dd.MM.yyyy", "b.[dest_extension][convert_extension]"},
        // Other capitals are no placeholder.
        {"[FILE_NAME].[Dest_Extension]", 1, "/a/b.wav", "b.wav", kMp3, "dd.MM.yyyy", "[FILE_NAME].[Dest_Extension]"},
        {"[item_name] [time] [date]", 1, "/a/b.wav", "Intro", kMp3, "dd/MM/yyyy", "Intro 14-05-09 05-03-2024"},
        {"[source_extension]", 1, "/a/b.wav", "no extension", kMp3, "dd.MM.yyyy", ""},
        // "[item_name]" comes last, so its text keeps a placeholder; "[file_name]" comes first.
        {"[item_name]", 1, "/a/b.wav", "Take [date]", kMp3, "dd.MM.yyyy", "Take [date]"},
        {"[file_name]", 1, "/a/Take[date].wav", "x", kMp3, "dd.MM.yyyy", "Take05.03.2024"},
        // A "/" from a value cannot make a folder; the template's own "/" stays.
        {"[item_name].[dest_extension]", 1, "/a/b.wav", "AC/DC", kMp3, "dd.MM.yyyy", "AC-DC.mp3"},
        {"[item_name]", 1, "/a/b.wav", "../../etc/x", kMp3, "dd.MM.yyyy", "..-..-etc-x"},
        {"[source_extension]", 1, "/a/b.wav", "a.b/c", kMp3, "dd.MM.yyyy", "b-c"},
        {"sub/[file_name].mp3", 1, "/a/b.wav", "b.wav", kMp3, "dd.MM.yyyy", "sub/b.mp3"},
    };
    for (const Case& c : cases) {
        // The range is left empty because no template here uses it.
        const RowFacts facts{c.row, QString::fromUtf8(c.source), QString::fromUtf8(c.item), {}};
        // On a mismatch the message names the template and the item, to show which row of the
        // table failed.
        EXPECT_EQ(ConverterNames::ExpandFileNameTemplate(QString::fromUtf8(c.tmpl), facts, c.target, kNow,
                                                         QString::fromUtf8(c.dateFormat)),
                  QString::fromUtf8(c.expected))
            << c.tmpl << " / " << c.item;
    }
}

// Tag texts expand placeholders only in these exact capitals. Unlike file names, the date and time
// keep the separators their formats give.
TEST(ConverterNames, TagTexts)
{
    // Sets the globals that "[PROG_NAME]" and "[PROG_VERSION]" read.
    g_sAppName = QStringLiteral("Quillmere");
    g_sAppVersion = QStringLiteral("1.2");
    // The item name itself carries "[YEAR]", to show what order the placeholders expand in.
    const RowFacts row1{1, QStringLiteral("/Music/live.take.wav"), QStringLiteral("Live [YEAR]"),
                        QStringLiteral("00:00:30 - 00:01:15")};
    const RowFacts row3{3, QStringLiteral("/Music/b.mp3"), QStringLiteral("B"), QString()};
    struct Case {
        const char* text;
        const RowFacts* row;
        const char* expected;
    };
    const Case cases[] = {
        {"[TRACK_NUM]", &row1, "1"},  // the first row gives 1
        {"Track [TRACK_NUM]", &row3, "Track 3"},
        {"[DATE] [TIME]", &row1, "05/03/2024 14:05:09"},  // the tag date keeps its separators
        {"[PROG_NAME] [PROG_VERSION] [YEAR]", &row1, "Quillmere 1.2 2024"},
        {"[SOURCE_NAME]|[RANGE]", &row1, "live.take.wav|00:00:30 - 00:01:15"},
        // "[YEAR]" comes after "[ITEM_NAME]", so it expands inside the item name too.
        {"[ITEM_NAME]", &row1, "Live 2024"},
        {"[track_num] [Year]", &row1, "[track_num] [Year]"},
        {"", &row1, ""},
    };
    // The date format "dd/MM/yyyy" and time format "HH:mm:ss" are passed straight through to the
    // expansion.
    for (const Case& c : cases)
        EXPECT_EQ(ConverterNames::CreateID3TagsString(QString::fromUtf8(c.text), *c.row, kNow,
                                                      QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss")),
                  QString::fromUtf8(c.expected))
            << c.text;
}

// Reads one grid row into RowFacts and TagCells, then hands the tags to a converter through an
// expander.
TEST(ConverterNames, RowCellsAndTagHandOver)
{
    cGrid grid;
    // InitGrid creates the keyed columns that ColumnIndex looks up below.
    BatchToolWindow::InitGrid(&grid);
    const auto set = [&](long row, const QString& key, const QString& text) {
        grid.Cell(row, grid.ColumnIndex(key)).Text(text);
    };
    set(1, COL_FILE, QStringLiteral("/m/one.wav"));
    set(1, ItemRow::COL_ITEM_NAME, QStringLiteral("One"));
    set(1, ItemRow::COL_RANGE, QStringLiteral("All"));
    const QString keys[] = {COL_TAG_ALBUM, COL_TAG_ARTIST, COL_TAG_COMMENT, COL_TAG_GEN,
                            COL_TAG_TITLE, COL_TAG_TRACK,  COL_TAG_YEAR};
    // Each tag cell gets its own key plus "[TRACK_NUM]". A value that lands in the wrong tag
    // therefore shows in the expectations, and row 1 expands the placeholder to "1".
    for (const QString& k : keys)
        set(1, k, k + QStringLiteral(" [TRACK_NUM]"));

    const RowFacts f = ConverterNames::FactsOfRow(grid, 1);
    EXPECT_EQ(f.sourcePath, QStringLiteral("/m/one.wav"));
    EXPECT_EQ(f.itemName, QStringLiteral("One"));
    EXPECT_EQ(f.range, QStringLiteral("All"));
    // Row 2 was never written, so it gives no tag cells at all.
    EXPECT_FALSE(ConverterNames::TagCellsOfRow(grid, 2).has_value());

    FakeConverter conv;
    // A title set before the hand-over. The expectation below shows that the row's title replaces
    // it.
    conv.TagTitle(QStringLiteral("kept"));
    const std::optional<ConverterNames::TagCells> cells = ConverterNames::TagCellsOfRow(grid, 1);
    ASSERT_TRUE(cells.has_value());
    // Every tag text passes through this expander before it reaches the converter.
    ConverterNames::HandOverTags(conv, *cells, [&](const QString& t) {
        return ConverterNames::CreateID3TagsString(t, f, kNow, QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm"));
    });
    EXPECT_EQ(conv.album, QStringLiteral("COL_TAG_ALBUM 1"));
    EXPECT_EQ(conv.artist, QStringLiteral("COL_TAG_ARTIST 1"));
    EXPECT_EQ(conv.comment, QStringLiteral("COL_TAG_COMMENT 1"));
    EXPECT_EQ(conv.genre, QStringLiteral("COL_TAG_GEN 1"));
    EXPECT_EQ(conv.title, QStringLiteral("COL_TAG_TITLE 1"));
    EXPECT_EQ(conv.track, QStringLiteral("COL_TAG_TRACK 1"));
    EXPECT_EQ(conv.year, QStringLiteral("COL_TAG_YEAR 1"));
}

// The key is the lowercased code before " -". A text without it, or an empty text, gives none.
TEST(ConverterNames, TargetKeys)
{
    EXPECT_EQ(ConverterNames::TargetKey(kAcm), QStringLiteral("acm"));
    EXPECT_EQ(ConverterNames::TargetKey(QStringLiteral("WMA - Windows Media Audio files (*.wma)")), QStringLiteral("wma"));
    EXPECT_EQ(ConverterNames::TargetKey(QStringLiteral("OGG")), std::nullopt);
    EXPECT_EQ(ConverterNames::TargetKey(QString()), std::nullopt);
}

// Under a desktop whose short date carries direction marks (the Arabic ones put U+200F after the
// day and the month), a date in a file name holds only what a user can type back, and a date
// in a cell reads in its own order, as under any other desktop.
TEST(ConverterNames, DatesOfEveryDesktopInNamesAndCells)
{
    // The fixed moment every name and cell in the table below is made from.
    const QDateTime at(QDate(2026, 11, 10), QTime(5, 24, 1));
    struct Case {
        QLocale locale;
        const char* joined;     // "Joined_File-[date]-[time].[dest_extension]"
        const char* converted;  // "[file_name] [date].[dest_extension]"
        const char* stamped;    // the speech window's time-stamped name
        const char* cell;       // a "Created" cell, with the time as "HH:mm:ss"
    };
    const Case cases[] = {
        {QLocale(QLocale::Arabic, QLocale::Egypt), "Joined_File-10-11-2026-05-24-01.wav", "b 10-11-2026.mp3",
         "05-24-01_10-11-2026.mp3", "10/11/2026 05:24:01"},
        {QLocale(QLocale::Arabic, QLocale::SaudiArabia), "Joined_File-10-11-2026-05-24-01.wav", "b 10-11-2026.mp3",
         "05-24-01_10-11-2026.mp3", "10/11/2026 05:24:01"},
        {QLocale(QLocale::Persian, QLocale::Iran), "Joined_File-2026-11-10-05-24-01.wav", "b 2026-11-10.mp3",
         "05-24-01_2026-11-10.mp3", "2026/11/10 05:24:01"},
        {QLocale(QLocale::Hebrew, QLocale::Israel), "Joined_File-10.11.2026-05-24-01.wav", "b 10.11.2026.mp3",
         "05-24-01_10.11.2026.mp3", "10.11.2026 05:24:01"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Joined_File-11-10-26-05-24-01.wav", "b 11-10-26.mp3",
         "05-24-01_11-10-26.mp3", "11/10/26 05:24:01"},
        {QLocale(QLocale::German, QLocale::Germany), "Joined_File-10.11.26-05-24-01.wav", "b 10.11.26.mp3",
         "05-24-01_10.11.26.mp3", "10.11.26 05:24:01"},
    };
    // A text counts as typable only if it has no format characters (such as U+200F), no whitespace
    // other than a plain space, and no characters that cannot be printed.
    const auto typable = [](const QString& text) {
        for (const QChar c : text)
            if (c.category() == QChar::Other_Format || (c.isSpace() && c != u' ') || !c.isPrint())
                return false;
        return true;
    };
    bool marked = false;
    for (const Case& c : cases) {
        // The locale's own short date format is used, not the running system's.
        const QString format = c.locale.dateFormat(QLocale::ShortFormat);
        SCOPED_TRACE(c.locale.name().toStdString() + " " + format.toStdString());
        // Records whether at least one locale in the table puts U+200F in its format, so the check
        // at the end can confirm the marks case was exercised.
        marked = marked || format.contains(QChar(0x200F));
        // The slashes of "10/11/2026" become "-" in names, while dots and the locale's own order
        // are kept.
        const QString joined = BatchTool::ExpandJoinedFileName(QStringLiteral("Joined_File-[date]-[time].[dest_extension]"),
                                                               kWav, at, format);
        const RowFacts facts{1, QStringLiteral("/a/b.wav"), QStringLiteral("b.wav"), {}};
        const QString converted =
            ConverterNames::ExpandFileNameTemplate(QStringLiteral("[file_name] [date].[dest_extension]"), facts, kMp3, at, format);
        const QString stamped = Templates::TimeStampedFileName(at, format, QStringLiteral("mp3"));
        // The cell text is made while this clock, built with the locale's date format and
        // "HH:mm:ss", is alive.
        FakeClock clock(at, format, QStringLiteral("HH:mm:ss"));
        const QString cell = cGridModel::ValueText(at);
        EXPECT_EQ(joined, QString::fromUtf8(c.joined));
        EXPECT_EQ(converted, QString::fromUtf8(c.converted));
        EXPECT_EQ(stamped, QString::fromUtf8(c.stamped));
        EXPECT_EQ(cell, QString::fromUtf8(c.cell));
        // Each of the four texts must be free of direction marks and other characters a user could
        // not type back.
        for (const QString& text : {joined, converted, stamped, cell})
            EXPECT_TRUE(typable(text)) << text.toStdString();
    }
    // Else the table no longer holds a desktop with marks and shows nothing.
    EXPECT_TRUE(marked);
}

}  // namespace
