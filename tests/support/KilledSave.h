// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// A save of the program's own files killed between writing its temporary file and renaming it
// over the file: a child process of the test, with the calling thread's ids, saves with the
// writer the program uses and is killed (SIGKILL, which no handler sees) once its data is
// written, as a crash or a kill -9 leaves it: its descriptors closed, its lock gone, nothing
// cleaned up.

#include "platform/OwnSaveFile.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace killedsave {

inline QStringList entries(const QDir& folder)
{
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The temporary file such a save of `path` left (empty where it left none, or the save failed).
// `named`: the temporary file has its name from the start, as on a file system without unnamed
// files; false leaves the choice to the writer, and a save into an unnamed file leaves nothing.
inline QString leave(const QString& path, const QByteArray& data, bool named = true)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList before = entries(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        platform::OwnSaveFile::allowUnnamedFiles(!named);
        auto* save = new platform::OwnSaveFile(path);  // never deleted: its clean-up never runs
        if (save->open() && save->write(data))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
        return {};
    for (const QString& name : entries(folder))
        if (!before.contains(name))
            return folder.filePath(name);
    return {};
}

}  // namespace killedsave
