// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>

namespace testenv {

namespace {
// Named by the process's number, not by random letters: the folder's path shows in windows whose
// pictures are checked for clipped texts, and random letters made its width differ from run to
// run. mkdir is the claim, so a folder a killed process left under the same number is passed over.
struct OwnRoot {
    QString path;
    OwnRoot()
    {
        const QString base = rootOf(QCoreApplication::applicationPid());
        for (int n = 0; path.isEmpty() && n < 1000; ++n) {
            const QString candidate = n == 0 ? base : base + QStringLiteral("-%1").arg(n);
            if (QDir().mkdir(candidate))
                path = candidate;
        }
    }
    ~OwnRoot()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

OwnRoot& dir()
{
    static OwnRoot d;
    return d;
}
}  // namespace

QString root() { return dir().path; }

QString rootOf(qint64 pid) { return QDir::tempPath() + QStringLiteral("/qm-%1").arg(pid, 7, 10, QLatin1Char('0')); }

void wipeUserFolders()
{
    for (const char* sub : {"config", "data", "cache"}) {
        QDir d(root() + QLatin1Char('/') + QLatin1String(sub));
        d.removeRecursively();
        QDir().mkpath(d.path());
    }
}

}  // namespace testenv
