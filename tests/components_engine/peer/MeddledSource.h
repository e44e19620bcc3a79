// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Another process at work on a source while the program reads it: a download still arriving
// cuts it short, a tagger or an editor writes other bytes over it in place at the same size (as
// `dd conv=notrunc` does), with or without the time of its last write put back (`touch -r`).
// The program is stopped while the file changes, once it holds the file open and has read from
// it, so that the change lands inside its read whatever the machine's speed.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

namespace meddling {

// Cuts the file to `size` bytes.
inline bool cut(const QString& file, qsizetype size) { return QFile::resize(file, size); }

// Writes `bytes` over the file from `at` on, keeping its size; where `putTimeBack`, the time of
// its last write is set back to what it was. A write in the same tick of the system's coarse
// clock as the file's last change would leave its times as they stood, which no writer can count
// on: the tick is waited out first.
inline bool rewriteInPlace(const QString& file, qsizetype at, const QByteArray& bytes, bool putTimeBack)
{
    const QByteArray native = QFile::encodeName(file);
    struct stat before {};
    if (::stat(native.constData(), &before) != 0 || at + bytes.size() > before.st_size)
        return false;
    for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                         (now.tv_sec < before.st_ctim.tv_sec ||
                          (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec <= before.st_ctim.tv_nsec));)
        QThread::usleep(500);
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    if (!putTimeBack)
        return true;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0;
}

// How many bytes a process has read so far, through any file; -1 when it cannot be told.
inline int64_t bytesRead(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

struct Run {
    bool caught = false;  // the file changed while the program held it, inside its read
    bool ok = false;      // the program ended with success
    QString output;
};

// Runs the program and lets `change` change `source` while the program is stopped, once it
// holds the file open and has read more from it than the first look at a file reads: its times
// are then the ones it opened it with. `caught` is false where the program never held the file,
// had let go of it by then, or the change failed.
inline Run runChangingTheSource(const QString& program, const QStringList& args, const QString& source,
                                const std::function<bool()>& change)
{
    constexpr int64_t kPastTheFirstLook = 64 * 1024;
    Run run;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return run;
    const qint64 pid = p.processId();
    const QString target = QFileInfo(source).canonicalFilePath();
    auto holdsTheSource = [&] {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == target)
                return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    int64_t readWhenHeld = -1;
    while (clock.elapsed() < 30000 && !p.waitForFinished(0)) {
        if (readWhenHeld < 0 && holdsTheSource())
            readWhenHeld = bytesRead(pid);
        if (readWhenHeld >= 0 && bytesRead(pid) - readWhenHeld >= kPastTheFirstLook)
            break;
        QThread::usleep(200);
    }
    ::kill(pid_t(pid), SIGSTOP);
    run.caught = readWhenHeld >= 0 && holdsTheSource();
    run.caught = change() && run.caught;
    ::kill(pid_t(pid), SIGCONT);
    const bool finished = p.waitForFinished(120000);
    run.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    run.ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!finished)
        p.kill(), p.waitForFinished();
    return run;
}

}  // namespace meddling
