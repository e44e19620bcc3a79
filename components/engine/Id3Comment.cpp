// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/Id3Comment.h"

#include "components/engine/PositionedFile.h"
#include "foundation/Id3v2Header.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace engine {

namespace {

bool isWide(int encoding) { return encoding == 1 || encoding == 2; }

// The text up to the first terminator of its encoding, and what follows it.
std::pair<QByteArray, QByteArray> splitAtTerminator(const QByteArray& bytes, int encoding)
{
    if (isWide(encoding)) {
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0)
                return {bytes.left(i), bytes.mid(i + 2)};
        return {bytes, {}};
    }
    const qsizetype at = bytes.indexOf('\0');
    return at < 0 ? std::pair{bytes, QByteArray()} : std::pair{bytes.left(at), bytes.mid(at + 1)};
}

bool isByteOrderMark(const QByteArray& b)
{
    return b.size() == 2 && ((uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xFE) || (uint8_t(b[0]) == 0xFE && uint8_t(b[1]) == 0xFF));
}

// UTF-16 "with byte-order mark" that has none is read little-endian, as other taggers read it.
QString decode(QByteArray bytes, int encoding)
{
    if (encoding == 0)
        return QString::fromLatin1(bytes);
    if (encoding == 3)
        return QString::fromUtf8(bytes);
    if (bytes.size() % 2)
        bytes.chop(1);
    bool bigEndian = encoding == 2;
    if (bytes.size() >= 2 && isByteOrderMark(bytes.left(2))) {
        bigEndian = uint8_t(bytes[0]) == 0xFE;
        bytes.remove(0, 2);
    }
    QString s(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const uint8_t a = uint8_t(bytes[2 * i]), b = uint8_t(bytes[2 * i + 1]);
        s[i] = QChar(char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return s;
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
    const auto [description, rest] = splitAtTerminator(body.mid(4), encoding);
    if (!description.isEmpty() && !(isWide(encoding) && isByteOrderMark(description)))
        return std::nullopt;
    return decode(splitAtTerminator(rest, encoding).first, encoding).trimmed();
}

bool isIdByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The plain comment among the frames of one tag's body (after its header).
std::optional<QString> commentInTag(QByteArray body, int version, int flags)
{
    if (version == 2 && (flags & 0x40))
        return std::nullopt;  // compressed 2.2 tags have no defined method
    if ((flags & 0x80) && version < 4)
        body = id3v2::RemoveUnsynchronisation(body);
    const int headerLength = id3v2::FrameHeaderLength(version);
    const int idLength = id3v2::FrameIdLength(version);
    auto idAt = [&](qsizetype at) {
        return at + idLength <= body.size() && std::all_of(body.begin() + at, body.begin() + at + idLength, isIdByte);
    };
    // Where a frame may end: at another frame, at the padding or at the end of the tag.
    auto frameEndsAt = [&](qsizetype at) { return at == body.size() || (at < body.size() && (body[at] == 0 || idAt(at))); };

    qsizetype pos = 0;
    if ((flags & 0x40) && version >= 3 && body.size() >= 4) {
        if (const int64_t ext = id3v2::ExtendedHeaderLength(body.constData(), body.size(), version); ext >= 0)
            pos = qsizetype(ext);
        else if (!idAt(0))
            return std::nullopt;
        // Otherwise the flag was set without a header: the frames start at once.
    }
    while (pos + headerLength <= body.size() && idAt(pos)) {
        const QByteArray id = body.mid(pos, idLength);
        const int64_t remaining = body.size() - pos - headerLength;
        const id3v2::FrameHeader header = id3v2::ReadFrameHeader(body.constData() + pos, version, [&](int64_t n) {
            return n <= remaining && frameEndsAt(pos + headerLength + qsizetype(n));
        });
        if (header.size > remaining)
            return std::nullopt;
        QByteArray payload = body.mid(pos + headerLength, qsizetype(header.size));
        pos += headerLength + qsizetype(header.size);
        if (id != "COMM" && id != "COM")
            continue;
        if (version == 3) {
            if (header.flags & 0x00C0)
                continue;  // compressed or encrypted
            if (header.flags & 0x0020)
                payload.remove(0, 1);  // the group
        } else if (version == 4) {
            std::optional<QByteArray> content = id3v2::FrameContent24(payload, header.flags, (flags & 0x80) != 0);
            if (!content)
                continue;
            payload = *content;
        }
        if (std::optional<QString> text = plainCommentText(payload))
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
