// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The PCM WAV writer: RIFF, or RF64 once the file outgrows 4 GiB, with the tags in a LIST INFO
// chunk before the data. Private to the engine.

#include "components/engine/shared/AudioEngine.h"

#include <memory>

namespace engine {

// How a WAV writer stores the samples it is given: as they are, or in G.711 A-law or µ-law
// (one byte a sample, from 16-bit input) with the "fact" count compressed WAVs carry.
enum class WavCoding { Pcm, ALaw, MuLaw };
std::unique_ptr<AudioWriter> createWavWriter(const PcmFormat& format, const QString& path, const AudioTags& tags,
                                             QString* error, WavCoding coding = WavCoding::Pcm);

// The G.711 code of one 16-bit sample: the standard's segment and step for the sample's
// magnitude, so every output byte is what a reference coder makes of the input.
uint8_t LinearToALaw(int16_t sample);
uint8_t LinearToMuLaw(int16_t sample);

// Files whose RIFF size would pass this many bytes become RF64. Lowered only by tests so that
// the switch can be checked without writing 4 GiB.
void setRf64ThresholdForTesting(int64_t bytes);

// The LIST INFO chunk (id, size, payload and pad) for these tags; empty when all are blank.
QByteArray buildInfoChunk(const AudioTags& tags);

}  // namespace engine
