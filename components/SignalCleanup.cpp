// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/SignalCleanup.h"

#include "platform/ReplacementMode.h"
#include "platform/SignalRemoval.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

namespace components {

namespace {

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
    // Its owner writes what it holds and puts the file in place itself (DrainPartFileOnSignal).
    std::atomic<bool> drains{false};
    int fd = -1;
    int block = 1;
    unsigned char header[44] = {};
    bool replaces = false;
    mode_t mode = 0;
    uid_t uid = 0;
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

void removePart(const LiveSlot& slot)
{
    if (slot.dirFd >= 0)
        ::unlinkat(slot.dirFd, slot.path + slot.nameAt, 0);
    else
        ::unlink(slot.path);
}

// Async-signal-safe: what is on the file stays, with the sizes of its whole frames; a file of
// no whole frame goes instead.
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
    if (data == 0) {
        // A take of no sound is no take: whatever stood at the target stays as it was.
        removePart(slot);
        return;
    }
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
        ::fchmod(slot.fd, platform::ReplacementMode(slot.mode, slot.uid, slot.gid, slot.fd));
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
        if (slot.ready.load(std::memory_order_acquire))
            removePart(slot);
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

// Made on the first DrainPartFileOnSignal, on its thread.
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

// The temporary files the platform's writers of whole files name (platform/OwnSaveFile.h) are
// registered as part files are, made and registered with no signal in between.
int makeRemovedOnSignal(const QByteArray& path, const std::function<int()>& make, int* slot)
{
    *slot = -1;
    const UncutBySignals making;
    if (!making.ok()) {
        errno = ECANCELED;
        return -1;
    }
    const int registered = RegisterPartFile(path, -1, 0);
    const int made = make();
    if (made < 0) {
        // Not made (a file of that name stood there): nothing of it is the signal's to remove.
        const int cause = errno;
        UnregisterPartFile(registered);
        errno = cause;
        return made;
    }
    *slot = registered;
    return made;
}

const platform::SignalRemoval kSaveRemoval{&makeRemovedOnSignal, &UnregisterPartFile};
// Installed as the process starts, in every program that has this signal handling.
const bool g_saveRemovalInstalled = (platform::InstallSignalRemoval(&kSaveRemoval), true);

}  // namespace

int RegisterPartFile(const QByteArray& path, int dirFd, int nameAt)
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

void UnregisterPartFile(int slot)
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

void KeepPartFileOnSignal(int slot, const KeptPartFile& kept)
{
    if (slot < 0 || kept.fd < 0 || kept.header.size() != 44 || kept.target.size() >= PATH_MAX)
        return;
    LiveSlot& live = g_live[slot];
    live.fd = kept.fd;
    live.block = kept.blockAlign;
    std::memcpy(live.header, kept.header.constData(), 44);
    live.replaces = kept.replaces;
    live.mode = kept.mode;
    live.uid = kept.uid;
    live.gid = kept.gid;
    std::memcpy(live.target, kept.target.constData(), size_t(kept.target.size()) + 1);
    live.keep.store(true);
}

void DrainPartFileOnSignal(int slot, std::function<void()> drain)
{
    if (slot < 0 || !g_live[slot].keep.load())
        return;
    startDrains();
    if (g_drainPipe[1] < 0)
        return;
    {
        std::lock_guard lock(g_drainMutex);
        g_drains[slot] = std::move(drain);
    }
    g_live[slot].drains.store(true);
}

bool BeginPartFileWrite(int slot)
{
    if (slot < 0)
        return true;
    g_live[slot].writing.store(true);
    if (g_ending.load()) {
        g_live[slot].writing.store(false);
        return false;
    }
    return true;
}

void EndPartFileWrite(int slot)
{
    if (slot >= 0)
        g_live[slot].writing.store(false);
}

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
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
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

}  // namespace components
