// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/MpegReader.h"

#include "components/engine/PendingFrames.h"
#include "components/engine/SampleConverter.h"
#include "components/engine/SourceFile.h"
#include "components/engine/WavFile.h"

#include <mpg123.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace engine {

namespace {

// The decoder's own delay. The library removes it with an encoder's delay and padding when the
// info frame gives them; for a stream without them it delivers it, and it is dropped here, as
// the LAME decoder drops it.
constexpr int kDecoderDelay = 529;
// Zeros given after the end of the bytes: a last frame cut off by the end of the file is then
// decoded for what it holds, as the LAME decoder and FFmpeg decode it, instead of being dropped.
// The largest layer III frame at the highest bitrate and lowest padding.
constexpr int kCutFrameZeros = 2881;
constexpr long kResyncBytes = 64 * 1024;
// Blocks read ahead grow from the first, which holds an info frame and all a probe of it needs,
// to the size a walk or a decode reads in.
constexpr int64_t kFirstReadBlock = 8 * 1024;
constexpr int64_t kReadBlock = 64 * 1024;
// Frames of another rate or channels in a row that are still taken for damage.
constexpr int64_t kStrayFrames = 2;
// Where a VBRI info frame keeps its name: after the frame's header and 32 bytes.
constexpr int64_t kVbriOffset = 4 + 32;


void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// The stream's bytes, read by position from the engine's descriptor (no open by name), so that
// a FIFO put in the file's place is never opened and a WAV's data chunk reads as a stream.
class RangeInput {
public:
    RangeInput() = default;
    RangeInput(const RangeInput&) = delete;
    RangeInput& operator=(const RangeInput&) = delete;
    ~RangeInput() { close(); }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_pos = 0;
        m_block.clear();
        m_blockAt = 0;
        m_blockSize = kFirstReadBlock;
    }

    bool open(const QString& path, const MpegRange& range, QString* error)
    {
        const SourceOpen opened = openSourceFile(path);
        if (opened.fd < 0) {
            if (error)
                *error = sourceOpenErrorText(path, opened);
            return false;
        }
        m_fd = opened.fd;
        m_fileSize = opened.size;
        m_offset = std::clamp<int64_t>(range.offset, 0, m_fileSize);
        m_end = range.bytes < 0 ? m_fileSize : std::min(m_fileSize, m_offset + range.bytes);
        return true;
    }

    int64_t size() const { return m_end - m_offset; }

    // Bytes of the stream at `at` (from its start), fewer at its end.
    QByteArray bytesAt(int64_t at, int64_t count) const
    {
        QByteArray out(qsizetype(std::clamp<int64_t>(std::min(count, size() - at), 0, 1 << 20)), '\0');
        const ssize_t got = out.isEmpty() ? 0 : ::pread(m_fd, out.data(), size_t(out.size()), off_t(m_offset + at));
        out.truncate(got > 0 ? qsizetype(got) : 0);
        return out;
    }

    static mpg123_ssize_t read(void* handle, void* buffer, size_t bytes)
    {
        auto* self = static_cast<RangeInput*>(handle);
        const int64_t left = self->m_end - (self->m_offset + self->m_pos);
        if (left <= 0) {
            // Past the end: zeros that complete a frame the end cut off.
            const int64_t past = self->m_pos - self->size();
            const size_t zeros = size_t(std::clamp<int64_t>(kCutFrameZeros - past, 0, int64_t(bytes)));
            memset(buffer, 0, zeros);
            self->m_pos += int64_t(zeros);
            return mpg123_ssize_t(zeros);
        }
        // The library asks for a frame header, then its body: the bytes come from a block read
        // ahead, not from a system call each.
        if (self->m_pos < self->m_blockAt || self->m_pos >= self->m_blockAt + int64_t(self->m_block.size())) {
            self->m_block.resize(size_t(std::min<int64_t>(self->m_blockSize, left)));
            self->m_blockSize = std::min(kReadBlock, 2 * self->m_blockSize);
            ssize_t got;
            do
                got = ::pread(self->m_fd, self->m_block.data(), self->m_block.size(), off_t(self->m_offset + self->m_pos));
            while (got < 0 && errno == EINTR);
            if (got < 0)
                return -1;
            self->m_block.resize(size_t(got));
            self->m_blockAt = self->m_pos;
            if (got == 0)
                return 0;
        }
        const int64_t from = self->m_pos - self->m_blockAt;
        const size_t n = size_t(std::min<int64_t>(int64_t(bytes), int64_t(self->m_block.size()) - from));
        memcpy(buffer, self->m_block.data() + from, n);
        self->m_pos += int64_t(n);
        return mpg123_ssize_t(n);
    }

    static off_t seek(void* handle, off_t offset, int whence)
    {
        auto* self = static_cast<RangeInput*>(handle);
        const int64_t base = whence == SEEK_CUR ? self->m_pos : whence == SEEK_END ? self->size() : 0;
        const int64_t to = base + int64_t(offset);
        if (to < 0)
            return -1;
        self->m_pos = to;
        return off_t(to);
    }

private:
    int m_fd = -1;
    int64_t m_fileSize = 0;
    int64_t m_offset = 0;
    int64_t m_end = 0;
    int64_t m_pos = 0;  // from m_offset
    std::vector<char> m_block;  // bytes read ahead, from m_blockAt
    int64_t m_blockAt = 0;
    int64_t m_blockSize = kFirstReadBlock;
};

// One decoder on one stream: the library's gapless cut (encoder delay and padding of the info
// frame), its own resynchronisation past bytes that are no frame, 16-bit output at the stream's
// own rate and channels.
class MpegHandle {
public:
    MpegHandle() = default;
    MpegHandle(const MpegHandle&) = delete;
    MpegHandle& operator=(const MpegHandle&) = delete;
    ~MpegHandle() { close(); }

    void close()
    {
        if (m_h)
            mpg123_delete(m_h);
        m_h = nullptr;
        m_input.close();
    }

    // NotMpeg when no stream is found in the bytes. Without `gapless` the library cuts nothing.
    MpegOpen open(const QString& path, const MpegRange& range, QString* error, bool gapless = true)
    {
        initLibrary();
        close();
        if (!m_input.open(path, range, error))
            return MpegOpen::Refused;
        int rc = MPG123_OK;
        m_h = mpg123_new(nullptr, &rc);
        if (!m_h) {
            if (error)
                *error = QStringLiteral("Cannot read the file '%1': out of memory.").arg(fileText(path));
            return MpegOpen::Refused;
        }
        // A WAV's frames are all audio, as its fact chunk counts them: a frame with an encoder's
        // info is decoded as the frame it is.
        mpg123_param(m_h, MPG123_FLAGS,
                     MPG123_QUIET | MPG123_SKIP_ID3V2 |
                         (range.wav ? MPG123_IGNORE_INFOFRAME : gapless ? MPG123_GAPLESS : 0),
                     0);
        mpg123_param(m_h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
        // Damage (a block a copy zeroed or lost, the zeros after a cut frame) is passed over to
        // where frames follow each other again.
        mpg123_param(m_h, MPG123_RESYNC_LIMIT, kResyncBytes, 0);
        mpg123_format_none(m_h);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(m_h, &RangeInput::read, &RangeInput::seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_h, &m_input) != MPG123_OK)
            return MpegOpen::NotMpeg;
        long rate = 0;
        int encoding = 0;
        if (mpg123_getformat(m_h, &rate, &m_channels, &encoding) != MPG123_OK || rate <= 0 || m_channels <= 0)
            return MpegOpen::NotMpeg;
        m_rate = int(rate);
        return MpegOpen::Opened;
    }

    mpg123_handle* get() const { return m_h; }
    const RangeInput& input() const { return m_input; }
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }

    // Whether the frames now decoded have the stream's first rate and channels.
    bool hasItsFormat() const
    {
        mpg123_frameinfo2 frame{};
        return mpg123_info2(m_h, &frame) == MPG123_OK && frame.rate == m_rate &&
               (frame.mode == MPG123_M_MONO ? 1 : 2) == m_channels;
    }

    long state(mpg123_state key) const
    {
        long value = 0;
        double ignored = 0;
        return mpg123_getstate(m_h, key, &value, &ignored) == MPG123_OK ? value : -1;
    }

private:
    RangeInput m_input;  // before m_h, which reads through it
    mpg123_handle* m_h = nullptr;
    int m_rate = 0;
    int m_channels = 0;
};

// Whether the library can decode the frame it has just read (mpg123_framedata). It gives up on
// a layer III frame whose side information no encoder writes, a long block marked as switched
// or Huffman data longer than the frame and its bit reservoir hold, and leaves that frame silent,
// saying so only in the messages MPG123_QUIET keeps quiet: these are its own two checks. Frame
// headers over random bytes pass the library's sync checks and fail these nearly every time.
bool frameDecodes(mpg123_handle* h)
{
    unsigned long header = 0;
    unsigned char* body = nullptr;
    size_t bodyBytes = 0;
    if (mpg123_framedata(h, &header, &body, &bodyBytes) != MPG123_OK || ((header >> 17) & 3) != 1)
        return true;  // no frame waiting, or not layer III: no side information to look at
    const bool mpeg1 = ((header >> 19) & 3) == 3;
    const int channels = ((header >> 6) & 3) == 3 ? 1 : 2;
    const size_t crc = (header >> 16) & 1 ? 0 : 2;
    const size_t sideBytes = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    if (bodyBytes < crc + sideBytes)
        return false;
    const unsigned char* side = body + crc;
    size_t bit = 0;
    auto bits = [&](int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++bit)
            value = value << 1 | ((side[bit / 8] >> (7 - bit % 8)) & 1);
        return value;
    };
    const int64_t reservoir = bits(mpeg1 ? 9 : 8);
    bits(mpeg1 ? (channels == 1 ? 5 : 3) : channels);  // private bits
    if (mpeg1)
        bits(4 * channels);  // scale factor selection
    int64_t huffmanBits = 0;
    for (int granule = 0; granule < (mpeg1 ? 2 : 1); ++granule)
        for (int channel = 0; channel < channels; ++channel) {
            huffmanBits += bits(12);               // part2_3_length
            bits(9 + 8 + (mpeg1 ? 4 : 9));         // big values, global gain, scale factor compression
            if (bits(1)) {                         // window switching
                if (bits(2) == 0)                  // block type
                    return false;
                bits(1 + 2 * 5 + 3 * 3);
            } else {
                bits(3 * 5 + 4 + 3);
            }
            bits(mpeg1 ? 3 : 2);
        }
    return huffmanBits <= (reservoir + int64_t(bodyBytes - crc - sideBytes)) * 8;
}

// Frames read that the library can decode, and ones it cannot. A few undecodable ones are damage
// (or frames a tagger left before the stream) and decode silent, as in every decoder; a stream in
// which they outnumber the others is not audio, however sound its frame headers.
class DecodableFrames {
public:
    // False as soon as the undecodable frames outnumber the others by more than damage does.
    bool take(mpg123_handle* h)
    {
        const int64_t samples = mpg123_spf(h);
        (frameDecodes(h) ? m_decoded : m_undecodable) += samples;
        return m_undecodable - m_decoded <= kDamageRun * samples;
    }

    // Whether all the frames taken are audio: no more of them undecodable than decodable, or
    // no more than a few.
    bool isAudio(int spf) const { return m_undecodable <= m_decoded || m_undecodable <= kTolerated * spf; }

    QString refusal(const QString& path, int rate) const
    {
        return QStringLiteral("The file '%1' holds less audio than it claims: %2 ms of its first %3 ms cannot be decoded.")
            .arg(fileText(path))
            .arg(m_undecodable * 1000 / rate)
            .arg((m_decoded + m_undecodable) * 1000 / rate);
    }

private:
    static constexpr int64_t kTolerated = 2;  // frames
    static constexpr int64_t kDamageRun = 8;  // frames
    int64_t m_decoded = 0;
    int64_t m_undecodable = 0;
};

// The info frame's byte count (what its encoder wrote of the stream, counted from the info
// frame's header), found in the bytes before the first frame of audio; -1 when it gives none.
// A stream shorter than that is a file cut short.
int64_t infoFrameEnd(const MpegHandle& handle, int64_t firstAudioFrame)
{
    constexpr int64_t kLargestFrame = 2881 + 4;
    const int64_t from = std::max<int64_t>(0, firstAudioFrame - kLargestFrame);
    const QByteArray head = handle.input().bytesAt(from, firstAudioFrame - from);
    qsizetype tag = std::max(head.lastIndexOf("Xing"), head.lastIndexOf("Info"));
    if (tag < 0 || tag + 16 > head.size())
        return -1;
    auto word = [&](qsizetype at) {
        return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 |
               uint32_t(uint8_t(head[at + 2])) << 8 | uint32_t(uint8_t(head[at + 3]));
    };
    const uint32_t flags = word(tag + 4);
    if (!(flags & 2))
        return -1;
    const qsizetype bytesAt = tag + 8 + ((flags & 1) ? 4 : 0);
    // The frame's header is the last frame sync before the tag (side information is zeros).
    qsizetype header = tag - 4;
    while (header >= 0 && !(uint8_t(head[header]) == 0xFF && (uint8_t(head[header + 1]) & 0xE0) == 0xE0))
        --header;
    return header < 0 ? -1 : from + header + int64_t(word(bytesAt));
}

// The facts of a stream, from its Info frame or one walk over its frame headers (no decoding): its format, the
// samples a decode delivers, and what the decode drops at its start beyond the library's cut.
struct MpegFacts {
    int rate = 0;
    int channels = 0;
    int64_t samples = 0;
    int startSkip = 0;
    // The decode takes the stream uncut: the library's cuts are the first stream's alone, and
    // its end cut would fall inside streams joined end to end.
    bool uncut = false;
    int bitrate = 0;
    // A WAV without a fact chunk whose frames all have one bitrate claims what its data's size
    // holds at that rate: a walk that ends short of that (damage, zeros) leaves that claim, and
    // the decode is held to it.
    int64_t slackFrames = 0;
};

// The library's word for bytes in which no frame follows: in a WAV's data chunk, the end of its
// frames, as the size of the data states a length of its own.
bool endsFramesOfWav(const MpegRange& range, mpg123_handle* h)
{
    return range.wav && mpg123_errcode(h) == MPG123_RESYNC_FAIL;
}

QString describeStream(const QString& path, const MpegRange& range, MpegHandle& handle, MpegFacts* facts)
{
    mpg123_handle* h = handle.get();
    const long encoderDelay = handle.state(MPG123_ENC_DELAY);
    const long encoderPadding = std::max(0L, handle.state(MPG123_ENC_PADDING));
    const int64_t infoFrames = mpg123_framelength(h);
    const int64_t infoLength = mpg123_length(h);
    const int64_t firstAudioFrame = mpg123_framepos(h);
    const int spf = mpg123_spf(h);
    facts->rate = handle.rate();
    facts->channels = handle.channels();
    // An Info frame whose byte count ends where the stream does (before an ID3v1 record) counts
    // frames that are all there: its length stands without a walk over them.
    if (!range.wav && encoderDelay >= 0 && infoLength > 0) {
        const int64_t end = infoFrameEnd(handle, firstAudioFrame);
        const int64_t size = handle.input().size();
        if (end > 0 && (end == size || (end == size - 128 && handle.input().bytesAt(end, 3) == "TAG"))) {
            facts->samples = infoLength;
            facts->bitrate = int(std::min<int64_t>(INT32_MAX, (end - firstAudioFrame) * 8 * handle.rate() /
                                                                  std::max<int64_t>(1, infoLength)));
            return {};
        }
    }
    // A frame of another rate or channels among damage (a sync word and a header in random
    // bytes) is passed over, as the decode drops its samples; a run of them is another stream.
    int64_t foreignSamples = 0, foreignRun = 0;
    long firstBitrate = -1;
    bool constantRate = true;
    // The first frame was read when the stream was opened; the others as the walk reads them.
    DecodableFrames decodable;
    if (!decodable.take(h))
        return decodable.refusal(path, handle.rate());
    int rc;
    while ((rc = mpg123_framebyframe_next(h)) == MPG123_OK || rc == MPG123_NEW_FORMAT) {
        if (!decodable.take(h))
            return decodable.refusal(path, handle.rate());
        if (range.wav) {
            mpg123_frameinfo2 frame{};
            mpg123_info2(h, &frame);
            firstBitrate = firstBitrate < 0 ? frame.bitrate : firstBitrate;
            constantRate = constantRate && frame.vbr == MPG123_CBR && frame.bitrate == firstBitrate;
        }
        const bool foreign = !handle.hasItsFormat();
        foreignRun = foreign ? foreignRun + 1 : 0;
        foreignSamples += foreign ? mpg123_spf(h) : 0;
        if (foreignRun > kStrayFrames)
            return QStringLiteral("The file '%1' changes its sample rate or channels midway.").arg(fileText(path));
    }
    if (!decodable.isAudio(spf))
        return decodable.refusal(path, handle.rate());
    if (rc != MPG123_DONE && !endsFramesOfWav(range, h))
        return QStringLiteral("Cannot read the file '%1': %2").arg(fileText(path), QString::fromUtf8(mpg123_strerror(h)));
    const int64_t frames = mpg123_tellframe(h);
    mpg123_frameinfo2 frameInfo{};
    mpg123_info2(h, &frameInfo);
    facts->bitrate = frames > 0 ? int(std::min<int64_t>(INT32_MAX, handle.input().size() * 8 * handle.rate() /
                                                                      std::max<int64_t>(1, frames * spf)))
                                : int(frameInfo.bitrate) * 1000;
    if (range.wav) {
        // Every frame's samples, the decoder's delay among them, up to the fact chunk's count.
        const int64_t held = frames * spf - foreignSamples;
        if (range.statedSamples > held)
            return QStringLiteral("The file '%1' is truncated: its fact chunk counts %2 samples and its audio holds %3.")
                .arg(fileText(path))
                .arg(range.statedSamples)
                .arg(held);
        facts->samples = range.statedSamples > 0 ? range.statedSamples : held;
        constexpr int64_t kConstantRateSlackFrames = 3;
        const int64_t claimed = firstBitrate > 0 ? int64_t((__int128)handle.input().size() * 8 * handle.rate() /
                                                           (int64_t(firstBitrate) * 1000))
                                                 : 0;
        if (range.statedSamples == 0 && constantRate && claimed - held > kConstantRateSlackFrames * spf) {
            facts->samples = claimed;
            facts->slackFrames = kConstantRateSlackFrames * spf;
        }
        return {};
    }
    if (encoderDelay < 0) {
        // No gapless information: the decoder's delay goes, the frames' samples stay. The
        // library decodes another encoder's info frame (VBRI) as a frame of silence: it goes too.
        const bool vbri = handle.input().bytesAt(firstAudioFrame + kVbriOffset, 4) == "VBRI";
        facts->startSkip = kDecoderDelay + (vbri ? spf : 0);
        facts->samples = std::max<int64_t>(0, frames * spf - facts->startSkip);
    } else if (frames < infoFrames) {
        // Cut short, or a frame lost to damage: either way audio the Info frame counts is gone.
        const int64_t end = infoFrameEnd(handle, firstAudioFrame);
        const bool truncated = end < 0 || end > handle.input().size();
        return QStringLiteral("The file '%1' %2: its info frame counts %3 frames and the file holds %4.")
            .arg(fileText(path), truncated ? QStringLiteral("is truncated") : QStringLiteral("holds less audio than it claims"))
            .arg(infoFrames)
            .arg(frames);
    } else if (frames > infoFrames || handle.state(MPG123_FRANKENSTEIN) > 0) {
        // Streams joined end to end, each with its info frame: the first one's delay and the
        // last one's padding go, as the LAME decoder cuts them; the padding between stays.
        facts->uncut = true;
        facts->startSkip = int(encoderDelay) + kDecoderDelay;
        facts->samples = std::max<int64_t>(0, frames * spf - encoderDelay - encoderPadding);
    } else {
        facts->samples = std::max<int64_t>(0, infoLength);
    }
    // The library counts the stray frames' samples in its cuts; the decode drops them.
    facts->samples = std::max<int64_t>(0, facts->samples - foreignSamples);
    return {};
}

// Opens the stream and walks it: *state NotMpeg, Refused (with *error) or Opened.
MpegOpen walkStream(const QString& path, const MpegRange& range, MpegFacts* facts, QString* error)
{
    if (range.bytes == 0)
        return MpegOpen::NotMpeg;
    MpegHandle handle;
    const MpegOpen state = handle.open(path, range, error);
    if (state != MpegOpen::Opened)
        return state;
    if (!isReadableChannelCount(handle.channels()) || handle.rate() < kMinSampleRate || handle.rate() > kMaxSampleRate) {
        if (error)
            *error = unsupportedRateText(path, handle.rate());
        return MpegOpen::Refused;
    }
    if (const QString refusal = describeStream(path, range, handle, facts); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return MpegOpen::Refused;
    }
    return MpegOpen::Opened;
}

SourceInfo sourceInfoOf(const MpegFacts& facts)
{
    SourceInfo info;
    info.format = PcmFormat{facts.rate, facts.channels, 16};
    info.codecName = QStringLiteral("mp3");
    info.bitrate = facts.bitrate;
    info.totalFrames = facts.samples;
    info.lengthExact = facts.slackFrames == 0;
    info.estimateSlackFrames = facts.slackFrames;
    info.durationMs = int64_t((__int128)facts.samples * 1000 / facts.rate);
    return info;
}

class MpegReader final : public AudioReader {
public:
    MpegReader(const QString& path, const MpegRange& range, const MpegFacts& facts, const AudioTags& tags)
        : m_path(path), m_range(range), m_facts(facts), m_info(sourceInfoOf(facts)), m_out(m_info.format)
    {
        m_info.tags = tags;
    }

    bool open(QString* error)
    {
        if (m_handle.open(m_path, m_range, error, !m_facts.uncut) != MpegOpen::Opened) {
            if (error && error->isEmpty())
                *error = QStringLiteral("The file '%1' is not an audio file that can be read.").arg(fileText(m_path));
            return false;
        }
        return seekToFrame(0, error) && configure(error);
    }

    const SourceInfo& info() const override { return m_info; }

    bool setOutputFormat(const PcmFormat& format, QString* error) override
    {
        if (!isDeliverable(format)) {
            if (error)
                *error = notDeliverableText(m_path, format);
            return false;
        }
        m_out = format;
        return configure(error) && seekToFrame(0, error);
    }

    bool seekToFrame(int64_t frame, QString* error) override
    {
        const int rate = m_info.format.sampleRate;
        const int64_t target = std::max<int64_t>(
            0, rate == m_out.sampleRate ? frame : int64_t((__int128)frame * rate / m_out.sampleRate));
        m_outPos = frame;
        if (m_decoded && rate == m_out.sampleRate && !m_flushed) {
            // Ahead of what was delivered: decode on and drop up to the target.
            const int bpf = m_out.bytesPerFrame();
            const int64_t pendingFrames = int64_t(m_pending.size() - m_pendingPos) / bpf;
            const int64_t delivered = m_srcPos - pendingFrames;
            if (m_skip == 0 && target >= delivered) {
                if (target <= m_srcPos) {
                    m_pendingPos += size_t((target - delivered) * bpf);
                } else {
                    m_pending.clear();
                    m_pendingPos = 0;
                    m_skip = target - m_srcPos;
                }
                return true;
            }
        }
        // Otherwise from the start with a new decoder: the library's own seeks give other
        // samples than a straight decode after damage, and in the half-size frames of MPEG-2
        // and 2.5, and its decoder keeps its state over a seek back to the start.
        if (m_decoded && m_handle.open(m_path, m_range, error, !m_facts.uncut) != MpegOpen::Opened)
            return false;
        m_decoded = false;
        m_frames = {};
        m_pending.clear();
        m_pendingPos = 0;
        m_flushed = false;
        m_converter.reset();
        m_srcPos = -m_facts.startSkip;
        m_skip = target + m_facts.startSkip;
        return true;
    }

    int64_t read(uint8_t* buffer, int64_t maxFrames, QString* error) override
    {
        // The length is exact: nothing past it is delivered, at the output's rate either.
        const int64_t end = ((__int128)m_info.totalFrames * m_out.sampleRate + m_info.format.sampleRate - 1) /
                            m_info.format.sampleRate;
        maxFrames = std::min(maxFrames, std::max<int64_t>(0, end - m_outPos));
        if (maxFrames == 0)
            return 0;
        const int64_t n = readPendingFrames(m_pending, m_pendingPos, buffer, maxFrames, m_out.bytesPerFrame(),
                                            [&] { return decodeMore(error); });
        if (n > 0)
            m_outPos += n;
        return n;
    }

private:
    bool configure(QString* error)
    {
        QString detail;
        if (m_converter.configure(AV_SAMPLE_FMT_S16, m_info.format.channels, m_info.format.sampleRate, m_out, &detail))
            return true;
        if (error)
            *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
        return false;
    }

    // 1 when something was produced or more may come, 0 at the end, -1 on error.
    int decodeMore(QString* error)
    {
        QString detail;
        for (;;) {
            if (m_flushed)
                return 0;
            // Frame by frame, so that each frame is looked at before it is decoded; the first
            // one was read when the stream was opened.
            mpg123_handle* h = m_handle.get();
            m_decoded = true;
            int rc = mpg123_framedata(h, nullptr, nullptr, nullptr) == MPG123_OK ? MPG123_OK : mpg123_framebyframe_next(h);
            if (rc == MPG123_DONE || (rc == MPG123_ERR && endsFramesOfWav(m_range, h))) {
                if (!m_frames.isAudio(mpg123_spf(h)))
                    return refusal(error);
                // An exact length is what the decode gives, to the sample: a stream that ends
                // short of it (a frame an Info frame counts is gone) holds less than it claims.
                if (m_info.lengthExact && m_srcPos < m_info.totalFrames) {
                    if (error)
                        *error = lessAudioText(m_path, std::max<int64_t>(0, m_srcPos), m_info.totalFrames,
                                               m_info.format.sampleRate);
                    return -1;
                }
                m_flushed = true;
                if (!m_converter.flush(m_pending, &detail))
                    return failure(error, detail);
                return m_pending.empty() ? 0 : 1;
            }
            if (rc == MPG123_NEW_FORMAT)
                continue;
            if (rc != MPG123_OK)
                return failure(error, QString::fromUtf8(mpg123_strerror(h)));
            if (!m_frames.take(h))
                return refusal(error);
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            off_t frameNumber = 0;
            if (mpg123_framebyframe_decode(h, &frameNumber, &audio, &bytes) != MPG123_OK)
                return failure(error, QString::fromUtf8(mpg123_strerror(h)));
            // A stray frame of another rate or channels in damage: its samples are dropped.
            if (!m_handle.hasItsFormat())
                continue;
            int64_t frames = int64_t(bytes) / (2 * m_info.format.channels);
            frames = std::clamp<int64_t>(m_info.totalFrames - m_srcPos, 0, frames);
            int64_t offset = 0;
            m_srcPos += frames;
            if (m_skip > 0) {
                offset = std::min(m_skip, frames);
                m_skip -= offset;
                frames -= offset;
            }
            if (frames <= 0)
                continue;
            const uint8_t* planes[1] = {audio + offset * 2 * m_info.format.channels};
            if (!m_converter.convert(planes, int(frames), m_pending, &detail))
                return failure(error, detail);
            if (!m_pending.empty())
                return 1;
        }
    }

    int refusal(QString* error) const
    {
        if (error)
            *error = m_frames.refusal(m_path, m_info.format.sampleRate);
        return -1;
    }

    int failure(QString* error, const QString& detail)
    {
        if (error)
            *error = QStringLiteral("Cannot decode the file '%1': %2").arg(fileText(m_path), detail);
        return -1;
    }

    QString m_path;
    MpegRange m_range;
    MpegFacts m_facts;
    SourceInfo m_info;
    PcmFormat m_out;
    MpegHandle m_handle;
    SampleConverter m_converter;
    DecodableFrames m_frames;
    int64_t m_srcPos = 0;  // position of the next decoded frame (negative inside the decoder's delay)
    int64_t m_outPos = 0;  // position of the next delivered frame, at the output's rate
    int64_t m_skip = 0;    // source frames still to drop to reach a seek target
    bool m_flushed = false;
    bool m_decoded = false;  // the decoder has been used since it was opened
    std::vector<uint8_t> m_pending;
    size_t m_pendingPos = 0;
};

}  // namespace

std::unique_ptr<AudioReader> openMpegReader(const QString& path, const MpegRange& range, MpegOpen* state,
                                            QString* error, const std::function<AudioTags()>& readTags)
{
    MpegFacts facts;
    *state = walkStream(path, range, &facts, error);
    if (*state != MpegOpen::Opened)
        return nullptr;
    auto reader = std::make_unique<MpegReader>(path, range, facts, readTags());
    if (!reader->open(error)) {
        *state = MpegOpen::Refused;
        return nullptr;
    }
    return reader;
}

MpegOpen probeMpegStream(const QString& path, const MpegRange& range, SourceInfo* info, QString* error)
{
    MpegFacts facts;
    const MpegOpen state = walkStream(path, range, &facts, error);
    if (state == MpegOpen::Opened)
        *info = sourceInfoOf(facts);
    return state;
}

}  // namespace engine
