// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/program/DiscTrackHook.h"

#include "components/cd/CueSheet.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>

namespace engine {

namespace {
// Atomics let the CD components install these while other threads read them, without a lock; null
// means none is installed.
std::atomic<DiscTrackOpener> g_opener{nullptr};
std::atomic<DiscImageFilesLister> g_lister{nullptr};
}

bool IsDiscTrackPath(const QString& path)
{
    // Anchored at both ends: a drive letter, a colon, one slash or backslash, "Track", two or
    // three digits, ".cda". So "d:\track01.CDA" matches, but "D:/Track1.cda" and
    // "D:/music/Track01.cda" do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]:[/\\\\]Track[0-9]{2,3}\\.cda$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(path).hasMatch();
}

void SetDiscTrackOpener(DiscTrackOpener opener) { g_opener.store(opener); }

DiscTrackOpener CurrentDiscTrackOpener() { return g_opener.load(); }

void SetDiscImageFilesLister(DiscImageFilesLister lister) { g_lister.store(lister); }

QList<DiscImageFile> ListDiscImageFiles()
{
    const DiscImageFilesLister lister = g_lister.load();
    return lister ? lister() : ListedDiscImageFiles();
}

QList<DiscImageFile> ListedDiscImageFiles()
{
    QList<DiscImageFile> files;
    if (!qEnvironmentVariableIsSet("QUILLMERE_DRIVES"))
        return files;
    int index = 0;
    // Entries are colon-separated, and empty ones are skipped without using up a letter. Letters
    // run from D to Z, 23 in all, so a 24th non-empty entry stops the loop.
    for (const QString& entry : qEnvironmentVariable("QUILLMERE_DRIVES").split(QLatin1Char(':'))) {
        if (entry.isEmpty())
            continue;
        if (index > 'Z' - 'D')
            break;  // no letter left
        const QString name = QString(QChar('D' + index++)) + QStringLiteral(": ") + QFileInfo(entry).fileName();
        QStringList paths;
        // A cue sheet contributes itself, the ".bin" with its base name beside it, and the file
        // its FILE line names; these may be the same path twice. Other extensions still use a
        // letter but list nothing.
        if (entry.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive)) {
            const QFileInfo cue(entry);
            paths << entry << cue.absolutePath() + QLatin1Char('/') + cue.completeBaseName() + QStringLiteral(".bin");
            const QString named = cd::CueDataFilePath(entry);
            if (!named.isEmpty())
                paths << named;
        } else if (entry.endsWith(QLatin1String(".iso"), Qt::CaseInsensitive)) {
            paths << entry;
        }
        // Only files present right now are listed, each under its drive's name.
        for (const QString& p : paths)
            if (QFileInfo::exists(p))
                files << DiscImageFile{p, name};
    }
    return files;
}

}  // namespace engine
