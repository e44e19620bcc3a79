// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/itemslists/ItemsListFixtures.h"
#include "tests/support/ProcessorTime.h"

#include "foundation/mdlFileSystem.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <iostream>

namespace {

// Each test gets its own temporary folder, a FakeProbe and a grid from makeItemGrid. The list path
// and every source live inside that folder. The members are built in the order they are declared,
// so dir has to come before list: list's initialiser calls dir.filePath.
class ItemsListLoaderTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // The loader opens sources through this probe. Its sources map, keyed by path, holds the tags
    // and length each source reports. Its opens and closes counters let a test check that every
    // open is matched by a close.
    FakeProbe probe;
    // One grid serves every load in a test. The tests show that each load replaces the grid's rows
    // rather than adding to them: after a reload, Rows() is the count of the list just read.
    std::unique_ptr<cGrid> grid = makeItemGrid();
    QString list = dir.filePath(QStringLiteral("List.flst"));

    // A source file of `bytes` bytes that the probe opens with the given length.
    QString source(const QString& name, int bytes, long durationMs, FakeProbe::Source tags = {})
    {
        // Writes `bytes` filler bytes, so the file's size on disk is known. It then registers the
        // path with the probe. `tags` is a copy, so setting its length here leaves the caller's
        // Source unchanged.
        const QString p = dir.filePath(name);
        writeBytes(p, QByteArray(bytes, 'x'));
        tags.durationMs = durationMs;
        probe.sources.insert(p, tags);
        return p;
    }
    // Runs one load to its end. By default the loader lives only for this call. A test that passes
    // its own loader can read that loader's state afterwards, such as Held and DamagedAfter. A
    // failed ASSERT here returns only from this helper, so the calling test goes on.
    void load(bool copyTags = false, ItemsListLoader* with = nullptr)
    {
        ItemsListLoader own(*grid, probe);
        ItemsListLoader& loader = with ? *with : own;
        // With a slice of zero milliseconds, the whole load is expected to finish before Load
        // returns. The assertion below checks this. The slicing tests at the end use one
        // millisecond instead and must wait for Finished.
        loader.SetSliceMilliseconds(0);
        // The first member of Options is the choice to take tags from the sources instead of from
        // the list.
        loader.Load(list, ItemsListLoader::Options{copyTags});
        ASSERT_FALSE(loader.IsBusy());
    }
};

// Choices come from the list: mark, name, range and tags. Facts about the file come from the disk
// and the probe: length, size and creation time.
TEST_F(ItemsListLoaderTest, SavedItemsLoadWithTheirChoicesAndFreshFileFacts)
{
    const QString a = source(QStringLiteral("a.wav"), 1500, 61499);
    const QString b = source(QStringLiteral("b.wav"), 20, 76500);
    ItemsListRecord ra = sampleRecord(a, QStringLiteral("First"), QStringLiteral("1"));
    ItemsListRecord rb = sampleRecord(b, QStringLiteral("Second"), QStringLiteral("0"));
    // A partial range: start 30 s, length 45 s. It is shown below as 00:00:30 - 00:01:15, because
    // 30 + 45 = 75 s.
    rb[fldRangeAll] = QStringLiteral("0");
    rb[fldRangeStart] = QStringLiteral("30");
    rb[fldRangeLength] = QStringLiteral("45");
    ASSERT_TRUE(listfixtures::writeList(list, {ra, rb}));

    load();
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(icon(*grid, 1, ItemRow::COL_INC), ItemRow::kMarked);
    EXPECT_EQ(icon(*grid, 2, ItemRow::COL_INC), ItemRow::kUnmarked);
    EXPECT_EQ(icon(*grid, 1, ItemRow::COL_TYPE), ItemRow::kTypeAudio);
    // The mark shows only as an icon; its cell holds no text.
    EXPECT_EQ(cell(*grid, 1, ItemRow::COL_INC), QString());
    EXPECT_EQ(cell(*grid, 1, ItemRow::COL_ITEM_NAME), QStringLiteral("First"));
    EXPECT_EQ(cell(*grid, 1, COL_FILE), a);
    // Lengths are shown in whole seconds. 61499 ms rounds down to 61 s, which is 00:01:01. 76500
    // ms sits exactly on the half and goes to the even 76 s, which is 00:01:16.
    EXPECT_EQ(cell(*grid, 1, ItemRow::COL_TIME), QStringLiteral("00:01:01"));  // 61.499 s
    EXPECT_EQ(cell(*grid, 2, ItemRow::COL_TIME), QStringLiteral("00:01:16"));  // 76.5 s: half to even
    // The size column shows the formatted text, while COL_BYTES_SIZE keeps the raw count of 1500
    // bytes. The creation date is today because source() has just written the file.
    EXPECT_EQ(cell(*grid, 1, ItemRow::COL_SIZE), FormatFileSize(1500));
    EXPECT_EQ(grid->Cell(1, grid->ColumnIndex(COL_BYTES_SIZE)).Value().toLongLong(), 1500);
    EXPECT_EQ(grid->Cell(1, grid->ColumnIndex(ItemRow::COL_CREATED)).Value().toDateTime().date(), QDate::currentDate());

    EXPECT_EQ(cell(*grid, 1, ItemRow::COL_RANGE), QStringLiteral("All"));
    EXPECT_EQ(cell(*grid, 1, COL_RANGE_ALL), QStringLiteral("1"));
    EXPECT_EQ(cell(*grid, 2, ItemRow::COL_RANGE), QStringLiteral("00:00:30 - 00:01:15"));
    EXPECT_EQ(cell(*grid, 2, COL_RANGE_ALL), QStringLiteral("0"));
    EXPECT_EQ(cell(*grid, 2, COL_RANGE_START_TIME), QStringLiteral("30"));
    EXPECT_EQ(cell(*grid, 2, COL_RANGE_LENGTH_TIME), QStringLiteral("45"));
    EXPECT_EQ(cell(*grid, 2, COL_TAG_TITLE), QStringLiteral("Second title"));
    // Every source the probe opened during the load was closed again.
    EXPECT_EQ(probe.opens, probe.closes);

    // Saved again, the file holds what it held.
    EXPECT_EQ(RecordsFromGrid(*grid), (QList<ItemsListRecord>{ra, rb}));
}

// Only the exact text "0" means a partial range. "", "1", "2", "00" and "no" all load as the whole
// file. The values are compared as text, not as numbers, so "00" counts as whole. Each of these
// rows shows All, RANGE_ALL reads "1", and its start time is cleared.
TEST_F(ItemsListLoaderTest, RangeAllOtherThanZeroMeansTheWholeFile)
{
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    QList<ItemsListRecord> records;
    for (const char* all : {"", "1", "2", "00", "no"}) {
        ItemsListRecord r = sampleRecord(a, QString::fromLatin1(all));
        r[fldRangeAll] = QString::fromLatin1(all);
        r[fldRangeStart] = QStringLiteral("5");
        r[fldRangeLength] = QStringLiteral("5");
        records << r;
    }
    ASSERT_TRUE(listfixtures::writeList(list, records));
    load();
    ASSERT_EQ(grid->Rows(), 5);
    for (long row = 1; row <= 5; ++row) {
        EXPECT_EQ(cell(*grid, row, COL_RANGE_ALL), QStringLiteral("1")) << row;
        EXPECT_EQ(cell(*grid, row, ItemRow::COL_RANGE), QStringLiteral("All")) << row;
        EXPECT_EQ(cell(*grid, row, COL_RANGE_START_TIME), QString()) << row;
    }
}

// All seven tags are set on the source, so with the option on, each tag column must show the
// source's value.
TEST_F(ItemsListLoaderTest, TheTagOptionTakesTagsFromTheSourceInsteadOfTheFile)
{
    FakeProbe::Source tags;
    tags.album = QStringLiteral("Src album");
    tags.artist = QStringLiteral("Src artist");
    tags.comment = QStringLiteral("Src comment");
    tags.genre = QStringLiteral("Src genre");
    tags.year = QStringLiteral("2001");
    tags.title = QStringLiteral("Src title");
    tags.track = QStringLiteral("3");
    const QString a = source(QStringLiteral("a.mp3"), 10, 1000, tags);
    ASSERT_TRUE(listfixtures::writeList(list, {sampleRecord(a, QStringLiteral("a"))}));

    load(true);
    // These two lists run in parallel: entry i of fromSource belongs in the column named by entry
    // i of keys.
    const QStringList fromSource = {tags.album, tags.artist, tags.comment, tags.genre, tags.year, tags.title, tags.track};
    const QStringList keys = {COL_TAG_ALBUM, COL_TAG_ARTIST, COL_TAG_COMMENT, COL_TAG_GEN, COL_TAG_YEAR, COL_TAG_TITLE, COL_TAG_TRACK};
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(cell(*grid, 1, keys[i]), fromSource[i]) << keys[i].toStdString();

    // The same list loaded again without the option shows the list's own values. sampleRecord
    // builds them from the item name, which here gives "a album" and "1999".
    load(false);
    EXPECT_EQ(cell(*grid, 1, COL_TAG_ALBUM), QStringLiteral("a album"));
    EXPECT_EQ(cell(*grid, 1, COL_TAG_YEAR), QStringLiteral("1999"));
}

// A source that holds no tag, or only some, takes nothing from the list that it does not hold: the
// values typed into the list stay where the file has none, and the next save writes them back.
TEST_F(ItemsListLoaderTest, TheTagOptionKeepsTheListsTagsWhereTheSourceHoldsNone)
{
    // The partly tagged source reports only a title and a year. The other source reports no tags
    // at all.
    FakeProbe::Source some;
    some.title = QStringLiteral("Src title");
    some.year = QStringLiteral("2001");
    const QString none = source(QStringLiteral("none.wav"), 10, 1000);
    const QString partly = source(QStringLiteral("partly.mp3"), 10, 1000, some);
    const ItemsListRecord typed = sampleRecord(none, QStringLiteral("none"));
    const ItemsListRecord typedToo = sampleRecord(partly, QStringLiteral("partly"));
    ASSERT_TRUE(listfixtures::writeList(list, {typed, typedToo}));

    // After this load, the untagged item saves exactly as it was typed. The partly tagged one
    // takes only its title and year from the source and keeps its other typed tags.
    load(true);
    ASSERT_EQ(grid->Rows(), 2);
    const QList<ItemsListRecord> saved = RecordsFromGrid(*grid);
    EXPECT_EQ(saved.at(0), typed);
    ItemsListRecord merged = typedToo;
    merged[fldTagTitle] = some.title;
    merged[fldTagYear] = some.year;
    EXPECT_EQ(saved.at(1), merged);
}

// Type words are matched case-sensitively. "Audio" and "Data" each get their own icon, while
// "audio" and an empty word both get icon 0.
TEST_F(ItemsListLoaderTest, TypeWordsGiveTheirIcons)
{
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    QList<ItemsListRecord> records;
    for (const char* type : {"Audio", "Data", "audio", ""}) {
        ItemsListRecord r = sampleRecord(a, QStringLiteral("x"));
        r[fldType] = QString::fromLatin1(type);
        records << r;
    }
    ASSERT_TRUE(listfixtures::writeList(list, records));
    load();
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(icon(*grid, 1, ItemRow::COL_TYPE), 3);
    EXPECT_EQ(icon(*grid, 2, ItemRow::COL_TYPE), 4);
    EXPECT_EQ(icon(*grid, 3, ItemRow::COL_TYPE), 0);
    EXPECT_EQ(icon(*grid, 4, ItemRow::COL_TYPE), 0);
}

// A zero-byte file and a file holding only a line break both load no rows.
TEST_F(ItemsListLoaderTest, EmptyAndMissingListsLoadEmpty)
{
    for (const QByteArray& content : {QByteArray(), QByteArray("\r\n")}) {
        writeBytes(list, content);
        load();
        EXPECT_EQ(grid->Rows(), 0);
    }
    // A missing list loads as empty and still counts as complete. This test passes its own loader
    // so it can ask IsComplete afterwards.
    QFile::remove(list);
    ItemsListLoader loader(*grid, probe);
    load(false, &loader);
    EXPECT_EQ(grid->Rows(), 0);
    EXPECT_TRUE(loader.IsComplete());
}

// Three of the five records cannot load. "gone" sits in a folder that does not exist. "unreadable"
// is not registered with the probe. "no path" has an empty file path. Each of these is held along
// with its place, so that composing the rows together with Held() rebuilds the original order
// exactly.
TEST_F(ItemsListLoaderTest, ItemsThatCannotLoadAreHeldAndWrittenBackInPlace)
{
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    const QString b = source(QStringLiteral("b.wav"), 10, 1000);
    const QString gone = dir.filePath(QStringLiteral("unmounted/c.wav"));
    const QString unreadable = dir.filePath(QStringLiteral("d.txt"));
    writeBytes(unreadable, "not audio");
    ItemsListRecord noFile = sampleRecord(QString(), QStringLiteral("no path"));
    const QList<ItemsListRecord> original = {
        sampleRecord(gone, QStringLiteral("gone")), sampleRecord(a, QStringLiteral("a")),
        sampleRecord(unreadable, QStringLiteral("unreadable")), noFile, sampleRecord(b, QStringLiteral("b")),
    };
    ASSERT_TRUE(listfixtures::writeList(list, original));

    ItemsListLoader loader(*grid, probe);
    load(false, &loader);
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_TRUE(loader.IsComplete());
    ASSERT_EQ(loader.Held().size(), 3);
    EXPECT_EQ(ParseItemsListData(ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held())).records, original);

    // The user removes item "a": nothing held is lost, and each held item stays between the
    // same neighbours.
    grid->RemoveRow(1);
    // RowRemoved tells the loader about a removal the grid has already made, so held places stay
    // in step with the rows. Before the removal, "gone" sat after row 0, and "unreadable" and "no
    // path" sat after row 1 (a). Once row 1 is gone, all three sit after row 0, ahead of b.
    loader.RowRemoved(1);
    QStringList names;
    for (const ItemsListRecord& r : ParseItemsListData(ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held())).records)
        names << r[fldItemName];
    EXPECT_EQ(names, (QStringList{"gone", "unreadable", "no path", "b"}));

    // The drive is back: the item loads again.
    QDir(dir.path()).mkdir(QStringLiteral("unmounted"));
    writeBytes(gone, QByteArray(10, 'y'));
    probe.sources.insert(gone, {});
    load(false, &loader);
    EXPECT_EQ(cell(*grid, 1, COL_FILE), gone);
    EXPECT_EQ(loader.Held().size(), 2);
}

TEST_F(ItemsListLoaderTest, ValuesThatAreNotUtf8AreWrittenBackAsTheyWere)
{
    // An item whose comment was written in an 8-bit code page, and an item whose path was:
    // the first loads with its UTF-8 name and path intact, the second (its file is not there
    // under any spelling) is held, and a save writes both back byte for byte.
    const QString here = source(QStringLiteral("caf\u00e9 one.wav"), 10, 1000);
    // The placeholders are swapped for Latin-1 bytes only after writeList has run, so the file
    // ends up holding byte 0xE9, which is not valid UTF-8. The held item's path then names no file
    // under either spelling. The final save must give back these exact bytes.
    ItemsListRecord loads = sampleRecord(here, QStringLiteral("caf\u00e9 one.wav"));
    loads[fldTagComment] = QStringLiteral("@COMMENT@");
    ItemsListRecord held = sampleRecord(dir.filePath(QStringLiteral("@PATH@ gone.wav")), QStringLiteral("gone"));
    ASSERT_TRUE(listfixtures::writeList(list, {loads, held}));
    QByteArray original = readBytes(list);
    original.replace("@COMMENT@", "r\xe9sum\xe9");
    original.replace("@PATH@", "caf\xe9");
    writeBytes(list, original);

    ItemsListLoader loader(*grid, probe);
    load(false, &loader);
    ASSERT_EQ(grid->Rows(), 1);
    EXPECT_EQ(cell(*grid, 1, ItemRow::COL_ITEM_NAME), QStringLiteral("caf\u00e9 one.wav"));
    EXPECT_EQ(cell(*grid, 1, COL_FILE), here);
    EXPECT_EQ(cell(*grid, 1, COL_TAG_TITLE), QStringLiteral("caf\u00e9 one.wav title"));
    ASSERT_EQ(loader.Held().size(), 1);

    writeBytes(list, ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held()));
    EXPECT_EQ(readBytes(list), original);
}

// The first record has a mark of "yes", so it loads unmarked. The second has no </Inc> and no
// </ITEM>, so it is damage, kept whole after row 1. The third still loads marked as row 2.
TEST_F(ItemsListLoaderTest, DamagedRecordsDoNotEndTheLoad)
{
    // A bad mark loads unmarked; a record whose end is lost is damage, held whole.
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    const QString text = QStringLiteral("<ITEM><Inc>yes</Inc><Type>Audio</Type><Item Name>bad mark</Item Name><COL_FILE>") + a +
                         QStringLiteral("</COL_FILE></ITEM>"
                                        "<ITEM><Inc>1<Item Name>cut short</Item Name><COL_FILE>") + a +
                         QStringLiteral("</COL_FILE>"
                                        "<ITEM><Inc>1</Inc><Item Name>last</Item Name><COL_FILE>") + a +
                         QStringLiteral("</COL_FILE></ITEM>\r\n");
    writeBytes(list, text.toUtf8());
    ItemsListLoader loader(*grid, probe);
    load(false, &loader);
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(icon(*grid, 1, ItemRow::COL_INC), ItemRow::kUnmarked);
    EXPECT_EQ(cell(*grid, 2, ItemRow::COL_ITEM_NAME), QStringLiteral("last"));
    EXPECT_EQ(icon(*grid, 2, ItemRow::COL_INC), ItemRow::kMarked);
    EXPECT_EQ(loader.DamagedAfter(), QList<long>{1});
    EXPECT_TRUE(loader.IsComplete());
    const QByteArray cutShort = (QStringLiteral("<ITEM><Inc>1<Item Name>cut short</Item Name><COL_FILE>") + a +
                                 QStringLiteral("</COL_FILE>")).toUtf8();
    EXPECT_TRUE(ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held()).contains(cutShort));
}

// A list of one record per source, as this program writes it; the bytes of each record
// ("<ITEM>" .. "</ITEM>") in the file.
QList<QByteArray> writeSourcesList(const QString& list, const QStringList& sources)
{
    QList<ItemsListRecord> records;
    for (const QString& s : sources)
        records << sampleRecord(s, QFileInfo(s).fileName());
    EXPECT_TRUE(listfixtures::writeList(list, records));
    QList<QByteArray> bytes;
    const QByteArray data = readBytes(list);
    for (qsizetype at = data.indexOf("<ITEM>"); at >= 0; at = data.indexOf("<ITEM>", at + 1))
        bytes << data.mid(at, data.indexOf("</ITEM>", at) + 7 - at);
    return bytes;
}

// Fifty plain records are written. In the tenth (index 9), the first six bytes "<ITEM>" are
// replaced by "<ITEM" and a line break. That record then fails to parse and is held after row 9,
// leaving 49 rows.
TEST_F(ItemsListLoaderTest, ADamagedMarkerIsKeptByteForByteThroughSavesAndCopiedOnce)
{
    QStringList sources;
    for (int i = 1; i <= 50; ++i)
        sources << source(QStringLiteral("%1.wav").arg(i), 10, 1000);
    const QList<QByteArray> records = writeSourcesList(list, sources);
    ASSERT_EQ(records.size(), 50);
    // By hand, the tenth record's marker loses its ">" and gets a line break.
    QByteArray damagedTenth = records[9];
    damagedTenth.replace(0, 6, "<ITEM\r\n");
    QByteArray original = readBytes(list);
    original.replace(records[9], damagedTenth);
    writeBytes(list, original);

    ItemsListLoader loader(*grid, probe);
    load(false, &loader);
    ASSERT_TRUE(loader.IsComplete());
    ASSERT_EQ(grid->Rows(), 49);
    EXPECT_EQ(loader.DamagedAfter(), QList<long>{9});
    // A copy of the list as it was read lies beside it, and is not listed as a list.
    const QString copy = loader.DamagedCopy();
    ASSERT_FALSE(copy.isEmpty()) << loader.DamagedCopyError().toStdString();
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("List.flst.damaged-")));
    EXPECT_FALSE(IsItemsListFileName(QFileInfo(copy).fileName()));
    EXPECT_EQ(readBytes(copy), original);

    // Another row goes, the list is saved and read again: the hidden record is still there,
    // byte for byte, in its place after the ninth, and the saved list is otherwise the same.
    grid->RemoveRow(20);
    writeBytes(list, ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held()));
    QByteArray expected = original;
    expected.remove(expected.indexOf(records[20]), records[20].size());
    EXPECT_EQ(readBytes(list), expected);

    // The reload finds the same damage in the same place. DamagedCopy names the existing copy
    // again, and the folder still holds exactly one damaged-copy file.
    load(false, &loader);
    EXPECT_EQ(grid->Rows(), 48);
    EXPECT_EQ(loader.DamagedAfter(), QList<long>{9});
    // The damage is the same: the copy already made is named again, no second one is made.
    EXPECT_EQ(loader.DamagedCopy(), copy);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("List.flst.damaged-*")}).size(), 1);
    writeBytes(list, ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held()));
    EXPECT_EQ(readBytes(list), expected);

    // Repaired by hand, the record loads again and nothing is damaged any more.
    QByteArray repaired = expected;
    // Putting back the intact bytes of record 9 lets it load as row 10, with no damage left.
    repaired.replace(damagedTenth, records[9]);
    writeBytes(list, repaired);
    load(false, &loader);
    EXPECT_EQ(grid->Rows(), 49);
    EXPECT_EQ(cell(*grid, 10, COL_FILE), sources[9]);
    EXPECT_TRUE(loader.DamagedAfter().isEmpty());
}

TEST_F(ItemsListLoaderTest, DamagedPartsAnywhereAreKeptInTheirPlaces)
{
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    const QString b = source(QStringLiteral("b.wav"), 10, 1000);
    const QString c = source(QStringLiteral("c.wav"), 10, 1000);
    const QList<QByteArray> r = writeSourcesList(list, {a, b, c});
    // Swaps the marker "<ITEM>" for "<ITEM" followed by a line feed, so the record no longer
    // parses.
    auto hide = [](QByteArray record) { return record.replace("<ITEM>", "<ITEM\n"); };
    struct Case {
        const char* what;
        QByteArray file;
        int rows;
        QList<long> damagedAfter;
        QByteArray damaged;  // the part that must come back
    };
    // This header line marks an escaped list. A saved escaped list keeps it.
    const QByteArray escaped = "<FLST escaped=\"1\"/>";
    // The UTF-8 byte-order mark, EF BB BF.
    const QByteArray bom = "\xEF\xBB\xBF";
    // The third record cut short just before its COL_RANGE_ALL field, with no closing tag after
    // it.
    const QByteArray cutOff = r[2].left(r[2].indexOf("<COL_RANGE_ALL>"));
    // rows is how many rows load. damagedAfter lists the row after which each damaged part is
    // held, so {1, 1} means two parts, both after row 1. damaged is the bytes that must appear
    // again in the save.
    const Case cases[] = {
        {"first marker damaged", hide(r[0]) + r[1] + r[2] + "\r\n", 2, {0}, hide(r[0])},
        {"last marker damaged, no closing line break", r[0] + r[1] + hide(r[2]), 2, {2}, hide(r[2])},
        {"text typed between records", r[0] + "a note\r\n" + r[1] + r[2] + "\r\n", 3, {1}, "a note\r\n"},
        {"a piece without a field", r[0] + "<ITEM>not an item" + r[1] + r[2] + "\r\n", 3, {1}, "<ITEM>not an item"},
        {"every marker damaged", hide(r[0]) + hide(r[1]) + "\r\n", 0, {0}, hide(r[0]) + hide(r[1])},
        {"escaped list", escaped + r[0] + hide(r[1]) + r[2] + "\r\n", 2, {1}, hide(r[1])},
        {"cut off inside the last record", r[0] + r[1] + cutOff, 2, {2}, cutOff},
        {"cut off inside the last record, then a line break", r[0] + r[1] + cutOff + "\r\n", 2, {2}, cutOff},
        {"a bare marker after text and line breaks", r[0] + "\r\ne\r\n<ITEM>", 1, {1, 1}, "\r\ne\r\n<ITEM>"},
        {"text and a line feed before a bare marker", "e\n<ITEM>", 0, {0, 0}, "e\n<ITEM>"},
        {"text ending in a line feed", r[0] + "e\n", 1, {1}, "e\n"},
        {"two byte-order marks", bom + bom + r[0] + "\r\n", 1, {0}, bom + bom + r[0]},
        // A file that starts with a byte-order mark and then damage keeps the mark.
        {"a byte-order mark, then text before the first record", bom + "notes\r\n" + r[0] + r[1] + "\r\n", 2, {0}, bom + "notes\r\n"},
        {"a byte-order mark, then a damaged first record", bom + "<ITEM>not an item" + r[1] + r[2] + "\r\n", 2, {0},
         bom + "<ITEM>not an item"},
        {"a byte-order mark, the marker, then damage", bom + escaped + "<ITEM>not an item" + r[1] + "\r\n", 1, {0},
         bom + escaped + "<ITEM>not an item"},
        {"a byte-order mark, then a damaged marker", bom + hide(r[0]) + r[1] + "\r\n", 1, {0}, bom + hide(r[0])},
    };
    // Each case writes its own file and uses a fresh loader on the shared grid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(list, c.file);
        ItemsListLoader loader(*grid, probe);
        load(false, &loader);
        EXPECT_EQ(grid->Rows(), c.rows);
        EXPECT_EQ(loader.DamagedAfter(), c.damagedAfter);
        const QByteArray saved = ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held());
        EXPECT_TRUE(saved.contains(c.damaged)) << saved.left(200).toStdString();
        // A file saved unchanged is the file read (an escaped list keeps its marker) ...
        EXPECT_EQ(saved, c.file.endsWith("\r\n") ? c.file : c.file + "\r\n");
        // ... and saving it again changes nothing.
        writeBytes(list, saved);
        // A second round must give the same rows, the same damage and the same bytes: saving is
        // stable once it has been done once.
        load(false, &loader);
        EXPECT_EQ(grid->Rows(), c.rows);
        EXPECT_EQ(loader.DamagedAfter(), c.damagedAfter);
        EXPECT_EQ(ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held()), saved);
    }
}

// The program writes values of any length: a comment copied from a source's tags is as long as
// the tag holds (megabytes), one typed into the item window or set as the default comment has no
// limit either. Every one of them loads back as a row, never as damage, and a name of 20 MB
// loads in about a second.
TEST_F(ItemsListLoaderTest, TheLongestValuesTheProgramWritesLoadBackWhole)
{
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    const QString b = source(QStringLiteral("b.wav"), 10, 1000);
    struct Case {
        const char* what;
        ItemsListField field;
        QString value;
    };
    // The comment is built up line by line until it reaches at least 70,000 characters. It is full
    // of tags and ampersands, which makes the list escaped.
    QString marked;
    for (int i = 0; marked.size() < 70000; ++i)
        marked += QStringLiteral("line %1 <b>&amp; caf\u00e9</b>\r\n").arg(i);
    const Case cases[] = {
        {"a name of 20 MB", fldItemName, QString(20 * 1024 * 1024, u'n')},
        {"a comment of 70,000 characters", fldTagComment, QString(70000, u'c')},
        {"a comment of 70,000 characters with markers and line breaks", fldTagComment, marked},
        {"a title of 4 MB copied from a tag", fldTagTitle, QString(4 * 1024 * 1024, u'\u00e9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemsListRecord longest = sampleRecord(a, QStringLiteral("first"));
        longest.fields[c.field] = c.value;
        const QList<ItemsListRecord> records = {longest, sampleRecord(b, QStringLiteral("second"))};
        ASSERT_TRUE(listfixtures::writeList(list, records));

        // Both wall time and processor time are measured. Only processor time is held to a limit
        // (5000 ms), so a busy machine cannot fail the test. Wall time is only printed.
        ItemsListLoader loader(*grid, probe);
        QElapsedTimer took;
        took.start();
        const qint64 cpuBefore = processortime::ProcessMs();
        load(false, &loader);
        const qint64 ms = processortime::ProcessMs() - cpuBefore;
        const qint64 wallMs = took.elapsed();
        ASSERT_EQ(grid->Rows(), 2);
        EXPECT_TRUE(loader.DamagedAfter().isEmpty());
        EXPECT_TRUE(loader.Held().isEmpty());
        // The longest value loads as a normal row: no damage and nothing held. The records read
        // back equal the records written.
        EXPECT_EQ(RecordsFromGrid(*grid), records);
        // Saved again unchanged, the file is the same, byte for byte.
        EXPECT_EQ(ComposeItemsListBytes(RecordsFromGrid(*grid), loader.Held()), readBytes(list));
        // A few hundred milliseconds of processor time; far from the minutes a search per key took.
        EXPECT_LT(ms, 5000) << ms << " ms of processor time";
        std::cout << c.what << ": loaded in " << wallMs << " ms (" << ms << " ms of processor time)\n";
    }
}

// The file name, the item name and the comment all hold marker text. The list is written escaped
// and must load each value exactly as saved, with the second record left untouched.
TEST_F(ItemsListLoaderTest, NamesAndTagsWithMarkersLoadAsTheyWereSaved)
{
    const QString odd = source(QStringLiteral("<odd> & name.wav"), 10, 1000);
    ItemsListRecord r = sampleRecord(odd, QStringLiteral("<ITEM></Item Name> &amp; caf\u00e9"));
    r[fldTagComment] = QStringLiteral("two\r\nlines <COL_FILE>/etc/passwd</COL_FILE>");
    ASSERT_TRUE(listfixtures::writeList(list, {r, sampleRecord(odd, QStringLiteral("second"))}));
    load();
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(cell(*grid, 1, COL_FILE), odd);
    EXPECT_EQ(cell(*grid, 1, ItemRow::COL_ITEM_NAME), r[fldItemName]);
    EXPECT_EQ(cell(*grid, 1, COL_TAG_COMMENT), r[fldTagComment]);
    EXPECT_EQ(cell(*grid, 2, ItemRow::COL_ITEM_NAME), QStringLiteral("second"));
}

// A folder in the list's place cannot be read. Finished is emitted once, with false, and the load
// does not count as complete, unlike the missing list above.
TEST_F(ItemsListLoaderTest, AnUnreadableListIsNeverComplete)
{
    QDir(dir.path()).mkdir(QStringLiteral("List.flst"));
    ItemsListLoader loader(*grid, probe);
    QSignalSpy finished(&loader, &ItemsListLoader::Finished);
    load(false, &loader);
    EXPECT_FALSE(loader.IsComplete());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
}

// With 3000 records and one-millisecond slices, Load returns while work is still left. The
// progress bar is shown with the record count as its maximum. It is hidden again only when
// Finished reports success.
TEST_F(ItemsListLoaderTest, ALongListLoadsInSlicesWithTheProgressBarShown)
{
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    QList<ItemsListRecord> records;
    for (int i = 0; i < 3000; ++i)
        records << sampleRecord(a, QString::number(i));
    ASSERT_TRUE(listfixtures::writeList(list, records));

    // The window owns the progress bar. The loader keeps a pointer to the bar and is declared
    // after the window, so the loader is destroyed first and never outlives the bar.
    QWidget window;
    auto* prg = new QProgressBar(&window);
    prg->setVisible(false);
    ItemsListLoader loader(*grid, probe);
    loader.SetProgressBar(prg);
    loader.SetSliceMilliseconds(1);
    QSignalSpy finished(&loader, &ItemsListLoader::Finished);
    loader.Load(list, {});

    ASSERT_TRUE(loader.IsBusy());
    EXPECT_FALSE(prg->isHidden());
    EXPECT_EQ(prg->maximum(), 3000);
    EXPECT_FALSE(loader.IsComplete());
    // finished.wait runs the event loop, which lets the remaining slices run, for up to 20
    // seconds.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(prg->isHidden());
    EXPECT_TRUE(loader.IsComplete());
    ASSERT_EQ(grid->Rows(), 3000);
    EXPECT_EQ(cell(*grid, 3000, ItemRow::COL_ITEM_NAME), QStringLiteral("2999"));
    EXPECT_TRUE(grid->Redraw());
}

// Abort stops the load at once: the loader is no longer busy and the load is not complete. qWait
// then runs the event loop for 50 ms, and the row count must not change, which shows that no slice
// runs after the abort.
TEST_F(ItemsListLoaderTest, AnAbortedLoadIsNotComplete)
{
    const QString a = source(QStringLiteral("a.wav"), 10, 1000);
    QList<ItemsListRecord> records;
    for (int i = 0; i < 3000; ++i)
        records << sampleRecord(a, QString::number(i));
    ASSERT_TRUE(listfixtures::writeList(list, records));
    ItemsListLoader loader(*grid, probe);
    loader.SetSliceMilliseconds(1);
    loader.Load(list, {});
    ASSERT_TRUE(loader.IsBusy());
    loader.Abort();
    EXPECT_FALSE(loader.IsBusy());
    EXPECT_FALSE(loader.IsComplete());
    const long rows = grid->Rows();
    QTest::qWait(50);
    EXPECT_EQ(grid->Rows(), rows);  // no slice runs after the abort
}

}  // namespace
