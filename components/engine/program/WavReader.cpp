// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/program/WavReader.h"

#include "components/engine/program/PcmConverter.h"
#include "foundation/ControlCharacters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace engine {

namespace {

// Source frames read per refill when samples go through the converter; 65536 frames of 24-bit
// stereo fill m_raw with 393216 bytes.
constexpr int64_t kChunkCopyFrames = 1 << 16;

// What the reader delivers of a layout: the stored format, or integers for float. Where only
// the bits change, float becomes integers of the output's bits at once, each sample rounded to
// the nearer step of them; narrowing 32-bit integers afterwards would drop their low bits and
// pull every sample towards minus full scale. For other outputs it becomes 32-bit integers.
PcmFormat decodedFormat(const WavLayout& layout, const PcmFormat* out = nullptr)
{
    PcmFormat f = layout.pcm;
    // Example: a 48000 Hz stereo float file asked for 48000 Hz stereo 16-bit yields 16-bit
    // integers directly, so the converter has nothing left to do; asked for 44100 Hz it yields
    // 32-bit integers for the resampler. Without out, as in pcmWavInfo and the constructor, float
    // always decodes to 32 bits.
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
    // fullScale is 2^(outBits-1): for 16 bits 32768, giving -32768 to 32767, so 0.5 becomes 16384
    // and 1.0 clips to 32767; for 8 bits the range is -128 to 127.
    const double fullScale = double(int64_t(1) << (outBits - 1));
    const int64_t highest = int64_t(fullScale) - 1, lowest = -int64_t(fullScale);
    const int outBytes = outBits / 8;
    for (int64_t i = 0; i < samples; ++i) {
        double v;
        // A 64-bit sample is assembled from its eight little-endian bytes, highest byte first, and
        // its bits are reinterpreted as a double; swapSamples has already turned big-endian files
        // around.
        if (bits == 64) {
            uint64_t u = 0;
            for (int b = 7; b >= 0; --b)
                u = u << 8 | in[8 * i + b];
            memcpy(&v, &u, 8);
        } else {
            // The four bytes, read through le32, are reinterpreted as a float by memcpy and
            // widened to double.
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
        // 8-bit WAV samples are unsigned, so 128 is added and -128 is stored as 0 and 127 as 255;
        // other widths keep two's complement, whose low outBytes bytes go out least significant
        // first.
        const uint64_t stored = uint64_t(outBits == 8 ? sample + 128 : sample);
        for (int b = 0; b < outBytes; ++b)
            out[i * outBytes + b] = uint8_t(stored >> (8 * b));
    }
}

// Big-endian samples of `width` bytes each in place as little-endian ones.
void swapSamples(uint8_t* samples, int64_t bytes, int width)
{
    // One-byte samples have no order to swap, and a trailing partial sample is left as it is.
    if (width > 1)
        for (int64_t at = 0; at + width <= bytes; at += width)
            std::reverse(samples + at, samples + at + width);
}

}  // namespace

SourceInfo pcmWavInfo(const WavLayout& layout)
{
    SourceInfo info;
    info.format = decodedFormat(layout);
    // Whole frames only: a partial last frame in the data chunk is not counted.
    info.totalFrames = layout.dataBytes / layout.pcm.bytesPerFrame();
    info.lengthExact = true;
    const int rate = layout.pcm.sampleRate;
    // Split so the product cannot overflow: 100000 frames at 44100 Hz give 2 * 1000 + 11800 * 1000
    // / 44100 = 2000 + 267 = 2267 ms, rounded down.
    info.durationMs = info.totalFrames / rate * 1000 + info.totalFrames % rate * 1000 / rate;
    const QString order = layout.bigEndian ? QStringLiteral("be") : QStringLiteral("le");
    // Examples: 32-bit little-endian float is pcm_f32le, 24-bit big-endian integers pcm_s24be, and
    // any 8-bit integer file pcm_u8.
    info.codecName = layout.floatPcm ? QStringLiteral("pcm_f%1%2").arg(layout.pcm.bitsPerSample).arg(order)
                     : layout.pcm.bitsPerSample == 8 ? QStringLiteral("pcm_u8")
                                                     : QStringLiteral("pcm_s%1%2").arg(layout.pcm.bitsPerSample).arg(order);
    // The stored rate: 44100 Hz with 4-byte frames is 1411200 bits a second, computed in 64 bits
    // and capped at INT32_MAX.
    info.bitrate = int(std::min<int64_t>(int64_t(layout.pcm.sampleRate) * layout.pcm.bytesPerFrame() * 8, INT32_MAX));
    // Float samples are no integer PCM a join could copy as they are.
    info.isPlainPcmWav = layout.copyable();
    // For float the reported format holds 32-bit integers, so the file's own width of 32 or 64
    // goes here.
    if (layout.floatPcm)
        info.storedBits = layout.pcm.bitsPerSample;
    info.pcmDataOffset = layout.dataOffset;
    info.pcmDataBytes = layout.dataBytes;
    info.tags = layout.tags;
    return info;
}

namespace {

// Reads integer PCM straight from the data chunk: a plain copy when the caller wants the
// file's own format, through the converter otherwise.
class PcmWavReader final : public AudioReader {
public:
    PcmWavReader(const QString& path, const WavLayout& layout)
        : m_path(path), m_layout(layout), m_decoded(decodedFormat(layout))
    {
        // Until setOutputFormat is called the output is the decoded format, so open() configures
        // an identity converter.
        m_info = pcmWavInfo(layout);
        m_out = m_decoded;
    }

    // Takes over fd, the descriptor the chunk list was read from.
    bool open(int fd, QString* error)
    {
        // On failure fd is closed here, as QFile has not taken it over; on success AutoCloseHandle
        // makes m_file close it.
        if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            if (error)
                *error = QStringLiteral("Cannot open the file '%1': %2").arg(fileText(m_path), m_file.errorString());
            return false;
        }
        QString detail;
        if (!m_converter.configure(m_decoded, m_out, &detail))
            return false;
        // Reading starts at the first sample byte of the data chunk.
        return m_file.seek(m_layout.dataOffset);
    }

    const SourceInfo& info() const override { return m_info; }
    // Only a copyable layout hands out the descriptor for positioned reads; any other gets -1.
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
        // The decoded format depends on the one asked for: a float file of matching rate and
        // channels decodes straight to the requested bits.
        const PcmFormat decoded = decodedFormat(m_layout, &format);
        if (!m_converter.configure(decoded, format, &detail)) {
            if (error)
                *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
            return false;
        }
        // The new formats are kept only once the converter has accepted them.
        m_decoded = decoded;
        m_out = format;
        // Rewinding to frame 0 drops whatever the old conversion held and puts the file back at
        // the start of the data.
        return seekToFrame(0, error);
    }

    bool seekToFrame(int64_t frame, QString* error) override
    {
        const PcmFormat& src = m_layout.pcm;
        // Output frames map to source frames by the rate ratio in 128-bit arithmetic: frame 44100
        // of a 44100 Hz output from a 48000 Hz source is source frame 48000. A position past the
        // end clamps to totalFrames, so read() then only flushes and ends.
        int64_t srcFrame = src.sampleRate == m_out.sampleRate
                               ? frame
                               : int64_t((__int128)frame * src.sampleRate / m_out.sampleRate);
        srcFrame = std::clamp<int64_t>(srcFrame, 0, m_info.totalFrames);
        m_srcPos = srcFrame;
        // Everything tied to the old position goes: pending output, the flush mark and the
        // converter's own state, so the next read starts afresh at srcFrame.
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
            // Identity: decoded frames are already output frames and go straight into the caller's
            // buffer, no more than remain in the data chunk.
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
            // Output the converter produced earlier is handed out first, in whole frames of outBpf
            // bytes.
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
            // Then up to kChunkCopyFrames more source frames are read in the decoded format and
            // converted into m_pending.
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
        // bytes counts stored frames, which for float can differ from the decoded frames written
        // to out: 64-bit floats into 32-bit integers halve it.
        const int64_t bytes = frames * m_layout.pcm.bytesPerFrame();
        if (!m_layout.floatPcm) {
            if (m_file.read(reinterpret_cast<char*>(out), bytes) != bytes)
                return false;
            // Big-endian integer samples are turned around in place before they are returned.
            if (m_layout.bigEndian)
                swapSamples(out, bytes, m_layout.pcm.bitsPerSample / 8);
            return true;
        }
        // Float samples go through m_stored, because out holds integers of m_decoded.bitsPerSample
        // and may be smaller than the float bytes read.
        m_stored.resize(size_t(bytes));
        if (m_file.read(reinterpret_cast<char*>(m_stored.data()), bytes) != bytes)
            return false;
        if (m_layout.bigEndian)
            swapSamples(m_stored.data(), bytes, m_layout.pcm.bitsPerSample / 8);
        // The count is of samples, not frames: frames times channels.
        floatToPcm(m_stored.data(), m_layout.pcm.bitsPerSample, out, m_decoded.bitsPerSample, frames * m_layout.pcm.channels);
        return true;
    }

    // A short read means the file ended before the data chunk's stated length.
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
    // The source frame the file is positioned at, in the file's own frames; read() compares it
    // with totalFrames to find the end.
    int64_t m_srcPos = 0;
    // Whether the converter has been flushed since the last seek.
    bool m_flushed = false;
    // Decoded source frames waiting for the converter, reused between refills.
    std::vector<uint8_t> m_raw;
    std::vector<uint8_t> m_stored;  // float samples as read, before they become integers
    // Converter output not yet delivered; m_pendingPos is how many of its bytes have been copied
    // out.
    std::vector<uint8_t> m_pending;
    size_t m_pendingPos = 0;
};

}  // namespace

std::unique_ptr<AudioReader> openPcmWavReader(const QString& path, const WavLayout& layout, int fd, QString* error)
{
    // If open fails the reader is destroyed and nullptr returned; fd is closed on every path, by
    // open() itself or with m_file.
    auto reader = std::make_unique<PcmWavReader>(path, layout);
    if (!reader->open(fd, error))
        return nullptr;
    return reader;
}

}  // namespace engine
