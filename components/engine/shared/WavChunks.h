// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// RIFF/RF64 WAVE files: the walk over their chunks, for probing, for copying sample data
// without decoding, and for the readers of both binaries that read what a WAV holds. The PCM
// reader is WavReader.h, the writer WavWriter.h. Private to the engine.

#include "components/engine/shared/AudioEngine.h"
#include "components/engine/shared/PositionedFile.h"

#include <memory>

namespace engine {

// The format tags of a fmt chunk that the engine reads or writes itself.
constexpr int kTagPcm = 1;
constexpr int kTagFloat = 3;
constexpr int kTagALaw = 6;
constexpr int kTagMuLaw = 7;
constexpr int kTagExtensible = 0xFFFE;

// The little-endian numbers of RIFF and RF64 (and of float samples).
inline uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
inline uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint16_t(u[0] | u[1] << 8);
}
inline uint64_t le64(const char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

// The LIST INFO ids read into tags and written from them.
struct InfoId {
    const char* id;
    QString AudioTags::*field;
};
inline constexpr InfoId kInfoIds[] = {
    {"INAM", &AudioTags::title},   {"IART", &AudioTags::artist}, {"IPRD", &AudioTags::album},
    {"ICRD", &AudioTags::year},    {"ICMT", &AudioTags::comment}, {"IGNR", &AudioTags::genre},
    {"ITRK", &AudioTags::track},
};

struct WavLayout {
    bool rf64 = false;
    bool bigEndian = false;       // RIFX: every number and sample is stored big-endian
    int64_t start = 0;            // where the RIFF header starts (after an ID3v2 tag a tagger put first)
    int formatTag = 0;            // from fmt (the sub-format's tag for WAVE_FORMAT_EXTENSIBLE)
    bool integerPcm = false;      // 8/16/24/32-bit integer PCM we read ourselves
    bool floatPcm = false;        // 32/64-bit IEEE float samples, also read here (as 32-bit integers)
    PcmFormat pcm;                // as stored (bits 32 or 64 for float); valid when either is set
    int blockAlign = 0;
    int64_t dataOffset = 0;
    int64_t dataBytes = 0;        // whole blocks only
    AudioTags tags;
    uint32_t fmtRate = 0;         // the rate as the fmt chunk gives it
    int fmtChannels = 0;          // the channels as the fmt chunk gives them
    int64_t sampleCount = 0;      // frames the "fact" chunk (RF64: ds64) states; 0 when none
    QByteArray unpaddedChunk;     // MissingPad: the id of the chunk whose pad byte is missing
    bool missingFmt = false;      // MissingChunk: the chunk list has no fmt chunk
    bool missingData = false;     // MissingChunk: it has no data chunk
    bool noChunkAfterLast = false;  // MissingChunk: bytes that are no chunk follow lastChunk
    QByteArray lastChunk;         // the id of the chunk before them (empty: the RIFF header)
    int64_t ds64DataSizeOffset = -1;  // where the ds64 chunk keeps the data size; -1 without one
    bool dataSizeUnsetInDs64 = false; // that size is 0 or all ones: the data runs to the end
    // Samples the engine reads from the chunk list itself, never through a codec's guess.
    bool readHere() const { return integerPcm || floatPcm; }
    // MPEG audio (layers 1 and 2, or 3): a stream of frames, whose block align is no block of
    // the data (writers put a frame's size or its samples there).
    bool isMpeg() const { return formatTag == 0x50 || formatTag == 0x55; }
    // Samples a join can copy into a WAV as they stand.
    bool copyable() const { return integerPcm && (!bigEndian || pcm.bitsPerSample == 8); }
};

// UnsupportedRate: the fmt chunk names a sample rate outside kMinSampleRate..kMaxSampleRate
// (layout->fmtRate). UnsupportedChannels: its channel count is not one isReadableChannelCount takes
// (layout->fmtChannels). MissingPad: an odd-sized chunk is followed
// straight by the next chunk, without the pad byte that keeps chunks on even offsets.
// Truncated: the file ends before a chunk it states, its samples among them. MissingChunk: the
// chunk list holds no fmt or no data chunk (layout->missingFmt, missingData), though the file is
// not cut short of one.
enum class WavParse { NotWav, Ok, Truncated, Damaged, UnsupportedRate, UnsupportedChannels, MissingPad, MissingChunk };

// The RIFF forms whose chunk list parseWav walks: WAVE, or RMP3 (an MPEG audio stream in a
// "data" chunk, no format chunk, tags in a LIST INFO chunk as a WAV's).
enum class RiffForm { Wave, Rmp3 };

// Reads the chunk list of an open file. NotWav when it does not start as RIFF/RIFX/RF64 WAVE,
// after an ID3v2 tag where one comes first, or as RIFF RMP3 when that `form` is asked for.
WavParse parseWav(PositionedFile& file, WavLayout* layout, RiffForm form = RiffForm::Wave);

}  // namespace engine
