// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Which library reads a file the program does not read itself (anything but a WAV of integer or
// float PCM, which AudioReader::open reads through WavReader.h): the codec module's one door for
// reading:
// - Ogg Vorbis: libvorbisfile (VorbisReader.h);
// - MPEG audio, in a file of its own or in a WAV's data chunk: libmpg123 (MpegReader.h);
// - everything else: libavformat and libavcodec (FfmpegReader.h).
// A file that starts as Ogg is never looked at for MPEG audio, so the first two never meet. A
// file one of them takes as its own and cannot read is refused there, never passed on.
// The functions live in the codec module; CodecModuleCalls.cpp gives the program the same names.

#include "components/engine/shared/AudioEngine.h"

namespace engine {

std::unique_ptr<AudioReader> openCodecReader(const QString& path, QString* error);
// What openCodecReader's reader would report, for looking at a file only: an MPEG audio stream
// is answered from its frame headers and the program's own reading of its tags, with no
// decoder; another file's first audio must decode.
bool probeCodecSource(const QString& path, SourceInfo* info, QString* error);

// What libavformat's probe, weighing no file name, takes `head` (the bytes where a file's audio
// starts, behind its ID3v2 tags) for where their structure shows another format than MPEG audio
// whose demuxer finds a stream of audio in them: the demuxer's name, or empty. Its probes of MPEG
// audio run over frames in a row; another format's data may hold a sync word and a header
// anywhere by chance. A picture there (a cover a tagger left outside the tag's size) is no
// audio, and the frames after it are libmpg123's to find.
QString containerProbedFrom(const QByteArray& head);

}  // namespace engine
