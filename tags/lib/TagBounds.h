// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Where an ID3v2 tag lies in an MP3 file: where the search finds it, how far its size reaches
// (the size this program once wrote included), and where the audio after it starts, told by the
// structure of MPEG frames. What the tag's bytes mean is the format's (id3/Id3v2Headers.h).
// No state.

#include <cstdint>
#include <optional>

class TagFile;

namespace id3v2 {

// Where the search finds "ID3": windows of 4096 bytes overlapping by 3, stopping after the first
// window that holds an MPEG-1 Layer III frame start (FF FB). Reads one window at a time.
std::optional<int64_t> FindTag(const TagFile& file);

struct TagExtent {
    int version = 0;
    int flags = 0;
    int64_t length = 0;  // header, frames, padding and footer, never past the end of the file
    bool legacySize = false;  // the size field held the whole length as a plain number
    // The size field is believable: syncsafe and inside the file, or the legacy form. Only such
    // a tag may be replaced; any other is read as far as the file goes but never overwritten.
    bool trusted = false;
    // What the size field claims (header, frames, padding and footer), also past the file's end.
    int64_t declaredLength = 0;
};
// The extent of the tag whose header starts at `start`, or nothing when the header cannot be a
// tag (fewer than 10 bytes). Besides the published
// syncsafe size (header not counted) it recognises the size this program used to write: the
// whole tag length, a multiple of 2048, as a plain number.
std::optional<TagExtent> ReadExtent(const TagFile& file, int64_t start, int64_t fileLength);

// Whether MPEG audio frames start at `at`: a sync word with a valid header, followed by the
// headers of the next frames of the same stream (same version, layer and sample rate), `frames`
// in all, or by the end of the stream (the end of the file, or an ID3v1 record that ends it). A
// free-format frame is measured by the next header.
bool MpegFramesStartAt(const TagFile& file, int64_t at, int frames);
// Whether MPEG frames of one stream follow each other from `at` to exactly `end`, frame by frame
// (a free-format frame at `at` is taken as reaching it).
bool MpegFramesRunTo(const TagFile& file, int64_t at, int64_t end);
// Where a stream whose first good frame is at `at` starts, counting frames before it whose header
// is damaged behind an intact sync word at a frame's distance of that one's (the same bit rate,
// either padding); not before `from`. Their bytes are the stream's: a decoder passes over the
// frame, and the next frames may draw on its data.
int64_t BackToDamagedFrames(const TagFile& file, int64_t at, int64_t from);
// Whether an ID3v2 tag header of a version that is read (2.2 to 2.4) starts at `at`.
bool Id3v2HeaderAt(const TagFile& file, int64_t at);
// The first offset in [from, limit) where MPEG frames (`frames` of them, as above) or another
// ID3v2 tag start, by their structure; -1 when there is none. Reads the file in blocks.
int64_t FindStreamStart(const TagFile& file, int64_t from, int64_t limit, int frames);
// Where a tag may end because something of its own kind follows: the end of the file, an ID3v1
// record that ends it, another ID3v2 tag or MPEG frames.
bool StructureStartsAt(const TagFile& file, int64_t at);

}  // namespace id3v2
