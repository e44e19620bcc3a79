// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/OutputTarget.h"

#include "components/SignalCleanup.h"
#include "components/engine/program/DiscTrackHook.h"
#include "foundation/FileIdentity.h"
#include "foundation/NativeNames.h"
#include "foundation/ControlCharacters.h"
#include "platform/NameLead.h"
#include "platform/NewFileLock.h"
#include "platform/ReplacementMode.h"
#include "platform/WriteRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <cstring>

namespace components {

namespace {

// The path as a refusal names it: its control characters written out, so the sentence stays one line.
QString quoted(const QString& path)
{
    return QLatin1Char('\'') + fileText(path) + QLatin1Char('\'');
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// The longest name, in bytes, that the folder takes.
long longestName(const QString& folder)
{
    const long n = ::pathconf(encoded(folder).constData(), _PC_NAME_MAX);
    return n > 0 ? n : long(NAME_MAX);
}

// The part-file name for `tag`: the one that shows its target's name where the folder takes a
// name that long, else the short one.
QString partFileNameFor(const QString& targetFileName, const QString& tag, bool shortName, bool recording = false)
{
    if (recording)
        return shortName ? ShortRecordingPartFileName(targetFileName, tag) : RecordingPartFileName(targetFileName, tag);
    return shortName ? ShortPartFileName(targetFileName, tag) : PartFileName(targetFileName, tag);
}

const QString kRecordingMarker = QStringLiteral("recording-");

// A 64-bit tag in hex is at most this long.
constexpr int kLongestTag = 16;

// The last four digits of a tag, from its first twelve by a rule of this program's own.
QString tagCheck(QStringView body)
{
    uint32_t h = 2166136261u;
    for (const char c : QByteArrayView("Quillmere part file ")) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    for (const QChar c : body) {
        h ^= uint8_t(c.unicode());
        h *= 16777619u;
    }
    return QStringLiteral("%1").arg((h ^ (h >> 16)) & 0xffffu, 4, 16, QLatin1Char('0'));
}

// The hidden part-file names jobs give their outputs (PartFileName, ShortPartFileName) with a tag
// this program made (PartFileTag); no other name is ever swept. ".mix.part-deadbeef.wav" may
// well be someone's own file: the name alone says only that it looks like one of ours.
bool isJobPartFileName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^\\.(?:.*\\.)?part-([0-9a-f]{12})([0-9a-f]{4})(?:\\.[^.]+)?$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(name);
    return m.hasMatch() && m.captured(2) == tagCheck(m.capturedView(1)) && !IsRecordingPartFileName(name);
}

// Whether the file open as `fd` is still the one named `name` in the folder.
bool stillNamed(int dirFd, const QByteArray& name, int fd)
{
    struct stat held {};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0)
        return false;
    const std::optional<FileIdentity> named = FileIdentity::inFolder(dirFd, name);
    return named && named->sameFileAs(FileIdentity::of(held));
}

// Removes the part files in the folder that no job holds, whatever output they were for: a job
// locks its own (flock) from just after making it until it ends, in this process or another, and
// a kill ends the lock with the process; so one that can be locked was left by a job that is
// gone. Only the user's own regular files of a job's part-file name, of that one name, are looked at.
void removeStalePartFiles(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const QByteArray name(entry->d_name);
        if (isJobPartFileName(QFile::decodeName(name)))
            names << name;
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        // A job's part file has one name; a second one (a hard link) is a name someone made.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(dirFd, name, fd))
            ::unlinkat(dirFd, name.constData(), 0);
        ::close(fd);
    }
}

// Takes the lock that tells every sweep the new part file `fd` is in use. A sweep may have taken
// it between the file's making and this lock and removed the file: false then, and the caller
// makes another. A sweep holds a lock only for as long as it takes to remove the file.
bool lockNewPart(int dirFd, const QByteArray& name, int fd)
{
    return platform::TakeNewFileLock(fd) && stillNamed(dirFd, name, fd);
}

}  // namespace


QString PartFileTag(quint64 random)
{
    const QString body = QStringLiteral("%1").arg(random & 0xffffffffffffull, kLongestTag - 4, 16, QLatin1Char('0'));
    return body + tagCheck(body);
}

QString ShortPartFileName(const QString& targetFileName, const QString& tag)
{
    const QString suffix = QFileInfo(targetFileName).suffix();
    QString name = QStringLiteral(".part-") + tag;
    // The writers may go by the extension; one that is itself a long name is left out.
    if (!suffix.isEmpty() && encoded(suffix).size() <= 16)
        name += QLatin1Char('.') + suffix;
    return name;
}

QString RecordingPartFileName(const QString& targetFileName, const QString& tag)
{
    const QFileInfo info(targetFileName);
    const QString suffix = info.suffix();
    QString name = QLatin1Char('.') + info.completeBaseName() + QLatin1Char('.') + kRecordingMarker + tag;
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

QString ShortRecordingPartFileName(const QString& targetFileName, const QString& tag)
{
    const QString suffix = QFileInfo(targetFileName).suffix();
    QString name = QLatin1Char('.') + kRecordingMarker + tag;
    if (!suffix.isEmpty() && encoded(suffix).size() <= 16)
        name += QLatin1Char('.') + suffix;
    return name;
}

bool IsRecordingPartFileName(const QString& name, QString* targetFileName)
{
    static const QRegularExpression full(QStringLiteral("^\\.(.*)\\.recording-[0-9a-f]+(\\.[^.]*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression brief(QStringLiteral("^\\.recording-[0-9a-f]+(\\.[^.]*)?$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = brief.match(name); m.hasMatch()) {
        if (targetFileName)
            targetFileName->clear();
        return true;
    }
    const QRegularExpressionMatch m = full.match(name);
    if (!m.hasMatch())
        return false;
    if (targetFileName)
        *targetFileName = m.captured(1) + m.captured(2);
    return true;
}

QString OutputRefusal(const QString& output)
{
    OutputTarget target;
    QString error;
    return target.resolve(output, &error) ? QString() : error;
}

QString WriteError(const QString& output, const QString& detail)
{
    if (detail.contains(fileText(output)))
        return detail;
    QString text = QStringLiteral("Cannot write the file ") + quoted(output);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

QString PartFileName(const QString& targetFileName, const QString& tag)
{
    const QFileInfo info(targetFileName);
    const QString suffix = info.suffix();
    QString name = QLatin1Char('.') + info.completeBaseName() + QStringLiteral(".part-") + tag;
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

bool OutputTarget::resolve(const QString& output, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("The output file ") + quoted(output) + QStringLiteral(" ") + why;
        return false;
    };
    const QString path = QDir::cleanPath(QFileInfo(output).absoluteFilePath());
    // Written, such a name would make a file under another name than the one asked for.
    if (IsUnnamablePath(output) || IsUnnamablePath(path))
        return refuse(QStringLiteral("has a name that is not valid UTF-8: the program cannot write under that name."));
    // The system's name ends at a NUL: the file written would be another than the one checked.
    if (output.contains(QChar(0)))
        return refuse(QStringLiteral("has a name that holds a NUL character: the program cannot write under that name."));
    m_exists = false;
    m_stood = false;
    m_linked = false;
    if (m_stoodFd >= 0)
        ::close(m_stoodFd);
    m_stoodFd = -1;
    m_file = path;
    const platform::NameLead lead = platform::LeadOf(path);
    if (!lead.present)
        return true;
    m_stood = true;
    if (lead.link) {
        // A link is followed: the file it leads to gets the output (written beside it and renamed
        // over it), and the link stays. Whatever else it leads to is refused as it would be at
        // the name itself, and a link that leads nowhere is no file to replace: nothing is made
        // or written where it points, and the link is left as it is.
        const QString leadsTo = QStringLiteral("is a symbolic link to ") + quoted(lead.target);
        if (!lead.leads)
            return refuse(leadsTo + (lead.error == ELOOP ? QStringLiteral(", which leads round in a loop: it is not replaced.")
                                                         : QStringLiteral(", which does not exist: it is not replaced.")));
        if (!S_ISREG(lead.led.st_mode))
            return refuse(leadsTo + QStringLiteral(", ") + kindOf(lead.led.st_mode) + QStringLiteral(": it is not replaced."));
        const QString target = platform::LeadsTo(path);
        if (target.isEmpty())
            return refuse(QStringLiteral("is a symbolic link that cannot be followed."));
        if (IsUnnamablePath(target))
            return refuse(QStringLiteral("leads to a file whose name is not valid UTF-8: the program cannot write under that name."));
        m_file = target;
        m_linked = true;
        m_exists = true;
        m_old = lead.led;
    } else {
        if (!S_ISREG(lead.own.st_mode))
            return refuse(QStringLiteral("is ") + kindOf(lead.own.st_mode) + QStringLiteral(": it is not replaced."));
        m_exists = true;
        m_old = lead.own;
    }
    // What stood is held open: its node then stays its own, and a file that takes its place
    // meanwhile is never taken for it, even where the system gives it the same number.
    m_stoodFd = ::open(encoded(m_file).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    m_named = m_stoodFd < 0 ? std::nullopt : FileIdentity::ofDescriptor(m_stoodFd);
    // No output replaces the file of a disc a drive holds: that would leave no disc at all.
    if (m_exists)
        for (const engine::DiscImageFile& disc : engine::ListDiscImageFiles()) {
            const std::optional<FileIdentity> image = FileIdentity::atPath(disc.path);
            if (image && image->sameFileAs(FileIdentity::of(m_old)))
                return refuse(QStringLiteral("is the file ") + quoted(disc.path) + QStringLiteral(" of the disc in the drive ") +
                              quoted(disc.driveName) + QStringLiteral(": a disc is never written over."));
        }
    // A file the user may not write is not replaced, though its folder would let a rename put the
    // output in its place: the program's writers answer that question in one way.
    if (m_exists)
        if (const int refused = platform::WriteRefusalAt(m_file)) {
            const QString reason = QStringLiteral("cannot be written: ") + systemError(refused) + QLatin1Char('.');
            return refuse(m_linked ? QStringLiteral("is a symbolic link to ") + quoted(m_file) + QStringLiteral(", which ") + reason
                                   : reason);
        }
    return true;
}

bool OutputTarget::createPartFile(QString* error) { return createPart(false, error); }

bool OutputTarget::createRecordingPartFile(QString* error) { return createPart(true, error); }

bool OutputTarget::createPart(bool recording, QString* error)
{
    const QFileInfo info(m_file);
    const QString folder = info.absolutePath();
    // The folder is held open: the part file is made, put in place or removed there, wherever
    // the folder is moved to while the job runs.
    m_dirFd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return refuseFolder(folder, errno, error);
    // Any name the folder takes must be writable: where the part-file name that shows the
    // target's would be too long, a short one takes its place.
    bool shortName =
        encoded(partFileNameFor(info.fileName(), QString(kLongestTag, QLatin1Char('f')), false, recording)).size() >
        longestName(folder);
    removeStalePartFiles(m_dirFd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString tag = PartFileTag(QRandomGenerator::global()->generate64());
        const QString partName = partFileNameFor(info.fileName(), tag, shortName, recording);
        const QString part = QDir(folder).filePath(partName);
        const QByteArray name = encoded(part);
        const QByteArray base = encoded(partName);
        // Known to the signal handler before it exists, so that no signal can come between its
        // creation and its registration and leave it behind; and never made once a signal's
        // handler has taken the part files (the one before this may be gone for that very reason).
        int slot = -1;
        int fd = -1;
        int cause = 0;
        {
            const UncutBySignals making;
            if (!making.ok()) {
                if (error)
                    *error = QStringLiteral("the program is ending");
                return false;
            }
            slot = RegisterPartFile(name, m_dirFd, int(name.size() - base.size()));
            fd = ::openat(m_dirFd, base.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            cause = errno;
        }
        if (fd < 0) {
            UnregisterPartFile(slot);
            errno = cause;
            if (errno == EEXIST)
                continue;
            // A file system that takes fewer bytes than it says.
            if (errno == ENAMETOOLONG && !shortName) {
                shortName = true;
                continue;
            }
            return refuseFolder(folder, errno, error);
        }
        if (!lockNewPart(m_dirFd, base, fd)) {
            // Swept by another job before the lock (that job removed it), or held by another
            // all along: ours, made just now under a name no one else uses, so it goes.
            if (stillNamed(m_dirFd, base, fd))
                ::unlinkat(m_dirFd, base.constData(), 0);
            ::close(fd);
            UnregisterPartFile(slot);
            continue;
        }
        m_lockFd = fd;
        m_part = part;
        m_partName = base;
        m_slot = slot;
        return true;
    }
    if (error)
        *error = systemError(EEXIST);
    return false;
}

bool OutputTarget::refuseFolder(const QString& folder, int cause, QString* error) const
{
    // Through a link, the folder that refused is the linked file's, not the one the user named.
    if (error)
        *error = m_linked ? QStringLiteral("it is a link to the file ") + quoted(m_file) +
                                QStringLiteral(", and no file can be made in its folder ") + quoted(folder) +
                                QStringLiteral(": ") + systemError(cause)
                          : systemError(cause);
    return false;
}

QString OutputTarget::heldPartFile() const
{
    return m_lockFd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_lockFd);
}

bool OutputTarget::commit(QString* error)
{
    if (m_exists) {
        // The group first: changing it may clear set-id bits that the mode then puts back, where
        // owner and group stay.
        if (::fchown(m_lockFd, uid_t(-1), m_old.st_gid) != 0) {
            // Not a member of that group: the file keeps the user's own.
        }
        ::fchmod(m_lockFd, platform::ReplacementMode(m_old.st_mode, m_old.st_uid, m_old.st_gid, m_lockFd));
    }
    // rename(2) replaces the file in one step: it is never missing or half-written. It happens in
    // the folder the part file was made in, wherever that is now: never through a link or into
    // another folder put at the old path meanwhile.
    if (::renameat(m_dirFd, m_partName.constData(), m_dirFd, fileName().constData()) != 0) {
        const int cause = errno;
        if (error)
            *error = systemError(cause);
        errno = cause;
        return false;
    }
    m_part.clear();
    release();
    return true;
}

bool OutputTarget::commitNew(QString* error)
{
    const QByteArray target = fileName();
    if (::renameat2(m_dirFd, m_partName.constData(), m_dirFd, target.constData(), RENAME_NOREPLACE) != 0) {
        int cause = errno;
        if (cause == EINVAL || cause == ENOSYS) {
            // File systems without the flag: a hard link is made only where no name stands.
            if (::linkat(m_dirFd, m_partName.constData(), m_dirFd, target.constData(), 0) == 0) {
                ::unlinkat(m_dirFd, m_partName.constData(), 0);
                cause = 0;
            } else if (errno == EEXIST) {
                cause = EEXIST;
            } else {
                // Nor links: the check and the rename are then two steps.
                struct stat st {};
                cause = ::fstatat(m_dirFd, target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
                        : ::renameat(m_dirFd, m_partName.constData(), m_dirFd, target.constData()) != 0 ? errno
                                                                                                        : 0;
            }
        }
        if (cause != 0) {
            if (error)
                *error = systemError(cause);
            errno = cause;
            return false;
        }
    }
    m_part.clear();
    release();
    return true;
}

QByteArray OutputTarget::fileName() const { return encoded(QFileInfo(m_file).fileName()); }

bool OutputTarget::commitAsAsked(QString* error)
{
    // The output goes where the user named it or nowhere: a folder moved away meanwhile, or
    // another folder or a link put at its path, takes nothing.
    const std::optional<FileIdentity> named = FileIdentity::atPath(QFileInfo(m_file).absolutePath());
    const std::optional<FileIdentity> held = named ? FileIdentity::ofDescriptor(m_dirFd) : std::nullopt;
    if (!named || !held) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    if (!named->sameFileAs(*held)) {
        if (error)
            *error = QStringLiteral("its folder was moved or replaced while it was written");
        errno = ENOENT;
        return false;
    }
    auto appeared = [&] {
        if (error)
            *error = QStringLiteral("another file of that name appeared while this one was written, and it is left as it is");
        errno = EEXIST;
        return false;
    };
    if (const std::optional<FileIdentity> now = FileIdentity::inFolder(m_dirFd, fileName())) {
        // Only the very file the user was asked about is replaced, not another job's output
        // that took its place meanwhile.
        if (m_stood && m_stoodFd >= 0 && m_named && now->sameFileAs(*m_named))
            return commit(error);
        return appeared();
    }
    if (commitNew(error))
        return true;
    return errno == EEXIST ? appeared() : false;
}

void OutputTarget::keepWavOnSignal(const QByteArray& header, int blockAlign)
{
    KeepPartFileOnSignal(m_slot, {m_lockFd, header, blockAlign, m_exists, m_old.st_mode, m_old.st_gid, encoded(m_file), m_old.st_uid});
}

void OutputTarget::drainOnSignal(std::function<void()> drain) { DrainPartFileOnSignal(m_slot, std::move(drain)); }

bool OutputTarget::beginWrite() { return BeginPartFileWrite(m_slot); }

void OutputTarget::endWrite() { EndPartFileWrite(m_slot); }

void OutputTarget::discard()
{
    if (!m_part.isEmpty() && m_dirFd >= 0)
        ::unlinkat(m_dirFd, m_partName.constData(), 0);
    m_part.clear();
    release();
}

void OutputTarget::release()
{
    UnregisterPartFile(m_slot);
    m_slot = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
    m_partName.clear();
}

OutputTarget::~OutputTarget()
{
    discard();
    if (m_stoodFd >= 0)
        ::close(m_stoodFd);
}

}  // namespace components
