// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "foundation/NativeNames.h"

#include <QString>

#include <algorithm>

// Control characters (a NUL, a tab, a line break) in text from outside are met in one of three
// ways, by where the text goes:
// - a name or value the program writes (a file name, an item name, a tag from a disc look-up):
//   BlankControlCharacters makes each a blank, since a NUL would end a name the system is given;
// - a text shown (a refusal, a log line, a drive's name): WriteOutControlCharacters writes each
//   out, so the sentence stays one line and still says what the name holds;
// - a value read that is stored only when it is clean text of its field (an old tag record's
//   values taken into a newer tag): HoldsControlCharacters refuses it.
// A file named in a sentence is the second case: fileText.
// Header-only, for the engine's readers as for the components and windows.

inline bool isControlCharacter(QChar c) { return c.category() == QChar::Other_Control; }

// Each control character becomes a blank.
inline QString BlankControlCharacters(QString text)
{
    for (QChar& c : text)
        if (isControlCharacter(c))
            c = QLatin1Char(' ');
    return text;
}

// The text with every control character written out ("\n", "\r", "\t", else "\x" and two hex
// digits), so that a name holding a line break shows on one line.
inline QString WriteOutControlCharacters(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (!isControlCharacter(c))
            shown += c;
        else if (c == QLatin1Char('\n'))
            shown += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QLatin1String("\\t");
        else
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return shown;
}

// Whether the text holds a control character.
inline bool HoldsControlCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

// A file's name as a sentence (a refusal, a log line) gives it: its control characters written
// out, and a byte no text can hold shown as U+FFFD (ShownPath), so that a name holding a line
// break leaves the sentence on one line. Every reader and writer of the engine names its file so.
inline QString fileText(const QString& path) { return WriteOutControlCharacters(ShownPath(path)); }
