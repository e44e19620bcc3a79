// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The APEv2 (and APEv1) tag at the end of an MP3 file, before an ID3v1 record if one follows it.
// Private to the engine.

#include "components/engine/AudioEngine.h"

#include <QStringList>

#include <cstdint>

namespace engine {

class PositionedFile;

// Where an APE tag at the end of the file starts (its header, where it has one); -1 without one.
// Its items (a cover's bytes) are no audio, whatever frame headers they hold. Its footer's size
// places that start only where the tag's own structure stands there (its header, or items that
// run from there to the footer); otherwise the tag is its footer alone, and no number in it cuts
// the audio before.
int64_t apeTagStart(const PositionedFile& file);

// The tags of the APE tag at the end of the file, where it stands as apeTagStart finds it: its
// text items Title, Artist, Album, Year, Comment, Genre and Track (names in any letter case), the
// values of an item joined by "/".
// Bounded whatever the tag states: at most kMaxApeItems items are looked at, and a value of more
// than kMaxApeValue bytes is not read; the keys of such text items go to `skipped`, once each.
constexpr int kMaxApeItems = 4096;
constexpr int64_t kMaxApeValue = 1 << 20;
AudioTags readApeTag(const PositionedFile& file, QStringList* skipped);

}  // namespace engine
