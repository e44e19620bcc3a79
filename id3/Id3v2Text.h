// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The texts of ID3v2 frames: the four encodings of the format, read and written, the
// terminators between a frame's texts, and which frames hold texts or links. Qt Core alone. No
// state; thread-safe.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace id3v2 {

// Text encodings of the format: 0 ISO-8859-1, 1 UTF-16 with byte-order mark, 2 UTF-16BE, 3 UTF-8.
// UTF-16 "with byte-order mark" that has none is read little-endian, as other taggers read it.
QString DecodeText(const QByteArray& bytes, int encoding);
// Splits at the first terminator of the encoding (1 zero byte, or 2 on an even offset).
// Without a terminator the whole input is the first part and the rest is empty.
std::pair<QByteArray, QByteArray> SplitAtTerminator(const QByteArray& bytes, int encoding);
// The values of a text, each decoded on its own (in UTF-16 each has its own byte-order mark),
// without the empty ones after the last.
QStringList TextValues(const QByteArray& text, int encoding);
// Encoding 0 when every character fits ISO-8859-1, else 1 (UTF-16 with byte-order mark).
int EncodingFor(const QString& text);
QByteArray EncodeText(const QString& text, int encoding);
QByteArray Terminator(int encoding);

// Text frames ("T..." but "TXXX") hold their text; URL frames ("W..." but "WXXX") a link.
bool IsTextFrame(const QString& id);
bool IsUrlFrame(const QString& id);

}  // namespace id3v2
