// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// A writer's temporary file tells every sweep of leftovers that it is in use by a lock (flock) on
// it, held from just after its making until it is put in place or removed; a kill ends the lock
// with the process, so a file of that kind that can be locked was left by a writer that is gone.
// Both kinds of temporary files take it so: the platform's writers of whole files
// (OwnSaveFile.h) and the audio outputs' part files (components/OutputTarget.h).
//
// Header-only (the system's calls alone), so that the engine takes it too.

#include <sys/file.h>

#include <cerrno>
#include <ctime>

namespace platform {

// Takes the lock on the new file `fd`, waiting while a sweep holds it: a sweep holds it only as
// long as it takes to remove the file. False where it was not had within two seconds. A file
// system that takes no locks counts as had: no sweep there can lock the file either. The caller
// then checks its file still has its name: a sweep may have removed it before the lock was had.
inline bool TakeNewFileLock(int fd)
{
    for (int waited = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++waited) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (waited >= 2000)
            return false;
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

}  // namespace platform
