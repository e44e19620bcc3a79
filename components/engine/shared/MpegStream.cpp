// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/shared/MpegStream.h"

#include "components/engine/shared/ApeTag.h"
#include "components/engine/codecs/CodecReaders.h"
#include "components/engine/shared/PositionedFile.h"
#include "components/engine/shared/WavChunks.h"
#include "id3/Id3v2LeadingTags.h"
#include "foundation/ControlCharacters.h"
#include "foundation/MpegFrameHeader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine {

namespace {

// Frames of another rate or channels in a row that are still taken for damage.
constexpr int64_t kStrayFrames = 2;
// Where a VBRI info frame keeps its name: after the frame's header and 32 bytes.
constexpr int64_t kVbriOffset = 4 + 32;

// Whether the frame at `at` is another encoder's info frame (VBRI), which the library decodes
// as a frame of silence instead of passing over it.
bool isVbriFrame(const RangeInput& input, int64_t at)
{
    return input.bytesAt(at + kVbriOffset, 4) == "VBRI";
}

// The info frame's byte count (what its encoder wrote of the stream, counted from the info
// frame's header), found in the bytes before the first frame of audio; -1 when it gives none,
// or no count of frames beside it, without which the library's length is an estimate. A stream
// shorter than that is a file cut short.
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
    if ((flags & 3) != 3)
        return -1;
    const qsizetype bytesAt = tag + 12;
    // The frame's header is the last frame sync before the tag (side information is zeros).
    qsizetype header = tag - 4;
    while (header >= 0 && !mpeg::HasSyncWord(reinterpret_cast<const uint8_t*>(head.constData()) + header))
        --header;
    return header < 0 ? -1 : from + header + int64_t(word(bytesAt));
}
// Whether a file of its own starts at `at`, where the frames an info frame counts end: an ID3v2
// tag, or a frame holding another info frame (two tagged files joined end to end), rather than
// frames of audio of another stream.
bool fileWithItsOwnInfoFrameAt(const RangeInput& input, int64_t at)
{
    if (at < 0)
        return true;
    constexpr int64_t kInfoTagReach = 4 + 2 + 32 + 4;  // header, CRC, the largest side information, the tag
    const QByteArray head = input.bytesAt(at, kInfoTagReach);
    return head.startsWith("ID3") || head.indexOf("Xing", 4) >= 0 || head.indexOf("Info", 4) >= 0 ||
           isVbriFrame(input, at);
}
// Whether a tag starts the file or ends it (an ID3v1 record, an APEv2 tag, an appended ID3v2
// tag): only then are an MP3 file's tags read.
bool hasMpegTags(const PositionedFile& file, int64_t apeTag)
{
    char head[3] = {};
    char tail[128] = {};
    const int64_t size = file.size();
    return (file.readAt(0, head, 3) == 3 && memcmp(head, "ID3", 3) == 0) ||
           (size >= 128 && file.readAt(size - 128, tail, 128) == 128 &&
            (memcmp(tail, "TAG", 3) == 0 || memcmp(tail + 128 - 10, "3DI", 3) == 0)) ||
           apeTag >= 0;
}

}  // namespace

// A WAV's data chunk when its format is MPEG audio, else the whole file up to an APEv2 tag at its
// end, unless it is a WAV of another codec or starts as another container whose bytes may happen
// to hold frame headers: range {0, 0} for no look at all. One open of the file.
MpegSource mpegSourceOf(const QString& path)
{
    PositionedFile file;
    if (!file.open(path) || file.isFolder())
        return MpegSource{MpegRange{0, 0}, {}, false};
    return mpegSourceOf(file);
}

MpegSource mpegSourceOf(PositionedFile& file)
{
    MpegSource source;
    source.range = {0, 0};
    WavLayout layout;
    if (const WavParse parsed = parseWav(file, &layout); parsed != WavParse::NotWav) {
        if (parsed == WavParse::Ok && layout.isMpeg()) {
            source.range = MpegRange{layout.dataOffset, layout.dataBytes, true, layout.sampleCount};
            source.wavTags = layout.tags;
        }
        return source;
    }
    // An MP3 in RIFF's RMP3 form: the data chunk's bytes are the stream, frames, info frame and
    // tags as in a file of its own.
    if (parseWav(file, &layout, RiffForm::Rmp3) == WavParse::Ok) {
        source.range = MpegRange{layout.dataOffset, layout.dataBytes};
        source.wavTags = layout.tags;
        return source;
    }
    char head[12] = {};
    if (file.readAt(0, head, 12) < 12) {
        source.range = {};
        return source;
    }
    for (const char* magic : {"OggS", "fLaC", "RIFF", "RF64", "BW64", "FORM", "MAC ", "wvpk", "TTA1", "MPCK", ".snd",
                              "#!AM", "MThd", "caff", "\x30\x26\xb2\x75", "\x1a\x45\xdf\xa3", "\x00\x00\x01\xba",
                              "FLV\x01"})
        if (memcmp(head, magic, 4) == 0)
            return source;
    if (memcmp(head + 4, "ftyp", 4) == 0)
        return source;
    const int64_t apeTag = apeTagStart(file);
    source.range = MpegRange{0, apeTag};
    source.tagged = hasMpegTags(file, apeTag);
    return source;
}

namespace {

// How far the library looks past bytes that are no frame for frames that follow each other again.
constexpr long kResyncBytes = 64 * 1024;

void initMpegLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// Making a handle allocates and zeroes its buffers and takes its output formats one rate at a
// time, again for each of the thousands of files an adding pass looks at. So each thread keeps
// the handles it has finished with, a few of each kind, and opens the next stream on one of
// them: opening a stream resets all the library knew of the last and keeps the handle's settings.
class SpareMpegHandles {
public:
    SpareMpegHandles() = default;
    SpareMpegHandles(const SpareMpegHandles&) = delete;
    SpareMpegHandles& operator=(const SpareMpegHandles&) = delete;
    ~SpareMpegHandles()
    {
        for (const Spare& spare : m_spares)
            mpg123_delete(spare.handle);
    }

    mpg123_handle* take(long kind)
    {
        const auto it = std::find_if(m_spares.begin(), m_spares.end(), [&](const Spare& s) { return s.kind == kind; });
        if (it == m_spares.end())
            return nullptr;
        mpg123_handle* handle = it->handle;
        m_spares.erase(it);
        return handle;
    }

    void keep(mpg123_handle* handle, long kind)
    {
        if (m_spares.size() < kMost)
            m_spares.push_back({kind, handle});
        else
            mpg123_delete(handle);
    }

private:
    struct Spare {
        long kind;
        mpg123_handle* handle;
    };
    // A join reads one source while it probes the next; a WAV's stream is of a third kind.
    static constexpr size_t kMost = 4;
    std::vector<Spare> m_spares;
};

thread_local SpareMpegHandles t_spareHandles;

mpg123_handle* newMpegHandle(long kind)
{
    initMpegLibrary();
    int rc = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &rc);
    if (!h)
        return nullptr;
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2 | kind, 0);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    // Damage (a block a copy zeroed or lost, the zeros after a cut frame) is passed over to
    // where frames follow each other again.
    mpg123_param(h, MPG123_RESYNC_LIMIT, kResyncBytes, 0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(h, &RangeInput::read, &RangeInput::seek, nullptr) != MPG123_OK) {
        mpg123_delete(h);
        return nullptr;
    }
    return h;
}

// A handle that decodes 16-bit output at a stream's own rate and channels, with the library's
// own resynchronisation past bytes that are no frame, and `kind` (the flags that differ between
// streams: gapless cut, info frame ignored) set; null when out of memory. Reads through a
// RangeInput. Given back, open or not, with giveBackMpegHandle.
mpg123_handle* takeMpegHandle(long kind)
{
    mpg123_handle* spare = t_spareHandles.take(kind);
    return spare ? spare : newMpegHandle(kind);
}

void giveBackMpegHandle(mpg123_handle* h, long kind)
{
    // Its stream is closed, and all the library knows of it reset, when the next is opened.
    t_spareHandles.keep(h, kind);
}

}  // namespace

void MpegHandle::close()
{
    if (m_h)
        giveBackMpegHandle(m_h, m_kind);
    m_h = nullptr;
    m_input.close();
}

MpegOpen MpegHandle::open(const QString& path, const MpegRange& range, QString* error, bool gapless,
                          const PositionedFile* held)
{
    close();
    if (!m_input.open(path, range, error, held))
        return MpegOpen::Refused;
    // A WAV's frames are all audio, as its fact chunk counts them: a frame with an encoder's
    // info is decoded as the frame it is.
    m_kind = range.wav ? MPG123_IGNORE_INFOFRAME : gapless ? MPG123_GAPLESS : 0;
    m_h = takeMpegHandle(m_kind);
    if (!m_h) {
        if (error)
            *error = QStringLiteral("Cannot read the file '%1': out of memory.").arg(fileText(path));
        return MpegOpen::Refused;
    }
    return openStream() && takeTheFirstFrame(range) ? MpegOpen::Opened : MpegOpen::NotMpeg;
}

bool MpegHandle::openStream()
{
    long rate = 0;
    int encoding = 0;
    if (mpg123_open_handle(m_h, &m_input) != MPG123_OK ||
        mpg123_getformat(m_h, &rate, &m_channels, &encoding) != MPG123_OK || rate <= 0 || m_channels <= 0)
        return false;
    m_rate = int(rate);
    return true;
}

// The library takes a frame for the stream's start only when another follows it, so bytes that
// are no frame right after the first (a copy's damage) make it pass over that frame: the info
// frame with the encoder's delay and padding, or a frame of audio. A frame of the stream's own
// kind that starts the stream (behind its tags), leans on no bytes before it and decodes, and
// is followed by nothing but bytes that hold no frame header of that kind up to where the
// library starts, is that first frame: those bytes are left out of the stream, and the library
// reads it as the references do. Anything else before the library's start (a tagger's leftover
// frames, an info frame further on) is read as the library reads it.
bool MpegHandle::takeTheFirstFrame(const MpegRange& range)
{
    const int64_t start =
        range.wav ? 0 : id3v2::ReadLeadingTags([&](int64_t at, int64_t count) { return m_input.bytesAt(at, count); }).end;
    m_audioStart = start;
    const int64_t libraryStart = mpg123_framepos(m_h);
    m_framesFromTheStart = libraryStart <= start;
    if (libraryStart <= start || libraryStart - start > kResyncBytes)
        return true;
    const int64_t span = libraryStart - start;
    const QByteArray bytes = m_input.bytesAt(start, span + 4);
    if (bytes.size() < span + 4)
        return true;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto first = mpeg::ParseFrameHeader(b);
    const auto library = mpeg::ParseFrameHeader(b + span);
    // An info frame starts its stream: the library passes over its own kind, not a VBRI one.
    if (!first || !library || first->sameBits != library->sameBits || first->length <= 0 || first->length >= span ||
        isVbriFrame(m_input, libraryStart))
        return true;
    for (int64_t at = first->length; at < span; ++at)
        if (const auto header = mpeg::ParseFrameHeader(b + at); header && header->sameBits == first->sameBits)
            return true;
    // Layer III's first side-information bits point back into the bit reservoir: 0 in a first frame.
    const int side = 4 + (b[1] & 1 ? 0 : 2);
    const bool leansBack = first->layer == 3 && (b[side] != 0 || (first->mpeg1 && (b[side + 1] & 0x80)));
    const uint32_t word = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    if (leansBack || !frameDecodes(word, b + 4, size_t(first->length - 4)))
        return true;
    m_input.leaveOut(start + first->length, span - first->length);
    if (openStream()) {
        m_framesFromTheStart = true;
        return true;
    }
    // Without those bytes the library finds no stream: read it as the library found it.
    m_input.leaveOut(0, 0);
    return openStream();
}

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
    return mpg123_framedata(h, &header, &body, &bodyBytes) != MPG123_OK || frameDecodes(uint32_t(header), body, bodyBytes);
}

bool frameDecodes(uint32_t header, const unsigned char* body, size_t bodyBytes)
{
    if (((header >> 17) & 3) != 1)
        return true;  // not layer III: no side information to look at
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
bool endsFramesOfWav(const MpegRange& range, mpg123_handle* h)
{
    return range.wav && mpg123_errcode(h) == MPG123_RESYNC_FAIL;
}

namespace {

// The decoder's own delay as the library knows it: Layer III's 529 samples; Layers I and II
// have none.
int decoderDelayOf(const MpegHandle& handle)
{
    return int(std::max(0L, handle.state(MPG123_DEC_DELAY)));
}

// Whether `frames` frames of the first frame's bitrate fill `bytes` (each frame of a constant
// bitrate is that size, or one slot more where it is padded). A count smaller than the frames
// the bytes hold (rewritten, or a stream appended without a new info frame), an estimate where
// the info frame counts nothing, and a variable bitrate fail: the walk over the frames decides.
bool framesOfOneSizeFill(const MpegHandle& handle, int64_t frames, int64_t bytes)
{
    mpg123_frameinfo2 frame{};
    if (frames <= 0 || mpg123_info2(handle.get(), &frame) != MPG123_OK || frame.bitrate <= 0 || frame.rate <= 0)
        return false;
    const int64_t perSecond = int64_t(frame.bitrate) * 1000;
    const int64_t slot = frame.layer == 1 ? 4 : 1;
    const int64_t size = frame.layer == 1                  ? perSecond * 12 / frame.rate * 4
                         : frame.layer == 3 && frame.version != MPG123_1_0 ? perSecond * 72 / frame.rate
                                                                          : perSecond * 144 / frame.rate;
    return size > 0 && frames * size <= bytes && bytes <= frames * (size + slot);
}

// An Info frame whose byte count ends where the stream does (before an ID3v1 record) counts
// frames that are all there: the library's length, its cuts made (an encoder's delay and padding
// from a LAME tag, the decoder's delay without one), stands without a walk over them.
bool describeFromTheInfoFrameAlone(const MpegRange& range, MpegHandle& handle, MpegFacts* facts)
{
    mpg123_handle* h = handle.get();
    const int64_t infoLength = mpg123_length(h);
    if (range.wav || infoLength <= 0 || mpg123_framelength(h) <= 0)
        return false;
    const int64_t firstAudioFrame = mpg123_framepos(h);
    const int64_t end = infoFrameEnd(handle, firstAudioFrame);
    const int64_t size = handle.input().size();
    if (end <= 0 || !(end == size || (end == size - 128 && handle.input().bytesAt(end, 3) == "TAG")))
        return false;
    if (!framesOfOneSizeFill(handle, mpg123_framelength(h), end - firstAudioFrame))
        return false;
    facts->samples = infoLength;
    facts->bitrate = int(std::min<int64_t>(INT32_MAX, (end - firstAudioFrame) * 8 * handle.rate() / infoLength));
    return true;
}

// What one walk over the frame headers found.
struct FrameWalk {
    int64_t frames = 0;
    // What the library decodes of them: each frame's own samples (1,152, 576 or 384 by its layer
    // and version), summed, since streams of other layers may follow each other in one file.
    int64_t samples = 0;
    // A frame of another rate or channels among damage (a sync word and a header in random
    // bytes) is passed over, as the decode drops its samples.
    int64_t foreignSamples = 0;
    // The samples of the frames after those an info frame counts (another stream's).
    int64_t samplesBeyondTheCount = 0;
    // A WAV's frames: the first one's bitrate, and whether every frame has it.
    long firstBitrate = -1;
    bool constantRate = true;
};

// Walks the frames after the first, which was read when the stream was opened: the refusal of
// the stream, or empty with what the walk found.
QString walkFrames(const QString& path, const MpegRange& range, MpegHandle& handle, FrameWalk* walk)
{
    mpg123_handle* h = handle.get();
    const int spf = mpg123_spf(h);
    const int64_t counted = mpg123_framelength(h);
    int64_t foreignRun = 0;
    DecodableFrames decodable;
    decodable.take(h);
    walk->samples = mpg123_spf(h);
    int rc;
    while ((rc = mpg123_framebyframe_next(h)) == MPG123_OK || rc == MPG123_NEW_FORMAT) {
        decodable.take(h);
        walk->samples += mpg123_spf(h);
        // The library numbers the info frame among the frames it counts.
        walk->samplesBeyondTheCount += counted > 0 && mpg123_tellframe(h) >= counted ? mpg123_spf(h) : 0;
        if (range.wav) {
            mpg123_frameinfo2 frame{};
            mpg123_info2(h, &frame);
            walk->firstBitrate = walk->firstBitrate < 0 ? frame.bitrate : walk->firstBitrate;
            walk->constantRate = walk->constantRate && frame.vbr == MPG123_CBR && frame.bitrate == walk->firstBitrate;
        }
        // A run of frames of another rate or channels is another stream.
        const bool foreign = !handle.hasItsFormat();
        foreignRun = foreign ? foreignRun + 1 : 0;
        walk->foreignSamples += foreign ? mpg123_spf(h) : 0;
        if (foreignRun > kStrayFrames)
            return QStringLiteral("The file '%1' changes its sample rate or channels midway.").arg(fileText(path));
    }
    if (!decodable.isAudio(spf))
        return decodable.refusal(path, handle.rate());
    if (rc != MPG123_DONE && !endsFramesOfWav(range, h))
        return QStringLiteral("Cannot read the file '%1': %2").arg(fileText(path), QString::fromUtf8(mpg123_strerror(h)));
    walk->frames = mpg123_tellframe(h);
    return {};
}

// A WAV's frames are its samples as stored, the decoder's delay among them, up to the fact
// chunk's count.
QString describeWavStream(const QString& path, const MpegRange& range, const MpegHandle& handle, const FrameWalk& walk,
                          MpegFacts* facts)
{
    const int64_t held = walk.samples - walk.foreignSamples;
    if (range.statedSamples > held)
        return QStringLiteral("The file '%1' is truncated: its fact chunk counts %2 samples and its audio holds %3.")
            .arg(fileText(path))
            .arg(range.statedSamples)
            .arg(held);
    facts->samples = range.statedSamples > 0 ? range.statedSamples : held;
    constexpr int64_t kConstantRateSlackFrames = 3;
    const int64_t claimed = walk.firstBitrate > 0 ? int64_t((__int128)handle.input().size() * 8 * handle.rate() /
                                                            (int64_t(walk.firstBitrate) * 1000))
                                                  : 0;
    if (range.statedSamples == 0 && walk.constantRate && claimed - held > kConstantRateSlackFrames * mpg123_spf(handle.get())) {
        facts->samples = claimed;
        facts->slackFrames = kConstantRateSlackFrames * mpg123_spf(handle.get());
    }
    return {};
}

// What the library knows of the stream once it has opened it, before a walk takes it to the end.
struct StreamStart {
    int64_t infoFrames = 0;       // the info frame's count, or the library's estimate without one
    int64_t firstAudioFrame = 0;  // where the library starts, past an info frame it reads
    long encoderDelay = -1;       // a LAME tag's, -1 without one
    long encoderPadding = -1;
    // The decoder's delay of the stream's first frame: a walk leaves the library at the last
    // frame, whose layer a stream joined from two files need not share.
    int decoderDelay = 0;
    int firstFrameSamples = 0;
    int64_t countedLength = 0;  // what the library decodes of the frames counted, its cuts made
};

StreamStart streamStartOf(const MpegHandle& handle)
{
    return {mpg123_framelength(handle.get()), mpg123_framepos(handle.get()), handle.state(MPG123_ENC_DELAY),
            handle.state(MPG123_ENC_PADDING), decoderDelayOf(handle), mpg123_spf(handle.get()),
            mpg123_length(handle.get())};
}

// Whether the library's decode cuts the start of the stream (an encoder's and the decoder's delay,
// which it cuts where an info frame counts the stream's frames, with a LAME tag or without): it
// makes less of the first frame, read when the stream was opened, than the frame's samples.
bool libraryCutsTheStart(const MpegHandle& handle)
{
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    return mpg123_framebyframe_decode(handle.get(), &frame, &audio, &bytes) == MPG123_OK &&
           int64_t(bytes) < int64_t(mpg123_spf(handle.get())) * 2 * handle.channels();
}

// A stream the library cuts nothing of, as it has no info frame that counts its frames: the
// decoder's delay goes (Layer III's; Layers I and II have none), the frames' samples stay. The
// library decodes another encoder's info frame (VBRI) as a frame of silence: it goes too.
void describeUncountedStream(const MpegHandle& handle, const FrameWalk& walk, const StreamStart& start, MpegFacts* facts)
{
    const bool vbri = isVbriFrame(handle.input(), start.firstAudioFrame);
    facts->startSkip = start.decoderDelay + (vbri ? start.firstFrameSamples : 0);
    facts->samples = std::max<int64_t>(0, walk.samples - facts->startSkip);
}

// A stream whose info frame counts its frames, which the library cuts: the encoder's delay and
// padding of a LAME tag, the decoder's delay without one. The refusal of the stream, or empty
// with its facts.
QString describeCountedStream(const QString& path, MpegHandle& handle, const FrameWalk& walk, const StreamStart& start,
                              MpegFacts* facts)
{
    mpg123_handle* h = handle.get();
    const int64_t end = infoFrameEnd(handle, start.firstAudioFrame);
    if (walk.frames < start.infoFrames) {
        // Cut short, or a frame lost to damage: either way audio the Info frame counts is gone.
        // Cut short only when the file holds fewer bytes than counted, those left out of the
        // stream among them: a frame zeroed after the info frame is still the file's.
        const bool truncated = end < 0 || end > handle.input().bytesInFile();
        return QStringLiteral("The file '%1' %2: its info frame counts %3 frames and the file holds %4.")
            .arg(fileText(path), truncated ? QStringLiteral("is truncated") : QStringLiteral("holds less audio than it claims"))
            .arg(start.infoFrames)
            .arg(walk.frames);
    }
    if (walk.frames > start.infoFrames && !fileWithItsOwnInfoFrameAt(handle.input(), end)) {
        // Another stream follows the frames counted, without an info frame of its own: the
        // delay and padding are those frames' alone, which the library cuts where its count
        // ends, and the frames after it are decoded whole.
        facts->samples = std::max<int64_t>(0, start.countedLength) + walk.samplesBeyondTheCount;
    } else if (walk.frames > start.infoFrames || handle.state(MPG123_FRANKENSTEIN) > 0) {
        // Streams joined end to end, each with its info frame: the first one's delay and the
        // last one's padding go, as the LAME decoder cuts them; the padding between stays. A
        // LAME tag's padding counts the decoder's delay in; without the tag that delay is all
        // there is to cut.
        const bool lameTag = start.encoderDelay >= 0;
        const int decoderDelay = start.decoderDelay;
        facts->uncut = true;
        facts->startSkip = int(std::max(0L, start.encoderDelay)) + decoderDelay;
        const int64_t cut = lameTag ? start.encoderDelay + std::max(0L, start.encoderPadding) : decoderDelay;
        facts->samples = std::max<int64_t>(0, walk.samples - cut);
    } else {
        // Now that the walk has counted the frames, the library's length is what its decode
        // gives, its cuts made.
        facts->samples = std::max<int64_t>(0, mpg123_length(h));
    }
    return {};
}

// Whether the bytes are another format's although the library found frames in them: where its
// frames do not run from the audio's start, a sync word and a header in another format's data
// (a Musepack file's) may be all it found, and libavformat's probe says what the file is.
bool isAnotherFormat(const MpegRange& range, const MpegHandle& handle)
{
    if (range.wav || handle.framesRunFromTheStart())
        return false;
    return !containerProbedFrom(handle.input().bytesAt(handle.audioStart(), kResyncBytes)).isEmpty();
}

// The refusal of the stream, or empty with its facts.
QString describeStream(const QString& path, const MpegRange& range, MpegHandle& handle, MpegFacts* facts)
{
    mpg123_handle* h = handle.get();
    const StreamStart start = streamStartOf(handle);
    facts->rate = handle.rate();
    facts->channels = handle.channels();
    if (describeFromTheInfoFrameAlone(range, handle, facts))
        return {};
    const bool libraryCuts = !range.wav && libraryCutsTheStart(handle);
    FrameWalk walk;
    if (const QString refusal = walkFrames(path, range, handle, &walk); !refusal.isEmpty())
        return refusal;
    mpg123_frameinfo2 frameInfo{};
    mpg123_info2(h, &frameInfo);
    facts->bitrate = walk.frames > 0 ? int(std::min<int64_t>(INT32_MAX, handle.input().size() * 8 * handle.rate() /
                                                                           std::max<int64_t>(1, walk.samples)))
                                     : int(frameInfo.bitrate) * 1000;
    if (range.wav)
        return describeWavStream(path, range, handle, walk, facts);
    if (!libraryCuts) {
        describeUncountedStream(handle, walk, start, facts);
    } else if (const QString refusal = describeCountedStream(path, handle, walk, start, facts); !refusal.isEmpty()) {
        return refusal;
    }
    // The library counts the stray frames' samples in its cuts; the decode drops them.
    facts->samples = std::max<int64_t>(0, facts->samples - walk.foreignSamples);
    return {};
}

}  // namespace

MpegOpen walkStream(const QString& path, const MpegRange& range, MpegFacts* facts, QString* error,
                    const PositionedFile* held)
{
    if (range.bytes == 0)
        return MpegOpen::NotMpeg;
    MpegHandle handle;
    const MpegOpen state = handle.open(path, range, error, true, held);
    if (state != MpegOpen::Opened)
        return state;
    if (isAnotherFormat(range, handle))
        return MpegOpen::NotMpeg;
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

MpegOpen probeMpegSource(const QString& path, SourceInfo* info, QString* error, PositionedFile* held)
{
    const MpegSource source = held ? mpegSourceOf(*held) : mpegSourceOf(path);
    MpegFacts facts;
    const MpegOpen state = walkStream(path, source.range, &facts, error, held);
    if (state != MpegOpen::Opened)
        return state;
    *info = sourceInfoOf(facts);
    FileTags tags = mpegSourceTags(path, source, held);
    info->tags = std::move(tags.tags);
    info->notes = std::move(tags.notes);
    return MpegOpen::Opened;
}

}  // namespace engine
