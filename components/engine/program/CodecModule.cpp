// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/program/CodecModule.h"

#include "platform/NameLead.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace engine {

namespace {

// Looked for in each candidate folder, and also named in the load error through codecModuleName.
const char kModuleFile[] = "quillmere-codecs.so";

// Holds either the module's function table or, when loading failed, the text that says why.
struct Loaded {
    const CodecModuleApi* api = nullptr;
    QString error;
};

// Guards only g_testPath; the cached load below relies on the language's thread-safe
// initialisation of function statics.
std::mutex g_lock;
QString g_testPath;  // guarded by g_lock

// Returns empty when the link cannot be resolved, which leaves candidates() empty and the error
// "the program's folder is unknown".
QString executableFolder()
{
    // /proc/self/exe rather than argv[0] or QCoreApplication: the seam is also used before or
    // without an application object, and symbolic links to the program resolve to where it lives.
    const QString exe = platform::LeadOf(QStringLiteral("/proc/self/exe")).target;
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

// Tried in this order: beside the executable, then ../bin and ../lib/quillmere. For a folder
// /opt/q/bin, cleanPath folds these to /opt/q/bin/quillmere-codecs.so (twice) and
// /opt/q/lib/quillmere/quillmere-codecs.so.
QStringList candidates()
{
    const QString folder = executableFolder();
    if (folder.isEmpty())
        return {};
    const QString name = QString::fromLatin1(kModuleFile);
    return {QDir(folder).filePath(name), QDir::cleanPath(folder + QStringLiteral("/../bin/") + name),
            QDir::cleanPath(folder + QStringLiteral("/../lib/quillmere/") + name)};
}

// Takes the first candidate that exists. A single path (the test path) is opened even if absent,
// so dlopen's own message is reported. A dlopen failure or a mismatched table stops the search
// instead of trying the next path.
Loaded loadFrom(const QStringList& paths)
{
    Loaded result;
    QString why;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile() && paths.size() > 1)
            continue;
        // Never closed: readers and writers it made may outlive any owner we could name.
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            why = QString::fromLocal8Bit(::dlerror());
            break;
        }
        using Entry = const CodecModuleApi* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, QM_CODEC_MODULE_ENTRY));
        const CodecModuleApi* api = entry ? entry() : nullptr;
        // Both the version and the table's size must match, so a module built against a different
        // CodecModuleApi layout is refused before any of its pointers are used.
        if (!api || api->version != kCodecModuleVersion || api->size != int(sizeof(CodecModuleApi))) {
            why = QStringLiteral("%1 belongs to another version of the program").arg(path);
            break;
        }
        result.api = api;
        return result;
    }
    // why is still empty only when no candidate existed as a file.
    if (why.isEmpty())
        why = paths.isEmpty() ? QStringLiteral("the program's folder is unknown")
                              : QStringLiteral("it is not installed beside the program (looked in %1)")
                                    .arg(paths.join(QStringLiteral(", ")));
    result.error = QStringLiteral("the codec module %1 (FFmpeg, LAME, Vorbis and mpg123) cannot be loaded: %2")
                       .arg(codecModuleName(), why);
    return result;
}

}  // namespace

QString codecModuleName() { return QString::fromLatin1(kModuleFile); }

void setCodecModulePathForTesting(const QString& path)
{
    std::lock_guard guard(g_lock);
    g_testPath = path;
}

const CodecModuleApi* codecModule(QString* error)
{
    std::unique_lock guard(g_lock);
    // A test path is loaded afresh on every call while the lock is held, and its result is never
    // cached.
    if (!g_testPath.isEmpty()) {
        const Loaded loaded = loadFrom({g_testPath});
        if (!loaded.api && error)
            *error = loaded.error;
        return loaded.api;
    }
    // The lock is released before the cached load. Loading happens once per process, and a failure
    // is cached too, so a module installed later is not seen until restart.
    guard.unlock();
    static const Loaded loaded = loadFrom(candidates());
    if (!loaded.api && error)
        *error = loaded.error;
    return loaded.api;
}

}  // namespace engine
