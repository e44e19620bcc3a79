// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The sentences every burn job says of a file it could not write or put in place.
#include "components/cd/BurnParts.h"

#include <QFileInfo>

#include <cerrno>

namespace cd {

QString cannotWriteIn(const QString& what, const QString& folder, const QString& why)
{
    return QStringLiteral("%1 cannot be written to %2: %3").arg(what, WriteOutControlCharacters(folder), why);
}

QString cannotWriteImage(const Drive& drive, const QString& why)
{
    return cannotWriteIn(QStringLiteral("The disc image"), QFileInfo(drive.path).absolutePath(), why);
}

QString cannotWriteBeside(const Drive& drive, const QString& why)
{
    return QStringLiteral("The disc image cannot be written beside ") + WriteOutControlCharacters(drive.path) + QStringLiteral(": ") + why;
}

QString notPutInPlace(const QString& target, const QString& why, int cause)
{
    return QStringLiteral("The disc image cannot be put in place: ") + WriteOutControlCharacters(target) +
           (cause == EEXIST ? QStringLiteral(" already exists.") : QStringLiteral(": ") + why + QLatin1Char('.'));
}

}  // namespace cd
