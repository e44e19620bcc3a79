// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The reader of the integer and float PCM a WAV's chunk list describes (WavChunks.h), read
// straight from its data chunk. Private to the engine.

#include "components/engine/shared/WavChunks.h"

#include <memory>

namespace engine {

// What a reader of a layout with readHere() reports, without opening one. Float samples are
// delivered as 32-bit integers; their own width is in SourceInfo::storedBits.
SourceInfo pcmWavInfo(const WavLayout& layout);

// The reader of a layout with readHere(), reading from fd (the descriptor its chunk list was read
// from), which it takes over and closes, also when it fails.
std::unique_ptr<AudioReader> openPcmWavReader(const QString& path, const WavLayout& layout, int fd, QString* error);

}  // namespace engine
