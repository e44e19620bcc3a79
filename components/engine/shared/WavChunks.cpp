// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/shared/WavChunks.h"

#include "id3/Id3v2Numbers.h"
#include "id3/Id3v2LeadingTags.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The numbers of a chunk list: little-endian in RIFF and RF64, big-endian in RIFX (what
// big-endian machines wrote, and sox -B still writes).
struct ChunkNumbers {
    bool bigEndian = false;
    uint32_t u32(const char* p) const { return bigEndian ? id3v2::ReadBigEndian(p, 4) : le32(p); }
    uint16_t u16(const char* p) const { return bigEndian ? uint16_t(id3v2::ReadBigEndian(p, 2)) : le16(p); }
};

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

}  // namespace engine
