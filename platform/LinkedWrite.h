// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// One rule for every writer of a whole file over a name that a symbolic link may hold. A link
// that leads to an existing regular file is written through: that file gets the data (a new file
// beside it, renamed over it, as platform/OwnSaveFile.h does) and the link stays. A link that
// leads nowhere, or to a folder, device, pipe or socket, never gets a file made or written where
// it points: the writer asks and replaces the link itself, or refuses with LinkRefusal.

#include <QString>

#include <sys/stat.h>

namespace platform {

// What stands at a name and what the name leads to, read with the system's two looks (at the
// name itself, then through it): the one reading of a symbolic link every caller asks.
struct NameLead {
    bool present = false;  // something stands at the name, a link that leads nowhere included
    bool link = false;     // that something is a symbolic link
    bool leads = false;    // the name leads to something that exists (what is no link leads to itself)
    int error = 0;         // the system's number for why it does not (ENOENT, ELOOP ...)
    struct stat own {};    // the name itself, when present
    struct stat led {};    // what it leads to, when it leads somewhere
};
NameLead LeadOf(const QString& path);

enum class LinkAt {
    None,       // no symbolic link at the name
    ToFile,     // a link to an existing regular file: written through
    Elsewhere,  // a link that leads nowhere or to something that is not a regular file
};
LinkAt LinkAtPath(const QString& path);
// The regular file a symbolic link at `path` leads to, by its canonical path: the file a write
// through the link replaces. "" for anything else (no link, a link to a folder or to nothing).
QString LinkedFile(const QString& path);

// "The file '<path>' is a symbolic link that leads nowhere: ..." and the like.
QString LinkRefusal(const QString& path);

}  // namespace platform
