// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// A temporary file that the platform's own writers name (OwnSaveFile's) is removed when a signal
// ends the process, by the same handling that removes the part files of the audio outputs
// (components/SignalCleanup.h). That handling lives above the platform, which may not call it:
// it installs itself here as the process starts (every program that links it), and the writers
// reach it through the two calls below. In a process without it (the setup tool) they write all
// the same, and what a signal leaves there the next save of that file removes.
//
// Header-only, so that the engine's library, which links Qt Core alone, installs itself without
// linking the platform's.

#include <QByteArray>

#include <atomic>
#include <functional>

namespace platform {

struct SignalRemoval {
    // Runs `make`, which makes the file at the whole path `path` and answers as a system call
    // does (-1 with errno set when it failed), with no signal that ends the process coming
    // between the file's making and its registration: from then until `forget`, such a signal
    // removes the file. `slot` gets the registration (-1 where none was made). Once the process
    // is ending, `make` is not run and -1 comes back with ECANCELED.
    int (*makeRemoved)(const QByteArray& path, const std::function<int()>& make, int* slot);
    void (*forget)(int slot);
};

inline std::atomic<const SignalRemoval*> g_signalRemoval{nullptr};

// Called once by the signal handling; `removal` lives as long as the process.
inline void InstallSignalRemoval(const SignalRemoval* removal) { g_signalRemoval.store(removal); }

// Makes a file through `make` (see SignalRemoval::makeRemoved) that a signal ending the process
// removes until ForgetFileRemovedOnSignal(slot); with no signal handling installed, `make` alone.
inline int MakeFileRemovedOnSignal(const QByteArray& path, const std::function<int()>& make, int* slot)
{
    *slot = -1;
    if (const SignalRemoval* removal = g_signalRemoval.load())
        return removal->makeRemoved(path, make, slot);
    return make();
}

// After the file is renamed or removed: no signal removes anything for it any more. Safe with -1.
inline void ForgetFileRemovedOnSignal(int slot)
{
    if (const SignalRemoval* removal = g_signalRemoval.load(); removal && slot >= 0)
        removal->forget(slot);
}

}  // namespace platform
