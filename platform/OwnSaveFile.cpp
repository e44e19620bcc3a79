// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/OwnSaveFile.h"

#include "platform/LinkedWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

const QString kMarker = QStringLiteral(".quillmere-save-");
constexpr qsizetype kRandomChars = 6;
constexpr qsizetype kNameMax = 255;  // bytes of one name on the file systems the program meets
const char kRandomSet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isRandomChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// The file a save of `path` replaces: the file a link there leads to, else the path itself.
QString targetOf(const QString& path)
{
    const QString linked = LinkedFile(path);
    return linked.isEmpty() ? path : linked;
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
    const QString prefix = OwnSavePrefix(fileName);
    if (name.size() != prefix.size() + kRandomChars || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!isRandomChar(name.at(i)))
            return false;
    return true;
}

void RemoveOwnSaveLeftovers(const QString& path)
{
    const QFileInfo target(targetOf(path));
    const QDir folder = target.absoluteDir();
    const QString fileName = target.fileName();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (!IsOwnSaveLeftover(name, fileName))
            continue;
        const QByteArray leftover = QFile::encodeName(folder.filePath(name));
        struct stat st {};
        // A save's temporary file has one name until its rename; a file with more is one someone
        // linked there.
        if (::lstat(leftover.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
            ::unlink(leftover.constData());
    }
}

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
    const QFileInfo target(m_target);
    const QByteArray targetName = QFile::encodeName(m_target);
    struct stat old {};
    // A folder is never renamed over: told at once, before anything is written.
    if (::lstat(targetName.constData(), &old) == 0 && S_ISDIR(old.st_mode)) {
        m_errno = EISDIR;
        return false;
    }
    const bool replacing = ::stat(targetName.constData(), &old) == 0 && S_ISREG(old.st_mode);
    const QString prefix = QDir(target.absolutePath()).filePath(OwnSavePrefix(target.fileName()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = prefix;
        for (qsizetype i = 0; i < kRandomChars; ++i)
            candidate += QLatin1Char(kRandomSet[QRandomGenerator::global()->bounded(int(sizeof kRandomSet - 1))]);
        const QByteArray name = QFile::encodeName(candidate);
        // 0666 less the umask, as any new file of the user's.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_errno = errno;
            return false;
        }
        m_fd = fd;
        m_temporary = candidate;
        if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(errno);
        return true;
    }
    m_errno = EEXIST;
    return false;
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
    // On disk before the rename: a crash right after it must not leave an empty file in place.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return fail(errno);
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        return fail(errno);
    if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    return true;
}

void OwnSaveFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}

QString OwnSaveFile::errorString() const
{
    return m_errno ? QString::fromLocal8Bit(std::strerror(m_errno)) : QString();
}

}  // namespace platform
