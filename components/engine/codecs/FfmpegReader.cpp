// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/codecs/FfmpegReader.h"

#include "components/engine/codecs/FlacStructure.h"
#include "components/engine/codecs/PendingFrames.h"
#include "components/engine/codecs/SampleConverter.h"
#include "components/engine/shared/SourceFile.h"
#include "components/engine/codecs/VorbisReader.h"
#include "components/engine/shared/WavChunks.h"
#include "components/engine/codecs/WavpackStructure.h"
#include "foundation/ControlCharacters.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <QFile>

#include <algorithm>
#include <mutex>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace engine {

void silenceLibraryLog()
{
    // Problems reach the user as our own error texts, which name the file; the libraries' log
    // lines (the resampler's among them) would only come before them on standard error.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback([](void*, int, const char*, va_list) {});
    });
}

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

namespace {

// How far a complete decode may fall short of a length the library estimated, in percent of the
// estimate (SourceInfo::estimateSlackPercent), beside the decoder's own padding:
// - a compressed WAV without a sample count whose codec varies its rate: its data divided by the
//   fmt chunk's byte rate, which is only the writer's average. More than an eighth short is
//   damage: a stream cut off, zeroed, or holding no frame at all. (Block codecs are counted from
//   their blocks, and constant-rate MP3 from its size, to within kConstantRateSlackFrames.)
// - other containers: a header's duration, or for raw streams one taken from the first frames'
//   bitrate, which a variable-rate stream can miss widely. Only a decode that ends short of half
//   of it is taken for damage.
constexpr int kWavEstimateSlackPercent = 12;
constexpr int kContainerEstimateSlackPercent = 50;
// Consecutive undecodable packets tolerated before the file counts as damaged.
constexpr int kMaxBadPackets = 64;
// How much of a file a probe decodes, at most, to see its first audio decode: packets fed to the
// decoder, and bytes of the file read meanwhile (a demuxer that finds no frame in what it reads
// would otherwise go on to the end of the file before giving a packet). A sound file gives its
// first samples from its first few blocks or frames, far inside both.
constexpr int kFirstAudioPackets = 256;
constexpr int64_t kFirstAudioBytes = 1 << 20;
QString metadata(AVDictionary* a, AVDictionary* b, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        for (AVDictionary* d : {a, b})
            if (const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0))
                return QString::fromUtf8(e->value).trimmed();
    return {};
}

// The tags the demuxer read, from the container's and the audio stream's metadata.
AudioTags demuxerTags(AVDictionary* container, AVDictionary* stream)
{
    AudioTags t;
    t.title = metadata(container, stream, {"title"});
    t.artist = metadata(container, stream, {"artist", "author", "album_artist"});
    t.album = metadata(container, stream, {"album"});
    t.year = metadata(container, stream, {"date", "year", "WM/Year"});
    t.comment = metadata(container, stream, {"comment", "description"});
    t.genre = metadata(container, stream, {"genre"});
    t.track = metadata(container, stream, {"track", "tracknumber"});
    return t;
}

// What a file's own structure says it is: a WAV by its chunk list, an MPEG audio stream by its
// frames as libmpg123 finds them, anything else for the demuxer to recognise. The demuxer is then
// held to that answer, so that the probe, the adding pass and every job take a file for the
// same thing: a WAV is never taken for another codec, and bytes in which the MPEG decoder finds
// no stream are never decoded as one.
enum class Container { Other, Wav };

// Bytes the demuxer reads in place of the file's own at `offset`.
struct BytePatch {
    int64_t offset = -1;
    QByteArray bytes;
};

Container containerOf(const QString& path, BytePatch* patch)
{
    *patch = BytePatch();
    PositionedFile file;
    if (!file.open(path) || file.isFolder())
        return Container::Other;
    WavLayout layout;
    if (const WavParse parsed = parseWav(file, &layout); parsed != WavParse::NotWav) {
        // An RF64 writer that never came back to its ds64 chunk leaves the data size 0 or all
        // ones; the data then runs to the end of the file, as the chunk walk reads it. The
        // demuxer would take the 0 at its word and read nothing: it is shown the size instead.
        if (parsed == WavParse::Ok && layout.dataSizeUnsetInDs64 && layout.ds64DataSizeOffset > 0) {
            patch->offset = layout.ds64DataSizeOffset;
            for (int i = 0; i < 8; ++i)
                patch->bytes.append(char(uint64_t(layout.dataBytes) >> (8 * i)));
        }
        return Container::Wav;
    }
    return Container::Other;
}

// The demuxer reads through a descriptor opened here rather than opening the path itself: its
// own open would wait forever on a FIFO put in the file's place after the file was looked at.
// The path still goes to the demuxer, whose format guess weighs the file's extension.
class DescriptorInput {
public:
    DescriptorInput() = default;
    DescriptorInput(const DescriptorInput&) = delete;
    DescriptorInput& operator=(const DescriptorInput&) = delete;
    ~DescriptorInput() { close(); }

    // A context for avformat_open_input with this input in place; nullptr with *error set.
    AVFormatContext* open(const QString& path, QString* error, const BytePatch& patch = {})
    {
        m_patch = patch;
        m_pos = 0;
        close();
        const SourceOpen opened = openSourceFile(path);
        if (opened.fd < 0) {
            if (error)
                *error = sourceOpenErrorText(path, opened);
            return nullptr;
        }
        m_fd = opened.fd;
        constexpr int kBufferBytes = 32768;  // what the library's own file reading uses
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
        m_io = buffer ? avio_alloc_context(buffer, kBufferBytes, 0, this, &DescriptorInput::read, nullptr,
                                           &DescriptorInput::seek)
                      : nullptr;
        AVFormatContext* fmt = m_io ? avformat_alloc_context() : nullptr;
        if (!buffer || !m_io || !fmt) {
            if (!m_io)
                av_free(buffer);
            close();
            if (error)
                *error = QStringLiteral("Cannot read the file '%1': out of memory.").arg(fileText(path));
            return nullptr;
        }
        fmt->pb = m_io;
        return fmt;
    }

    // From now on, the reads give the end of the file once `bytes` more have been read; -1 lifts
    // the bound. Whether a read met it since.
    void limitReads(int64_t bytes)
    {
        m_readLimit = bytes < 0 ? -1 : m_bytesRead + bytes;
        m_limitMet = false;
    }
    bool limitMet() const { return m_limitMet; }

    // After the context that used it is closed.
    void close()
    {
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<DescriptorInput*>(opaque);
        if (self->m_readLimit >= 0) {
            if (self->m_bytesRead >= self->m_readLimit) {
                self->m_limitMet = true;
                return AVERROR_EOF;
            }
            size = int(std::min<int64_t>(size, self->m_readLimit - self->m_bytesRead));
        }
        for (;;) {
            const ssize_t got = ::read(self->m_fd, buffer, size_t(size));
            if (got > 0) {
                self->applyPatch(buffer, got);
                self->m_pos += got;
                self->m_bytesRead += got;
                return int(got);
            }
            if (got == 0)
                return AVERROR_EOF;
            if (errno != EINTR)
                return AVERROR(errno);
        }
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<DescriptorInput*>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(self->m_fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(self->m_fd, off_t(offset), whence & ~AVSEEK_FORCE);
        if (at < 0)
            return AVERROR(errno);
        self->m_pos = int64_t(at);
        return int64_t(at);
    }

    // The patch's bytes over what was just read at m_pos.
    void applyPatch(uint8_t* buffer, int64_t got) const
    {
        if (m_patch.offset < 0)
            return;
        const int64_t first = std::max(m_patch.offset, m_pos);
        const int64_t last = std::min(m_patch.offset + int64_t(m_patch.bytes.size()), m_pos + got);
        if (first < last)
            memcpy(buffer + (first - m_pos), m_patch.bytes.constData() + (first - m_patch.offset), size_t(last - first));
    }

    int m_fd = -1;
    int64_t m_pos = 0;  // where the next read starts
    int64_t m_bytesRead = 0;
    int64_t m_readLimit = -1;  // m_bytesRead at which reads end; -1: none
    bool m_limitMet = false;
    BytePatch m_patch;
    AVIOContext* m_io = nullptr;
};

class FfmpegReader final : public AudioReader {
public:
    explicit FfmpegReader(const QString& path) : m_path(path) {}
    ~FfmpegReader() override { close(); }

    bool open(QString* error)
    {
        m_container = containerOf(m_path, &m_patch);
        if (!openDemuxer(error))
            return false;
        // Ogg files of two codecs end to end: the demuxer would follow the first stream alone, or
        // a decoder of one codec meet the other's packets.
        if (qstrcmp(m_fmt->iformat->name, "ogg") == 0) {
            if (const QString refusal = midwayChangeText(oggRestarts(m_path)); !refusal.isEmpty())
                return fail(error, refusal);
        }
        describe();
        if (!m_damage.isEmpty())
            return fail(error, m_damage);
        m_srcPos = 0;
        m_skip = 0;
        m_out = m_info.format;
        QString detail;
        if (!configureConverter(m_dec->sample_fmt, m_dec->ch_layout.nb_channels, m_dec->sample_rate, &detail)) {
            if (error)
                *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
            return false;
        }
        if (statesNoLength())
            return countByDecoding(error);
        return true;
    }

    const SourceInfo& info() const override { return m_info; }

    bool setOutputFormat(const PcmFormat& format, QString* error) override
    {
        if (!deliverableOrRefused(m_path, format, error))
            return false;
        m_out = format;
        QString detail;
        if (!configureConverter(m_convFormat, m_convChannels, m_convRate, &detail)) {
            if (error)
                *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
            return false;
        }
        return seekToFrame(0, error);
    }

    bool seekToFrame(int64_t frame, QString* error) override
    {
        if (!positionAt(frame, error))
            return false;
        m_outPos = frame;
        return true;
    }

    int64_t read(uint8_t* buffer, int64_t maxFrames, QString* error) override
    {
        // An exact length is a promise about the output too: frames of another rate inside the
        // stream, resampled to the stream's own, must not carry a decode past it.
        if (m_exactLength) {
            maxFrames = framesWithin(m_info.totalFrames, m_info.format.sampleRate, m_out.sampleRate, m_outPos, maxFrames);
            if (maxFrames == 0)
                return 0;
        }
        const int64_t n = readPendingFrames(m_pending, m_pendingPos, buffer, maxFrames, m_out.bytesPerFrame(),
                                            [&] { return decodeMore(error); });
        if (n > 0)
            m_outPos += n;
        return n;
    }

    // For a probe, on a reader just opened: whether the first audio the file claims decodes. The
    // decoder is fed the file's first blocks or frames until it gives a sample, within
    // kFirstAudioPackets packets and kFirstAudioBytes bytes read, so a file whose header is sound
    // and whose audio is not is refused when it is looked at rather than when a job reaches it,
    // at the cost of a few blocks, never of a whole file. Empty when a sample came, or when the
    // file claims no audio; otherwise the refusal, naming the file. The reader is spent after it.
    QString firstAudioError()
    {
        // Only a file whose structure says it holds nothing (an empty data chunk) is taken as
        // silence without a look; one whose length is not known must give a sample.
        if (m_info.statesNoAudio())
            return {};
        m_packetBudget = kFirstAudioPackets;
        m_input.limitReads(kFirstAudioBytes);
        std::vector<uint8_t> sample(size_t(std::max(1, m_out.bytesPerFrame())));
        QString error;
        const int64_t got = read(sample.data(), 1, &error);
        const bool cutShort = m_packetBudget == 0 || m_input.limitMet();
        m_packetBudget = -1;
        m_input.limitReads(-1);
        if (got > 0)
            return {};
        if (got < 0)
            return QStringLiteral("The file '%1' holds no audio that can be decoded: its first blocks or frames give "
                                  "\"%2\".")
                .arg(fileText(m_path), m_decodeDetail);
        if (cutShort)
            return QStringLiteral("The file '%1' holds no audio that can be decoded: none of its first blocks or "
                                  "frames decodes.")
                .arg(fileText(m_path));
        return QStringLiteral("The file '%1' holds no audio that can be decoded: none of its blocks or frames decodes.")
            .arg(fileText(m_path));
    }

private:
    // Whether the file says nothing of its length that a decode could be held to, in its header or
    // its structure: no figure at all (a stream written to a pipe whose blocks do not count their
    // samples either; an estimate of 0 is no length), only the library's guess from the bitrate
    // of its first frames where its structure counts none (a raw stream such as AAC in ADTS,
    // whose frame headers each give their own size alone; a WAV's data chunk states its bytes
    // and is held to them by its own allowance), or Ogg files end to end (`cat a.opus b.opus`, under one serial number or each
    // under its own), where the last page's position counts the last file alone.
    bool statesNoLength() const
    {
        if (m_info.totalFrames <= 0 && !m_info.vouchesForLength())
            return true;
        if (!m_info.lengthExact && m_fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE &&
            qstrcmp(m_fmt->iformat->name, "wav") != 0)
            return true;
        return qstrcmp(m_fmt->iformat->name, "ogg") == 0 && oggRestarts(m_path).streamsFollow;
    }

    // A file that states no length (statesNoLength) is as long as decoding it yields, counted here
    // once. A decode that fails leaves the frames before the failure, a figure that vouches for
    // nothing; the job's decode meets the failure itself.
    bool countByDecoding(QString* error)
    {
        constexpr int64_t kFramesPerRead = 16384;
        std::vector<uint8_t> buffer(size_t(kFramesPerRead * m_out.bytesPerFrame()));
        int64_t frames = 0, n = 0;
        QString failure;
        while ((n = read(buffer.data(), kFramesPerRead, &failure)) > 0)
            frames += n;
        m_info.totalFrames = frames;
        m_info.durationMs = int64_t((__int128)frames * 1000 / m_info.format.sampleRate);
        m_exactLength = m_info.lengthExact = n == 0 && frames > 0;
        m_decodeDetail.clear();
        return startOver(error);
    }

    // Makes the next decoded frame the one at `frame` of the output format.
    bool positionAt(int64_t frame, QString* error)
    {
        const int srcRate = m_info.format.sampleRate;
        const int64_t target = std::max<int64_t>(
            0, srcRate == m_out.sampleRate ? frame : int64_t((__int128)frame * srcRate / m_out.sampleRate));
        if (srcRate == m_out.sampleRate && !m_flushed) {
            // Still inside what was decoded already: drop up to the target.
            const int bpf = m_out.bytesPerFrame();
            const int64_t pendingFrames = int64_t(m_pending.size() - m_pendingPos) / bpf;
            const int64_t deliveredPos = m_srcPos - pendingFrames;
            if (target >= deliveredPos && target <= m_srcPos) {
                m_pendingPos += size_t((target - deliveredPos) * bpf);
                return true;
            }
        }
        m_pending.clear();
        m_pendingPos = 0;
        m_flushed = false;
        m_converter.reset();
        // Decoding forward from a known point is what keeps positions exact (timestamps after
        // a demuxer seek are estimates for several formats); going back starts over.
        if (target < m_srcPos && !startOver(error))
            return false;
        m_skip = target - m_srcPos;
        return true;
    }

    // Puts the decode back at the file's start, the demuxer and the decoder opened afresh.
    bool startOver(QString* error)
    {
        m_pending.clear();
        m_pendingPos = 0;
        m_flushed = false;
        m_converter.reset();
        close();
        if (!openDemuxer(error))
            return false;
        m_srcPos = 0;
        m_outPos = 0;
        m_skip = 0;
        QString detail;
        if (!configureConverter(m_dec->sample_fmt, m_dec->ch_layout.nb_channels, m_dec->sample_rate, &detail)) {
            if (error)
                *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
            return false;
        }
        return true;
    }

    bool openDemuxer(QString* error)
    {
        m_fmt = m_input.open(m_path, error, m_patch);
        if (!m_fmt) {
            close();
            return false;
        }
        const AVInputFormat* container = m_container == Container::Wav ? av_find_input_format("wav") : nullptr;
        const QString notReadable = m_container == Container::Wav
                                        ? QStringLiteral("The file '%1' is a WAV file whose audio cannot be read.")
                                        : QStringLiteral("The file '%1' is not an audio file that can be read.");
        int rc = avformat_open_input(&m_fmt, QFile::encodeName(m_path).constData(), container, nullptr);
        if (rc >= 0)
            rc = avformat_find_stream_info(m_fmt, nullptr);
        const AVCodec* codec = nullptr;
        if (rc >= 0)
            m_stream = av_find_best_stream(m_fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (rc < 0)
            return fail(error, notReadable);
        if (m_stream < 0 || !codec)
            return fail(error, m_stream == AVERROR_DECODER_NOT_FOUND
                                   ? QStringLiteral("The file '%1' uses an audio codec that cannot be decoded.")
                                   : QStringLiteral("The file '%1' holds no audio."));
        // A raw MPEG audio stream is what libmpg123 finds; where it found none, the demuxer's
        // guess at a few stray frame headers in other bytes is no audio.
        if (qstrcmp(m_fmt->iformat->name, "mp3") == 0)
            return fail(error, notReadable);
        for (unsigned i = 0; i < m_fmt->nb_streams; ++i)
            if (int(i) != m_stream)
                m_fmt->streams[i]->discard = AVDISCARD_ALL;
        AVStream* st = m_fmt->streams[m_stream];
        m_dec = avcodec_alloc_context3(codec);
        if (!m_dec || avcodec_parameters_to_context(m_dec, st->codecpar) < 0)
            return fail(error, QStringLiteral("The file '%1' cannot be decoded."));
        m_dec->pkt_timebase = st->time_base;
        if (avcodec_open2(m_dec, codec, nullptr) < 0)
            return fail(error, QStringLiteral("The file '%1' cannot be decoded."));
        if (m_dec->sample_rate <= 0 || m_dec->ch_layout.nb_channels <= 0)
            return fail(error, QStringLiteral("The file '%1' holds no audio."));
        // The demuxer cuts a WAV's samples into packets of whole blocks; a block that holds no
        // whole frame of a codec with a fixed sample size can only be refused by the decoder,
        // packet after packet, once a job is under way.
        if (const int bits = av_get_exact_bits_per_sample(codec->id);
            m_container == Container::Wav && bits >= 8 && bits % 8 == 0 && m_dec->block_align > 0 &&
            m_dec->block_align % (bits / 8 * m_dec->ch_layout.nb_channels) != 0)
            return fail(error, QStringLiteral("The file '%1' is a damaged WAV file: its blocks of %2 bytes do not hold "
                                              "whole frames of %3 channels of %4 bits.")
                                   .arg(QStringLiteral("%1"), QString::number(m_dec->block_align),
                                        QString::number(m_dec->ch_layout.nb_channels), QString::number(bits)));
        if (!isReadableChannelCount(m_dec->ch_layout.nb_channels)) {
            const QString text = unsupportedChannelsText(m_path, m_dec->ch_layout.nb_channels);
            close();
            if (error)
                *error = text;
            return false;
        }
        if (m_dec->sample_rate < kMinSampleRate || m_dec->sample_rate > kMaxSampleRate) {
            const QString text = unsupportedRateText(m_path, m_dec->sample_rate);
            close();
            if (error)
                *error = text;
            return false;
        }
        m_pkt = av_packet_alloc();
        m_frame = av_frame_alloc();
        m_eofSent = false;
        m_decoderDrained = false;
        m_badPackets = 0;
        m_blocks.clear();
        m_blockPos = 0;
        m_lostBlockFrames = 0;
        m_soundBlocks = false;
        return true;
    }

    bool fail(QString* error, const QString& text)
    {
        if (error)
            *error = text.arg(fileText(m_path));
        close();
        return false;
    }

    void close()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_pkt);
        avcodec_free_context(&m_dec);
        avformat_close_input(&m_fmt);
        m_input.close();
    }

    // What the file is, as the source's facts say it: format, codec, length, tags.
    void describe()
    {
        AVStream* st = m_fmt->streams[m_stream];
        m_info.format = PcmFormat{m_dec->sample_rate, m_dec->ch_layout.nb_channels, deliveredBits(st)};
        m_info.codecName = QString::fromUtf8(avcodec_get_name(m_dec->codec_id));
        m_info.bitrate = int(std::clamp<int64_t>(st->codecpar->bit_rate ? st->codecpar->bit_rate : m_fmt->bit_rate, 0,
                                                 INT32_MAX));
        const int64_t frames = countFrames(st);
        m_info.totalFrames = frames;
        m_info.lengthExact = m_exactLength;
        m_info.durationMs = int64_t((__int128)frames * 1000 / m_info.format.sampleRate);
        m_info.tags = demuxerTags(m_fmt->metadata, st->metadata);
    }

    // The bits a sample is delivered at: 16 for a lossy codec, else the first of the stream's
    // widths that is 8, 16, 24 or 32.
    int deliveredBits(const AVStream* st)
    {
        const AVCodecDescriptor* desc = avcodec_descriptor_get(m_dec->codec_id);
        const bool lossy = !desc || (desc->props & AV_CODEC_PROP_LOSSY);
        int bits = 16;
        if (!lossy) {
            const int candidates[] = {st->codecpar->bits_per_raw_sample, st->codecpar->bits_per_coded_sample,
                                      av_get_bytes_per_sample(m_dec->sample_fmt) * 8};
            for (int candidate : candidates)
                if (candidate == 8 || candidate == 16 || candidate == 24 || candidate == 32) {
                    bits = candidate;
                    break;
                }
            // What the file stores may be wider than what is delivered (64-bit samples).
            for (int candidate : candidates)
                if (candidate > 0) {
                    if (candidate != bits)
                        m_info.storedBits = candidate;
                    break;
                }
        }
        return bits;
    }

    // The stream's length in frames, and whether it is exact (m_exactLength) or how far an
    // estimate may be off.
    int64_t countFrames(const AVStream* st)
    {
        const int rate = m_dec->sample_rate;
        int64_t frames = 0;
        m_exactLength = false;
        if (m_dec->codec_id == AV_CODEC_ID_VORBIS && qstrcmp(m_fmt->iformat->name, "ogg") == 0 &&
                   (frames = lastOggGranule(m_path)) > 0) {
            // The last page's position is the stream's exact length; the decoder does not
            // cut the padding of the last block by itself.
            m_exactLength = true;
        } else if (const int64_t fromSize = qstrcmp(m_fmt->iformat->name, "wav") == 0 ? uncountedWavLength() : 0;
                   fromSize > 0) {
            frames = fromSize;
        } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            frames = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
            // An Ogg stream's positions count from its first coded sample, the encoder's padding
            // among them (Opus's pre-skip, which the demuxer gives as the stream's initial
            // padding), and the decoder drops that padding.
            if (qstrcmp(m_fmt->iformat->name, "ogg") == 0)
                frames = std::max<int64_t>(0, frames - st->codecpar->initial_padding);
            if (qstrcmp(m_fmt->iformat->name, "wav") == 0)
                m_exactLength = compressedWavLengthIsCounted();
            // A FLAC stream's STREAMINFO counts its samples (the demuxer's duration is that count):
            // a file that decodes to less was cut short, however much of it is left.
            else if (qstrcmp(m_fmt->iformat->name, "flac") == 0)
                m_exactLength = true;
            m_info.estimateSlackPercent = m_exactLength ? 0
                                          : qstrcmp(m_fmt->iformat->name, "wav") == 0 ? kWavEstimateSlackPercent
                                                                                      : kContainerEstimateSlackPercent;
        } else if (m_fmt->duration != AV_NOPTS_VALUE && m_fmt->duration > 0) {
            frames = av_rescale_q(m_fmt->duration, AV_TIME_BASE_Q, AVRational{1, rate});
            m_info.estimateSlackPercent = kContainerEstimateSlackPercent;
        }
        // A count in a header is only a claim: a WAV's never passes what its data can hold.
        if (qstrcmp(m_fmt->iformat->name, "wav") == 0) {
            takeBlockLayout();
            const int64_t capacity = wavCapacity();
            frames = std::min(frames, capacity);
            // A data chunk of 0 bytes with chunks after it holds nothing to decode, whatever the
            // demuxer makes of the 0 (it reads on to the end of the file).
            if (capacity == 0) {
                m_exactLength = true;
                m_info.estimateSlackPercent = 0;
                m_info.estimateSlackFrames = 0;
            }
        }
        // A FLAC STREAMINFO's count of 0, and a WavPack block's count of 0 or all ones (as their
        // writers leave them in a pipe), mean "not known": the file's structure says the rest.
        const WavpackBlocks wavpack =
            frames == 0 && qstrcmp(m_fmt->iformat->name, "wv") == 0 ? wavpackBlocksOf(m_path) : WavpackBlocks();
        if (wavpack.damageBetweenBlocks)
            m_damage = QStringLiteral("The file '%1' is a damaged WavPack file: bytes that are no block stand between "
                                      "its blocks, and its decoding would end there.");
        const int64_t counted = frames != 0                                   ? -1
                                : qstrcmp(m_fmt->iformat->name, "flac") == 0 ? flacFramesFromItsStructure(m_path)
                                                                              : wavpack.samples;
        if (counted >= 0) {
            frames = counted;
            m_exactLength = true;
            m_info.estimateSlackPercent = 0;
            m_info.estimateSlackFrames = 0;
        }
        return frames;
    }

    // The samples the decoder takes from one block of a block codec: its header's samples and
    // 4 bits each; 0 for other codecs.
    int64_t wavSamplesPerBlock(const WavLayout& layout) const
    {
        const int64_t channels = layout.fmtChannels;
        const int64_t block = layout.blockAlign;
        switch (m_dec->codec_id) {
        case AV_CODEC_ID_ADPCM_IMA_WAV:
            if (layout.pcm.bitsPerSample == 4 && block >= 8 * channels)
                return 1 + (block - 4 * channels) / (4 * channels) * 8;
            break;
        case AV_CODEC_ID_ADPCM_MS:
            if (block >= 7 * channels)
                return (block - 6 * channels) * 2 / channels;
            break;
        case AV_CODEC_ID_GSM_MS:
            if (block == 65)
                return 320;
            break;
        default:
            break;
        }
        return 0;
    }

    // The most frames a compressed WAV's data chunk can hold: at the codec's bits for a codec
    // that spends a fixed number on each sample, at whole blocks for one that decodes a fixed
    // number of samples from each block, and otherwise at 1 kbit/s, below the lowest rate any
    // codec of such files is coded at (8 kbit/s for MP3). Codecs whose frames carry their own
    // headers are cut into frames by those, whatever block size the fmt chunk states (writers
    // of MP3 in WAV put 1, a frame's bytes or a frame's samples there).
    static bool framedByOwnHeaders(AVCodecID id)
    {
        switch (id) {
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_AC3:
        case AV_CODEC_ID_EAC3:
        case AV_CODEC_ID_DTS:
            return true;
        default:
            return false;
        }
    }

    int64_t wavCapacity() const
    {
        PositionedFile file;
        WavLayout layout;
        if (!file.open(m_path) || parseWav(file, &layout) != WavParse::Ok)
            return 0;
        const __int128 bytes = layout.dataBytes;
        const int channels = std::max(1, m_dec->ch_layout.nb_channels);
        __int128 frames;
        if (const int bits = av_get_exact_bits_per_sample(m_dec->codec_id); bits > 0)
            frames = bytes * 8 / (bits * channels);
        else if (const int64_t perBlock = wavSamplesPerBlock(layout); perBlock > 0)
            frames = (bytes + layout.blockAlign - 1) / layout.blockAlign * perBlock;
        else if (m_dec->block_align > 0 && m_dec->frame_size > 0 && !framedByOwnHeaders(m_dec->codec_id))
            frames = (bytes + m_dec->block_align - 1) / m_dec->block_align * m_dec->frame_size;
        else
            frames = bytes * m_dec->sample_rate / 125;
        return int64_t(std::min<__int128>(frames, INT64_MAX));
    }

    // Whether a compressed WAV's length is a count rather than an estimate: its "fact" chunk
    // states its frames (they end before the padding of the last block), or its codec spends a
    // fixed number of bits on every sample, so the data chunk's size counts them. Otherwise the
    // library has divided the data by a rate of bytes or bits, which a decode can fall short of.
    bool compressedWavLengthIsCounted() const
    {
        if (m_fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
            return false;
        PositionedFile file;
        WavLayout layout;
        const bool counted = file.open(m_path) && parseWav(file, &layout) == WavParse::Ok && layout.sampleCount > 0;
        return counted || av_get_exact_bits_per_sample(m_dec->codec_id) > 0;
    }

    // The length of a compressed WAV without a sample count ("fact"), where its codec makes it
    // follow from the data: a block codec delivers the same number of samples from every whole
    // block (exact). Sets m_exactLength and the allowance; 0 for every other file,
    // whose figure is the library's.
    int64_t uncountedWavLength()
    {
        PositionedFile file;
        WavLayout layout;
        if (!file.open(m_path) || parseWav(file, &layout) != WavParse::Ok || layout.sampleCount > 0 ||
            av_get_exact_bits_per_sample(m_dec->codec_id) > 0)
            return 0;
        const int64_t block = layout.blockAlign;
        const int64_t samplesPerBlock = wavSamplesPerBlock(layout);
        if (samplesPerBlock <= 0)
            return 0;
        m_exactLength = true;
        m_info.estimateSlackPercent = 0;
        return layout.dataBytes / block * samplesPerBlock;
    }

    bool configureConverter(int format, int channels, int rate, QString* detail)
    {
        m_convFormat = format;
        m_convChannels = channels;
        m_convRate = rate;
        return m_converter.configure(format, channels, rate, m_out, detail);
    }

    // 1 when something was produced or more may come, 0 at the end, -1 on error.
    int decodeMore(QString* error)
    {
        QString detail;
        for (;;) {
            if (m_decoderDrained) {
                if (m_flushed)
                    return 0;
                // Damaged blocks at the end of a file that held sound are its silence.
                if (m_soundBlocks && !takeLostBlocks(&detail))
                    return decodeFailure(error, detail);
                m_flushed = true;
                if (!m_converter.flush(m_pending, &detail))
                    return decodeFailure(error, detail);
                return m_pending.empty() ? 0 : 1;
            }
            int rc = avcodec_receive_frame(m_dec, m_frame);
            if (rc == 0) {
                m_badPackets = 0;
                const bool ok = takeFrame(&detail);
                av_frame_unref(m_frame);
                if (!ok)
                    return decodeFailure(error, detail);
                if (!m_pending.empty())
                    return 1;
                continue;
            }
            if (rc == AVERROR_EOF) {
                m_decoderDrained = true;
                continue;
            }
            if (rc != AVERROR(EAGAIN) && m_blockBytes > 0 && !m_eofSent) {
                if (!loseBlock(&detail))
                    return decodeFailure(error, detail);
                continue;
            }
            // A decoder may take a packet it cannot decode and refuse it only when its frame is
            // asked for (a PCM packet of less than one frame: the stray byte of an odd-sized AIFF
            // sound chunk). That packet is gone then, as one refused when it was sent is.
            if (rc != AVERROR(EAGAIN) && !m_eofSent) {
                if (!loseBadPacket())
                    return decodeFailure(error, avErrorText(rc));
                continue;
            }
            if (rc != AVERROR(EAGAIN))
                return decodeFailure(error, avErrorText(rc));
            if (m_eofSent)
                return decodeFailure(error, avErrorText(rc));
            if (m_blockPos < m_blocks.size()) {
                if (!sendNextBlock(&detail))
                    return decodeFailure(error, detail);
                continue;
            }
            if (m_packetBudget == 0)
                return 0;
            rc = av_read_frame(m_fmt, m_pkt);
            if (rc < 0) {
                if (rc != AVERROR_EOF && m_fmt->pb && m_fmt->pb->error)
                    return decodeFailure(error, avErrorText(rc));
                avcodec_send_packet(m_dec, nullptr);
                m_eofSent = true;
                continue;
            }
            if (m_pkt->stream_index != m_stream) {
                av_packet_unref(m_pkt);
                continue;
            }
            if (m_packetBudget > 0)
                --m_packetBudget;
            if (m_blockBytes > 0) {
                m_blocks.assign(m_pkt->data, m_pkt->data + m_pkt->size);
                m_blockPos = 0;
                av_packet_unref(m_pkt);
                continue;
            }
            rc = avcodec_send_packet(m_dec, m_pkt);
            av_packet_unref(m_pkt);
            if (rc < 0 && rc != AVERROR(EAGAIN) && !loseBadPacket())
                return decodeFailure(error, avErrorText(rc));
        }
    }

    // A damaged packet costs its samples, not the file, unless damage is all there is: false once
    // more than kMaxBadPackets packets the decoder refused came without a sample between them.
    bool loseBadPacket()
    {
        return ++m_badPackets <= kMaxBadPackets;
    }

    // A WAV of a block codec is decoded one block at a time. A damaged block (a header out of
    // range: a step index or predictor no coder writes; or one the decoder refuses) gives a
    // block of silence: damage costs that block's samples, never the blocks after it in the
    // packet or the file, and the length stays what the blocks state. The silence waits for
    // the next sound block, so a file in which damage is all there is gives nothing.
    void takeBlockLayout()
    {
        PositionedFile file;
        WavLayout layout;
        m_blockBytes = 0;
        if (file.open(m_path) && parseWav(file, &layout) == WavParse::Ok && !layout.bigEndian &&
            (m_blockSamples = wavSamplesPerBlock(layout)) > 0)
            m_blockBytes = layout.blockAlign;
    }

    bool blockHeaderInRange(const uint8_t* block, int bytes) const
    {
        const int channels = m_dec->ch_layout.nb_channels;
        if (m_dec->codec_id == AV_CODEC_ID_ADPCM_IMA_WAV) {
            // Per channel: the first sample (2 bytes), the step index (0 to 88), a reserved 0.
            for (int c = 0; c < channels && 4 * c + 3 < bytes; ++c)
                if (block[4 * c + 2] > 88 || block[4 * c + 3] != 0)
                    return false;
        } else if (m_dec->codec_id == AV_CODEC_ID_ADPCM_MS) {
            // First each channel's predictor (0 to 6).
            for (int c = 0; c < channels && c < bytes; ++c)
                if (block[c] > 6)
                    return false;
        }
        return true;
    }

    bool sendNextBlock(QString* detail)
    {
        const int bytes = int(std::min<size_t>(size_t(m_blockBytes), m_blocks.size() - m_blockPos));
        const uint8_t* block = m_blocks.data() + m_blockPos;
        m_blockPos += size_t(bytes);
        if (!blockHeaderInRange(block, bytes))
            return loseBlock(detail);
        if (!takeLostBlocks(detail))
            return false;
        if (const int rc = av_new_packet(m_pkt, bytes); rc < 0) {
            *detail = avErrorText(rc);
            return false;
        }
        memcpy(m_pkt->data, block, size_t(bytes));
        m_pkt->stream_index = m_stream;
        const int rc = avcodec_send_packet(m_dec, m_pkt);
        av_packet_unref(m_pkt);
        if (rc >= 0 || rc == AVERROR(EAGAIN)) {
            m_badPackets = 0;
            m_soundBlocks = true;
            return true;
        }
        if (loseBlock(detail))
            return true;
        if (detail->isEmpty())
            *detail = avErrorText(rc);
        return false;
    }

    // A damaged block, counted for the silence it gives; false when damage is all there is so
    // far. Once a block decoded, any run of damage after it is that many blocks of silence.
    bool loseBlock(QString* detail)
    {
        m_lostBlockFrames += m_blockSamples;
        if (m_soundBlocks || ++m_badPackets <= kMaxBadPackets)
            return true;
        *detail = QStringLiteral("none of its blocks decodes");
        return false;
    }

    // The silence of the damaged blocks so far, once a sound block came before or after them.
    bool takeLostBlocks(QString* detail)
    {
        if (m_lostBlockFrames == 0)
            return true;
        const int64_t frames = m_lostBlockFrames;
        m_lostBlockFrames = 0;
        av_frame_unref(m_frame);
        m_frame->format = m_convFormat;
        m_frame->sample_rate = m_convRate;
        av_channel_layout_default(&m_frame->ch_layout, m_convChannels);
        m_frame->nb_samples = int(frames);
        if (av_frame_get_buffer(m_frame, 0) < 0) {
            *detail = QStringLiteral("out of memory");
            return false;
        }
        av_samples_set_silence(m_frame->extended_data, 0, m_frame->nb_samples, m_convChannels,
                               AVSampleFormat(m_convFormat));
        const bool ok = takeFrame(detail);
        av_frame_unref(m_frame);
        return ok;
    }

    bool takeFrame(QString* detail)
    {
        const int channels = m_frame->ch_layout.nb_channels;
        if (m_frame->format != m_convFormat || channels != m_convChannels || m_frame->sample_rate != m_convRate) {
            if (!m_converter.flush(m_pending, detail) ||
                !configureConverter(m_frame->format, channels, m_frame->sample_rate, detail))
                return false;
        }
        const DeliveredPart part = cutDecodedBlock(m_frame->nb_samples, m_exactLength ? std::optional(m_info.totalFrames) : std::nullopt,
                                                   m_srcPos, m_skip);
        if (part.frames <= 0)
            return true;
        const AVSampleFormat fmt = AVSampleFormat(m_frame->format);
        const bool planar = av_sample_fmt_is_planar(fmt);
        const int step = av_get_bytes_per_sample(fmt) * (planar ? 1 : channels);
        const int planes = planar ? channels : 1;
        std::vector<const uint8_t*> data(static_cast<size_t>(planes));
        for (int i = 0; i < planes; ++i)
            data[size_t(i)] = m_frame->extended_data[i] + part.offset * step;
        return m_converter.convert(data.data(), int(part.frames), m_pending, detail);
    }

    int decodeFailure(QString* error, const QString& detail)
    {
        m_decodeDetail = detail;
        if (error)
            *error = QStringLiteral("Cannot decode the file '%1': %2").arg(fileText(m_path), detail);
        return -1;
    }

    QString m_path;
    DescriptorInput m_input;  // before m_fmt, which reads through it
    AVFormatContext* m_fmt = nullptr;
    AVCodecContext* m_dec = nullptr;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    Container m_container = Container::Other;
    BytePatch m_patch;
    SourceInfo m_info;
    PcmFormat m_out;
    SampleConverter m_converter;
    int m_convFormat = -1, m_convChannels = 0, m_convRate = 0;
    int64_t m_srcPos = 0;  // position of the next decoded frame
    int64_t m_outPos = 0;  // position of the next delivered frame, at the output's rate
    int64_t m_skip = 0;    // source frames still to drop to reach a seek target
    bool m_eofSent = false;
    bool m_decoderDrained = false;
    bool m_flushed = false;
    int m_badPackets = 0;
    int m_packetBudget = -1;     // packets a probe's decode may still read; -1: no bound
    QString m_decodeDetail;      // the decoder's words for the last failure
    QString m_damage;            // the refusal of a file whose structure no decode follows to its end
    bool m_exactLength = false;  // totalFrames is exact: nothing past it is delivered
    int m_blockBytes = 0;        // a block codec's block; 0: packets go to the decoder whole
    int64_t m_blockSamples = 0;  // the samples of one of its blocks
    std::vector<uint8_t> m_blocks;  // the packet whose blocks are being sent, one at a time
    size_t m_blockPos = 0;
    int64_t m_lostBlockFrames = 0;  // the silence of damaged blocks not yet delivered
    bool m_soundBlocks = false;     // a block decoded since the decode began
    std::vector<uint8_t> m_pending;
    size_t m_pendingPos = 0;
};

}  // namespace

std::unique_ptr<AudioReader> openFfmpegReader(const QString& path, QString* error)
{
    auto reader = std::make_unique<FfmpegReader>(path);
    if (!reader->open(error))
        return nullptr;
    return reader;
}

namespace {

// The bytes of a QByteArray as the demuxer's input, to open a demuxer over a file's first bytes.
struct BytesInput {
    const QByteArray& bytes;
    int64_t pos = 0;

    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<BytesInput*>(opaque);
        const int64_t left = self->bytes.size() - self->pos;
        if (left <= 0)
            return AVERROR_EOF;
        const int n = int(std::min<int64_t>(size, left));
        memcpy(buffer, self->bytes.constData() + self->pos, size_t(n));
        self->pos += n;
        return n;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<BytesInput*>(opaque);
        const int64_t size = self->bytes.size();
        if (whence & AVSEEK_SIZE)
            return size;
        const int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? self->pos : (whence & ~AVSEEK_FORCE) == SEEK_END ? size : 0;
        if (base + offset < 0)
            return AVERROR(EINVAL);
        self->pos = base + offset;
        return self->pos;
    }
};

// Whether `format`'s demuxer finds a stream of audio in `head`: a picture's format (png_pipe,
// jpeg_pipe) or another that holds none says nothing of where a file's audio is.
bool demuxerFindsAudio(const AVInputFormat* format, const QByteArray& head)
{
    BytesInput input{head};
    constexpr int kBufferBytes = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBufferBytes, 0, &input, &BytesInput::read, nullptr, &BytesInput::seek)
                             : nullptr;
    AVFormatContext* fmt = io ? avformat_alloc_context() : nullptr;
    bool audio = false;
    if (fmt) {
        fmt->pb = io;
        // On failure the library frees the context.
        if (avformat_open_input(&fmt, "", format, nullptr) >= 0) {
            // Demuxers that meet their streams in the packets (no header) find them here.
            if (fmt->nb_streams == 0)
                avformat_find_stream_info(fmt, nullptr);
            for (unsigned i = 0; i < fmt->nb_streams; ++i)
                audio = audio || fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
            avformat_close_input(&fmt);
        }
    }
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    } else {
        av_free(buffer);
    }
    return audio;
}

}  // namespace

QString containerProbedFrom(const QByteArray& head)
{
    // The probe reads past the bytes it is given, up to its padding, which must be zeros.
    QByteArray padded = head;
    padded.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
    AVProbeData data{};
    data.filename = "";
    data.buf = reinterpret_cast<unsigned char*>(padded.data());
    data.buf_size = int(head.size());
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&data, 1, &score);
    // A score above a name's own weight is the format's structure recognised; below it, a guess.
    if (!format || score <= AVPROBE_SCORE_EXTENSION || qstrcmp(format->name, "mp3") == 0 ||
        !demuxerFindsAudio(format, head))
        return {};
    return QString::fromLatin1(format->name);
}

bool probeFfmpegSource(const QString& path, SourceInfo* info, QString* error)
{
    FfmpegReader reader(path);
    if (!reader.open(error))
        return false;
    // A header can be sound over audio that is not: such a file is refused here, where it is
    // added, not by the job that reaches it.
    if (const QString undecodable = reader.firstAudioError(); !undecodable.isEmpty()) {
        if (error)
            *error = undecodable;
        return false;
    }
    *info = reader.info();
    return true;
}

}  // namespace engine
