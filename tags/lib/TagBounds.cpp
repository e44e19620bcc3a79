// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/lib/TagBounds.h"

#include "foundation/MpegFrameHeader.h"
#include "id3/Id3v2Headers.h"
#include "tags/lib/TagFile.h"

#include <QByteArray>

#include <algorithm>

namespace id3v2 {

namespace {

constexpr int64_t kWindow = 4096;
constexpr int64_t kStep = 4093;

// A sync word at the start of `b`: where a frame may start whose header is damaged. Asked of the
// frames in front of a stream's first good one, and of the audio behind a tag of this program's
// old form, whose first frame may be damaged as well; whether frames are there asks more
// (mpeg::ParseFrameHeader, through frameHeaderAt).
bool startsWithSyncWord(const QByteArray& b)
{
    return b.size() >= 2 && mpeg::HasSyncWord(reinterpret_cast<const uint8_t*>(b.constData()));
}

// The header of the MPEG frame at `at`, or nothing when none starts there.
std::optional<mpeg::FrameHeader> frameHeaderAt(const TagFile& file, int64_t at)
{
    const QByteArray b = file.readAt(at, 4);
    return b.size() == 4 ? mpeg::ParseFrameHeader(reinterpret_cast<const uint8_t*>(b.constData())) : std::nullopt;
}

// The longest frame a search has to measure: a free-format frame at the highest rate the format
// allows for it (640 kbit/s of layer III at 32 kHz is 2,881 bytes), with room to spare.
constexpr int64_t kLongestFrame = 4096;
constexpr int64_t kSearchBlock = 64 * 1024;

bool endsStream(const TagFile& file, int64_t at, int64_t fileLength)
{
    return at == fileLength || (at + 128 == fileLength && file.readAt(at, 3) == "TAG");
}

}  // namespace

bool MpegFramesStartAt(const TagFile& file, int64_t at, int frames)
{
    const int64_t fileLength = file.size();
    const std::optional<mpeg::FrameHeader> first = frameHeaderAt(file, at);
    if (!first)
        return false;
    auto sameStream = [&](const std::optional<mpeg::FrameHeader>& h) {
        return h && h->sameBits == first->sameBits && (h->length == 0) == (first->length == 0);
    };
    if (first->length > 0) {
        int64_t pos = at;
        for (int n = 1; n < frames; ++n) {
            const std::optional<mpeg::FrameHeader> h = frameHeaderAt(file, pos);
            pos += h->length;
            if (endsStream(file, pos, fileLength))
                return true;
            if (!sameStream(frameHeaderAt(file, pos)))
                return false;
        }
        return true;
    }
    // Free format: the frame ends where the next header of the stream starts, and each one
    // after that follows at the same distance (a padding slot apart), or the stream ends there.
    // A length found by a search is taken from three frames at least.
    frames = std::max(frames, 3);
    const QByteArray span = file.readAt(at, kLongestFrame + 4);
    const qsizetype slot = first->layer == 1 ? 4 : 1;
    for (qsizetype d = 8; d + 4 <= span.size(); ++d) {
        if (!sameStream(mpeg::ParseFrameHeader(reinterpret_cast<const uint8_t*>(span.constData()) + d)))
            continue;
        int64_t pos = at + d;
        int n = 2;
        for (; n < frames; ++n) {
            int64_t next = -1;
            for (int64_t e = d - slot; e <= d + slot && next < 0; ++e) {
                if (endsStream(file, pos + e, fileLength))
                    return true;
                if (sameStream(frameHeaderAt(file, pos + e)))
                    next = pos + e;
            }
            if (next < 0)
                break;
            pos = next;
        }
        if (n == frames)
            return true;
    }
    return false;
}

bool MpegFramesRunTo(const TagFile& file, int64_t at, int64_t end)
{
    const std::optional<mpeg::FrameHeader> first = frameHeaderAt(file, at);
    if (!first)
        return false;
    if (first->length == 0)
        return true;  // free format: measured only by the next header, which the search found
    int64_t pos = at;
    while (pos < end) {
        const std::optional<mpeg::FrameHeader> h = frameHeaderAt(file, pos);
        if (!h || h->sameBits != first->sameBits || h->length == 0)
            return false;
        pos += h->length;
    }
    return pos == end;
}

int64_t BackToDamagedFrames(const TagFile& file, int64_t at, int64_t from)
{
    const std::optional<mpeg::FrameHeader> h = frameHeaderAt(file, at);
    if (!h || h->length == 0)
        return at;
    const int64_t slot = h->layer == 1 ? 4 : 1;
    int64_t start = at;
    for (bool stepped = true; stepped;) {
        stepped = false;
        for (const int64_t d : {int64_t(h->length) - slot, int64_t(h->length), int64_t(h->length) + slot}) {
            if (start - d < from)
                continue;
            const QByteArray sync = file.readAt(start - d, 2);
            if (startsWithSyncWord(sync)) {
                start -= d;
                stepped = true;
                break;
            }
        }
    }
    return start;
}

bool Id3v2HeaderAt(const TagFile& file, int64_t at)
{
    const QByteArray h = file.readAt(at, 10);
    if (h.size() != 10)
        return false;
    const std::optional<TagHeader> header = ReadTagHeader(h.constData());
    return header && header->isReadable();
}

bool StructureStartsAt(const TagFile& file, int64_t at)
{
    return endsStream(file, at, file.size()) || Id3v2HeaderAt(file, at) || MpegFramesStartAt(file, at, 2);
}

int64_t FindStreamStart(const TagFile& file, int64_t from, int64_t limit, int frames)
{
    limit = std::min(limit, file.size());
    for (int64_t block = std::max<int64_t>(from, 0); block < limit; block += kSearchBlock) {
        // Three bytes past the block, so that a header across its end is seen whole.
        const QByteArray bytes = file.readAt(block, std::min(kSearchBlock, limit - block) + 3);
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
        const qsizetype candidates = std::min<int64_t>(bytes.size(), limit - block);
        for (qsizetype i = 0; i < candidates; ++i) {
            if (b[i] == 0xFF) {
                if (i + 4 <= bytes.size() && !mpeg::ParseFrameHeader(b + i))
                    continue;
                if (MpegFramesStartAt(file, block + i, frames))
                    return block + i;
            } else if (b[i] == 'I' && i + 3 <= bytes.size() && b[i + 1] == 'D' && b[i + 2] == '3' &&
                       Id3v2HeaderAt(file, block + i)) {
                return block + i;
            }
        }
    }
    return -1;
}

std::optional<int64_t> FindTag(const TagFile& file)
{
    const int64_t length = file.size();
    int64_t start = 0;
    for (;;) {
        const int64_t remaining = length - start;
        const bool last = remaining <= kWindow + 1;
        const QByteArray window = file.readAt(start, last ? remaining : kWindow);
        const qsizetype at = window.indexOf("ID3");
        if (at >= 0)
            return start + at;
        if (last || window.contains("\xFF\xFB"))
            return std::nullopt;
        start += kStep;
    }
}

std::optional<TagExtent> ReadExtent(const TagFile& file, int64_t start, int64_t fileLength)
{
    const QByteArray h = file.readAt(start, 10);
    const std::optional<TagHeader> header = h.size() < 10 ? std::nullopt : ReadTagHeader(h.constData());
    if (!header)
        return std::nullopt;
    TagExtent e;
    e.version = header->version;
    e.flags = header->flags;
    const int64_t available = fileLength - start;
    const uint32_t plain = header->plainSize;

    // Tags this program wrote before it followed the published format: the size field holds the
    // whole tag, a multiple of 2048, and the audio (or the end of the file) follows right there,
    // while the syncsafe reading would end inside the tag.
    // It also holds nothing but version 2.3 frames and zeros up to that length (or, behind the
    // zeros, what is left of an earlier tag), so taking a published tag for one of these could
    // only take in zero bytes that follow it, or bytes before audio that starts at the length.
    auto legacyFits = [&](int64_t syncsafeEnd) {
        if (e.version != 3 || plain < 2048 || plain % 2048 != 0 || plain > available || int64_t(plain) <= syncsafeEnd)
            return false;
        const QByteArray after = file.readAt(start + plain, 3);
        const bool audioAfter = after.isEmpty() || startsWithSyncWord(after) || after == "TAG" || after == "ID3";
        if (!audioAfter)
            return false;
        if (syncsafeEnd < available && startsWithSyncWord(file.readAt(start + syncsafeEnd, 2)))
            return false;
        const QByteArray tag = file.readAt(start, plain);
        qsizetype pos = 10;
        while (pos + 10 <= tag.size() && tag.at(pos) != 0) {
            if (!IsFrameIdAt(tag, pos, 4))
                return false;
            const int64_t size = ReadBigEndian(tag.constData() + pos + 4, 4);
            if (size > tag.size() - pos - 10)
                return false;
            pos += 10 + size;
        }
        if (std::all_of(tag.begin() + pos, tag.end(), [](char c) { return c == 0; }))
            return true;
        // Frames of an earlier, longer tag left behind the zeros when the tag was shrunk: still
        // this program's tag when its end is where audio (or the file's end) starts by structure,
        // and nothing inside it after the frames is audio or another tag.
        return StructureStartsAt(file, start + plain) && FindStreamStart(file, start + pos, start + plain, 2) < 0;
    };

    if (header->sizeSyncsafe) {
        const int64_t total = header->length();
        if (legacyFits(total)) {
            e.length = plain;
            e.legacySize = true;
            e.trusted = true;
        } else {
            e.length = std::min(total, available);
            e.trusted = total <= available;
        }
        e.declaredLength = e.legacySize ? int64_t(plain) : total;
        return e;
    }
    if (legacyFits(10)) {
        e.length = plain;
        e.declaredLength = plain;
        e.legacySize = true;
        e.trusted = true;
        return e;
    }
    // Some writers put a plain number where the syncsafe one belongs; read what it names.
    e.length = std::min<int64_t>(10 + int64_t(plain), available);
    e.declaredLength = 10 + int64_t(plain);
    return e;
}

}  // namespace id3v2
