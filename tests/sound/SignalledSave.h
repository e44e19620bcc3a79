// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// A save in a child process (this test program started again) ended by a signal at the moment
// its saving thread is held (tests/support/HeldThreads.h): the child keeps a thread of no work,
// the bystander, to take the signal; the parent holds that thread's handler at its last step
// (the end of the process) while the save goes on as far as it gets, then lets the process end.

#include "tests/support/HeldThreads.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

namespace signalledsave {

// The child's thread that takes the signal, from construction to destruction.
class Bystander {
public:
    Bystander()
    {
        m_thread.setObjectName(QStringLiteral("Bystander"));
        m_thread.start();
    }
    ~Bystander()
    {
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
};

// Sends `sig` to the bystander of the child `pid` while `save` holds the saving thread, holds the
// handler at the end of the process, lets the save go on for 300 ms and then the process end. A
// handler that meets the part file's making waits (pauses) until the file is made and known:
// the save then takes its next step, the part file's lock, first.
inline ::testing::AssertionResult endWhileHeld(pid_t pid, heldthreads::Held& save, int sig)
{
    // Named by itself once it runs, which a busy machine may put off.
    pid_t bystander = 0;
    QElapsedTimer named;
    named.start();
    while (!(bystander = heldthreads::ThreadNamed(pid, "Bystander")) && named.elapsed() < 10000)
        QThread::msleep(1);
    if (bystander == 0)
        return ::testing::AssertionFailure() << "the child has no bystander";
    heldthreads::Held handler(bystander);
    if (!handler.ok() || ::syscall(SYS_tgkill, pid, bystander, sig) != 0)
        return ::testing::AssertionFailure() << "the bystander cannot be held and signalled";
    bool waited = false, madeOn = true;
    const bool ended = handler.runTo([&](const heldthreads::Call& c) {
        if (!waited && (heldthreads::Entering(c, SYS_clock_nanosleep) || heldthreads::Entering(c, SYS_nanosleep))) {
            waited = true;
            madeOn = save.runToEntryOf(SYS_flock);
        }
        return heldthreads::Entering(c, SYS_tgkill);
    });
    if (!madeOn)
        return ::testing::AssertionFailure() << "the save never left the part file's making";
    if (!ended)
        return ::testing::AssertionFailure() << "the handler did not end the process";
    save.letGo();
    QThread::msleep(300);
    handler.letGo();
    return ::testing::AssertionSuccess();
}

}  // namespace signalledsave
