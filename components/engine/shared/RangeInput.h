// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// What libmpg123 reads an MPEG audio stream through: the bytes of an MpegRange, read by position
// from the descriptor the engine opened (no open by name), so that a FIFO put in the file's place
// is never opened and a WAV's data chunk reads as a stream. Positions are the stream's: from the
// range's start, less a span of the file left out of it. One per MpegHandle, on its thread.

#include <mpg123.h>

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace engine {

class PositionedFile;

// Where the MPEG stream lies in its file.
struct MpegRange {
    int64_t offset = 0;
    int64_t bytes = -1;  // -1: to the end of the file; 0: nothing to look at
    // A WAV's data chunk: its frames are its samples as stored (no info frame, no encoder's
    // delay taken off), up to the fact chunk's count where it has one (statedSamples > 0).
    bool wav = false;
    int64_t statedSamples = 0;
};

class RangeInput {
public:
    RangeInput();
    RangeInput(const RangeInput&) = delete;
    RangeInput& operator=(const RangeInput&) = delete;
    ~RangeInput() { close(); }

    void close();

    // Opens the file at `path`, or reads the descriptor of `held` (a copy of it, closed here).
    bool open(const QString& path, const MpegRange& range, QString* error, const PositionedFile* held = nullptr);

    // Leaves `bytes` of the stream at `at` out of it (bytes that are no frame between the
    // stream's first frame and the others), and starts reading it again from its start.
    void leaveOut(int64_t at, int64_t bytes);

    int64_t size() const { return m_end - m_offset - m_leftOutBytes; }
    // The range's bytes in the file, the span left out among them: what an encoder's count of
    // the stream's bytes (from its start) is held to.
    int64_t bytesInFile() const { return m_end - m_offset; }

    // Bytes of the stream at `at` (from its start), fewer at its end.
    QByteArray bytesAt(int64_t at, int64_t count) const;

    // The library's reader callbacks (mpg123_replace_reader_handle), `handle` a RangeInput.
    static mpg123_ssize_t read(void* handle, void* buffer, size_t bytes);
    static off_t seek(void* handle, off_t offset, int whence);

private:
    void rewind();
    // Up to `count` bytes of the stream at `at`, not across the span left out.
    ssize_t preadStream(char* into, size_t count, int64_t at) const;

    int m_fd = -1;
    int64_t m_fileSize = 0;
    int64_t m_offset = 0;
    int64_t m_end = 0;
    int64_t m_leftOutAt = 0;
    int64_t m_leftOutBytes = 0;
    int64_t m_pos = 0;  // in the stream
    std::unique_ptr<char[]> m_block;  // bytes read ahead, from m_blockAt
    int64_t m_blockAt = 0;
    int64_t m_blockBytes = 0;
    int64_t m_blockSize = 0;  // of the next read ahead
};

}  // namespace engine
