// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2Frames.h"

#include "id3/Id3v2Headers.h"
#include "id3/Id3v2Text.h"

#include <algorithm>

namespace id3v2 {

namespace {

const QChar kNul(0);

// What may stand in a frame id for the reader: letters of either case (some taggers write ids
// in lower case) and digits. Anything else, such as the first bytes of an MPEG frame behind a
// tag whose size is too large, is no frame: the frames end there.
bool isReadableIdByte(char c)
{
    return IsFrameIdByte(c) || (c >= 'a' && c <= 'z');
}

// Whether what may follow a frame starts at `at`: the end of the data, another frame's id or
// the padding.
bool frameStartsAt(const QByteArray& data, qsizetype at, int idLength)
{
    if (at >= data.size())
        return at == data.size();
    return IsFrameIdAt(data, at, idLength) || (at + idLength <= data.size() && data.mid(at, idLength).count('\0') == idLength);
}

// Walks the frames in `data` (whole-tag unsynchronisation undone) from `pos`, and leaves `pos`
// where they end; false at a frame that runs past the end of the data.
bool walkFrames(const QByteArray& data, int version, qsizetype& pos, const FrameVisitor& visit)
{
    const int headerLength = FrameHeaderLength(version);
    const int idLength = FrameIdLength(version);
    while (pos + headerLength <= data.size()) {
        const QByteArray idBytes = data.mid(pos, idLength);
        if (idBytes.count('\0') == idLength)
            break;  // padding
        if (!std::all_of(idBytes.begin(), idBytes.end(), isReadableIdByte))
            break;  // not a frame: the frames end here
        const qsizetype contentAt = pos + headerLength;
        const FrameHeader header = ReadFrameHeader(data.constData() + pos, version, [&](int64_t size) {
            return frameStartsAt(data, static_cast<qsizetype>(contentAt + size), idLength);
        });
        if (header.size > data.size() - contentAt) {
            // What looks like a frame but runs past the tag cannot be read, let alone kept;
            // anything else here is stray bytes after the last frame.
            if (IsFrameIdAt(data, pos, idLength))
                return false;
            break;
        }
        pos = contentAt + static_cast<qsizetype>(header.size);
        visit(idBytes, header.flags, data.mid(contentAt, static_cast<qsizetype>(header.size)));
    }
    return true;
}

}  // namespace

FramesWalked WalkTagFrames(const QByteArray& body, int version, int tagFlags, const FrameVisitor& visit)
{
    const bool unsynchronised = BodyUnsynchronised(version, tagFlags);
    const QByteArray data = unsynchronised ? RemoveUnsynchronisation(body) : body;
    FramesWalked walked;
    const std::optional<qsizetype> first = FirstFrameAt(data, version, tagFlags);
    if (!first)
        return walked;
    qsizetype pos = *first;
    walked.complete = walkFrames(data, version, pos, visit);
    walked.end = unsynchronised ? UnsynchronisedOffset(body, pos) : pos;
    return walked;
}

QString OurLanguage()
{
    return QString(kNul) + QStringLiteral("nt");
}

bool IsPlainComment(const QString& value)
{
    return value.size() > 3 && value.at(3) == kNul;
}

QString PlainCommentText(const QString& value)
{
    return value.mid(4).section(kNul, 0, 0);
}

QString DecodeValue(const QString& id, const QByteArray& p)
{
    if (IsTextFrame(id)) {
        if (p.isEmpty())
            return {};
        const int enc = static_cast<uint8_t>(p[0]);
        return TextValues(p.mid(1), enc > 3 ? 0 : enc).join(QLatin1Char('/'));
    }
    if (id == QLatin1String("TXXX") || id == QLatin1String("WXXX")) {
        if (p.isEmpty())
            return QString(kNul);
        const int enc = static_cast<uint8_t>(p[0]) > 3 ? 0 : static_cast<uint8_t>(p[0]);
        const auto [desc, rest] = SplitAtTerminator(p.mid(1), enc);
        const QString value = id == QLatin1String("WXXX") ? QString::fromLatin1(SplitAtTerminator(rest, 0).first)
                                                         : DecodeText(rest, enc);
        return DecodeText(desc, enc) + kNul + value;
    }
    if (IsUrlFrame(id))
        return QString::fromLatin1(SplitAtTerminator(p, 0).first);
    if (id == QLatin1String("COMM") || id == QLatin1String("USLT")) {
        if (p.size() < 4)
            return OurLanguage() + kNul;
        const int enc = static_cast<uint8_t>(p[0]) > 3 ? 0 : static_cast<uint8_t>(p[0]);
        const auto [desc, rest] = SplitAtTerminator(p.mid(4), enc);
        return QString::fromLatin1(p.mid(1, 3)) + DecodeText(desc, enc) + kNul + DecodeText(rest, enc);
    }
    if (id == QLatin1String("PCNT")) {
        quint64 n = 0;
        for (qsizetype i = 0; i < p.size() && i < 8; ++i)
            n = (n << 8) | static_cast<uint8_t>(p[i]);
        return QString::number(n);
    }
    QString s = QString::fromLatin1(p);
    s.remove(kNul);
    return s;
}

}  // namespace id3v2
