// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/program/PcmConverter.h"

namespace engine {

bool PcmConverter::configure(const PcmFormat& in, const PcmFormat& out, QString* error)
{
    // Dropped first, so a configure that fails leaves no conversion behind and convert() falls
    // back to the plain copy.
    m_conversion.reset();
    // The plain copy in convert() multiplies by this output frame size, which equals the input's
    // when the formats match.
    m_bytesPerFrame = out.bytesPerFrame();
    if (in == out)
        return true;
    const CodecModuleApi* api = codecModule(error);
    if (!api)
        return false;
    m_conversion = api->createPcmConversion(in, out, error);
    return m_conversion != nullptr;
}

bool PcmConverter::convert(const uint8_t* const* planes, int frames, std::vector<uint8_t>& out, QString* error)
{
    if (m_conversion)
        return m_conversion->convert(planes, frames, out, error);
    // Matching formats mean interleaved samples in one plane: 1000 frames of 16-bit stereo append
    // 4000 bytes from planes[0].
    if (frames > 0)
        out.insert(out.end(), planes[0], planes[0] + size_t(frames) * m_bytesPerFrame);
    return true;
}

bool PcmConverter::flush(std::vector<uint8_t>& out, QString* error)
{
    return m_conversion ? m_conversion->flush(out, error) : true;
}

void PcmConverter::reset()
{
    if (m_conversion)
        m_conversion->reset();
}

}  // namespace engine
