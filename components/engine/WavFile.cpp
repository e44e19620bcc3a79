// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/WavFile.h"

#include "components/engine/OutputFile.h"
#include "components/engine/PcmConverter.h"
#include "components/engine/SampleConverter.h"

#include "id3/Id3v2Numbers.h"
#include "id3/Id3v2LeadingTags.h"
#include "foundation/ControlCharacters.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace engine {

namespace {

constexpr int kTagPcm = 1;
constexpr int kTagFloat = 3;
constexpr int kTagALaw = 6;
constexpr int kTagMuLaw = 7;
constexpr int kTagExtensible = 0xFFFE;
constexpr int64_t kChunkCopyFrames = 1 << 16;

std::atomic<int64_t> g_rf64Threshold{0xFFFFFFFFLL};

uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint16_t(u[0] | u[1] << 8);
}
uint64_t le64(const char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

// The numbers of a chunk list: little-endian in RIFF and RF64, big-endian in RIFX (what
// big-endian machines wrote, and sox -B still writes).
struct ChunkNumbers {
    bool bigEndian = false;
    uint32_t u32(const char* p) const { return bigEndian ? id3v2::ReadBigEndian(p, 4) : le32(p); }
    uint16_t u16(const char* p) const { return bigEndian ? uint16_t(id3v2::ReadBigEndian(p, 2)) : le16(p); }
};

void put32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}
void put16(char* p, uint16_t v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
}
void put64(char* p, uint64_t v)
{
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

// INFO texts are written as UTF-8; older files carry Latin-1, which is what a failed UTF-8
// decode falls back to.
QString infoText(const QByteArray& raw)
{
    QByteArray bytes = raw;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        text = QString::fromLatin1(bytes);
    return text.trimmed();
}

struct InfoId {
    const char* id;
    QString AudioTags::*field;
};
const InfoId kInfoIds[] = {
    {"INAM", &AudioTags::title},   {"IART", &AudioTags::artist}, {"IPRD", &AudioTags::album},
    {"ICRD", &AudioTags::year},    {"ICMT", &AudioTags::comment}, {"IGNR", &AudioTags::genre},
    {"ITRK", &AudioTags::track},
};

void parseInfo(const QByteArray& list, const ChunkNumbers& numbers, AudioTags* tags)
{
    // list holds "INFO" followed by sub-chunks.
    int pos = 4;
    while (pos + 8 <= list.size()) {
        const QByteArray id = list.mid(pos, 4);
        const uint32_t size = numbers.u32(list.constData() + pos + 4);
        if (size > uint32_t(list.size() - pos - 8))
            break;
        const QByteArray value = list.mid(pos + 8, int(size));
        for (const InfoId& info : kInfoIds)
            if (id == info.id)
                tags->*info.field = infoText(value);
        if (id == "IPRT" && tags->track.isEmpty())
            tags->track = infoText(value);
        pos += 8 + int(size) + int(size & 1);
    }
}

// Chunk ids are four printable ASCII characters.
bool isChunkId(const char* id)
{
    for (int i = 0; i < 4; ++i)
        if (uint8_t(id[i]) < 0x20 || uint8_t(id[i]) > 0x7E)
            return false;
    return true;
}

// Whether a chunk starts at pos: an id of four printable characters and a size that ends inside
// the file (a last chunk may lack its pad byte).
bool chunkStartsAt(const PositionedFile& file, const ChunkNumbers& numbers, int64_t pos, int64_t fileSize)
{
    char hdr[8];
    if (pos < 0 || pos + 8 > fileSize || file.readAt(pos, hdr, 8) != 8 || !isChunkId(hdr))
        return false;
    return uint64_t(numbers.u32(hdr + 4)) <= uint64_t(fileSize - pos - 8);
}

// Whether the chunks from pos on follow one another up to `end` (the end the RIFF size states)
// or up to the end of the file (chunks a tagger added without mending that size); a last chunk
// may lack its pad byte. What follows an empty data chunk in a finished file is such a list;
// the first bytes of samples may look like one chunk header, but not like a list of them that
// ends where the file does.
bool chunksRunTo(const PositionedFile& file, const ChunkNumbers& numbers, int64_t pos, int64_t end, int64_t fileSize)
{
    // Beyond this many the bytes are chunks whatever they hold: samples never chain that far.
    constexpr int kEnough = 1024;
    end = std::min(end, fileSize);  // an RF64's stated RIFF end may lie anywhere up to 2^63
    for (int n = 0; n < kEnough; ++n) {
        if (pos == end || pos == end + 1 || pos == fileSize || pos == fileSize + 1)
            return n > 0;
        if (!chunkStartsAt(file, numbers, pos, fileSize))
            return false;
        char size[4];
        if (file.readAt(pos + 4, size, 4) != 4)
            return false;
        pos += 8 + int64_t(numbers.u32(size)) + int64_t(numbers.u32(size) & 1);
    }
    return true;
}

// sox, writing to a pipe, cannot come back to its header and states a length it does not know
// as 0x7FFFF000 data bytes (cut down to whole blocks), with a RIFF size that makes the data
// chunk the file's last. Only that pair of sizes is its "unknown"; a data chunk of that size
// under any other RIFF size is a file that really claims it. A recording of more than 2 GiB goes
// on past the stated end: unless chunks follow there, the samples run to the end of the file.
constexpr uint32_t kSoxUnknownDataBytes = 0x7FFFF000;
bool isSoxUnknownLength(uint32_t riffSize, int64_t dataHeader, uint64_t dataBytes, int blockAlign)
{
    const uint64_t block = uint64_t(std::max(blockAlign, 1));
    return dataBytes == kSoxUnknownDataBytes - kSoxUnknownDataBytes % block &&
           uint64_t(riffSize) == uint64_t(dataHeader) + dataBytes + (dataBytes & 1);
}

}  // namespace

void setRf64ThresholdForTesting(int64_t bytes) { g_rf64Threshold = bytes; }

namespace {

// Where the RIFF header starts: a tagger may have put an ID3v2 tag before it.
int64_t riffStart(PositionedFile& file)
{
    return id3v2::ReadLeadingTags([&](int64_t at, int64_t length) { return file.readAt(at, length); }, 1).end;
}

// What the walk over a WAV file's chunks knows so far, besides what it put in the layout.
struct ChunkWalk {
    PositionedFile& file;
    WavLayout* layout;
    ChunkNumbers numbers;
    int64_t start = 0;  // of the RIFF header
    int64_t fileSize = 0;
    uint32_t riffSize = 0;
    bool rf64 = false;
    uint64_t ds64Riff = 0, ds64Data = 0, ds64Samples = 0, factSamples = 0;
    bool haveFmt = false, haveData = false;
};

WavParse readDs64(ChunkWalk& w, int64_t body, uint64_t size)
{
    char ds[24];
    const int64_t got = w.file.readAt(body, ds, size >= 24 ? 24 : 16);
    if (got < 16)
        return WavParse::Truncated;
    w.ds64Riff = le64(ds);
    w.ds64Data = le64(ds + 8);
    w.layout->ds64DataSizeOffset = body + 8;
    if (got == 24)
        w.ds64Samples = le64(ds + 16);
    return WavParse::Ok;
}

WavParse readFmt(ChunkWalk& w, int64_t body, uint64_t size)
{
    WavLayout* layout = w.layout;
    const ChunkNumbers& numbers = w.numbers;
    if (size < 16)
        return WavParse::Damaged;
    char fmt[64];
    const int64_t fmtSize = w.file.readAt(body, fmt, int64_t(std::min<uint64_t>(size, 64)));
    if (fmtSize < 16)
        return WavParse::Truncated;
    int tag = numbers.u16(fmt);
    const int channels = numbers.u16(fmt + 2);
    layout->fmtRate = numbers.u32(fmt + 4);
    if (layout->fmtRate < uint32_t(kMinSampleRate) || layout->fmtRate > uint32_t(kMaxSampleRate))
        return WavParse::UnsupportedRate;
    const int rate = int(layout->fmtRate);
    layout->fmtChannels = channels;
    if (!isReadableChannelCount(channels))
        return WavParse::UnsupportedChannels;
    layout->blockAlign = numbers.u16(fmt + 12);
    const int bits = numbers.u16(fmt + 14);
    if (tag == kTagExtensible && fmtSize >= 40)
        tag = numbers.u16(fmt + 24);  // first two bytes of the sub-format GUID
    layout->formatTag = tag;
    layout->pcm = PcmFormat{rate, channels, bits};
    layout->integerPcm = tag == kTagPcm && channels >= 1 && rate > 0 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    layout->floatPcm = tag == kTagFloat && channels >= 1 && rate > 0 && (bits == 32 || bits == 64);
    // Some writers get the block alignment wrong; the samples are laid out by the
    // channels and bits, which is how they are read (and probed) here.
    if (layout->readHere())
        layout->blockAlign = layout->pcm.bytesPerFrame();
    w.haveFmt = true;
    return WavParse::Ok;
}

// Whether the data chunk at `header` states a size its writer never came back to fill in: 0 or
// all ones (ffmpeg and others writing to a pipe, a recorder killed mid-take; in a ds64 all ones
// in 64 bits, a size no file can have), or sox's pair of sizes. The data then runs to the end of
// the file. 0 and all ones are also sizes a chunk can really have (a take that recorded nothing,
// followed by its LIST chunk): they are real where a list of chunks starts at the end they state
// and runs to the end of the RIFF (or of the file), as a finished file's last chunks do. The
// first bytes of samples may look like one chunk header, never like such a list. A RIFF size
// that ends the file at the data chunk's header is a header written whole for no samples by a
// writer killed before it came back: what follows is the take.
bool dataSizeUnset(const ChunkWalk& w, int64_t header, uint64_t size)
{
    const int64_t body = header + 8;
    const int64_t available = w.fileSize - body;
    const int64_t stated = body + int64_t(size) + int64_t(size & 1);
    const uint64_t statedRiff = w.rf64 ? w.ds64Riff : w.riffSize;
    const bool riffFilledIn = statedRiff != 0 && statedRiff != 0xFFFFFFFFu && statedRiff != ~uint64_t(0);
    const int64_t riffEnd =
        riffFilledIn ? int64_t(std::min<uint64_t>(statedRiff, uint64_t(INT64_MAX) - 8 - w.start)) + 8 + w.start : w.fileSize;
    const bool unknownSize = size == 0xFFFFFFFFu || (size == 0 && available > 0) || size == ~uint64_t(0);
    const bool emptyReally = unknownSize && riffEnd > body && size <= uint64_t(available) &&
                             chunksRunTo(w.file, w.numbers, stated, riffEnd, w.fileSize);
    return (unknownSize && !emptyReally) ||
           (!w.rf64 && isSoxUnknownLength(w.riffSize, header - w.start, size, w.layout->blockAlign) &&
            (size > uint64_t(available) || !chunksRunTo(w.file, w.numbers, stated, w.fileSize, w.fileSize)));
}

// Of two data chunks the first one holds the samples, as other readers take it. `size` becomes
// the bytes it holds, by which the walk goes on.
WavParse readData(ChunkWalk& w, int64_t header, uint64_t& size)
{
    const int64_t body = header + 8;
    const bool sizeInDs64 = w.rf64 && size == 0xFFFFFFFFu;
    if (sizeInDs64)
        size = w.ds64Data;
    w.layout->dataOffset = body;
    const int64_t available = w.fileSize - body;
    if (dataSizeUnset(w, header, size)) {
        size = uint64_t(available);
        w.layout->dataSizeUnsetInDs64 = sizeInDs64;
    } else if (size > uint64_t(available)) {  // unsigned: an RF64 size may pass 2^63
        return WavParse::Truncated;
    }
    w.layout->dataBytes = int64_t(size);
    w.haveData = true;
    return WavParse::Ok;
}

// Whether the chunk after an odd-sized one starts one byte early, at `next` - 1: its writer left
// out the pad byte. Read from the padded offset, it would be garbage.
bool padLeftOut(const ChunkWalk& w, int64_t next, uint64_t size)
{
    if (!(size & 1) || next + 8 > w.fileSize)
        return false;
    char id[4];
    char early[4];
    return w.file.readAt(next, id, 4) == 4 && !isChunkId(id) && w.file.readAt(next - 1, early, 4) == 4 && isChunkId(early);
}

// A walk that ended at `pos` without the format or the samples. A chunk that runs past the end,
// or after the format a RIFF size that promises more than the file holds, is a file cut short
// before its samples; a chunk list that ends whole without them, or runs into bytes that are no
// chunk, is a file that has none.
WavParse withoutFmtOrData(const ChunkWalk& w, int64_t pos, bool noChunk)
{
    const bool cutShort = pos > w.fileSize || (w.haveFmt && !w.rf64 && w.riffSize != 0xFFFFFFFFu && w.riffSize != 0 &&
                                               w.start + int64_t(w.riffSize) + 8 > w.fileSize);
    if (!noChunk && cutShort)
        return WavParse::Truncated;
    w.layout->missingFmt = !w.haveFmt;
    w.layout->missingData = !w.haveData;
    w.layout->noChunkAfterLast = noChunk;
    return WavParse::MissingChunk;
}

}  // namespace

WavParse parseWav(PositionedFile& file, WavLayout* layout, RiffForm form)
{
    // Headers, tags and all sit in the first few kilobytes of nearly every WAV file.
    file.readHead(4096);
    const int64_t start = riffStart(file);
    char head[12];
    if (file.readAt(start, head, 12) != 12)
        return WavParse::NotWav;
    const bool riff = memcmp(head, "RIFF", 4) == 0;
    const bool rifx = memcmp(head, "RIFX", 4) == 0;
    const bool rf64 = memcmp(head, "RF64", 4) == 0 || memcmp(head, "BW64", 4) == 0;
    const bool rmp3 = form == RiffForm::Rmp3;
    if (rmp3 ? !riff || memcmp(head + 8, "RMP3", 4) != 0 : (!riff && !rifx && !rf64) || memcmp(head + 8, "WAVE", 4) != 0)
        return WavParse::NotWav;

    *layout = WavLayout();
    layout->rf64 = rf64;
    layout->bigEndian = rifx;
    layout->start = start;
    const ChunkNumbers numbers{rifx};
    ChunkWalk w{.file = file,
                .layout = layout,
                .numbers = numbers,
                .start = start,
                .fileSize = file.size(),
                .riffSize = numbers.u32(head + 4),
                .rf64 = rf64};
    int64_t pos = start + 12;
    QByteArray lastChunk;
    bool noChunk = false;  // the walk met bytes that are no chunk header
    while (pos + 8 <= w.fileSize) {
        char hdr[8];
        if (file.readAt(pos, hdr, 8) != 8)
            break;
        uint64_t size = numbers.u32(hdr + 4);
        const int64_t body = pos + 8;
        // Bytes that are no chunk header where one should start, before the samples were found
        // (raw MP3 frames after a WAV header, say): whatever they are, they are not this file's
        // audio. The walk goes on by their "size" as before; they only change what a refusal says.
        if (!w.haveData && !noChunk && !isChunkId(hdr)) {
            noChunk = true;
            layout->lastChunk = lastChunk;
        }
        WavParse chunk = WavParse::Ok;
        if (memcmp(hdr, "ds64", 4) == 0 && size >= 16) {
            chunk = readDs64(w, body, size);
        } else if (memcmp(hdr, "fact", 4) == 0 && size >= 4) {
            char count[4];
            if (file.readAt(body, count, 4) == 4)
                w.factSamples = numbers.u32(count);
        } else if (memcmp(hdr, "fmt ", 4) == 0 && !w.haveFmt) {
            // A second format chunk is ignored, as other readers of WAV files do: the first
            // one describes the samples.
            chunk = readFmt(w, body, size);
        } else if (memcmp(hdr, "data", 4) == 0 && !w.haveData) {
            chunk = readData(w, pos, size);
        } else if (memcmp(hdr, "LIST", 4) == 0 && size >= 4 && size < (1u << 20)) {
            const QByteArray list = file.readAt(body, int64_t(size));
            if (list.startsWith("INFO"))
                parseInfo(list, numbers, &layout->tags);
        }
        if (chunk != WavParse::Ok)
            return chunk;
        const int64_t next = body + int64_t(size) + int64_t(size & 1);
        // Once the format and the samples are known nothing is lost by stopping at a chunk that
        // starts a byte early; before, the audio would be.
        if (padLeftOut(w, next, size)) {
            if (w.haveFmt && w.haveData)
                break;
            layout->unpaddedChunk = QByteArray(hdr, 4);
            return WavParse::MissingPad;
        }
        lastChunk = QByteArray(hdr, 4);
        pos = next;
    }
    // An RMP3 file's frames say what they are: its chunk list has no format chunk.
    w.haveFmt = w.haveFmt || rmp3;
    if (!w.haveFmt || !w.haveData)
        return withoutFmtOrData(w, pos, noChunk);
    if (layout->blockAlign > 0 && !layout->isMpeg())
        layout->dataBytes -= layout->dataBytes % layout->blockAlign;
    // An RF64 file keeps a count too large for "fact" in its ds64 chunk, and all ones in "fact".
    const bool countInDs64 = rf64 && w.ds64Samples > 0 && (w.factSamples == 0 || w.factSamples == 0xFFFFFFFFu);
    layout->sampleCount = int64_t(std::min<uint64_t>(countInDs64 ? w.ds64Samples : w.factSamples, uint64_t(INT64_MAX)));
    return WavParse::Ok;
}

namespace {

// What the reader delivers of a layout: the stored format, or integers for float. Where only
// the bits change, float becomes integers of the output's bits at once, each sample rounded to
// the nearer step of them; narrowing 32-bit integers afterwards would drop their low bits and
// pull every sample towards minus full scale. For other outputs it becomes 32-bit integers.
PcmFormat decodedFormat(const WavLayout& layout, const PcmFormat* out = nullptr)
{
    PcmFormat f = layout.pcm;
    if (layout.floatPcm)
        f.bitsPerSample =
            out && out->sampleRate == f.sampleRate && out->channels == f.channels ? out->bitsPerSample : 32;
    return f;
}

// Float samples as little-endian integers of outBits (8: unsigned), scaled and rounded as the
// resampler converts float to integer samples, clipped at full scale (a float file may hold
// samples past it).
void floatToPcm(const uint8_t* in, int bits, uint8_t* out, int outBits, int64_t samples)
{
    const double fullScale = double(int64_t(1) << (outBits - 1));
    const int64_t highest = int64_t(fullScale) - 1, lowest = -int64_t(fullScale);
    const int outBytes = outBits / 8;
    for (int64_t i = 0; i < samples; ++i) {
        double v;
        if (bits == 64) {
            uint64_t u = 0;
            for (int b = 7; b >= 0; --b)
                u = u << 8 | in[8 * i + b];
            memcpy(&v, &u, 8);
        } else {
            const uint32_t u = le32(reinterpret_cast<const char*>(in + 4 * i));
            float f;
            memcpy(&f, &u, 4);
            v = f;
        }
        const double scaled = v * fullScale;
        // NaN fails both comparisons and becomes silence.
        const int64_t sample = scaled >= double(highest)  ? highest
                               : scaled <= double(lowest) ? lowest
                               : scaled == scaled         ? int64_t(std::llrint(scaled))
                                                          : 0;
        const uint64_t stored = uint64_t(outBits == 8 ? sample + 128 : sample);
        for (int b = 0; b < outBytes; ++b)
            out[i * outBytes + b] = uint8_t(stored >> (8 * b));
    }
}

// Big-endian samples of `width` bytes each in place as little-endian ones.
void swapSamples(uint8_t* samples, int64_t bytes, int width)
{
    if (width > 1)
        for (int64_t at = 0; at + width <= bytes; at += width)
            std::reverse(samples + at, samples + at + width);
}

}  // namespace

SourceInfo pcmWavInfo(const WavLayout& layout)
{
    SourceInfo info;
    info.format = decodedFormat(layout);
    info.totalFrames = layout.dataBytes / layout.pcm.bytesPerFrame();
    info.lengthExact = true;
    const int rate = layout.pcm.sampleRate;
    info.durationMs = info.totalFrames / rate * 1000 + info.totalFrames % rate * 1000 / rate;
    const QString order = layout.bigEndian ? QStringLiteral("be") : QStringLiteral("le");
    info.codecName = layout.floatPcm ? QStringLiteral("pcm_f%1%2").arg(layout.pcm.bitsPerSample).arg(order)
                     : layout.pcm.bitsPerSample == 8 ? QStringLiteral("pcm_u8")
                                                     : QStringLiteral("pcm_s%1%2").arg(layout.pcm.bitsPerSample).arg(order);
    info.bitrate = int(std::min<int64_t>(int64_t(layout.pcm.sampleRate) * layout.pcm.bytesPerFrame() * 8, INT32_MAX));
    // Float samples are no integer PCM a join could copy as they are.
    info.isPlainPcmWav = layout.copyable();
    if (layout.floatPcm)
        info.storedBits = layout.pcm.bitsPerSample;
    info.pcmDataOffset = layout.dataOffset;
    info.pcmDataBytes = layout.dataBytes;
    info.tags = layout.tags;
    return info;
}

QByteArray buildInfoChunk(const AudioTags& tags)
{
    QByteArray body("INFO");
    for (const InfoId& info : kInfoIds) {
        const QByteArray value = (tags.*info.field).toUtf8();
        if (value.isEmpty())
            continue;
        QByteArray sub(info.id);
        const uint32_t size = uint32_t(value.size() + 1);  // text plus its terminating zero
        char sz[4];
        put32(sz, size);
        sub.append(sz, 4);
        sub.append(value);
        sub.append('\0');
        if (size & 1)
            sub.append('\0');
        body.append(sub);
    }
    if (body.size() == 4)
        return {};
    QByteArray chunk("LIST");
    char sz[4];
    put32(sz, uint32_t(body.size()));
    chunk.append(sz, 4);
    chunk.append(body);
    return chunk;
}

namespace {

// Reads integer PCM straight from the data chunk: a plain copy when the caller wants the
// file's own format, through the converter otherwise.
class PcmWavReader final : public AudioReader {
public:
    PcmWavReader(const QString& path, const WavLayout& layout)
        : m_path(path), m_layout(layout), m_decoded(decodedFormat(layout))
    {
        m_info = pcmWavInfo(layout);
        m_out = m_decoded;
    }

    // Takes over fd, the descriptor the chunk list was read from.
    bool open(int fd, QString* error)
    {
        if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            if (error)
                *error = QStringLiteral("Cannot open the file '%1': %2").arg(fileText(m_path), m_file.errorString());
            return false;
        }
        QString detail;
        if (!m_converter.configure(m_decoded, m_out, &detail))
            return false;
        return m_file.seek(m_layout.dataOffset);
    }

    const SourceInfo& info() const override { return m_info; }
    int plainPcmDescriptor() const override { return m_info.isPlainPcmWav ? m_file.handle() : -1; }

    bool setOutputFormat(const PcmFormat& format, QString* error) override
    {
        QString detail;
        if (!isDeliverable(format)) {
            if (error)
                *error = QStringLiteral("Cannot convert the file '%1': %2 Hz, %3 channels, %4 bits is not a PCM format.")
                             .arg(fileText(m_path))
                             .arg(format.sampleRate)
                             .arg(format.channels)
                             .arg(format.bitsPerSample);
            return false;
        }
        const PcmFormat decoded = decodedFormat(m_layout, &format);
        if (!m_converter.configure(decoded, format, &detail)) {
            if (error)
                *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
            return false;
        }
        m_decoded = decoded;
        m_out = format;
        return seekToFrame(0, error);
    }

    bool seekToFrame(int64_t frame, QString* error) override
    {
        const PcmFormat& src = m_layout.pcm;
        int64_t srcFrame = src.sampleRate == m_out.sampleRate
                               ? frame
                               : int64_t((__int128)frame * src.sampleRate / m_out.sampleRate);
        srcFrame = std::clamp<int64_t>(srcFrame, 0, m_info.totalFrames);
        m_srcPos = srcFrame;
        m_pending.clear();
        m_pendingPos = 0;
        m_flushed = false;
        m_converter.reset();
        if (!m_file.seek(m_layout.dataOffset + srcFrame * src.bytesPerFrame())) {
            if (error)
                *error = QStringLiteral("Cannot read the file '%1': %2").arg(fileText(m_path), m_file.errorString());
            return false;
        }
        return true;
    }

    int64_t read(uint8_t* buffer, int64_t maxFrames, QString* error) override
    {
        const int outBpf = m_out.bytesPerFrame();
        if (m_converter.isIdentity()) {
            const int64_t frames = std::min(maxFrames, m_info.totalFrames - m_srcPos);
            if (frames <= 0)
                return 0;
            if (!readSource(buffer, frames))
                return readFailure(error);
            m_srcPos += frames;
            return frames;
        }
        int64_t delivered = 0;
        while (delivered < maxFrames) {
            if (m_pendingPos < m_pending.size()) {
                const int64_t avail = int64_t(m_pending.size() - m_pendingPos) / outBpf;
                const int64_t n = std::min(avail, maxFrames - delivered);
                memcpy(buffer + delivered * outBpf, m_pending.data() + m_pendingPos, size_t(n * outBpf));
                m_pendingPos += size_t(n * outBpf);
                delivered += n;
                continue;
            }
            m_pending.clear();
            m_pendingPos = 0;
            const int64_t frames = std::min<int64_t>(kChunkCopyFrames, m_info.totalFrames - m_srcPos);
            QString detail;
            if (frames > 0) {
                m_raw.resize(size_t(frames * m_decoded.bytesPerFrame()));
                if (!readSource(m_raw.data(), frames))
                    return readFailure(error);
                m_srcPos += frames;
                const uint8_t* planes[1] = {m_raw.data()};
                if (!m_converter.convert(planes, int(frames), m_pending, &detail))
                    return convertFailure(error, detail);
            } else if (!m_flushed) {
                m_flushed = true;
                if (!m_converter.flush(m_pending, &detail))
                    return convertFailure(error, detail);
                if (m_pending.empty())
                    break;
            } else {
                break;
            }
        }
        return delivered;
    }

private:
    // The next `frames` frames into `out`, in the decoded format.
    bool readSource(uint8_t* out, int64_t frames)
    {
        const int64_t bytes = frames * m_layout.pcm.bytesPerFrame();
        if (!m_layout.floatPcm) {
            if (m_file.read(reinterpret_cast<char*>(out), bytes) != bytes)
                return false;
            if (m_layout.bigEndian)
                swapSamples(out, bytes, m_layout.pcm.bitsPerSample / 8);
            return true;
        }
        m_stored.resize(size_t(bytes));
        if (m_file.read(reinterpret_cast<char*>(m_stored.data()), bytes) != bytes)
            return false;
        if (m_layout.bigEndian)
            swapSamples(m_stored.data(), bytes, m_layout.pcm.bitsPerSample / 8);
        floatToPcm(m_stored.data(), m_layout.pcm.bitsPerSample, out, m_decoded.bitsPerSample, frames * m_layout.pcm.channels);
        return true;
    }

    int64_t readFailure(QString* error)
    {
        if (error)
            *error = QStringLiteral("Cannot read the file '%1': it ends before its sample data does.")
                         .arg(fileText(m_path));
        return -1;
    }
    int64_t convertFailure(QString* error, const QString& detail)
    {
        if (error)
            *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
        return -1;
    }

    QString m_path;
    QFile m_file;
    WavLayout m_layout;
    PcmFormat m_decoded;
    SourceInfo m_info;
    PcmFormat m_out;
    PcmConverter m_converter;
    int64_t m_srcPos = 0;
    bool m_flushed = false;
    std::vector<uint8_t> m_raw;
    std::vector<uint8_t> m_stored;  // float samples as read, before they become integers
    std::vector<uint8_t> m_pending;
    size_t m_pendingPos = 0;
};

// Header: RIFF, JUNK (room for a ds64 chunk should the file outgrow 4 GiB), fmt, LIST INFO,
// data. The sizes are filled in by finish().
class WavWriter final : public AudioWriter {
public:
    WavWriter(const PcmFormat& format, const QString& path, WavCoding coding = WavCoding::Pcm)
        : m_format(format), m_coding(coding), m_file(path)
    {
    }

    bool open(const AudioTags& tags, QString* error)
    {
        if (!m_file.open()) {
            if (error)
                *error = QStringLiteral("Cannot write the file '%1': %2").arg(fileText(m_file.fileName()), m_file.errorString());
            return false;
        }
        QByteArray header;
        header.append("RIFF\0\0\0\0WAVE", 12);
        char junk[8 + 28] = {'J', 'U', 'N', 'K'};
        put32(junk + 4, 28);
        header.append(junk, sizeof junk);
        if (m_coding == WavCoding::Pcm) {
            char fmt[8 + 16] = {'f', 'm', 't', ' '};
            put32(fmt + 4, 16);
            put16(fmt + 8, kTagPcm);
            put16(fmt + 10, uint16_t(m_format.channels));
            put32(fmt + 12, uint32_t(m_format.sampleRate));
            put32(fmt + 16, uint32_t(m_format.sampleRate * m_format.bytesPerFrame()));
            put16(fmt + 20, uint16_t(m_format.bytesPerFrame()));
            put16(fmt + 22, uint16_t(m_format.bitsPerSample));
            header.append(fmt, sizeof fmt);
        } else {
            // A compressed format: an 18-byte fmt with no extra bytes, then the sample count.
            char fmt[8 + 18] = {'f', 'm', 't', ' '};
            put32(fmt + 4, 18);
            put16(fmt + 8, m_coding == WavCoding::ALaw ? kTagALaw : kTagMuLaw);
            put16(fmt + 10, uint16_t(m_format.channels));
            put32(fmt + 12, uint32_t(m_format.sampleRate));
            put32(fmt + 16, uint32_t(m_format.sampleRate * m_format.channels));
            put16(fmt + 20, uint16_t(m_format.channels));
            put16(fmt + 22, 8);
            put16(fmt + 24, 0);
            header.append(fmt, sizeof fmt);
            m_factOffset = header.size() + 8;
            header.append("fact\4\0\0\0\0\0\0\0", 12);
        }
        header.append(buildInfoChunk(tags));
        header.append("data\0\0\0\0", 8);
        m_dataOffset = header.size();
        if (m_file.write(header) != header.size())
            return writeFailure(error);
        return true;
    }

    PcmFormat inputFormat() const override { return m_format; }

    bool write(const uint8_t* buffer, int64_t frames, QString* error) override
    {
        if (m_coding != WavCoding::Pcm)
            return writeCoded(buffer, frames, error);
        const int64_t bytes = frames * m_format.bytesPerFrame();
        if (bytes <= 0)
            return true;
        if (m_file.write(reinterpret_cast<const char*>(buffer), bytes) != bytes)
            return writeFailure(error);
        m_dataBytes += bytes;
        return true;
    }

    int64_t copyFromFile(int fd, int64_t offset, int64_t bytes, QString* error) override
    {
        if (m_coding != WavCoding::Pcm)
            return kCopyUnsupported;
        const int64_t n = m_file.copyFrom(fd, offset, bytes);
        if (n == OutputFile::kCopyUnsupported)
            return kCopyUnsupported;
        if (n < 0) {
            writeFailure(error);
            return -1;
        }
        m_dataBytes += n;
        return n;
    }

    bool finish(QString* error) override
    {
        if (m_dataBytes & 1) {
            if (m_file.write("\0", 1) != 1)
                return writeFailure(error);
        }
        if (m_factOffset > 0) {
            // Coded samples are one byte each: the frames are the bytes over the channels.
            char count[4];
            put32(count, uint32_t(std::min<int64_t>(m_dataBytes / m_format.channels, 0xFFFFFFFFLL)));
            if (!patch(m_factOffset, count, 4))
                return writeFailure(error);
            if (!m_file.seek(m_dataOffset + m_dataBytes + (m_dataBytes & 1)))
                return writeFailure(error);
        }
        const int64_t fileSize = m_dataOffset + m_dataBytes + (m_dataBytes & 1);
        const int64_t riffSize = fileSize - 8;
        const bool rf64 = riffSize > g_rf64Threshold.load() || m_dataBytes > 0xFFFFFFFFLL;
        char buf[36];
        if (rf64) {
            if (!patch(0, "RF64", 4) || !patch(4, "\xff\xff\xff\xff", 4))
                return writeFailure(error);
            memcpy(buf, "ds64", 4);
            put32(buf + 4, 28);
            put64(buf + 8, uint64_t(riffSize));
            put64(buf + 16, uint64_t(m_dataBytes));
            put64(buf + 24, uint64_t(m_dataBytes / storedBytesPerFrame()));
            put32(buf + 32, 0);
            if (!patch(12, buf, 36) || !patch(m_dataOffset - 4, "\xff\xff\xff\xff", 4))
                return writeFailure(error);
        } else {
            put32(buf, uint32_t(riffSize));
            if (!patch(4, buf, 4))
                return writeFailure(error);
            put32(buf, uint32_t(m_dataBytes));
            if (!patch(m_dataOffset - 4, buf, 4))
                return writeFailure(error);
        }
        if (!m_file.flush())
            return writeFailure(error);
        m_file.close();
        if (m_file.failed())
            return writeFailure(error);
        return true;
    }

private:
    int storedBytesPerFrame() const { return m_coding == WavCoding::Pcm ? m_format.bytesPerFrame() : m_format.channels; }

    bool writeCoded(const uint8_t* buffer, int64_t frames, QString* error)
    {
        const int64_t samples = frames * m_format.channels;
        if (samples <= 0)
            return true;
        m_coded.resize(size_t(samples));
        const bool aLaw = m_coding == WavCoding::ALaw;
        for (int64_t i = 0; i < samples; ++i) {
            const auto s = int16_t(uint16_t(buffer[2 * i]) | uint16_t(buffer[2 * i + 1]) << 8);
            m_coded[size_t(i)] = aLaw ? LinearToALaw(s) : LinearToMuLaw(s);
        }
        if (m_file.write(reinterpret_cast<const char*>(m_coded.data()), samples) != samples)
            return writeFailure(error);
        m_dataBytes += samples;
        return true;
    }

    bool patch(int64_t offset, const char* bytes, int length)
    {
        return m_file.seek(offset) && m_file.write(bytes, length) == length;
    }
    bool writeFailure(QString* error)
    {
        if (error)
            *error = QStringLiteral("Cannot write the file '%1': %2").arg(fileText(m_file.fileName()), m_file.errorString());
        return false;
    }

    PcmFormat m_format;
    WavCoding m_coding;
    OutputFile m_file;
    int64_t m_dataOffset = 0;
    int64_t m_dataBytes = 0;
    int64_t m_factOffset = 0;  // where the "fact" count goes; 0 for PCM
    std::vector<uint8_t> m_coded;
};

}  // namespace

std::unique_ptr<AudioReader> openPcmWavReader(const QString& path, const WavLayout& layout, int fd, QString* error)
{
    auto reader = std::make_unique<PcmWavReader>(path, layout);
    if (!reader->open(fd, error))
        return nullptr;
    return reader;
}

uint8_t LinearToALaw(int16_t sample)
{
    // 13 significant bits; negative samples take their ones' complement, so -1 codes as 0.
    int magnitude = sample >> 3;
    const bool negative = magnitude < 0;
    if (negative)
        magnitude = ~magnitude;
    int segment = 0;
    while (segment < 8 && magnitude >= (32 << segment))
        ++segment;
    uint8_t code = 0x7F;  // beyond the last segment: the largest step
    if (segment < 8)
        code = uint8_t(segment << 4 | ((magnitude >> (segment < 2 ? 1 : segment)) & 0x0F));
    // Even bits inverted, and the sign bit set for positive samples.
    return uint8_t(code ^ (negative ? 0x55 : 0xD5));
}

uint8_t LinearToMuLaw(int16_t sample)
{
    // 14 significant bits, biased by 33 so that each segment starts at a power of two.
    int magnitude = sample >> 2;
    const bool negative = magnitude < 0;
    if (negative)
        magnitude = -magnitude;
    magnitude = std::min(magnitude, 8159) + 33;
    int segment = 0;
    while (segment < 8 && magnitude >= (64 << segment))
        ++segment;
    uint8_t code = 0x7F;
    if (segment < 8)
        code = uint8_t(segment << 4 | ((magnitude >> (segment + 1)) & 0x0F));
    return uint8_t(~code & (negative ? 0x7F : 0xFF));
}

std::unique_ptr<AudioWriter> createWavWriter(const PcmFormat& format, const QString& path, const AudioTags& tags,
                                             QString* error, WavCoding coding)
{
    if (coding != WavCoding::Pcm && (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 8 ||
                                     format.sampleRate < 1000 || format.sampleRate > 768000)) {
        if (error)
            *error = QStringLiteral("Cannot write the file '%1': unsupported G.711 format (%2 Hz, %3 channels).")
                         .arg(fileText(path))
                         .arg(format.sampleRate)
                         .arg(format.channels);
        return nullptr;
    }
    const bool validBits = format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 24 ||
                           format.bitsPerSample == 32;
    if (!validBits || format.channels < 1 || format.channels > 8 || format.sampleRate < 1000 ||
        format.sampleRate > 768000) {
        if (error)
            *error = QStringLiteral("Cannot write the file '%1': unsupported WAV format (%2 Hz, %3 channels, %4 bits).")
                         .arg(fileText(path))
                         .arg(format.sampleRate)
                         .arg(format.channels)
                         .arg(format.bitsPerSample);
        return nullptr;
    }
    auto writer = std::make_unique<WavWriter>(format, path, coding);
    if (!writer->open(tags, error))
        return nullptr;
    return writer;
}

}  // namespace engine
