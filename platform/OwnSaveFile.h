// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The program's own files (settings, items lists, notes and the other texts it keeps, a row's file
// copied by Save As) are saved whole: the new content goes into a temporary file in the file's
// folder, which is then renamed over it, so a crash or a full disk never leaves half a file.
//
// A file the user may not write is refused before anything is written, with the system's reason
// (OwnSaveRefusal), even where its folder would let a rename replace it.
//
// Where the file system allows it, the temporary file has no name until its content is on disk
// (O_TMPFILE): a save killed in any way before then leaves nothing. Elsewhere, and for the moment
// between its naming and its rename, it has a name of the program's own; a signal that ends the
// process removes it (platform/SignalRemoval.h), and the next save of the same file removes what
// a save killed otherwise (or a crash) left there. A save holds a lock (flock) on its temporary
// file from its making to its rename, so no other save, in this process or another, takes it
// for a leftover.
//
// Only a name no user would choose marks such a file as the program's: a dot (hidden), the
// file's name, the fixed marker ".quillmere-save-" and six random letters or digits, as
// ".Mix.flst.quillmere-save-x3Kq9Z". A file of any other name beside it (a copy the user named
// "Mix.flst.OldMix", or one a writer of earlier versions left) is never removed.
//
// Audio outputs, which codec libraries write over a whole job, have part files of their own
// (components/OutputTarget.h); docs/conventions.md says why they cannot be these.

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/stat.h>

namespace platform {

// The part of a temporary name that comes before the random part, for a file named `fileName`
// (a name, not a path). A name too long for the file system to take with the marker is shortened
// and given a hash of the whole name, so two long names never share their temporary files.
QString OwnSavePrefix(const QString& fileName);
// True when `name` is a temporary file of a save of `fileName`.
bool IsOwnSaveLeftover(const QString& name, const QString& fileName);
// Removes the temporary files that killed saves of the file at `path` left beside it: regular
// files of this user with one link, named by IsOwnSaveLeftover, that no save holds. A symbolic
// link of such a name, and where it leads, are left alone. Every OwnSaveFile::open does this
// first.
void RemoveOwnSaveLeftovers(const QString& path);

// Why a save of `path` (OwnSaveFile, which follows a link to a regular file) is refused before
// anything is written: EISDIR for a folder at the path, or the system's reason this process may
// not write what stands there (EACCES, EROFS, EPERM for an immutable file ...), asked as the
// system answers an open for writing, with the ids and capabilities the process writes with
// (faccessat with AT_EACCESS), not those access(2) would restore. 0 where nothing stands there,
// or the save may go on. The one answer to "may the user write this file" for every writer of
// whole files and their save dialogs.
int OwnSaveRefusal(const QString& path);

// Writes a whole file the way described above: the one way the program puts a file it writes
// whole in place. A symbolic link at the path that leads to a regular file is written through
// (the new file is made beside that file and renamed over it, so the link stays); any other link
// is replaced itself, so a caller that nobody asked about it refuses it first (LinkRefusal in
// platform/LinkedWrite.h). A folder at the path is not replaced. The new file keeps the
// permissions of the file it replaces (the set-id bits only where its owner and group stay:
// platform/ReplacementMode.h), and until its content is all there it has no more than the
// owner's part of them; a new file gets those the user's umask allows.
class OwnSaveFile {
public:
    explicit OwnSaveFile(const QString& path);
    ~OwnSaveFile();  // an uncommitted temporary file is removed
    OwnSaveFile(const OwnSaveFile&) = delete;
    OwnSaveFile& operator=(const OwnSaveFile&) = delete;

    // Refuses what OwnSaveRefusal refuses, removes the leftovers of killed saves of the file and
    // makes the temporary file. False with the error set.
    bool open();
    // Writes all of `data`, again after a short write, so a disk that fills part-way answers
    // with its own reason. False with the error set.
    bool write(const QByteArray& data);
    // Gives the file its permissions, puts it on disk and renames it over the target. False with
    // the error set; the temporary file is then gone and the target as it was.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void cancel();

    // The system's error number of the step that failed (0 when none failed).
    int errorNumber() const { return m_errno; }
    // The system's reason, in words.
    QString errorString() const;
    // The temporary file's path while it has a name: empty while it has none, before open and
    // after commit or cancel.
    QString temporaryPath() const { return m_temporary; }

    // For tests: false makes every save name its temporary file from the start, as on a file
    // system without unnamed files. True again puts the usual behaviour back.
    static void allowUnnamedFiles(bool allowed);

private:
    bool fail(int error);
    bool makeUnnamed(const QString& folder, mode_t mode, bool* unsupported);
    bool makeNamed(mode_t mode);
    // Tries the program's names for the temporary file until `make` (an open or a link, which
    // fails with EEXIST where a name is taken) makes one, a signal removing it from its making
    // on: m_temporary and m_slot then name it. What `make` answered (-1 with errno set).
    int makeUnderFreeName(const std::function<int(const QByteArray& name)>& make);
    bool giveName();
    bool putInPlace();

    QString m_target;  // the file a commit replaces: the path, or the file a link at it leads to
    QString m_temporary;  // its path, once it has a name
    int m_fd = -1;
    int m_slot = -1;  // its registration with the signal handling, while it has a name
    bool m_replacing = false;
    struct stat m_old {};
    int m_errno = 0;
};

}  // namespace platform
