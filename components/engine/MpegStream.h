// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// An MPEG audio stream as libmpg123 finds it, read through the descriptor the engine opened
// (RangeInput.h): its format and exact length from one walk over its frames (no decoding), for
// the probe in the program and for the reader in the codec module (MpegReader.cpp). Here:
// - MpegHandle: one library handle on one stream (each thread keeps the handles it is done
//   with and opens the next stream on one of them);
// - frameDecodes and DecodableFrames: whether frames are audio the library can decode;
// - MpegFacts and walkStream: what one walk over the frame headers says of the stream;
// - MpegSource and mpegSourceOf: where in a file the stream is looked for, and its tags.
// Private to the engine.

#include "components/engine/MpegReader.h"
#include "components/engine/PositionedFile.h"
#include "components/engine/RangeInput.h"
#include "foundation/ControlCharacters.h"

#include <mpg123.h>

namespace engine {

// One decoder on one stream: the library's gapless cut (encoder delay and padding of the info
// frame), its own resynchronisation past bytes that are no frame, 16-bit output at the stream's
// own rate and channels.
class MpegHandle {
public:
    MpegHandle() = default;
    MpegHandle(const MpegHandle&) = delete;
    MpegHandle& operator=(const MpegHandle&) = delete;
    ~MpegHandle() { close(); }

    // Gives the library handle back to the thread's spares.
    void close();

    // NotMpeg when no stream is found in the bytes. Without `gapless` the library cuts nothing.
    MpegOpen open(const QString& path, const MpegRange& range, QString* error, bool gapless = true,
                  const PositionedFile* held = nullptr);

    mpg123_handle* get() const { return m_h; }
    const RangeInput& input() const { return m_input; }
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    // Where the stream's audio starts, behind its ID3v2 tags, and whether the frames the library
    // found run from there (once it was opened).
    int64_t audioStart() const { return m_audioStart; }
    bool framesRunFromTheStart() const { return m_framesFromTheStart; }

    // Whether the frames now decoded have the stream's first rate and channels.
    bool hasItsFormat() const
    {
        mpg123_frameinfo2 frame{};
        return mpg123_info2(m_h, &frame) == MPG123_OK && frame.rate == m_rate &&
               (frame.mode == MPG123_M_MONO ? 1 : 2) == m_channels;
    }

    long state(mpg123_state key) const
    {
        long value = 0;
        double ignored = 0;
        return mpg123_getstate(m_h, key, &value, &ignored) == MPG123_OK ? value : -1;
    }

private:
    bool openStream();
    bool takeTheFirstFrame(const MpegRange& range);

    RangeInput m_input;  // before m_h, which reads through it
    mpg123_handle* m_h = nullptr;
    long m_kind = 0;  // the flags m_h was set up with
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_audioStart = 0;
    bool m_framesFromTheStart = false;
};

bool frameDecodes(mpg123_handle* h);
// The same of a frame's 4-byte header and the `bodyBytes` after it.
bool frameDecodes(uint32_t header, const unsigned char* body, size_t bodyBytes);

// Frames read that the library can decode, and ones it cannot. A few undecodable ones are damage
// (or frames a tagger left before the stream) and decode silent, as in every decoder, however
// long a stretch of them; a stream in which they outnumber the others is not audio, however
// sound its frame headers. Judged over the whole stream, so that the walk and the decode judge
// a damaged start as they judge a damaged middle.
class DecodableFrames {
public:
    void take(mpg123_handle* h) { (frameDecodes(h) ? m_decoded : m_undecodable) += mpg123_spf(h); }

    // Whether all the frames taken are audio: no more of them undecodable than decodable, or
    // no more than a few.
    bool isAudio(int spf) const { return m_undecodable <= m_decoded || m_undecodable <= kTolerated * spf; }

    QString refusal(const QString& path, int rate) const
    {
        return QStringLiteral("The file '%1' holds less audio than it claims: %2 ms of its %3 ms cannot be decoded.")
            .arg(fileText(path))
            .arg(m_undecodable * 1000 / rate)
            .arg((m_decoded + m_undecodable) * 1000 / rate);
    }

private:
    static constexpr int64_t kTolerated = 2;  // frames
    int64_t m_decoded = 0;
    int64_t m_undecodable = 0;
};
// The facts of a stream, from its Info frame or one walk over its frame headers (no decoding): its format, the
// samples a decode delivers, and what the decode drops at its start beyond the library's cut.
struct MpegFacts {
    int rate = 0;
    int channels = 0;
    int64_t samples = 0;
    int startSkip = 0;
    // The decode takes the stream uncut: the library's cuts are the first stream's alone, and
    // its end cut would fall inside streams joined end to end.
    bool uncut = false;
    int bitrate = 0;
    // A WAV without a fact chunk whose frames all have one bitrate claims what its data's size
    // holds at that rate: a walk that ends short of that (damage, zeros) leaves that claim, and
    // the decode is held to it.
    int64_t slackFrames = 0;
};
// The library's word for bytes in which no frame follows: in a WAV's data chunk, the end of its
// frames, as the size of the data states a length of its own.
bool endsFramesOfWav(const MpegRange& range, mpg123_handle* h);

// Opens the stream and walks it: NotMpeg, Refused (with *error) or Opened with *facts.
MpegOpen walkStream(const QString& path, const MpegRange& range, MpegFacts* facts, QString* error,
                    const PositionedFile* held = nullptr);

SourceInfo sourceInfoOf(const MpegFacts& facts);

// Where libmpg123 is to look for an MPEG audio stream, and where its tags are.
struct MpegSource {
    MpegRange range;
    AudioTags wavTags;  // a WAV's own tags
    bool tagged = false;
};

MpegSource mpegSourceOf(const QString& path);
MpegSource mpegSourceOf(PositionedFile& file);

}  // namespace engine
