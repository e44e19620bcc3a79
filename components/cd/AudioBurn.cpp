// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The audio burn: every track decoded whole into a cache first, then written as an image's data
// file and cue sheet or as the tracks of a disc in a device.
#include "components/SignalCleanup.h"
#include "components/cd/BurnParts.h"
#include "components/cd/CueSheet.h"
#include "components/cd/LibburnSession.h"
#include "components/engine/shared/AudioEngine.h"
#include "components/engine/shared/SourceFile.h"
#include "platform/NameLead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <unistd.h>
#include <vector>

// libburn declares itself inside namespace burn for C++ callers.
using namespace burn;

namespace cd {

namespace {

const engine::PcmFormat kCdFormat{44100, 2, 16};
constexpr int kFramesPerSector = 588;

// Writes all `size` bytes. A write cut short (a full disk, a size limit) sets no error of its
// own; the write of the rest does, so the caller can say the system's reason.
bool writeAll(QFile& out, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = out.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Why a decoded track could not be written to the temporary folder.
QString cannotCache(const QFile& out)
{
    return cannotWriteIn(QStringLiteral("The decoded tracks"), QFileInfo(out.fileName()).absolutePath(), out.errorString());
}

// Decodes one file as a CD track into `out` (when given), padded with silence to a whole sector.
// Returns the sectors written, or -1 (stopped: `*wasStopped`), also for a file that decodes to
// less audio than it claims.
int64_t decodeTrack(const QString& file, QFile* out, int64_t expectedFrames,
                    const std::function<void(int)>& progress, const std::atomic<bool>& stop, bool* wasStopped,
                    QString* error)
{
    *wasStopped = false;
    std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(file, error);
    if (!reader || !reader->setOutputFormat(kCdFormat, error))
        return -1;
    std::vector<uint8_t> buffer(size_t(kFramesPerSector) * 64 * 4);
    int64_t frames = 0;
    int lastPercent = -1;
    for (;;) {
        if (stop.load()) {
            *wasStopped = true;
            return -1;
        }
        const int64_t n = reader->read(buffer.data(), kFramesPerSector * 64, error);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        if (out && !writeAll(*out, reinterpret_cast<const char*>(buffer.data()), n * 4)) {
            *error = cannotCache(*out);
            return -1;
        }
        frames += n;
        const int percent = expectedFrames > 0 ? int(std::min<int64_t>(99, frames * 100 / expectedFrames)) : 0;
        if (percent != lastPercent && progress) {
            progress(percent);
            lastPercent = percent;
        }
    }
    const QString shortfall = engine::shortDecodeError(file, reader->info(), kCdFormat.sampleRate, 0, -1, frames);
    if (!shortfall.isEmpty()) {
        *error = shortfall;
        return -1;
    }
    const int64_t pad = (kFramesPerSector - frames % kFramesPerSector) % kFramesPerSector;
    if (pad > 0 && out) {
        const QByteArray silence(int(pad * 4), '\0');
        if (!writeAll(*out, silence.constData(), silence.size())) {
            *error = cannotCache(*out);
            return -1;
        }
    }
    if (progress)
        progress(100);
    return (frames + pad) / kFramesPerSector;
}

// The tracks of an audio burn decoded whole before anything goes to a drive, so that a source
// that cannot be read to its end stops the burn before its first sector: one file of raw samples
// per track (44100 Hz 16-bit stereo, little-endian), padded with silence to whole sectors, in a
// temporary folder that a signal ending the process takes with it. A drive is fed from these at
// its own pace, which no decoder promises.
class TrackCache {
public:
    TrackCache() = default;
    TrackCache(const TrackCache&) = delete;
    TrackCache& operator=(const TrackCache&) = delete;
    // The folder goes while it is still registered: a signal that ends the process meanwhile
    // (the burn may be ending because the signal took its part files) still finds it to remove.
    ~TrackCache()
    {
        m_dir.remove();
        m_folderGone.reset();
        m_filesGone.reset();
    }
    bool ok(QString* error) const
    {
        if (m_dir.isValid())
            return true;
        *error = cannotWriteIn(QStringLiteral("The decoded tracks"), QDir::tempPath(), m_dir.errorString());
        return false;
    }
    // Decodes every file in turn, telling of each as it is cached. A failure names the file.
    std::optional<BurnResult> fill(const QStringList& files, const QList<int64_t>& estimates, const BurnCallbacks& cb,
                                   const std::atomic<bool>& stop)
    {
        m_filesGone = std::make_unique<components::RemovedOnSignal>(m_dir.path(), components::RemovedOnSignal::Kind::FilesOfFolder);
        m_folderGone = std::make_unique<components::RemovedOnSignal>(m_dir.path(), components::RemovedOnSignal::Kind::Folder);
        // Every track's file is made now and written through its descriptor: once a signal has
        // emptied the folder, no name appears in it again while the process ends.
        std::vector<std::unique_ptr<QFile>> outs;
        for (int i = 0; i < files.size(); ++i) {
            auto out = std::make_unique<QFile>(m_dir.filePath(QStringLiteral("track%1.pcm").arg(i + 1)));
            // Unbuffered: a write that fails says why (a full disk, a size limit) at once.
            if (!out->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return failed(errCannotWrite, cannotCache(*out));
            outs.push_back(std::move(out));
        }
        for (int i = 0; i < files.size(); ++i) {
            const int track = i + 1;
            if (cb.cachingTrack)
                cb.cachingTrack(track);
            QFile& out = *outs.at(size_t(i));
            const QString raw = out.fileName();
            bool wasStopped = false;
            QString error;
            const int64_t sectors = decodeTrack(
                files.at(i), &out, estimates.value(i) * kFramesPerSector,
                // The whole burn's progress is the writing's: the track's alone is told here.
                [&](int percent) {
                    if (cb.trackProgress)
                        cb.trackProgress(percent, track);
                },
                stop, &wasStopped, &error);
            if (wasStopped)
                return stopped();
            // A write to the folder that failed is no fault of the source's.
            if (sectors < 0)
                return failed(out.error() == QFileDevice::NoError ? errInputUnreadable : errCannotWrite, error);
            if (sectors == 0)
                return failed(errInputUnreadable, QStringLiteral("The file %1 holds no audio; it cannot be a track.").arg(WriteOutControlCharacters(files.at(i))));
            if (!out.flush())
                return failed(errCannotWrite, cannotCache(out));
            out.close();
            m_raws << raw;
            m_sectors << sectors;
        }
        return std::nullopt;
    }
    const QStringList& raws() const { return m_raws; }
    const QList<int64_t>& sectors() const { return m_sectors; }
    int64_t totalSectors() const { return std::accumulate(m_sectors.begin(), m_sectors.end(), int64_t(0)); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<components::RemovedOnSignal> m_filesGone;
    std::unique_ptr<components::RemovedOnSignal> m_folderGone;
    QStringList m_raws;
    QList<int64_t> m_sectors;
};

// Copies cached track `i` of `count` to the end of the image's data file, telling of its progress
// and of the whole burn's.
std::optional<BurnResult> copyTrack(const Drive& drive, const QString& raw, QFile& out, int i, int count, const BurnCallbacks& cb,
                                    const std::atomic<bool>& stop)
{
    const int track = i + 1;
    QFile in(raw);
    if (!in.open(QIODevice::ReadOnly))
        return failed(errInputUnreadable, QStringLiteral("A decoded track cannot be read back: ") + raw);
    std::vector<char> buffer(size_t(2352) * 64);
    const int64_t bytes = in.size();
    int64_t copied = 0;
    int lastPercent = -1;
    for (;;) {
        if (stop.load())
            return stopped();
        const qint64 n = in.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return failed(errInputUnreadable, QStringLiteral("A decoded track cannot be read back: ") + raw);
        if (n == 0)
            return std::nullopt;
        if (!writeAll(out, buffer.data(), n))
            return failed(errCannotWrite, cannotWriteImage(drive, out.errorString()));
        copied += n;
        const int percent = bytes > 0 ? int(copied * 100 / bytes) : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            if (cb.trackProgress)
                cb.trackProgress(percent, track);
            if (cb.totalProgress)
                cb.totalProgress(int((i * 100 + percent) / count));
        }
    }
}

// Writes the cached tracks one after the other as the image's data file, to the disk; `firsts`
// gets the sector each track starts at.
std::optional<BurnResult> writeDataFile(const Drive& drive, const TrackCache& cache, QFile& out, const BurnCallbacks& cb,
                                        const std::atomic<bool>& stop, QList<int64_t>* firsts)
{
    const QStringList& raws = cache.raws();
    int64_t sector = 0;
    for (int i = 0; i < raws.size(); ++i) {
        const int track = i + 1;
        if (cb.writingTrack)
            cb.writingTrack(track);
        if (std::optional<BurnResult> refused = copyTrack(drive, raws.at(i), out, i, int(raws.size()), cb, stop))
            return refused;
        *firsts << sector;
        sector += cache.sectors().at(i);
        if (cb.closingTrack)
            cb.closingTrack(track);
    }
    if (cb.closingSession)
        cb.closingSession();
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return failed(errCannotWrite, cannotWriteImage(drive, out.errorString()));
    out.close();
    return std::nullopt;
}

// Writes the cue sheet of tracks starting at `firsts` in the data file `binTarget`, to the disk.
std::optional<BurnResult> writeCueSheet(const Drive& drive, const QString& heldPath, const QString& binTarget, const QList<int64_t>& firsts)
{
    QString cue = QStringLiteral("FILE \"%1\" BINARY\n").arg(QFileInfo(binTarget).fileName());
    for (int i = 0; i < firsts.size(); ++i) {
        cue += QStringLiteral("  TRACK %1 AUDIO\n").arg(i + 1, 2, 10, QLatin1Char('0'));
        cue += QStringLiteral("    INDEX 01 %1\n").arg(MsfText(firsts.at(i)));
    }
    QFile text(heldPath);
    const QByteArray bytes = cue.toUtf8();
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) || text.write(bytes) != bytes.size() || !text.flush() ||
        ::fsync(text.handle()) != 0)
        return failed(errCannotWrite, cannotWriteImage(drive, text.errorString()));
    return std::nullopt;
}

// Puts the data file and then the cue sheet in place: the disc is there once the cue sheet is.
// Neither replaces a file (or a link) that appeared at its name while the burn ran. A signal
// never comes between the two: a data file without its sheet (or one taken back) is no disc.
std::optional<BurnResult> putImageInPlace(const Drive& drive, PartFile& bin, PartFile& sheet, const QString& binTarget)
{
    QString notPlaced;
    const components::UncutBySignals together;
    if (!together.ok())
        return stopped();
    if (!bin.commitNew(&notPlaced))
        return failed(errCannotWrite, notPutInPlace(binTarget, notPlaced, errno));
    if (!sheet.commitNew(&notPlaced)) {
        const int cause = errno;
        QFile::remove(binTarget);
        return failed(errCannotWrite, notPutInPlace(drive.path, notPlaced, cause));
    }
    return std::nullopt;
}

// The disc is written only when the program's own reader finds in it what was burned: tracks
// starting at `firsts`, ending at `leadOut`, in `binTarget`. An image that reads otherwise is
// removed.
BurnResult readBack(const Drive& drive, const QString& binTarget, const QList<int64_t>& firsts, int64_t leadOut)
{
    CueSheet back;
    QString why;
    bool same = ReadCueSheet(drive.path, &back, &why);
    if (same) {
        same = back.tracks.size() == firsts.size() && back.leadOut == leadOut &&
               platform::LeadToOnePath(back.dataPath, binTarget);
        for (int i = 0; same && i < firsts.size(); ++i)
            same = back.tracks.at(i).audio && back.tracks.at(i).firstSector == firsts.at(i);
        if (!same)
            why = QStringLiteral("it holds other tracks than were burned.");
    }
    if (!same) {
        const components::UncutBySignals together;
        QFile::remove(drive.path);
        QFile::remove(binTarget);
        return failed(errCannotWrite, QStringLiteral("The disc image %1 does not read back, so it was removed: %2").arg(WriteOutControlCharacters(drive.path), why));
    }
    return written();
}

// Writes the cached tracks as the image's data file and its cue sheet.
BurnResult burnAudioImage(const Drive& drive, const TrackCache& cache, const BurnCallbacks& cb, const std::atomic<bool>& stop)
{
    const QString binTarget = ImageDataFile(drive);
    PartFile bin(binTarget);
    QFile out(bin.heldPath());
    if (!bin.ok() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(errCannotWrite, cannotWriteBeside(drive, bin.ok() ? out.errorString() : bin.error()));
    // The cue sheet's part file is made now, while nothing stands at the sheet's name, so that
    // what appears there during the burn is seen as a file of someone else's.
    PartFile sheet(drive.path);
    if (!sheet.ok())
        return failed(errCannotWrite, cannotWriteBeside(drive, sheet.error()));
    QList<int64_t> firsts;
    if (std::optional<BurnResult> refused = writeDataFile(drive, cache, out, cb, stop, &firsts))
        return *refused;
    if (std::optional<BurnResult> refused = writeCueSheet(drive, sheet.heldPath(), binTarget, firsts))
        return *refused;
    if (stop.load())
        return stopped();
    if (std::optional<BurnResult> refused = putImageInPlace(drive, bin, sheet, binTarget))
        return *refused;
    return readBack(drive, binTarget, firsts, cache.totalSectors());
}

// The sectors of audio a blank disc in the drive holds, as far as they are known before a burn.
int64_t audioRoom(const Drive& drive)
{
    if (drive.kind == Drive::AudioImage)
        return kBlankCdSectors;
    const DiscFacts facts = QueryDisc(drive, BurnKind::Audio);
    // Without a blank CD the burn says so itself, once it has the drive.
    return facts.blank && facts.blankSectors > 0 ? facts.blankSectors : std::numeric_limits<int64_t>::max();
}

BurnResult burnAudioDevice(const Drive& drive, const TrackCache& cache, int speedKbs, const BurnCallbacks& cb,
                           const std::atomic<bool>& stop)
{
    // The drive is looked at again: what stands at its path may have changed while the tracks
    // were decoded.
    if (const std::optional<BurnResult> refused = CheckWriter(drive, BurnKind::Audio).refusal())
        return *refused;
    const QStringList& raws = cache.raws();
    BusyMark busy(drive.path);
    if (!busy.taken())
        return failed(errBusy, busyRefusal(drive));
    Grab g(libburnAddress(drive.path), true);
    if (!g.ok())
        return failed(errNoWriter, cannotUseRefusal(drive, g.error()));
    if (const QString refusal = discStatusRefusal(drive, burn_disc_get_status(g.drive())); !refusal.isEmpty())
        return failed(errCannotWrite, refusal);
    const int64_t total = cache.totalSectors();
    const int64_t room = int64_t(burn_disc_available_space(g.drive(), nullptr)) / kDataSectorBytes;
    if (room > 0 && total > room)
        return failed(errDoesNotFit, QStringLiteral("The tracks do not fit on the disc in the drive ") + quoted(drive) + QLatin1Char('.'));

    Session s;
    for (const QString& raw : raws) {
        burn::burn_source* src = burn_file_source_new(QFile::encodeName(raw).constData(), nullptr);
        if (!src)
            return failed(errInputUnreadable, QStringLiteral("A decoded track cannot be read back: ") + raw);
        s.add(BURN_AUDIO, src);
    }
    return writeSession(drive, g.drive(), s, true, speedKbs, cb, stop, true);
}

}  // namespace

int64_t AudioTrackSectors(const QString& file, QString* error, bool* estimated)
{
    std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(file, error);
    if (!reader)
        return -1;
    const engine::SourceInfo& i = reader->info();
    if (estimated)
        *estimated = !i.lengthExact && i.vouchesForLength();
    const int64_t rate = i.format.sampleRate > 0 ? i.format.sampleRate : 44100;
    const int64_t frames = (i.totalFrames * 44100 + rate - 1) / rate;
    return (frames + kFramesPerSector - 1) / kFramesPerSector;
}

BurnResult BurnAudio(const Drive& drive, const QStringList& files, int speedKbs, const BurnCallbacks& cb,
                     const std::atomic<bool>& stop)
{
    if (files.isEmpty())
        return failed(errNothingToBurn, QStringLiteral("There are no tracks to burn."));
    if (const std::optional<BurnResult> refused = CheckWriter(drive, BurnKind::Audio).refusal())
        return *refused;
    if (files.size() > kMaxAudioTracks)
        return failed(errDoesNotFit, QStringLiteral("An audio CD holds at most %1 tracks; %2 were given.").arg(kMaxAudioTracks).arg(files.size()));
    const bool image = drive.kind == Drive::AudioImage;
    const auto doesNotFit = [&] {
        return failed(errDoesNotFit, QStringLiteral("The tracks do not fit on the disc in the drive ") + quoted(drive) + QLatin1Char('.'));
    };

    // Whether the list fits is known before anything is decoded.
    QList<int64_t> estimates;
    int64_t total = 0;
    for (const QString& f : files) {
        QString error;
        bool estimated = false;
        int64_t sectors = AudioTrackSectors(f, &error, &estimated);
        if (sectors < 0)
            return failed(errInputUnreadable, error);
        // A length its header only estimates is settled by decoding the file now: one that holds
        // less audio than it claims is refused before anything else, and the fit is reckoned
        // with the sectors the track really takes.
        if (estimated && sectors > 0) {
            bool wasStopped = false;
            sectors = decodeTrack(f, nullptr, 0, {}, stop, &wasStopped, &error);
            if (wasStopped)
                return stopped();
            if (sectors < 0)
                return failed(errInputUnreadable, error);
        }
        // A track of no sectors would share its start with the next one; no disc has such.
        if (sectors == 0)
            return failed(errInputUnreadable, QStringLiteral("The file %1 holds no audio; it cannot be a track.").arg(WriteOutControlCharacters(f)));
        estimates << sectors;
        total += sectors;
    }
    if (total > audioRoom(drive))
        return doesNotFit();

    // Every track is decoded whole before the first sector is written: a source damaged further
    // in would otherwise end the burn in the middle of the disc.
    TrackCache cache;
    QString error;
    if (!cache.ok(&error))
        return failed(errCannotWrite, error);
    if (const std::optional<BurnResult> refused = cache.fill(files, estimates, cb, stop))
        return *refused;
    if (!image)
        return burnAudioDevice(drive, cache, speedKbs, cb, stop);
    // What stands at the drive's place may have changed while the tracks were decoded.
    if (const std::optional<BurnResult> refused = CheckWriter(drive, BurnKind::Audio).refusal())
        return *refused;
    if (cache.totalSectors() > kBlankCdSectors)
        return doesNotFit();
    BusyMark busy(drive.path);
    if (!busy.taken())
        return failed(errBusy, busyRefusal(drive));
    return burnAudioImage(drive, cache, cb, stop);
}

}  // namespace cd
