// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/program/WavWriter.h"

#include "components/engine/shared/OutputFile.h"
#include "components/engine/shared/WavChunks.h"
#include "foundation/ControlCharacters.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// The RIFF size in bytes above which finish() writes RF64, the 32-bit maximum unless
// setRf64ThresholdForTesting lowers it; atomic, as both touch it without a lock.
std::atomic<int64_t> g_rf64Threshold{0xFFFFFFFFLL};

// Little-endian, the order of every RIFF field: put32(p, 28) writes 1C 00 00 00.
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
// Low 32 bits first, then the high ones.
void put64(char* p, uint64_t v)
{
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

}  // namespace

void setRf64ThresholdForTesting(int64_t bytes) { g_rf64Threshold = bytes; }

QByteArray buildInfoChunk(const AudioTags& tags)
{
    QByteArray body("INFO");
    // One sub-chunk per kInfoIds entry whose tag has text, in the table's order.
    for (const InfoId& info : kInfoIds) {
        const QByteArray value = (tags.*info.field).toUtf8();
        if (value.isEmpty())
            continue;
        QByteArray sub(info.id);
        // Example: a genre of "Rock" has size 5, its four bytes and the zero; that is odd, so a
        // pad byte follows that the size leaves out, making 4 + 4 + 5 + 1 = 14 bytes.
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
    // Only the INFO form type: no tag had text, so no LIST chunk is written.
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
        // The RIFF size stays zero until finish() knows the data length.
        header.append("RIFF\0\0\0\0WAVE", 12);
        // JUNK takes 8 + 28 = 36 bytes at offset 12, exactly the ds64 chunk finish() writes over
        // it for RF64, so the data never has to move.
        char junk[8 + 28] = {'J', 'U', 'N', 'K'};
        put32(junk + 4, 28);
        header.append(junk, sizeof junk);
        if (m_coding == WavCoding::Pcm) {
            char fmt[8 + 16] = {'f', 'm', 't', ' '};
            put32(fmt + 4, 16);
            put16(fmt + 8, kTagPcm);
            put16(fmt + 10, uint16_t(m_format.channels));
            put32(fmt + 12, uint32_t(m_format.sampleRate));
            // PCM byte rate and block align: 44100 Hz 16-bit stereo gives 176400 bytes a second
            // and 4 bytes a frame.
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
            // Coded output is one byte a sample, so 8000 Hz mono gives 8000 bytes a second, block
            // align 1 and 8 bits.
            put32(fmt + 16, uint32_t(m_format.sampleRate * m_format.channels));
            put16(fmt + 20, uint16_t(m_format.channels));
            put16(fmt + 22, 8);
            put16(fmt + 24, 0);
            header.append(fmt, sizeof fmt);
            // The fact chunk's count field, past the 4-byte id and 4-byte size about to be
            // appended.
            m_factOffset = header.size() + 8;
            header.append("fact\4\0\0\0\0\0\0\0", 12);
        }
        header.append(buildInfoChunk(tags));
        header.append("data\0\0\0\0", 8);
        // Sample data starts here; the data size field is the 4 bytes before it, which finish()
        // patches.
        m_dataOffset = header.size();
        if (m_file.write(header) != header.size())
            return writeFailure(error);
        return true;
    }

    PcmFormat inputFormat() const override { return m_format; }

    bool write(const uint8_t* buffer, int64_t frames, QString* error) override
    {
        // A-law and µ-law take 16-bit samples and store one coded byte each.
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
        // Coded output cannot take raw bytes from another file, since every sample has to be
        // encoded.
        if (m_coding != WavCoding::Pcm)
            return kCopyUnsupported;
        const int64_t n = m_file.copyFrom(fd, offset, bytes);
        // Passed on so the caller falls back to reading and writing.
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
        // RIFF chunks end on even offsets: an odd data length gets one pad byte, which m_dataBytes
        // does not count.
        if (m_dataBytes & 1) {
            if (m_file.write("\0", 1) != 1)
                return writeFailure(error);
        }
        if (m_factOffset > 0) {
            // Coded samples are one byte each: the frames are the bytes over the channels.
            char count[4];
            // Example: 16000 coded bytes of stereo are 8000 frames; the count is capped at the
            // largest 32-bit value.
            put32(count, uint32_t(std::min<int64_t>(m_dataBytes / m_format.channels, 0xFFFFFFFFLL)));
            if (!patch(m_factOffset, count, 4))
                return writeFailure(error);
            // patch() left the position in the fact chunk; this moves it back to the end of the
            // file, past any pad byte.
            if (!m_file.seek(m_dataOffset + m_dataBytes + (m_dataBytes & 1)))
                return writeFailure(error);
        }
        const int64_t fileSize = m_dataOffset + m_dataBytes + (m_dataBytes & 1);
        const int64_t riffSize = fileSize - 8;
        // RF64 when the RIFF size passes the threshold or the data alone outgrows a 32-bit size;
        // with the default threshold a RIFF size of exactly 0xFFFFFFFF still stays RIFF.
        const bool rf64 = riffSize > g_rf64Threshold.load() || m_dataBytes > 0xFFFFFFFFLL;
        char buf[36];
        if (rf64) {
            // An RF64 file carries 0xFFFFFFFF in its 32-bit sizes; the real ones go into ds64.
            if (!patch(0, "RF64", 4) || !patch(4, "\xff\xff\xff\xff", 4))
                return writeFailure(error);
            // ds64 over the JUNK chunk at offset 12: RIFF size, data size, sample count in frames
            // (data bytes over the stored frame size) and a table length of 0.
            memcpy(buf, "ds64", 4);
            put32(buf + 4, 28);
            put64(buf + 8, uint64_t(riffSize));
            put64(buf + 16, uint64_t(m_dataBytes));
            put64(buf + 24, uint64_t(m_dataBytes / storedBytesPerFrame()));
            put32(buf + 32, 0);
            if (!patch(12, buf, 36) || !patch(m_dataOffset - 4, "\xff\xff\xff\xff", 4))
                return writeFailure(error);
        } else {
            // Plain RIFF: the two 32-bit sizes are patched in place, at offset 4 and just before
            // the data.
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
        // The file's failed state is checked once it is closed; finish succeeds only when it is
        // clear.
        if (m_file.failed())
            return writeFailure(error);
        return true;
    }

private:
    // The frame size as stored: unchanged for PCM, one byte a channel when coded.
    int storedBytesPerFrame() const { return m_coding == WavCoding::Pcm ? m_format.bytesPerFrame() : m_format.channels; }

    bool writeCoded(const uint8_t* buffer, int64_t frames, QString* error)
    {
        const int64_t samples = frames * m_format.channels;
        if (samples <= 0)
            return true;
        // m_coded is reused between calls and sized to this call's sample count.
        m_coded.resize(size_t(samples));
        const bool aLaw = m_coding == WavCoding::ALaw;
        for (int64_t i = 0; i < samples; ++i) {
            // Each input sample is two little-endian bytes of signed 16-bit PCM.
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
        // Seeks and writes; the position is left just after the patched bytes.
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

uint8_t LinearToALaw(int16_t sample)
{
    // 13 significant bits; negative samples take their ones' complement, so -1 codes as 0.
    int magnitude = sample >> 3;
    const bool negative = magnitude < 0;
    if (negative)
        magnitude = ~magnitude;
    int segment = 0;
    // The segment is the first whose bound 32 << segment exceeds the magnitude.
    while (segment < 8 && magnitude >= (32 << segment))
        ++segment;
    uint8_t code = 0x7F;  // beyond the last segment: the largest step
    // Example: sample 1000 gives magnitude 125, segment 2 and step (125 >> 2) & 15 = 15, so code
    // 0x2F, stored as 0x2F ^ 0xD5 = 0xFA. Segments 0 and 1 both shift by 1.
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
    // Clipping at 8159 keeps the biased magnitude at most 8192, inside the top segment.
    magnitude = std::min(magnitude, 8159) + 33;
    int segment = 0;
    while (segment < 8 && magnitude >= (64 << segment))
        ++segment;
    uint8_t code = 0x7F;
    // Example: sample 1000 gives 250, biased 283, segment 3 (256 to 511) and step (283 >> 4) & 15
    // = 1, so code 0x31, stored inverted as 0xCE; -1000 also clears the sign bit, giving 0x4E.
    if (segment < 8)
        code = uint8_t(segment << 4 | ((magnitude >> (segment + 1)) & 0x0F));
    return uint8_t(~code & (negative ? 0x7F : 0xFF));
}

std::unique_ptr<AudioWriter> createWavWriter(const PcmFormat& format, const QString& path, const AudioTags& tags,
                                             QString* error, WavCoding coding)
{
    // G.711 needs 16-bit input of 1 to 8 channels at 1000 to 768000 Hz, refused with a message of
    // its own.
    if (coding != WavCoding::Pcm && (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 8 ||
                                     format.sampleRate < 1000 || format.sampleRate > 768000)) {
        if (error)
            *error = QStringLiteral("Cannot write the file '%1': unsupported G.711 format (%2 Hz, %3 channels).")
                         .arg(fileText(path))
                         .arg(format.sampleRate)
                         .arg(format.channels);
        return nullptr;
    }
    // PCM takes 8, 16, 24 or 32 bits within the same channel and rate limits; coded formats, being
    // 16-bit, pass this check too.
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
    // open() writes the header; on failure the writer is destroyed and nullptr returned with
    // *error set.
    if (!writer->open(tags, error))
        return nullptr;
    return writer;
}

}  // namespace engine
