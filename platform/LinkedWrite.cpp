// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/LinkedWrite.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace platform {

// Sorts the name by what LeadOf reports: no link gives None; a link whose target exists and is a
// regular file gives ToFile; a link to nothing, a folder, device, pipe or socket gives Elsewhere.
LinkAt LinkAtPath(const QString& path)
{
    const NameLead lead = LeadOf(path);
    if (!lead.link)
        return LinkAt::None;
    return lead.leads && S_ISREG(lead.led.st_mode) ? LinkAt::ToFile : LinkAt::Elsewhere;
}

QString LinkedFile(const QString& path)
{
    // Only ToFile yields a path; None and Elsewhere both give "", so an empty result does not tell
    // a plain name from a link elsewhere.
    return LinkAtPath(path) == LinkAt::ToFile ? LeadsTo(path) : QString();
}

QString LinkRefusal(const QString& path)
{
    const NameLead lead = LeadOf(path);
    QString what = QStringLiteral("leads nowhere");
    // Where the link leads nowhere the default text stands; folders get their own wording, and
    // every other kind shares one.
    if (lead.leads)
        what = S_ISDIR(lead.led.st_mode) ? QStringLiteral("leads to a folder") : QStringLiteral("leads to something that is not a regular file");
    return QStringLiteral("The file '") + path + QStringLiteral("' is a symbolic link that ") + what +
           QStringLiteral(": nothing is written where it points.");
}

}  // namespace platform
