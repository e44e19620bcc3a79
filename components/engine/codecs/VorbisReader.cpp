// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/codecs/VorbisReader.h"

#include "components/engine/codecs/PendingFrames.h"
#include "components/engine/codecs/SampleConverter.h"
#include "components/engine/shared/SourceFile.h"
#include "foundation/ControlCharacters.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Decoded blocks come in Vorbis channel order; the outputs use the WAV order. Entry j names
// the Vorbis channel that becomes channel j.
constexpr int kVorbisToWav[8][8] = {
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 5, 3, 4},
    {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4},
};

// Consecutive holes (lost pages) tolerated before the file counts as damaged.
constexpr int kMaxHoles = 64;
constexpr int kBlockFrames = 4096;

// Zeros over the capture patterns at `hidden` in `bytes` bytes read at `offset`.
void hideCapturePatterns(const std::vector<int64_t>& hidden, int64_t offset, char* buffer, int64_t bytes)
{
    for (const int64_t at : hidden) {
        const int64_t first = std::max(at, offset), last = std::min(at + 4, offset + bytes);
        if (first < last)
            memset(buffer + (first - offset), 0, size_t(last - first));
    }
}

// Whether pages of the file's first stream were lost before its first audio page: a page that
// fails its checksum, bytes that are no page, or a gap in the page numbers. The library then
// takes the first page it can read for the stream's start and counts the length from there, so
// a file that lost its beginning would read as a shorter, whole one.
bool audioStartLost(const QString& path, const std::vector<int64_t>& hidden)
{
    const SourceOpen opened = openSourceFile(path);
    if (opened.fd < 0)
        return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // Header pages hold the codebooks and the comments, pictures included: a few megabytes at most.
    constexpr int64_t kHeaderLimit = 64 << 20;
    constexpr long kChunk = 65536;
    bool lost = false;
    bool first = true;
    int serial = 0;
    long expected = 0;
    for (int64_t offset = 0; offset < kHeaderLimit;) {
        ogg_page page;
        const long got = ogg_sync_pageseek(&sync, &page);
        if (got < 0) {
            lost = true;
            break;
        }
        if (got == 0) {
            char* buffer = ogg_sync_buffer(&sync, kChunk);
            const ssize_t n = buffer ? ::pread(opened.fd, buffer, size_t(kChunk), off_t(offset)) : -1;
            if (n <= 0)
                break;
            hideCapturePatterns(hidden, offset, buffer, n);
            ogg_sync_wrote(&sync, long(n));
            offset += n;
            continue;
        }
        if (first) {
            serial = ogg_page_serialno(&page);
            first = false;
        } else if (ogg_page_serialno(&page) != serial) {
            continue;
        }
        if (ogg_page_pageno(&page) != expected) {
            lost = true;
            break;
        }
        ++expected;
        if (ogg_page_granulepos(&page) != 0)
            break;  // the first audio page, where it belongs
    }
    ogg_sync_clear(&sync);
    ::close(opened.fd);
    return lost;
}

// The whole pages of a file, from its start, as the library's sync layer finds them (bytes
// that are no page passed over), read through the file's descriptor.
class OggPageReader {
public:
    explicit OggPageReader(int fd) : m_fd(fd) { ogg_sync_init(&m_sync); }
    ~OggPageReader() { ogg_sync_clear(&m_sync); }
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next page; false at the end of the file, or once `limit` bytes were read and the
    // pages in them taken.
    bool next(ogg_page* page, int64_t limit = INT64_MAX)
    {
        for (;;) {
            const long got = ogg_sync_pageout(&m_sync, page);
            if (got > 0)
                return true;
            if (got < 0)
                continue;
            if (m_offset >= limit)
                return false;
            char* buffer = ogg_sync_buffer(&m_sync, kChunk);
            const ssize_t n = buffer ? ::pread(m_fd, buffer, size_t(kChunk), off_t(m_offset)) : -1;
            if (n <= 0)
                return false;
            ogg_sync_wrote(&m_sync, long(n));
            m_offset += n;
        }
    }

private:
    static constexpr long kChunk = 65536;
    int m_fd;
    int64_t m_offset = 0;
    ogg_sync_state m_sync;
};

// What the pages up to the stream's first audio packet say.
struct HeaderPages {
    // The page that ends the three header packets also carries audio packets or a granule
    // position (as libVorbis 1.1.1 wrote some files). The library drops those packets and decodes
    // from the next page on, but counts the length from that page's position as though they were
    // there: such a stream claims more than any decoder gives.
    bool audioOnHeaderPage = false;
};

HeaderPages headerPagesOf(int fd)
{
    OggPageReader pages(fd);
    ogg_stream_state stream;
    bool streamStarted = false;
    HeaderPages found;
    int packetsSeen = 0;
    constexpr int64_t kHeaderLimit = 64 << 20;
    for (ogg_page page; packetsSeen < 3 && pages.next(&page, kHeaderLimit);) {
        if (!streamStarted) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamStarted = true;
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue;
        ogg_packet packet;
        const int before = packetsSeen;
        while (ogg_stream_packetout(&stream, &packet) > 0)
            ++packetsSeen;
        if (before < 3 && packetsSeen >= 3)
            found.audioOnHeaderPage = packetsSeen > 3 || ogg_page_granulepos(&page) > 0;
    }
    if (streamStarted)
        ogg_stream_clear(&stream);
    return found;
}

// The rate and channel count a page that begins a Vorbis stream states in its identification
// header (which such a page holds alone); {0, 0} for a page of another codec.
std::pair<uint32_t, int> vorbisFormatOn(const ogg_page& page)
{
    const unsigned char* b = page.body;
    if (page.body_len < 16 || b[0] != 1 || std::memcmp(b + 1, "vorbis", 6) != 0)
        return {0, 0};
    return {uint32_t(b[12]) | uint32_t(b[13]) << 8 | uint32_t(b[14]) << 16 | uint32_t(b[15]) << 24, b[11]};
}

// The codec a page that begins a stream names by its first packet's signature: the known ones
// by their own bytes alone (a FLAC mapping's version or a Speex header's version string may
// differ between two files of one codec), any other by its first eight bytes.
QByteArray codecOn(const ogg_page& page)
{
    static constexpr std::string_view kSignatures[] = {
        std::string_view("\x01vorbis", 7), std::string_view("OpusHead", 8), std::string_view("\x7f" "FLAC", 5),
        std::string_view("Speex   ", 8),   std::string_view("\x80theora", 7), std::string_view("fishead\0", 8),
    };
    const std::string_view body(reinterpret_cast<const char*>(page.body), size_t(std::max<long>(page.body_len, 0)));
    for (const std::string_view signature : kSignatures) {
        if (body.substr(0, signature.size()) == signature)
            return QByteArray(signature.data(), qsizetype(signature.size()));
    }
    return QByteArray(body.data(), qsizetype(std::min<size_t>(body.size(), 8)));
}

OggRestarts restartsOf(int fd)
{
    OggPageReader pages(fd);
    struct Serial {
        ogg_int64_t lastPosition;  // -1 before a page that ends a packet
        std::pair<uint32_t, int> format;
    };
    std::map<int, Serial> serials;
    OggRestarts found;
    bool pastBeginnings = false;
    // The codecs of the streams that begin the file, grouped before any of their data (audio
    // beside video or a skeleton): a stream that follows must be of one of them.
    std::vector<QByteArray> firstCodecs;
    for (ogg_page page; pages.next(&page);) {
        const int serial = ogg_page_serialno(&page);
        const ogg_int64_t position = ogg_page_granulepos(&page);
        found.streamsFollow = found.streamsFollow || (pastBeginnings && ogg_page_bos(&page));
        pastBeginnings = pastBeginnings || !ogg_page_bos(&page);
        if (ogg_page_bos(&page)) {
            const QByteArray codec = codecOn(page);
            if (!pastBeginnings)
                firstCodecs.push_back(codec);
            else if (std::find(firstCodecs.begin(), firstCodecs.end(), codec) == firstCodecs.end()) {
                found.codecChanges = true;
                break;
            }
        }
        const auto seen = serials.find(serial);
        if (seen == serials.end()) {
            serials.emplace(serial, Serial{position, vorbisFormatOn(page)});
            continue;
        }
        if (ogg_page_bos(&page) || (position >= 0 && position < seen->second.lastPosition))
            found.positionsStartOver = true;
        if (ogg_page_bos(&page) && vorbisFormatOn(page) != seen->second.format) {
            found.formatChanges = true;
            break;
        }
        seen->second.lastPosition = std::max(seen->second.lastPosition, position);
    }
    return found;
}

// The largest Ogg page: a 27-byte header, 255 lacing values, 255 segments of 255 bytes.
constexpr int64_t kMaxOggPage = 27 + 255 + 255 * 255;

// Where a damaged page header claims more bytes than the file holds while whole pages follow it.
// The library would wait at such a header for the rest of its page, which never comes, and
// take the pages after it for the end of the file; hidden from it (its capture pattern reads as
// zeros), it resynchronises at the next page as it does after any lost page. A header can claim
// at most one page's bytes, so only the last two pages' worth of the file is looked at; the walk
// trusts a capture pattern only once it has found a whole page (its checksum verified) before
// it, so that no pattern inside a page's own data is ever hidden.
// *cutShort: the file ends inside its last page (a download still arriving, a file cut by
// another process), which the library would pass over as though the stream ended before it.
std::vector<int64_t> pagesClaimingPastEnd(int fd, int64_t size, bool* cutShort)
{
    *cutShort = false;
    std::vector<int64_t> stuck;
    const int64_t from = std::max<int64_t>(0, size - 2 * kMaxOggPage);
    QByteArray tail(qsizetype(size - from), Qt::Uninitialized);
    if (::pread(fd, tail.data(), size_t(tail.size()), off_t(from)) != ssize_t(tail.size()))
        return stuck;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool aligned = from == 0;
    int64_t lastWholePage = -1;
    int64_t lastWholeEnd = -1;
    int64_t at = from;
    auto feed = [&](int64_t offset) {
        ogg_sync_reset(&sync);
        const long n = long(size - offset);
        char* buffer = ogg_sync_buffer(&sync, n);
        if (!buffer)
            return false;
        memcpy(buffer, tail.constData() + (offset - from), size_t(n));
        ogg_sync_wrote(&sync, n);
        return true;
    };
    for (bool fed = feed(at); fed && size - at >= 27;) {
        ogg_page page;
        const long got = ogg_sync_pageseek(&sync, &page);
        if (got > 0) {
            aligned = true;
            lastWholePage = at;
            at += got;
            lastWholeEnd = at;
        } else if (got < 0) {
            at -= got;
        } else {
            // At a capture pattern whose page the file does not hold: step past it.
            if (aligned)
                stuck.push_back(at);
            fed = feed(++at);
        }
    }
    ogg_sync_clear(&sync);
    // The bytes after the last whole page, when they start as a page does (or as much of
    // "OggS" as there is) and its header or its lacing values claim more than is left: a page
    // the file ends inside of. (A page held whole that fails its checksum is damage, not a cut.)
    if (lastWholeEnd >= 0 && lastWholeEnd < size) {
        const QByteArray rest = tail.mid(qsizetype(lastWholeEnd - from));
        int64_t claimed = 27;
        if (rest.size() >= 27) {
            const int segments = uint8_t(rest[26]);
            claimed += segments;
            for (int i = 0; i < segments && 27 + i < rest.size(); ++i)
                claimed += uint8_t(rest[27 + i]);
        }
        *cutShort = QByteArrayLiteral("OggS").startsWith(rest.left(4)) && claimed > rest.size();
    }
    // A page cut off by the end of the file is no damage of this kind: nothing follows it.
    std::erase_if(stuck, [&](int64_t offset) { return offset > lastWholePage; });
    return stuck;
}

// The file as the library reads it, through its descriptor, with the capture patterns of the
// pages above reading as zeros.
struct OggSource {
    int fd = -1;
    int64_t pos = 0;
    int64_t size = 0;
    std::vector<int64_t> hidden;

    static size_t read(void* buffer, size_t size, size_t count, void* source)
    {
        auto* s = static_cast<OggSource*>(source);
        const size_t bytes = size * count;
        if (bytes == 0)
            return 0;
        ssize_t got;
        do
            got = ::pread(s->fd, buffer, bytes, off_t(s->pos));
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        hideCapturePatterns(s->hidden, s->pos, static_cast<char*>(buffer), got);
        s->pos += got;
        return size_t(got) / size;
    }
    static int seek(void* source, ogg_int64_t offset, int whence)
    {
        auto* s = static_cast<OggSource*>(source);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->size;
        if (base + offset < 0)
            return -1;
        s->pos = base + offset;
        return 0;
    }
    static int close(void* source)
    {
        auto* s = static_cast<OggSource*>(source);
        const int rc = ::close(s->fd);
        delete s;
        return rc;
    }
    static long tell(void* source) { return long(static_cast<OggSource*>(source)->pos); }
};

// Ogg Vorbis through the reference decoder library, which cuts the first and the last block
// at the granule positions of the stream: exactly the samples that were encoded come out, and
// seeks are sample-exact.
class VorbisReader final : public AudioReader {
public:
    explicit VorbisReader(const QString& path) : m_path(path) {}
    ~VorbisReader() override
    {
        if (m_open)
            ov_clear(&m_vf);
    }

    // 1 opened, 0 not an Ogg Vorbis stream the library opens, -1 one that cannot be used.
    int open(QString* error)
    {
        // Anything the library does not open is left to the general decoder, which may still
        // make something of a damaged stream (or says why the file cannot be opened).
        const SourceOpen opened = openSourceFile(m_path);
        if (opened.fd < 0)
            return 0;
        struct stat st {};
        if (::fstat(opened.fd, &st) != 0) {
            ::close(opened.fd);
            return 0;
        }
        bool cutShort = false;
        m_hidden = pagesClaimingPastEnd(opened.fd, st.st_size, &cutShort);
        const HeaderPages headerPages = headerPagesOf(opened.fd);
        OggRestarts restarts = restartsOf(opened.fd);
        auto* source = new OggSource{opened.fd, 0, int64_t(st.st_size), m_hidden};
        const ov_callbacks callbacks = {&OggSource::read, &OggSource::seek, &OggSource::close, &OggSource::tell};
        // The library owns the source once it opened it, not before.
        if (ov_open_callbacks(source, &m_vf, nullptr, 0, callbacks) != 0) {
            OggSource::close(source);
            return 0;
        }
        m_open = true;
        if (cutShort)
            return failure(error, QStringLiteral("The file '%1' is truncated: it ends inside an Ogg page."));
        const vorbis_info* vi = ov_info(&m_vf, -1);
        if (!vi || vi->channels < 1 || vi->rate <= 0)
            return failure(error, QStringLiteral("The file '%1' holds no audio."));
        if (vi->rate < kMinSampleRate || vi->rate > kMaxSampleRate) {
            if (error)
                *error = unsupportedRateText(m_path, vi->rate);
            return -1;
        }
        if (!isReadableChannelCount(vi->channels)) {
            if (error)
                *error = unsupportedChannelsText(m_path, vi->channels);
            return -1;
        }
        // Chained streams must keep one layout: the outputs take one rate and channel count. A
        // stream that starts over under its serial is one link to the library, which would decode
        // the second file's packets with the first file's setup: its headers are read here.
        for (int link = 0; link < ov_streams(&m_vf); ++link) {
            const vorbis_info* li = ov_info(&m_vf, link);
            restarts.formatChanges = restarts.formatChanges || !li || li->channels != vi->channels || li->rate != vi->rate;
        }
        if (const QString refusal = midwayChangeText(restarts); !refusal.isEmpty())
            return failure(error, refusal);
        m_channels = vi->channels;
        m_info.format = PcmFormat{int(vi->rate), vi->channels, 16};
        m_info.codecName = QStringLiteral("vorbis");
        const long bitrate = ov_bitrate(&m_vf, -1);
        m_info.bitrate = bitrate > 0 ? int(std::min<long>(bitrate, INT32_MAX)) : int(std::max<long>(vi->bitrate_nominal, 0));
        ogg_int64_t total = ov_pcm_total(&m_vf, -1);
        // A stream that lost its first audio pages still says how long it is: its last page's
        // position counts from its first sample. What the pages left hold then falls short of it.
        if (ov_streams(&m_vf) == 1 && audioStartLost(m_path, m_hidden))
            total = std::max<ogg_int64_t>(total, lastOggGranule(m_path));
        else if (headerPages.audioOnHeaderPage && total > 0)
            total = decodedLength(total);
        else if (restarts.positionsStartOver && total > 0) {
            total = decodedLength(total);
            m_seeksByDecoding = true;
        }
        // The last page's position. One of 0 says the stream holds no audio where its packets, of
        // every link, decode to nothing (none, or an encoder's closing packet); a stream whose
        // packets give sound is no empty one, whatever its positions say, and has no length to
        // read it to: it is refused here, where it is added, not by the job that reaches it.
        if (total == 0 && !decodesNothing())
            return failure(error, QStringLiteral("The file '%1' is a damaged Ogg Vorbis file: its pages' positions say "
                                                 "it holds no audio, but its packets hold some."));
        m_info.totalFrames = total > 0 ? total : 0;
        m_info.lengthExact = total >= 0;
        m_info.durationMs = int64_t((__int128)m_info.totalFrames * 1000 / vi->rate);
        readTags();
        m_out = m_info.format;
        QString detail;
        if (!m_converter.configure(AV_SAMPLE_FMT_FLTP, m_channels, int(vi->rate), m_out, &detail))
            return failure(error, QStringLiteral("Cannot convert the file '%1': ") + detail);
        return 1;
    }

    const SourceInfo& info() const override { return m_info; }

    bool setOutputFormat(const PcmFormat& format, QString* error) override
    {
        QString detail;
        if (!isDeliverable(format) ||
            !m_converter.configure(AV_SAMPLE_FMT_FLTP, m_channels, m_info.format.sampleRate, format, &detail)) {
            if (error)
                *error = notDeliverableText(m_path, format);
            return false;
        }
        m_out = format;
        return seekToFrame(0, error);
    }

    bool seekToFrame(int64_t frame, QString* error) override
    {
        const int srcRate = m_info.format.sampleRate;
        int64_t target = srcRate == m_out.sampleRate ? frame : int64_t((__int128)frame * srcRate / m_out.sampleRate);
        target = std::clamp<int64_t>(target, 0, m_info.totalFrames);
        m_pending.clear();
        m_pendingPos = 0;
        m_flushed = false;
        m_ended = false;
        m_converter.reset();
        // Where the pages' positions are not the decode's, a target is reached by decoding up to it.
        m_skip = m_seeksByDecoding && target < m_info.totalFrames ? target : 0;
        const int rc = target >= m_info.totalFrames      ? 0
                       : target == 0 || m_seeksByDecoding ? rewind()
                                                          : ov_pcm_seek(&m_vf, target);
        if (target >= m_info.totalFrames)
            m_ended = true;  // nothing after the end; the converter has nothing to give either
        if (rc != 0) {
            if (error)
                *error = QStringLiteral("Cannot read the file '%1': it cannot be positioned (%2).")
                             .arg(fileText(m_path))
                             .arg(rc);
            return false;
        }
        return true;
    }

    int64_t read(uint8_t* buffer, int64_t maxFrames, QString* error) override
    {
        return readPendingFrames(m_pending, m_pendingPos, buffer, maxFrames, m_out.bytesPerFrame(),
                                 [&] { return decodeMore(error); });
    }

private:
    // Puts the decode at the stream's first sample, where every read from the start begins.
    // Positioned by sample, the library decodes from the first sample its pages count (a raw
    // position of 0 would have it decode the header page's packets too). A stream whose only
    // audio page is lost has no sample position the library can seek to; its start still is one,
    // and the decode then shows what the file holds.
    int rewind()
    {
        const int rc = ov_pcm_seek(&m_vf, 0);
        return rc == 0 ? 0 : ov_raw_seek(&m_vf, 0);
    }

    // What decoding a stream whose header page carries audio yields, from where a job's decode
    // starts: counted by decoding it once. That count is its length, also where it passes what
    // the pages claim (a damaged stream whose start the library cannot find by sample).
    ogg_int64_t decodedLength(ogg_int64_t claimed)
    {
        if (rewind() != 0)
            return claimed;
        ogg_int64_t decoded = 0;
        float** pcm = nullptr;
        int link = 0;
        for (int holes = 0;;) {
            const long n = ov_read_float(&m_vf, &pcm, kBlockFrames, &link);
            if (n == 0)
                break;
            if (n == OV_HOLE && ++holes <= kMaxHoles)
                continue;
            if (n < 0)
                return claimed;  // damaged: the decode says so later
            decoded += n;
            holes = 0;
        }
        if (rewind() != 0 || decoded <= 0)
            return claimed;
        return decoded;
    }

    // Whether the stream gives no sample at all, decoded from its start (and put back there).
    bool decodesNothing()
    {
        float** pcm = nullptr;
        int link = 0;
        long n = OV_HOLE;
        for (int holes = 0; n == OV_HOLE && holes <= kMaxHoles; ++holes)
            n = ov_read_float(&m_vf, &pcm, kBlockFrames, &link);
        // Nothing decoded leaves nothing to put back (a stream of header pages alone does not seek).
        if (n == 0)
            return true;
        ov_pcm_seek(&m_vf, 0);
        return false;
    }

    // 1 when something was produced or more may come, 0 at the end, -1 on error.
    int decodeMore(QString* error)
    {
        QString detail;
        for (int holes = 0;;) {
            if (m_ended) {
                if (m_flushed)
                    return 0;
                m_flushed = true;
                if (!m_converter.flush(m_pending, &detail))
                    return failure(error, QStringLiteral("Cannot convert the file '%1': ") + detail);
                return m_pending.empty() ? 0 : 1;
            }
            float** pcm = nullptr;
            int link = 0;
            const long n = ov_read_float(&m_vf, &pcm, kBlockFrames, &link);
            if (n == 0) {
                m_ended = true;
                continue;
            }
            if (n == OV_HOLE) {
                // A lost or damaged page costs its samples, not the file.
                if (++holes > kMaxHoles)
                    return failure(error, QStringLiteral("Cannot decode the file '%1': it is damaged."));
                continue;
            }
            if (n < 0)
                return failure(error, QStringLiteral("Cannot decode the file '%1': it is damaged."));
            const long skipped = long(std::min<int64_t>(n, m_skip));
            m_skip -= skipped;
            if (skipped == n)
                continue;
            const int* order = m_channels <= 8 ? kVorbisToWav[m_channels - 1] : nullptr;
            const uint8_t* planes[255];
            for (int c = 0; c < m_channels; ++c)
                planes[c] = reinterpret_cast<const uint8_t*>(pcm[order ? order[c] : c] + skipped);
            if (!m_converter.convert(planes, int(n - skipped), m_pending, &detail))
                return failure(error, QStringLiteral("Cannot convert the file '%1': ") + detail);
            if (!m_pending.empty())
                return 1;
        }
    }

    void readTags()
    {
        vorbis_comment* vc = ov_comment(&m_vf, -1);
        if (!vc)
            return;
        auto tag = [&](std::initializer_list<const char*> names) {
            for (const char* name : names)
                if (const char* value = vorbis_comment_query(vc, name, 0))
                    return QString::fromUtf8(value).trimmed();
            return QString();
        };
        AudioTags& t = m_info.tags;
        t.title = tag({"TITLE"});
        t.artist = tag({"ARTIST", "AUTHOR", "ALBUMARTIST"});
        t.album = tag({"ALBUM"});
        t.year = tag({"DATE", "YEAR"});
        t.comment = tag({"COMMENT", "DESCRIPTION"});
        t.genre = tag({"GENRE"});
        t.track = tag({"TRACKNUMBER", "TRACK"});
    }

    int failure(QString* error, const QString& text)
    {
        if (error)
            *error = text.arg(fileText(m_path));
        return -1;
    }

    QString m_path;
    OggVorbis_File m_vf{};
    bool m_open = false;
    std::vector<int64_t> m_hidden;  // capture patterns of damaged pages the library is not shown
    bool m_seeksByDecoding = false;  // the pages' positions are not the decode's (a stream started over)
    int64_t m_skip = 0;              // frames still to decode and drop to reach a seek's target
    int m_channels = 0;
    SourceInfo m_info;
    PcmFormat m_out;
    SampleConverter m_converter;
    bool m_ended = false;
    bool m_flushed = false;
    std::vector<uint8_t> m_pending;
    size_t m_pendingPos = 0;
};

}  // namespace

int64_t lastOggGranule(const QString& path)
{
    const SourceOpen opened = openSourceFile(path);
    if (opened.fd < 0)
        return 0;
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return 0;
    }
    const int64_t tail = std::min<int64_t>(file.size(), 65536);
    if (!file.seek(file.size() - tail))
        return 0;
    const QByteArray data = file.read(tail);
    for (int pos = data.lastIndexOf("OggS"); pos >= 0; pos = data.lastIndexOf("OggS", pos - 1)) {
        if (pos + 27 > data.size())
            continue;
        int64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | uint8_t(data[pos + 6 + i]);
        if (granule > 0)
            return granule;
        if (pos == 0)
            break;
    }
    return 0;
}

QString midwayChangeText(const OggRestarts& restarts)
{
    if (restarts.codecChanges)
        return QStringLiteral("The file '%1' changes its codec midway.");
    if (restarts.formatChanges)
        return QStringLiteral("The file '%1' changes its sample rate or channels midway.");
    return {};
}

OggRestarts oggRestarts(const QString& path)
{
    const SourceOpen opened = openSourceFile(path);
    if (opened.fd < 0)
        return {};
    const OggRestarts found = restartsOf(opened.fd);
    ::close(opened.fd);
    return found;
}

std::unique_ptr<AudioReader> openVorbisReader(const QString& path, QString* error, bool* isVorbis)
{
    *isVorbis = false;
    {
        const SourceOpen opened = openSourceFile(path);
        if (opened.fd < 0)
            return nullptr;
        char magic[4] = {};
        const bool ogg = ::pread(opened.fd, magic, 4, 0) == 4 && std::memcmp(magic, "OggS", 4) == 0;
        ::close(opened.fd);
        if (!ogg)
            return nullptr;
    }
    auto reader = std::make_unique<VorbisReader>(path);
    const int rc = reader->open(error);
    if (rc == 0)
        return nullptr;
    *isVorbis = true;
    return rc > 0 ? std::move(reader) : nullptr;
}

}  // namespace engine
