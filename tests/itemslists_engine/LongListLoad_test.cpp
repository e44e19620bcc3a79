// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A list of 10,000 items loaded through the real converter component: every item is measured
// again, while the window keeps handling events, shows its progress and ignores selections.
#include "tests/itemslists/ItemsListFixtures.h"
#include "tests/support/ProcessorTime.h"

#include "components/cAudioConverter.h"
#include "foundation/mdlModes.h"
#include "mainwindow/ItemsListTree.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/cTreeView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>

#include <iostream>

namespace {

// The row count every later check depends on: the grid must end with this many rows, and its last
// row is named kItems - 1 because item names run from 0.
constexpr int kItems = 10000;

// A PCM WAV of `frames` mono 16-bit frames at 8000 Hz.
QByteArray tinyWav(int frames, int seed)
{
    // Each frame takes two bytes, and each byte is (i * 7 + seed) masked to 0..127, so each file's
    // samples differ by seed but stay small.
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char((i * 7 + seed) & 0x7f);
    QByteArray b;
    auto u32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&b](quint16 v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    // The RIFF size counts everything after it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of
    // the data header make 36, plus the samples; 800 frames give 36 + 1600 = 1636.
    u32(36 + pcm.size());
    b.append("WAVEfmt ");
    // A 16-byte fmt chunk follows: format 1 (PCM), 1 channel, 8000 Hz, 16000 bytes a second (8000
    // frames of 2 bytes), 2 bytes a frame and 16 bits a sample.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    b.append("data");
    u32(pcm.size());
    b.append(pcm);
    return b;
}

// Members are built in declaration order, and that order matters: folder reads dir, and probe
// takes the converter made just above it. The tree, label and progress bar are children of window,
// which deletes them.
class LongListLoad : public testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Main")) + QLatin1Char('/');
    std::unique_ptr<cAudioConverter> converter = CreateAudioConverter();
    ConverterProbe probe{*converter};
    ItemsListHost host;
    QWidget window;
    cTreeView* tree = new cTreeView(&window);
    std::unique_ptr<cGrid> grid = makeItemGrid();
    QLabel* lblListName = new QLabel(&window);
    QProgressBar* prgStatus = new QProgressBar(&window);

    void SetUp() override
    {
        ProgramOptions = ProgramOptionsData{};
        ProgramOptions.txtToPath = folder;
        // Switches the items-lists part on for this test only; TearDown sets it back to 0 and
        // resets the options.
        g_lAppIncItemsLists = 1;
        // The bar starts hidden, so the timer counts only the ticks that come while a load shows
        // it.
        prgStatus->setVisible(false);
        QDir().mkpath(folder);
        QDir().mkpath(dir.filePath(QStringLiteral("audio")));
        QList<ItemsListRecord> records;
        records.reserve(kItems);
        for (int i = 0; i < kItems; ++i) {
            // Names are padded to five digits, so item 42 is audio/00042.wav.
            const QString file = dir.filePath(QStringLiteral("audio/%1.wav").arg(i, 5, 10, QLatin1Char('0')));
            // Items get 800 + i % 400 frames, which is 800 to 1199. At 8000 Hz that is 0.1 to
            // about 0.15 s, so every item's time shows as 00:00:00.
            writeBytes(file, tinyWav(800 + i % 400, i));
            ItemsListRecord r = sampleRecord(file, QString::number(i), QString::number(i % 2));
            // Every third item, starting with item 0, gets a range of start 0 and length 1; the
            // first row's range must therefore read 00:00:00 - 00:00:01.
            if (i % 3 == 0) {
                r[fldRangeAll] = QStringLiteral("0");
                r[fldRangeStart] = QStringLiteral("0");
                r[fldRangeLength] = QStringLiteral("1");
            }
            records << r;
        }
        ASSERT_TRUE(listfixtures::writeList(folder + QStringLiteral("Long.flst"), records));
        // A list holding only a line break and no items, used as the other node to click.
        writeBytes(folder + QStringLiteral("Other.flst"), "\r\n");
    }
    void TearDown() override
    {
        g_lAppIncItemsLists = 0;
        ProgramOptions = ProgramOptionsData{};
    }
};

TEST_F(LongListLoad, TenThousandItemsLoadWhileTheWindowKeepsRunning)
{
    ItemsListControls c;
    c.tree = tree;
    c.grid = grid.get();
    c.lblListName = lblListName;
    c.prgStatus = prgStatus;
    ItemsListTree lists(c, probe, host);
    lists.setTree();
    QTreeWidgetItem* longList = lists.NodeByKey(folder + QStringLiteral("Long.flst"));
    QTreeWidgetItem* other = lists.NodeByKey(folder + QStringLiteral("Other.flst"));
    ASSERT_NE(longList, nullptr);

    // The same load runs twice, with tags copied from the source and without, and each duration is
    // recorded under its own name.
    for (const bool copyTags : {true, false}) {
        ProgramOptions.chkCopyID3FromSource = copyTags;
        // Selecting the other list first makes the click on the long list a change of selection in
        // both rounds, so the long list loads again each time.
        lists.cTreeView1_NodeClick(other);

        // A timer stands for the user: it runs between slices, sees the progress move, and its
        // clicks on another list are ignored. A slice is judged by the processor time the window's
        // thread spends between two ticks: on a busy machine the wall clock also counts the time
        // the thread waited for a processor, which no slicing can help.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0, longestWallGap = 0;
        qint64 lastCpu = processortime::ThreadMs();
        int ticks = 0;
        int visibleTicks = 0;
        int lastValue = -1;
        bool valueMoved = false;
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            longestWallGap = std::max(longestWallGap, sinceTick.restart());
            const qint64 cpu = processortime::ThreadMs();
            longestGap = std::max(longestGap, cpu - lastCpu);
            lastCpu = cpu;
            ++ticks;
            if (!prgStatus->isHidden()) {
                ++visibleTicks;
                // A rise counts only against an earlier visible reading, so one visible tick alone
                // never sets valueMoved.
                valueMoved = valueMoved || (lastValue >= 0 && prgStatus->value() > lastValue);
                lastValue = prgStatus->value();
                // A click on another list during the load must leave the long list selected.
                lists.cTreeView1_NodeClick(other);
                EXPECT_EQ(lists.SelectedNode(), longList);
            }
        });

        QSignalSpy loaded(&lists, &ItemsListTree::ListLoaded);
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        // The processor time is read again just before the timer starts, so the setup above is not
        // counted in the first gap.
        lastCpu = processortime::ThreadMs();
        user.start();
        lists.cTreeView1_NodeClick(longList);
        // Busy right after the click: the click returns before the load has ended.
        EXPECT_TRUE(lists.IsBusy());
        // The spy's wait runs the event loop, for at most 300 s. The timer ticks and the load's
        // slices both run inside it.
        ASSERT_TRUE(loaded.wait(300000));
        const qint64 ms = clock.elapsed();
        user.stop();

        ASSERT_EQ(grid->Rows(), kItems);
        EXPECT_EQ(cell(*grid, kItems, ItemRow::COL_ITEM_NAME), QString::number(kItems - 1));
        EXPECT_EQ(cell(*grid, 1, ItemRow::COL_TIME), QStringLiteral("00:00:00"));
        EXPECT_EQ(cell(*grid, 1, ItemRow::COL_RANGE), QStringLiteral("00:00:00 - 00:00:01"));
        // Once the load has ended, the loader holds nothing back.
        EXPECT_TRUE(lists.loader().Held().isEmpty());
        EXPECT_GT(visibleTicks, 0);
        EXPECT_TRUE(valueMoved);
        EXPECT_LT(longestGap, 500) << "a slice kept the event loop busy too long";

        std::cout << "[ measure  ] " << kItems << " items, tags from source " << (copyTags ? "on" : "off") << ": " << ms
                  << " ms; longest pause of the event loop " << longestWallGap << " ms (" << longestGap
                  << " ms of processor time) over " << ticks << " timer ticks"
                  << std::endl;
        // Stores each round's duration in the test report under a separate name for tags on and
        // tags off.
        RecordProperty(copyTags ? "load_ms_tags_on" : "load_ms_tags_off", static_cast<int>(ms));
    }
}

}  // namespace
