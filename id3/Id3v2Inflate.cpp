// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2Inflate.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace id3v2 {

namespace {

constexpr int64_t kBlock = 64 * 1024;

}  // namespace

std::optional<int64_t> InflateStream(const QByteArray& data, int64_t limit, QByteArray* out, int64_t* inflated)
{
    if (inflated)
        *inflated = 0;
    z_stream z{};
    if (data.isEmpty() || limit < 0 || inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    // One byte past the limit tells a stream that gives more: nothing further is inflated, so
    // that a frame stating a small size costs what it states, whatever its data holds.
    std::vector<Bytef> block(static_cast<size_t>(std::min<int64_t>(kBlock, limit + 1)));
    int64_t total = 0;
    int result = Z_OK;
    while (result == Z_OK && total <= limit) {
        const uInt room = static_cast<uInt>(std::min<int64_t>(int64_t(block.size()), limit + 1 - total));
        z.next_out = block.data();
        z.avail_out = room;
        result = inflate(&z, Z_NO_FLUSH);
        const int64_t produced = int64_t(room) - z.avail_out;
        if (out && total + produced <= limit)
            out->append(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(produced));
        total += produced;
    }
    inflateEnd(&z);
    if (inflated)
        *inflated = total;
    if (result != Z_STREAM_END || total > limit)
        return std::nullopt;
    return total;
}

}  // namespace id3v2
