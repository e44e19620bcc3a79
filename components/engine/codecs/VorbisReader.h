// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "components/engine/shared/AudioEngine.h"

namespace engine {

// Ogg Vorbis files, decoded to exactly their granule length. nullptr with *isVorbis false when
// the file is no Ogg Vorbis stream this reader opens (another decoder may try); with *isVorbis
// true, *error says why it cannot be read. Private to the engine.
std::unique_ptr<AudioReader> openVorbisReader(const QString& path, QString* error, bool* isVorbis);

// Granule position of the last Ogg page: for a Vorbis stream that starts at 0, its length in
// samples; 0 when none is found.
int64_t lastOggGranule(const QString& path);

// How an Ogg file's streams start over under a serial number they already used: a page that
// begins a stream (its BOS flag set) where that serial's pages came before, or a position below
// one an earlier page of that serial gave (two files put end to end, `cat a.ogg b.ogg`). The
// libraries take the serial's pages for one stream: they count the length from the last page's
// position alone and find positions by them, while their decode goes on through both files.
struct OggRestarts {
    bool positionsStartOver = false;
    // A stream begins after pages of one that began before it, under the same serial number or
    // its own (a chain of links): files end to end.
    bool streamsFollow = false;
    // A Vorbis stream that starts over states another rate or channel count than before, which
    // the decoder of the first would not notice.
    bool formatChanges = false;
    // A stream that follows is of a codec none of the first streams was (a Vorbis file then an
    // Opus file): each decoder would read the other's packets as damage or pass over them.
    bool codecChanges = false;
};
OggRestarts oggRestarts(const QString& path);

// Why a file whose streams change midway is refused, '%1' standing for its name; empty where they
// keep one codec, rate and channel count, as the outputs take one decode in one layout.
QString midwayChangeText(const OggRestarts& restarts);

}  // namespace engine
