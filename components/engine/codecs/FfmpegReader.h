// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The general decoder: libavformat and libavcodec, for every file that is neither a WAV the
// program reads itself, nor Ogg Vorbis, nor MPEG audio (CodecReaders.h sends files here). A WAV
// is held to the WAV demuxer, and the demuxer's guess that stray frame headers are an MP3 is
// refused. Private to the engine, in the codec module.

#include "components/engine/shared/AudioEngine.h"

namespace engine {

std::unique_ptr<AudioReader> openFfmpegReader(const QString& path, QString* error);
// What openFfmpegReader's reader reports, for looking at a file only; a file whose first blocks
// or frames give no audio is refused.
bool probeFfmpegSource(const QString& path, SourceInfo* info, QString* error);

QString avErrorText(int code);
// Keeps the libraries' own log lines off standard error, from the module's loading on.
void silenceLibraryLog();

}  // namespace engine
