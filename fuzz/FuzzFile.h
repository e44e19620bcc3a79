// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fuzz {

namespace detail {

// The scratch folder's path, kept where a signal handler can reach it without allocating.
inline char g_scratch[4096];

struct LinuxDirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Removes what the folder open as `dir` holds (folders in it too, a few levels deep), with
// system calls only, so that the alarm handler of the replay may call it too.
inline void emptyFolder(int dir, int depth)
{
    alignas(8) char buf[4096];
    for (long n; (n = ::syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0;) {
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const LinuxDirent64*>(buf + at);
            at += e->reclen;
            if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0)
                continue;
            if (::unlinkat(dir, e->name, 0) == 0 || depth >= 4)
                continue;
            const int sub = ::openat(dir, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                emptyFolder(sub, depth + 1);
                ::close(sub);
            }
            ::unlinkat(dir, e->name, AT_REMOVEDIR);
        }
    }
}

}  // namespace detail

// Removes the scratch folder and everything in it; nothing when there is none. Safe in a signal
// handler.
inline void removeScratchFolder()
{
    if (detail::g_scratch[0] == '\0')
        return;
    const int dir = ::open(detail::g_scratch, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        detail::emptyFolder(dir, 0);
        ::close(dir);
    }
    ::rmdir(detail::g_scratch);
}

namespace detail {

// The fuzzer ends a run that found a leak, a timeout or an allocation past its limit with _Exit,
// which runs no exit handler, and a signal nobody catches runs none either. A child process
// waits on a pipe whose only writer is this process: the system closes it however the process
// ends, and the child then removes the folder. Only system calls after the fork: the process
// may have threads.
inline void watchForTheEnd()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        // Its own session: a Ctrl-C at the fuzzer's terminal must not end the watch first.
        ::setsid();
        // It holds nothing of the process's but the pipe: whoever waits for the end of the
        // fuzzer's output or files is not kept waiting by the watch.
        // (Whatever descriptors the pipe got, the writing end is among those replaced or closed.)
        const int watched = ::fcntl(ends[0], F_DUPFD, 100);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd < 3; ++fd) {
            if (null >= 0)
                ::dup2(null, fd);
            else
                ::close(fd);
        }
        ::dup2(watched, 3);
        if (::syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
            for (int fd = 4; fd < 65536; ++fd)
                ::close(fd);
        char byte;
        ssize_t got;
        do
            got = ::read(3, &byte, 1);
        while (got < 0 && errno == EINTR);
        removeScratchFolder();
        ::_exit(0);
    }
    ::close(ends[0]);
    if (child < 0)
        ::close(ends[1]);
    // Otherwise the writing end stays open, never written, until the process ends.
}

}  // namespace detail

// One scratch folder per fuzzing process; the rewrite puts its temporary files beside the file.
// It goes when the process ends, whichever way: at exit (the fuzzer's end of a run, the
// replay's), when a check fails and when the replay gives up on an input that hangs, and, by a
// watching process, when the fuzzer ends the process at once on a finding or a signal ends it.
inline QString scratchFolder()
{
    static const QString dir = []() -> QString {
        const QString path = QDir::tempPath() + QStringLiteral("/qm-fuzz-") + QString::number(::getpid());
        QDir().mkpath(path);
        std::snprintf(detail::g_scratch, sizeof detail::g_scratch, "%s", QFile::encodeName(path).constData());
        std::atexit(removeScratchFolder);
        detail::watchForTheEnd();
        return path;
    }();
    return dir;
}

// The file a target writes its input to, named as the files the parser is given are named
// ("input.wav"): readers that weigh a file's extension then weigh it as they would there.
inline QString scratchFile(const QString& name) { return scratchFolder() + QLatin1Char('/') + name; }

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

// A failed check is a finding: the fuzzer keeps the input as its artifact, so the scratch
// folder goes before the trap ends the process.
inline void check(bool condition)
{
    if (!condition) {
        removeScratchFolder();
        __builtin_trap();
    }
}

}  // namespace fuzz
