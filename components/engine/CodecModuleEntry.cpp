// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The codec module's one exported symbol: the table of what it offers the program.

#include "components/engine/CodecModule.h"
#include "components/engine/CodecReaders.h"
#include "components/engine/EncoderWriters.h"
#include "components/engine/FfmpegReader.h"
#include "components/engine/FfmpegWriter.h"
#include "components/engine/SampleConverter.h"

namespace engine {
namespace {

// Puts SampleConverter behind the PcmConversion interface; each call passes straight to
// m_converter, and configure must succeed before convert is used.
class SwrConversion final : public PcmConversion {
public:
    bool configure(const PcmFormat& in, const PcmFormat& out, QString* error)
    {
        return m_converter.configure(in, out, error);
    }
    bool convert(const uint8_t* const* planes, int frames, std::vector<uint8_t>& out, QString* error) override
    {
        return m_converter.convert(planes, frames, out, error);
    }
    bool flush(std::vector<uint8_t>& out, QString* error) override { return m_converter.flush(out, error); }
    void reset() override { m_converter.reset(); }

private:
    SampleConverter m_converter;
};

// Hands out a conversion only when configure accepts both formats; otherwise it returns nullptr,
// leaving configure's error in `error`.
std::unique_ptr<PcmConversion> createPcmConversion(const PcmFormat& in, const PcmFormat& out, QString* error)
{
    auto conversion = std::make_unique<SwrConversion>();
    if (!conversion->configure(in, out, error))
        return nullptr;
    return conversion;
}

// Aggregate initialisation follows declaration order, so these entries must keep CodecModuleApi's
// field order; the version and struct size let the loader refuse a table from another build.
const CodecModuleApi kApi = {
    kCodecModuleVersion, int(sizeof(CodecModuleApi)), &openCodecReader, &createMp3Writer, &createOggWriter,
    &createFfmpegWriter, &createPcmConversion, &probeCodecSource, &containerProbedFrom,
};

}  // namespace
}  // namespace engine

// The unmangled, default-visibility symbol named by QM_CODEC_MODULE_ENTRY. Each call silences
// library logging again and returns the same static table.
extern "C" __attribute__((visibility("default"))) const engine::CodecModuleApi* quillmere_codec_module()
{
    engine::silenceLibraryLog();
    return &engine::kApi;
}
