// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Reads arbitrary bytes as a WAV/RF64 file: the chunk walk, then the adding pass's probe and the
// full open a job makes, which must take the file alike and say the same of it. For integer
// PCM, the samples read in the file's own format are the very bytes a join copies; integer and
// float PCM, read in their own format and converted, decode to what the job's check of a decode
// asks of them, so a file the probe adds is never refused by the join. For compressed audio,
// the length the codec module's reader states and the decode it is held to. The walk must end,
// and what it reports must lie inside the file.
#include "fuzz/FuzzFile.h"
#include "components/engine/shared/PositionedFile.h"
#include "components/engine/shared/WavChunks.h"

#include <algorithm>
#include <vector>

namespace {

// The probe of the adding pass and the full open take the file alike and say the same of it.
bool probeAgrees(const QString& path, const engine::AudioReader* reader, QString* probeError)
{
    engine::SourceInfo probed;
    QString& error = *probeError;
    const bool added = engine::probeAudioSource(path, &probed, &error);
    // The probe takes nothing the open refuses; it may refuse a file that opens but whose first
    // audio does not decode, which readCompressed holds to giving no sound from its start.
    fuzz::check(!added || reader);
    if (!added) {
        fuzz::check(error.contains(path));
        return false;
    }
    const engine::SourceInfo& info = reader->info();
    fuzz::check(probed.format == info.format && probed.storedBits == info.storedBits);
    fuzz::check(probed.totalFrames == info.totalFrames && probed.lengthExact == info.lengthExact);
    fuzz::check(probed.durationMs == info.durationMs);
    fuzz::check(probed.isPlainPcmWav == info.isPlainPcmWav);
    if (info.isPlainPcmWav)
        fuzz::check(probed.pcmDataOffset == info.pcmDataOffset && probed.pcmDataBytes == info.pcmDataBytes);
    return true;
}

// A compressed WAV: the stated length is sane, an exact one is never passed by the decode, and
// the check of the decode against it passes a decode that delivers it and names the file when
// it refuses one.
void readCompressed(const QString& path, int64_t dataBytes)
{
    QString error;
    std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(path, &error);
    QString probeError;
    const bool added = probeAgrees(path, reader.get(), &probeError);
    if (!reader)
        return;
    const engine::SourceInfo info = reader->info();
    fuzz::check(info.totalFrames >= 0 && info.durationMs >= 0);
    // No stated count reads past what the data chunk can hold (1 kbit/s at the least), and the
    // length in milliseconds is that count's.
    fuzz::check((__int128)info.totalFrames * 125 <= (__int128)dataBytes * info.format.sampleRate + 125);
    fuzz::check(info.durationMs == int64_t((__int128)info.totalFrames * 1000 / info.format.sampleRate));
    fuzz::check(engine::isReadableChannelCount(info.format.channels));
    fuzz::check(info.estimateSlackPercent >= 0 && info.estimateSlackPercent <= 100);
    fuzz::check(info.estimateSlackFrames >= 0);
    fuzz::check(!info.lengthExact || (info.estimateSlackPercent == 0 && info.estimateSlackFrames == 0));
    // The file's own rate: no resampler between the decoder and the count.
    const engine::PcmFormat own{info.format.sampleRate, info.format.channels, 16};
    if (!reader->setOutputFormat(own, &error))
        return;
    std::vector<uint8_t> buffer(size_t(4096 * own.bytesPerFrame()));
    int64_t frames = 0;
    for (int64_t n; (n = reader->read(buffer.data(), 4096, &error)) > 0;) {
        // Where the probe gave up for a bound of its own, sound may come later.
        fuzz::check(added || frames > 0 || probeError.contains(QLatin1String("none of its first blocks")));
        frames += n;
    }
    if (info.lengthExact)
        fuzz::check(frames <= info.totalFrames);
    const QString shortfall = engine::shortDecodeError(path, info, own.sampleRate, 0, -1, frames);
    fuzz::check(shortfall.isEmpty() || shortfall.contains(path));
    fuzz::check(engine::shortDecodeError(path, info, own.sampleRate, 0, -1, std::max(frames, info.totalFrames)).isEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile(QStringLiteral("input.wav"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::writeFile(path, bytes);
    engine::PositionedFile file;
    fuzz::check(file.open(path));
    engine::WavLayout layout;
    const engine::WavParse result = engine::parseWav(file, &layout);
    file.close();
    if (result != engine::WavParse::Ok)
        return 0;
    fuzz::check(layout.dataOffset >= 0 && layout.dataBytes >= 0);
    fuzz::check(layout.dataOffset + layout.dataBytes <= int64_t(size));
    fuzz::check(engine::isReadableChannelCount(layout.fmtChannels));
    if (!layout.readHere()) {
        readCompressed(path, layout.dataBytes);
        return 0;
    }
    fuzz::check(layout.pcm.sampleRate >= engine::kMinSampleRate && layout.pcm.sampleRate <= engine::kMaxSampleRate);

    QString error;
    auto reader = engine::AudioReader::open(path, &error);
    QString probeError;
    fuzz::check(probeAgrees(path, reader.get(), &probeError));
    // The chunk walk found samples it reads itself: nothing is left for a later refusal.
    fuzz::check(reader != nullptr);
    const engine::SourceInfo info = reader->info();
    fuzz::check(info.lengthExact && info.totalFrames >= 0 && info.durationMs >= 0);
    fuzz::check(info.isPlainPcmWav == layout.copyable());
    // What a join copies of integer PCM lies inside the file and is whole frames of it.
    if (info.isPlainPcmWav) {
        fuzz::check(info.pcmDataOffset >= 0 && info.pcmDataOffset + info.pcmDataBytes <= int64_t(size));
        fuzz::check(info.pcmDataBytes == info.totalFrames * info.format.bytesPerFrame());
    }
    // The file's own format, then one that goes through the converter.
    for (const engine::PcmFormat& out : {info.format, engine::PcmFormat{44100, 2, 16}}) {
        if (!reader->setOutputFormat(out, &error) || !reader->seekToFrame(0, &error)) {
            fuzz::check(error.contains(path));
            continue;
        }
        std::vector<uint8_t> buffer(size_t(4096 * out.bytesPerFrame()));
        QByteArray decoded;
        int64_t frames = 0;
        for (int64_t n; (n = reader->read(buffer.data(), 4096, &error)) > 0;) {
            frames += n;
            if (out == info.format && info.isPlainPcmWav)
                decoded.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(n * out.bytesPerFrame()));
        }
        // The job's own test of a decode passes it: what adding takes, a join reads whole.
        fuzz::check(engine::shortDecodeError(path, info, out.sampleRate, 0, -1, frames).isEmpty());
        if (out == info.format) {
            fuzz::check(frames == info.totalFrames);
            // Read in their own format, integer samples are the bytes a join copies.
            if (info.isPlainPcmWav)
                fuzz::check(decoded == bytes.mid(qsizetype(info.pcmDataOffset), qsizetype(info.pcmDataBytes)));
        }
    }
    return 0;
}
