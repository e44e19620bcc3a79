// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/Id3Comment.h"

#include "components/engine/PositionedFile.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace engine {

namespace {

// Tags in a row at the start that are looked at; more than a few is damage.
constexpr int kMaxTags = 16;

uint32_t be(const char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

bool isSyncsafe(const char* p)
{
    return std::none_of(p, p + 4, [](char c) { return static_cast<uint8_t>(c) & 0x80; });
}

uint32_t syncsafe(const char* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 7) | (static_cast<uint8_t>(p[i]) & 0x7F);
    return v;
}

QByteArray undoUnsynchronisation(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out += in[i];
        if (static_cast<uint8_t>(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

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
        body = undoUnsynchronisation(body);
    const int headerLength = version == 2 ? 6 : 10;
    const int idLength = version == 2 ? 3 : 4;
    auto idAt = [&](qsizetype at) {
        return at + idLength <= body.size() && std::all_of(body.begin() + at, body.begin() + at + idLength, isIdByte);
    };
    // Where a frame may end: at another frame, at the padding or at the end of the tag.
    auto frameEndsAt = [&](qsizetype at) { return at == body.size() || (at < body.size() && (body[at] == 0 || idAt(at))); };

    qsizetype pos = 0;
    if ((flags & 0x40) && version >= 3 && body.size() >= 4) {
        const int64_t ext = version == 3 ? int64_t(be(body.constData(), 4)) + 4 : int64_t(syncsafe(body.constData()));
        if (ext >= (version == 3 ? 10 : 6) && ext <= body.size())
            pos = qsizetype(ext);
        else if (!idAt(0))
            return std::nullopt;
        // Otherwise the flag was set without a header: the frames start at once.
    }
    while (pos + headerLength <= body.size() && idAt(pos)) {
        const QByteArray id = body.mid(pos, idLength);
        const char* sizeBytes = body.constData() + pos + idLength;
        int64_t size = version == 2 ? be(sizeBytes, 3) : be(sizeBytes, 4);
        const int64_t remaining = body.size() - pos - headerLength;
        if (version == 4 && isSyncsafe(sizeBytes)) {
            // Some writers put plain numbers here; take the reading that lands on a frame.
            auto lands = [&](int64_t n) { return n <= remaining && frameEndsAt(pos + headerLength + qsizetype(n)); };
            const int64_t plain = size;
            size = syncsafe(sizeBytes);
            if (!lands(size) && lands(plain))
                size = plain;
        }
        if (size > remaining)
            return std::nullopt;
        const int frameFlags = version == 2 ? 0 : int(be(sizeBytes + 4, 2));
        QByteArray payload = body.mid(pos + headerLength, qsizetype(size));
        pos += headerLength + qsizetype(size);
        if (id != "COMM" && id != "COM")
            continue;
        if (version == 3) {
            if (frameFlags & 0x00C0)
                continue;  // compressed or encrypted
            if (frameFlags & 0x0020)
                payload.remove(0, 1);  // the group
        } else if (version == 4) {
            if (frameFlags & 0x000C)
                continue;
            if (frameFlags & 0x0040)
                payload.remove(0, 1);
            if (frameFlags & 0x0001)
                payload.remove(0, std::min<qsizetype>(4, payload.size()));
            if ((frameFlags & 0x0002) || (flags & 0x80))
                payload = undoUnsynchronisation(payload);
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
    for (int n = 0; n < kMaxTags; ++n) {
        char h[10];
        if (file.readAt(at, h, 10) != 10 || memcmp(h, "ID3", 3) != 0 || !isSyncsafe(h + 6))
            return {};
        const int version = static_cast<uint8_t>(h[3]);
        const int flags = static_cast<uint8_t>(h[5]);
        const int64_t length = syncsafe(h + 6);
        if (version >= 2 && version <= 4) {
            const QByteArray body = file.readAt(at + 10, std::min(length, fileSize - at - 10));
            if (std::optional<QString> text = commentInTag(body, version, flags))
                return *text;
        }
        at += 10 + length + (version == 4 && (flags & 0x10) ? 10 : 0);
    }
    return {};
}

}  // namespace engine
