// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/FormRef.h"
#include "foundation/WindowLinks.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/OwnSaveFile.h"
#include "platform/PowerOff.h"
#include "platform/RegistryHive.h"
#include "platform/Shell.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// A listener appended after InitGoogleTest, so OnTestEnd runs once each test has finished. It
// returns the state tests share to where main left it: the loaded forms, the four window link
// pointers, the registry hives and every platform service, each service setter being passed
// nullptr.
class ResetBetweenTests : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        forms::unloadAll();
        g_appColoursLink = nullptr;
        g_unloadMainLink = nullptr;
        g_notesChangedLink = nullptr;
        g_menuImageLink = nullptr;
        platform::resetRegistryHives();
        platform::setMessageBoxService(nullptr);
        platform::setClockService(nullptr);
        platform::setDesktopService(nullptr);
        platform::setFileDialogService(nullptr);
        platform::setPowerService(nullptr);
        platform::setShellService(nullptr);
        // Switches unnamed files back on, so a test that switched them off does not pass that
        // setting on to the next test.
        platform::OwnSaveFile::allowUnnamedFiles(true);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // The first call to root() claims the process's temporary folder by creating it.
    // wipeUserFolders then makes empty config, data and cache folders inside it, and the XDG
    // variables set next point at those three.
    const QString root = testenv::root();
    testenv::wipeUserFolders();
    // Set before QApplication is constructed, so each settings and standard path lookup in the
    // process resolves under the test root and never under the user's real home.
    qputenv("XDG_CONFIG_HOME", QDir(root).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(root).filePath(QStringLiteral("cache")).toUtf8());
    // A platform chosen by whoever runs the tests is kept. Without one, offscreen lets windows be
    // created and shown with no display at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUILLMERE_FORBID_POWEROFF", "1");
    // No real CD drive and no CD database on the network: tests that need them make image
    // drives and a local server. Port 1 on the loopback has nobody listening.
    qputenv("QUILLMERE_DRIVES", "");
    qputenv("QUILLMERE_CDDB_SERVER", "127.0.0.1:1");

    // The application is constructed before InitGoogleTest. Each of them strips the command line
    // arguments it knows from argc and argv.
    QApplication app(argc, argv);
    // Tests close and unload windows all the time, and closing the last one must not end the
    // application while later tests still run.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    // The test framework takes ownership of the appended listener and deletes it itself.
    testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
    return RUN_ALL_TESTS();
}
