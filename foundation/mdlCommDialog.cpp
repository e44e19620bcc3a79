// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/mdlCommDialog.h"

#include "foundation/AppSettings.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "platform/FileDialogs.h"
#include "platform/LinkedWrite.h"
#include "platform/MessageBox.h"
#include "platform/NameLead.h"
#include "platform/OwnSaveFile.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {

const QString kPathSection = QStringLiteral("path");
const QString kLastPathValue = QStringLiteral("last_path");

QString settingsApp()
{
    return g_sAppName.isEmpty() ? QStringLiteral("Quillmere") : g_sAppName;
}

// The extension the save dialog adds to a typed name without one.
QString defaultSuffix()
{
    QString ext = g_FileDialog.lpstrDefExt;
    while (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return ext;
}

uint32_t toBgr(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
        | (static_cast<uint32_t>(c.blue()) << 16);
}

QColor fromBgr(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// The folder a dialog starts in for a remembered location, which may be a folder or the last
// chosen file; empty (the home folder) when it names neither.
QString startFolderOf(const QString& location)
{
    if (location.isEmpty())
        return {};
    if (IsFolder(location))
        return location;
    const QString parent = QFileInfo(location).path();
    return IsFolder(parent) ? parent : QString();
}

FileDialogResult cancelledResult()
{
    FileDialogResult r;
    r.cancelled = true;
    return r;
}

bool g_customColoursSet = false;

QString saveOverQuestion(const QString& path)
{
    return QFileInfo(path).fileName() + QStringLiteral(" already exists") + LinkedFileClause(path) +
           QStringLiteral(".\nDo you want to replace it?");
}

// A typed name is taken in the folder the dialog started in.
QString fullSavePath(const QString& chosen, const platform::FileDialogRequest& request)
{
    if (chosen.startsWith(QLatin1Char('/')))
        return chosen;
    return QDir(request.initialFolder.isEmpty() ? QDir::homePath() : request.initialFolder).absoluteFilePath(chosen);
}

}  // namespace

QString LinkedFileClause(const QString& path, const QString& quote)
{
    const QString file = platform::LinkedFile(path);
    if (file.isEmpty())
        return {};
    return QStringLiteral(": it is a link to the file ") + quote + file + quote + QStringLiteral(", which will be replaced");
}

int AskBeforeReplacing(const QString& path, const std::function<QString(const QString&)>& question, int style,
                       const QString& title, QWidget* parent, NameOccupant* asked)
{
    for (;;) {
        const NameOccupant before = OccupantAt(path);
        const QString text = question(path);
        const int answer = platform::MsgBox(text, style, title, parent);
        const NameOccupant now = OccupantAt(path);
        if (asked)
            *asked = now;
        if (answer != platform::vbYes)
            return answer;
        // Gone meanwhile: nothing the question named is replaced.
        if ((now == before && question(path) == text) || !now.occupied)
            return answer;
    }
}

bool MaySaveOver(const QString& path, const QString& title, QWidget* parent, NameOccupant* asked)
{
    // A link is replaced whatever it leads to; a folder is no name a save takes.
    const platform::NameLead lead = platform::LeadOf(path);
    if (!lead.link && (!lead.present || S_ISDIR(lead.own.st_mode))) {
        if (asked)
            *asked = OccupantAt(path);
        return true;
    }
    return AskBeforeReplacing(path, saveOverQuestion, platform::vbYesNo | platform::vbExclamation, title, parent, asked) ==
           platform::vbYes;
}

QString WholeFileRefusal(const QString& path)
{
    const int refused = platform::OwnSaveRefusal(path);
    if (!refused)
        return {};
    // Names the file the save would write: the one a link at `path` leads to, else `path`.
    const QString linked = platform::LinkedFile(path);
    return QStringLiteral("The file '") + (linked.isEmpty() ? path : linked) + QStringLiteral("' cannot be written: ") +
           QString::fromLocal8Bit(std::strerror(refused)) + QLatin1Char('.');
}

QString QtFilterFromPairs(const QString& pairs)
{
    const QStringList parts = pairs.split(QChar(0));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i);
        if (description.isEmpty())
            break;
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        // Qt reads the patterns from the last parentheses of an entry, separated by blanks. They
        // are added after the caller's description, which the dialog shows exactly as given
        // (it hides the added part).
        filters << description + QStringLiteral(" (%1)").arg(patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

QString LastOpenLocation()
{
    return GetSetting(settingsApp(), kPathSection, kLastPathValue, QString());
}

QString BrowseForFolder(const QString& sTitle, const QString& sInitDir, QWidget* hwndOwner, bool /*bShowStatusText*/,
                        const QString& /*vRoot*/, bool /*bNewDialogStyle*/, bool bIncludeFiles)
{
    // The folder dialog has no status line and always offers the whole file system; only the
    // initial folder and the files option carry over.
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Folder;
    request.title = sTitle;
    request.initialFolder = IsFolder(sInitDir) ? sInitDir : QString();
    request.includeFiles = bIncludeFiles;
    const std::optional<QString> chosen = platform::fileDialogs().browseFolder(request, hwndOwner);
    return chosen.value_or(QString());
}

FileDialogResult ShowOpen(QWidget* hwndOwner, bool bCenterOverOwner)
{
    try {
        g_FileDialog.lStructSize = 76;
        g_FileDialog.hwndOwner = hwndOwner;
        g_FileDialog.lpstrInitialDir = LastOpenLocation();
        g_FileDialog.Flags = OFN_OPEN_FLAGS;

        platform::FileDialogRequest request;
        request.kind = platform::FileDialogRequest::Open;
        request.title = g_FileDialog.lpstrTitle;
        request.filter = QtFilterFromPairs(g_FileDialog.lpstrFilter);
        request.initialFolder = startFolderOf(g_FileDialog.lpstrInitialDir);
        request.multiSelect = true;
        request.centreOverOwner = bCenterOverOwner;

        const std::optional<QStringList> chosen = platform::fileDialogs().openFiles(request, hwndOwner);
        if (!chosen || chosen->isEmpty())
            return cancelledResult();

        FileDialogResult r;
        if (chosen->size() == 1) {
            const QString full = chosen->constFirst();
            const QString name = GetFileName(full);
            r.fileCount = 1;
            r.folder = full.left(full.size() - name.size() - 1);
            r.fileNames = {full, name};
            g_FileDialog.lpstrFile = full;
            g_FileDialog.lpstrFileTitle = name;
            SaveSetting(settingsApp(), kPathSection, kLastPathValue, full);
        } else {
            // Every name is kept, however many were chosen: callers read entries 1..fileCount.
            r.folder = QFileInfo(chosen->constFirst()).path();
            r.fileCount = static_cast<int>(chosen->size());
            r.fileNames << QString();
            for (const QString& path : *chosen)
                r.fileNames << GetFileName(path);
            g_FileDialog.lpstrFile = r.folder;
            g_FileDialog.lpstrFileTitle.clear();
        }
        return r;
    } catch (...) {
        return cancelledResult();
    }
}

FileDialogResult ShowSave(QWidget* hwndOwner, const QString& sDefaultFileName, bool bCenterOverOwner,
                          const std::function<QString(const QString&)>& refusal)
{
    try {
        g_FileDialog.lStructSize = 76;
        g_FileDialog.hwndOwner = hwndOwner;
        g_FileDialog.lpstrFile = sDefaultFileName;
        g_FileDialog.lpstrFileTitle.clear();
        if (g_FileDialog.Flags == 0)
            g_FileDialog.Flags = OFN_SAVE_FLAGS;

        platform::FileDialogRequest request;
        request.kind = platform::FileDialogRequest::Save;
        request.title = g_FileDialog.lpstrTitle;
        request.filter = QtFilterFromPairs(g_FileDialog.lpstrFilter);
        // Where the last open dialog started.
        request.initialFolder = startFolderOf(g_FileDialog.lpstrInitialDir);
        request.defaultName = sDefaultFileName;
        request.defaultSuffix = defaultSuffix();
        // Replacing a file the user owns is always confirmed, whatever flags an earlier open
        // dialog left in the shared record.
        request.confirmOverwrite = true;
        request.centreOverOwner = bCenterOverOwner;
        NameOccupant replaced;
        request.mayTake = [&request, &replaced, &refusal, hwndOwner](const QString& chosen, QWidget* dialog) {
            const QString path = fullSavePath(chosen, request);
            QWidget* owner = dialog ? dialog : hwndOwner;
            // A name the writer would refuse is said so at once: a Yes to replacing it could not be kept.
            if (const QString why = refusal ? refusal(path) : QString(); !why.isEmpty()) {
                platform::MsgBox(why, platform::vbExclamation | platform::vbOKOnly, request.title, owner);
                return false;
            }
            return MaySaveOver(path, request.title, owner, &replaced);
        };

        const std::optional<QString> chosen = platform::fileDialogs().saveFile(request, hwndOwner);
        if (!chosen || chosen->isEmpty())
            return cancelledResult();

        const QString full = fullSavePath(*chosen, request);
        g_FileDialog.lpstrFile = full;
        g_FileDialog.lpstrFileTitle = GetFileName(full);

        FileDialogResult r;
        r.fileCount = 1;
        r.folder = GetFolderFromPath(full);
        r.fileNames = {QString(), full};
        r.replaced = replaced;
        return r;
    } catch (...) {
        return cancelledResult();
    }
}

void ResetDialogRecords()
{
    g_FileDialog = OPENFILENAME{};
    g_ColorDialog = CHOOSECOLOR{};
    g_customColoursSet = false;
}

ColorDialogResult ShowColor(QWidget* hwndOwner, bool bCenterOverOwner)
{
    if (!g_customColoursSet) {
        static const int firstColours[8][3] = {{139, 155, 184}, {188, 213, 254}, {115, 172, 183}, {200, 249, 198},
                                               {189, 194, 253}, {200, 249, 255}, {108, 213, 210}, {236, 164, 236}};
        for (int i = 0; i < 16; ++i) {
            const int* c = i < 8 ? firstColours[i] : nullptr;
            g_ColorDialog.lpCustColors[i] = c ? toBgr(QColor(c[0], c[1], c[2])) : toBgr(QColor(160, 160, 160));
        }
        g_customColoursSet = true;
    }
    g_ColorDialog.lStructSize = 36;
    g_ColorDialog.hwndOwner = hwndOwner;
    g_ColorDialog.rgbResult = 0xFFFFFF;
    g_ColorDialog.Flags = 0x103;

    platform::ColorDialogRequest request;
    request.initial = fromBgr(g_ColorDialog.rgbResult);
    for (uint32_t c : g_ColorDialog.lpCustColors)
        request.customColours << fromBgr(c);
    request.centreOverOwner = bCenterOverOwner;

    const std::optional<QColor> chosen = platform::fileDialogs().chooseColor(request, hwndOwner);
    for (int i = 0; i < 16 && i < request.customColours.size(); ++i)
        g_ColorDialog.lpCustColors[i] = toBgr(request.customColours.at(i));

    ColorDialogResult r;
    if (!chosen) {
        r.colour = -1;
        r.cancelled = true;
        return r;
    }
    g_ColorDialog.rgbResult = toBgr(*chosen);
    r.colour = static_cast<int32_t>(g_ColorDialog.rgbResult);
    return r;
}
