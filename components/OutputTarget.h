// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Where a job's output really goes and how it is put in place without damaging anything that
// already stands there: a symbolic link to a file is written through (the file it leads to is
// replaced, the link stays), a device, pipe, socket or folder is refused, and so is a link to one
// of them, to nothing or round in a loop (naming what it leads to, the link left as it is) and
// the file of a disc a drive holds; a replaced file keeps its mode and group (less set-id bits
// where the owner or group differs: platform/ReplacementMode.h), and the
// hidden part file is removed even when the process is killed by SIGTERM, SIGINT, SIGHUP or
// SIGPIPE (or, for a recording, finished and put in place: see keepWavOnSignal and
// drainOnSignal), through the signal handling of components/SignalCleanup.h.

#include "foundation/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace components {

class OutputTarget {
public:
    // Looks at what stands at `output`. False, with a text naming `output`, when it must not be
    // replaced.
    bool resolve(const QString& output, QString* error);

    // The file that is replaced: `output` itself as an absolute path, or the file a symbolic link
    // there leads to.
    const QString& file() const { return m_file; }

    // Creates the hidden part file beside file() and holds a lock on it (flock) for as long as
    // this object lives, so that other jobs, in this process or another, see it is in use. The
    // part files of jobs in that folder that nobody holds (left by killed jobs, whatever output
    // they were for) are removed first. A target whose name is too long for the usual part-file
    // name gets the short one. The folder stays open: the part file is put in place or removed
    // through it, so a folder renamed meanwhile keeps nothing of the job.
    bool createPartFile(QString* error);
    // The same for a recording: its part file has a name of its own (RecordingPartFileName) that
    // no sweep of stale part files removes, since after a kill or a power loss it is the user's
    // only copy of the take; the recorder puts such a file in place when it next starts.
    bool createRecordingPartFile(QString* error);
    // The part file's name, for what is told or noted about it; never opened by it.
    const QString& partFile() const { return m_part; }
    // The part file as this process holds it open ("/proc/self/fd/N"): every writer opens the
    // part file through this path, from its creation to its rename. It reaches the same file
    // even after a signal has removed the name, so no writer (nor a library that creates the
    // file when the name is missing) ever makes the name again in the moment before the process
    // ends.
    QString heldPartFile() const;

    // Gives the finished part file the mode (and, where allowed, the group) of the file it
    // replaces, less set-id bits of another owner or group, then renames it over that file. False
    // with the system's reason.
    bool commit(QString* error);
    // Renames the part file to file() only where no file of that name stands, as an image's data
    // file that another sheet may point at. False, with the system's reason, when one does
    // (errno EEXIST then).
    bool commitNew(QString* error);
    // What the user was asked about decides: where something stood at the name when resolve
    // looked (the file the windows ask about before they start), commit replaces that very
    // file; anything else at the name then (another job's output that took its place, or a file
    // that appeared where nothing stood) is left as it is, and the error says so (errno EEXIST
    // then). Nothing goes in where the folder no longer stands at its path.
    bool commitAsAsked(QString* error);

    // The part file is a PCM WAV stream (`header` its 44 bytes, `blockAlign` bytes a frame) whose
    // every byte is worth keeping, as a recording's is: a SIGTERM or SIGINT then writes the sizes
    // of the whole frames on the file into its header and renames it over file() before the
    // process ends, instead of removing it; one of no whole frame is removed, file() left as it
    // is. Call after createPartFile.
    void keepWavOnSignal(const QByteArray& header, int blockAlign);
    // Bracket every write into a part file kept on a signal, so that the signal never finishes
    // it in the middle of one. beginWrite is false once the process is ending: write nothing.
    bool beginWrite();
    void endWrite();
    // For a part file kept on a signal, written on a thread that runs an event loop (the
    // recorder's): a SIGTERM, SIGINT or SIGHUP then first runs `drain` on this thread, which
    // writes what the program still holds and puts the file in place; the process then ends as
    // the signal says. A drain that has not ended within a few seconds (or a second signal) ends
    // the process with the file as keepWavOnSignal finishes it. Call after keepWavOnSignal.
    void drainOnSignal(std::function<void()> drain);

    // Removes the part file (after an abort or an error). Safe to call more than once.
    void discard();

    ~OutputTarget();

private:
    bool createPart(bool recording, QString* error);
    // False, with the system's reason why no part file can be made in `folder`.
    bool refuseFolder(const QString& folder, int cause, QString* error) const;
    void release();
    QByteArray fileName() const;  // file()'s name in its folder

    QString m_file;
    QString m_part;
    QByteArray m_partName;  // its name in the folder m_dirFd
    bool m_exists = false;  // a regular file (or one a link leads to) is replaced
    bool m_stood = false;   // anything stood at the name when resolve looked
    bool m_linked = false;  // a symbolic link stood there, and file() is the file it leads to
    struct stat m_old {};
    // What stood at file()'s name (not a link's) when resolve looked, held open (O_PATH) so that
    // no other file takes its number.
    std::optional<FileIdentity> m_named;
    int m_stoodFd = -1;
    int m_dirFd = -1;
    int m_lockFd = -1;
    int m_slot = -1;
};

// Why a job would refuse to write at `output` as it stands now (resolve's text, naming `output`);
// "" where it would write there. For the windows, to say so in place of asking whether to replace
// what stands there.
QString OutputRefusal(const QString& output);

// "Cannot write the file '<output>': <detail>", or the detail alone when it already names the file;
// the file named with its control characters written out.
QString WriteError(const QString& output, const QString& detail);

// A part file's tag from 48 of the random bits: 16 hex digits, the last four following from the
// others, so that a sweep takes only files this program named (not a user's ".x.part-deadbeef.wav").
QString PartFileTag(quint64 random);
// The hidden part-file name for a target and a random tag: ".<base>.part-<tag>.<ext>".
QString PartFileName(const QString& targetFileName, const QString& tag);
// The one used where that name would be longer than the folder takes: ".part-<tag>.<ext>",
// shorter than any target name that needs it.
QString ShortPartFileName(const QString& targetFileName, const QString& tag);
// A recording's: ".<base>.recording-<tag>.<ext>", or ".recording-<tag>.<ext>" where that is too long.
QString RecordingPartFileName(const QString& targetFileName, const QString& tag);
QString ShortRecordingPartFileName(const QString& targetFileName, const QString& tag);
// Whether `name` is a recording's part-file name; `targetFileName` is then the name of the file
// it was to become (empty for a short name, which does not show it).
bool IsRecordingPartFileName(const QString& name, QString* targetFileName = nullptr);

}  // namespace components
