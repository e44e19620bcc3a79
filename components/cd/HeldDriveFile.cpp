// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The plain file a data burn writes for a device drive that is no device node, held open.
#include "components/cd/HeldDriveFile.h"

#include "components/cd/BurnParts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cd {

HeldDriveFile::~HeldDriveFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<BurnResult> HeldDriveFile::open()
{
    // A link to a file is written through; where nothing stands, the burn's part file goes in
    // place, never through a link that leads nowhere.
    m_fd = ::open(QFile::encodeName(m_drive.path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        if (const std::optional<BurnResult> refused = CheckWriter(m_drive, BurnKind::Data).refusal())
            return refused;
        if (error == ENOENT && !AnythingAt(m_drive.path))
            return std::nullopt;
        return failed(errCannotWrite, cannotWriteDriveRefusal(m_drive, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failed(errNoWriter, QStringLiteral("The drive ") + quoted(m_drive) + QStringLiteral(" cannot be used: it is neither a device nor a file."));
    if (st.st_size > 0)
        return failed(errCannotWrite, notEmptyRefusal(m_drive));
    m_held = FileIdentity::of(st);
    return std::nullopt;
}

bool HeldDriveFile::stillAtItsName() const
{
    if (m_fd < 0)
        return !AnythingAt(m_drive.path);
    const std::optional<FileIdentity> named = FileIdentity::atPath(m_drive.path);
    return named && named->sameFileAs(m_held);
}

bool HeldDriveFile::stillEmpty() const
{
    if (m_fd < 0)
        return true;
    const std::optional<FileIdentity> held = FileIdentity::ofDescriptor(m_fd);
    return held && held->size == 0;
}

}  // namespace cd
