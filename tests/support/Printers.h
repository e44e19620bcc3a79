// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// How a failed expectation shows the toolkit's text types: as the text they hold, quoted, with
// line ends and other control characters written out, instead of GoogleTest's dump of their
// bytes. GoogleTest finds these by argument-dependent lookup (the toolkit's types live in the
// global namespace), for the types themselves and for every container of them (QStringList,
// QList<QByteArray>, std::optional<QString> ...). Include this header rather than writing
// another printer in a test.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <ostream>

namespace printers {

// One character below 0x20, the quote, the backslash or DEL as C writes it in a string.
inline void writeEscaped(unsigned code, std::ostream* os)
{
    switch (code) {
    case '\n': *os << "\\n"; return;
    case '\r': *os << "\\r"; return;
    case '\t': *os << "\\t"; return;
    case '"': *os << "\\\""; return;
    case '\\': *os << "\\\\"; return;
    default: break;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, code > 0xff ? "\\u%04X" : "\\x%02X", code);
    *os << hex;
}

inline bool needsEscape(unsigned code) { return code < 0x20 || code == '"' || code == '\\' || code == 0x7f; }

}  // namespace printers

// Text as UTF-8; a lone surrogate (how an items list keeps a byte of a name that is not UTF-8)
// as \uDCxx.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            *os << QString(text.mid(i, 2)).toUtf8().constData();
            ++i;
        } else if (c.isSurrogate() || printers::needsEscape(c.unicode())) {
            printers::writeEscaped(c.unicode(), os);
        } else {
            *os << QString(c).toUtf8().constData();
        }
    }
    *os << '"';
}

// Bytes as ASCII where they are printable, every other byte as \xNN, so that an encoding shows.
// Bytes of a whole file are shown by their first few hundred and their count.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    constexpr qsizetype kShown = 256;
    *os << '"';
    for (const char b : bytes.left(kShown)) {
        const auto code = static_cast<unsigned char>(b);
        if (printers::needsEscape(code) || code >= 0x80)
            printers::writeEscaped(code, os);
        else
            *os << b;
    }
    *os << '"';
    if (bytes.size() > kShown)
        *os << "... (" << bytes.size() << " bytes)";
}
