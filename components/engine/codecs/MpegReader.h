// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// MPEG audio streams (MP3 files) through libmpg123, read through the descriptor the engine
// opened. Private to the engine.

#include "components/engine/shared/AudioEngine.h"
#include "components/engine/shared/Mp3Tags.h"
#include "components/engine/shared/MpegStream.h"

#include <functional>
#include <memory>

namespace engine {

// The reader of the stream in `range` of the file, or *state NotMpeg when the bytes hold no MPEG
// audio stream (another decoder may try), or Refused with *error naming the file and why. The
// tags (and the notes of their reading) are read by `readTags` once the stream is found.
std::unique_ptr<AudioReader> openMpegReader(const QString& path, const MpegRange& range, MpegOpen* state,
                                            QString* error, const std::function<FileTags()>& readTags);

}  // namespace engine
