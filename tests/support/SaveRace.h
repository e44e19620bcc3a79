// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "tests/support/FakeMessageBox.h"

#include <QFile>
#include <QFileInfo>

// Another program at work while a save's question is open: the first box shown turns the name
// `target` into a link to `other`, whatever stood there (a link to another file, a plain file).
namespace saverace {

// `mine` and `other` as small files of their own, and at `target` a link to `mine` or a plain
// file: what the user is asked about. False where one could not be made.
inline bool standAt(const QString& target, const QString& mine, const QString& other, bool link)
{
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    QFile::remove(target);
    return write(mine, "mine: kept") && write(other, "other!") && (link ? QFile::link(mine, target) : write(target, "target"));
}

inline void retargetWhileAsked(FakeMessageBox& box, const QString& target, const QString& other)
{
    box.whileShown = [&box, target, other](const platform::MessageBoxRequest&) {
        if (box.shown.size() != 1)
            return;
        QFile::remove(target);
        QFile::link(other, target);
    };
}

// The save dialogs' question about `name`, a link to the file `file` or, without one, a file.
inline QString question(const QString& name, const QString& file = {})
{
    const QString linked = file.isEmpty() ? QString()
                                          : QStringLiteral(": it is a link to the file ") + QFileInfo(file).canonicalFilePath() +
                                                QStringLiteral(", which will be replaced");
    return name + QStringLiteral(" already exists") + linked + QStringLiteral(".\nDo you want to replace it?");
}

inline QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace saverace
