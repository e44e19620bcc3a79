// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// A save of the program's own files killed between writing its temporary file and renaming it
// over the file: the writer the program uses gets that far and is then abandoned, never
// committed nor cleaned up, as a killed process leaves it.

#include "platform/OwnSaveFile.h"

#include <QByteArray>
#include <QString>

namespace killedsave {

// The temporary file such a save of `path` left (empty when the writer could not make it).
inline QString leave(const QString& path, const QByteArray& data)
{
    auto* abandoned = new platform::OwnSaveFile(path);  // never deleted: its clean-up never runs
    if (!abandoned->open() || !abandoned->write(data))
        return {};
    return abandoned->temporaryPath();
}

}  // namespace killedsave
