// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Single threads of a child process held at chosen system calls (ptrace), so that a test puts a
// signal at an exact moment: the thread that handles it held before it ends the process while
// a job's thread takes one more step. Only the test's own children are traced.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

namespace heldthreads {

using Call = __ptrace_syscall_info;

// Whether the stop `c` is the entry of the system call `nr`.
inline bool Entering(const Call& c, long nr) { return c.op == PTRACE_SYSCALL_INFO_ENTRY && long(c.entry.nr) == nr; }

// The name (without its folder) of the file `pid` has open as `fd`.
inline QString FileOf(pid_t pid, long fd)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget()).fileName();
}

// The text (a path a system call is given) at `address` in the memory of the stopped thread's
// process `pid`; empty when it cannot be read.
inline QByteArray TextAt(pid_t pid, unsigned long long address)
{
    QFile memory(QStringLiteral("/proc/%1/mem").arg(pid));
    if (!memory.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !memory.seek(qint64(address)))
        return {};
    const QByteArray bytes = memory.read(4096);
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? QByteArray() : bytes.left(end);
}

// The thread of `pid` of that name (a QThread's object name), or 0.
inline pid_t ThreadNamed(pid_t pid, const QByteArray& name)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == name)
            return pid_t(tid.toInt());
    }
    return 0;
}

// One thread, seized and stopped from construction until it is let go (or the process ends).
class Held {
public:
    explicit Held(pid_t tid) : m_tid(tid)
    {
        int status = 0;
        m_ok = ::ptrace(PTRACE_SEIZE, tid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0 &&
               ::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) == 0 && ::waitpid(tid, &status, __WALL) == tid &&
               WIFSTOPPED(status);
    }
    ~Held() { letGo(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool ok() const { return m_ok; }

    // Runs the thread until it stops at a system call (entering or leaving it) for which `at`
    // says yes; a signal that comes meanwhile is handed on. False when the thread ended first.
    bool runTo(const std::function<bool(const Call&)>& at)
    {
        int pass = 0;
        while (m_ok) {
            int status = 0;
            if (::ptrace(PTRACE_SYSCALL, m_tid, nullptr, reinterpret_cast<void*>(long(pass))) != 0 ||
                ::waitpid(m_tid, &status, __WALL) != m_tid || !WIFSTOPPED(status)) {
                m_ok = false;
                break;
            }
            pass = 0;
            const int sig = WSTOPSIG(status);
            if (sig == (SIGTRAP | 0x80)) {
                Call call {};
                if (::ptrace(PTRACE_GET_SYSCALL_INFO, m_tid, reinterpret_cast<void*>(sizeof call), &call) > 0 && at(call))
                    return true;
            } else if (status >> 16 == 0) {
                pass = sig;  // a signal for the thread: its handler runs as it would untraced
            }
        }
        return false;
    }
    bool runToEntryOf(long nr, long firstArgument = -1)
    {
        return runTo([&](const Call& c) { return Entering(c, nr) && (firstArgument < 0 || long(c.entry.args[0]) == firstArgument); });
    }
    // Past the end of the next call `nr`, stopped at the entry of the call after it.
    bool runPast(long nr)
    {
        long last = -1;
        return runTo([&](const Call& c) {
            if (c.op == PTRACE_SYSCALL_INFO_ENTRY) {
                if (last == nr)
                    return true;
                last = long(c.entry.nr);
            }
            return false;
        });
    }

    // Lets the thread run on untraced.
    void letGo()
    {
        if (m_ok)
            ::ptrace(PTRACE_DETACH, m_tid, nullptr, nullptr);
        m_ok = false;
    }
    // Waits for the thread, killed with its process while held, to end.
    void reap()
    {
        int status = 0;
        while (::waitpid(m_tid, &status, __WALL) == m_tid && !WIFEXITED(status) && !WIFSIGNALED(status))
            ::ptrace(PTRACE_CONT, m_tid, nullptr, nullptr);
        m_ok = false;
    }

private:
    pid_t m_tid;
    bool m_ok = false;
};

}  // namespace heldthreads
