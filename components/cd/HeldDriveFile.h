// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The held plain-file drive, inside the cd folder only: a device drive whose path libburn writes
// as a plain file (WrittenAsPlainFile), held from before a data burn's last look at it (the only
// burn libburn takes on such a drive).

#include "components/cd/Burning.h"
#include "foundation/FileIdentity.h"

#include <QByteArray>

#include <optional>

namespace cd {

// The empty file at a plain-file drive's name, held open from before the burn's last look at it;
// nothing is held where nothing stands. The burn writes its image through a part file beside it
// and puts that in place only over this very file, still empty, or where nothing stood; where no
// part file can be made, the image is written into the held file itself, as a device's disc is.
// libburn opens a path again when the write starts, following links and creating what is
// missing; given this process's descriptor instead, it writes the very file that was checked, so
// a link or a file of someone else's that takes the name meanwhile is never written through or
// over. Nothing is ever created at the drive's name here.
class HeldDriveFile {
public:
    explicit HeldDriveFile(const Drive& drive) : m_drive(drive) {}
    HeldDriveFile(const HeldDriveFile&) = delete;
    HeldDriveFile& operator=(const HeldDriveFile&) = delete;
    ~HeldDriveFile();
    // The refusal of what stands there, if any.
    std::optional<BurnResult> open();
    // Whether a file stood at the name (nothing held where nothing stood).
    bool holds() const { return m_fd >= 0; }
    // The address libburn writes the held file by, in place.
    QByteArray address() const { return QByteArrayLiteral("stdio:/proc/self/fd/") + QByteArray::number(m_fd); }
    // Whether the drive's name still leads to what was held (the file, or nothing).
    bool stillAtItsName() const;
    // Whether the held file still holds no byte: no one wrote into it meanwhile.
    bool stillEmpty() const;

private:
    Drive m_drive;
    int m_fd = -1;
    FileIdentity m_held;
};

}  // namespace cd
