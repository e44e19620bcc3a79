// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/mdlFileSystem.h"

#include "foundation/VbNumbers.h"
#include "platform/LinkedWrite.h"
#include "platform/NameLead.h"
#include "platform/OwnSaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>

bool TryDeleteFile(const QString& sFile)
{
    const platform::NameLead lead = platform::LeadOf(sFile);
    if (!lead.present || (lead.leads && S_ISDIR(lead.led.st_mode)))
        return false;
    return QFile::remove(sFile);
}

bool FileExists(const QString& sFile)
{
    return !sFile.isEmpty() && QFileInfo(sFile).isFile();
}

bool NameInUse(const QString& path)
{
    return platform::LeadOf(path).present;
}

bool FolderTakesFiles(const QString& folder, int* error)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

NameOccupant OccupantAt(const QString& path)
{
    NameOccupant s;
    const platform::NameLead lead = platform::LeadOf(path);
    if (!lead.present)
        return s;
    s.occupied = true;
    s.own = FileIdentity::of(lead.own);
    if (lead.link && lead.leads) {
        s.linkResolves = true;
        s.target = FileIdentity::of(lead.led);
    }
    return s;
}

QString FormatSizeNumber(double dValue)
{
    // A value that rounds up to the next format's threshold is written in that format:
    // 99.999 is "100", not "100.0", and 9.999 is "10.0", not "10.00".
    if (dValue >= 100.0 || (dValue >= 10.0 && RoundFixed(dValue, 1) >= 100.0))
        return QString::number(RoundHalfEven(dValue), 'f', 0);
    if (dValue >= 10.0 || RoundFixed(dValue, 2) >= 10.0)
        return FormatFixed(dValue, 1);
    return FormatFixed(dValue, 2);
}

QString FormatFileSize(double dBytes)
{
    if (dBytes <= 999.0)
        return FormatFixed(dBytes, 0) + QStringLiteral(" bytes");
    static const char* const units[] = {"", " KB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB"};
    int k = 1;
    while (k < 8 && dBytes > 999.0 * std::pow(1024.0, k))
        ++k;
    return FormatSizeNumber(dBytes / std::pow(1024.0, k)) + QLatin1String(units[k]);
}

bool WriteFileAtomically(const QString& sFile, const QByteArray& data)
{
    // Nobody was asked about a link that leads elsewhere (the program's own files): it stays,
    // and nothing is written where it points. A link to a file is written through.
    if (platform::LinkAtPath(sFile) == platform::LinkAt::Elsewhere) {
        errno = ELOOP;  // what an open that refuses to follow a link reports
        return false;
    }
    // Written straight to the file, so that a write the disk refuses fails here, before the
    // rename, and the old file stays whole.
    platform::OwnSaveFile file(sFile);
    if (file.open() && file.write(data) && file.commit())
        return true;
    errno = file.errorNumber();
    return false;
}
