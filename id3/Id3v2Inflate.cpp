// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2Inflate.h"

#include <vector>
#include <zlib.h>

namespace id3v2 {

std::optional<int64_t> InflateStream(const QByteArray& data, int64_t limit, QByteArray* out, int64_t* inflated)
{
    z_stream z{};
    if (data.isEmpty() || inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    std::vector<Bytef> block(64 * 1024);
    int64_t total = 0;
    int result = Z_OK;
    while (result == Z_OK && total <= limit) {
        z.next_out = block.data();
        z.avail_out = static_cast<uInt>(block.size());
        result = inflate(&z, Z_NO_FLUSH);
        const int64_t produced = int64_t(block.size()) - z.avail_out;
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
