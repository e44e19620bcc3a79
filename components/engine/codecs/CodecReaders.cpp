// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/codecs/CodecReaders.h"

#include "components/engine/codecs/FfmpegReader.h"
#include "components/engine/codecs/MpegReader.h"
#include "components/engine/codecs/VorbisReader.h"
#include "components/engine/shared/Mp3Tags.h"
#include "components/engine/shared/MpegStream.h"

namespace engine {

// Tries libvorbisfile, then libmpg123, then libavformat; a reader that takes the file as its own
// but cannot open it returns nullptr with its error instead of passing the file on.
std::unique_ptr<AudioReader> openCodecReader(const QString& path, QString* error)
{
    silenceLibraryLog();
    bool isVorbis = false;
    if (auto vorbis = openVorbisReader(path, error, &isVorbis))
        return vorbis;
    if (isVorbis)
        return nullptr;
    MpegOpen mpeg = MpegOpen::NotMpeg;
    // The source is found once: its range bounds openMpegReader's reading and the same source
    // feeds the tags callback.
    const MpegSource source = mpegSourceOf(path);
    if (auto reader = openMpegReader(path, source.range, &mpeg, error, [&] { return mpegSourceTags(path, source); }))
        return reader;
    if (mpeg == MpegOpen::Refused)
        return nullptr;
    return openFfmpegReader(path, error);
}

bool probeCodecSource(const QString& path, SourceInfo* info, QString* error)
{
    silenceLibraryLog();
    // MPEG goes first here, answered without a decoder; any result but NotMpeg is final.
    if (const MpegOpen mpeg = probeMpegSource(path, info, error); mpeg != MpegOpen::NotMpeg)
        return mpeg == MpegOpen::Opened;
    bool isVorbis = false;
    if (auto vorbis = openVorbisReader(path, error, &isVorbis)) {
        *info = vorbis->info();
        return true;
    }
    // An Ogg Vorbis file that libvorbisfile could not open is refused, never probed by
    // libavformat.
    if (isVorbis)
        return false;
    return probeFfmpegSource(path, info, error);
}

}  // namespace engine
