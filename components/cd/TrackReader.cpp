// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cd/TrackReader.h"

#include "components/cd/Disc.h"
#include "components/engine/program/DiscTrackHook.h"
#include "components/engine/program/PcmConverter.h"
#include "components/engine/shared/AudioEngine.h"  // isDeliverable
#include "components/engine/shared/SourceFile.h"

#include <QFile>

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace cd {

namespace {

// 16-bit stereo: 4 bytes per frame, the factor used in every byte offset below. This gives 44100 ×
// 2 × 16 = 1411200 bits per second, the bitrate reported in setUp.
constexpr engine::PcmFormat kCdFormat{44100, 2, 16};
// Passed as the limit to cdio_paranoia_read_limited for each sector.
constexpr int kRetries = 20;          // re-reads of a sector before the rip fails
// Sectors gathered per conversion when the converter is not the identity.
constexpr int kSectorsPerChunk = 8;   // converted at a time when the output is not CD format

// Devices are read through libcdio-paranoia; images straight from their data file, sector by
// sector, so every read() returns after a bounded amount of work and an abort is seen at once.
class DiscTrackReader final : public engine::AudioReader {
public:
    ~DiscTrackReader() override
    {
        // The paranoia state is freed before the drive it reads from.
        if (m_paranoia)
            cdio_paranoia_free(m_paranoia);
        if (m_drive)
            cdio_cddap_close(m_drive);  // frees the libcdio handle with it
    }

    // Either path ends with the Disc freed when `disc` leaves this scope. An image keeps only a
    // copy of its sheet and its open data file; a device keeps the CdIo handle it took.
    bool init(std::unique_ptr<Disc> disc, const TrackInfo& track, QString* error)
    {
        m_label = QStringLiteral("track %1 of the drive '%2'").arg(track.number).arg(disc->drive().name);
        m_first = track.firstSector;
        m_sectors = track.sectors;
        if (const CueSheet* image = disc->image()) {
            m_image = *image;
            // Never waits on a FIFO put in the data file's place since the sheet was read.
            const engine::SourceOpen opened = engine::openSourceFile(image->dataPath);
            if (opened.fd < 0)
                return fail(error, QStringLiteral("Cannot read the data file of the drive '%1': %2")
                                       .arg(disc->drive().name, engine::sourceOpenErrorText(image->dataPath, opened)));
            // AutoCloseHandle gives the descriptor to m_file, so it is closed here only when that
            // open fails.
            if (!m_file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(opened.fd);
                return fail(error, QStringLiteral("Cannot read the data file '%1' of the drive '%2': %3.")
                                       .arg(image->dataPath, disc->drive().name, m_file.errorString()));
            }
            return setUp(error);
        }
        // The reader now owns the handle. Once identify succeeds, closing m_drive frees it; until
        // then it is destroyed here by hand.
        CdIo_t* handle = disc->takeHandle();
        m_drive = cdio_cddap_identify_cdio(handle, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!m_drive) {
            cdio_destroy(handle);
            return fail(error, QStringLiteral("Cannot read audio from the drive '%1'.").arg(disc->drive().name));
        }
        cdio_cddap_verbose_set(m_drive, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
        // Images and MMC drives deliver little-endian samples; guessing from the audio can
        // mistake unusual material for swapped bytes.
        m_drive->bigendianp = 0;
        // On a failed open, m_drive is still set, and the destructor closes it.
        if (cdio_cddap_open(m_drive) != 0)
            return fail(error, QStringLiteral("Cannot read audio from the drive '%1'.").arg(disc->drive().name));
        // Set again after cdio_cddap_open, so whatever the open left there is overridden.
        m_drive->bigendianp = 0;
        m_paranoia = cdio_paranoia_init(m_drive);
        if (!m_paranoia)
            return fail(error, QStringLiteral("Cannot read audio from the drive '%1'.").arg(disc->drive().name));
        // The XOR clears only the never-skip bit from full checking.
        cdio_paranoia_modeset(m_paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        return setUp(error);
    }

    bool setUp(QString* error)
    {
        m_info.format = kCdFormat;
        // totalFrames is a whole number of sectors, so a sector's frames never run past the
        // track's end.
        m_info.totalFrames = int64_t(m_sectors) * kFramesPerSector;
        m_info.durationMs = int64_t(m_sectors) * 1000 / kSectorsPerSecond;
        m_info.codecName = QStringLiteral("cdda");
        m_info.bitrate = 1411200;
        m_out = kCdFormat;
        QString detail;
        // The identity conversion, so reads copy sectors straight through until setOutputFormat
        // asks for another format.
        m_converter.configure(kCdFormat, kCdFormat, &detail);
        return seekToFrame(0, error);
    }

    const engine::SourceInfo& info() const override { return m_info; }

    bool setOutputFormat(const engine::PcmFormat& format, QString* error) override
    {
        QString detail;
        // Formats the engine does not deliver are refused before the converter is tried; the
        // converter's detail ends the message.
        if (!engine::isDeliverable(format) || !m_converter.configure(kCdFormat, format, &detail))
            return fail(error, QStringLiteral("Cannot convert %1 to %2 Hz, %3 channels, %4 bits. %5")
                                   .arg(m_label).arg(format.sampleRate).arg(format.channels)
                                   .arg(format.bitsPerSample).arg(detail));
        m_out = format;
        // A new output format restarts the track at its first frame.
        return seekToFrame(0, error);
    }

    bool seekToFrame(int64_t frame, QString* error) override
    {
        // The frame counts in output-rate frames. At 48000 Hz, frame 48000 maps to CD frame 44100.
        // The 128-bit product avoids overflow.
        int64_t src = m_out.sampleRate == kCdFormat.sampleRate
                          ? frame
                          : int64_t((__int128)frame * kCdFormat.sampleRate / m_out.sampleRate);
        src = std::clamp<int64_t>(src, 0, m_info.totalFrames);
        m_pos = src;
        // Drops converted output and the converter's state. m_bufferedSector is cleared too, so
        // the next read fetches a sector again; `error` is never set.
        m_pending.clear();
        m_pendingPos = 0;
        m_flushed = false;
        m_converter.reset();
        m_bufferedSector = -1;
        Q_UNUSED(error);
        return true;
    }

    // Converted bytes left from the last call are handed out first. Returns the frames written,
    // fewer than maxFrames at the track's end, 0 once all is delivered, and -1 with `error` set on
    // failure.
    int64_t read(uint8_t* buffer, int64_t maxFrames, QString* error) override
    {
        const int outBpf = m_out.bytesPerFrame();
        int64_t delivered = 0;
        while (delivered < maxFrames) {
            if (m_pendingPos < m_pending.size()) {
                // Only whole output frames are copied.
                const int64_t n = std::min<int64_t>(int64_t(m_pending.size() - m_pendingPos) / outBpf, maxFrames - delivered);
                memcpy(buffer + delivered * outBpf, m_pending.data() + m_pendingPos, size_t(n * outBpf));
                m_pendingPos += size_t(n * outBpf);
                delivered += n;
                continue;
            }
            m_pending.clear();
            m_pendingPos = 0;
            if (m_converter.isIdentity()) {
                // Straight from the sector buffer, one sector at a time, so an abort is seen
                // between sectors.
                if (m_pos >= m_info.totalFrames)
                    break;
                if (!readSectorAt(m_pos, error))
                    return -1;
                // After a seek into the middle of a sector, copying starts at that frame: byte
                // offset × 4.
                const int64_t offset = m_pos % kFramesPerSector;
                const int64_t n = std::min<int64_t>(kFramesPerSector - offset, maxFrames - delivered);
                memcpy(buffer + delivered * outBpf, m_sector + offset * 4, size_t(n * 4));
                m_pos += n;
                delivered += n;
                // Stops after 16 sectors' worth, however large maxFrames is, so one call does a
                // bounded amount of reading.
                if (delivered >= 16 * kFramesPerSector)
                    break;
                continue;
            }
            if (m_pos < m_info.totalFrames) {
                m_raw.clear();
                for (int i = 0; i < kSectorsPerChunk && m_pos < m_info.totalFrames; ++i) {
                    if (!readSectorAt(m_pos, error))
                        return -1;
                    const int64_t offset = m_pos % kFramesPerSector;
                    // The last read is clipped at totalFrames, so the converter never gets frames
                    // past the track.
                    const int64_t n = std::min<int64_t>(kFramesPerSector - offset, m_info.totalFrames - m_pos);
                    m_raw.insert(m_raw.end(), m_sector + offset * 4, m_sector + (offset + n) * 4);
                    m_pos += n;
                }
                const uint8_t* planes[1] = {m_raw.data()};
                QString detail;
                // 4 bytes per CD frame: the frame count is the byte count / 4.
                if (!m_converter.convert(planes, int(m_raw.size() / 4), m_pending, &detail))
                    return fail(error, detail), -1;
            } else if (!m_flushed) {
                // The converter is flushed only once, after the last sector. A flush that yields
                // nothing ends the read.
                m_flushed = true;
                QString detail;
                if (!m_converter.flush(m_pending, &detail))
                    return fail(error, detail), -1;
                if (m_pending.empty())
                    break;
            } else {
                break;
            }
        }
        return delivered;
    }

private:
    bool fail(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return false;
    }

    // Makes m_sector hold the sector of this frame of the track.
    bool readSectorAt(int64_t frame, QString* error)
    {
        // Frame to disc sector: m_first plus the whole sectors before the frame.
        const int32_t sector = m_first + int32_t(frame / kFramesPerSector);
        // A frame in the sector already held needs no read; this is the common case while one
        // sector's frames are copied across calls.
        if (sector == m_bufferedSector)
            return true;
        if (m_file.isOpen())
            return readImageSector(sector, error);
        // Paranoia reads on from its last sector, so it is sought only when the reads are not in
        // order.
        if (sector != m_nextSector)
            cdio_paranoia_seek(m_paranoia, sector, SEEK_SET);
        const int16_t* data = cdio_paranoia_read_limited(m_paranoia, nullptr, kRetries);
        // A drive that closed during the read fails too, with libcdio's queued messages as the
        // detail.
        if (!data || !m_drive->opened) {
            char* text = cdio_cddap_errors(m_drive);
            const QString detail = text ? QString::fromLocal8Bit(text).trimmed() : QString();
            cdio_cddap_free_messages(text);
            return fail(error, QStringLiteral("Cannot read sector %1 of %2.%3")
                                   .arg(sector - m_first).arg(m_label)
                                   .arg(detail.isEmpty() ? QString() : QLatin1Char(' ') + detail));
        }
        memcpy(m_sector, data, kBytesPerSector);
        m_bufferedSector = sector;
        m_nextSector = sector + 1;
        return true;
    }

    // A disc sector of an image: the data file's sector where a segment covers it, silence in
    // the gaps; the missing end of a last sector cut short is silence too.
    bool readImageSector(int32_t sector, QString* error)
    {
        // Zeroes the buffer, so any sector no segment covers reads as silence.
        memset(m_sector, 0, sizeof m_sector);
        for (const CueSegment& seg : m_image.segments) {
            // A segment covers the disc sectors from discSector up to, but not including,
            // discSector + count.
            if (sector < seg.discSector || sector >= seg.discSector + seg.count)
                continue;
            const int64_t offset = int64_t(seg.fileSector + (sector - seg.discSector)) * kBytesPerSector;
            // If the data file holds only 1000 bytes of this sector, want is 1000 and the rest
            // stays silent. If the sector starts at or past the file's end, want ≤ 0 and the read
            // fails.
            const int64_t want = std::min<int64_t>(kBytesPerSector, m_image.dataBytes - offset);
            int64_t got = 0;
            if (want > 0 && m_file.seek(offset))
                got = m_file.read(reinterpret_cast<char*>(m_sector), want);
            if (want <= 0 || got != want)
                return fail(error, QStringLiteral("Cannot read sector %1 of %2: the data file '%3' ends before it.")
                                       .arg(sector - m_first).arg(m_label, m_image.dataPath));
            break;
        }
        // A gap's silent sector is cached like any other.
        m_bufferedSector = sector;
        return true;
    }

    CueSheet m_image;
    QFile m_file;
    cdrom_drive_t* m_drive = nullptr;
    cdrom_paranoia_t* m_paranoia = nullptr;
    QString m_label;
    int32_t m_first = 0;
    int32_t m_sectors = 0;
    engine::SourceInfo m_info;
    engine::PcmFormat m_out;
    engine::PcmConverter m_converter;  // the codec module is loaded only for other formats
    int64_t m_pos = 0;  // next frame of the track to read
    int32_t m_bufferedSector = -1;
    // -1 on open and after every seek, so the first device read always seeks paranoia.
    int32_t m_nextSector = -1;
    uint8_t m_sector[kBytesPerSector] = {};
    std::vector<uint8_t> m_raw;
    // Converted output not yet handed out; m_pendingPos is the byte where the next copy starts.
    std::vector<uint8_t> m_pending;
    size_t m_pendingPos = 0;
    bool m_flushed = false;
};

// Fits the engine's opener signature.
std::unique_ptr<engine::AudioReader> openForEngine(const QString& path, QString* error)
{
    return OpenTrackReader(path, error);
}

}  // namespace

std::unique_ptr<engine::AudioReader> OpenTrackReader(const QString& letter, int track, QString* error)
{
    auto fail = [&](const QString& text) -> std::unique_ptr<engine::AudioReader> {
        if (error)
            *error = text;
        return nullptr;
    };
    Drive drive;
    if (!FindDrive(letter, &drive))
        return fail(QStringLiteral("There is no CD drive %1.").arg(letter.toUpper()));
    // Disc::open writes its own error.
    std::unique_ptr<Disc> disc = Disc::open(drive, error);
    if (!disc)
        return nullptr;
    if (track < 1 || track > disc->tracks().size())
        return fail(QStringLiteral("The disc in the drive '%1' has no track %2.").arg(drive.name).arg(track));
    // Copied out before `disc` is moved into the reader.
    const TrackInfo info = disc->tracks().at(track - 1);
    // A track that is not audio, or a disc with neither a device handle nor an image, is refused.
    if (!info.audio || (!disc->handle() && !disc->image()))
        return fail(QStringLiteral("Track %1 of the disc in the drive '%2' is a data track, not audio.").arg(track).arg(drive.name));
    auto reader = std::make_unique<DiscTrackReader>();
    if (!reader->init(std::move(disc), info, error))
        return nullptr;
    return reader;
}

std::unique_ptr<engine::AudioReader> OpenTrackReader(const QString& path, QString* error)
{
    if (!engine::IsDiscTrackPath(path)) {
        if (error)
            *error = QStringLiteral("'%1' does not name a CD track.").arg(path);
        return nullptr;
    }
    const QString letter = path.left(2);
    // The track number is the text from index 8 up to the last 4 characters. Text that is not a
    // number gives 0, which the track check refuses.
    const int track = path.mid(8, path.size() - 8 - 4).toInt();
    return OpenTrackReader(letter, track, error);
}

namespace {
QList<engine::DiscImageFile> listedImageFiles()
{
    QList<engine::DiscImageFile> files;
    for (const ImageFile& f : ListedImageFiles())
        files << engine::DiscImageFile{f.path, f.driveName};
    return files;
}
}  // namespace

void InstallTrackReader()
{
    // Registers both hooks with the engine; from then on it opens disc tracks and lists image
    // files through this module.
    engine::SetDiscTrackOpener(&openForEngine);
    engine::SetDiscImageFilesLister(&listedImageFiles);
}

}  // namespace cd
