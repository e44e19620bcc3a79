// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/OutputTarget.h"

#include "components/engine/DiscTrackHook.h"
#include "foundation/NativeNames.h"
#include "foundation/ControlCharacters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace components {

namespace {

// The path as a refusal names it: its control characters written out, so the sentence stays one line.
QString quoted(const QString& path)
{
    return QLatin1Char('\'') + fileText(path) + QLatin1Char('\'');
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Part files of running jobs, kept where a signal handler can read them: fixed slots of plain
// bytes, published by an atomic flag once the name is complete.
constexpr int kSlots = 64;
struct LiveSlot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    char path[PATH_MAX] = {};
    // The folder the part file was made in, held open, and where its name starts in `path`: the
    // file is removed there wherever the folder has been moved to meanwhile.
    int dirFd = -1;
    int nameAt = 0;
    // A recording's part file: finished and renamed to `target` instead of removed.
    std::atomic<bool> keep{false};
    std::atomic<bool> writing{false};
    // Its owner writes what it holds and puts the file in place itself (drainOnSignal).
    std::atomic<bool> drains{false};
    int fd = -1;
    int block = 1;
    unsigned char header[44] = {};
    bool replaces = false;
    mode_t mode = 0;
    gid_t gid = 0;
    char target[PATH_MAX] = {};
};
LiveSlot g_live[kSlots];
std::atomic<bool> g_ending{false};
// Steps a signal must not come between (UncutBySignals) under way on some thread.
std::atomic<int> g_uncut{0};
constexpr int kUncutMilliseconds = 5000;

void putLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Async-signal-safe: what is on the file stays, with the sizes of its whole frames.
void finishKeptPart(LiveSlot& slot)
{
    // A write running on another thread ends first (one system call; bounded in case the
    // signal interrupted that very write on this thread).
    for (int i = 0; i < 500 && slot.writing.load(); ++i) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    struct stat st {};
    if (::fstat(slot.fd, &st) != 0)
        return;
    const int64_t block = slot.block > 0 ? slot.block : 1;
    const int64_t limit = (int64_t(UINT32_MAX) - 44) / block * block;
    int64_t data = st.st_size > 44 ? (st.st_size - 44) / block * block : 0;
    if (data > limit)
        data = limit;
    if (::ftruncate(slot.fd, 44 + data + (data & 1)) != 0 && (data & 1)) {
        data -= block;
        if (::ftruncate(slot.fd, 44 + data + (data & 1)) != 0)
            return;
    }
    unsigned char header[44];
    std::memcpy(header, slot.header, sizeof header);
    putLe32(header + 4, static_cast<uint32_t>(data + 36 + (data & 1)));
    putLe32(header + 40, static_cast<uint32_t>(data));
    if (::pwrite(slot.fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return;
    if (slot.replaces) {
        if (::fchown(slot.fd, uid_t(-1), slot.gid) != 0) {
            // Not a member of that group: the file keeps the user's own.
        }
        ::fchmod(slot.fd, slot.mode & 07777);
    }
    ::rename(slot.path, slot.target);
}

// Files and folders of running tasks that a signal removes after the part files (RemovedOnSignal).
// A duplication holds one per track of a disc, 99 at most, and a folder.
constexpr int kTaskSlots = 128;
struct TaskSlot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    bool folder = false;
    bool filesOf = false;  // the ordinary files in the folder `path`, not the folder
    char path[PATH_MAX] = {};
};
TaskSlot g_task[kTaskSlots];

// Async-signal-safe: unlinks the regular files directly in `folder` (no links, no folders),
// read with the system call itself, which takes no lock and allocates nothing.
void unlinkFilesIn(const char* folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(8) char buffer[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                    type = DT_REG;
            }
            if (type == DT_REG)
                ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::close(fd);
}

// SIGHUP is how a closed terminal ends its jobs: as much a kill as SIGTERM. SIGPIPE is how a
// tool whose output is read by a reader that has gone (`| head -1`) ends.
constexpr int kSignalCount = 4;
struct sigaction g_previous[kSignalCount];
constexpr int kSignals[kSignalCount] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

// A recording's owner drains it on its own thread before the process ends: the signal handler
// only wakes that thread (through the pipe) and a watchdog that ends the process should the
// drain not come to an end.
int g_drainPipe[2] = {-1, -1};
sem_t g_watchdogWake;
std::atomic<int> g_pendingSignal{0};
std::atomic<bool> g_ended{false};
constexpr int kDrainMilliseconds = 3000;

// Async-signal-safe, and run once: part files finished or removed, then whatever the signal did
// before: end the process, or run the handler that was there.
void endProcess(int sig)
{
    if (g_ended.exchange(true))
        return;
    g_ending.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Steps begun before the process was ending end first: the handler then finds their part
    // files either all in place or none. Such a thread holds these signals off itself, so this
    // never waits on its own thread; bounded should one of them hang in the file system.
    for (int waited = 0; waited < kUncutMilliseconds && g_uncut.load() > 0; ++waited) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    for (LiveSlot& slot : g_live)
        if (slot.ready.load(std::memory_order_acquire) && slot.keep.load()) {
            // Put in place, or (when that failed) left for the user rather than removed.
            finishKeptPart(slot);
            slot.ready.store(false);
        }
    for (LiveSlot& slot : g_live)
        if (slot.ready.load(std::memory_order_acquire)) {
            if (slot.dirFd >= 0)
                ::unlinkat(slot.dirFd, slot.path + slot.nameAt, 0);
            else
                ::unlink(slot.path);
        }
    for (TaskSlot& slot : g_task)
        if (slot.ready.load(std::memory_order_acquire) && !slot.folder && !slot.filesOf)
            ::unlink(slot.path);
    for (TaskSlot& slot : g_task)
        if (slot.ready.load(std::memory_order_acquire) && slot.filesOf)
            unlinkFilesIn(slot.path);
    for (TaskSlot& slot : g_task)
        if (slot.ready.load(std::memory_order_acquire) && slot.folder)
            ::rmdir(slot.path);
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != sig)
            continue;
        const struct sigaction& old = g_previous[i];
        if (old.sa_flags & SA_SIGINFO) {
            if (old.sa_sigaction)
                old.sa_sigaction(sig, nullptr, nullptr);
            return;
        }
        if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
            old.sa_handler(sig);
            return;
        }
        ::sigaction(sig, &old, nullptr);
        ::raise(sig);
    }
}

void onSignal(int sig)
{
    bool drains = false;
    for (LiveSlot& slot : g_live)
        if (slot.ready.load(std::memory_order_acquire) && slot.drains.load())
            drains = true;
    int none = 0;
    if (drains && g_drainPipe[1] >= 0 && g_pendingSignal.compare_exchange_strong(none, sig)) {
        const char wake = 1;
        if (::write(g_drainPipe[1], &wake, 1) == 1) {
            ::sem_post(&g_watchdogWake);
            return;
        }
    }
    // No drain, a second signal, or no way to wake the drain: at once.
    endProcess(sig);
}

// The drains of the part files being written, by slot; run on the thread that registered them.
std::mutex g_drainMutex;
std::map<int, std::function<void()>> g_drains;

class DrainNotifier final : public QObject {
public:
    DrainNotifier() : m_notifier(g_drainPipe[0], QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [] {
            char wake;
            while (::read(g_drainPipe[0], &wake, 1) == 1) {
            }
            std::map<int, std::function<void()>> drains;
            {
                std::lock_guard lock(g_drainMutex);
                drains = g_drains;
            }
            for (auto& [slot, drain] : drains)
                drain();
            endProcess(g_pendingSignal.load());
        });
    }

private:
    QSocketNotifier m_notifier;
};

// Made on the first drainOnSignal, on its thread.
void startDrains()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(g_drainPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_drainPipe[0] = g_drainPipe[1] = -1;
            return;
        }
        ::sem_init(&g_watchdogWake, 0, 0);
        new DrainNotifier;  // lives as long as the process
        std::thread([] {
            while (::sem_wait(&g_watchdogWake) != 0) {
            }
            for (int waited = 0; waited < kDrainMilliseconds && !g_ended.load(); waited += 10) {
                const timespec pause{0, 10000000};
                ::nanosleep(&pause, nullptr);
            }
            endProcess(g_pendingSignal.load());
        }).detach();
    });
}

// Installed with the first part file, so that the program and every tool running jobs get it.
// A signal the process ignores stays ignored: the job then goes on and cleans up itself.
void installSignalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < kSignalCount; ++i) {
            struct sigaction current {};
            if (::sigaction(kSignals[i], nullptr, &current) != 0)
                continue;
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
                continue;
            g_previous[i] = current;
            struct sigaction mine {};
            mine.sa_handler = onSignal;
            sigemptyset(&mine.sa_mask);
            for (int s : kSignals)
                sigaddset(&mine.sa_mask, s);
            mine.sa_flags = SA_RESTART;
            ::sigaction(kSignals[i], &mine, nullptr);
        }
        // A write past the file-size limit (a shell's `ulimit -f`) fails as a full disk does and is
        // said as such, instead of ending the process with its part files left; unless the process
        // was given a handler of its own for it.
        struct sigaction limit {};
        if (::sigaction(SIGXFSZ, nullptr, &limit) == 0 && !(limit.sa_flags & SA_SIGINFO) && limit.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

int registerPart(const QByteArray& path, int dirFd, int nameAt)
{
    if (path.size() >= PATH_MAX)
        return -1;
    installSignalHandlers();
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (g_live[i].taken.compare_exchange_strong(expected, true)) {
            std::memcpy(g_live[i].path, path.constData(), size_t(path.size()) + 1);
            g_live[i].dirFd = dirFd;
            g_live[i].nameAt = nameAt;
            g_live[i].ready.store(true, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void unregisterPart(int slot)
{
    if (slot < 0)
        return;
    g_live[slot].ready.store(false, std::memory_order_release);
    g_live[slot].dirFd = -1;
    g_live[slot].keep.store(false);
    g_live[slot].writing.store(false);
    if (g_live[slot].drains.exchange(false)) {
        std::lock_guard lock(g_drainMutex);
        g_drains.erase(slot);
    }
    g_live[slot].taken.store(false, std::memory_order_release);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// The longest name, in bytes, that the folder takes.
long longestName(const QString& folder)
{
    const long n = ::pathconf(encoded(folder).constData(), _PC_NAME_MAX);
    return n > 0 ? n : long(NAME_MAX);
}

// The part-file name for `tag`: the one that shows its target's name where the folder takes a
// name that long, else the short one.
QString partFileNameFor(const QString& targetFileName, const QString& tag, bool shortName, bool recording = false)
{
    if (recording)
        return shortName ? ShortRecordingPartFileName(targetFileName, tag) : RecordingPartFileName(targetFileName, tag);
    return shortName ? ShortPartFileName(targetFileName, tag) : PartFileName(targetFileName, tag);
}

const QString kRecordingMarker = QStringLiteral("recording-");

// A 64-bit tag in hex is at most this long.
constexpr int kLongestTag = 16;

// The last four digits of a tag, from its first twelve by a rule of this program's own.
QString tagCheck(QStringView body)
{
    uint32_t h = 2166136261u;
    for (const char c : QByteArrayView("Quillmere part file ")) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    for (const QChar c : body) {
        h ^= uint8_t(c.unicode());
        h *= 16777619u;
    }
    return QStringLiteral("%1").arg((h ^ (h >> 16)) & 0xffffu, 4, 16, QLatin1Char('0'));
}

// The hidden part-file names jobs give their outputs (PartFileName, ShortPartFileName) with a tag
// this program made (PartFileTag); no other name is ever swept. ".mix.part-deadbeef.wav" may
// well be someone's own file: the name alone says only that it looks like one of ours.
bool isJobPartFileName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^\\.(?:.*\\.)?part-([0-9a-f]{12})([0-9a-f]{4})(?:\\.[^.]+)?$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(name);
    return m.hasMatch() && m.captured(2) == tagCheck(m.capturedView(1)) && !IsRecordingPartFileName(name);
}

// Whether the file open as `fd` is still the one named `name` in the folder.
bool stillNamed(int dirFd, const QByteArray& name, int fd)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
           ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// Removes the part files in the folder that no job holds, whatever output they were for: a job
// locks its own (flock) from just after making it until it ends, in this process or another, and
// a kill ends the lock with the process; so one that can be locked was left by a job that is
// gone. Only the user's own regular files of a job's part-file name, of that one name, are looked at.
void removeStalePartFiles(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const QByteArray name(entry->d_name);
        if (isJobPartFileName(QFile::decodeName(name)))
            names << name;
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        // A job's part file has one name; a second one (a hard link) is a name someone made.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(dirFd, name, fd))
            ::unlinkat(dirFd, name.constData(), 0);
        ::close(fd);
    }
}

// Takes the lock that tells every sweep the new part file `fd` is in use. A sweep may have taken
// it between the file's making and this lock and removed the file: false then, and the caller
// makes another. A sweep holds a lock only for as long as it takes to remove the file.
bool lockNewPart(int dirFd, const QByteArray& name, int fd)
{
    for (int waited = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++waited) {
        // A file system that takes no locks: no sweep there can lock the file either.
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (waited >= 2000)
            return false;
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return stillNamed(dirFd, name, fd);
}

}  // namespace

UncutBySignals::UncutBySignals()
{
    sigset_t handled;
    sigemptyset(&handled);
    for (int s : kSignals)
        sigaddset(&handled, s);
    ::pthread_sigmask(SIG_BLOCK, &handled, &m_mask);
    // Counted before the look at g_ending, as the handler sets g_ending before it looks at the
    // count: one of the two always sees the other.
    g_uncut.fetch_add(1);
    m_ok = !g_ending.load();
}

UncutBySignals::~UncutBySignals()
{
    g_uncut.fetch_sub(1);
    // A signal held off meanwhile is handled now, on this thread.
    ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
}

RemovedOnSignal::RemovedOnSignal(const QString& path, bool folder) : RemovedOnSignal(path, folder ? Kind::Folder : Kind::File) {}

RemovedOnSignal::RemovedOnSignal(const QString& path, Kind kind)
{
    const bool folder = kind == Kind::Folder;
    const QByteArray name = encoded(QFileInfo(path).absoluteFilePath());
    if (name.size() >= PATH_MAX)
        return;
    installSignalHandlers();
    for (int i = 0; i < kTaskSlots; ++i) {
        bool expected = false;
        if (g_task[i].taken.compare_exchange_strong(expected, true)) {
            g_task[i].folder = folder;
            g_task[i].filesOf = kind == Kind::FilesOfFolder;
            std::memcpy(g_task[i].path, name.constData(), size_t(name.size()) + 1);
            g_task[i].ready.store(true, std::memory_order_release);
            m_slot = i;
            return;
        }
    }
}

RemovedOnSignal::~RemovedOnSignal()
{
    // Once a signal is ending the process, its handler may not yet have come to this slot, and
    // the owner's own removal may have given up on a file the handler took first: the slot stays
    // for the handler, as the process ends anyway.
    if (m_slot < 0 || g_ending.load())
        return;
    g_task[m_slot].ready.store(false, std::memory_order_release);
    g_task[m_slot].taken.store(false, std::memory_order_release);
}

QString PartFileTag(quint64 random)
{
    const QString body = QStringLiteral("%1").arg(random & 0xffffffffffffull, kLongestTag - 4, 16, QLatin1Char('0'));
    return body + tagCheck(body);
}

QString ShortPartFileName(const QString& targetFileName, const QString& tag)
{
    const QString suffix = QFileInfo(targetFileName).suffix();
    QString name = QStringLiteral(".part-") + tag;
    // The writers may go by the extension; one that is itself a long name is left out.
    if (!suffix.isEmpty() && encoded(suffix).size() <= 16)
        name += QLatin1Char('.') + suffix;
    return name;
}

QString RecordingPartFileName(const QString& targetFileName, const QString& tag)
{
    const QFileInfo info(targetFileName);
    const QString suffix = info.suffix();
    QString name = QLatin1Char('.') + info.completeBaseName() + QLatin1Char('.') + kRecordingMarker + tag;
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

QString ShortRecordingPartFileName(const QString& targetFileName, const QString& tag)
{
    const QString suffix = QFileInfo(targetFileName).suffix();
    QString name = QLatin1Char('.') + kRecordingMarker + tag;
    if (!suffix.isEmpty() && encoded(suffix).size() <= 16)
        name += QLatin1Char('.') + suffix;
    return name;
}

bool IsRecordingPartFileName(const QString& name, QString* targetFileName)
{
    static const QRegularExpression full(QStringLiteral("^\\.(.*)\\.recording-[0-9a-f]+(\\.[^.]*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression brief(QStringLiteral("^\\.recording-[0-9a-f]+(\\.[^.]*)?$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = brief.match(name); m.hasMatch()) {
        if (targetFileName)
            targetFileName->clear();
        return true;
    }
    const QRegularExpressionMatch m = full.match(name);
    if (!m.hasMatch())
        return false;
    if (targetFileName)
        *targetFileName = m.captured(1) + m.captured(2);
    return true;
}

QString WriteError(const QString& output, const QString& detail)
{
    if (detail.contains(fileText(output)))
        return detail;
    QString text = QStringLiteral("Cannot write the file ") + quoted(output);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

QString PartFileName(const QString& targetFileName, const QString& tag)
{
    const QFileInfo info(targetFileName);
    const QString suffix = info.suffix();
    QString name = QLatin1Char('.') + info.completeBaseName() + QStringLiteral(".part-") + tag;
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

bool OutputTarget::resolve(const QString& output, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("The output file ") + quoted(output) + QStringLiteral(" ") + why;
        return false;
    };
    const QString path = QDir::cleanPath(QFileInfo(output).absoluteFilePath());
    // Written, such a name would make a file under another name than the one asked for.
    if (IsUnnamablePath(output) || IsUnnamablePath(path))
        return refuse(QStringLiteral("has a name that is not valid UTF-8: the program cannot write under that name."));
    // The system's name ends at a NUL: the file written would be another than the one checked.
    if (output.contains(QChar(0)))
        return refuse(QStringLiteral("has a name that holds a NUL character: the program cannot write under that name."));
    struct stat st {};
    m_exists = false;
    m_stood = false;
    if (m_stoodFd >= 0)
        ::close(m_stoodFd);
    m_stoodFd = -1;
    m_file = path;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return true;
    m_stood = true;
    if (S_ISLNK(st.st_mode)) {
        // A link is followed: the file it leads to gets the output (written beside it and renamed
        // over it), and the link stays. Whatever else it leads to is refused as it would be at
        // the name itself, and a link that leads nowhere is no file to replace: nothing is made
        // or written where it points, and the link is left as it is.
        struct stat led {};
        const QString leadsTo = QStringLiteral("is a symbolic link to ") + quoted(QFile::symLinkTarget(path));
        if (::stat(encoded(path).constData(), &led) != 0)
            return refuse(leadsTo + (errno == ELOOP ? QStringLiteral(", which leads round in a loop: it is not replaced.")
                                                    : QStringLiteral(", which does not exist: it is not replaced.")));
        if (!S_ISREG(led.st_mode))
            return refuse(leadsTo + QStringLiteral(", ") + kindOf(led.st_mode) + QStringLiteral(": it is not replaced."));
        const QString target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty())
            return refuse(QStringLiteral("is a symbolic link that cannot be followed."));
        if (IsUnnamablePath(target))
            return refuse(QStringLiteral("leads to a file whose name is not valid UTF-8: the program cannot write under that name."));
        m_file = target;
        m_exists = true;
        m_old = led;
    } else {
        if (!S_ISREG(st.st_mode))
            return refuse(QStringLiteral("is ") + kindOf(st.st_mode) + QStringLiteral(": it is not replaced."));
        m_exists = true;
        m_old = st;
    }
    // What stood is held open: its node then stays its own, and a file that takes its place
    // meanwhile is never taken for it, even where the system gives it the same number.
    m_stoodFd = ::open(encoded(m_file).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (m_stoodFd < 0 || ::fstat(m_stoodFd, &m_named) != 0)
        m_named = {};
    // No output replaces the file of a disc a drive holds: that would leave no disc at all.
    if (m_exists)
        for (const engine::DiscImageFile& disc : engine::ListDiscImageFiles()) {
            struct stat image {};
            if (::stat(encoded(disc.path).constData(), &image) == 0 && image.st_dev == m_old.st_dev &&
                image.st_ino == m_old.st_ino)
                return refuse(QStringLiteral("is the file ") + quoted(disc.path) + QStringLiteral(" of the disc in the drive ") +
                              quoted(disc.driveName) + QStringLiteral(": a disc is never written over."));
        }
    return true;
}

bool OutputTarget::createPartFile(QString* error) { return createPart(false, error); }

bool OutputTarget::createRecordingPartFile(QString* error) { return createPart(true, error); }

bool OutputTarget::createPart(bool recording, QString* error)
{
    const QFileInfo info(m_file);
    const QString folder = info.absolutePath();
    // The folder is held open: the part file is made, put in place or removed there, wherever
    // the folder is moved to while the job runs.
    m_dirFd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    // Any name the folder takes must be writable: where the part-file name that shows the
    // target's would be too long, a short one takes its place.
    bool shortName =
        encoded(partFileNameFor(info.fileName(), QString(kLongestTag, QLatin1Char('f')), false, recording)).size() >
        longestName(folder);
    removeStalePartFiles(m_dirFd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString tag = PartFileTag(QRandomGenerator::global()->generate64());
        const QString partName = partFileNameFor(info.fileName(), tag, shortName, recording);
        const QString part = QDir(folder).filePath(partName);
        const QByteArray name = encoded(part);
        const QByteArray base = encoded(partName);
        // Known to the signal handler before it exists, so that no signal can come between its
        // creation and its registration and leave it behind; and never made once a signal's
        // handler has taken the part files (the one before this may be gone for that very reason).
        int slot = -1;
        int fd = -1;
        int cause = 0;
        {
            const UncutBySignals making;
            if (!making.ok()) {
                if (error)
                    *error = QStringLiteral("the program is ending");
                return false;
            }
            slot = registerPart(name, m_dirFd, int(name.size() - base.size()));
            fd = ::openat(m_dirFd, base.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            cause = errno;
        }
        if (fd < 0) {
            unregisterPart(slot);
            errno = cause;
            if (errno == EEXIST)
                continue;
            // A file system that takes fewer bytes than it says.
            if (errno == ENAMETOOLONG && !shortName) {
                shortName = true;
                continue;
            }
            if (error)
                *error = systemError(errno);
            return false;
        }
        if (!lockNewPart(m_dirFd, base, fd)) {
            // Swept by another job before the lock (that job removed it), or held by another
            // all along: ours, made just now under a name no one else uses, so it goes.
            if (stillNamed(m_dirFd, base, fd))
                ::unlinkat(m_dirFd, base.constData(), 0);
            ::close(fd);
            unregisterPart(slot);
            continue;
        }
        m_lockFd = fd;
        m_part = part;
        m_partName = base;
        m_slot = slot;
        return true;
    }
    if (error)
        *error = systemError(EEXIST);
    return false;
}

QString OutputTarget::heldPartFile() const
{
    return m_lockFd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_lockFd);
}

bool OutputTarget::commit(QString* error)
{
    if (m_exists) {
        // The group first: changing it may clear set-id bits that the mode then puts back.
        if (::fchown(m_lockFd, uid_t(-1), m_old.st_gid) != 0) {
            // Not a member of that group: the file keeps the user's own.
        }
        ::fchmod(m_lockFd, m_old.st_mode & 07777);
    }
    // rename(2) replaces the file in one step: it is never missing or half-written. It happens in
    // the folder the part file was made in, wherever that is now: never through a link or into
    // another folder put at the old path meanwhile.
    if (::renameat(m_dirFd, m_partName.constData(), m_dirFd, fileName().constData()) != 0) {
        const int cause = errno;
        if (error)
            *error = systemError(cause);
        errno = cause;
        return false;
    }
    m_part.clear();
    release();
    return true;
}

bool OutputTarget::commitNew(QString* error)
{
    const QByteArray target = fileName();
    if (::renameat2(m_dirFd, m_partName.constData(), m_dirFd, target.constData(), RENAME_NOREPLACE) != 0) {
        int cause = errno;
        if (cause == EINVAL || cause == ENOSYS) {
            // File systems without the flag: a hard link is made only where no name stands.
            if (::linkat(m_dirFd, m_partName.constData(), m_dirFd, target.constData(), 0) == 0) {
                ::unlinkat(m_dirFd, m_partName.constData(), 0);
                cause = 0;
            } else if (errno == EEXIST) {
                cause = EEXIST;
            } else {
                // Nor links: the check and the rename are then two steps.
                struct stat st {};
                cause = ::fstatat(m_dirFd, target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
                        : ::renameat(m_dirFd, m_partName.constData(), m_dirFd, target.constData()) != 0 ? errno
                                                                                                        : 0;
            }
        }
        if (cause != 0) {
            if (error)
                *error = systemError(cause);
            errno = cause;
            return false;
        }
    }
    m_part.clear();
    release();
    return true;
}

QByteArray OutputTarget::fileName() const { return encoded(QFileInfo(m_file).fileName()); }

bool OutputTarget::commitAsAsked(QString* error)
{
    // The output goes where the user named it or nowhere: a folder moved away meanwhile, or
    // another folder or a link put at its path, takes nothing.
    struct stat held {}, named {};
    if (::stat(encoded(QFileInfo(m_file).absolutePath()).constData(), &named) != 0 || ::fstat(m_dirFd, &held) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        if (error)
            *error = QStringLiteral("its folder was moved or replaced while it was written");
        errno = ENOENT;
        return false;
    }
    auto appeared = [&] {
        if (error)
            *error = QStringLiteral("another file of that name appeared while this one was written, and it is left as it is");
        errno = EEXIST;
        return false;
    };
    struct stat now {};
    if (::fstatat(m_dirFd, fileName().constData(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only the very file the user was asked about is replaced, not another job's output
        // that took its place meanwhile.
        if (m_stood && m_stoodFd >= 0 && now.st_dev == m_named.st_dev && now.st_ino == m_named.st_ino)
            return commit(error);
        return appeared();
    }
    if (commitNew(error))
        return true;
    return errno == EEXIST ? appeared() : false;
}

void OutputTarget::keepWavOnSignal(const QByteArray& header, int blockAlign)
{
    if (m_slot < 0 || m_lockFd < 0 || header.size() != 44)
        return;
    const QByteArray target = encoded(m_file);
    if (target.size() >= PATH_MAX)
        return;
    LiveSlot& slot = g_live[m_slot];
    slot.fd = m_lockFd;
    slot.block = blockAlign;
    std::memcpy(slot.header, header.constData(), 44);
    slot.replaces = m_exists;
    slot.mode = m_old.st_mode;
    slot.gid = m_old.st_gid;
    std::memcpy(slot.target, target.constData(), size_t(target.size()) + 1);
    slot.keep.store(true);
}

void OutputTarget::drainOnSignal(std::function<void()> drain)
{
    if (m_slot < 0 || !g_live[m_slot].keep.load())
        return;
    startDrains();
    if (g_drainPipe[1] < 0)
        return;
    {
        std::lock_guard lock(g_drainMutex);
        g_drains[m_slot] = std::move(drain);
    }
    g_live[m_slot].drains.store(true);
}

bool OutputTarget::beginWrite()
{
    if (m_slot < 0)
        return true;
    g_live[m_slot].writing.store(true);
    if (g_ending.load()) {
        g_live[m_slot].writing.store(false);
        return false;
    }
    return true;
}

void OutputTarget::endWrite()
{
    if (m_slot >= 0)
        g_live[m_slot].writing.store(false);
}

void OutputTarget::discard()
{
    if (!m_part.isEmpty() && m_dirFd >= 0)
        ::unlinkat(m_dirFd, m_partName.constData(), 0);
    m_part.clear();
    release();
}

void OutputTarget::release()
{
    unregisterPart(m_slot);
    m_slot = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
    m_partName.clear();
}

OutputTarget::~OutputTarget()
{
    discard();
    if (m_stoodFd >= 0)
        ::close(m_stoodFd);
}

}  // namespace components
