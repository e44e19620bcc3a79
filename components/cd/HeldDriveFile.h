// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The held plain-file drive, inside the cd folder only: a device drive whose path is no device
// node is written by libburn as a plain file, and a data burn (the only burn libburn takes on
// such a drive) writes it through a descriptor held from before its last look at it.

#include "components/cd/Burning.h"

#include <QByteArray>

#include <optional>
#include <sys/stat.h>

namespace cd {

// The file of a drive that libburn writes as a plain file, held open from before the burn's last
// look at it. libburn opens its path again when the write starts, following links and creating
// what is missing; given this process's descriptor instead, it writes the very file that was
// checked, so a link or a file of someone else's that takes the name meanwhile is never written
// through or over. A file the burn made itself goes again unless the burn ended well.
class HeldDriveFile {
public:
    explicit HeldDriveFile(const Drive& drive) : m_drive(drive) {}
    HeldDriveFile(const HeldDriveFile&) = delete;
    HeldDriveFile& operator=(const HeldDriveFile&) = delete;
    ~HeldDriveFile();
    // The refusal of what stands there, if any.
    std::optional<BurnResult> open();
    // The address libburn writes the held file by.
    QByteArray address() const { return QByteArrayLiteral("stdio:/proc/self/fd/") + QByteArray::number(m_fd); }
    // Whether the drive's name still leads to the file written.
    bool stillAtItsName() const;
    void keep() { m_kept = true; }

private:
    Drive m_drive;
    int m_fd = -1;
    bool m_made = false;
    bool m_kept = false;
    struct stat m_held {};
};

}  // namespace cd
