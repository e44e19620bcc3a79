// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/shared/RangeInput.h"

#include "components/engine/shared/PositionedFile.h"
#include "components/engine/shared/SourceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

// Zeros given after the end of the bytes: a last frame cut off by the end of the file is then
// decoded for what it holds, as the LAME decoder and FFmpeg decode it, instead of being dropped.
// The largest layer III frame at the highest bitrate and lowest padding.
constexpr int kCutFrameZeros = 2881;
// Blocks read ahead grow from the first, which holds an info frame and all a probe of it needs,
// to the size a walk or a decode reads in.
constexpr int64_t kFirstReadBlock = 8 * 1024;
constexpr int64_t kReadBlock = 64 * 1024;

}  // namespace

RangeInput::RangeInput() { rewind(); }

void RangeInput::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_leftOutAt = m_leftOutBytes = 0;
    rewind();
}

bool RangeInput::open(const QString& path, const MpegRange& range, QString* error, const PositionedFile* held)
{
    SourceOpen opened;
    if (held) {
        opened.fd = ::fcntl(held->fd(), F_DUPFD_CLOEXEC, 0);
        opened.error = errno;
        opened.size = held->size();
    } else {
        opened = openSourceFile(path);
    }
    if (opened.fd < 0) {
        if (error)
            *error = sourceOpenErrorText(path, opened);
        return false;
    }
    m_fd = opened.fd;
    m_fileSize = opened.size;
    m_offset = std::clamp<int64_t>(range.offset, 0, m_fileSize);
    m_end = range.bytes < 0 ? m_fileSize : std::min(m_fileSize, m_offset + range.bytes);
    return true;
}

void RangeInput::leaveOut(int64_t at, int64_t bytes)
{
    m_leftOutAt = at;
    m_leftOutBytes = bytes;
    rewind();
}

QByteArray RangeInput::bytesAt(int64_t at, int64_t count) const
{
    QByteArray out(qsizetype(std::clamp<int64_t>(std::min(count, size() - at), 0, 1 << 20)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        const ssize_t n = preadStream(out.data() + got, size_t(out.size() - got), at + got);
        if (n <= 0)
            break;
        got += qsizetype(n);
    }
    out.truncate(got);
    return out;
}

mpg123_ssize_t RangeInput::read(void* handle, void* buffer, size_t bytes)
{
    auto* self = static_cast<RangeInput*>(handle);
    const int64_t left = self->size() - self->m_pos;
    if (left <= 0) {
        // Past the end: zeros that complete a frame the end cut off.
        const int64_t past = -left;
        const size_t zeros = size_t(std::clamp<int64_t>(kCutFrameZeros - past, 0, int64_t(bytes)));
        memset(buffer, 0, zeros);
        self->m_pos += int64_t(zeros);
        return mpg123_ssize_t(zeros);
    }
    // The library asks for a frame header, then its body: the bytes come from a block read
    // ahead, not from a system call each.
    if (self->m_pos < self->m_blockAt || self->m_pos >= self->m_blockAt + self->m_blockBytes) {
        if (!self->m_block)
            self->m_block = std::make_unique_for_overwrite<char[]>(size_t(kReadBlock));
        const ssize_t got = self->preadStream(self->m_block.get(), size_t(std::min(self->m_blockSize, left)), self->m_pos);
        self->m_blockSize = std::min(kReadBlock, 2 * self->m_blockSize);
        if (got < 0)
            return -1;
        self->m_blockAt = self->m_pos;
        self->m_blockBytes = got;
        if (got == 0)
            return 0;
    }
    const int64_t from = self->m_pos - self->m_blockAt;
    const size_t n = size_t(std::min<int64_t>(int64_t(bytes), self->m_blockBytes - from));
    memcpy(buffer, self->m_block.get() + from, n);
    self->m_pos += int64_t(n);
    return mpg123_ssize_t(n);
}

off_t RangeInput::seek(void* handle, off_t offset, int whence)
{
    auto* self = static_cast<RangeInput*>(handle);
    const int64_t base = whence == SEEK_CUR ? self->m_pos : whence == SEEK_END ? self->size() : 0;
    const int64_t to = base + int64_t(offset);
    if (to < 0)
        return -1;
    self->m_pos = to;
    return off_t(to);
}

void RangeInput::rewind()
{
    m_pos = 0;
    m_blockAt = m_blockBytes = 0;
    m_blockSize = kFirstReadBlock;
}

ssize_t RangeInput::preadStream(char* into, size_t count, int64_t at) const
{
    const bool beforeLeftOut = m_leftOutBytes > 0 && at < m_leftOutAt;
    if (beforeLeftOut)
        count = size_t(std::min<int64_t>(int64_t(count), m_leftOutAt - at));
    const int64_t fileAt = m_offset + at + (beforeLeftOut ? 0 : m_leftOutBytes);
    ssize_t got;
    do
        got = ::pread(m_fd, into, count, off_t(fileAt));
    while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace engine
