// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/Mp3Info.h"

#include "foundation/MpegFrameHeader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace engine {

namespace {

// The frame search looks at this much of the file after its ID3v2 tags; the first kInfoSearch
// bytes of it are read at once.
constexpr int64_t kFrameSearch = 65536;
constexpr int64_t kInfoSearch = 16384;
constexpr int64_t kWalkBlock = 1 << 18;
constexpr int64_t kInfoFrameBytes = 2048;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct FrameHeader {
    int length = 0;  // bytes, padding included
    int bitrate = 0;  // kbit/s
    int samples = 0;
    int rate = 0;
};

// Parses a layer III header of a known bit rate; false for anything else.
bool parseHeader(const uint8_t* b, FrameHeader* h)
{
    const std::optional<mpeg::FrameHeader> header = mpeg::ParseFrameHeader(b);
    if (!header || header->layer != 3 || header->bitrate == 0)
        return false;
    h->bitrate = header->bitrate;
    h->samples = header->samples;
    h->rate = header->sampleRate;
    h->length = header->length;
    return true;
}

// The bytes of the ID3v2 tag whose header is at b (footer included); 0 when b holds none.
int64_t id3v2Length(const uint8_t* b)
{
    if (memcmp(b, "ID3", 3) != 0)
        return 0;
    return 10 + ((int64_t(b[6] & 0x7f) << 21) | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f)) +
           ((b[5] & 0x10) ? 10 : 0);
}

// Where the audio starts after any ID3v2 tags (several may follow each other).
int64_t skipId3v2(const PositionedFile& file)
{
    int64_t start = 0;
    for (;;) {
        uint8_t h[10];
        if (file.readAt(start, h, 10) != 10 || memcmp(h, "ID3", 3) != 0)
            return start;
        start += id3v2Length(h);
    }
}

// A tag between frames, where files were joined end to end: the ID3v2 tag a later file starts
// with (its header's version, flags and size are checked: a real one has no bit 7 in its size
// bytes), or an earlier file's ID3v1 record. Its length, when what follows it is a frame of
// the stream (or another such tag); 0 otherwise.
int64_t tagBetweenFrames(const PositionedFile& file, int64_t pos, int64_t end, int depth = 0)
{
    uint8_t h[10];
    if (depth > 4 || file.readAt(pos, h, 10) != 10)
        return 0;
    int64_t length = 0;
    if (memcmp(h, "ID3", 3) == 0 && h[3] >= 2 && h[3] <= 4 && h[4] != 0xff && (h[6] | h[7] | h[8] | h[9]) < 0x80)
        length = id3v2Length(h);
    else if (memcmp(h, "TAG", 3) == 0)
        length = 128;
    if (length == 0 || pos + length + 4 > end)
        return 0;
    uint8_t next[4];
    FrameHeader header;
    if (file.readAt(pos + length, next, 4) != 4)
        return 0;
    if (parseHeader(next, &header))
        return length;
    const int64_t more = tagBetweenFrames(file, pos + length, end, depth + 1);
    return more > 0 ? length + more : 0;
}

// The first offset in block where a frame header is followed by another (or by the block's
// end, which *open then says); -1 when there is none.
int scanFirstFrame(const QByteArray& block, FrameHeader* h, bool* open)
{
    const auto* hb = reinterpret_cast<const uint8_t*>(block.constData());
    const int n = int(block.size());
    FrameHeader next;
    for (int i = 0; i + 4 <= n; ++i) {
        if (!parseHeader(hb + i, h))
            continue;
        if (i + h->length + 4 > n) {
            *open = true;
            return i;
        }
        if (parseHeader(hb + i + h->length, &next)) {
            *open = false;
            return i;
        }
    }
    return -1;
}

// Whether two frame headers belong to one stream: the same MPEG version, layer and sample rate
// (the bitrate and the CRC flag may change from frame to frame).
bool sameStream(const uint8_t* a, const uint8_t* b)
{
    return (a[1] & 0xfe) == (b[1] & 0xfe) && (a[2] & 0x0c) == (b[2] & 0x0c);
}

// The first of two frames of one stream in a row within kFrameSearch bytes from start, or a
// single frame that is all the file holds from start on; head holds the file's bytes from start
// on (maybe fewer than the search covers: the rest is read only when the answer depends on
// them). The frame after a candidate is read from the file where it lies past the search: a
// header near its edge followed by nobody knows what is no stream, or random bytes would pass.
int64_t firstFrame(const PositionedFile& file, int64_t start, const QByteArray& head, FrameHeader* h)
{
    const int64_t size = file.size();
    const int64_t window = std::clamp<int64_t>(size - start, 0, kFrameSearch);
    QByteArray block = head;
    for (int64_t i = 0; i + 4 <= window; ++i) {
        if (i + 4 > block.size()) {
            block = file.readAt(start, window);
            if (i + 4 > block.size())
                return -1;
        }
        const auto* b = reinterpret_cast<const uint8_t*>(block.constData()) + i;
        if (!parseHeader(b, h))
            continue;
        const int64_t next = i + h->length;
        uint8_t n[4];
        const bool inBlock = next + 4 <= block.size();
        if (inBlock)
            memcpy(n, block.constData() + next, 4);
        FrameHeader following;
        if ((inBlock || file.readAt(start + next, n, 4) == 4) && parseHeader(n, &following) && sameStream(b, n))
            return start + i;
        // A stream of one frame: it starts where the audio does and ends with the file (or
        // with its ID3v1 record).
        if (i == 0 && (start + next == size || (start + next + 128 == size && file.readAt(start + next, 3) == "TAG")))
            return start;
    }
    return -1;
}

// Where frames of the stream go on after bytes at `pos` that are no frame and no tag between
// frames: a block a copy lost or zeroed, a glitch in a recording of a broadcast. Decoders pass
// over such bytes to the stream's next frames; so does the walk, to two frames of the stream
// (the one whose header is `stream`) in a row within kFrameSearch bytes. Tags at the end of the
// file are no damage: the stream ends there. -1 where it does not go on.
int64_t resumeAfterDamage(const PositionedFile& file, int64_t pos, int64_t end, const uint8_t* stream)
{
    const QByteArray block = file.readAt(pos, std::min<int64_t>(end - pos, kFrameSearch));
    for (const char* tail : {"ID3", "TAG", "APETAGEX", "LYRICSBEGIN"})
        if (block.startsWith(tail))
            return -1;
    // An APEv2 tag written with its footer alone starts with its first item, not its signature.
    uint8_t footer[32];
    if (end >= 32 && file.readAt(end - 32, footer, 32) == 32 && memcmp(footer, "APETAGEX", 8) == 0) {
        const int64_t size = int64_t(footer[12]) | int64_t(footer[13]) << 8 | int64_t(footer[14]) << 16 |
                             int64_t(footer[15]) << 24;
        const bool header = footer[23] & 0x80;
        if (pos >= end - size - (header ? 32 : 0))
            return -1;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    FrameHeader h, next;
    for (int64_t i = 1; i + 4 <= block.size(); ++i) {
        if (!parseHeader(b + i, &h) || !sameStream(stream, b + i))
            continue;
        uint8_t n[4];
        const int64_t at = pos + i + h.length;
        if (at + 4 <= end && file.readAt(at, n, 4) == 4 && parseHeader(n, &next) && sameStream(stream, n))
            return pos + i;
    }
    return -1;
}

// Calls visit(offset, header) for each frame from `from` on until it returns false, the
// headers stop or the audio ends.
template <typename Visit>
void walkFrames(const PositionedFile& file, int64_t from, int64_t end, Visit visit, bool* tagsBetween = nullptr)
{
    QByteArray buffer;
    int64_t bufferStart = 0;
    FrameHeader h;
    uint8_t stream[4] = {};
    bool streamKnown = false;
    for (int64_t pos = from; pos + 4 <= end;) {
        if (pos < bufferStart || pos + 4 > bufferStart + buffer.size()) {
            buffer = file.readAt(pos, kWalkBlock);
            bufferStart = pos;
            if (buffer.size() < 4)
                return;
        }
        // A frame cut off by the end of the file is no frame: decoders drop it.
        if (!parseHeader(reinterpret_cast<const uint8_t*>(buffer.constData()) + (pos - bufferStart), &h)) {
            // Files joined end to end: the stream goes on after the next file's tag.
            const int64_t tag = tagBetweenFrames(file, pos, end);
            if (tag > 0) {
                if (tagsBetween)
                    *tagsBetween = true;
                pos += tag;
                continue;
            }
            const int64_t resumed = streamKnown ? resumeAfterDamage(file, pos, end, stream) : -1;
            if (resumed < 0)
                return;
            pos = resumed;
            continue;
        }
        if (pos + h.length > end || !visit(pos, h))
            return;
        if (!streamKnown) {
            memcpy(stream, buffer.constData() + (pos - bufferStart), 4);
            streamKnown = true;
        }
        pos += h.length;
    }
}

bool parseLengthInfo(const QByteArray& block, Mp3LengthInfo* info);

// How many frames run on from `first` (counted up to `limit` bytes past it: a run that long is
// a stream), and where they stop (`end` when they reach it, or pass the limit). Header by
// header, from the bytes read at the start for nearly every file.
int64_t runOfFrames(const PositionedFile& file, int64_t first, int64_t end, int64_t limit, int64_t* stop)
{
    int64_t frames = 0;
    for (int64_t pos = first;;) {
        uint8_t b[4];
        FrameHeader h;
        if (pos - first > limit || pos + 4 > end) {
            *stop = end;
            return frames;
        }
        if (file.readAt(pos, b, 4) != 4) {
            *stop = pos;
            return frames;
        }
        if (parseHeader(b, &h)) {
            // A frame cut off by the end of the file ends the stream too.
            if (pos + h.length > end) {
                *stop = end;
                return frames;
            }
            ++frames;
            pos += h.length;
            continue;
        }
        const int64_t tag = tagBetweenFrames(file, pos, end);
        if (tag <= 0) {
            *stop = pos;
            return frames;
        }
        pos += tag;
    }
}

// The first frame of the stream, from the first candidate the search found: two frames of one
// stream in a row may also lie in the bytes before it (a picture's bytes a tagger left behind
// its new, smaller tag, say). Such frames end in bytes that are no frame before the stream
// starts; the stream runs on longer. A run that starts with an info frame is the stream's
// start whatever follows (damage after it is the stream's own).
int64_t streamStart(const PositionedFile& file, int64_t start, int64_t candidate, int64_t end, FrameHeader* h)
{
    Mp3LengthInfo info;
    // An info frame a few frames into the run, whose byte count is that of the audio from it to
    // the end: the frames before it are such bytes, which happen to run on into the stream.
    if (!parseLengthInfo(file.readAt(candidate, kInfoFrameBytes), &info)) {
        int64_t pos = candidate;
        for (int k = 0; k < 3; ++k) {
            uint8_t b[4];
            FrameHeader frame;
            if (file.readAt(pos, b, 4) != 4 || !parseHeader(b, &frame))
                break;
            pos += frame.length;
            Mp3LengthInfo later;
            uint8_t n[4];
            FrameHeader next;
            if (file.readAt(pos, n, 4) == 4 && parseHeader(n, &next) &&
                parseLengthInfo(file.readAt(pos, kInfoFrameBytes), &later) && later.hasByteCount &&
                int64_t(later.bytes) == end - pos) {
                *h = next;
                return pos;
            }
        }
    }
    int64_t stop = 0;
    int64_t run = runOfFrames(file, candidate, end, kInfoSearch, &stop);
    for (int tries = 0; tries < 16 && stop < end && stop - start < kFrameSearch; ++tries) {
        if (parseLengthInfo(file.readAt(candidate, kInfoFrameBytes), &info))
            break;
        const int64_t size = file.size();
        FrameHeader later;
        const int64_t next = firstFrame(
            file, stop, file.readAt(stop, std::min<int64_t>(kInfoSearch, std::max<int64_t>(0, size - stop))), &later);
        if (next < 0)
            break;
        int64_t nextStop = 0;
        const int64_t nextRun = runOfFrames(file, next, end, kInfoSearch, &nextStop);
        if (nextRun <= run)
            break;
        candidate = next;
        run = nextRun;
        stop = nextStop;
        *h = later;
    }
    return candidate;
}

int64_t countFrames(const PositionedFile& file, int64_t first, int64_t end, Mp3Stream* s)
{
    // Counted header by header: an estimate from the size cannot tell a frame cut off by the
    // end of the file from a whole one, and the decoder delivers only whole ones.
    int64_t frames = 0;
    int rate = 0;
    if (first >= 0)
        walkFrames(
            file, first, end,
            [&](int64_t, const FrameHeader& h) {
                if (rate != 0 && h.rate != rate)
                    s->ratesVary = true;
                rate = h.rate;
                ++frames;
                return true;
            },
            &s->tagsBetweenFrames);
    return frames;
}

// The info frame that the first frame of the stream may be: block holds the bytes from that
// frame's header on. Only the frame the structure found is looked at (the info frame is always
// the stream's first), never the first byte that looks like a sync: bytes before the first frame
// (zeros a tagger left after its tag, text, random bytes) may hold one.
bool parseLengthInfo(const QByteArray& block, Mp3LengthInfo* info)
{
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    const int n = int(block.size());
    FrameHeader h;
    if (n < 4 || !parseHeader(b, &h))
        return false;
    const bool mpeg1 = h.samples == 1152;
    info->sampleRate = h.rate;
    info->samplesPerFrame = h.samples;
    const bool mono = (b[3] >> 6) == 3;
    const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // The tag sits after the side information; a frame with a CRC moves it two bytes on.
    for (int t : {4 + sideInfo, 6 + sideInfo}) {
        if (t + 8 > n)
            return false;
        if (memcmp(b + t, "Xing", 4) != 0 && memcmp(b + t, "Info", 4) != 0)
            continue;
        const uint32_t flags = be32(b + t + 4);
        int p = t + 8;
        if (flags & 1) {
            if (p + 4 > n)
                return false;
            info->hasFrameCount = true;
            info->frames = be32(b + p);
            p += 4;
        }
        if (flags & 2) {
            if (p + 4 > n)
                return false;
            info->hasByteCount = true;
            info->bytes = be32(b + p);
            p += 4;
        }
        if (flags & 4)
            p += 100;
        if (flags & 8)
            p += 4;
        // LAME extension: 9-byte encoder name, then delay and padding 21 bytes in.
        if (p + 24 <= n && (memcmp(b + p, "LAME", 4) == 0 || memcmp(b + p, "Lavc", 4) == 0 ||
                            memcmp(b + p, "Lavf", 4) == 0)) {
            const uint8_t* d = b + p + 21;
            info->hasGapless = true;
            info->encoderDelay = (d[0] << 4) | (d[1] >> 4);
            info->encoderPadding = ((d[1] & 0x0f) << 8) | d[2];
        }
        return true;
    }
    // The other encoder's info frame: always 32 bytes after the header, frame count only.
    const int v = 4 + 32;
    if (v + 18 <= n && memcmp(b + v, "VBRI", 4) == 0) {
        info->hasFrameCount = true;
        info->frames = be32(b + v + 14);
        return true;
    }
    return false;  // the first frame carries no info tag
}

// The container signatures of formats whose bytes may happen to hold two MP3 frame headers in
// a row: those files go to the library's own detection.
bool startsAsOtherFormat(const PositionedFile& file, int64_t at)
{
    char h[12] = {};
    if (file.readAt(at, h, 12) < 12)
        return false;
    for (const char* magic : {"OggS", "fLaC", "RIFF", "RF64", "BW64", "FORM", "MAC ", "wvpk", "TTA1", "MPCK", ".snd",
                              "#!AM", "MThd", "caff", "\x30\x26\xb2\x75", "\x1a\x45\xdf\xa3", "\x00\x00\x01\xba",
                              "FLV\x01"})
        if (memcmp(h, magic, 4) == 0)
            return true;
    return memcmp(h + 4, "ftyp", 4) == 0;
}

bool at(const QByteArray& tail, int64_t fromEnd, const char* text)
{
    const qsizetype pos = tail.size() - qsizetype(fromEnd);
    return pos >= 0 && QByteArrayView(tail).sliced(pos).startsWith(QByteArrayView(text));
}

}  // namespace

bool readMp3Stream(PositionedFile& file, Mp3Stream* s)
{
    *s = Mp3Stream();
    // Small tags and the first frames are in the first block of nearly every file.
    file.readHead(kInfoSearch + 4096);
    const int64_t size = file.size();
    const QByteArray tail = file.readAt(std::max<int64_t>(0, size - 256), std::min<int64_t>(size, 256));
    s->end = size;
    if (size >= 128 && at(tail, 128, "TAG"))
        s->end -= 128;
    const int64_t start = skipId3v2(file);
    s->audioStart = start;
    s->hasTags = start > 0 || s->end != size || at(tail, 32, "APETAGEX") || at(tail, 160, "APETAGEX") ||
                 at(tail, 10, "3DI") || at(tail, 138, "3DI");

    const QByteArray head = file.readAt(start, std::min<int64_t>(kInfoSearch, std::max<int64_t>(0, size - start)));
    FrameHeader first;
    s->firstFrame = firstFrame(file, start, head, &first);
    if (s->firstFrame >= 0)
        s->firstFrame = streamStart(file, start, s->firstFrame, s->end, &first);
    if (s->firstFrame >= 0) {
        s->sampleRate = first.rate;
        s->bitrate = first.bitrate;
        uint8_t header[4] = {};
        if (file.readAt(s->firstFrame, header, 4) == 4)
            s->channels = (header[3] >> 6) == 3 ? 1 : 2;
    }

    Mp3LengthInfo& info = s->info;
    if (s->firstFrame >= 0) {
        // The largest frame, an info frame among them, is 1,441 bytes.
        const int64_t inHead = s->firstFrame - start;
        s->hasInfoFrame = parseLengthInfo(inHead + kInfoFrameBytes <= head.size()
                                              ? head.mid(inHead, kInfoFrameBytes)
                                              : file.readAt(s->firstFrame, kInfoFrameBytes),
                                          &info);
    }
    if (s->hasInfoFrame && info.hasFrameCount) {
        s->samplesPerFrame = info.samplesPerFrame;
        // What the decoder drops at the start: the encoder's delay and its own. Without the
        // encoder's word on its delay, its own is all that is known.
        s->startSkip = (info.hasGapless ? info.encoderDelay : 0) + kMp3DecoderDelay;
        s->samples = info.hasGapless ? info.exactSamples()
                                     : std::max<int64_t>(0, info.frames * info.samplesPerFrame - kMp3DecoderDelay);
        // A file that lost its end holds fewer frames than the info frame promises: what
        // comes out is what the frames that are there hold. Files joined by appending one to
        // another hold more: the first one's info frame speaks for it alone, and the decoder
        // goes on through the others (their info frames decode as a frame of silence each).
        // The first one's delay is dropped at the start and its padding at the end, which is
        // where a decoder that reads the first tag cuts such a file too.
        const int64_t audioBytes = s->firstFrame < 0 ? 0 : s->end - s->firstFrame;
        if (!info.hasByteCount || audioBytes != info.bytes) {
            const int spf = s->firstFrame < 0 ? info.samplesPerFrame : first.samples;
            const int64_t present = countFrames(file, s->firstFrame, s->end, s) - 1;  // the info frame is no audio
            s->framesWalked = true;
            if (present >= 0 && present < info.frames) {
                s->samples = std::max<int64_t>(0, present * spf - s->startSkip);
            } else if (present > info.frames && spf == info.samplesPerFrame) {
                Mp3LengthInfo whole = info;
                whole.frames = present;
                s->samples = info.hasGapless ? whole.exactSamples()
                                             : std::max<int64_t>(0, present * spf - kMp3DecoderDelay);
            }
        }
        s->lengthKnown = true;
    } else if (const int64_t frames = countFrames(file, s->firstFrame, s->end, s); frames > 0) {
        // No info frame: the decoder's own delay is removed at the start, as decoders do.
        s->samples = std::max<int64_t>(0, frames * first.samples - kMp3DecoderDelay);
        s->samplesPerFrame = first.samples;
        s->startSkip = kMp3DecoderDelay;
        s->lengthKnown = true;
        s->framesWalked = true;
    }
    return s->firstFrame >= 0;
}

bool isMp3Stream(const PositionedFile& file, const Mp3Stream& mp3)
{
    return mp3.lengthKnown && mp3.firstFrame >= 0 && mp3.sampleRate > 0 && mp3.channels > 0 && !startsAsOtherFormat(file, 0);
}

bool mp3SourceInfo(const PositionedFile& file, const Mp3Stream& mp3, SourceInfo* info)
{
    // Frames of several rates: the decoder settles on one of them, which only a full open knows.
    if (!isMp3Stream(file, mp3) || mp3.ratesVary)
        return false;
    SourceInfo result;
    result.format = PcmFormat{mp3.sampleRate, mp3.channels, 16};
    result.codecName = QStringLiteral("mp3");
    result.totalFrames = mp3.samples;
    result.lengthExact = true;
    result.durationMs = mp3.samples * 1000 / mp3.sampleRate;
    const int64_t frames = mp3.info.frames;
    result.bitrate = mp3.info.hasByteCount && mp3.info.hasFrameCount && frames > 0
                         ? int(std::min<int64_t>(mp3.info.bytes * 8 * mp3.sampleRate / (frames * mp3.info.samplesPerFrame),
                                                 INT32_MAX))
                         : mp3.bitrate * 1000;
    *info = result;
    return true;
}

Mp3ConstantRate mp3ConstantRate(const PositionedFile& file, int64_t from, int64_t end)
{
    const QByteArray head = file.readAt(from, std::clamp<int64_t>(end - from, 0, kFrameSearch));
    FrameHeader first;
    bool open = false;
    const int at = scanFirstFrame(head, &first, &open);
    if (at < 0)
        return {};
    // A variable-rate encoder's tag in the first frame: its bitrate says nothing of the others.
    const QByteArray firstFrame = head.mid(at, first.length);
    if (firstFrame.contains("Xing") || firstFrame.contains("VBRI"))
        return {};
    bool constant = true;
    walkFrames(file, from + at, end, [&](int64_t, const FrameHeader& h) {
        constant = h.bitrate == first.bitrate && h.rate == first.rate;
        return constant;
    });
    if (!constant)
        return {};
    return Mp3ConstantRate{first.bitrate, first.rate, first.samples};
}

int mp3FrameLength(const uint8_t* header)
{
    FrameHeader h;
    return parseHeader(header, &h) ? h.length : 0;
}

std::vector<int64_t> indexMp3Frames(const QString& path)
{
    std::vector<int64_t> offsets;
    PositionedFile file;
    if (!file.open(path))
        return offsets;
    Mp3Stream s;
    if (!readMp3Stream(file, &s))
        return offsets;
    walkFrames(file, s.firstFrame, s.end, [&](int64_t pos, const FrameHeader&) {
        offsets.push_back(pos);
        return true;
    });
    if (!offsets.empty() && s.hasInfoFrame)
        offsets.erase(offsets.begin());
    return offsets;
}

}  // namespace engine
