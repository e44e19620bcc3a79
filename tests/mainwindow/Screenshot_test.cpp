// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Shows the main window at its default size with a small list and saves a picture of it, for a
// person to look at. tools/screenshot-main.sh runs it under Xvfb; QM_SCREENSHOT names the file.
#include "components/cGrid.h"
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/FrmMain.h"
#include "platform/Paths.h"
#include "platform/RegistryHive.h"
#include "settings/ProgramOptions.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window is built by hand from fresh folders and settings, with title, player, audio graph and
// grid lines shown, six rows typed into the grid and five facts into the info grid; it is then
// grabbed, and the picture is saved as PNG only when QM_SCREENSHOT names a file.
TEST(MainWindowPicture, DefaultSizeWithAList)
{
    // The user folders and registry hives are wiped before the config is made, so no earlier run
    // shows in the picture; the test stops unless creating the General key answers "0".
    testenv::wipeUserFolders();
    platform::resetRegistryHives();
    InitProductConfig();
    RegistryRoutines reg;
    reg.hkey(platform::HKEY_LOCAL_MACHINE);
    reg.KeyRoot(SettingsKeyRoot());
    ASSERT_EQ(reg.CreateKey(QStringLiteral("General")), QStringLiteral("0"));
    // All options go back to their defaults first, so only the ones set below differ.
    ProgramOptions = ProgramOptionsData{};
    ProgramOptions.chkDisplayTitle = true;
    ProgramOptions.chkDisplayPlayer = true;
    ProgramOptions.chkDisplayAudioGraph = true;
    ProgramOptions.chkDisplayGridLine = true;
    ProgramOptions.picColor = 8404992;       // the installer's first title colour
    ProgramOptions.picTextColor = 16777215;
    // txtToPath ends in '/', and an empty "Evening Session.flst" is made there, opened for writing
    // and closed when the temporary QFile ends, so the tree has a list to show.
    const QString lists = QDir(platform::programFolder()).filePath(QStringLiteral("Main"));
    QDir().mkpath(lists);
    ProgramOptions.txtToPath = lists + QLatin1Char('/');
    QFile(QDir(lists).filePath(QStringLiteral("Evening Session.flst"))).open(QIODevice::WriteOnly);

    FrmMain* f = frmMain.get();
    cGrid& g = *f->cGrid1;
    const struct {
        const char* name;
        const char* range;
        long mark;
        const char* time;     // of the whole file
        const char* length;   // seconds of a range; empty for the whole file
        qint64 bytes;
        // start defaults to "", so rows for the whole file leave it out and only ranged rows give
        // a seventh field.
        const char* start = "";  // of a range
    } rows[] = {
        {"01 - Intro.wav", "All", 1, "00:01:05", "", 11468800},
        {"02 - Morning Light.wav", "All", 1, "00:04:12", "", 44458240},
        {"03 - Harbour Walk.wav", "00:00:12 - 00:03:40", 1, "00:03:58", "208", 41983360, "12"},
        {"04 - Interlude.wav", "All", 0, "00:00:48", "", 8468480},
        {"05 - Night Train.wav", "All", 1, "00:05:31", "", 58394880},
        {"06 - Closing.wav", "00:00:00 - 00:02:05", 1, "00:02:30", "125", 26460160, "0"},
    };
    // Redraw gets false before the rows go in and true once all are in.
    g.Redraw(false);
    for (const auto& r : rows) {
        // Each record goes one past the current last row, so rows are numbered from one.
        const long row = g.Rows() + 1;
        g.SetCell(row, g.ColumnIndex(ItemRow::COL_INC), std::nullopt, 0x40020, r.mark);
        g.SetCell(row, g.ColumnIndex(ItemRow::COL_TYPE), QVariant(QString()), 0x40020, ItemRow::kTypeAudio);
        g.SetCell(row, g.ColumnIndex(ItemRow::COL_ITEM_NAME), QVariant(QString::fromLatin1(r.name)));
        g.SetCell(row, g.ColumnIndex(ItemRow::COL_RANGE), QVariant(QString::fromLatin1(r.range)));
        g.SetCell(row, g.ColumnIndex(ItemRow::COL_TIME), QVariant(QString::fromLatin1(r.time)));
        // An empty length marks a whole file and gives "1"; "03 - Harbour Walk.wav" has length
        // "208", so it gets "0" with start "12".
        g.SetCell(row, g.ColumnIndex(COL_RANGE_ALL), QVariant(QString::fromLatin1(*r.length ? "0" : "1")));
        g.SetCell(row, g.ColumnIndex(COL_RANGE_START_TIME), QVariant(QString::fromLatin1(r.start)));
        g.SetCell(row, g.ColumnIndex(COL_RANGE_LENGTH_TIME), QVariant(QString::fromLatin1(r.length)));
        g.SetCell(row, g.ColumnIndex(COL_BYTES_SIZE), QVariant::fromValue<qint64>(r.bytes));
    }
    g.Redraw(true);
    f->DisplayGridInfoStatusBar();
    // Row 2 is "02 - Morning Light.wav", the file the info facts below describe.
    g.CurrentRow(2);
    f->picEmptyMsg->hide();
    cGrid& info = *f->cGridInfo;
    const char* facts[][2] = {{"File", "02 - Morning Light.wav"}, {"Time", "00:04:12"}, {"Size", "42.4 MB"},
                              {"Format", "PCM 44100 Hz"},        {"Channels", "Stereo"}};
    for (const auto& fact : facts) {
        const long row = info.Rows() + 1;
        info.SetCell(row, 1, QVariant(QString::fromLatin1(fact[0])));
        info.SetCell(row, 2, QVariant(QString::fromLatin1(fact[1])));
    }

    f->show();
    // Under the offscreen platform the expose wait may fail, so the test carries on there; the 200
    // ms wait lets painting finish before the grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f) || QGuiApplication::platformName() == QLatin1String("offscreen"));
    QTest::qWait(200);
    const QPixmap shot = f->grab();
    EXPECT_EQ(shot.size(), f->size());
    EXPECT_FALSE(shot.toImage().isNull());
    const QString out = qEnvironmentVariable("QM_SCREENSHOT");
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(out, "PNG")) << out.toStdString();
    }
}

}  // namespace
