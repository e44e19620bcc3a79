// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2To23.h"

#include "id3/Id3v2Headers.h"
#include "id3/Id3v2Inflate.h"
#include "id3/Id3v2Text.h"

#include <QHash>
#include <QRegularExpression>

namespace id3v2 {

Timestamp23 SplitTimestamp(const QString& stamp)
{
    // Several values are held joined by "/": the first is the recording time.
    const QString first = stamp.section(QLatin1Char('/'), 0, 0).trimmed();
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{4})(?:-([0-9]{2})(?:-([0-9]{2})(?:T([0-9]{2})(?::([0-9]{2})(?::[0-9]{2})?)?)?)?)?$"));
    const QRegularExpressionMatch m = re.match(first);
    Timestamp23 out;
    if (!m.hasMatch()) {
        // A stamp that does not match keeps only the first four characters of the whole untrimmed
        // stamp as the year.
        out.year = stamp.left(4);
        return out;
    }
    out.year = m.captured(1);
    // The regex nests its groups, so a day is captured only together with a month, and a minute
    // only together with an hour.
    if (m.hasCaptured(3))
        out.dayMonth = m.captured(3) + m.captured(2);
    if (m.hasCaptured(5))
        out.hourMinute = m.captured(4) + m.captured(5);
    return out;
}

QString MapV22FrameId(const QByteArray& id)
{
    static const QHash<QByteArray, QString> map = {
        {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
        {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"},
        {"POP", "POPM"}, {"REV", "RVRB"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
        {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"},
        {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"},
        {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"},
        {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
        {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"},
        {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"},
        {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"},
        {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"},
        {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"},
    };
    // A 2.2 id not in the table maps to an empty string.
    return map.value(id);
}

QByteArray ConvertPicToApic(const QByteArray& pic)
{
    // A PIC body starts with its encoding byte and a 3-character format; fewer than 5 bytes cannot
    // hold those plus a picture type.
    if (pic.size() < 5)
        return {};
    const QByteArray format = pic.mid(1, 3).toUpper();
    QByteArray mime;
    if (format == "JPG")
        mime = "image/jpeg";
    else if (format == "-->")
        mime = "-->";
    else
        mime = "image/" + pic.mid(1, 3).toLower();
    // The APIC layout is the encoding, then the MIME type ending in NUL, then the PIC bytes from
    // offset 4 (picture type, description, data) unchanged.
    return pic.left(1) + mime + '\0' + pic.mid(4);
}

QByteArray ConvertApicTextTo23(const QByteArray& apic)
{
    if (apic.isEmpty())
        return apic;
    const int enc = static_cast<uint8_t>(apic[0]);
    // 2.3 knows only encodings 0 and 1, so only 2 and 3 need rewriting.
    if (enc != 2 && enc != 3)
        return apic;
    // The MIME type is always Latin-1, so it is split on a single zero byte.
    const auto [mime, afterMime] = SplitAtTerminator(apic.mid(1), 0);
    if (afterMime.isEmpty())
        return {};
    const char pictureType = afterMime[0];
    const auto [desc, data] = SplitAtTerminator(afterMime.mid(1), enc);
    const QString text = DecodeText(desc, enc);
    const int out = EncodingFor(text);
    // The description is re-encoded in 0 or 1 as its characters need; the picture data after its
    // terminator is kept byte for byte.
    return QByteArray(1, char(out)) + mime + '\0' + pictureType + EncodeText(text, out) + Terminator(out) + data;
}

bool BodyFits23(const QString& id, const QByteArray& p)
{
    // URL frames and PCNT carry no encoding byte, and an empty body has none to check.
    if (IsUrlFrame(id) || id == QLatin1String("PCNT") || p.isEmpty())
        return true;
    return static_cast<uint8_t>(p[0]) <= 1;
}

QByteArray TextBodyTo23(const QString& id, const QByteArray& p)
{
    const int enc = p.isEmpty() ? 0 : static_cast<uint8_t>(p[0]);
    if (enc != 2 && enc != 3)
        return p;
    // Each value is decoded on its own and re-encoded together with the others.
    QStringList values = TextValues(p.mid(1), enc);
    if (id == QLatin1String("TXXX") && values.size() < 2)
        values << QString();
    // One encoding serves all values. If any character is above U+00FF, every value is written as
    // UTF-16, each with its own byte-order mark from EncodeText.
    const int out = EncodingFor(values.join(QString()));
    QByteArray body(1, char(out));
    for (qsizetype i = 0; i < values.size(); ++i)
        body += (i > 0 ? Terminator(out) : QByteArray()) + EncodeText(values[i], out);
    return body;
}

namespace {

// The decompressed size of a compressed frame, from its data length indicator or else from
// what its data inflates to, or what is wrong when neither gives it.
std::variant<int64_t, NotKept> DecompressedSize(const Frame24& frame, bool encrypted, int64_t& measureLeft)
{
    // A data length indicator is taken as it stands, without inflating.
    if (frame.dataLength)
        return int64_t(*frame.dataLength);
    if (encrypted)
        return NotKept::SizeNotGiven;
    // measureLeft is a budget shared across calls. Capping at 0xFFFFFFFF keeps the result within
    // the 4-byte size field of 2.3.
    const int64_t limit = std::min<int64_t>(measureLeft, 0xFFFFFFFF);
    int64_t inflated = 0;
    const std::optional<int64_t> length = InflateStream(frame.data, limit, nullptr, &inflated);
    // The budget is charged with what was inflated even when the stream fails.
    measureLeft -= inflated;
    if (length)
        return *length;
    // Going past the limit means the stream stopped at limit + 1 bytes; any other failure means it
    // is no whole stream.
    return inflated > limit ? NotKept::TooLargeToMeasure : NotKept::DoesNotInflate;
}

std::variant<KeptFrame, NotKept> KeptFrameFrom(const Frame24& frame, uint16_t flags, int64_t& measureLeft)
{
    if (!frame.complete)
        return NotKept::Short;
    const bool grouped = flags & kFrame24Grouped, compressed = flags & kFrame24Compressed;
    const bool encrypted = flags & kFrame24Encrypted;
    KeptFrame kept;
    kept.data = frame.data;
    QByteArray head;
    // The 2.3 order in front of the data is the 4-byte decompressed size, the encryption method,
    // and then the group byte. The data itself stays compressed or encrypted.
    if (compressed) {
        const std::variant<int64_t, NotKept> size = DecompressedSize(frame, encrypted, measureLeft);
        if (const NotKept* why = std::get_if<NotKept>(&size))
            return *why;
        kept.length = std::get<int64_t>(size);
        head = QByteArray(4, '\0');
        PutBigEndianLong(head, 0, static_cast<uint32_t>(kept.length));
    }
    if (encrypted)
        head += frame.method;
    if (grouped) {
        head += frame.group;
        kept.group = frame.group;
    }
    kept.body = head + kept.data;
    // Example: 2.4 flags 0x2048 (a status bit, grouped, compressed) give 0x4000 | 0x0080 | 0x0020
    // = 0x40A0.
    kept.flags = static_cast<uint16_t>(StatusFlags23(flags) | (compressed ? kFrame23Compressed : 0) |
                                       (encrypted ? kFrame23Encrypted : 0) | (grouped ? kFrame23Grouped : 0));
    return kept;
}

}  // namespace

std::variant<KeptFrame, NotKept> KeptFrameAs23(const QByteArray& payload, uint16_t flags, bool tagUnsynchronised,
                                               int64_t& measureLeft)
{
    // measureLeft passes through, so that every frame kept from one tag draws on the same
    // measuring budget.
    std::variant<KeptFrame, NotKept> kept = KeptFrameFrom(ReadFrame24(payload, flags, tagUnsynchronised), flags, measureLeft);
    // What flags the format does not define asked for says nothing of the frame: the flags are.
    if (std::holds_alternative<NotKept>(kept) && (flags & ~kFrame24DefinedFlags))
        return NotKept::FlagsDamaged;
    return kept;
}

std::optional<QByteArray> InflatedContent(const KeptFrame& kept, int64_t limit, int64_t* inflated)
{
    if (inflated)
        *inflated = 0;
    // A stated length above limit is refused before anything is inflated.
    if (!(kept.flags & kFrame23Compressed) || (kept.flags & kFrame23Encrypted) || kept.length > limit)
        return std::nullopt;
    QByteArray content;
    // InflateStream refuses more than kept.length bytes, and the check after it refuses fewer. For
    // example, a stated 100 that inflates to 90 gives nothing.
    const std::optional<int64_t> length = InflateStream(kept.data, kept.length, &content, inflated);
    if (!length || *length != kept.length)
        return std::nullopt;
    return content;
}

}  // namespace id3v2
