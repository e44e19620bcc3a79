// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The tags of an MP3 file as the program reads them everywhere (the adding pass, the probe, the
// tags handed to outputs): its ID3v2 tags at the start, its APE tag and its ID3v1 record at the
// end, read through the program's own bounded readers (id3/Id3v2Frames, Id3v1Record),
// which the tag editor reads through too. Private to the engine; thread-safe.

#include "components/engine/shared/AudioEngine.h"

#include <QStringList>

namespace engine {

class PositionedFile;
struct MpegSource;

struct FileTags {
    AudioTags tags;
    // What the read passed over, one sentence each naming the file: a value too large to take.
    QStringList notes;
};

// ID3v2 first, then the APE tag, then the ID3v1 record, each later one filling only the fields
// the earlier ones left empty. A compressed ID3v2 value is inflated only up to
// id3v2::kShownContentLimit, and only for the frames the tags take; a larger one is passed over
// and noted.
FileTags readMp3Tags(const PositionedFile& file, const QString& path);

// The tags of an MPEG audio stream: a WAV's own, or those of an MP3 file that has any. `held`:
// the file, already open; otherwise it is opened here.
FileTags mpegSourceTags(const QString& path, const MpegSource& source, const PositionedFile* held = nullptr);

}  // namespace engine
