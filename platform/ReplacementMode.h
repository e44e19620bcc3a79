// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The permissions a file written in place of another takes: the old file's, except the set-user-id
// and set-group-id bits where the new file has another owner, and the set-group-id bit where it
// has another group, as chown(2) drops them: a set-id file of one user's, replaced by what another
// user (root above all) wrote, must never become a program that runs as that other user.
//
// Header-only and async-signal-safe, for every writer that puts a file in place of another: the
// platform's (OwnSaveFile), the audio outputs' (components/OutputTarget.h) and a signal handler
// finishing a recording (components/SignalCleanup.h).

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// `fd` is the new file, open; the three others are what the old file had. Where the new file
// cannot be looked at, both set-id bits go.
inline mode_t ReplacementMode(mode_t oldMode, uid_t oldOwner, gid_t oldGroup, int fd)
{
    mode_t mode = oldMode & 07777;
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return mode & ~mode_t(S_ISUID | S_ISGID);
    if (made.st_uid != oldOwner)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    if (made.st_gid != oldGroup)
        mode &= ~mode_t(S_ISGID);
    return mode;
}

}  // namespace platform
