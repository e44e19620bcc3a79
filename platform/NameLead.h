// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Where a name leads: the one reading of a symbolic link. Whoever asks what stands at a name, what
// a link there points to or which file a name ends at asks here: the writers of whole files
// (LinkedWrite.h), the output step of jobs, the drives and the burns alike. Header-only (Qt Core
// and the system's calls), so that the engine, which links nothing else, asks it too. Thread-safe.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

#include <cerrno>

namespace platform {

// What stands at a name and what the name leads to, read with the system's two looks (at the
// name itself, then through it).
struct NameLead {
    bool present = false;  // something stands at the name, a link that leads nowhere included
    bool link = false;     // that something is a symbolic link
    bool leads = false;    // the name leads to something that exists (what is no link leads to itself)
    int error = 0;         // the system's number for why it does not (ENOENT, ELOOP ...)
    // The path the link holds, made absolute from the link's folder and not followed further:
    // what a sentence says the link points to, there or not. "" where no link stands.
    QString target;
    struct stat own {};  // the name itself, when present
    struct stat led {};  // what it leads to, when it leads somewhere
};

inline NameLead LeadOf(const QString& path)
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
        return lead;
    }
    lead.target = QFile::symLinkTarget(path);
    if (::stat(name.constData(), &lead.led) == 0)
        lead.leads = true;
    else
        lead.error = errno;
    return lead;
}

// The canonical path of what the name ends at, every link on the way followed, in its folders
// too: where a file reached through a link really is. "" where the name leads nowhere.
inline QString LeadsTo(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Whether two names end at one path, both leading somewhere. Not whether they are one file: two
// hard links of a file are two paths.
inline bool LeadToOnePath(const QString& a, const QString& b)
{
    const QString led = LeadsTo(a);
    return !led.isEmpty() && led == LeadsTo(b);
}

}  // namespace platform
