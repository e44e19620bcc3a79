// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The program's own files (settings, items lists, notes and the other texts it keeps) are saved
// whole: the new content goes into a temporary file beside the file, which is then renamed over
// it, so a crash or a full disk never leaves half a file. A save killed before its rename leaves
// that temporary file behind, and the next save of the same file removes it.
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

namespace platform {

// The part of a temporary name that comes before the random part, for a file named `fileName`
// (a name, not a path). A name too long for the file system to take with the marker is shortened
// and given a hash of the whole name, so two long names never share their temporary files.
QString OwnSavePrefix(const QString& fileName);
// True when `name` is a temporary file of a save of `fileName`.
bool IsOwnSaveLeftover(const QString& name, const QString& fileName);
// Removes the temporary files that killed saves of the file at `path` left beside it: regular
// files of this user named by IsOwnSaveLeftover. A symbolic link of such a name, and where it
// leads, are left alone. Call it while holding the file's lock, so that no save of this program
// is using one.
void RemoveOwnSaveLeftovers(const QString& path);

// Writes a whole file the way described above: the one way the program puts a file it writes
// whole in place. A symbolic link at the path that leads to a regular file is written through
// (the new file is made beside that file and renamed over it, so the link stays); any other link
// is replaced itself, so a caller that nobody asked about it refuses it first (LinkRefusal in
// platform/LinkedWrite.h). A folder at the path is not replaced. The new file keeps the
// permissions of the file it replaces; a new one gets those the user's umask allows.
class OwnSaveFile {
public:
    explicit OwnSaveFile(const QString& path);
    ~OwnSaveFile();  // an uncommitted temporary file is removed
    OwnSaveFile(const OwnSaveFile&) = delete;
    OwnSaveFile& operator=(const OwnSaveFile&) = delete;

    // Makes the temporary file. False with the error set (EISDIR for a folder at the path).
    bool open();
    // Writes all of `data`, again after a short write, so a disk that fills part-way answers
    // with its own reason. False with the error set.
    bool write(const QByteArray& data);
    // Puts the file on disk and renames it over the target. False with the error set; the
    // temporary file is then gone and the target as it was.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void cancel();

    // The system's error number of the step that failed (0 when none failed).
    int errorNumber() const { return m_errno; }
    // The system's reason, in words.
    QString errorString() const;
    // The temporary file while open (empty before open and after commit or cancel).
    QString temporaryPath() const { return m_temporary; }

private:
    bool fail(int error);

    QString m_target;  // the file a commit replaces: the path, or the file a link at it leads to
    QString m_temporary;
    int m_fd = -1;
    int m_errno = 0;
};

}  // namespace platform
