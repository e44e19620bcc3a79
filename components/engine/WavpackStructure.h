// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The structure of a WavPack file, walked by the program where the demuxer's figures say too
// little. Private to the engine, in the codec module beside the reader that asks it.

#include <QString>

#include <cstdint>

namespace engine {

// What a WavPack file's blocks hold, for a file whose blocks do not count the stream's samples
// (its writer could not go back to fill the count in).
struct WavpackBlocks {
    // Each frame's initial block states the samples of the frame (its other blocks carry its
    // other channels); every whole block the file holds counts, from the first one (behind an
    // ID3v2 tag, where the demuxer finds it too) to the last. A block cut off by the end of the
    // file counts nothing, as no decoder gives its samples, nor do bytes after the last block (a
    // tag). -1 where no block is found, or for DSD audio, whose samples the decoder delivers at
    // another rate.
    int64_t samples = -1;
    // Bytes that are no block stand before a block: the demuxer stops at them, and a decode would
    // leave out every block after them.
    bool damageBetweenBlocks = false;
};
// Bounded: the file is read a window at a time, each byte at most once.
WavpackBlocks wavpackBlocksOf(const QString& path);

}  // namespace engine
