// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The plain file a data burn writes for a device drive that is no device node, held open.
#include "components/cd/HeldDriveFile.h"

#include "components/cd/BurnParts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cd {

HeldDriveFile::~HeldDriveFile()
{
    if (m_fd < 0)
        return;
    if (m_made && !m_kept && stillAtItsName())
        ::unlink(QFile::encodeName(m_drive.path).constData());
    ::close(m_fd);
}

std::optional<BurnResult> HeldDriveFile::open()
{
    const QByteArray local = QFile::encodeName(m_drive.path);
    // A link to a file is written through; only where nothing is does a file of ours appear,
    // never at the end of a link that leads nowhere.
    m_fd = ::open(local.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT) {
        m_fd = ::open(local.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        m_made = m_fd >= 0;
    }
    if (m_fd < 0) {
        const int error = errno;
        if (const std::optional<BurnResult> refused = CheckWriter(m_drive, BurnKind::Data).refusal())
            return refused;
        return failed(errCannotWrite, QStringLiteral("The drive ") + quoted(m_drive) + QStringLiteral(" cannot be written: ") +
                                          QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failed(errNoWriter, QStringLiteral("The drive ") + quoted(m_drive) + QStringLiteral(" cannot be used: it is neither a device nor a file."));
    if (st.st_size > 0)
        return failed(errCannotWrite, QStringLiteral("The disc in the drive ") + quoted(m_drive) + QStringLiteral(" is not empty."));
    m_held = st;
    return std::nullopt;
}

bool HeldDriveFile::stillAtItsName() const
{
    struct stat st {};
    return ::stat(QFile::encodeName(m_drive.path).constData(), &st) == 0 && st.st_dev == m_held.st_dev && st.st_ino == m_held.st_ino;
}

}  // namespace cd
