// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Processor time, in milliseconds, for tests that judge how much work the program does. On a
// busy machine the wall clock also counts the time a thread waited for a processor, which no
// program can help; processor time counts only the work.

#include <QtGlobal>

#include <ctime>

namespace processortime {

inline qint64 Ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// What the calling thread has used.
inline qint64 ThreadMs() { return Ms(CLOCK_THREAD_CPUTIME_ID); }

// What all threads of the process have used, worker threads included.
inline qint64 ProcessMs() { return Ms(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace processortime
