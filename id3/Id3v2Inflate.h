// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The zlib data of the compressed frames of 2.4 tags, inflated a block at a time, or only
// measured. zlib (which Qt Core links too). No state; thread-safe.

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace id3v2 {

// Inflates the zlib stream `data`: the length it inflates to, or nothing when it is no whole
// stream or gives more than `limit` bytes. What it gives goes to `out` when one is given;
// otherwise it is only counted, so that measuring holds one block, whatever the length.
// `inflated` gets how much it inflated, whole stream or not: never more than `limit` + 1 bytes.
std::optional<int64_t> InflateStream(const QByteArray& data, int64_t limit, QByteArray* out, int64_t* inflated = nullptr);

}  // namespace id3v2
