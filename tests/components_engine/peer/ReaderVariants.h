// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Odd but valid variants of a few short files, laid out as real writers lay them out: MP3s
// behind every kind of ID3v2 tag and with bytes before their first frame, with APEv2, Lyrics3
// and ID3v1 tails; WAVs with chunks before, between and after `fmt ` and `data`, odd sizes with
// and without their pad byte, the sizes writers leave when they cannot go back; every sample
// width in RIFF, RF64 and BW64; MPEG audio in a WAV; Layer I and Layer II streams, and streams of
// other layers joined in one file, also after a file whose LAME tag counts its padding; Info and
// Xing frames without a LAME tag, and another encoder's VBRI frame; APEv2 and Lyrics3 footers
// whose sizes reach into the frames; a cover picture between the ID3v2 tag and the frames, and an
// MP3 in RIFF's RMP3 form; files named as another format, a Musepack SV7 file among them; Ogg
// files under one serial (Vorbis and Opus twice, Vorbis changing rate or channels) and AAC in
// ADTS; sources another process cuts, or writes other audio over in place, while they are read.
// The bases come from sox, lame, twolame and ffmpeg and the tags
// from mutagen, so that they are what those programs write; what no installed program writes
// (Layer I, the VBRI frame, Musepack SV7) is put together here byte by byte, as the writers that
// make it lay it out.

#include "foundation/MpegFrameHeader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace readervariants {

// The decoders a variant is checked against.
enum Reference : unsigned { kFfmpeg = 1, kLame = 2, kSox = 4, kMpg123 = 8, kOggdec = 16 };

struct Variant {
    QString file;       // its name in the folder: the extension belongs to the variant
    QString shape;      // what is odd about it
    QString container;  // "mp3", "wav", "flac", "ogg" or "mpc": what the bytes are, as the references are told
    int rate = 0;
    int channels = 0;
    int bits = 0;       // the width samples are compared at (32 for float)
    unsigned references = 0;
    // How the samples are stored; Lossy: another lossy codec (Vorbis, Opus), which the engine
    // decodes with the library its reference decoder is built on.
    enum Coding { Pcm, Float, Mpeg, Adpcm, Lossy } coding = Pcm;
    QString plain;      // a variant of the same audio without the oddity; empty where none is
    // Frames a damaged block gave, [from, to): what a decoder makes of them is its own guess, so
    // they are left out of every comparison (the length still counts them).
    int64_t guessedFrom = 0, guessedTo = 0;
    // Where another process cuts the file once the engine holds it open (a download still
    // arriving, a file being rewritten), in bytes; -1 for a file left as it is. The references
    // read what is left.
    qsizetype cutWhileReadAt = -1;
    // Where another process writes other audio over the file once the engine holds it open, at
    // the same size (as `dd conv=notrunc` does): from byte `rewrittenFrom` on, the bytes of the
    // folder's file `rewrittenWith` at the same places, with the time of the last write put back
    // (`touch -r`) where `rewriteKeepsTime`; -1 for a file left as it is. The references read the
    // file as it then stands.
    qsizetype rewrittenFrom = -1;
    QString rewrittenWith;
    bool rewriteKeepsTime = false;
    bool changedWhileRead() const { return cutWhileReadAt >= 0 || rewrittenFrom >= 0; }
};

inline bool runTool(const QString& program, const QStringList& args, QString* error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                 QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

inline QByteArray le(uint64_t v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}

inline QByteArray be(uint32_t v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(v >> (8 * i)));
    return out;
}

inline QByteArray syncsafe(uint32_t v)
{
    return QByteArray{} + char((v >> 21) & 0x7F) + char((v >> 14) & 0x7F) + char((v >> 7) & 0x7F) + char(v & 0x7F);
}

// --- ID3v2, as taggers write it --------------------------------------------------------------

// A text frame of ID3v2.2 (three-letter ids, three-byte sizes), .3 (plain sizes) or .4
// (syncsafe sizes), Latin-1.
inline QByteArray id3Frame(int version, const char* id, const QByteArray& text)
{
    const QByteArray payload = '\0' + text;
    if (version == 2)
        return QByteArray(id, 3) + be(uint32_t(payload.size()), 3) + payload;
    const QByteArray size = version == 4 ? syncsafe(uint32_t(payload.size())) : be(uint32_t(payload.size()), 4);
    return QByteArray(id, 4) + size + QByteArray(2, '\0') + payload;
}

// A whole tag: header, the frames, `padding` zero bytes inside its size; with a footer for 2.4
// when asked (a footer allows no padding).
inline QByteArray id3Tag(int version, const QByteArray& frames, int padding, bool footer = false,
                         const QByteArray& extendedHeader = {})
{
    uint8_t flags = 0;
    if (!extendedHeader.isEmpty())
        flags |= 0x40;
    if (footer)
        flags |= 0x10;
    const QByteArray body = extendedHeader + frames + QByteArray(footer ? 0 : padding, '\0');
    const QByteArray rest = char(version) + QByteArray(1, '\0') + char(flags) + syncsafe(uint32_t(body.size()));
    return "ID3" + rest + body + (footer ? "3DI" + rest : QByteArray());
}

inline QByteArray titleFrames(int version)
{
    if (version == 2)
        return id3Frame(2, "TT2", "A title") + id3Frame(2, "TP1", "An artist");
    return id3Frame(version, "TIT2", "A title") + id3Frame(version, "TPE1", "An artist");
}

// The 128-byte ID3v1.1 record at a file's end.
inline QByteArray id3v1()
{
    auto field = [](const QByteArray& text, int size) -> QByteArray { return text + QByteArray(size - text.size(), '\0'); };
    return "TAG" + field("A title", 30) + field("An artist", 30) + field("An album", 30) + "2001" +
           field("A comment", 28) + QByteArray(1, '\0') + char(7) + char(12);
}

// Lyrics3 v2 before an ID3v1 record: fields of a three-letter id and a five-digit size, then the
// six-digit size of the whole block (or `statedSize`) and "LYRICS200".
inline QByteArray lyrics3v2(int64_t statedSize = -1)
{
    auto field = [](const char* id, const QByteArray& text) -> QByteArray {
        return QByteArray(id) + QByteArray::number(text.size()).rightJustified(5, '0') + text;
    };
    const QByteArray block = "LYRICSBEGIN" + field("IND", "10") + field("EAR", "An artist") +
                             field("LYR", "[00:00]La la la\r\n[00:01]La");
    return block + QByteArray::number(statedSize < 0 ? block.size() : statedSize).rightJustified(6, '0') + "LYRICS200";
}

// Lyrics3 v1: the lyrics between "LYRICSBEGIN" and "LYRICSEND", before an ID3v1 record.
inline QByteArray lyrics3v1() { return QByteArrayLiteral("LYRICSBEGINLa la la\r\nLa laLYRICSEND"); }

// --- RIFF chunks -------------------------------------------------------------------------------

struct Chunk {
    QByteArray id;
    QByteArray payload;
    int64_t statedSize = -1;  // -1: the payload's size
    bool pad = true;          // the pad byte after an odd payload
};

// The chunks of a plain RIFF/RF64/BW64 WAVE file, in order.
inline std::vector<Chunk> chunksOf(const QByteArray& file)
{
    std::vector<Chunk> out;
    for (qsizetype pos = 12; pos + 8 <= file.size();) {
        const uint32_t size = uint32_t(uint8_t(file[pos + 4]) | uint8_t(file[pos + 5]) << 8 |
                                       uint8_t(file[pos + 6]) << 16 | uint32_t(uint8_t(file[pos + 7])) << 24);
        const qsizetype take = std::min<qsizetype>(size, file.size() - pos - 8);
        out.push_back({file.mid(pos, 4), file.mid(pos + 8, take)});
        pos += 8 + take + (take & 1);
    }
    return out;
}

inline const Chunk* findChunk(const std::vector<Chunk>& chunks, const char* id)
{
    for (const Chunk& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

// A RIFF WAVE file of these chunks; its size field as given (-1: what the chunks take).
inline QByteArray riff(const std::vector<Chunk>& chunks, int64_t riffSize = -1)
{
    QByteArray body = "WAVE";
    for (const Chunk& c : chunks) {
        body += c.id + le(uint32_t(c.statedSize >= 0 ? c.statedSize : c.payload.size()), 4) + c.payload;
        if ((c.payload.size() & 1) && c.pad)
            body += '\0';
    }
    return "RIFF" + le(uint32_t(riffSize >= 0 ? riffSize : body.size()), 4) + body;
}

// A LIST INFO chunk as editors write it: each text with its terminating zero, odd ones padded.
inline Chunk infoList(const QByteArray& title)
{
    QByteArray payload = "INFO";
    for (const auto& [id, text] : {std::pair<QByteArray, QByteArray>{"INAM", title}, {"ISFT", "Editor 1.0"}}) {
        const QByteArray value = text + '\0';
        payload += id + le(uint32_t(value.size()), 4) + value;
        if (value.size() & 1)
            payload += '\0';
    }
    return {"LIST", payload};
}

// A broadcast extension chunk (602 bytes: description, originator, dates, time reference, version).
inline Chunk bext()
{
    QByteArray payload = QByteArray("A take").leftJustified(256, '\0') + QByteArray("Recorder").leftJustified(32, '\0') +
                         QByteArray("REC-0001").leftJustified(32, '\0') + "2024-05-0612:00:00" + le(0, 8) +
                         le(1, 2) + QByteArray(64 + 190, '\0');
    return {"bext", payload};
}

// A cue chunk with one point and its label in a LIST adtl, as sample editors write them after
// the samples.
inline std::vector<Chunk> cueAndLabel()
{
    const QByteArray cue = le(1, 4) + le(1, 4) + le(100, 4) + "data" + le(0, 4) + le(0, 4) + le(100, 4);
    const QByteArray label = le(1, 4) + QByteArray("Marker one") + '\0';
    const QByteArray labl = "labl" + le(uint32_t(label.size()), 4) + label + QByteArray(label.size() & 1, '\0');
    return {{"cue ", cue}, {"LIST", "adtl" + labl}};
}

// --- MPEG audio frames no installed encoder writes ----------------------------------------------

// Bits written most significant first, as MPEG audio lays out every field.
class BitWriter {
public:
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_bit % 8 == 0)
                m_bytes.append('\0');
            if ((value >> i) & 1)
                m_bytes[m_bytes.size() - 1] = char(uint8_t(m_bytes.back()) | (0x80 >> (m_bit % 8)));
            ++m_bit;
        }
    }
    // The bytes so far, zeros after them up to `size` (the frame's unused bits).
    QByteArray bytes(qsizetype size) const { return m_bytes + QByteArray(size - m_bytes.size(), '\0'); }

private:
    QByteArray m_bytes;
    int64_t m_bit = 0;
};

// A Layer I stream, MPEG-1, 48 kHz stereo at 192 kbit/s (frames of 192 bytes, no padding), as the
// standard lays out its frames: 4-bit allocations of the 32 subbands of both channels, 6-bit
// scale factors of those allocated, then 12 samples of each. A few low subbands carry 8-bit
// samples that follow a sine each, other ones in each channel, so the audio is loud and a
// shift, a swap or a lost frame shows.
inline QByteArray layer1Stream(int frames)
{
    struct Band {
        int subband, channel;
        double cyclesPerSample;
        int scaleFactor;  // index: 2.0 halved every 3 steps
    };
    const Band bands[] = {{1, 0, 0.011, 9}, {2, 0, 0.023, 10}, {1, 1, 0.031, 11}, {3, 1, 0.017, 9}};
    auto bandOf = [&](int subband, int channel) -> const Band* {
        for (const Band& b : bands)
            if (b.subband == subband && b.channel == channel)
                return &b;
        return nullptr;
    };
    QByteArray stream;
    for (int f = 0; f < frames; ++f) {
        BitWriter w;
        w.put(0xFFF, 12);                                                            // sync
        w.put(1, 1), w.put(3, 2), w.put(1, 1);                                       // MPEG-1, Layer I, no CRC
        w.put(6, 4), w.put(1, 2), w.put(0, 1), w.put(0, 1);                          // 192 kbit/s, 48 kHz
        w.put(0, 2), w.put(0, 2), w.put(0, 1), w.put(1, 1), w.put(0, 2);             // stereo, original
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < 2; ++ch)
                w.put(bandOf(sb, ch) ? 7 : 0, 4);  // 7: 8 bits a sample
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < 2; ++ch)
                if (const Band* b = bandOf(sb, ch))
                    w.put(uint32_t(b->scaleFactor), 6);
        for (int s = 0; s < 12; ++s)
            for (int sb = 0; sb < 32; ++sb)
                for (int ch = 0; ch < 2; ++ch)
                    if (const Band* b = bandOf(sb, ch)) {
                        const double phase = 2 * std::numbers::pi * b->cyclesPerSample * (f * 12 + s);
                        w.put(uint32_t(127 + std::lround(120 * std::sin(phase))), 8);
                    }
        stream += w.bytes(192);
    }
    return stream;
}

// The lengths of the frames of a stream of whole frames, walked by the lengths their headers
// give from the first byte.
inline std::vector<qsizetype> frameLengths(const QByteArray& mp3)
{
    std::vector<qsizetype> lengths;
    for (qsizetype at = 0; at + 4 <= mp3.size();) {
        const auto header = mpeg::ParseFrameHeader(reinterpret_cast<const uint8_t*>(mp3.constData()) + at);
        if (!header || header->length <= 4)
            break;
        lengths.push_back(header->length);
        at += header->length;
    }
    return lengths;
}

// Another encoder's info frame before a Layer III stream at 44.1 kHz that has none, as that
// encoder lays it out: a frame marked 160 kbit/s stereo whatever the stream is, 32 zero bytes,
// "VBRI", version 1, its encoder's delay, a quality, the bytes and frames of the stream, and a
// table of contents: the bytes of each run of `framesPerEntry` frames, two bytes an entry.
inline QByteArray withVbriFrame(const QByteArray& mp3)
{
    constexpr qsizetype kFrameBytes = 144 * 160000 / 44100;  // 522
    const std::vector<qsizetype> frames = frameLengths(mp3);
    constexpr int framesPerEntry = 2;
    QByteArray toc;
    for (size_t i = 0; i < frames.size(); i += framesPerEntry) {
        qsizetype bytes = 0;
        for (size_t k = i; k < std::min(frames.size(), i + framesPerEntry); ++k)
            bytes += frames[k];
        toc += be(uint32_t(bytes), 2);
    }
    const QByteArray vbri = "VBRI" + be(1, 2) + be(0x0931, 2) + be(75, 2) + be(uint32_t(kFrameBytes + mp3.size()), 4) +
                            be(uint32_t(frames.size()), 4) + be(uint32_t(toc.size() / 2), 2) + be(1, 2) + be(2, 2) +
                            be(framesPerEntry, 2) + toc;
    const QByteArray frame = QByteArray("\xff\xfb\xa0\x00", 4) + QByteArray(32, '\0') + vbri;
    return frame + QByteArray(kFrameBytes - frame.size(), '\0') + mp3;
}

// --- Musepack SV7, which no installed encoder writes ---------------------------------------------

// A Musepack SV7 file ("MP+"), 44.1 kHz stereo, as that format lays it out: a header of 24 bytes
// (the count of frames; the last subband coded and the rate), then the frames of 1,152 samples in
// 32-bit little-endian words read from their top bit, each behind a 20-bit count of its bits. A
// frame codes subbands 0 to 7 of both channels: a 4-bit resolution for the first subband and a
// one-bit code ("the same") for the others, one scale factor for the whole frame (a 2-bit code for
// that, a 4-bit code for an index given outright, the 6-bit index), then 36 samples of 11 bits
// each. The samples are noise, as a compressed file's data is as good as random bits; in the last
// frames, where samples' bits stand, they hold `planted` twice, `apart` bytes apart, as real
// files' data holds another format's frame headers by chance.
inline QByteArray musepackSv7(int frames, const QByteArray& planted, qsizetype apart)
{
    constexpr int kLastBand = 7, kResolution = 12, kSampleBits = kResolution - 1, kCountBits = 20;
    std::vector<bool> bits;
    std::vector<std::pair<size_t, size_t>> sampleBits;  // each frame's samples, [from, to)
    auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back((value >> i) & 1);
    };
    put(0, 8);  // the encoder's version: the top byte of the first word
    uint32_t seed = 0x5eed;
    for (int f = 0; f < frames; ++f) {
        const size_t countAt = bits.size();
        put(0, kCountBits);
        for (int band = 0; band <= kLastBand; ++band)
            for (int ch = 0; ch < 2; ++ch)
                band == 0 ? put(kResolution, 4) : put(1, 1);
        for (int band = 0; band <= kLastBand; ++band)
            for (int ch = 0; ch < 2; ++ch)
                put(0, 2);
        for (int band = 0; band <= kLastBand; ++band)
            for (int ch = 0; ch < 2; ++ch)
                put(0xC, 4), put(uint32_t(16 + band), 6);
        const size_t first = bits.size();
        for (int n = 0; n < (kLastBand + 1) * 2 * 36; ++n) {
            seed = seed * 1664525u + 1013904223u;
            put(seed >> (32 - kSampleBits), kSampleBits);
        }
        sampleBits.push_back({first, bits.size()});
        const uint32_t count = uint32_t(bits.size() - countAt - kCountBits);
        for (int i = 0; i < kCountBits; ++i)
            bits[countAt + size_t(i)] = (count >> (kCountBits - 1 - i)) & 1;
    }
    while (bits.size() % 32)
        bits.push_back(false);
    QByteArray data;
    for (size_t w = 0; w < bits.size(); w += 32) {
        uint32_t word = 0;
        for (size_t i = 0; i < 32; ++i)
            word = word << 1 | uint32_t(bits[w + i]);
        data += le(word, 4);
    }
    // Byte `at` of the data is 8 bits of its word read from the top: the word's last byte first.
    auto isSamples = [&](qsizetype at) {
        const size_t bit = size_t(at / 4) * 32 + size_t(3 - at % 4) * 8;
        return std::any_of(sampleBits.begin(), sampleBits.end(),
                           [&](const auto& s) { return bit >= s.first && bit + 8 <= s.second; });
    };
    auto fits = [&](qsizetype at) {
        for (qsizetype i = 0; i < planted.size(); ++i)
            if (!isSamples(at + i))
                return false;
        return true;
    };
    for (qsizetype at = data.size() - apart - planted.size(); at > 0; --at)
        if (fits(at) && fits(at + apart)) {
            data.replace(at, planted.size(), planted);
            data.replace(at + apart, planted.size(), planted);
            break;
        }
    return "MP+" + QByteArray(1, '\x07') + le(uint32_t(frames), 4) + le(uint32_t(kLastBand) << 24, 4) + QByteArray(12, '\0') +
           data;
}

// The file with its LAME tag (the 36 bytes from "LAME" on, in the Xing or Info frame) zeroed, as
// encoders before it, and other ones, leave that frame.
inline QByteArray withoutLameTag(QByteArray mp3)
{
    const qsizetype lame = mp3.indexOf("LAME");
    mp3.replace(lame, 36, QByteArray(36, '\0'));
    return mp3;
}

// --- Files whose header or pages state another length than their decode gives -----------------

// Where the blocks of a WavPack file start, walked by their sizes from the first.
inline std::vector<qsizetype> wavpackBlockStarts(const QByteArray& wv)
{
    std::vector<qsizetype> starts;
    for (qsizetype at = 0; at + 32 <= wv.size() && wv.mid(at, 4) == "wvpk";) {
        starts.push_back(at);
        at += 8 + qsizetype(uint8_t(wv[at + 4]) | uint8_t(wv[at + 5]) << 8 | uint8_t(wv[at + 6]) << 16 |
                            uint32_t(uint8_t(wv[at + 7])) << 24);
    }
    return starts;
}

// The blocks of a WavPack file with the stream's count of samples in each block's header set to
// `count` (0 where ffmpeg writes into a pipe; all ones, WavPack's "not known").
inline QByteArray withWavpackCount(QByteArray wv, uint32_t count)
{
    for (const qsizetype at : wavpackBlockStarts(wv))
        wv.replace(at + 12, 4, le(count, 4));
    return wv;
}

// An AIFF file (as sox writes it: COMT, COMM, then SSND last) whose sound chunk holds `stray`
// bytes after its last whole frame, its size counting them, with the pad byte an odd size needs.
inline QByteArray withStrayBytesInSound(QByteArray aiff, int stray)
{
    const qsizetype ssnd = aiff.indexOf("SSND");
    const uint32_t size = uint32_t(uint8_t(aiff[ssnd + 4])) << 24 | uint8_t(aiff[ssnd + 5]) << 16 |
                          uint8_t(aiff[ssnd + 6]) << 8 | uint8_t(aiff[ssnd + 7]);
    const uint32_t grown = size + uint32_t(stray);
    aiff.replace(ssnd + 4, 4, be(grown, 4));
    aiff.insert(ssnd + 8 + size, QByteArray(stray, '\x7f') + QByteArray(grown & 1, '\0'));
    aiff.replace(4, 4, be(uint32_t(aiff.size() - 8), 4));
    return aiff;
}

// --- The generator -------------------------------------------------------------------------------

class Generator {
public:
    explicit Generator(const QString& folder) : m_dir(folder) {}

    // Writes every variant into the folder; empty, with the reason, when a tool failed.
    std::vector<Variant> make(QString* error)
    {
        m_error = error;
        m_variants.clear();
        if (!makeMp3() || !makeDamagedMp3() || !makeMpegShapes() || !makeLengthAndFormatShapes() || !makeWav() ||
            !makeStructureShapes() || !makeCutWhileRead() || !makeRewrittenWhileRead() || !makeStatedLengthShapes())
            return {};
        return m_variants;
    }

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    bool tool(const QString& program, const QStringList& args) { return runTool(program, args, m_error); }

    QByteArray bytesOf(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size())
            return true;
        *m_error = QStringLiteral("cannot write ") + path(name);
        return false;
    }

    // A variant whose bytes are already in the folder.
    void add(const Variant& base, const QString& file, const QString& shape)
    {
        Variant v = base;
        v.file = file;
        v.shape = shape;
        if (v.plain == file)
            v.plain.clear();
        m_variants.push_back(v);
    }

    static Variant withPlain(Variant v, const QString& plain)
    {
        v.plain = plain;
        return v;
    }

    bool addBytes(const Variant& base, const QString& file, const QString& shape, const QByteArray& bytes)
    {
        if (!write(file, bytes))
            return false;
        add(base, file, shape);
        return true;
    }

    // A sox tone: each channel its own frequency and level, never dithered.
    bool soxTone(const QString& name, int rate, int channels, int bits, bool floating, double seconds)
    {
        QStringList args{QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                         QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"), QString::number(bits),
                         QStringLiteral("-e"),
                         floating ? QStringLiteral("floating-point")
                                  : bits == 8 ? QStringLiteral("unsigned") : QStringLiteral("signed"),
                         path(name), QStringLiteral("synth"), QString::number(seconds)};
        QStringList levels;
        for (int c = 0; c < channels; ++c) {
            args << QStringLiteral("sine") << QString::number(330 + 310 * c);
            levels << QStringLiteral("%1v%2%3").arg(c + 1).arg(c % 2 ? QStringLiteral("-") : QString()).arg(0.7 - 0.1 * c);
        }
        args << QStringLiteral("remix") << levels;
        return tool(QStringLiteral("/usr/bin/sox"), args);
    }

    bool ffmpeg(const QStringList& args)
    {
        return tool(QStringLiteral("/usr/bin/ffmpeg"),
                    QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                QStringLiteral("-y")} + args);
    }

    // What a writer that cannot go back writes to a pipe, caught as it was written.
    // What a writer writes into a pipe (it cannot go back to fill in sizes): `command` reads
    // "$1" and writes to its standard output, which a pipe carries to the file.
    bool piped(const QString& command, const QString& from, const QString& name)
    {
        return tool(QStringLiteral("/bin/bash"), {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                                                  command + QStringLiteral(" | cat > \"$2\""), QStringLiteral("sh"),
                                                  from, path(name)});
    }

    // Tags written by mutagen, each "operation|source|destination".
    bool mutagen(const QStringList& jobs)
    {
        static const char* const kTagger = R"PY(
import shutil, sys
from mutagen.id3 import ID3, TIT2, TPE1, APIC
from mutagen.apev2 import APEv2
for job in sys.argv[1:]:
    op, src, dst = job.split("|")
    shutil.copyfile(src, dst)
    if op == "apev2":
        t = APEv2()
        t["Title"] = "A title"
        t["Artist"] = "An artist"
        t.save(dst)
        continue
    t = ID3()
    t.add(TIT2(encoding=3, text="A title"))
    t.add(TPE1(encoding=1, text="An artist"))
    if op == "picture":
        # A cover whose bytes are frame headers of the stream's own kind, one a frame's length apart.
        t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=(b"\xff\xfb\x90\x64" + b"\x55" * 413) * 40))
    padding = (lambda info: 16384) if op == "padding" else None
    t.save(dst, v2_version=4 if op in ("v24", "padding") else 3, v1=2 if op == "v1" else 0, padding=padding)
)PY";
        QStringList args{QStringLiteral("-c"), QString::fromUtf8(kTagger)};
        for (const QString& j : jobs) {
            QStringList parts = j.split(QLatin1Char('|'));
            args << parts[0] + QLatin1Char('|') + path(parts[1]) + QLatin1Char('|') + path(parts[2]);
        }
        return tool(QStringLiteral("/usr/bin/python3"), args);
    }

    bool makeMp3()
    {
        // Bases: constant and variable bitrate with the encoder's Info/Xing frame, one without
        // it (counted frame by frame), MPEG-2 mono, and lame's own ID3v2 and ID3v1 tags.
        if (!soxTone(QStringLiteral("tone-44k.wav"), 44100, 2, 16, false, 0.6) ||
            !soxTone(QStringLiteral("tone-22k.wav"), 22050, 1, 16, false, 0.8))
            return false;
        const QString lame = QStringLiteral("/usr/bin/lame");
        const QString quiet = QStringLiteral("--quiet");
        const QString tone = path(QStringLiteral("tone-44k.wav"));
        if (!tool(lame, {quiet, QStringLiteral("-b"), QStringLiteral("128"), tone, path(QStringLiteral("cbr.mp3"))}) ||
            !tool(lame, {quiet, QStringLiteral("-V"), QStringLiteral("4"), tone, path(QStringLiteral("vbr.mp3"))}) ||
            !tool(lame, {quiet, QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-t"), tone,
                         path(QStringLiteral("no-info-frame.mp3"))}) ||
            !tool(lame, {quiet, QStringLiteral("-V"), QStringLiteral("6"), path(QStringLiteral("tone-22k.wav")),
                         path(QStringLiteral("mpeg2-mono.mp3"))}) ||
            !tool(lame, {quiet, QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-p"), tone,
                         path(QStringLiteral("crc.mp3"))}) ||
            !tool(lame, {quiet, QStringLiteral("--resample"), QStringLiteral("8"), QStringLiteral("-b"), QStringLiteral("32"),
                         path(QStringLiteral("tone-22k.wav")), path(QStringLiteral("mpeg25-8k.mp3"))}) ||
            !tool(lame, {quiet, QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("--add-id3v2"),
                         QStringLiteral("--tt"), QStringLiteral("A title"), QStringLiteral("--ta"),
                         QStringLiteral("An artist"), tone, path(QStringLiteral("lame-tags.mp3"))}))
            return false;
        const Variant stereo{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kFfmpeg | kLame | kMpg123, Variant::Mpeg,
                             QStringLiteral("cbr.mp3")};
        const Variant mono{{}, {}, QStringLiteral("mp3"), 22050, 1, 16, kFfmpeg | kLame | kMpg123, Variant::Mpeg,
                           QStringLiteral("mpeg2-mono.mp3")};
        const Variant vbr = withPlain(stereo, QStringLiteral("vbr.mp3"));
        const Variant noInfoFrame = withPlain(stereo, QStringLiteral("no-info-frame.mp3"));
        add(stereo, QStringLiteral("cbr.mp3"), QStringLiteral("constant bitrate with an Info frame (lame)"));
        add(vbr, QStringLiteral("vbr.mp3"), QStringLiteral("variable bitrate with a Xing frame (lame)"));
        add(noInfoFrame, QStringLiteral("no-info-frame.mp3"), QStringLiteral("no Info frame (lame -t)"));
        add(mono, QStringLiteral("mpeg2-mono.mp3"), QStringLiteral("MPEG-2 mono, 22.05 kHz (lame)"));
        add(withPlain(stereo, {}), QStringLiteral("crc.mp3"), QStringLiteral("a CRC in every frame (lame -p)"));
        add(Variant{{}, {}, QStringLiteral("mp3"), 8000, 1, 16, kFfmpeg | kLame | kMpg123, Variant::Mpeg, {}},
            QStringLiteral("mpeg25-8k.mp3"), QStringLiteral("MPEG-2.5 mono, 8 kHz, with an Info frame (lame)"));
        add(stereo, QStringLiteral("lame-tags.mp3"), QStringLiteral("ID3v2 and ID3v1 by the encoder (lame)"));

        if (!mutagen({QStringLiteral("v23|cbr.mp3|id3v23.mp3"), QStringLiteral("v24|cbr.mp3|id3v24.mp3"),
                      QStringLiteral("padding|cbr.mp3|id3v24-padding.mp3"),
                      QStringLiteral("picture|cbr.mp3|id3v23-picture.mp3"),
                      QStringLiteral("v1|cbr.mp3|id3v23-id3v1.mp3"), QStringLiteral("apev2|cbr.mp3|apev2.mp3"),
                      QStringLiteral("v24|vbr.mp3|vbr-id3v24.mp3"),
                      QStringLiteral("v1|mpeg2-mono.mp3|mpeg2-mono-id3v23-id3v1.mp3"),
                      QStringLiteral("v23|no-info-frame.mp3|no-info-frame-id3v23.mp3")}))
            return false;
        add(stereo, QStringLiteral("id3v23.mp3"), QStringLiteral("ID3v2.3 with padding inside its size (mutagen)"));
        add(stereo, QStringLiteral("id3v24.mp3"), QStringLiteral("ID3v2.4 with padding inside its size (mutagen)"));
        add(stereo, QStringLiteral("id3v24-padding.mp3"), QStringLiteral("ID3v2.4 with 16 KiB of padding (mutagen)"));
        add(stereo, QStringLiteral("id3v23-picture.mp3"),
            QStringLiteral("ID3v2.3 whose picture is full of the stream's frame headers (mutagen)"));
        add(stereo, QStringLiteral("id3v23-id3v1.mp3"), QStringLiteral("ID3v2.3 and an ID3v1 tail (mutagen)"));
        add(stereo, QStringLiteral("apev2.mp3"), QStringLiteral("APEv2 tail (mutagen)"));
        add(vbr, QStringLiteral("vbr-id3v24.mp3"), QStringLiteral("variable bitrate behind ID3v2.4 (mutagen)"));
        add(mono, QStringLiteral("mpeg2-mono-id3v23-id3v1.mp3"), QStringLiteral("MPEG-2 mono, ID3v2.3 and ID3v1 (mutagen)"));
        add(noInfoFrame, QStringLiteral("no-info-frame-id3v23.mp3"), QStringLiteral("no Info frame, behind ID3v2.3 (mutagen)"));
        // APEv2 goes before an ID3v1 record that is there already.
        if (!mutagen({QStringLiteral("apev2|id3v23-id3v1.mp3|apev2-id3v1.mp3")}))
            return false;
        add(stereo, QStringLiteral("apev2-id3v1.mp3"), QStringLiteral("ID3v2.3, then an APEv2 and an ID3v1 tail (mutagen)"));

        const QByteArray cbr = bytesOf(QStringLiteral("cbr.mp3"));
        const QByteArray tagged = bytesOf(QStringLiteral("id3v23.mp3"));
        const QByteArray noInfo = bytesOf(QStringLiteral("no-info-frame.mp3"));
        const QByteArray text = "Recorded on the old machine; this text is not audio.\r\n";
        // A frame's start half way through the stream, where a copy zeroed a block.
        qsizetype halfWay = cbr.indexOf(QByteArray("\xff\xfb", 2), cbr.size() / 2);
        while (halfWay >= 0 && (uint8_t(cbr[halfWay + 2]) & 0xf0) == 0)
            halfWay = cbr.indexOf(QByteArray("\xff\xfb", 2), halfWay + 1);
        QByteArray noise(900, '\0');
        uint32_t seed = 7;
        for (char& c : noise) {
            seed = seed * 1664525u + 1013904223u;
            c = char(seed >> 24);
        }
        return addBytes(stereo, QStringLiteral("zeros-before-first-frame.mp3"),
                        QStringLiteral("700 zero bytes before the first frame, no tag"), QByteArray(700, '\0') + cbr) &&
               addBytes(stereo, QStringLiteral("text-before-first-frame.mp3"),
                        QStringLiteral("text before the first frame, no tag"), text + cbr) &&
               addBytes(stereo, QStringLiteral("id3v23-zeros-after-its-size.mp3"),
                        QStringLiteral("ID3v2.3, then 700 zero bytes outside its size (a tag rewritten smaller)"),
                        id3Tag(3, titleFrames(3), 0) + QByteArray(700, '\0') + cbr) &&
               addBytes(stereo, QStringLiteral("id3v23-noise-after-its-size.mp3"),
                        QStringLiteral("ID3v2.3, then 900 random bytes outside its size"),
                        id3Tag(3, titleFrames(3), 0) + noise + cbr) &&
               addBytes(stereo, QStringLiteral("frame-pair-before-first-frame.mp3"),
                        QStringLiteral("ID3v2.3, then two frame headers a frame apart and zeros outside its size "
                                       "(an old picture's bytes)"),
                        id3Tag(3, titleFrames(3), 0) +
                            QByteArray(QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\x55')).repeated(2) +
                            QByteArray(300, '\0') + cbr) &&
               addBytes(stereo, QStringLiteral("frame-pair-right-before-info-frame.mp3"),
                        QStringLiteral("ID3v2.3, then two frame headers a frame apart running into the Info frame"),
                        id3Tag(3, titleFrames(3), 0) +
                            QByteArray(QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\x55')).repeated(2) + cbr) &&
               addBytes(withPlain(stereo, {}), QStringLiteral("zeros-between-frames.mp3"),
                        QStringLiteral("300 zero bytes between two frames half way (a damaged copy)"),
                        cbr.left(halfWay) + QByteArray(300, '\0') + cbr.mid(halfWay)) &&
               addBytes(noInfoFrame, QStringLiteral("no-info-frame-zeros-before.mp3"),
                        QStringLiteral("no Info frame, 700 zero bytes before the first frame"),
                        QByteArray(700, '\0') + noInfo) &&
               addBytes(stereo, QStringLiteral("id3v22.mp3"), QStringLiteral("ID3v2.2 with padding"),
                        id3Tag(2, titleFrames(2), 256) + cbr) &&
               addBytes(stereo, QStringLiteral("id3v24-footer.mp3"), QStringLiteral("ID3v2.4 with a footer"),
                        id3Tag(4, titleFrames(4), 0, true) + cbr) &&
               addBytes(stereo, QStringLiteral("id3v24-extended-header.mp3"),
                        QStringLiteral("ID3v2.4 with an extended header"),
                        id3Tag(4, titleFrames(4), 128, false, syncsafe(6) + char(1) + char(0)) + cbr) &&
               addBytes(stereo, QStringLiteral("id3v24-appended.mp3"),
                        QStringLiteral("ID3v2.4 with a footer after the audio"), cbr + id3Tag(4, titleFrames(4), 0, true)) &&
               addBytes(stereo, QStringLiteral("two-id3v2-tags.mp3"),
                        QStringLiteral("ID3v2.4 then ID3v2.3, both before the audio (a tagger that prepends)"),
                        id3Tag(4, titleFrames(4), 64) + tagged) &&
               addBytes(stereo, QStringLiteral("id3v1.mp3"), QStringLiteral("ID3v1 tail only"), cbr + id3v1()) &&
               addBytes(stereo, QStringLiteral("lyrics3v2-id3v1.mp3"), QStringLiteral("ID3v2.3, Lyrics3 v2 and ID3v1 tails"),
                        tagged + lyrics3v2() + id3v1()) &&
               addBytes(stereo, QStringLiteral("lyrics3v1-id3v1.mp3"), QStringLiteral("Lyrics3 v1 and ID3v1 tails"),
                        cbr + lyrics3v1() + id3v1()) &&
               addBytes(withPlain(stereo, {}), QStringLiteral("end-to-end.mp3"),
                        QStringLiteral("two tagged files joined end to end (ID3v2 and Info frame mid-stream)"),
                        tagged + bytesOf(QStringLiteral("id3v24.mp3"))) &&
               addBytes(stereo, QStringLiteral("mp3-named.wav"), QStringLiteral("an MP3 named .wav"), cbr) &&
               addBytes(stereo, QStringLiteral("tagged-mp3-named.ogg"), QStringLiteral("an MP3 behind ID3v2.3 named .ogg"),
                        tagged);
    }

    // MP3s that decoders resynchronise in, cut, free-format, or with an Info frame whose delay
    // is 0 or the largest a LAME tag holds. libmpg123's command line is the reference that reads
    // them all (the table of the test names where the others go wrong).
    static QByteArray junk(qsizetype n, unsigned seed)
    {
        QByteArray out(n, '\0');
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char((seed = seed * 1103515245u + 12345u) >> 16);
        return out;
    }

    bool makeDamagedMp3()
    {
        const QByteArray cbr = bytesOf(QStringLiteral("cbr.mp3"));
        const QByteArray noInfo = bytesOf(QStringLiteral("no-info-frame.mp3"));
        const Variant stereo{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kMpg123, Variant::Mpeg, {}};
        // Frame n of these 128 kbit/s 44.1 kHz streams, walked by the frames' sizes from the
        // first header (a sync word among the audio bytes is no frame).
        auto frameAt = [](const QByteArray& mp3, int n) {
            qsizetype at = mp3.indexOf(QByteArray("\xff\xfb", 2));
            for (int i = 0; i < n && at >= 0 && at + 2 < mp3.size(); ++i)
                at += 144 * 128000 / 44100 + ((uint8_t(mp3[at + 2]) >> 1) & 1);
            return std::clamp<qsizetype>(at, 0, mp3.size());
        };
        auto insert = [&](const QByteArray& mp3, int frame, const QByteArray& bytes) -> QByteArray {
            return mp3.left(frameAt(mp3, frame)) + bytes + mp3.mid(frameAt(mp3, frame));
        };
        auto overwrite = [&](QByteArray mp3, int frame) {
            const qsizetype at = frameAt(mp3, frame);
            mp3.replace(at, frameAt(mp3, frame + 1) - at, junk(frameAt(mp3, frame + 1) - at, 7));
            return mp3;
        };
        auto withDelay = [](QByteArray mp3, int delay) {
            const qsizetype lame = mp3.indexOf("LAME");
            const int padding = (uint8_t(mp3[lame + 22]) & 0x0f) << 8 | uint8_t(mp3[lame + 23]);
            mp3[lame + 21] = char(delay >> 4);
            mp3[lame + 22] = char((delay & 0x0f) << 4 | padding >> 8);
            return mp3;
        };
        // The count of frames an Info or Xing frame holds (a tagger or a cutter that rewrites it),
        // which no decoder lets cut the frames that follow.
        const QByteArray vbr = bytesOf(QStringLiteral("vbr.mp3"));
        auto countAt = [](const QByteArray& mp3) {
            const qsizetype tag = std::max(mp3.indexOf("Info"), mp3.indexOf("Xing"));
            return tag < 0 ? mp3.size() : tag + 8;
        };
        auto countOf = [&](const QByteArray& mp3) {
            const qsizetype at = countAt(mp3);
            return at + 4 > mp3.size() ? 0
                                       : int(uint8_t(mp3[at]) << 24 | uint8_t(mp3[at + 1]) << 16 |
                                             uint8_t(mp3[at + 2]) << 8 | uint8_t(mp3[at + 3]));
        };
        auto withCount = [&](QByteArray mp3, int frames) {
            const qsizetype at = countAt(mp3);
            for (int i = 0; i < 4 && at + i < mp3.size(); ++i)
                mp3[at + i] = char(uint32_t(frames) >> (24 - 8 * i));
            return mp3;
        };
        for (int frame : {3, 8, 14}) {
            const QString at = QString::number(frame);
            if (!addBytes(stereo, QStringLiteral("damaged-junk-at-%1.mp3").arg(at),
                          QStringLiteral("100 random bytes before frame %1").arg(at), insert(cbr, frame, junk(100, frame))) ||
                !addBytes(stereo, QStringLiteral("damaged-zeros-at-%1.mp3").arg(at),
                          QStringLiteral("418 zero bytes before frame %1").arg(at), insert(cbr, frame, QByteArray(418, '\0'))) ||
                !addBytes(stereo, QStringLiteral("no-info-frame-damaged-junk-at-%1.mp3").arg(at),
                          QStringLiteral("no Info frame, 100 random bytes before frame %1").arg(at),
                          insert(noInfo, frame, junk(100, frame))) ||
                !addBytes(stereo, QStringLiteral("no-info-frame-damaged-zeros-at-%1.mp3").arg(at),
                          QStringLiteral("no Info frame, 418 zero bytes before frame %1").arg(at),
                          insert(noInfo, frame, QByteArray(418, '\0'))))
                return false;
        }
        const Variant lameToo = [&] { Variant v = stereo; v.references = kMpg123 | kLame; return v; }();
        const Variant all = [&] { Variant v = stereo; v.references = kMpg123 | kLame | kFfmpeg; return v; }();
        // An info frame that counts no frames leaves the stream uncounted: lame --decode's reading
        // (mpg123 keeps the decoder's delay there, as in any Layer III stream without an info frame).
        const Variant lameOnly = [&] { Variant v = stereo; v.references = kLame; return v; }();
        // (A frame overwritten in a file with an Info frame is gone from what that frame counts:
        // such a file is refused, which the MP3 damage test holds, and no reference compares.)
        if (!addBytes(lameToo, QStringLiteral("damaged-junk-after-first-frame.mp3"),
                      QStringLiteral("100 random bytes between the Info frame and the first of audio"),
                      insert(cbr, 1, junk(100, 1))) ||
            !addBytes(withPlain(lameToo, QStringLiteral("no-info-frame.mp3")),
                      QStringLiteral("no-info-frame-damaged-junk-after-first-frame.mp3"),
                      QStringLiteral("no Info frame, 100 random bytes between the first two frames"),
                      insert(noInfo, 1, junk(100, 1))) ||
            !addBytes(stereo, QStringLiteral("no-info-frame-damaged-frame-overwritten.mp3"),
                      QStringLiteral("no Info frame, frame 10 overwritten"), overwrite(noInfo, 10)) ||
            !addBytes(lameToo, QStringLiteral("no-info-frame-cut-mid-frame.mp3"),
                      QStringLiteral("no Info frame, cut in the middle of frame 16"), noInfo.left(frameAt(noInfo, 16) + 200)) ||
            !addBytes(stereo, QStringLiteral("info-count-10.mp3"),
                      QStringLiteral("Info frame's count of frames patched to 10, fewer than the file holds"),
                      withCount(cbr, 10)) ||
            !addBytes(stereo, QStringLiteral("info-count-one-short.mp3"),
                      QStringLiteral("Info frame's count of frames patched to one fewer than the file holds"),
                      withCount(cbr, countOf(cbr) - 1)) ||
            !addBytes(lameOnly, QStringLiteral("info-count-0.mp3"), QStringLiteral("Info frame's count of frames patched to 0"),
                      withCount(cbr, 0)) ||
            !addBytes(stereo, QStringLiteral("xing-count-5.mp3"),
                      QStringLiteral("variable bitrate, the Xing frame's count of frames patched to 5"), withCount(vbr, 5)) ||
            !addBytes(lameOnly, QStringLiteral("xing-count-0.mp3"),
                      QStringLiteral("variable bitrate, the Xing frame's count of frames patched to 0"), withCount(vbr, 0)) ||
            !addBytes(all, QStringLiteral("info-delay-0.mp3"), QStringLiteral("LAME tag patched to an encoder delay of 0"),
                      withDelay(cbr, 0)) ||
            !addBytes(all, QStringLiteral("info-delay-4095.mp3"),
                      QStringLiteral("LAME tag patched to an encoder delay of 4095"), withDelay(cbr, 4095)))
            return false;
        const QString tone = path(QStringLiteral("tone-44k.wav"));
        if (!tool(QStringLiteral("/usr/bin/lame"), {QStringLiteral("--quiet"), QStringLiteral("--freeformat"), QStringLiteral("-b"),
                                                    QStringLiteral("200"), tone, path(QStringLiteral("free-format.mp3"))}))
            return false;
        add(lameToo, QStringLiteral("free-format.mp3"), QStringLiteral("free format at 200 kbit/s (lame --freeformat)"));
        // Other encoders' Info frames with a delay of 0 or their own, where ffmpeg has the encoder.
        for (const char* encoder : {"libshine", "libmp3lame"}) {
            const QString name = QStringLiteral("ffmpeg-%1.mp3").arg(QLatin1String(encoder));
            QString ignored;
            if (runTool(QStringLiteral("/usr/bin/ffmpeg"),
                        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), tone,
                         QStringLiteral("-c:a"), QLatin1String(encoder), QStringLiteral("-y"), path(name)},
                        &ignored))
                add(all, name, QStringLiteral("Info frame written by ffmpeg's %1").arg(QLatin1String(encoder)));
        }
        return true;
    }

    // MPEG audio whose reading hangs on its layer or its info frame: Layer II (ffmpeg's mp2
    // encoder; twolame's, with a CRC in every frame, with intensity stereo, and at 24 kHz), Layer
    // I (put together here, as no installed encoder writes it), lame's files whose Info or Xing
    // frame has its LAME tag zeroed, as encoders before that tag leave the frame (also behind
    // tags that make the reader walk the frames), and another encoder's VBRI frame before a
    // stream without an info frame (put together here).
    bool makeMpegShapes()
    {
        const QString tone = path(QStringLiteral("tone-44k.wav"));
        const QString twolame = QStringLiteral("/usr/bin/twolame");
        const QString quiet = QStringLiteral("--quiet");
        if (!soxTone(QStringLiteral("tone-24k.wav"), 24000, 2, 16, false, 0.6) ||
            !ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-b:a"),
                     QStringLiteral("192k"), QStringLiteral("-f"), QStringLiteral("mp2"), path(QStringLiteral("layer2-ffmpeg.mp2"))}) ||
            !tool(twolame, {quiet, tone, path(QStringLiteral("layer2-twolame.mp2"))}) ||
            !tool(twolame, {quiet, QStringLiteral("-p"), tone, path(QStringLiteral("layer2-crc.mp2"))}) ||
            !tool(twolame, {quiet, QStringLiteral("-m"), QStringLiteral("j"), QStringLiteral("-b"), QStringLiteral("128"), tone,
                            path(QStringLiteral("layer2-intensity-stereo.mp2"))}) ||
            !tool(twolame, {quiet, path(QStringLiteral("tone-24k.wav")), path(QStringLiteral("layer2-24k.mp2"))}) ||
            !write(QStringLiteral("layer1.mp1"), layer1Stream(75)) ||
            !tool(QStringLiteral("/usr/bin/lame"), {quiet, QStringLiteral("-t"), QStringLiteral("-V"), QStringLiteral("4"), tone,
                                                    path(QStringLiteral("no-info-frame-vbr.mp3"))}))
            return false;
        const Variant layer2{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kFfmpeg | kMpg123, Variant::Mpeg, {}};
        add(layer2, QStringLiteral("layer2-ffmpeg.mp2"), QStringLiteral("Layer II at 192 kbit/s (ffmpeg's mp2)"));
        add(layer2, QStringLiteral("layer2-twolame.mp2"), QStringLiteral("Layer II (twolame)"));
        add(layer2, QStringLiteral("layer2-crc.mp2"), QStringLiteral("Layer II, a CRC in every frame (twolame -p)"));
        add(layer2, QStringLiteral("layer2-intensity-stereo.mp2"),
            QStringLiteral("Layer II, joint (intensity) stereo at 128 kbit/s (twolame -m j)"));
        add(Variant{{}, {}, QStringLiteral("mp3"), 24000, 2, 16, kFfmpeg | kMpg123, Variant::Mpeg, {}},
            QStringLiteral("layer2-24k.mp2"), QStringLiteral("Layer II, MPEG-2 at 24 kHz (twolame)"));
        add(Variant{{}, {}, QStringLiteral("mp3"), 48000, 2, 16, kFfmpeg | kMpg123, Variant::Mpeg, {}},
            QStringLiteral("layer1.mp1"), QStringLiteral("Layer I, 48 kHz stereo, frame by frame"));
        // The first frame's layer decides the delay at the start, not the last one's.
        if (!addBytes(Variant{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kFfmpeg | kMpg123, Variant::Mpeg, {}},
                      QStringLiteral("layer2-then-layer3.mp3"),
                      QStringLiteral("a Layer II file and a Layer III file without an info frame joined end to end"),
                      bytesOf(QStringLiteral("layer2-twolame.mp2")) + bytesOf(QStringLiteral("no-info-frame.mp3"))))
            return false;

        const Variant lameless{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kFfmpeg | kLame | kMpg123, Variant::Mpeg, {}};
        const QByteArray xing = withoutLameTag(bytesOf(QStringLiteral("vbr.mp3")));
        return addBytes(lameless, QStringLiteral("info-without-lame-tag.mp3"),
                        QStringLiteral("constant bitrate, an Info frame without a LAME tag"),
                        withoutLameTag(bytesOf(QStringLiteral("cbr.mp3")))) &&
               addBytes(lameless, QStringLiteral("xing-without-lame-tag.mp3"),
                        QStringLiteral("variable bitrate, a Xing frame without a LAME tag"), xing) &&
               addBytes(lameless, QStringLiteral("xing-without-lame-tag-walked.mp3"),
                        QStringLiteral("a Xing frame without a LAME tag, ID3v2.3 before it, Lyrics3 v2 and ID3v1 after "
                                       "the frames, whose byte count then does not end the file"),
                        id3Tag(3, titleFrames(3), 64) + xing + lyrics3v2() + id3v1()) &&
               addBytes(lameless, QStringLiteral("xing-without-lame-tag-end-to-end.mp3"),
                        QStringLiteral("two such files joined end to end (a Xing frame without a LAME tag mid-stream)"),
                        xing + xing) &&
               addBytes(lameless, QStringLiteral("vbri.mp3"),
                        QStringLiteral("a VBRI frame before a variable bitrate stream without an info frame"),
                        withVbriFrame(bytesOf(QStringLiteral("no-info-frame-vbr.mp3"))));
    }

    // What a file holds and what it is, read from its structure rather than from one number or
    // one frame: MPEG streams whose frames carry other counts of samples joined end to end, in
    // either order (Layer I, II and III at 48 kHz; MPEG-2 Layers II and III at 22.05 kHz mono);
    // an APEv2 footer (mutagen's tag) and a Lyrics3 v2 block whose sizes reach back into the
    // frames; a Musepack SV7 file (put together here, as no installed encoder writes it) named as
    // files the program lists are named.
    bool makeLengthAndFormatShapes()
    {
        const QString quiet = QStringLiteral("--quiet");
        const QString lame = QStringLiteral("/usr/bin/lame"), twolame = QStringLiteral("/usr/bin/twolame");
        const QString tone48 = path(QStringLiteral("tone-48k.wav")), tone22 = path(QStringLiteral("tone-22k.wav"));
        if (!soxTone(QStringLiteral("tone-48k.wav"), 48000, 2, 16, false, 0.6) ||
            !tool(twolame, {quiet, tone48, path(QStringLiteral("layer2-48k.mp2"))}) ||
            !tool(lame, {quiet, QStringLiteral("-t"), tone48, path(QStringLiteral("layer3-48k.mp3"))}) ||
            !tool(twolame, {quiet, tone22, path(QStringLiteral("layer2-22k-mono.mp2"))}) ||
            !tool(lame, {quiet, QStringLiteral("-t"), tone22, path(QStringLiteral("layer3-22k-mono.mp3"))}))
            return false;
        struct Joined {
            const char* file;
            const char* first;
            const char* second;
            int rate, channels;
            const char* shape;
        };
        const Joined joined[] = {
            {"mixed-layer2-then-layer1.mp3", "layer2-48k.mp2", "layer1.mp1", 48000, 2, "a Layer II stream, then a Layer I one"},
            {"mixed-layer1-then-layer2.mp3", "layer1.mp1", "layer2-48k.mp2", 48000, 2, "a Layer I stream, then a Layer II one"},
            {"mixed-layer3-then-layer1.mp3", "layer3-48k.mp3", "layer1.mp1", 48000, 2,
             "a Layer III stream without an info frame, then a Layer I one"},
            {"mixed-layer1-then-layer3.mp3", "layer1.mp1", "layer3-48k.mp3", 48000, 2,
             "a Layer I stream, then a Layer III one without an info frame"},
            {"mixed-mpeg2-layer2-then-layer3.mp3", "layer2-22k-mono.mp2", "layer3-22k-mono.mp3", 22050, 1,
             "MPEG-2 at 22.05 kHz mono: a Layer II stream (1,152 samples a frame), then a Layer III one (576)"},
            {"mixed-mpeg2-layer3-then-layer2.mp3", "layer3-22k-mono.mp3", "layer2-22k-mono.mp2", 22050, 1,
             "MPEG-2 at 22.05 kHz mono: a Layer III stream (576 samples a frame), then a Layer II one (1,152)"},
        };
        for (const Joined& j : joined)
            if (!addBytes(Variant{{}, {}, QStringLiteral("mp3"), j.rate, j.channels, 16, kFfmpeg | kMpg123, Variant::Mpeg, {}},
                          QLatin1String(j.file), QLatin1String(j.shape),
                          bytesOf(QLatin1String(j.first)) + bytesOf(QLatin1String(j.second))))
                return false;
        // The encoder's padding that an Info frame's LAME tag counts lies at the end of its own
        // stream; a stream of another layer after it has none, and each reference cuts nothing of it.
        const Joined afterAnInfoFrame[] = {
            {"lame-info-layer3-then-layer2.mp3", "cbr.mp3", "layer2-twolame.mp2", 44100, 2,
             "a Layer III file with its LAME Info frame (lame), then a Layer II stream (twolame)"},
            {"lame-info-mpeg2-layer3-then-layer2.mp3", "mpeg2-mono.mp3", "layer2-22k-mono.mp2", 22050, 1,
             "MPEG-2 at 22.05 kHz mono: a Layer III file with its LAME Xing frame (lame -V 6), then a Layer II stream "
             "(twolame)"},
        };
        for (const Joined& j : afterAnInfoFrame)
            if (!addBytes(Variant{{}, {}, QStringLiteral("mp3"), j.rate, j.channels, 16, kFfmpeg | kMpg123, Variant::Mpeg, {}},
                          QLatin1String(j.file), QLatin1String(j.shape),
                          bytesOf(QLatin1String(j.first)) + bytesOf(QLatin1String(j.second))))
                return false;

        // A trailing tag whose stated size starts it inside the frames: half the file.
        if (!mutagen({QStringLiteral("apev2|no-info-frame.mp3|no-info-frame-apev2.mp3")}))
            return false;
        auto apeSizeIntoTheFrames = [](QByteArray tagged) {
            tagged.replace(tagged.size() - 32 + 12, 4, le(uint32_t(tagged.size() / 2), 4));
            return tagged;
        };
        const Variant stereo{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kFfmpeg | kLame | kMpg123, Variant::Mpeg,
                             QStringLiteral("cbr.mp3")};
        const QByteArray cbr = bytesOf(QStringLiteral("cbr.mp3"));
        if (!addBytes(stereo, QStringLiteral("apev2-size-reaching-into-the-frames.mp3"),
                      QStringLiteral("an APEv2 tail (mutagen) whose footer's size reaches back to the middle of the file"),
                      apeSizeIntoTheFrames(bytesOf(QStringLiteral("apev2.mp3")))) ||
            !addBytes(withPlain(stereo, QStringLiteral("no-info-frame.mp3")),
                      QStringLiteral("no-info-frame-apev2-size-reaching-into-the-frames.mp3"),
                      QStringLiteral("no Info frame (lame -t), an APEv2 tail (mutagen) whose footer's size reaches back "
                                     "to the middle of the file"),
                      apeSizeIntoTheFrames(bytesOf(QStringLiteral("no-info-frame-apev2.mp3")))) ||
            !addBytes(stereo, QStringLiteral("lyrics3v2-size-reaching-into-the-frames.mp3"),
                      QStringLiteral("Lyrics3 v2 and ID3v1 tails, the Lyrics3 block's size reaching back to the middle "
                                     "of the file"),
                      cbr + lyrics3v2(cbr.size() / 2) + id3v1()))
            return false;

        // A cover picture between the ID3v2 tag and the frames (a tagger that left the picture out
        // of the tag's size), and an MP3 wrapped in RIFF as the RMP3 form lays it out (a data chunk
        // holding the whole stream, then a LIST INFO chunk): libmpg123 reads past both, and the
        // picture's bytes are another format's by their structure.
        if (!ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120"),
                     QStringLiteral("-frames:v"), QStringLiteral("1"), path(QStringLiteral("cover.png"))}) ||
            !ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120"),
                     QStringLiteral("-frames:v"), QStringLiteral("1"), path(QStringLiteral("cover.jpg"))}))
            return false;
        const Variant behindAPicture{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kFfmpeg | kMpg123, Variant::Mpeg,
                                     QStringLiteral("cbr.mp3")};
        const Variant mpeg25BehindAPicture{{}, {}, QStringLiteral("mp3"), 8000, 1, 16, kFfmpeg | kMpg123, Variant::Mpeg,
                                           QStringLiteral("mpeg25-8k.mp3")};
        const QByteArray info = "INFO" + QByteArray("INAM") + le(8, 4) + QByteArray("A title") + '\0';
        const QByteArray rmp3 = "RMP3" + QByteArray("data") + le(uint32_t(cbr.size()), 4) + cbr +
                                QByteArray(cbr.size() & 1, '\0') + "LIST" + le(uint32_t(info.size()), 4) + info;
        if (!addBytes(behindAPicture, QStringLiteral("id3v23-png-after-its-size.mp3"),
                      QStringLiteral("ID3v2.3, then a PNG picture outside its size, then the frames"),
                      id3Tag(3, titleFrames(3), 0) + bytesOf(QStringLiteral("cover.png")) + cbr) ||
            !addBytes(mpeg25BehindAPicture, QStringLiteral("mpeg25-id3v23-jpeg-after-its-size.mp3"),
                      QStringLiteral("MPEG-2.5 mono at 8 kHz (lame), ID3v2.3, then a JPEG picture outside its size"),
                      id3Tag(3, titleFrames(3), 0) + bytesOf(QStringLiteral("cover.jpg")) + bytesOf(QStringLiteral("mpeg25-8k.mp3"))) ||
            !addBytes(Variant{{}, {}, QStringLiteral("mp3"), 44100, 2, 16, kMpg123, Variant::Mpeg, {}},
                      QStringLiteral("riff-rmp3.mp3"), QStringLiteral("an MP3 wrapped in RIFF's RMP3 form, a LIST INFO chunk after it"),
                      "RIFF" + le(uint32_t(rmp3.size()), 4) + rmp3))
            return false;

        // Frame headers of a 128 kbit/s stream, a frame apart, among its samples' bits.
        const QByteArray musepack = musepackSv7(39, QByteArray("\xff\xfb\x90\x64", 4), 417);
        const Variant mpc{{}, {}, QStringLiteral("mpc"), 44100, 2, 16, kFfmpeg, Variant::Pcm, {}};
        for (const char* name : {"musepack-sv7-named.mp3", "musepack-sv7-named.wma"})
            if (!addBytes(mpc, QLatin1String(name),
                          QStringLiteral("a Musepack SV7 file, 39 frames, whose data holds two MP3 frame headers a frame "
                                         "apart, named as the program's own formats are"),
                          musepack))
                return false;
        return true;
    }

    bool makeWav()
    {
        // Every sample width, each with its own rate and channels, as sox writes it, as ffmpeg
        // writes it, as ffmpeg writes RF64 (ds64 before fmt) and as BW64 (the same layout).
        struct Width {
            const char* name;
            int rate, channels, bits;
            bool floating;
            const char* ffmpegCodec;
        };
        const Width widths[] = {
            {"u8", 22050, 1, 8, false, "pcm_u8"},     {"s16", 44100, 2, 16, false, "pcm_s16le"},
            {"s24", 48000, 2, 24, false, "pcm_s24le"}, {"s32", 96000, 1, 32, false, "pcm_s32le"},
            {"f32", 44100, 2, 32, true, "pcm_f32le"},  {"f64", 48000, 6, 64, true, "pcm_f64le"},
        };
        for (const Width& w : widths) {
            const QString n = QLatin1String(w.name);
            const QString sox = QStringLiteral("sox-") + n + QStringLiteral(".wav");
            const Variant base{{}, {}, QStringLiteral("wav"), w.rate, w.channels, w.floating ? 32 : w.bits, kFfmpeg | kSox,
                               w.floating ? Variant::Float : Variant::Pcm, sox};
            const QString ff = QStringLiteral("ffmpeg-") + n + QStringLiteral(".wav");
            const QString rf = QStringLiteral("rf64-") + n + QStringLiteral(".wav");
            const QString bw = QStringLiteral("bw64-") + n + QStringLiteral(".wav");
            const QString codec = QLatin1String(w.ffmpegCodec);
            if (!soxTone(sox, w.rate, w.channels, w.bits, w.floating, 0.4) ||
                !ffmpeg({QStringLiteral("-i"), path(sox), QStringLiteral("-c:a"), codec, path(ff)}) ||
                !ffmpeg({QStringLiteral("-i"), path(sox), QStringLiteral("-c:a"), codec, QStringLiteral("-rf64"),
                         QStringLiteral("always"), path(rf)}))
                return false;
            QByteArray bw64 = bytesOf(rf);
            bw64.replace(0, 4, "BW64");
            if (!write(bw, bw64))
                return false;
            const QString kind = QStringLiteral("%1 %2 Hz, %3 channel(s)").arg(n).arg(w.rate).arg(w.channels);
            add(base, sox, kind + QStringLiteral(" (sox)"));
            add(base, ff, kind + QStringLiteral(" (ffmpeg)"));
            add(base, rf, kind + QStringLiteral(" in RF64 with ds64 (ffmpeg)"));
            add(base, bw, kind + QStringLiteral(" in BW64 with ds64"));
        }

        const Variant s16{{}, {}, QStringLiteral("wav"), 44100, 2, 16, kFfmpeg | kSox, Variant::Pcm,
                          QStringLiteral("sox-s16.wav")};
        // One sample fewer than sox-u8.wav: no plain form.
        const Variant u8{{}, {}, QStringLiteral("wav"), 22050, 1, 8, kFfmpeg | kSox, Variant::Pcm, {}};
        const QString tone = path(QStringLiteral("sox-s16.wav"));
        // What ffmpeg writes with its options: a JUNK chunk kept for a ds64, bext and LIST INFO
        // between fmt and data; and to a pipe, where it cannot fill in any size.
        if (!ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-rf64"), QStringLiteral("auto"),
                     path(QStringLiteral("junk-before-fmt.wav"))}) ||
            !ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-write_bext"), QStringLiteral("1"),
                     QStringLiteral("-metadata"), QStringLiteral("title=A title"), QStringLiteral("-metadata"),
                     QStringLiteral("comment=An odd comment"), path(QStringLiteral("bext-list-between.wav"))}) ||
            !piped(QStringLiteral("/usr/bin/ffmpeg -nostdin -v error -i \"$1\" -f wav -"), tone,
                   QStringLiteral("ffmpeg-to-a-pipe.wav")) ||
            !piped(QStringLiteral("/usr/bin/ffmpeg -nostdin -v error -i \"$1\" -rf64 always -f wav -"), tone,
                   QStringLiteral("ffmpeg-rf64-to-a-pipe.wav")) ||
            // sox, from a source of unknown length: RIFF 0x7FFFF024, data 0x7FFFF000.
            !piped(QStringLiteral("/usr/bin/sox -V1 \"$1\" -t raw - | /usr/bin/sox -V1 -t raw -r 44100 -c 2 -b 16 "
                                  "-e signed - -t wav -"),
                   tone, QStringLiteral("sox-to-a-pipe.wav")))
            return false;
        add(s16, QStringLiteral("junk-before-fmt.wav"), QStringLiteral("JUNK before fmt (ffmpeg -rf64 auto)"));
        add(s16, QStringLiteral("bext-list-between.wav"), QStringLiteral("bext and LIST INFO between fmt and data (ffmpeg)"));
        add(s16, QStringLiteral("ffmpeg-to-a-pipe.wav"),
            QStringLiteral("RIFF and data sizes 0xFFFFFFFF (ffmpeg to a pipe)"));
        add(s16, QStringLiteral("ffmpeg-rf64-to-a-pipe.wav"),
            QStringLiteral("RF64 whose ds64 sizes are 0 (ffmpeg -rf64 always to a pipe)"));
        add(s16, QStringLiteral("sox-to-a-pipe.wav"),
            QStringLiteral("RIFF size 0x7FFFF024, data size 0x7FFFF000 (sox to a pipe)"));
        // MPEG audio in a WAV, as ffmpeg writes it: the stream copied, and encoded there.
        if (!ffmpeg({QStringLiteral("-i"), path(QStringLiteral("cbr.mp3")), QStringLiteral("-c:a"), QStringLiteral("copy"),
                     path(QStringLiteral("mp3-in-wav-copied.wav"))}) ||
            !ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                     QStringLiteral("128k"), path(QStringLiteral("mp3-in-wav-encoded.wav"))}))
            return false;
        const Variant mp3InWav{{}, {}, QStringLiteral("wav"), 44100, 2, 16, kFfmpeg | kMpg123, Variant::Mpeg, {}};
        add(mp3InWav, QStringLiteral("mp3-in-wav-copied.wav"), QStringLiteral("an MP3 stream copied into a WAV (ffmpeg)"));
        add(mp3InWav, QStringLiteral("mp3-in-wav-encoded.wav"), QStringLiteral("MP3 encoded into a WAV (ffmpeg)"));
        if (!write(QStringLiteral("mp3-in-wav-named.mp3"), bytesOf(QStringLiteral("mp3-in-wav-copied.wav"))))
            return false;
        add(withPlain(mp3InWav, QStringLiteral("mp3-in-wav-copied.wav")), QStringLiteral("mp3-in-wav-named.mp3"),
            QStringLiteral("an MP3-in-WAV named .mp3"));

        // Chunk lists put together here, from sox's plain 16-bit and 8-bit files.
        const std::vector<Chunk> plain = chunksOf(bytesOf(QStringLiteral("sox-s16.wav")));
        const Chunk fmt = *findChunk(plain, "fmt ");
        const Chunk data = *findChunk(plain, "data");
        const std::vector<Chunk> plain8 = chunksOf(bytesOf(QStringLiteral("sox-u8.wav")));
        const Chunk fmt8 = *findChunk(plain8, "fmt ");
        Chunk odd8 = *findChunk(plain8, "data");
        if (odd8.payload.size() % 2 == 0)
            odd8.payload.chop(1);  // an odd count of 8-bit mono samples: an odd data size
        const Chunk oddChunk{"afsp", QByteArray("odd note\0", 9)};  // 9 bytes
        Chunk oddNoPad = oddChunk;
        oddNoPad.pad = false;
        Chunk oddDataNoPad = odd8;
        oddDataNoPad.pad = false;
        Chunk empty = data;
        empty.payload.clear();
        Chunk unsetSize = data;
        unsetSize.statedSize = 0;
        // A take whose writer was killed before it came back to its header, and whose first
        // frame looks like a chunk header (printable and loud, then a silent frame: a size of 0).
        Chunk killed = unsetSize;
        killed.payload.replace(0, 8, QByteArray("ABCD\0\0\0\0", 8));
        Chunk allOnes = data;
        allOnes.statedSize = 0xFFFFFFFF;
        // RF64 whose ds64 holds RIFF's "unknown", 0xFFFFFFFF, as its RIFF and data sizes.
        QByteArray rf64Unset = bytesOf(QStringLiteral("rf64-s16.wav"));
        rf64Unset.replace(20, 16, QByteArray(le(0xFFFFFFFF, 8) + le(0xFFFFFFFF, 8)));
        // The same with all ones in 64 bits (RIFF, data and count), a size no file can have.
        QByteArray rf64Ones = bytesOf(QStringLiteral("rf64-s16.wav"));
        rf64Ones.replace(20, 24, QByteArray(24, '\xff'));
        std::vector<Chunk> after = {fmt, data};
        for (const Chunk& c : cueAndLabel())
            after.push_back(c);
        after.push_back(infoList("After the samples"));

        const QByteArray asRead = bytesOf(QStringLiteral("sox-s16.wav"));
        QByteArray rf64f32 = bytesOf(QStringLiteral("rf64-f32.wav"));
        const Variant f32{{}, {}, QStringLiteral("wav"), 44100, 2, 32, kFfmpeg | kSox, Variant::Float,
                          QStringLiteral("sox-f32.wav")};
        const Variant s24{{}, {}, QStringLiteral("wav"), 48000, 2, 24, kFfmpeg | kSox, Variant::Pcm,
                          QStringLiteral("sox-s24.wav")};
        return addBytes(s16, QStringLiteral("bext-before-fmt.wav"), QStringLiteral("bext before fmt (broadcast recorders)"),
                        riff({bext(), fmt, data})) &&
               addBytes(s16, QStringLiteral("list-before-fmt.wav"), QStringLiteral("LIST INFO before fmt"),
                        riff({infoList("Before the format"), fmt, data})) &&
               addBytes(s16, QStringLiteral("chunks-after-data.wav"), QStringLiteral("cue, LIST adtl and LIST INFO after data"),
                        riff(after)) &&
               addBytes(s16, QStringLiteral("odd-chunk-padded-before-fmt.wav"),
                        QStringLiteral("a 9-byte chunk and its pad byte before fmt"), riff({oddChunk, fmt, data})) &&
               addBytes(s16, QStringLiteral("odd-chunk-padded-between.wav"),
                        QStringLiteral("a 9-byte chunk and its pad byte between fmt and data"), riff({fmt, oddChunk, data})) &&
               addBytes(s16, QStringLiteral("odd-chunk-unpadded-after-data.wav"),
                        QStringLiteral("a 9-byte chunk without its pad byte, last"), riff({fmt, data, oddNoPad})) &&
               addBytes(u8, QStringLiteral("odd-data-padded-then-list.wav"),
                        QStringLiteral("odd data size, its pad byte, then LIST INFO"), riff({fmt8, odd8, infoList("Odd")})) &&
               addBytes(u8, QStringLiteral("odd-data-unpadded-then-list.wav"),
                        QStringLiteral("odd data size without its pad byte, then LIST INFO"),
                        riff({fmt8, oddDataNoPad, infoList("Odd")})) &&
               addBytes(u8, QStringLiteral("odd-data-unpadded-at-end.wav"),
                        QStringLiteral("odd data size, the file ends without its pad byte"), riff({fmt8, oddDataNoPad})) &&
               addBytes(s16, QStringLiteral("data-size-0-at-end.wav"),
                        QStringLiteral("data size 0 (never filled in), the samples to the end"), riff({fmt, unsetSize})) &&
               addBytes(s16, QStringLiteral("data-size-0-then-list.wav"),
                        QStringLiteral("an empty data chunk, then LIST INFO (a take that recorded nothing)"),
                        riff({fmt, empty, infoList("Nothing recorded")})) &&
               addBytes(withPlain(s16, {}), QStringLiteral("data-size-0-killed-riff-0.wav"),
                        QStringLiteral("sizes 0 (writer killed), the first frame looks like a chunk header"),
                        riff({fmt, killed}, 0)) &&
               addBytes(withPlain(s16, {}), QStringLiteral("data-size-0-killed-riff-36.wav"),
                        QStringLiteral("a header for no samples (RIFF size 36, writer killed), the first frame "
                                       "looks like a chunk header"),
                        riff({fmt, killed}, 36)) &&
               addBytes(s16, QStringLiteral("data-size-0-then-list-riff-0.wav"),
                        QStringLiteral("an empty data chunk, then LIST INFO, RIFF size 0"),
                        riff({fmt, empty, infoList("Nothing recorded")}, 0)) &&
               addBytes(s16, QStringLiteral("data-size-0-then-data.wav"),
                        QStringLiteral("an empty data chunk, then a second data chunk"), riff({fmt, empty, data})) &&
               addBytes(s16, QStringLiteral("odd-chunk-unpadded-before-data.wav"),
                        QStringLiteral("a 9-byte chunk without its pad byte between fmt and data"),
                        riff({fmt, oddNoPad, data})) &&
               addBytes(s16, QStringLiteral("data-size-ffffffff.wav"),
                        QStringLiteral("data size 0xFFFFFFFF, RIFF size filled in"), riff({fmt, allOnes})) &&
               addBytes(s16, QStringLiteral("rf64-ds64-sizes-ffffffff.wav"),
                        QStringLiteral("RF64 whose ds64 sizes are 0xFFFFFFFF"), rf64Unset) &&
               addBytes(s16, QStringLiteral("rf64-ds64-sizes-all-ones-64.wav"),
                        QStringLiteral("RF64 whose ds64 sizes are all ones in 64 bits"), rf64Ones) &&
               addBytes(s16, QStringLiteral("riff-size-0.wav"), QStringLiteral("RIFF size 0, data size filled in"),
                        riff({fmt, data}, 0)) &&
               addBytes(s16, QStringLiteral("wav-named.mp3"), QStringLiteral("a WAV named .mp3"), asRead) &&
               addBytes(s24, QStringLiteral("wav-named.ogg"), QStringLiteral("a 24-bit WAV named .ogg"),
                        bytesOf(QStringLiteral("sox-s24.wav"))) &&
               addBytes(f32, QStringLiteral("rf64-named.mp3"), QStringLiteral("a float RF64 named .mp3"), rf64f32);
    }

    // Structures a reader must follow rather than take for silence: big-endian WAV (RIFX, as
    // sox -B writes it), a WAV behind an ID3v2 tag, and compressed WAVs with one block
    // overwritten by random bytes, first or in the middle.
    bool makeStructureShapes()
    {
        if (!tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(QStringLiteral("sox-s16.wav")), QStringLiteral("-B"),
                                                  path(QStringLiteral("rifx-s16.wav"))}) ||
            !tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(QStringLiteral("sox-s24.wav")), QStringLiteral("-B"),
                                                  path(QStringLiteral("rifx-s24.wav"))}))
            return false;
        const Variant s16{{}, {}, QStringLiteral("wav"), 44100, 2, 16, kFfmpeg | kSox, Variant::Pcm,
                          QStringLiteral("sox-s16.wav")};
        const Variant s24{{}, {}, QStringLiteral("wav"), 48000, 2, 24, kFfmpeg | kSox, Variant::Pcm,
                          QStringLiteral("sox-s24.wav")};
        add(s16, QStringLiteral("rifx-s16.wav"), QStringLiteral("big-endian 16-bit WAV, RIFX (sox -B)"));
        add(s24, QStringLiteral("rifx-s24.wav"), QStringLiteral("big-endian 24-bit WAV, RIFX (sox -B)"));
        if (!addBytes(s16, QStringLiteral("id3v2-before-wav.wav"), QStringLiteral("an ID3v2.3 tag before the RIFF header"),
                      id3Tag(3, titleFrames(3), 64) + bytesOf(QStringLiteral("sox-s16.wav"))) ||
            !addBytes(s24, QStringLiteral("id3v2-before-rifx.wav"), QStringLiteral("an ID3v2.4 tag before a RIFX header"),
                      id3Tag(4, titleFrames(4), 0) + bytesOf(QStringLiteral("rifx-s24.wav"))))
            return false;

        if (!soxTone(QStringLiteral("tone-8k.wav"), 8000, 1, 16, false, 2.0))
            return false;
        struct Coded {
            const char* name;
            const char* encoding;
            Variant::Coding coding;
            int64_t samplesPerBlock;  // at sox's block of 256 bytes (GSM: 65)
        };
        const Coded codecs[] = {{"ima", "ima-adpcm", Variant::Adpcm, 505},
                                {"ms", "ms-adpcm", Variant::Adpcm, 500},
                                {"gsm", "gsm-full-rate", Variant::Pcm, 320}};
        for (const Coded& c : codecs) {
            const QString whole = QStringLiteral("%1-whole.wav").arg(QLatin1String(c.name));
            // Without -D sox dithers down to the codec's precision with a seed of its own each
            // run, so the file, and how far sox's rounding strays from the library's, would vary.
            if (!tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), QStringLiteral("-D"), path(QStringLiteral("tone-8k.wav")),
                                                      QStringLiteral("-e"), QLatin1String(c.encoding), path(whole)}))
                return false;
            const Variant base{{}, {}, QStringLiteral("wav"), 8000, 1, 16, kFfmpeg | kSox, c.coding, whole};
            add(base, whole, QStringLiteral("%1 WAV (sox)").arg(QLatin1String(c.encoding)));
            const QByteArray bytes = bytesOf(whole);
            const qsizetype data = bytes.indexOf("data") + 8;
            const int blockAlign = uint8_t(bytes[32]) | uint8_t(bytes[33]) << 8;
            for (const int block : {0, 5}) {
                QByteArray damaged = bytes;
                uint32_t seed = uint32_t(block) + 11;
                for (int i = 0; i < blockAlign; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    damaged[data + qsizetype(block) * blockAlign + i] = char(seed >> 24);
                }
                Variant v = base;
                v.guessedFrom = block * c.samplesPerBlock;
                v.guessedTo = v.guessedFrom + c.samplesPerBlock;
                if (!addBytes(v, QStringLiteral("%1-damaged-block-%2.wav").arg(QLatin1String(c.name)).arg(block),
                              QStringLiteral("%1 WAV, block %2 overwritten with random bytes")
                                  .arg(QLatin1String(c.encoding))
                                  .arg(block),
                              damaged))
                    return false;
            }
        }
        return true;
    }

    // Sources long enough to be caught at work, in the containers whose readers differ: PCM and
    // IMA ADPCM WAV (sox), FLAC (sox; and without its count of samples, as a writer that
    // streams leaves it, whose cut no length reveals) and Ogg Vorbis (oggenc), each to be cut
    // half way.
    bool makeCutWhileRead()
    {
        const QString tone = QStringLiteral("long-tone.wav");
        if (!soxTone(tone, 44100, 2, 16, false, 20.0))
            return false;
        struct Cut {
            const char* file;
            const char* container;
            Variant::Coding coding;
            const char* shape;
        };
        const Cut cuts[] = {{"cut-while-read-pcm.wav", "wav", Variant::Pcm, "a 16-bit WAV"},
                            {"cut-while-read-ima.wav", "wav", Variant::Adpcm, "an IMA ADPCM WAV"},
                            {"cut-while-read.flac", "flac", Variant::Pcm, "a FLAC"},
                            {"cut-while-read.ogg", "ogg", Variant::Pcm, "an Ogg Vorbis file"}};
        for (const Cut& c : cuts) {
            const QString file = QLatin1String(c.file);
            const bool made = QByteArray(c.container) == "ogg"
                                  ? tool(QStringLiteral("/usr/bin/oggenc"), {QStringLiteral("-Q"), path(tone),
                                                                            QStringLiteral("-o"), path(file)})
                              : QByteArray(c.file).contains("ima")
                                  ? tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(tone), QStringLiteral("-e"),
                                                                         QStringLiteral("ima-adpcm"), path(file)})
                                  : tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(tone), path(file)});
            if (!made)
                return false;
            Variant v{{}, {}, QLatin1String(c.container), 44100, 2, 16, kFfmpeg | kSox, c.coding, {}};
            v.cutWhileReadAt = QFileInfo(path(file)).size() / 2;
            add(v, file, QStringLiteral("%1 cut half way by another process while it is read").arg(QLatin1String(c.shape)));
        }
        // STREAMINFO's 36-bit count of samples, 0 for "not known".
        QByteArray uncounted = bytesOf(QStringLiteral("cut-while-read.flac"));
        uncounted[8 + 13] = char(uint8_t(uncounted[8 + 13]) & 0xF0);
        uncounted.replace(8 + 14, 4, QByteArray(4, '\0'));
        Variant v{{}, {}, QStringLiteral("flac"), 44100, 2, 16, kFfmpeg | kSox, Variant::Pcm, {}};
        v.cutWhileReadAt = uncounted.size() / 2;
        return addBytes(v, QStringLiteral("cut-while-read-no-count.flac"),
                        QStringLiteral("a FLAC that states no count of samples, cut half way by another process while "
                                       "it is read"),
                        uncounted);
    }

    // Sources long enough to be caught at work, in the readers' three ways of reading a file
    // (PCM WAV read here, MP3 through libmpg123, IMA ADPCM WAV through FFmpeg), each with its
    // second half rewritten in place by the recording of another tone that encodes to the same
    // size, with and without the time of the last write put back.
    bool makeRewrittenWhileRead()
    {
        const QString tone = QStringLiteral("long-tone.wav"), other = QStringLiteral("long-other-tone.wav");
        if (!tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(tone), path(other), QStringLiteral("reverse"),
                                                   QStringLiteral("vol"), QStringLiteral("0.5")}))
            return false;
        struct Shape {
            const char* file;
            const char* container;
            Variant::Coding coding;
            unsigned references;
            const char* shape;
        };
        const Shape shapes[] = {{"pcm.wav", "wav", Variant::Pcm, kFfmpeg | kSox, "a 16-bit WAV"},
                                {"ima.wav", "wav", Variant::Adpcm, kFfmpeg | kSox, "an IMA ADPCM WAV"},
                                {"cbr.mp3", "mp3", Variant::Mpeg, kFfmpeg | kMpg123, "an MP3"}};
        for (const Shape& s : shapes) {
            const QString original = QStringLiteral("rewritten-source-") + QLatin1String(s.file);
            const QString replacement = QStringLiteral("rewritten-replacement-") + QLatin1String(s.file);
            for (const auto& [from, to] : {std::pair{tone, original}, std::pair{other, replacement}}) {
                const bool made = QByteArray(s.container) == "mp3"
                                      ? tool(QStringLiteral("/usr/bin/lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                                                              QStringLiteral("128"), path(from), path(to)})
                                  : QByteArray(s.file).contains("ima")
                                      ? tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(from), QStringLiteral("-e"),
                                                                             QStringLiteral("ima-adpcm"), path(to)})
                                      : tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(from), path(to)});
                if (!made)
                    return false;
            }
            const QByteArray bytes = bytesOf(original);
            if (bytesOf(replacement).size() != bytes.size()) {
                *m_error = replacement + QStringLiteral(" does not have the size of ") + original;
                return false;
            }
            for (const bool keepsTime : {false, true}) {
                Variant v{{}, {}, QLatin1String(s.container), 44100, 2, 16, s.references, s.coding, {}};
                v.rewrittenFrom = bytes.size() / 2;
                v.rewrittenWith = replacement;
                v.rewriteKeepsTime = keepsTime;
                const QString file = QStringLiteral("rewritten-while-read-%1").arg(keepsTime ? QStringLiteral("time-kept-") : QString()) +
                                     QLatin1String(s.file);
                if (!addBytes(v, file,
                              QStringLiteral("%1 whose second half another process writes over in place while it is read%2")
                                  .arg(QLatin1String(s.shape),
                                       keepsTime ? QStringLiteral(", putting the time of its last write back") : QString()),
                              bytes))
                    return false;
            }
        }
        return true;
    }

    // Files whose header or pages state another length than their decoder reads: two Ogg Vorbis
    // files end to end under one serial number (two copies of one, and two encodings oggenc gave
    // one serial); Ogg Opus, whose positions count the encoder's pre-skip (libopus, and ffmpeg's
    // own encoder with another pre-skip); WavPack written into a pipe, whose blocks count no
    // samples (ffmpeg writes 0 there, and all ones, "not known", is put in its place here), in
    // stereo and in six channels (three blocks a frame), with bytes that are no block between two
    // blocks and cut off inside a block; Matroska written into a pipe, which states no duration;
    // AIFF whose sound chunk holds a stray byte after its last frame, odd-sized, with and without
    // an ID3 chunk (mutagen) after it. One of each kind is also named as a file the adding pass
    // takes (.mp3, .wma, .wav).
    bool makeStatedLengthShapes()
    {
        const QString tone = QStringLiteral("tone-44k-stereo.wav"), other = QStringLiteral("other-44k-stereo.wav"),
                      tone48 = QStringLiteral("tone-48k-stereo.wav"), mono48 = QStringLiteral("tone-48k-mono.wav"),
                      six = QStringLiteral("tone-48k-six.wav");
        if (!soxTone(tone, 44100, 2, 16, false, 2.3) || !soxTone(other, 44100, 2, 16, false, 0.45) ||
            !soxTone(tone48, 48000, 2, 16, false, 0.7) || !soxTone(mono48, 48000, 1, 16, false, 0.9) ||
            !soxTone(six, 48000, 6, 16, false, 1.3))
            return false;

        const Variant vorbis{{}, {}, QStringLiteral("ogg"), 44100, 2, 16, kOggdec | kFfmpeg | kSox, Variant::Lossy, {}};
        const QString oggenc = QStringLiteral("/usr/bin/oggenc");
        if (!tool(oggenc, {QStringLiteral("-Q"), path(tone), QStringLiteral("-o"), path(QStringLiteral("vorbis.ogg"))}) ||
            !tool(oggenc, {QStringLiteral("-Q"), QStringLiteral("-s"), QStringLiteral("7"), path(tone), QStringLiteral("-o"),
                           path(QStringLiteral("vorbis-serial-7.ogg"))}) ||
            !tool(oggenc, {QStringLiteral("-Q"), QStringLiteral("-s"), QStringLiteral("7"), path(other), QStringLiteral("-o"),
                           path(QStringLiteral("other-serial-7.ogg"))}))
            return false;
        const QByteArray twice = bytesOf(QStringLiteral("vorbis.ogg")).repeated(2);
        if (!addBytes(vorbis, QStringLiteral("vorbis-twice-one-serial.ogg"),
                      QStringLiteral("two copies of an Ogg Vorbis file end to end, one serial number"), twice) ||
            !addBytes(vorbis, QStringLiteral("vorbis-twice-one-serial-named.mp3"),
                      QStringLiteral("two copies of an Ogg Vorbis file end to end, named .mp3"), twice) ||
            !addBytes(vorbis, QStringLiteral("vorbis-two-files-one-serial.ogg"),
                      QStringLiteral("two Ogg Vorbis files end to end that oggenc gave one serial number"),
                      bytesOf(QStringLiteral("vorbis-serial-7.ogg")) + bytesOf(QStringLiteral("other-serial-7.ogg"))))
            return false;

        if (!ffmpeg({QStringLiteral("-i"), path(tone48), QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
                     QStringLiteral("96k"), path(QStringLiteral("opus-libopus.opus"))}) ||
            !ffmpeg({QStringLiteral("-i"), path(mono48), QStringLiteral("-c:a"), QStringLiteral("opus"), QStringLiteral("-strict"),
                     QStringLiteral("-2"), QStringLiteral("-b:a"), QStringLiteral("64k"), path(QStringLiteral("opus-ffmpeg.opus"))}))
            return false;
        const Variant opus{{}, {}, QStringLiteral("ogg"), 48000, 2, 16, kFfmpeg, Variant::Lossy, {}};
        Variant opusMono = opus;
        opusMono.channels = 1;
        add(opus, QStringLiteral("opus-libopus.opus"), QStringLiteral("Ogg Opus, pre-skip 312 (libopus)"));
        add(opusMono, QStringLiteral("opus-ffmpeg.opus"), QStringLiteral("Ogg Opus, pre-skip 120, mono (ffmpeg's own encoder)"));
        if (!addBytes(opus, QStringLiteral("opus-libopus-named.wma"), QStringLiteral("Ogg Opus (libopus), named .wma"),
                      bytesOf(QStringLiteral("opus-libopus.opus"))) ||
            !addBytes(opus, QStringLiteral("opus-libopus-twice-one-serial.opus"),
                      QStringLiteral("two copies of an Ogg Opus file end to end, one serial number"),
                      bytesOf(QStringLiteral("opus-libopus.opus")).repeated(2)))
            return false;

        // Two Ogg Vorbis files under one serial whose second has another rate or other channels:
        // a chain that changes them midway is no stream of one format.
        const QString mono44 = QStringLiteral("tone-44k-mono.wav");
        Variant changing = vorbis;
        changing.references = kOggdec | kFfmpeg;
        if (!soxTone(mono44, 44100, 1, 16, false, 0.6) ||
            !tool(oggenc, {QStringLiteral("-Q"), QStringLiteral("-s"), QStringLiteral("7"), path(tone48), QStringLiteral("-o"),
                           path(QStringLiteral("vorbis-48k-serial-7.ogg"))}) ||
            !tool(oggenc, {QStringLiteral("-Q"), QStringLiteral("-s"), QStringLiteral("7"), path(mono44), QStringLiteral("-o"),
                           path(QStringLiteral("vorbis-mono-serial-7.ogg"))}) ||
            !addBytes(changing, QStringLiteral("one-serial-vorbis-rate-change.ogg"),
                      QStringLiteral("an Ogg Vorbis file at 44.1 kHz, then one at 48 kHz, end to end under one serial number"),
                      bytesOf(QStringLiteral("vorbis-serial-7.ogg")) + bytesOf(QStringLiteral("vorbis-48k-serial-7.ogg"))) ||
            !addBytes(changing, QStringLiteral("one-serial-vorbis-channels-change.ogg"),
                      QStringLiteral("a stereo Ogg Vorbis file, then a mono one, end to end under one serial number"),
                      bytesOf(QStringLiteral("vorbis-serial-7.ogg")) + bytesOf(QStringLiteral("vorbis-mono-serial-7.ogg"))))
            return false;
        // Ogg files of two codecs end to end, in either order: no stream of one codec either.
        Variant opusChanging = opus;
        opusChanging.references = kOggdec | kFfmpeg;
        if (!addBytes(changing, QStringLiteral("vorbis-then-opus-codec-change.ogg"),
                      QStringLiteral("an Ogg Vorbis file, then an Ogg Opus file, end to end"),
                      bytesOf(QStringLiteral("vorbis.ogg")) + bytesOf(QStringLiteral("opus-libopus.opus"))) ||
            !addBytes(opusChanging, QStringLiteral("opus-then-vorbis-codec-change.ogg"),
                      QStringLiteral("an Ogg Opus file, then an Ogg Vorbis file, end to end"),
                      bytesOf(QStringLiteral("opus-libopus.opus")) + bytesOf(QStringLiteral("vorbis.ogg"))))
            return false;

        // AAC in ADTS states no length anywhere: each frame's header gives only its own size.
        if (!ffmpeg({QStringLiteral("-i"), path(tone), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                     QStringLiteral("128k"), QStringLiteral("-f"), QStringLiteral("adts"), path(QStringLiteral("aac-adts.aac"))}))
            return false;
        add(Variant{{}, {}, QStringLiteral("aac"), 44100, 2, 16, kFfmpeg, Variant::Lossy, {}}, QStringLiteral("aac-adts.aac"),
            QStringLiteral("AAC in ADTS (ffmpeg), which states no length"));

        const QString toPipe = QStringLiteral("/usr/bin/ffmpeg -nostdin -v error -i \"$1\" -c:a wavpack -f wv -");
        if (!ffmpeg({QStringLiteral("-i"), path(tone), QStringLiteral("-c:a"), QStringLiteral("wavpack"), path(QStringLiteral("wavpack.wv"))}) ||
            !piped(toPipe, path(tone), QStringLiteral("wavpack-piped.wv")) ||
            !piped(toPipe, path(six), QStringLiteral("wavpack-six-channels-piped.wv")))
            return false;
        const Variant wavpack{{}, {}, QStringLiteral("wv"), 44100, 2, 16, kFfmpeg | kSox, Variant::Pcm, QStringLiteral("wavpack.wv")};
        const QByteArray pipedBytes = bytesOf(QStringLiteral("wavpack-piped.wv"));
        add(wavpack, QStringLiteral("wavpack.wv"), QStringLiteral("WavPack whose blocks count its samples (ffmpeg)"));
        add(wavpack, QStringLiteral("wavpack-piped.wv"), QStringLiteral("WavPack whose blocks count no samples (ffmpeg into a pipe)"));
        add(Variant{{}, {}, QStringLiteral("wv"), 48000, 6, 16, kFfmpeg | kSox, Variant::Pcm, {}},
            QStringLiteral("wavpack-six-channels-piped.wv"),
            QStringLiteral("WavPack of six channels, three blocks a frame, counting no samples (ffmpeg into a pipe)"));
        // Damage in such a file: bytes that are no block between two blocks, and the end of the
        // file inside a block (a download cut short).
        const qsizetype third = wavpackBlockStarts(pipedBytes).at(2);
        if (!addBytes(wavpack, QStringLiteral("wavpack-count-not-known.wv"),
                      QStringLiteral("WavPack whose blocks say their count of samples is not known (all ones)"),
                      withWavpackCount(pipedBytes, 0xFFFFFFFFu)) ||
            !addBytes(wavpack, QStringLiteral("wavpack-piped-junk-between-blocks.wv"),
                      QStringLiteral("WavPack counting no samples, 100 bytes that are no block before its third block"),
                      pipedBytes.left(third) + junk(100, 5) + pipedBytes.mid(third)) ||
            !addBytes(wavpack, QStringLiteral("wavpack-piped-cut-inside-a-block.wv"),
                      QStringLiteral("WavPack counting no samples, cut off inside its fourth block"),
                      pipedBytes.left(wavpackBlockStarts(pipedBytes).at(3) + 1000)) ||
            !addBytes(wavpack, QStringLiteral("wavpack-piped-named.wav"),
                      QStringLiteral("WavPack whose blocks count no samples, named .wav"), pipedBytes))
            return false;

        // A container that states no length at all: Matroska written into a pipe.
        if (!piped(QStringLiteral("/usr/bin/ffmpeg -nostdin -v error -i \"$1\" -c:a flac -f matroska -"), path(tone),
                   QStringLiteral("flac-in-matroska-piped.mka")))
            return false;
        add(Variant{{}, {}, QStringLiteral("matroska"), 44100, 2, 16, kFfmpeg, Variant::Pcm, {}},
            QStringLiteral("flac-in-matroska-piped.mka"), QStringLiteral("FLAC in Matroska that states no duration (ffmpeg into a pipe)"));

        const QString aiff = QStringLiteral("sox.aiff"), tagged = QStringLiteral("aiff-stray-byte-then-id3.aiff");
        if (!tool(QStringLiteral("/usr/bin/sox"), {QStringLiteral("-V1"), path(other), path(aiff)}))
            return false;
        const Variant sound{{}, {}, QStringLiteral("aiff"), 44100, 2, 16, kFfmpeg | kSox, Variant::Pcm, aiff};
        add(sound, aiff, QStringLiteral("AIFF (sox)"));
        const QByteArray stray = withStrayBytesInSound(bytesOf(aiff), 1);
        if (!addBytes(sound, QStringLiteral("aiff-stray-byte.aiff"),
                      QStringLiteral("AIFF whose sound chunk holds a stray byte after its last frame (an odd size)"), stray) ||
            !addBytes(sound, QStringLiteral("aiff-stray-byte-named.wav"),
                      QStringLiteral("AIFF whose sound chunk holds a stray byte, named .wav"), stray) ||
            !write(tagged, stray) ||
            !tool(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys\nfrom mutagen.aiff import AIFF\nfrom mutagen.id3 import TIT2\n"
                                  "f = AIFF(sys.argv[1])\nf.add_tags()\nf.tags.add(TIT2(encoding=3, text='A title'))\nf.save()"),
                   path(tagged)}))
            return false;
        add(sound, tagged, QStringLiteral("AIFF whose sound chunk holds a stray byte, then an ID3 chunk (mutagen)"));
        return true;
    }

    QDir m_dir;
    QString* m_error = nullptr;
    std::vector<Variant> m_variants;
};

}  // namespace readervariants
