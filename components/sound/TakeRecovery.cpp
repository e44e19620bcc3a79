// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/sound/TakeRecovery.h"

#include "components/OutputTarget.h"
#include "foundation/mdlFileSystem.h"
#include "foundation/mdlFunctions.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace sound {

namespace {

QString notesFolder() { return platform::programFolder() + QStringLiteral("/takes"); }

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString quoted(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

QString WriteErrorText(const QString& path, int code) { return components::WriteError(path, systemError(code)); }

// A file that does not even hold its header yet may be a recording of this very moment, not yet
// locked; one this old is not.
constexpr time_t kNewbornSeconds = 10;

struct Candidate {
    QString part;
    QString target;
    QString note;  // empty when found in a folder only
};

// The name the take of `target` gets when `n - 1` names were taken: "<base> (recovered)", then
// "<base> (recovered n)", cut to what the folder takes. Never the target's own: the user records
// to that name again, and a take standing there would be one "overwrite?" away from being lost.
QString nameFor(const QString& target, int n)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString mark = n == 1 ? QStringLiteral(" (recovered)") : QStringLiteral(" (recovered %1)").arg(n);
    QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    while (!base.isEmpty() && encoded(base + mark + suffix).size() > NAME_MAX)
        base.chop(1);
    return base + mark + suffix;
}

// Renames only where nothing stands at `to`. 0, EEXIST or another errno.
int renameNew(const QString& from, const QString& to)
{
    const QByteArray a = encoded(from), b = encoded(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link is made only where no name stands.
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat st {};
    if (::lstat(b.constData(), &st) == 0)
        return EEXIST;
    return std::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

// A part file of no sound goes (only ever one under a recording's own part-file name, which no
// user would choose: recover() looks at no other).
void removeSoundless(const QString& part, RecoveredTake* r, bool* removed)
{
    if (::unlink(encoded(part).constData()) == 0 || errno == ENOENT) {
        *removed = true;
        return;
    }
    r->error = QStringLiteral("The unfinished take ") + quoted(part) + QStringLiteral(" holds no sound but cannot be removed: ") +
               systemError(errno);
}

// A take of no sound goes, unless it may be a recording of this very moment, whose recorder has
// not yet taken its lock (`held` then).
void dropSoundless(const QString& part, time_t modified, RecoveredTake* r, bool* held, bool* removed)
{
    if (::time(nullptr) - modified < kNewbornSeconds) {
        *held = true;
        return;
    }
    removeSoundless(part, r, removed);
}

// The part file opened and locked for rewriting, once it is the recorder's own: -1 where it is
// not to be touched (r->error says why, or `held` where a running recorder holds it).
int openOwnPart(const QString& part, struct stat* st, RecoveredTake* r, bool* held, bool* removed)
{
    // A note may lead anywhere; only a file under a recording's own part-file name, which no user
    // would choose, is ever changed, renamed or removed.
    if (!components::IsRecordingPartFileName(QFileInfo(part).fileName())) {
        r->error = QStringLiteral("The unfinished take ") + quoted(part) +
                   QStringLiteral(" is not named as a recording's part file; it is left as it is.");
        return -1;
    }
    const int fd = ::open(encoded(part).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *removed = errno == ENOENT;
        r->error = QStringLiteral("The unfinished take ") + quoted(part) + QStringLiteral(" cannot be opened: ") +
                   systemError(errno);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *held = true;
    } else if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        r->error = QStringLiteral("The unfinished take ") + quoted(part) + QStringLiteral(" is not a regular file.");
    } else if (st->st_nlink != 1 || st->st_uid != ::geteuid()) {
        // The recorder's part file has one name and is the user's own. Another name of the same
        // file (a hard link) is a file the user keeps elsewhere: rewriting it would change that
        // file, and renaming it would only move one of its names.
        r->error = QStringLiteral("The unfinished take ") + quoted(part) +
                   (st->st_nlink != 1 ? QStringLiteral(" has other names (hard links), so it is not the recorder's own file; it is "
                                                       "left as it is.")
                                      : QStringLiteral(" belongs to another user; it is left as it is."));
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// Whether the 44 bytes of `h` are the header the recorder writes: 16-bit or 8-bit PCM, a data
// chunk straight after the format. The recorder writes no chunk after its samples, so its RIFF
// size never claims more than its data chunk: a file whose does holds other chunks there (a
// whole file, not a take), and their bytes would be taken for sound.
bool isRecordersHeader(const unsigned char* h)
{
    const auto le16 = [h](int at) { return qFromLittleEndian<quint16>(h + at); };
    const auto le32 = [h](int at) { return qFromLittleEndian<quint32>(h + at); };
    const int channels = le16(22);
    const int bits = le16(34);
    const int block = le16(32);
    const quint32 declared = le32(40);
    return channels != 0 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVEfmt ", 8) == 0 && le32(16) == 16 &&
           le16(20) == 1 && (bits == 8 || bits == 16) && block == channels * bits / 8 && le32(24) != 0 &&
           std::memcmp(h + 36, "data", 4) == 0 && le32(4) <= quint64(declared) + 36 + (declared & 1);
}

// The file cut to `data` bytes of whole frames (one frame fewer where the pad byte cannot be
// added) and its header made to say so. False (r->error set) where the file cannot be written.
bool sealFrames(int fd, const QString& part, unsigned char* h, int64_t* data, int block, RecoveredTake* r)
{
    if (::ftruncate(fd, 44 + *data + (*data & 1)) != 0 && (*data & 1)) {
        *data -= block;
        if (::ftruncate(fd, 44 + *data) != 0) {
            r->error = WriteErrorText(part, errno);
            return false;
        }
    }
    qToLittleEndian<quint32>(static_cast<quint32>(*data + 36 + (*data & 1)), h + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(*data), h + 40);
    if (::pwrite(fd, h, 44, 0) != 44 || ::fdatasync(fd) != 0) {
        r->error = WriteErrorText(part, errno);
        return false;
    }
    return true;
}

// The whole take renamed to the first free name of nameFor beside it (never `reservedFile`).
void putInPlace(const Candidate& c, const QString& reservedFile, RecoveredTake* r, bool* removed)
{
    const QString folder = QFileInfo(c.part).absolutePath();
    const QString target = c.target.isEmpty() ? QDir(folder).filePath(QStringLiteral("Recording.wav")) : c.target;
    const QString reserved = reservedFile.isEmpty() ? QString() : QFileInfo(reservedFile).absoluteFilePath();
    for (int n = 1; n < 1000; ++n) {
        const QString to = QDir(folder).filePath(nameFor(target, n));
        if (to == reserved)
            continue;
        const int cause = renameNew(c.part, to);
        if (cause == 0) {
            r->file = to;
            *removed = true;
            return;
        }
        if (cause != EEXIST) {
            r->error = QStringLiteral("The unfinished take ") + quoted(c.part) + QStringLiteral(" cannot be named ") +
                       quoted(to) + QStringLiteral(": ") + systemError(cause);
            return;
        }
    }
    r->error = QStringLiteral("The unfinished take ") + quoted(c.part) + QStringLiteral(" finds no free name.");
}

// Makes the part file a whole WAV file of the frames on it and puts it in place. `held` is false
// when a running recorder holds it (nothing is done then).
RecoveredTake recover(const Candidate& c, const QString& reservedFile, bool* held, bool* removed)
{
    RecoveredTake r;
    r.partFile = c.part;
    r.target = c.target;
    *held = false;
    *removed = false;
    struct stat st {};
    const int fd = openOwnPart(c.part, &st, &r, held, removed);
    if (fd < 0)
        return r;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    unsigned char h[44];
    if (st.st_size < static_cast<off_t>(sizeof h)) {
        // Killed before a sample was written: there is nothing to keep.
        dropSoundless(c.part, st.st_mtime, &r, held, removed);
        return r;
    }
    if (::pread(fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) || !isRecordersHeader(h)) {
        r.error = QStringLiteral("The unfinished take ") + quoted(c.part) +
                  QStringLiteral(" is not a WAV file the recorder wrote; it is left as it is.");
        return r;
    }
    // Every whole frame on the file is the take's, also those written after the header's last
    // update; a frame cut short by the kill goes.
    const int block = qFromLittleEndian<quint16>(h + 32);
    const int64_t limit = (int64_t(UINT32_MAX) - 44) / block * block;
    int64_t data = std::min<int64_t>((st.st_size - 44) / block * block, limit);
    if (data == 0) {
        // Killed before a whole frame arrived (the header, perhaps part of one frame): a take
        // of no sound is no take, and announcing it would only hide the real ones.
        dropSoundless(c.part, st.st_mtime, &r, held, removed);
        return r;
    }
    if (!sealFrames(fd, c.part, h, &data, block, &r))
        return r;
    r.frames = data / block;
    r.sampleRate = static_cast<int>(qFromLittleEndian<quint32>(h + 24));
    putInPlace(c, reservedFile, &r, removed);
    return r;
}

}  // namespace

TakeNote::TakeNote(const QString& partFile, const QString& targetFile)
{
    const QString folder = notesFolder();
    QDir().mkpath(folder);
    const QByteArray id = QCryptographicHash::hash(encoded(partFile), QCryptographicHash::Sha1).toHex();
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".take");
    // Where it cannot be written (a link there that leads elsewhere, which nobody was asked
    // about, included), the take goes on without its note.
    if (WriteFileAtomically(path, partFile.toUtf8() + '\n' + targetFile.toUtf8() + '\n'))
        m_path = path;
}

TakeNote::~TakeNote()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

QString RecoveredTake::text() const
{
    if (!error.isEmpty())
        return error;
    const long seconds = sampleRate > 0 ? static_cast<long>(frames / sampleRate) : 0;
    return QStringLiteral("The recording into ") + quoted(target.isEmpty() ? file : target) +
           QStringLiteral(" was cut off before it was finished; what it had recorded (") +
           FormatSecondsHMS(static_cast<int32_t>(seconds)) + QStringLiteral(") is now ") + quoted(file) +
           QLatin1Char('.');
}

QList<RecoveredTake> RecoverTakes(const QStringList& folders, const QString& reservedFile)
{
    QList<Candidate> candidates;
    QSet<QString> seen;
    const QDir notes(notesFolder());
    for (const QString& name : notes.entryList({QStringLiteral("*.take")}, QDir::Files | QDir::Hidden)) {
        QFile f(notes.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        if (lines.size() < 2 || lines.at(0).isEmpty()) {
            QFile::remove(f.fileName());
            continue;
        }
        Candidate c{QString::fromUtf8(lines.at(0)), QString::fromUtf8(lines.at(1)), f.fileName()};
        seen.insert(QFileInfo(c.part).absoluteFilePath());
        candidates << c;
    }
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            QString targetName;
            if (!components::IsRecordingPartFileName(name, &targetName))
                continue;
            const QString part = QFileInfo(dir.filePath(name)).absoluteFilePath();
            if (seen.contains(part))
                continue;
            seen.insert(part);
            candidates << Candidate{part, targetName.isEmpty() ? QString() : dir.filePath(targetName), QString()};
        }
    }

    QList<RecoveredTake> done;
    for (const Candidate& c : candidates) {
        bool held = false, removed = false;
        RecoveredTake r = recover(c, reservedFile, &held, &removed);
        if (held)
            continue;
        // A note is read once: a take that cannot be put in place is reported once and left.
        if (!c.note.isEmpty())
            QFile::remove(c.note);
        if (!r.file.isEmpty() || (!r.error.isEmpty() && !c.note.isEmpty() && !removed))
            done << r;
    }
    return done;
}

}  // namespace sound
