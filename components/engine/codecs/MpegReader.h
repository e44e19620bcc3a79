// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// MPEG audio streams (MP3 files) through libmpg123, read through the descriptor the engine
// opened. Private to the engine.

#include "components/engine/shared/AudioEngine.h"
#include "components/engine/shared/Mp3Tags.h"

#include <functional>
#include <memory>

namespace engine {

// Where the MPEG stream lies in its file.
struct MpegRange {
    int64_t offset = 0;
    int64_t bytes = -1;  // -1: to the end of the file; 0: nothing to look at
    // A WAV's data chunk: its frames are its samples as stored (no info frame, no encoder's
    // delay taken off), up to the fact chunk's count where it has one (statedSamples > 0).
    bool wav = false;
    int64_t statedSamples = 0;
};

enum class MpegOpen { NotMpeg, Opened, Refused };

// The reader of the stream in `range` of the file, or *state NotMpeg when the bytes hold no MPEG
// audio stream (another decoder may try), or Refused with *error naming the file and why. The
// tags (and the notes of their reading) are read by `readTags` once the stream is found.
std::unique_ptr<AudioReader> openMpegReader(const QString& path, const MpegRange& range, MpegOpen* state,
                                            QString* error, const std::function<FileTags()>& readTags);

class PositionedFile;

// What openMpegReader's reader reports of the file's MPEG audio stream (the file's own or its WAV
// data chunk's), found from the frame headers without decoding, and the file's tags (mpegSourceTags):
// NotMpeg when the file holds no such stream. `held`: the file, already open, whose descriptor
// is read instead of opening it again.
MpegOpen probeMpegSource(const QString& path, SourceInfo* info, QString* error, PositionedFile* held = nullptr);

}  // namespace engine
