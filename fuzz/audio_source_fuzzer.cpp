// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Reads arbitrary bytes as the files adding and joining are given most, an MP3 and an Ogg
// Vorbis file: the probe that decides whether a file is added takes nothing the full open that a
// job makes refuses, and agrees with it on what a file holds; a file the probe refuses for its
// audio although it opens gives no sound from its first blocks; a decode never passes an exact
// length it was given.
#include "fuzz/FuzzFile.h"
#include "components/engine/shared/AudioEngine.h"

#include <vector>

namespace {

void readAs(const QString& path)
{
    engine::SourceInfo probed;
    QString probeError, openError;
    const bool probeOk = engine::probeAudioSource(path, &probed, &probeError);
    std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(path, &openError);
    fuzz::check(!probeOk || reader);
    if (!reader) {
        fuzz::check(openError.contains(path));
        return;
    }
    const engine::SourceInfo info = reader->info();
    if (probeOk) {
        fuzz::check(probed.format == info.format);
        fuzz::check(probed.totalFrames == info.totalFrames && probed.lengthExact == info.lengthExact);
    } else {
        fuzz::check(probeError.contains(path));
    }
    fuzz::check(info.totalFrames >= 0 && info.format.sampleRate > 0);
    fuzz::check(info.durationMs == int64_t((__int128)info.totalFrames * 1000 / info.format.sampleRate));
    const engine::PcmFormat own{info.format.sampleRate, info.format.channels, 16};
    QString error;
    if (!reader->setOutputFormat(own, &error))
        return;
    std::vector<uint8_t> buffer(size_t(4096 * own.bytesPerFrame()));
    int64_t frames = 0;
    for (int64_t n; (n = reader->read(buffer.data(), 4096, &error)) > 0;) {
        // Where the probe gave up for a bound of its own, sound may come later.
        fuzz::check(probeOk || frames > 0 || probeError.contains(QLatin1String("none of its first blocks")));
        frames += n;
    }
    if (info.lengthExact)
        fuzz::check(frames <= info.totalFrames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char* name : {"input.mp3", "input.ogg"}) {
        const QString path = fuzz::scratchFile(QLatin1String(name));
        fuzz::writeFile(path, bytes);
        readAs(path);
    }
    return 0;
}
