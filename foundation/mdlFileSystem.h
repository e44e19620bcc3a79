// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "foundation/FileIdentity.h"

#include <QByteArray>
#include <QString>

// True when the file was deleted (false for a missing file, a folder, or no permission).
bool TryDeleteFile(const QString& sFile);
// Writes the whole file beside its target and renames it over the target (platform/OwnSaveFile.h),
// so a failed write never leaves the old file cut short. False (old file intact, errno set) on
// any failure. A symbolic link to a file is written through; one that leads elsewhere is refused
// (errno ELOOP), as nobody was asked about replacing it (platform/LinkedWrite.h).
bool WriteFileAtomically(const QString& sFile, const QByteArray& data);
// True for an existing regular file (links followed); false for a folder or anything else.
bool FileExists(const QString& sFile);
// True when anything stands at the path, a symbolic link that leads nowhere included: a name an
// output takes only after asking, as writing it replaces what stands there.
bool NameInUse(const QString& path);

// Whether files can be made, renamed and removed in the folder: the process must be let write
// and search it, asked with the ids it really writes with. False with the system's reason in
// `error` (EACCES, EROFS, ENOENT ...).
bool FolderTakesFiles(const QString& folder, int* error = nullptr);

// What stands at a name, by node, and the node a symbolic link there leads to: a name given to
// another file meanwhile, or a link turned to another file, compares unequal even where every
// name stays the same. Only which files they are counts: a file written to since is the same.
struct NameOccupant {
    bool occupied = false;      // anything at the name, a link that leads nowhere included
    FileIdentity own;           // the node at the name itself (the link, for a link)
    bool linkResolves = false;  // a symbolic link whose target exists
    FileIdentity target;        // the node it leads to
    bool operator==(const NameOccupant& other) const
    {
        return occupied == other.occupied && own.sameFileAs(other.own) && linkResolves == other.linkResolves &&
               target.sameFileAs(other.target);
    }
};
NameOccupant OccupantAt(const QString& path);
// File and item sizes: " bytes" up to 999, then " KB" .. " YB" at the thresholds 999 x 1024^k.
QString FormatFileSize(double dBytes);
// 100 and more: a whole number (halves to even); 10 and more: one decimal; else two.
QString FormatSizeNumber(double dValue);
