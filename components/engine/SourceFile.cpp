// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/SourceFile.h"

#include "foundation/ControlCharacters.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// Maps a stat mode to a FileKind: character and block devices both count as Device, and a mode
// matching none of these tests falls to Other.
FileKind fileKindOf(unsigned mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

namespace {

// The names of a kind, for one path and for several.
struct KindNames {
    const char* one;
    const char* several;
};

// Other breaks out of the switch, so its names also serve any value outside the listed kinds.
KindNames kindNames(FileKind kind)
{
    switch (kind) {
    case FileKind::Regular:
        return {"regular file", "regular files"};
    case FileKind::Folder:
        return {"folder", "folders"};
    case FileKind::Fifo:
        return {"FIFO", "FIFOs"};
    case FileKind::Device:
        return {"device", "devices"};
    case FileKind::Socket:
        return {"socket", "sockets"};
    case FileKind::Other:
        break;
    }
    return {"file of an unknown kind", "files of an unknown kind"};
}

}  // namespace

QString fileKindWords(FileKind kind)
{
    return QStringLiteral("a ") + QLatin1String(kindNames(kind).one);
}

// Only a count of exactly 1 takes the singular: a count of 0 or 2 gives "folders", for example.
QString fileKindNoun(FileKind kind, long count)
{
    const KindNames names = kindNames(kind);
    return QLatin1String(count == 1 ? names.one : names.several);
}

QString notRegularFileText(const QString& path, FileKind kind)
{
    return QStringLiteral("'%1' is not a regular file (%2).").arg(fileText(path), fileKindWords(kind));
}

// Opens the path read-only and keeps the descriptor only for a regular file, or a folder when
// allowFolder is set. In every other case this call closes any descriptor it opened and reports
// either errno in error or, for a path of a refused kind, error 0 with kind set.
SourceOpen openSourceFile(const QString& path, bool allowFolder)
{
    SourceOpen result;
    QByteArray native;
    // An empty path is reported as missing without any system call.
    if (path.isEmpty()) {
        result.error = ENOENT;
        return result;
    }
    // A path with no native encoding reports EILSEQ, which sourceOpenErrorText turns into the
    // unnamable-path text.
    if (!NativePathOf(path, &native)) {
        result.error = EILSEQ;
        return result;
    }
    // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting for one; O_NOCTTY:
    // a terminal never becomes the program's own.
    int fd;
    // Retries the open as long as a signal interrupts it.
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno;
        // A socket cannot be opened at all (ENXIO): say what it is, as for the others.
        struct stat st {};
        // When the path still stats to a kind that would be refused anyway, errno is dropped, so
        // the caller names the kind just as it does for a FIFO that did open.
        if (::stat(native.constData(), &st) == 0 && fileKindOf(st.st_mode) != FileKind::Regular &&
            !(allowFolder && S_ISDIR(st.st_mode))) {
            result.error = 0;
            result.kind = fileKindOf(st.st_mode);
        }
        return result;
    }
    struct stat st {};
    // fstat on the descriptor describes the file actually opened, even if the path is changed
    // after the open.
    if (::fstat(fd, &st) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.kind = fileKindOf(st.st_mode);
    // A refused kind is closed with error left at 0, so sourceOpenErrorText names its kind.
    if (result.kind != FileKind::Regular && !(allowFolder && result.kind == FileKind::Folder)) {
        ::close(fd);
        return result;
    }
    // Reads of the file itself block as usual (a file on a slow disk is no FIFO).
    if (result.kind == FileKind::Regular && ::fcntl(fd, F_SETFL, 0) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.fd = fd;
    // Only a regular file gets a size; a folder gets 0.
    result.size = result.kind == FileKind::Regular ? int64_t(st.st_size) : 0;
    result.identity = FileIdentity::of(st);
    return result;
}

QString sourceOpenErrorText(const QString& path, const SourceOpen& opened)
{
    // This check comes first, because error 0 alone does not mean failure; it does only together
    // with a non-regular kind.
    if (opened.error == 0 && opened.kind != FileKind::Regular)
        return notRegularFileText(path, opened.kind);
    // ENOENT or ENOTDIR gives the unnamable-path text only when IsUnnamablePath holds; otherwise
    // ENOENT falls through to the does-not-exist text.
    if (opened.error == EILSEQ || ((opened.error == ENOENT || opened.error == ENOTDIR) && IsUnnamablePath(path)))
        return UnnamablePathText(path);
    if (path.isEmpty() || opened.error == ENOENT)
        return QStringLiteral("The file '%1' does not exist.").arg(fileText(path));
    return QStringLiteral("Cannot open the file '%1': %2").arg(fileText(path), QString::fromLocal8Bit(strerror(opened.error)));
}

SourceWatch::SourceWatch(const QString& path, int fd, const FileIdentity& opened)
    : m_path(path), m_fd(fd), m_opened(opened)
{
}

SourceWatch::~SourceWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Compares the descriptor's current identity with the one taken at open: first the size, then the
// modification and change times, then whether the path still names the same file. The result is
// empty when nothing differs, or when the descriptor is closed or cannot be examined.
QString SourceWatch::changeError() const
{
    if (m_fd < 0)
        return {};
    const std::optional<FileIdentity> held = FileIdentity::ofDescriptor(m_fd);
    if (!held)
        return {};
    if (held->size != m_opened.size)
        return QStringLiteral("The file '%1' changed while it was read: it held %2 bytes when it was opened and "
                              "holds %3 now. Read it again once it is complete.")
            .arg(fileText(m_path))
            .arg(m_opened.size)
            .arg(held->size);
    if (held->modifiedNs != m_opened.modifiedNs || held->changedNs != m_opened.changedNs)
        return QStringLiteral("The file '%1' changed while it was read: it was written to or altered after it was "
                              "opened, though it still holds %2 bytes. Read it again once it is complete.")
            .arg(fileText(m_path))
            .arg(held->size);
    const std::optional<FileIdentity> named = FileIdentity::atPath(m_path);
    if (!named || !named->sameFileAs(m_opened))
        return QStringLiteral("The file '%1' was replaced or removed while it was read. Read it again once it is "
                              "complete.")
            .arg(fileText(m_path));
    return {};
}

// pread at offset 0 leaves the descriptor's offset untouched; end of file or a read error gives
// false.
bool holdsBytesDespiteSizeZero(int fd)
{
    char byte = 0;
    ssize_t got;
    do
        got = ::pread(fd, &byte, 1, 0);
    while (got < 0 && errno == EINTR);
    return got > 0;
}

QString sizeZeroWithBytesText(const QString& path)
{
    return QStringLiteral("The file '%1' gives a size of 0 bytes yet holds data (a file the system makes up as it is "
                          "read): it is not audio.")
        .arg(fileText(path));
}

}  // namespace engine
