// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The 4-byte header of an MPEG audio frame (layers I to III of MPEG-1, MPEG-2 and MPEG-2.5) as
// decoders read it. Header-only and free of Qt: the engine, which links Qt Core alone, and the
// tag library both find frames through it. Thread-safe.

#include <cstdint>
#include <optional>

namespace mpeg {

struct FrameHeader {
    bool mpeg1 = false;     // MPEG-1; otherwise MPEG-2 or 2.5
    int layer = 0;          // 1, 2 or 3
    int bitrate = 0;        // kbit/s; 0 for a free-format frame
    int sampleRate = 0;
    bool mono = false;      // single channel; every other mode has two
    int length = 0;         // bytes, padding included; 0 for a free-format frame
    int samples = 0;        // samples per channel the frame decodes to
    uint32_t sameBits = 0;  // what every frame of one stream shares: sync, version, layer, rate
};

// Whether the 2 bytes at `b` start with a frame's sync word (eleven set bits). This asks less than
// ParseFrameHeader: where a frame may start, its header unread (it may be damaged, and a decoder
// still passes over such a frame as one of the stream's). Whether frames are there asks that one.
inline bool HasSyncWord(const uint8_t* b)
{
    return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
}

// The header at `b` (4 bytes), or nothing when it is none: no sync word, or a reserved version,
// layer, bit rate or sample rate. Whether frames are there asks this.
inline std::optional<FrameHeader> ParseFrameHeader(const uint8_t* b)
{
    if (!HasSyncWord(b))
        return std::nullopt;
    const int versionBits = (b[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layerBits = (b[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    // kbit/s by MPEG-1 or not, layer and index; index 0 is the free format.
    static constexpr int kKbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    FrameHeader h;
    h.mpeg1 = versionBits == 3;
    h.layer = 4 - layerBits;
    h.sampleRate = kRates[rateIndex] >> (h.mpeg1 ? 0 : versionBits == 2 ? 1 : 2);
    h.bitrate = kKbps[h.mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex];
    h.mono = (b[3] >> 6) == 3;
    h.samples = h.layer == 1 ? 384 : h.layer == 2 || h.mpeg1 ? 1152 : 576;
    const int padding = (b[2] >> 1) & 1;
    const int bitsPerSecond = h.bitrate * 1000;
    if (bitsPerSecond > 0) {
        if (h.layer == 1)
            h.length = (12 * bitsPerSecond / h.sampleRate + padding) * 4;
        else
            h.length = (h.layer == 3 && !h.mpeg1 ? 72 : 144) * bitsPerSecond / h.sampleRate + padding;
    }
    h.sameBits = uint32_t(b[1] & 0xFE) << 8 | (b[2] & 0x0C);
    return h;
}

}  // namespace mpeg
