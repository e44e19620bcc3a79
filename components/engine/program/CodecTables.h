// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The writers of compressed WAV ("ACM") and WMA behind AudioWriter::create, made from the codec
// tables' entries. Private to the engine.

#include "components/engine/program/FormatRecords.h"
#include "components/engine/shared/AudioEngine.h"

namespace engine {

std::unique_ptr<AudioWriter> createAcmWriter(const QString& tagName, const QString& formatName, const QString& path,
                                             const AudioTags& tags, QString* error);
std::unique_ptr<AudioWriter> createWmaWriter(const WmaFormatRecord& record, const QString& path,
                                             const AudioTags& tags, QString* error);

}  // namespace engine
