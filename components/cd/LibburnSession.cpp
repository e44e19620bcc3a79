// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The libburn session every burn writes through, and the libraries it starts.
#include "components/cd/LibburnSession.h"

#include "components/cd/BurnParts.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <libisofs/libisofs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// libburn declares itself inside namespace burn for C++ callers.
using namespace burn;

namespace cd {

// Grab holds this lock around grabbing a drive and around releasing and freeing it, so those calls
// from different threads never run at once.
std::mutex g_libraryLock;

namespace {

// -1 means no forced answer, so MasteringLibrariesStart really starts the libraries; 0 or 1 makes
// it answer false or true without touching them.
std::atomic<int> g_librariesForTests{-1};

// Guards g_busyDrives. Paths are compared as exact strings, so two spellings of one drive count as
// two drives.
std::mutex g_busyLock;
QSet<QString> g_busyDrives;

}  // namespace

bool startLibraries()
{
    // The lambda runs once per process; its answer, including a failure, is kept, so a failed
    // start is never retried.
    static const bool started = [] {
        if (!burn_initialize())
            return false;
        // Messages of SORRY severity or worse are queued for libburnMessages to collect; none are
        // printed.
        burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"), const_cast<char*>("quillmere: "));
        // If libisofs fails here, libburn stays initialized but the kept answer is still false.
        if (iso_init() < 0)
            return false;
        // libisofs neither queues nor prints its messages.
        iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>("quillmere: "));
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
        return true;
    }();
    return started;
}

bool MasteringLibrariesStart()
{
    const int forced = g_librariesForTests.load();
    if (forced >= 0)
        return forced == 1;
    return startLibraries();
}

void SetMasteringLibrariesStartForTests(int answer) { g_librariesForTests.store(answer); }

QString libburnMessages(int* systemError)
{
    QStringList texts;
    int code = 0, osErrno = 0;
    if (systemError)
        *systemError = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    // Drains the queue. Each message at SORRY or worse is taken in turn until burn_msgs_obtain
    // reports none left.
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) > 0) {
        QString t = QString::fromLocal8Bit(text).trimmed();
        // The system's reason, which libburn keeps beside its words (a full disk, a size limit).
        if (osErrno != 0 && !t.isEmpty())
            t += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(osErrno)));
        // Keeps the last nonzero errno over all messages, even one whose text is empty.
        if (osErrno != 0 && systemError)
            *systemError = osErrno;
        // Repeats are dropped and the order is kept: the texts "A", "B", "A" give "A; B".
        if (!t.isEmpty() && !texts.contains(t))
            texts << t;
    }
    return texts.join(QStringLiteral("; "));
}

// A second mark for a path already held leaves m_taken false. Its destructor then leaves the path
// alone, so only the first mark's end frees the drive.
BusyMark::BusyMark(const QString& path) : m_path(path)
{
    std::lock_guard<std::mutex> lock(g_busyLock);
    m_taken = !g_busyDrives.contains(path);
    if (m_taken)
        g_busyDrives.insert(path);
}

BusyMark::~BusyMark()
{
    if (m_taken) {
        std::lock_guard<std::mutex> lock(g_busyLock);
        g_busyDrives.remove(m_path);
    }
}

bool driveBusy(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_busyLock);
    return g_busyDrives.contains(path);
}

QByteArray libburnAddress(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    // Plain-file paths get the "stdio:" prefix; any other path is passed in its local 8-bit
    // encoding as it is.
    return WrittenAsPlainFile(path) ? QByteArrayLiteral("stdio:") + local : local;
}

QString discStatusRefusal(const Drive& drive, burn_disc_status status)
{
    switch (status) {
    // Only a blank disc takes a burn. An appendable or full disc counts as not empty, and any
    // other status (unready, unsuitable) gets the general sentence below.
    case BURN_DISC_BLANK: return {};
    case BURN_DISC_EMPTY: return QStringLiteral("There is no disc in the drive ") + quoted(drive) + QLatin1Char('.');
    case BURN_DISC_APPENDABLE:
    case BURN_DISC_FULL: return notEmptyRefusal(drive);
    default: break;
    }
    return QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" cannot be written.");
}

Grab::Grab(const QByteArray& address, bool load)
{
    // If the libraries never started, m_infos stays null and m_error empty: ok() is false with no
    // reason given.
    if (!startLibraries())
        return;
    std::lock_guard<std::mutex> lock(g_libraryLock);
    // The copy exists because libburn takes a non-const char*.
    QByteArray adr = address;
    // A reported success that still leaves no drive list is treated as a failure too.
    if (burn_drive_scan_and_grab(&m_infos, adr.data(), load ? 1 : 0) != 1 || !m_infos) {
        m_error = libburnMessages();
        m_infos = nullptr;
    }
}

Grab::~Grab()
{
    if (!m_infos)
        return;
    std::lock_guard<std::mutex> lock(g_libraryLock);
    // Released without ejecting (0).
    burn_drive_release(m_infos[0].drive, 0);
    burn_drive_info_free(m_infos);
}

burn::burn_source* makeSource(OwnSource* own)
{
    // calloc zeroes every field not set below, so libburn sees no other callbacks. The source owns
    // `own` from here on: free_data runs its release hook and then deletes it.
    auto* s = static_cast<burn::burn_source*>(std::calloc(1, sizeof(burn::burn_source)));
    s->refcount = 1;
    s->version = 1;
    s->data = own;
    s->read_xt = [](burn::burn_source* self, unsigned char* buffer, int size) {
        return static_cast<OwnSource*>(self->data)->read(buffer, size);
    };
    s->get_size = [](burn::burn_source* self) {
        auto* o = static_cast<OwnSource*>(self->data);
        // A size set through set_size takes the place of the size() callback from then on.
        return o->fixedSize >= 0 ? o->fixedSize : o->size();
    };
    s->set_size = [](burn::burn_source* self, off_t size) {
        static_cast<OwnSource*>(self->data)->fixedSize = size;
        return 1;
    };
    s->free_data = [](burn::burn_source* self) {
        auto* o = static_cast<OwnSource*>(self->data);
        if (o->release)
            o->release();
        delete o;
    };
    s->cancel = [](burn::burn_source* self) {
        auto* o = static_cast<OwnSource*>(self->data);
        if (o->cancel)
            o->cancel();
        return 1;
    };
    return s;
}

// The disc and the session come from the member initializers; the session is joined to the disc
// here, before any track is added.
Session::Session() { burn_disc_add_session(disc, session, BURN_POS_END); }

Session::~Session()
{
    // The options go first. The session's own reference to each source is dropped, then the
    // tracks, then the session and the disc that hold them.
    if (opts)
        burn_write_opts_free(opts);
    for (burn::burn_source* s : sources)
        burn_source_free(s);
    for (burn_track* t : tracks)
        burn_track_free(t);
    burn_session_free(session);
    burn_disc_free(disc);
}

void Session::add(int mode, burn::burn_source* source)
{
    burn_track* t = burn_track_create();
    // No offset and no tail; pad 1 has libburn fill with zeros if the source delivers less than
    // the track's size. The mode (audio or data) is the caller's.
    burn_track_define_data(t, 0, 0, 1, mode);
    burn_track_set_source(t, source);
    burn_session_add_track(session, t, BURN_POS_END);
    tracks.push_back(t);
    sources.push_back(source);
}

QString precheckRefusal(const Drive& drive, Session& s)
{
    // Needs s.opts to exist already; writeSession creates it first.
    burn_write_opts_set_perform_opc(s.opts, 0);
    burn_write_opts_set_underrun_proof(s.opts, 1);
    char reasons[BURN_REASONS_LEN] = {};
    // The burn passes only when the precheck passes silently and libburn also finds a write type
    // for this disc.
    if (burn_precheck_write(s.opts, s.disc, reasons, 1) > 0 &&
        burn_write_opts_auto_write_type(s.opts, s.disc, reasons, 0) != BURN_WRITE_NONE)
        return {};
    QString why = QString::fromLocal8Bit(reasons).simplified();
    // Strips trailing list punctuation: "no blank medium, ;" after simplified() becomes "no blank
    // medium".
    while (why.endsWith(QLatin1Char(',')) || why.endsWith(QLatin1Char(';')))
        why.chop(1);
    // An empty reason list falls back to the queued library messages.
    if (why.isEmpty())
        why = libburnMessages();
    return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" refuses the burn: ") + why;
}

namespace {

// Waits for a libburn write to end, reporting progress; cancels it when asked to stop.
struct WriteOutcome {
    bool cancelled = false;
    bool wroteWell = false;
};

// Polls every 50 ms until the drive is idle. After a stop it cancels only once and keeps polling,
// so the drive is idle before the outcome is read.
WriteOutcome followWrite(burn_drive* d, const BurnCallbacks& cb, const std::atomic<bool>& stop, bool perTrack)
{
    WriteOutcome o;
    burn_progress p {};
    int lastTrack = -1, lastPercent = -1;
    bool closing = false;
    for (;;) {
        const burn_drive_status s = burn_drive_get_status(d, &p);
        if (s == BURN_DRIVE_IDLE)
            break;
        if (stop.load() && !o.cancelled) {
            burn_drive_cancel(d);
            o.cancelled = true;
        }
        if (s == BURN_DRIVE_WRITING && p.sectors > 0) {
            // libburn counts tracks from 0; the callbacks count from 1.
            const int track = p.track + 1;
            // On a new track the previous one is reported closed first, and lastPercent is reset
            // so the new track's first percentage is always sent.
            if (perTrack && track != lastTrack) {
                if (lastTrack > 0 && cb.closingTrack)
                    cb.closingTrack(lastTrack);
                if (cb.writingTrack)
                    cb.writingTrack(track);
                lastTrack = track;
                lastPercent = -1;
            }
            // Widened to 64 bits before multiplying and capped at 100: sector 150 of 600 gives 25.
            const int percent = int(std::min<int64_t>(100, int64_t(p.sector) * 100 / p.sectors));
            if (percent != lastPercent) {
                lastPercent = percent;
                if (cb.trackProgress)
                    cb.trackProgress(percent, std::max(track, 1));
                if (cb.totalProgress)
                    cb.totalProgress(perTrack && p.tracks > 0 ? (p.track * 100 + percent) / p.tracks : percent);
            }
        }
        // Closing is reported once, whichever of the two closing states comes first.
        if ((s == BURN_DRIVE_CLOSING_SESSION || s == BURN_DRIVE_WRITING_LEADOUT) && !closing) {
            closing = true;
            if (perTrack && lastTrack > 0 && cb.closingTrack)
                cb.closingTrack(lastTrack);
            if (cb.closingSession)
                cb.closingSession();
        }
        QThread::msleep(50);
    }
    // A write that goes idle before any closing state was seen still reports closing, unless it
    // was cancelled.
    if (!closing && !o.cancelled && cb.closingSession)
        cb.closingSession();
    o.wroteWell = burn_drive_wrote_well(d);
    return o;
}

}  // namespace

BurnResult writeSession(const Drive& drive, burn_drive* d, Session& s, bool closeDisc, int speedKbs,
                        const BurnCallbacks& cb, const std::atomic<bool>& stop, bool perTrack)
{
    // Stored in the Session so its destructor frees the options on every way out.
    s.opts = burn_write_opts_new(d);
    if (!s.opts)
        return failed(errCannotWrite, QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" cannot be written."));
    // Closing the disc means no multi-session; otherwise the disc stays appendable.
    burn_write_opts_set_multi(s.opts, closeDisc ? 0 : 1);
    const QString refusal = precheckRefusal(drive, s);
    if (!refusal.isEmpty())
        return failed(errCannotWrite, refusal);
    // Speeds of 0 or below, and of 65535 or above, are passed as 0, leaving the speed to libburn.
    burn_drive_set_speed(d, 0, speedKbs <= 0 || speedKbs >= 65535 ? 0 : speedKbs);
    libburnMessages();  // forget what the checks queued
    if (cb.starting)
        cb.starting();
    // A write refused at once leaves the drive idle with a message and an earlier "wrote well"
    // standing. The usual cause is the worker of the drive's previous burn, which leaves the
    // library's list a moment after the drive went idle: that one is waited for.
    for (int attempt = 0;; ++attempt) {
        burn_disc_write(s.opts, s.disc);
        // A drive no longer idle means the write began; the loop leaves and followWrite takes
        // over.
        if (burn_drive_get_status(d, nullptr) != BURN_DRIVE_IDLE)
            break;
        const QString why = libburnMessages();
        // Idle with nothing queued is no refusal; followWrite then finds the outcome.
        if (why.isEmpty())
            break;
        if (attempt >= 100 || stop.load())
            return failed(errCannotWrite, QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" was not written: ") + why);
        QThread::msleep(50);
    }
    const WriteOutcome o = followWrite(d, cb, stop, perTrack);
    if (o.cancelled)
        return stopped();
    if (!o.wroteWell) {
        int systemError = 0;
        QString why = libburnMessages(&systemError);
        // An image's file system is the folder's, not a drive's: the place that ran out is named.
        if (drive.kind == Drive::DataImage && systemError != 0)
            return failed(errCannotWrite, cannotWriteImage(drive, QString::fromLocal8Bit(std::strerror(systemError))));
        if (why.isEmpty())
            why = QStringLiteral("the write failed");
        return failed(errCannotWrite, QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" was not written: ") + why);
    }
    return written();
}

}  // namespace cd
