// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/mdlMain.h"

#include "foundation/FrmSplash.h"
#include "foundation/NumberedError.h"
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlModes.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"
#include "platform/RegistryHive.h"

#include <QCoreApplication>

#include <exception>
#include <sys/resource.h>

// Skips argv[0], the program's own name, and decodes each remaining argument with the local 8-bit
// encoding.
QStringList RawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The arguments are joined with single spaces, so an argument that itself holds a space can no
// longer be told apart from two arguments.
QString CommandLineText(const QStringList& arguments) { return arguments.join(QLatin1Char(' ')); }

// A tray start needs the whole command line to be exactly "-st": it is case-sensitive, and any
// other argument beside it turns it off.
bool IsTrayStart(const QString& commandLine) { return commandLine == QLatin1String("-st"); }

void SetSplashStatus(const QString& text)
{
    // This does nothing until Main has set g_bSplashShown and while the splash is loaded, so it is
    // safe to call before the splash exists or after it is unloaded.
    if (!g_bSplashShown || !g_frmSplash.isLoaded())
        return;
    g_frmSplash->lblStat->setText(text);
    // repaint draws at once instead of scheduling an update, so the text shows while the loading
    // steps run.
    g_frmSplash->lblStat->repaint();
}

void SuppressErrorDialogs()
{
    // With both the soft and the hard limit at zero, a crash writes no core file, and the process
    // cannot raise the hard limit again later.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void TellDamagedSettings()
{
    const QList<platform::SetAsideSettings> damaged = platform::setAsideDamagedSettings();
    if (damaged.isEmpty())
        return;
    QString prompt;
    for (const platform::SetAsideSettings& d : damaged) {
        // An empty copy means setting the file aside failed, so the failure text is shown in place
        // of a copy path.
        if (d.copy.isEmpty())
            prompt += QStringLiteral("The settings file '") + d.file +
                      QStringLiteral("' is damaged. The values that could be read from it are used as they are; no copy of "
                                     "it could be made and it was not repaired:\r\n") +
                      d.failure + QStringLiteral("\r\n\r\n");
        else
            prompt += QStringLiteral("The settings file '") + d.file + QStringLiteral("' was damaged. The values that could be read "
                                                                                     "from it are kept; the damaged file was set "
                                                                                     "aside as:\r\n") +
                      d.copy + QStringLiteral("\r\n\r\n");
    }
    // This drops the "\r\n\r\n" after the last entry; the list is not empty here, so at least one
    // entry ends with it.
    prompt.chop(4);
    platform::MsgBox(prompt, platform::vbExclamation | platform::vbOKOnly);
}

bool Main(StartupWindows& windows, const QStringList& arguments)
{
    InitProductConfig();

    RegistryRoutines reg;
    reg.hkey(platform::HKEY_LOCAL_MACHINE);
    reg.KeyRoot(SettingsKeyRoot());
    reg.Subkey(QStringLiteral("General"));
    // A missing General key stops the start before the splash is shown, and Main returns false.
    if (!reg.KeyExists()) {
        QString prompt = QStringLiteral("This program cannot run, please reinstall the software or connect to the sofrware aurhor.")
                         + QStringLiteral("\r\n\r\n") + QStringLiteral("The main reistry key doesn't existed.");
        // Which file, and why: a pipe, a link that leads nowhere and an empty file all end here,
        // and only the reason tells the user what to mend.
        platform::RegistryHive* hive = platform::registryHive(platform::HKEY_LOCAL_MACHINE);
        // When there is no hive or it gives no reason, why stays empty and the message goes out
        // without the file sentence.
        const QString why = hive ? hive->missingKeyReason(reg.KeyRoot() + QLatin1Char('\\') + reg.Subkey()) : QString();
        if (!why.isEmpty())
            prompt += QStringLiteral("\r\n\r\nThe settings file '") + hive->location() + QStringLiteral("' ") + why + QLatin1Char('.');
        platform::MsgBox(prompt, platform::vbInformation | platform::vbOKOnly, g_sAppName);
        return false;
    }

    // The toolkit needs no separate initialisation of its controls.
    try {
        // The flag is set before the splash is shown, so the SetSplashStatus calls below take
        // effect.
        g_bSplashShown = true;
        FrmSplash* splash = g_frmSplash.get();
        splash->setWindowTitle(g_sAppName + QLatin1Char(' ') + g_sAppVersion);
        splash->show();
        splash->repaint();
        splash->FadeIn();

        SetSplashStatus(QStringLiteral("Loading options..."));
        windows.LoadOptions();
        SetSplashStatus(QStringLiteral("Loading audio properties..."));
        windows.LoadAudioProp();
        SetSplashStatus(QStringLiteral("Loading GUI..."));
        windows.LoadMain();

        // The splash goes before the main window appears, so it never covers that window.
        if (g_bSplashShown && g_frmSplash.isLoaded()) {
            g_frmSplash->hide();
            g_frmSplash.unload();
        }

        if (IsTrayStart(CommandLineText(arguments))) {
            if (platform::desktop().isSystemTrayAvailable())
                windows.ShowMainInTray();
            else
                windows.ShowMainMinimised();
        } else {
            windows.ShowMain();
        }
        // Damaged settings are reported only after the main window is up, as a box over it.
        TellDamagedSettings();
        // Unlike the tray check, the startup switches see the command line in lower case.
        windows.RunStartupSwitches(CommandLineText(arguments).toLower());
    } catch (const std::exception& e) {
        // A window that failed to load ends the program with its error's number and text.
        g_frmSplash.unload();
        const auto* numbered = dynamic_cast<const NumberedError*>(&e);
        // An exception that is not a NumberedError is shown with 51.
        const long number = numbered ? numbered->number() : 51;  // 51: internal error
        platform::MsgBox(QString::fromUtf8(e.what()) + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')'),
                         platform::vbCritical);
        return false;
    }
    return true;
}
