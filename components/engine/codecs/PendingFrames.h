// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Decoders hand out more frames at a time than a read may ask for; the rest waits in a buffer
// for the next read.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace engine {

// Of maxFrames frames asked for at `outRate` from output position `outPos`, those that lie within a
// source's exact length of `total` frames at `sourceRate`: nothing past it is delivered.
inline int64_t framesWithin(int64_t total, int sourceRate, int outRate, int64_t outPos, int64_t maxFrames)
{
    const int64_t end = int64_t(((__int128)total * outRate + sourceRate - 1) / sourceRate);
    return std::min(maxFrames, std::max<int64_t>(0, end - outPos));
}

// The part of a decoded block of `frames` frames that a reader delivers: from `offset` on, `frames`
// long. A source of an exact length (`total` frames) gives nothing past it; the first `skip`
// frames (up to a seek target, or the encoder's delay) are dropped. `srcPos`, the source
// position of the block, moves past what the source holds of it, and `skip` loses what is dropped.
struct DeliveredPart {
    int64_t offset = 0;
    int64_t frames = 0;
};
inline DeliveredPart cutDecodedBlock(int64_t frames, std::optional<int64_t> total, int64_t& srcPos, int64_t& skip)
{
    if (total)
        frames = std::clamp<int64_t>(*total - srcPos, 0, frames);
    srcPos += frames;
    const int64_t dropped = skip > 0 ? std::min(skip, frames) : 0;
    skip -= dropped;
    return {dropped, frames - dropped};
}

// Copies up to maxFrames frames into buffer, first from pending (from pendingPos on), then from
// what decodeMore() puts into pending: 1 when it produced something or more may come, 0 at the
// end, -1 on an error. Answers the frames delivered, or -1 on an error.
template <class DecodeMore>
int64_t readPendingFrames(std::vector<uint8_t>& pending, size_t& pendingPos, uint8_t* buffer, int64_t maxFrames,
                          int bytesPerFrame, DecodeMore&& decodeMore)
{
    int64_t delivered = 0;
    while (delivered < maxFrames) {
        if (pendingPos < pending.size()) {
            const int64_t avail = int64_t(pending.size() - pendingPos) / bytesPerFrame;
            const int64_t n = std::min(avail, maxFrames - delivered);
            std::memcpy(buffer + delivered * bytesPerFrame, pending.data() + pendingPos, size_t(n * bytesPerFrame));
            pendingPos += size_t(n * bytesPerFrame);
            delivered += n;
            continue;
        }
        pending.clear();
        pendingPos = 0;
        const int state = decodeMore();
        if (state < 0)
            return -1;
        if (state == 0)
            break;
    }
    return delivered;
}

}  // namespace engine
