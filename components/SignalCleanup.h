// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// What the program leaves behind when a signal ends it. A SIGTERM, SIGINT, SIGHUP (a closed
// terminal) or SIGPIPE (a reader of a tool's output that went away) ends the process as it would
// have, but first removes the hidden part files of running jobs (OutputTarget) and the files and
// folders tasks made for their own use (RemovedOnSignal), and finishes and puts in place a
// recording's part file instead of removing it (KeepPartFileOnSignal, DrainPartFileOnSignal). The
// temporary files of the platform's writers of whole files go with the part files: this handling
// installs itself for them as the process starts (platform/SignalRemoval.h).
// The handlers are installed once per process, with the first file registered; a signal the
// process ignores stays ignored. Everything the handler reads sits in fixed slots of plain bytes,
// so it runs async-signal-safe. Thread-safe: any thread registers, writes and lets go of its own.

#include <QByteArray>
#include <QString>

#include <functional>

#include <signal.h>
#include <sys/types.h>

namespace components {

// A part file a job is making at `path` (the whole path, its name from `nameAt` on), in the
// folder held open as `dirFd`: removed there on a signal, wherever the folder has been moved to.
// The slot that names it, or -1 when every slot is taken or the path is too long.
int RegisterPartFile(const QByteArray& path, int dirFd, int nameAt);
// Lets the slot go (and any keep or drain set on it). Safe with -1.
void UnregisterPartFile(int slot);

// A recording's part file, kept on a signal: a PCM WAV stream open as `fd`, `header` its 44
// bytes, `blockAlign` bytes a frame. A SIGTERM or SIGINT then writes the sizes of the whole frames
// on the file into its header and renames it to `target` instead of removing it; where it
// `replaces` a file, it takes that file's mode (its set-id bits only where owner and group stay,
// platform/ReplacementMode.h) and (where allowed) group first. A file of no whole frame is no
// take: it is removed, and whatever stands at `target` stays.
struct KeptPartFile {
    int fd = -1;
    QByteArray header;
    int blockAlign = 1;
    bool replaces = false;
    mode_t mode = 0;
    gid_t gid = 0;
    QByteArray target;
    uid_t uid = 0;  // the replaced file's owner
};
void KeepPartFileOnSignal(int slot, const KeptPartFile& kept);
// For a kept part file written on a thread that runs an event loop (the recorder's): a SIGTERM,
// SIGINT or SIGHUP then first runs `drain` on this thread, which writes what the program still
// holds and puts the file in place; the process then ends as the signal says. A drain that has
// not ended within a few seconds (or a second signal) ends the process with the file as
// KeepPartFileOnSignal finishes it. Nothing for a slot that is not kept.
void DrainPartFileOnSignal(int slot, std::function<void()> drain);
// Bracket every write into a kept part file, so that the signal never finishes it in the middle
// of one. BeginPartFileWrite is false once the process is ending: write nothing. Both take -1.
bool BeginPartFileWrite(int slot);
void EndPartFileWrite(int slot);

// Steps that must all happen or none as far as a signal goes, such as two files put in place
// that are one disc: while this object lives, a SIGTERM, SIGINT, SIGHUP or SIGPIPE that ends the
// process waits for it to go before it takes any part file, and this thread holds those signals
// off until then. For a few system calls only. ok() is false when the process was ending
// already: take none of the steps.
class UncutBySignals {
public:
    UncutBySignals();
    ~UncutBySignals();
    UncutBySignals(const UncutBySignals&) = delete;
    UncutBySignals& operator=(const UncutBySignals&) = delete;
    bool ok() const { return m_ok; }

private:
    sigset_t m_mask {};
    bool m_ok = false;
};

// A file a task makes for its own use and deletes itself when it ends (the tracks a duplication
// rips before it burns them), or a folder it made for such files: while this object lives, a
// SIGTERM, SIGINT, SIGHUP or SIGPIPE that ends the process removes it with the part files (a folder only
// when it is empty by then, its registered files and part files gone). The object itself
// removes nothing. False from registered() when every place for one is taken.
class RemovedOnSignal {
public:
    // FilesOfFolder: the ordinary files directly in the folder `path` (whatever their names, as
    // many as there are) are removed, the folder and anything else in it kept; for a task's
    // own work folder, such as the CD makers' burn folder.
    enum class Kind { File, Folder, FilesOfFolder };
    RemovedOnSignal(const QString& path, Kind kind);
    explicit RemovedOnSignal(const QString& path, bool folder = false);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    bool registered() const { return m_slot >= 0; }

private:
    int m_slot = -1;
};

}  // namespace components
