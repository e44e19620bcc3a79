// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Which file a name or an open descriptor leads to, and what it held when it was looked at: the
// one answer to "is this still the file we looked at?". Two questions are asked of it, and each
// caller asks the one it means: sameFileAs (the very node, whatever was written in it since: a
// name given to another file meanwhile) and == (that node, unchanged: a write in place, a cut, an
// append). Header-only (the system's calls and Qt Core), so that the platform, the engine, the
// components and the windows all take it without a link. Plain values; thread-safe.

#include "foundation/NativeNames.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    // When its bytes were last written: a rewrite in place keeps the other three.
    int64_t modifiedNs = 0;
    // When the file last changed in any way: a writer can set the modification time back
    // (touch -r), but not this one.
    int64_t changedNs = 0;

    bool operator==(const FileIdentity&) const = default;
    bool sameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }

    static FileIdentity of(const struct stat& st)
    {
        return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    }

    // The file open as `fd`, wherever its name has gone.
    static std::optional<FileIdentity> ofDescriptor(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return std::nullopt;
        return of(st);
    }

    // What the name leads to now, links followed; nothing where it leads nowhere or cannot be
    // named (NativePathOf).
    static std::optional<FileIdentity> atPath(const QString& path)
    {
        QByteArray native;
        struct stat st {};
        if (!NativePathOf(path, &native) || ::stat(native.constData(), &st) != 0)
            return std::nullopt;
        return of(st);
    }

    // What stands at the name itself: a symbolic link there is the link, not what it leads to.
    static std::optional<FileIdentity> ofNameItself(const QString& path)
    {
        QByteArray native;
        struct stat st {};
        if (!NativePathOf(path, &native) || ::lstat(native.constData(), &st) != 0)
            return std::nullopt;
        return of(st);
    }

    // What stands at `name` in the folder open as `dirFd`, a link there taken as the link:
    // asked through the folder, wherever it has been moved.
    static std::optional<FileIdentity> inFolder(int dirFd, const QByteArray& name)
    {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return of(st);
    }
};
