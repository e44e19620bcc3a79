// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2Format.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>
#include <zlib.h>

namespace id3v2 {

namespace {

// Inflates the zlib stream `data` a block at a time: the length it inflates to, or nothing when
// it is no whole stream or gives more than `limit` bytes. What it gives goes to `out` when one
// is given; otherwise it is only counted, so that measuring holds one block, whatever the length.
// `inflated` gets how much it inflated, whole stream or not.
std::optional<int64_t> inflateStream(const QByteArray& data, int64_t limit, QByteArray* out, int64_t* inflated = nullptr)
{
    // Zero-initialising leaves zalloc, zfree and opaque null, as inflateInit expects for zlib's
    // default allocator. Empty data returns before any zlib state is made.
    z_stream z{};
    if (data.isEmpty() || inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    // One 64 KiB block is reused for every call to inflate, so measuring without `out` holds no
    // more than this block.
    std::vector<Bytef> block(64 * 1024);
    int64_t total = 0;
    int result = Z_OK;
    // The loop ends at the stream's end, at a zlib error (including Z_BUF_ERROR once truncated
    // input stops making progress), or as soon as the count passes `limit`.
    while (result == Z_OK && total <= limit) {
        z.next_out = block.data();
        z.avail_out = static_cast<uInt>(block.size());
        result = inflate(&z, Z_NO_FLUSH);
        const int64_t produced = int64_t(block.size()) - z.avail_out;
        // A block that would carry `out` past `limit` is not appended, so `out` never grows beyond
        // `limit` bytes. `total` still counts it, so the check below sees the overrun.
        if (out && total + produced <= limit)
            out->append(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(produced));
        total += produced;
    }
    inflateEnd(&z);
    if (inflated)
        *inflated = total;
    // Example: with a limit of 100, a stream that gives 150 bytes leaves total at 150. The result
    // is nothing, while `inflated` reports 150.
    if (result != Z_STREAM_END || total > limit)
        return std::nullopt;
    return total;
}

}  // namespace

std::optional<qsizetype> FirstFrameAt(const QByteArray& body, int version, int tagFlags)
{
    // Version 2.2 has no extended header, and without the flag the frames start at the body's
    // first byte.
    if (!(tagFlags & kTagExtendedHeader) || version < 3)
        return 0;
    if (const int64_t ext = ExtendedHeaderLength(body.constData(), body.size(), version); ext >= 0)
        return static_cast<qsizetype>(ext);
    // An unreadable extended header with a frame id at offset 0 is taken as a wrongly set flag, so
    // the frames are read from the start.
    if (IsFrameIdAt(body, 0, FrameIdLength(version)))
        return 0;
    return std::nullopt;
}

Frame24 ReadFrame24(const QByteArray& payload, uint16_t flags, bool tagUnsynchronised)
{
    const bool grouped = flags & kFrame24Grouped, encrypted = flags & kFrame24Encrypted;
    const bool hasLength = flags & kFrame24DataLength;
    const QByteArray plain =
        ((flags & kFrame24Unsynchronised) || tagUnsynchronised) ? RemoveUnsynchronisation(payload) : payload;
    // In 2.4 these extra bytes come before the data in a fixed order: the group byte, the
    // encryption method byte, then the four-byte data length indicator. For a grouped frame with
    // an indicator, the data starts at 5.
    const qsizetype dataAt = (grouped ? 1 : 0) + (encrypted ? 1 : 0) + (hasLength ? 4 : 0);
    Frame24 frame;
    // A payload too short for its extra bytes is incomplete, and its data is empty.
    frame.complete = plain.size() >= dataAt;
    frame.data = plain.mid(std::min(dataAt, plain.size()));
    if (!frame.complete)
        return frame;
    if (grouped)
        frame.group = plain[0];
    if (encrypted)
        frame.method = plain[grouped ? 1 : 0];
    // The data length is kept only when the indicator is present and each of its bytes has the
    // high bit clear; otherwise `dataLength` keeps its default.
    if (const char* lengthBytes = plain.constData() + dataAt - 4; hasLength && IsSyncsafe(lengthBytes))
        frame.dataLength = ReadSyncsafe(lengthBytes);
    return frame;
}

std::optional<QByteArray> FrameContent(int version, const QByteArray& payload, uint16_t flags, bool tagUnsynchronised)
{
    // Compressed or encrypted content cannot be returned raw, so it gives nothing. In 2.3 only the
    // group byte is stripped.
    if (version == 3) {
        if (flags & (kFrame23Compressed | kFrame23Encrypted))
            return std::nullopt;
        return (flags & kFrame23Grouped) ? payload.mid(1) : payload;
    }
    if (version == 4) {
        if (flags & (kFrame24Compressed | kFrame24Encrypted))
            return std::nullopt;
        return ReadFrame24(payload, flags, tagUnsynchronised).data;
    }
    // Version 2.2 frames have no flags, so the payload is the content.
    return payload;
}

// The buffer must already hold four bytes at `offset`. 0x00012345 is written as 00 01 23 45.
void PutBigEndianLong(QByteArray& buffer, int offset, uint32_t value)
{
    buffer[offset] = static_cast<char>((value >> 24) & 0xFF);
    buffer[offset + 1] = static_cast<char>((value >> 16) & 0xFF);
    buffer[offset + 2] = static_cast<char>((value >> 8) & 0xFF);
    buffer[offset + 3] = static_cast<char>(value & 0xFF);
}

// Seven bits go in each byte, keeping every high bit clear. 300 is written as 00 00 02 2C. Only 28
// bits are held.
void PutSyncsafe(QByteArray& buffer, int offset, uint32_t value)
{
    buffer[offset] = static_cast<char>((value >> 21) & 0x7F);
    buffer[offset + 1] = static_cast<char>((value >> 14) & 0x7F);
    buffer[offset + 2] = static_cast<char>((value >> 7) & 0x7F);
    buffer[offset + 3] = static_cast<char>(value & 0x7F);
}

// Maps `offset`, counted in the data after unsynchronisation is undone, back to the raw bytes.
// Each FF 00 pair counts as one byte. For raw FF 00 41, offset 1 gives 2. An offset past the data
// gives raw.size().
qsizetype UnsynchronisedOffset(const QByteArray& raw, qsizetype offset)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < raw.size(); ++i, ++out) {
        if (out == offset)
            return i;
        if (static_cast<uint8_t>(raw[i]) == 0xFF && i + 1 < raw.size() && raw[i + 1] == 0)
            ++i;
    }
    return raw.size();
}

QString DecodeText(const QByteArray& bytes, int encoding)
{
    QString s;
    switch (encoding) {
    case 1:
    case 2: {
        QByteArray b = bytes;
        if (b.size() % 2)
            b.chop(1);
        // Without a byte order mark, encoding 1 is read as little-endian and encoding 2 as
        // big-endian. A mark, when present, decides for both encodings. A trailing odd byte is
        // dropped.
        bool bigEndian = encoding == 2;
        if (b.size() >= 2) {
            const uint8_t b0 = static_cast<uint8_t>(b[0]), b1 = static_cast<uint8_t>(b[1]);
            if (b0 == 0xFF && b1 == 0xFE) {
                bigEndian = false;
                b.remove(0, 2);
            } else if (b0 == 0xFE && b1 == 0xFF) {
                bigEndian = true;
                b.remove(0, 2);
            }
        }
        s.resize(b.size() / 2);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const uint8_t hi = static_cast<uint8_t>(b[2 * i + (bigEndian ? 0 : 1)]);
            const uint8_t lo = static_cast<uint8_t>(b[2 * i + (bigEndian ? 1 : 0)]);
            s[i] = QChar(static_cast<char16_t>((hi << 8) | lo));
        }
        break;
    }
    case 3:
        s = QString::fromUtf8(bytes);
        break;
    // Encoding 0 and any value not defined here are read as Latin-1.
    default:
        s = QString::fromLatin1(bytes);
        break;
    }
    // Only trailing zeros (terminators) are dropped; a zero inside the text stays.
    while (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

std::pair<QByteArray, QByteArray> SplitAtTerminator(const QByteArray& bytes, int encoding)
{
    // A UTF-16 terminator is two zero bytes at an even offset, so the zero half of a character is
    // not taken for one. 41 00 00 00 42 00 splits into 41 00 and 42 00.
    if (encoding == 1 || encoding == 2) {
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0)
                return {bytes.left(i), bytes.mid(i + 2)};
        return {bytes, {}};
    }
    // In single-byte encodings the first zero byte ends the value. With no terminator, all bytes
    // form the first part and the rest is empty.
    const qsizetype at = bytes.indexOf('\0');
    if (at < 0)
        return {bytes, {}};
    return {bytes.left(at), bytes.mid(at + 1)};
}

QStringList TextValues(const QByteArray& text, int enc)
{
    QStringList values;
    for (QByteArray rest = text;;) {
        auto [value, after] = SplitAtTerminator(rest, enc);
        values << DecodeText(value, enc);
        // A terminator at the very end leaves `after` empty, so it adds no empty value.
        if (after.isEmpty())
            break;
        rest = after;
    }
    // Trailing empty values are dropped but one value always remains, so an empty text gives one
    // empty string.
    while (values.size() > 1 && values.last().isEmpty())
        values.removeLast();
    return values;
}

int EncodingFor(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return 1;
    // Encoding 0 (Latin-1) when every character fits in a byte, else encoding 1. These are the
    // only two encodings version 2.3 defines.
    return 0;
}

QByteArray EncodeText(const QString& text, int encoding)
{
    // Every encoding but 1 is written as Latin-1.
    if (encoding != 1)
        return text.toLatin1();
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    // UTF-16 little-endian after the byte order mark, with no terminator. "é" becomes FF FE E9 00.
    out += "\xFF\xFE";
    for (QChar c : text) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

QByteArray Terminator(int encoding)
{
    return encoding == 1 || encoding == 2 ? QByteArray(2, '\0') : QByteArray(1, '\0');
}

bool IsTextFrame(const QString& id)
{
    // TXXX starts with T but carries a description before its value, so it is not read as a plain
    // text frame. WXXX is likewise excluded below.
    return id.startsWith(QLatin1Char('T')) && id != QLatin1String("TXXX");
}

bool IsUrlFrame(const QString& id)
{
    return id.startsWith(QLatin1Char('W')) && id != QLatin1String("WXXX");
}

Timestamp23 SplitTimestamp(const QString& stamp)
{
    // Several values are held joined by "/": the first is the recording time.
    const QString first = stamp.section(QLatin1Char('/'), 0, 0).trimmed();
    // Year, then optionally month, day, hour and minute, each needing the one before it. Seconds
    // are matched but not kept.
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{4})(?:-([0-9]{2})(?:-([0-9]{2})(?:T([0-9]{2})(?::([0-9]{2})(?::[0-9]{2})?)?)?)?)?$"));
    const QRegularExpressionMatch m = re.match(first);
    Timestamp23 out;
    if (!m.hasMatch()) {
        // A first value that is not such a timestamp keeps the first four characters of the whole
        // stamp as the year.
        out.year = stamp.left(4);
        return out;
    }
    out.year = m.captured(1);
    // Version 2.3 holds the day and month as DDMM and the time as HHMM. A month without a day, or
    // an hour without a minute, is dropped.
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
    // An id with no four-character counterpart gives an empty string.
    return map.value(id);
}

QByteArray ConvertPicToApic(const QByteArray& pic)
{
    if (pic.size() < 5)
        return {};
    // A PIC body is the encoding byte, a three-character image format, the picture type, the
    // description and the data. APIC puts a zero-terminated MIME type where the format stands.
    const QByteArray format = pic.mid(1, 3).toUpper();
    QByteArray mime;
    if (format == "JPG")
        mime = "image/jpeg";
    else if (format == "-->")
        mime = "-->";
    else
        mime = "image/" + pic.mid(1, 3).toLower();
    return pic.left(1) + mime + '\0' + pic.mid(4);
}

QByteArray ConvertApicTextTo23(const QByteArray& apic)
{
    if (apic.isEmpty())
        return apic;
    const int enc = static_cast<uint8_t>(apic[0]);
    if (enc != 2 && enc != 3)
        return apic;
    // The MIME type is always Latin-1 with a single zero after it, whatever the frame's encoding.
    const auto [mime, afterMime] = SplitAtTerminator(apic.mid(1), 0);
    // Nothing after the MIME type means there is no picture type, and the result is empty.
    if (afterMime.isEmpty())
        return {};
    const char pictureType = afterMime[0];
    const auto [desc, data] = SplitAtTerminator(afterMime.mid(1), enc);
    const QString text = DecodeText(desc, enc);
    const int out = EncodingFor(text);
    // Only the description is re-encoded, into an encoding 2.3 defines. The picture data follows
    // unchanged.
    return QByteArray(1, char(out)) + mime + '\0' + pictureType + EncodeText(text, out) + Terminator(out) + data;
}

bool BodyFits23(const QString& id, const QByteArray& p)
{
    // URL frames and PCNT have no encoding byte, so any body of theirs fits. For other frames the
    // first byte is the encoding, and only 0 and 1 fit 2.3.
    if (IsUrlFrame(id) || id == QLatin1String("PCNT") || p.isEmpty())
        return true;
    return static_cast<uint8_t>(p[0]) <= 1;
}

QByteArray TextBodyTo23(const QString& id, const QByteArray& p)
{
    const int enc = p.isEmpty() ? 0 : static_cast<uint8_t>(p[0]);
    if (enc != 2 && enc != 3)
        return p;
    QStringList values = TextValues(p.mid(1), enc);
    // TXXX keeps a value after its description, even an empty one, so both parts are written.
    if (id == QLatin1String("TXXX") && values.size() < 2)
        values << QString();
    // One encoding byte serves every value, so it is chosen over all of them together.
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
    // A given data length indicator is taken without inflating. Encrypted data cannot be inflated
    // to measure it.
    if (frame.dataLength)
        return int64_t(*frame.dataLength);
    if (encrypted)
        return NotKept::SizeNotGiven;
    // `measureLeft` is a budget shared by the calls that pass it, cut by whatever is inflated,
    // whether or not the stream turns out whole. The cap keeps the size within the four bytes 2.3
    // stores it in.
    const int64_t limit = std::min<int64_t>(measureLeft, 0xFFFFFFFF);
    int64_t inflated = 0;
    const std::optional<int64_t> length = inflateStream(frame.data, limit, nullptr, &inflated);
    measureLeft -= inflated;
    if (length)
        return *length;
    // Inflating past the limit means the frame is too large to measure; stopping short of it means
    // the stream is broken.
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
    // Version 2.3 puts the extra bytes in the reverse order of 2.4: the decompressed size as a
    // plain big-endian number, then the encryption method, then the group. `kept.data` stays
    // compressed.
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
    kept.flags = static_cast<uint16_t>(StatusFlags23(flags) | (compressed ? kFrame23Compressed : 0) |
                                       (encrypted ? kFrame23Encrypted : 0) | (grouped ? kFrame23Grouped : 0));
    return kept;
}

}  // namespace

std::variant<KeptFrame, NotKept> KeptFrameAs23(const QByteArray& payload, uint16_t flags, bool tagUnsynchronised,
                                               int64_t& measureLeft)
{
    std::variant<KeptFrame, NotKept> kept = KeptFrameFrom(ReadFrame24(payload, flags, tagUnsynchronised), flags, measureLeft);
    // What flags the format does not define asked for says nothing of the frame: the flags are.
    if (std::holds_alternative<NotKept>(kept) && (flags & ~kFrame24DefinedFlags))
        return NotKept::FlagsDamaged;
    return kept;
}

std::optional<QByteArray> InflatedContent(const KeptFrame& kept, int64_t limit)
{
    // Only compressed, unencrypted frames are inflated. A declared length above `limit` is refused
    // before any inflating.
    if (!(kept.flags & kFrame23Compressed) || (kept.flags & kFrame23Encrypted) || kept.length > limit)
        return std::nullopt;
    QByteArray content;
    // Inflating with the declared length as the limit rejects a stream longer than declared; the
    // check below rejects one that is shorter.
    const std::optional<int64_t> length = inflateStream(kept.data, kept.length, &content);
    if (!length || *length != kept.length)
        return std::nullopt;
    return content;
}

QString GenreText(uint8_t code, const QString& name)
{
    // (17, "Rock") gives "(17)Rock". Code 255 gives the name alone.
    return code == 255 ? name : QLatin1Char('(') + QString::number(code) + QLatin1Char(')') + name;
}

std::optional<GenreReference> ReadGenreReference(const QString& text)
{
    // The first "(" and the first ")" anywhere in the text are used, so "Top (40)" refers to 40
    // with nothing after it. A ")" before the "(" makes no reference.
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    bool ok = false;
    int code = -1;
    // The number may have blanks around it inside the parentheses; it must be from 0 to 255.
    if (open >= 0 && close > open)
        code = text.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    if (!ok || code < 0 || code > 255)
        return std::nullopt;
    return GenreReference{static_cast<uint8_t>(code), text.mid(close + 1)};
}

std::optional<int> BareGenreNumber(const QString& text)
{
    bool bare = false;
    const int code = text.toInt(&bare);
    // The first character must be a digit, so a sign or a leading blank makes the text no bare
    // number. The empty check comes before at(0) is read.
    if (!bare || text.isEmpty() || !text.at(0).isDigit())
        return std::nullopt;
    return code;
}

}  // namespace id3v2
