// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2Text.h"

namespace id3v2 {

// Trailing zero characters are dropped in every encoding.
QString DecodeText(const QByteArray& bytes, int encoding)
{
    QString s;
    switch (encoding) {
    case 1:
    case 2: {
        QByteArray b = bytes;
        // An odd trailing byte of UTF-16 is dropped because it cannot form a code unit.
        if (b.size() % 2)
            b.chop(1);
        // A byte-order mark overrides what the encoding number says. Without one, encoding 1 is
        // read little-endian.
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
            // Little-endian 41 00 gives hi = 0 and lo = 0x41, which is 'A'.
            const uint8_t hi = static_cast<uint8_t>(b[2 * i + (bigEndian ? 0 : 1)]);
            const uint8_t lo = static_cast<uint8_t>(b[2 * i + (bigEndian ? 1 : 0)]);
            s[i] = QChar(static_cast<char16_t>((hi << 8) | lo));
        }
        break;
    }
    case 3:
        s = QString::fromUtf8(bytes);
        break;
    default:
        s = QString::fromLatin1(bytes);
        break;
    }
    while (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

std::pair<QByteArray, QByteArray> SplitAtTerminator(const QByteArray& bytes, int encoding)
{
    if (encoding == 1 || encoding == 2) {
        // Only even offsets are tested, so a zero byte that ends one character and starts the next
        // is not taken for a terminator. For example, 41 00 00 42 does not split, but 41 00 00 00
        // 42 00 splits at 2.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0)
                return {bytes.left(i), bytes.mid(i + 2)};
        return {bytes, {}};
    }
    const qsizetype at = bytes.indexOf('\0');
    if (at < 0)
        return {bytes, {}};
    return {bytes.left(at), bytes.mid(at + 1)};
}

QStringList TextValues(const QByteArray& text, int enc)
{
    QStringList values;
    // The loop stops when nothing follows a terminator, so a single trailing terminator adds no
    // value. Empty input yields one empty string.
    for (QByteArray rest = text;;) {
        auto [value, after] = SplitAtTerminator(rest, enc);
        values << DecodeText(value, enc);
        if (after.isEmpty())
            break;
        rest = after;
    }
    // At least one value is kept. For example, Latin-1 "a\0\0" gives "a" and "", and then only
    // "a".
    while (values.size() > 1 && values.last().isEmpty())
        values.removeLast();
    return values;
}

int EncodingFor(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return 1;
    return 0;
}

QByteArray EncodeText(const QString& text, int encoding)
{
    // Every encoding except 1 is written as Latin-1, including 2 and 3.
    if (encoding != 1)
        return text.toLatin1();
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    // The mark FF FE followed by low-byte-first units is read back by DecodeText as little-endian.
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
    // TXXX and WXXX are excluded because they hold a description before their text or link.
    return id.startsWith(QLatin1Char('T')) && id != QLatin1String("TXXX");
}

bool IsUrlFrame(const QString& id)
{
    return id.startsWith(QLatin1Char('W')) && id != QLatin1String("WXXX");
}

}  // namespace id3v2
