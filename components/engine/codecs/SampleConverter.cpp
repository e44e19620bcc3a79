// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/codecs/SampleConverter.h"
#include "foundation/ControlCharacters.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace engine {

namespace {

// 8 bits maps to unsigned 8-bit, 16 to signed 16-bit, and every other width (24 and 32) to signed
// 32-bit.
AVSampleFormat avFormatFor(int bits)
{
    switch (bits) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    default: return AV_SAMPLE_FMT_S32;  // 24-bit travels as 32-bit and is packed afterwards
    }
}

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

}  // namespace

// Keeps bytes 1 to 3 of each 4-byte sample and drops byte 0; for example, 00 11 22 33 becomes 11
// 22 33.
void pack32To24(const uint8_t* in, uint8_t* out, int64_t samples)
{
    for (int64_t i = 0; i < samples; ++i) {
        out[0] = in[1];
        out[1] = in[2];
        out[2] = in[3];
        in += 4;
        out += 3;
    }
}

// Byte 0 of each widened sample is set to zero, so the 24-bit value is scaled by 256 into 32-bit
// range.
void unpack24To32(const uint8_t* in, uint8_t* out, int64_t samples)
{
    for (int64_t i = 0; i < samples; ++i) {
        out[0] = 0;
        out[1] = in[0];
        out[2] = in[1];
        out[3] = in[2];
        in += 3;
        out += 4;
    }
}

SampleConverter::~SampleConverter() { swr_free(&m_swr); }

bool SampleConverter::configure(int inFormat, int inChannels, int inRate, const PcmFormat& out, QString* error)
{
    // An input given as an FFmpeg format is never treated as identity or as packed 24-bit.
    m_inAvFormat = inFormat;
    m_inChannels = inChannels;
    m_inRate = inRate;
    m_in24 = false;
    m_out = out;
    m_identity = false;
    return setUp(error);
}

bool SampleConverter::configure(const PcmFormat& in, const PcmFormat& out, QString* error)
{
    m_inAvFormat = avFormatFor(in.bitsPerSample);
    m_inChannels = in.channels;
    m_inRate = in.sampleRate;
    m_in24 = in.bitsPerSample == 24;
    m_out = out;
    // When the formats match, no resampler is kept and convert() appends the bytes unchanged.
    m_identity = in == out;
    if (m_identity) {
        swr_free(&m_swr);
        return true;
    }
    return setUp(error);
}

bool SampleConverter::setUp(QString* error)
{
    // Any previous context is freed first, so reconfiguring and reset() both start from an empty
    // resampler.
    swr_free(&m_swr);
    if (m_inChannels < 1 || m_out.channels < 1 || m_inRate < 1 || m_out.sampleRate < 1) {
        if (error)
            *error = QStringLiteral("unsupported sample layout");
        return false;
    }
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, m_inChannels);
    av_channel_layout_default(&outLayout, m_out.channels);
    int rc = swr_alloc_set_opts2(&m_swr, &outLayout, avFormatFor(m_out.bitsPerSample), m_out.sampleRate, &inLayout,
                                 AVSampleFormat(m_inAvFormat), m_inRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !m_swr) {
        if (error)
            *error = avError(rc);
        return false;
    }
    // A mono source joined into a stereo file must sound the same on both sides, and a stereo
    // source folded to mono must not clip: plain duplication and plain averaging.
    if (m_inChannels == 1 && m_out.channels == 2) {
        // With a matrix stride of 1, the one input feeds both outputs at gain 1.0. The 2-to-1 case
        // uses a single row of two inputs at 0.5 each, so two full-scale samples average without
        // clipping.
        const double matrix[2] = {1.0, 1.0};
        swr_set_matrix(m_swr, matrix, 1);
    } else if (m_inChannels == 2 && m_out.channels == 1) {
        const double matrix[2] = {0.5, 0.5};
        swr_set_matrix(m_swr, matrix, 2);
    }
    // Initialised after the matrix is set, so the custom matrix takes effect.
    rc = swr_init(m_swr);
    if (rc < 0) {
        if (error)
            *error = avError(rc);
        swr_free(&m_swr);
        return false;
    }
    return true;
}

// Rebuilds the context with the same settings, which drops buffered samples. Identity mode has
// nothing buffered.
void SampleConverter::reset()
{
    if (m_swr)
        setUp(nullptr);
}

bool SampleConverter::convert(const uint8_t* const* planes, int frames, std::vector<uint8_t>& out, QString* error)
{
    if (frames <= 0)
        return true;
    if (m_identity) {
        // For example, 100 frames of 16-bit stereo append 400 bytes.
        const size_t bytes = size_t(frames) * m_out.bytesPerFrame();
        out.insert(out.end(), planes[0], planes[0] + bytes);
        return true;
    }
    if (m_in24) {
        // Packed 24-bit input is widened into m_widened at 4 bytes per sample before resampling.
        const int64_t samples = int64_t(frames) * m_inChannels;
        m_widened.resize(size_t(samples) * 4);
        unpack24To32(planes[0], m_widened.data(), samples);
        const uint8_t* widened[1] = {m_widened.data()};
        return runSwr(widened, frames, out, error);
    }
    return runSwr(planes, frames, out, error);
}

bool SampleConverter::flush(std::vector<uint8_t>& out, QString* error)
{
    if (m_identity || !m_swr)
        return true;
    // Null input with zero frames asks the resampler for the samples it still holds.
    return runSwr(nullptr, 0, out, error);
}

bool SampleConverter::runSwr(const uint8_t* const* planes, int frames, std::vector<uint8_t>& out, QString* error)
{
    // A margin of 16 frames is added to the resampler's own estimate of its output.
    const int capacity = swr_get_out_samples(m_swr, frames) + 16;
    const bool pack24 = m_out.bitsPerSample == 24;
    const int swrBytesPerFrame = m_out.channels * av_get_bytes_per_sample(avFormatFor(m_out.bitsPerSample));
    uint8_t* target;
    size_t oldSize = out.size();
    // 24-bit output goes to a scratch buffer and is packed afterwards. Other widths are written
    // straight onto the end of out.
    if (pack24) {
        m_swrOut.resize(size_t(capacity) * swrBytesPerFrame);
        target = m_swrOut.data();
    } else {
        out.resize(oldSize + size_t(capacity) * swrBytesPerFrame);
        target = out.data() + oldSize;
    }
    uint8_t* outPlanes[1] = {target};
    const int got = swr_convert(m_swr, outPlanes, capacity, const_cast<const uint8_t**>(planes), frames);
    if (got < 0) {
        // On an error, out is restored to its size before the call.
        if (!pack24)
            out.resize(oldSize);
        if (error)
            *error = avError(got);
        return false;
    }
    if (pack24) {
        // For example, 10 stereo frames take 80 bytes in scratch and append 60 bytes to out.
        out.resize(oldSize + size_t(got) * m_out.bytesPerFrame());
        pack32To24(m_swrOut.data(), out.data() + oldSize, int64_t(got) * m_out.channels);
    } else {
        // out is trimmed from the reserved capacity down to the frames actually produced.
        out.resize(oldSize + size_t(got) * swrBytesPerFrame);
    }
    return true;
}

}  // namespace engine
