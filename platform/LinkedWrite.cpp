// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/LinkedWrite.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace platform {

NameLead LeadOf(const QString& path)
{
    NameLead lead;
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || ::lstat(name.constData(), &lead.own) != 0) {
        lead.error = path.isEmpty() ? ENOENT : errno;
        return lead;
    }
    lead.present = true;
    lead.link = S_ISLNK(lead.own.st_mode);
    if (!lead.link) {
        lead.leads = true;
        lead.led = lead.own;
    } else if (::stat(name.constData(), &lead.led) == 0) {
        lead.leads = true;
    } else {
        lead.error = errno;
    }
    return lead;
}

LinkAt LinkAtPath(const QString& path)
{
    const NameLead lead = LeadOf(path);
    if (!lead.link)
        return LinkAt::None;
    return lead.leads && S_ISREG(lead.led.st_mode) ? LinkAt::ToFile : LinkAt::Elsewhere;
}

QString LinkedFile(const QString& path)
{
    return LinkAtPath(path) == LinkAt::ToFile ? QFileInfo(path).canonicalFilePath() : QString();
}

QString LinkRefusal(const QString& path)
{
    const NameLead lead = LeadOf(path);
    QString what = QStringLiteral("leads nowhere");
    if (lead.leads)
        what = S_ISDIR(lead.led.st_mode) ? QStringLiteral("leads to a folder") : QStringLiteral("leads to something that is not a regular file");
    return QStringLiteral("The file '") + path + QStringLiteral("' is a symbolic link that ") + what +
           QStringLiteral(": nothing is written where it points.");
}

}  // namespace platform
