// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/shared/AudioEngine.h"

#include "foundation/ControlCharacters.h"

#include <algorithm>

namespace engine {

namespace {

// How far short of its stated length a decoded source may end, in its own frames: what a decoder
// may drop at the ends (two MP3 frames hold an encoder's delay and padding and the decoder's own
// delay). Anything more is audio the file claims and does not hold.
constexpr int64_t kDecodePaddingFrames = 2 * 1152;

}  // namespace

QString shortDecodeError(const QString& path, const SourceInfo& info, int rate, int64_t first, int64_t wanted,
                         int64_t decoded)
{
    const int sourceRate = info.format.sampleRate;
    if (info.totalFrames <= 0 || sourceRate <= 0 || rate <= 0 || !info.vouchesForLength())
        return {};
    auto atRate = [&](int64_t frames) { return int64_t((__int128)frames * rate / sourceRate); };
    int64_t slack = kDecodePaddingFrames;
    if (!info.lengthExact)
        slack += int64_t((__int128)info.totalFrames * info.estimateSlackPercent / 100) + info.estimateSlackFrames;
    const int64_t total = atRate(info.totalFrames);
    // How far the decode had to get: the end of the range asked for, or else the stated end less
    // what that figure may be off by. Ends, not counts: a short range well inside the stated
    // length that yields nothing is as wrong as a whole file that does.
    int64_t required = std::max<int64_t>(0, total - atRate(slack) - 1);
    if (wanted >= 0 && first < required && wanted < required - first)
        required = first + wanted;
    if (first >= required || first + decoded >= required)
        return {};
    return lessAudioText(path, first + decoded, total, rate);
}

QString lessAudioText(const QString& path, int64_t decoded, int64_t claimed, int rate)
{
    return QStringLiteral("The file '%1' holds less audio than it claims: %2 ms of its %3 ms could be decoded.")
        .arg(fileText(path))
        .arg(int64_t((__int128)decoded * 1000 / rate))
        .arg(int64_t((__int128)claimed * 1000 / rate));
}

QString unsupportedRateText(const QString& path, int64_t rate)
{
    return QStringLiteral("The file '%1' has a sample rate of %2 Hz; rates from %3 to %4 Hz can be read.")
        .arg(fileText(path), QString::number(rate), QString::number(kMinSampleRate), QString::number(kMaxSampleRate));
}

QString unsupportedChannelsText(const QString& path, int64_t channels)
{
    return QStringLiteral("The file '%1' has %2 channels; files of 1 to 8, 16 or 24 channels can be read.")
        .arg(fileText(path), QString::number(channels));
}

QString notDeliverableText(const QString& path, const PcmFormat& format)
{
    return QStringLiteral("Cannot convert the file '%1': %2 Hz, %3 channels, %4 bits is not a PCM format.")
        .arg(fileText(path))
        .arg(format.sampleRate)
        .arg(format.channels)
        .arg(format.bitsPerSample);
}

}  // namespace engine
