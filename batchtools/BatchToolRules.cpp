// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/BatchToolRules.h"

#include "foundation/mdlCommDialog.h"
#include "foundation/mdlFileSystem.h"
#include "platform/Clock.h"
#include "platform/LinkedWrite.h"
#include "platform/MessageBox.h"

#include <QFileInfo>

namespace BatchTool {

// Returns an empty string when the box is unticked or the name is empty, so callers can always
// append the result. For example, ticked with "Mix" gives "Mix/".
QString GetUnderFolder(bool ticked, const QString& name)
{
    if (!ticked || name.isEmpty())
        return {};
    return name + QLatin1Char('/');
}

// Only a non-empty destination gets a trailing "/". For example, "C:/Music" with "Mix/" gives
// "C:/Music/Mix/", and "C:/Music/" is left as it is.
QString OutputFolder(const QString& destination, const QString& underFolder)
{
    QString folder = destination;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + underFolder;
}

QString ExpandJoinedFileName(const QString& nameTemplate, const QString& targetFormatText, const QDateTime& now,
                             const QString& shortDateFormat)
{
    QString s = nameTemplate;
    // The extension is whatever follows the template's last dot, so it can be a placeholder
    // itself. The default template ends in ".[dest_extension]", which makes [source_extension]
    // expand to "[dest_extension]" in lower case.
    const int dot = nameTemplate.lastIndexOf(QLatin1Char('.'));
    const QString ownExtension = dot >= 0 ? nameTemplate.mid(dot + 1).toLower() : QString();
    s.replace(QStringLiteral("[source_extension]"), ownExtension);
    // The format text is read up to " -": "MP3 - 128 kbps" gives "mp3". With no " -", the
    // [dest_extension] placeholder stays in the name unexpanded.
    const int dash = targetFormatText.indexOf(QStringLiteral(" -"));
    if (dash >= 0)
        s.replace(QStringLiteral("[dest_extension]"), targetFormatText.left(dash).toLower());
    // Colons are swapped for dashes so the time can sit in a file name: 14:05:09 becomes
    // "14-05-09".
    s.replace(QStringLiteral("[time]"), now.time().toString(QStringLiteral("HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('-')));
    s.replace(QStringLiteral("[date]"),
              platform::PlainDateText(now.date().toString(shortDateFormat)).replace(QLatin1Char('/'), QLatin1Char('-')));
    return s;
}

bool DestinationLinkEnabled(int selectedIndex) { return selectedIndex >= 1; }

bool DefaultLinkEnabled(const QString& boxText, const QString& storedDefault) { return boxText != storedDefault; }

int OptionToCheckValue(bool option) { return option ? 1 : 0; }

// Actions are pushed in one fixed order whatever the flags: sound, folder, notice app, then
// turn-off. An error drops only the turn-off.
std::vector<EndAction> EndActions(bool playSound, bool openFolder, bool noticeApp, bool turnOff, bool jobError)
{
    std::vector<EndAction> actions;
    if (playSound)
        actions.push_back(EndAction::PlaySound);
    if (openFolder)
        actions.push_back(EndAction::OpenFolder);
    if (noticeApp)
        actions.push_back(EndAction::NoticeApp);
    if (turnOff && !jobError)
        actions.push_back(EndAction::TurnOff);
    return actions;
}

bool OutputFileExists(const QString& path)
{
    // Links followed: only a file, or a link to one, is replaced; the job refuses the rest itself.
    const QFileInfo info(path);
    // QFileInfo follows links, so a link that leads to nothing fails exists(), and a link to a
    // folder passes isDir(). Neither counts as a file here.
    return info.exists() && !info.isDir();
}

QString OverwriteQuestion(const QString& path)
{
    return QStringLiteral("The file: '") + path + QStringLiteral("' already exists") + LinkedFileClause(path, QStringLiteral("'")) +
           QStringLiteral(".\r\n\r\nOverwrite it?");
}

int AskOverwrite(const QString& path, QWidget* parent)
{
    // OverwriteQuestion is passed as a function rather than as finished text, so
    // AskBeforeReplacing can build the question itself. The result is the user's Yes, No or Cancel
    // value.
    return AskBeforeReplacing(path, OverwriteQuestion, platform::vbInformation | platform::vbYesNoCancel, QString(), parent);
}

QString ReplacedThroughLinkLogLine(const QString& path)
{
    // An empty result from LinkedFile means the path is no link to a file, and then there is no
    // line to log.
    const QString linked = platform::LinkedFile(path);
    if (linked.isEmpty())
        return {};
    return QStringLiteral("'") + path + QStringLiteral("' is a link: the file '") + linked +
           QStringLiteral("' it leads to is replaced.");
}

QString FailedRunText(long failed, long total)
{
    // For example, 3 failures out of 10 rows give "3 of 10 failed. The log has the reasons."
    return QString::number(failed) + QStringLiteral(" of ") + QString::number(total) +
           QStringLiteral(" failed. The log has the reasons.");
}

QString FailedTaskText(const QString& verb)
{
    return QStringLiteral("The ") + verb + QStringLiteral(" failed. The log has the reasons.");
}

QString FolderNotOpenedText(const QString& folder)
{
    return QStringLiteral("Cannot open the folder ") + folder +
           QStringLiteral(": no program on this computer opens folders.");
}

}  // namespace BatchTool
