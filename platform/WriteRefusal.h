// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Whether this process may replace the file at a name with what it writes: the one answer for
// the writer of whole files (OwnSaveFile.h) and the audio outputs' part files alike, so that a
// file the user made read-only is refused by every save, not only by those whose folder refuses.
// Header-only (Qt Core and the system's calls), so that the engine, which links nothing else,
// asks it too.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// The system's reason a write of the file at `file` (no link followed) is refused: EISDIR for a
// folder, EACCES, EROFS, EPERM (an immutable file) ... as the system answers an open for writing
// by this process, with the ids and capabilities it writes with. 0 where nothing stands there, a
// link stands there, or the write may go on.
inline int WriteRefusalAt(const QString& file)
{
    const QByteArray name = QFile::encodeName(file);
    if (name.isEmpty())
        return ENOENT;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    // A folder is never renamed over: told at once, before anything is written.
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (S_ISLNK(st.st_mode))
        return 0;
    // access(2) would ask with the real ids and give root back the capabilities it set aside.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return 0;
}

}  // namespace platform
