// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/OwnSaveFile.h"

#include "platform/LinkedWrite.h"
#include "platform/NewFileLock.h"
#include "platform/ReplacementMode.h"
#include "platform/SignalRemoval.h"
#include "platform/WriteRefusal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

const QString kMarker = QStringLiteral(".quillmere-save-");
constexpr qsizetype kRandomChars = 6;
constexpr qsizetype kNameMax = 255;  // bytes of one name on the file systems the program meets
const char kRandomSet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kAttempts = 100;

std::atomic<bool> g_unnamedAllowed{true};

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool isRandomChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A temporary file's name, as bytes, for the bytes of its prefix (OwnSavePrefix).
bool isLeftoverName(QByteArrayView name, const QByteArray& prefix)
{
    if (name.size() != prefix.size() + kRandomChars || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!isRandomChar(name.at(i)))
            return false;
    return true;
}

QString randomPart()
{
    QString part;
    for (qsizetype i = 0; i < kRandomChars; ++i)
        part += QLatin1Char(kRandomSet[QRandomGenerator::system()->bounded(int(sizeof kRandomSet - 1))]);
    return part;
}

// The file a save of `path` replaces: the file a link there leads to, else the path itself.
QString targetOf(const QString& path)
{
    const QString linked = LinkedFile(path);
    return linked.isEmpty() ? path : linked;
}

// Where the temporary files of saves of `target` are named: its folder and their prefix.
QString temporaryPrefix(const QString& target)
{
    const QFileInfo info(target);
    return QDir(info.absolutePath()).filePath(OwnSavePrefix(info.fileName()));
}

// Whether the file open as `fd` is the one named `name` now.
bool stillNamed(const QByteArray& name, int fd)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(name.constData(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A regular file of this user's with one name: a save's temporary file has only its own until
// its rename; a file with more is one someone linked there.
bool ownSingleFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1; }

// Removes the file at `path` where it is a leftover no save holds. Nothing but a regular file of
// this user's is even opened: a device of that name is never touched.
void removeLeftover(const QByteArray& path)
{
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !ownSingleFile(named))
        return;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.constData(), O_RDONLY | kFlags);
    // A file only its owner may write (it took the owner's part of a mode such as 0200).
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_WRONLY | kFlags);
    if (fd < 0)
        return;
    struct stat held {};
    if (::fstat(fd, &held) == 0 && ownSingleFile(held) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(path, fd))
        ::unlink(path.constData());
    ::close(fd);
}

void removeLeftoversOf(const QString& target)
{
    const QFileInfo info(target);
    const QByteArray folder = encoded(info.absolutePath());
    const QByteArray prefix = encoded(OwnSavePrefix(info.fileName()));
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && isLeftoverName(entry->d_name, prefix))
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : names)
        removeLeftover(folder + '/' + name);
}

}  // namespace

QString OwnSavePrefix(const QString& fileName)
{
    const QString whole = QLatin1Char('.') + fileName + kMarker;
    if (QFile::encodeName(whole).size() + kRandomChars <= kNameMax)
        return whole;
    const QString hash = QLatin1Char('~') +
        QString::fromLatin1(QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const qsizetype room = kNameMax - kRandomChars - QFile::encodeName(QLatin1Char('.') + hash + kMarker).size();
    QString start;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < fileName.size();) {
        const qsizetype len = fileName.at(i).isHighSurrogate() && i + 1 < fileName.size() ? 2 : 1;
        const QString character = fileName.mid(i, len);
        const qsizetype size = QFile::encodeName(character).size();
        if (bytes + size > room)
            break;
        start += character;
        bytes += size;
        i += len;
    }
    return QLatin1Char('.') + start + hash + kMarker;
}

bool IsOwnSaveLeftover(const QString& name, const QString& fileName)
{
    return isLeftoverName(encoded(name), encoded(OwnSavePrefix(fileName)));
}

void RemoveOwnSaveLeftovers(const QString& path) { removeLeftoversOf(targetOf(path)); }

int OwnSaveRefusal(const QString& path) { return WriteRefusalAt(targetOf(path)); }

void OwnSaveFile::allowUnnamedFiles(bool allowed) { g_unnamedAllowed.store(allowed); }

OwnSaveFile::OwnSaveFile(const QString& path) : m_target(targetOf(path)) {}

OwnSaveFile::~OwnSaveFile() { cancel(); }

bool OwnSaveFile::fail(int error)
{
    m_errno = error ? error : EIO;
    cancel();
    return false;
}

bool OwnSaveFile::open()
{
    cancel();
    m_errno = 0;
    if (const int refused = WriteRefusalAt(m_target))
        return fail(refused);
    // No save of this file is under way but ones that hold their temporary files: any other is
    // what a killed save left.
    removeLeftoversOf(m_target);
    m_replacing = ::stat(encoded(m_target).constData(), &m_old) == 0 && S_ISREG(m_old.st_mode);
    // Until its content is all there the file has no more than the owner's part of the mode of
    // the file it replaces: the new text of a file of mode 0600 is never readable by others on
    // its way. A new file has what the umask allows from the start, as it will keep.
    const mode_t mode = m_replacing ? (m_old.st_mode & 0600) : 0666;
    const QString folder = QFileInfo(m_target).absolutePath();
    bool unsupported = true;
    if (g_unnamedAllowed.load() && makeUnnamed(folder, mode, &unsupported))
        return true;
    if (!unsupported)
        return false;
    return makeNamed(mode);
}

bool OwnSaveFile::makeUnnamed(const QString& folder, mode_t mode, bool* unsupported)
{
    *unsupported = true;
    // It is named at the commit through its entry there: without one it could never be named.
    static const bool procfs = ::access("/proc/self/fd", F_OK) == 0;
    if (!procfs)
        return false;
    const int fd = ::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A file system (or kernel) without unnamed files: a named one then.
        if (errno == EOPNOTSUPP || errno == EISDIR)
            return false;
        *unsupported = false;
        return fail(errno);
    }
    *unsupported = false;
    // Held from the start: the lock goes with the file to the name it gets at the commit. Nobody
    // else can reach it before, so it is free.
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    return true;
}

bool OwnSaveFile::makeNamed(mode_t mode)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = makeUnderFreeName(
            [&](const QByteArray& name) { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode); });
        if (fd < 0)
            return fail(errno);
        m_fd = fd;
        if (TakeNewFileLock(fd) && stillNamed(encoded(m_temporary), fd))
            return true;
        // Taken for a leftover by another save's sweep before the lock could be had (which
        // removed it), or held by someone all along: made just now under a name no one else
        // uses, so it goes where it still has that name, and another is made.
        if (!stillNamed(encoded(m_temporary), fd))
            m_temporary.clear();
        cancel();
    }
    return fail(EEXIST);
}

int OwnSaveFile::makeUnderFreeName(const std::function<int(const QByteArray& name)>& make)
{
    const QString prefix = temporaryPrefix(m_target);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString candidate = prefix + randomPart();
        const QByteArray name = encoded(candidate);
        int slot = -1;
        const int made = MakeFileRemovedOnSignal(name, [&] { return make(name); }, &slot);
        if (made < 0 && errno == EEXIST)
            continue;
        if (made >= 0) {
            m_temporary = candidate;
            m_slot = slot;
        }
        return made;
    }
    errno = EEXIST;
    return -1;
}

bool OwnSaveFile::write(const QByteArray& data)
{
    if (m_fd < 0)
        return fail(m_errno ? m_errno : EBADF);
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        at += n;
        left -= n;
    }
    return true;
}

bool OwnSaveFile::commit()
{
    if (m_fd < 0)
        return fail(m_errno ? m_errno : EBADF);
    if (m_replacing && ::fchmod(m_fd, ReplacementMode(m_old.st_mode, m_old.st_uid, m_old.st_gid, m_fd)) != 0)
        return fail(errno);
    // On disk before the rename: a crash right after it must not leave an empty file in place.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return fail(errno);
    if (m_temporary.isEmpty() && !giveName())
        return false;
    return putInPlace();
}

bool OwnSaveFile::giveName()
{
    const QByteArray entry = "/proc/self/fd/" + QByteArray::number(m_fd);
    if (makeUnderFreeName([&](const QByteArray& name) {
            return ::linkat(AT_FDCWD, entry.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        }) < 0)
        return fail(errno);
    return true;
}

bool OwnSaveFile::putInPlace()
{
    // The lock stays with a second descriptor until the rename, so that no sweep takes the file
    // meanwhile; closing the first is where some file systems (NFS) tell of a write that failed.
    const int held = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0)
        return fail(errno);
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        const int cause = errno;
        ::close(held);
        return fail(cause);
    }
    if (std::rename(encoded(m_temporary).constData(), encoded(m_target).constData()) != 0) {
        const int cause = errno;
        ::close(held);
        return fail(cause);
    }
    m_temporary.clear();
    ForgetFileRemovedOnSignal(std::exchange(m_slot, -1));
    ::close(held);
    return true;
}

void OwnSaveFile::cancel()
{
    if (!m_temporary.isEmpty()) {
        ::unlink(encoded(m_temporary).constData());
        m_temporary.clear();
    }
    ForgetFileRemovedOnSignal(std::exchange(m_slot, -1));
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

QString OwnSaveFile::errorString() const
{
    return m_errno ? QString::fromLocal8Bit(std::strerror(m_errno)) : QString();
}

}  // namespace platform
