// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The codec module's encoders behind AudioWriter::create; the program reaches them by the same
// names through CodecModuleCalls.cpp. Private to the engine.

#include "components/engine/shared/AudioEngine.h"
#include "components/engine/program/FormatRecords.h"

namespace engine {

std::unique_ptr<AudioWriter> createMp3Writer(const Mp3FormatRecord& record, const QString& path,
                                             const AudioTags& tags, QString* error);
// Keeps the source's rate and channels (Vorbis takes any).
std::unique_ptr<AudioWriter> createOggWriter(const OggFormatRecord& record, const PcmFormat& source,
                                             const QString& path, const AudioTags& tags, QString* error);

}  // namespace engine
