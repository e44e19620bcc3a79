// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// One rule for every writer of a whole file over a name that a symbolic link may hold. A link
// that leads to an existing regular file is written through: that file gets the data (a new file
// beside it, renamed over it, as platform/OwnSaveFile.h does) and the link stays. A link that
// leads nowhere, or to a folder, device, pipe or socket, never gets a file made or written where
// it points: the writer asks and replaces the link itself, or refuses with LinkRefusal.

#include "platform/NameLead.h"

#include <QString>

namespace platform {

enum class LinkAt {
    None,       // no symbolic link at the name
    ToFile,     // a link to an existing regular file: written through
    Elsewhere,  // a link that leads nowhere or to something that is not a regular file
};
LinkAt LinkAtPath(const QString& path);
// The regular file a symbolic link at `path` leads to, by its canonical path (LeadsTo): the file
// a write through the link replaces. "" for anything else (no link, a link to a folder or to nothing).
QString LinkedFile(const QString& path);

// "The file '<path>' is a symbolic link that leads nowhere: ..." and the like.
QString LinkRefusal(const QString& path);

}  // namespace platform
