// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The libburn session under every burn and disc query (Burning.h), inside the cd folder only:
// the libraries started once, their messages turned into our sentences, the drives a burn of
// this process holds, a drive grabbed and let go on every way out, the sources and tracks of one
// session, and the write itself with its progress.

#include "components/cd/Burning.h"

#include <QByteArray>
#include <QString>

#include <libburn/libburn.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace cd {

// libburn and libisofs keep process-wide state; both start once, quietly (their messages are
// collected into our errors instead of going to stderr). Calls that change the state of either
// hold the lock.
extern std::mutex g_libraryLock;
bool startLibraries();

// The libburn messages queued since the last call, newest last, as one sentence; `systemError`
// (when given) the last system error they carry, 0 when none does.
QString libburnMessages(int* systemError = nullptr);

// The drives a burn of this process has grabbed: queries answer "busy" for them rather than
// waiting for the burn to let go. A mark holds its drive for as long as it lives.
class BusyMark {
public:
    explicit BusyMark(const QString& path);
    ~BusyMark();
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;
    bool taken() const { return m_taken; }

private:
    QString m_path;
    bool m_taken = false;
};
bool driveBusy(const QString& path);

// The address libburn knows a device of the map by: device nodes, and anything under /dev
// (present or not, so a missing node is no writer rather than a file to create), as they are;
// any other path (WrittenAsPlainFile) as a "stdio:" pseudo drive.
QByteArray libburnAddress(const QString& path);

// A grabbed libburn drive, released on every way out.
class Grab {
public:
    // `load`: close an open tray first; only a burn asks for that, a look at the disc never
    // moves the tray.
    explicit Grab(const QByteArray& address, bool load = false);
    ~Grab();
    Grab(const Grab&) = delete;
    Grab& operator=(const Grab&) = delete;

    bool ok() const { return m_infos != nullptr; }
    burn::burn_drive* drive() const { return m_infos[0].drive; }
    const burn::burn_drive_info& info() const { return m_infos[0]; }
    QString error() const { return m_error; }

private:
    burn::burn_drive_info* m_infos = nullptr;
    QString m_error;
};

// Whether a disc of that profile is a CD (CD-ROM, CD-R, CD-RW).
inline bool isCdProfile(int profile) { return profile >= 0x08 && profile <= 0x0a; }

// Why the disc libburn finds in a grabbed drive takes no burn, in the sentence the burn ends
// with; "" for a blank disc.
QString discStatusRefusal(const Drive& drive, burn::burn_disc_status status);

// A burn_source of ours: libburn reads it sector by sector and frees it with burn_source_free.
struct OwnSource {
    std::function<int(unsigned char*, int)> read;
    std::function<off_t()> size;
    std::function<void()> cancel;
    std::function<void()> release;
    off_t fixedSize = -1;
};
burn::burn_source* makeSource(OwnSource* own);

// Everything libburn needs for one session, freed on every way out.
struct Session {
    burn::burn_disc* disc = burn::burn_disc_create();
    burn::burn_session* session = burn::burn_session_create();
    std::vector<burn::burn_track*> tracks;
    std::vector<burn::burn_source*> sources;
    burn::burn_write_opts* opts = nullptr;

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void add(int mode, burn::burn_source* source);
};

// libburn's refusal of the session on its drive, in the sentence the burn ends with; "" when it
// would write it. Sets the options a burn writes with.
QString precheckRefusal(const Drive& drive, Session& s);

// Checks the set-up with libburn and writes it; the drive is grabbed already. `perTrack`: the
// callbacks hear of each track (an audio disc), else of the whole image.
BurnResult writeSession(const Drive& drive, burn::burn_drive* d, Session& s, bool closeDisc, int speedKbs,
                        const BurnCallbacks& cb, const std::atomic<bool>& stop, bool perTrack);

}  // namespace cd
