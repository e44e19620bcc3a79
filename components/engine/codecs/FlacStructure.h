// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The structure of a FLAC file, walked by the program where the decoder's figures say too little.
// Private to the engine, in the codec module (a frame's CRCs are checked with libavutil's).

#include <QString>

#include <cstdint>

namespace engine {

// How many samples a FLAC file's structure holds where its STREAMINFO does not count them (its
// writer could not go back to fill the count in): 0 for a file that ends where its metadata
// blocks end (behind an ID3v2 tag, where the demuxer finds it too), else what its last frame
// ends at, found from the end of the file. -1 where the structure does not say: bytes after the
// last frame (a tag), a cut frame, anything else is left for the decoder to judge. A walk of
// more blocks than any writer makes, or a last frame larger than any, is no answer: hostile
// files cost a bounded number of reads.
int64_t flacFramesFromItsStructure(const QString& path);

}  // namespace engine
