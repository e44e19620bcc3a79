// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// What the burner's jobs (Burning.h) share below them, inside the cd folder only: the results and
// the drive's name their sentences carry, the sentences of a file that could not be written, and
// the part file an image is written through before it is put in place.

#include "components/OutputTarget.h"
#include "components/cd/Burning.h"

#include <QString>

namespace cd {

inline BurnResult failed(long code, const QString& text) { return {BurnResult::Failed, code, text}; }
inline BurnResult stopped() { return {BurnResult::Stopped, 0, {}}; }
inline BurnResult written() { return {BurnResult::Written, 0, {}}; }

// The drive as every sentence of a burn names it.
inline QString quoted(const Drive& drive) { return QLatin1Char('\'') + drive.name + QLatin1Char('\''); }

// The sentences a burn ends with for its drive and the disc it finds there, which the disc's
// state (QueryDisc) shows before the burn.
inline QString busyRefusal(const Drive& drive) { return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" is busy."); }
inline QString cannotUseRefusal(const Drive& drive, const QString& why)
{
    return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" cannot be used: ") + why;
}
inline QString notEmptyRefusal(const Drive& drive)
{
    return QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" is not empty.");
}
// A plain-file drive whose file the burn may not open for writing, with the system's reason.
inline QString cannotWriteDriveRefusal(const Drive& drive, const QString& why)
{
    return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" cannot be written: ") + why;
}
inline QString notACdRefusal(const Drive& drive)
{
    return QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" is not a CD.");
}

// Why `what` could not be written in `folder`, with the system's reason: it names the place
// whose file system ran out, which is not the drive's.
QString cannotWriteIn(const QString& what, const QString& folder, const QString& why);

// Why an image drive's file (an audio image's data file beside its cue sheet, a data image)
// could not be written in the drive's folder.
QString cannotWriteImage(const Drive& drive, const QString& why);

// Why no part file for the drive's image (or a plain-file drive's) could be made beside it.
QString cannotWriteBeside(const Drive& drive, const QString& why);

// The failure of an image file that could not be put in place, which is left as it stands;
// `why` the system's reason (the part file may have vanished meanwhile), `cause` its errno:
// EEXIST where another file took the name. A plain-file drive's own empty file stands at its
// name all along, so what stands there says nothing of why the put failed.
QString notPutInPlace(const QString& target, const QString& why, int cause);

// A part file beside a target, created empty, removed unless kept. It is the jobs' own part
// file: it follows the umask as every other output does, and a burn killed by a signal leaves
// nothing behind.
class PartFile {
public:
    explicit PartFile(const QString& target)
    {
        m_ok = m_target.resolve(target, &m_error) && m_target.createPartFile(&m_error);
    }
    bool ok() const { return m_ok; }
    // Why it could not be made.
    const QString& error() const { return m_error; }
    // The part file as this process holds it: every open of it goes through this path, so that a
    // signal that removed its name never sees the name made again in the moment before the
    // process ends.
    const QString heldPath() const { return m_target.heldPartFile(); }
    // Puts the part file in place only where no file of that name is: one that appeared while
    // the burn ran is never replaced. False with the system's reason (and errno, EEXIST for a
    // name taken).
    bool commitNew(QString* why) { return m_target.commitNew(why); }
    // Puts the part file in place of the very file that stood at the name when the part file
    // was made (keeping its mode), or, where nothing stood, only where nothing is now. False
    // with the reason (and errno, EEXIST for a name another file took).
    bool commitAsAsked(QString* why) { return m_target.commitAsAsked(why); }

private:
    components::OutputTarget m_target;
    QString m_error;
    bool m_ok = false;
};

}  // namespace cd
