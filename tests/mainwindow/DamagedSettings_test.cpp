// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A damaged settings file at start: set aside, its readable values kept, and the user told once.
#include "tests/itemsgrid/ItemsGridFixture.h"

#include "foundation/mdlMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/SpecialFiles.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DamagedSettings : public ItemsGridFixture {
protected:
    static QString storedValue(const QString& name)
    {
        RegistryRoutines reg;
        reg.hkey(platform::HKEY_LOCAL_MACHINE);
        reg.KeyRoot(SettingsKeyRoot());
        reg.Subkey(QStringLiteral("General"));
        return reg.GetRegistryValue(name).toString();
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList damagedPrompts() const
    {
        QStringList p;
        for (const auto& r : box.shown)
            if (r.prompt.contains(QStringLiteral("damaged")))
                p << r.prompt;
        return p;
    }
};

TEST_F(DamagedSettings, AreToldOnceAtStartWithTheCopy)
{
    RegistryRoutines reg;
    reg.hkey(platform::HKEY_LOCAL_MACHINE);
    reg.KeyRoot(SettingsKeyRoot());
    reg.Subkey(QStringLiteral("General"));
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("txtToPath"), QString(listsFolder + QLatin1Char('/')), platform::REG_SZ));
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("lWidth"), QStringLiteral("12000"), platform::REG_SZ));
    const QString file = QDir(platform::settingsFolder()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.reg"));
    QByteArray damaged = bytesOf(file);
    ASSERT_FALSE(damaged.isEmpty());
    damaged.insert(damaged.indexOf("\"lWidth\""), "\"half a line\r\n");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
    }
    platform::resetRegistryHives();

    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
    }
    const QStringList told = damagedPrompts();
    ASSERT_EQ(told.size(), 1);
    const QStringList copies = QDir(platform::settingsFolder()).entryList({QStringLiteral("HKEY_LOCAL_MACHINE.reg.damaged-*")});
    ASSERT_EQ(copies.size(), 1);
    const QString copy = QDir(platform::settingsFolder()).filePath(copies.first());
    EXPECT_TRUE(told.first().contains(file)) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(copy)) << told.first().toStdString();
    EXPECT_EQ(bytesOf(copy), damaged);
    // What could be read stays in use, and is what the settings file holds now.
    EXPECT_EQ(storedValue(QStringLiteral("txtToPath")), QString(listsFolder + QLatin1Char('/')));
    EXPECT_EQ(storedValue(QStringLiteral("lWidth")), QStringLiteral("12000"));
    EXPECT_FALSE(bytesOf(file).contains("half a line"));

    // The next start has nothing to tell.
    forms::unloadAll();
    platform::resetRegistryHives();
    box.shown.clear();
    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
    }
    EXPECT_TRUE(damagedPrompts().isEmpty());
    EXPECT_EQ(QDir(platform::settingsFolder()).entryList({QStringLiteral("HKEY_LOCAL_MACHINE.reg.damaged-*")}).size(), 1);
}

TEST_F(DamagedSettings, InAReadOnlyFolderAreUsedAndToldThatNoCopyCouldBeMade)
{
    RegistryRoutines reg;
    reg.hkey(platform::HKEY_LOCAL_MACHINE);
    reg.KeyRoot(SettingsKeyRoot());
    reg.Subkey(QStringLiteral("General"));
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("txtToPath"), QString(listsFolder + QLatin1Char('/')), platform::REG_SZ));
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("lWidth"), QStringLiteral("12000"), platform::REG_SZ));
    const QString file = QDir(platform::settingsFolder()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.reg"));
    QByteArray damaged = bytesOf(file);
    ASSERT_FALSE(damaged.isEmpty());
    damaged.insert(damaged.indexOf("\"lWidth\""), "\"half a line\r\n");

    // The settings folder on a file system of its own, mounted read-only with the damaged file.
    smalldisk::SmallDisk disk(platform::settingsFolder(), "256k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
    }
    ASSERT_TRUE(disk.makeReadOnly());
    platform::resetRegistryHives();

    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
    }
    const QStringList told = damagedPrompts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(file)) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("no copy of it could be made"))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("Read-only file system"))) << told.first().toStdString();
    EXPECT_TRUE(QDir(platform::settingsFolder()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
    // The file is as it was, and what could be read of it is in use.
    EXPECT_EQ(bytesOf(file), damaged);
    EXPECT_EQ(storedValue(QStringLiteral("txtToPath")), QString(listsFolder + QLatin1Char('/')));
    EXPECT_EQ(storedValue(QStringLiteral("lWidth")), QStringLiteral("12000"));
    forms::unloadAll();
}

}  // namespace

// Settings that cannot be read at all stop the start with the one message the program has for a
// missing settings key, followed by the file and the reason; nothing waits on a pipe, and
// nothing of the user's is replaced.
TEST(SettingsThatCannotBeRead, StopTheStartNamingTheFileAndTheReason)
{
    const QString folder = platform::settingsFolder();
    const QString file = QDir(folder).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.reg"));
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\") + SettingsKeyRoot() + QStringLiteral("\\General");
    const struct {
        const char* what;
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"no file", [] {}, QStringLiteral("does not exist")},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); },
         QStringLiteral("is a named pipe, not a regular file")},
        {"a link that leads nowhere", [&] { ASSERT_TRUE(QFile::link(QDir(folder).filePath(QStringLiteral("gone.reg")), file)); },
         QStringLiteral("is a symbolic link that leads nowhere")},
        {"an empty file", [&] { QFile f(file); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, QStringLiteral("is empty")},
        {"blanks only", [&] { QFile f(file); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("\r\n  \n"); },
         QStringLiteral("holds nothing but blanks")},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(file)); }, QStringLiteral("is a folder, not a file")},
        {"settings without the key",
         [&] { QFile f(file); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("Windows Registry Editor Version 5.00\n"); },
         QStringLiteral("holds no key '") + key + QLatin1Char('\'')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::wipeUserFolders();
        platform::resetRegistryHives();
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make();
        // Should the start wait on the pipe after all, its writing end sets it free and the
        // case fails instead of hanging the suite.
        specialfiles::PipeWatchdog watchdog(file);
        FakeMessageBox box;
        bool started = true;
        {
            MainStartupWindows windows;
            started = Main(windows, {});
        }
        EXPECT_FALSE(watchdog.stop()) << "the start waited on the pipe";
        EXPECT_FALSE(started);
        EXPECT_FALSE(frmMain.isLoaded());
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_EQ(box.shown[0].title, QStringLiteral("Quillmere"));
        EXPECT_EQ(box.shown[0].prompt,
                  QStringLiteral("This program cannot run, please reinstall the software or connect to the sofrware aurhor.\r\n\r\n"
                                 "The main reistry key doesn't existed.\r\n\r\nThe settings file '") +
                      file + QStringLiteral("' ") + c.reason + QLatin1Char('.'));
        // Whatever stood there still does.
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::AllEntries | QDir::System).size(), 0);
    }
    testenv::wipeUserFolders();
    platform::resetRegistryHives();
}

// An empty settings file is damage like any other: with the program's own settings sound, the
// start sets the empty one aside, writes it anew and says so once.
TEST_F(DamagedSettings, AnEmptyFileIsSetAsideAndWrittenAnew)
{
    const QString file = QDir(platform::settingsFolder()).filePath(QStringLiteral("HKEY_CURRENT_USER.reg"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    platform::resetRegistryHives();
    {
        MainStartupWindows windows;
        ASSERT_TRUE(Main(windows, {}));
    }
    const QStringList told = damagedPrompts();
    ASSERT_EQ(told.size(), 1);
    const QStringList copies = QDir(platform::settingsFolder()).entryList({QStringLiteral("HKEY_CURRENT_USER.reg.damaged-*")});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(told.first().contains(file)) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(copies.first())) << told.first().toStdString();
    EXPECT_TRUE(bytesOf(file).startsWith("Windows Registry Editor Version 5.00")) << bytesOf(file).constData();
}
