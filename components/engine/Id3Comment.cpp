// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/Id3Comment.h"

#include "components/engine/PositionedFile.h"
#include "foundation/Id3v2Format.h"

#include <QByteArray>

#include <optional>

namespace engine {

namespace {

bool isWide(int encoding) { return encoding == 1 || encoding == 2; }

bool isByteOrderMark(const QByteArray& b)
{
    return b.size() == 2 && ((uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xFE) || (uint8_t(b[0]) == 0xFE && uint8_t(b[1]) == 0xFF));
}

// The text of a comment body (encoding, language, description, text) that has no description;
// a description of nothing but a byte-order mark, or of nothing at all, is none.
std::optional<QString> plainCommentText(const QByteArray& body)
{
    if (body.size() < 4)
        return std::nullopt;
    const int encoding = static_cast<uint8_t>(body[0]);
    if (encoding > 3)
        return std::nullopt;
    const auto [description, rest] = id3v2::SplitAtTerminator(body.mid(4), encoding);
    if (!description.isEmpty() && !(isWide(encoding) && isByteOrderMark(description)))
        return std::nullopt;
    return id3v2::DecodeText(id3v2::SplitAtTerminator(rest, encoding).first, encoding).trimmed();
}

// The plain comment among the frames of one tag's body (after its header).
std::optional<QString> commentInTag(QByteArray body, int version, int flags)
{
    if (id3v2::Compressed22(version, flags))
        return std::nullopt;
    if (id3v2::BodyUnsynchronised(version, flags))
        body = id3v2::RemoveUnsynchronisation(body);
    const int headerLength = id3v2::FrameHeaderLength(version);
    const int idLength = id3v2::FrameIdLength(version);
    auto idAt = [&](qsizetype at) { return id3v2::IsFrameIdAt(body, at, idLength); };
    // Where a frame may end: at another frame, at the padding or at the end of the tag.
    auto frameEndsAt = [&](qsizetype at) { return at == body.size() || (at < body.size() && (body[at] == 0 || idAt(at))); };

    const std::optional<qsizetype> first = id3v2::FirstFrameAt(body, version, flags);
    if (!first)
        return std::nullopt;
    qsizetype pos = *first;
    while (pos + headerLength <= body.size() && idAt(pos)) {
        const QByteArray id = body.mid(pos, idLength);
        const int64_t remaining = body.size() - pos - headerLength;
        const id3v2::FrameHeader header = id3v2::ReadFrameHeader(body.constData() + pos, version, [&](int64_t n) {
            return n <= remaining && frameEndsAt(pos + headerLength + qsizetype(n));
        });
        if (header.size > remaining)
            return std::nullopt;
        const QByteArray payload = body.mid(pos + headerLength, qsizetype(header.size));
        pos += headerLength + qsizetype(header.size);
        if (id != "COMM" && id != "COM")
            continue;
        const std::optional<QByteArray> content =
            id3v2::FrameContent(version, payload, header.flags, (flags & id3v2::kTagUnsynchronised) != 0);
        if (!content)
            continue;  // compressed or encrypted
        if (std::optional<QString> text = plainCommentText(*content))
            return text;
    }
    return std::nullopt;
}

}  // namespace

QString id3v2PlainComment(const PositionedFile& file)
{
    const int64_t fileSize = file.size();
    int64_t at = 0;
    for (int n = 0; n < id3v2::kMaxLeadingTags; ++n) {
        char h[10];
        if (file.readAt(at, h, 10) != 10)
            return {};
        const std::optional<id3v2::TagHeader> header = id3v2::ReadTagHeader(h);
        if (!header || !header->sizeSyncsafe)
            return {};
        if (header->version >= 2 && header->version <= 4) {
            const QByteArray body = file.readAt(at + 10, std::min<int64_t>(header->size, fileSize - at - 10));
            if (std::optional<QString> text = commentInTag(body, header->version, header->flags))
                return *text;
        }
        at += header->length();
    }
    return {};
}

}  // namespace engine
