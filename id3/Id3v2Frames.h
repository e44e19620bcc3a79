// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// Reading the frames of an ID3v2 tag: the walk over a tag's body and the value texts of the
// frames a reader shows. The tag editor's tag class and the engine's reading of an MP3's tags
// both go through here, so that a file's tags read the same in the tag editor, the items grid
// and every output. Qt Core alone. No state; thread-safe.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace id3v2 {

// The most of a frame's value a reader takes: a compressed frame holding more is not inflated for
// it, whatever it states or inflates to.
constexpr int64_t kShownContentLimit = 1 << 20;

// One frame as the walk finds it: its id, its flags (none in 2.2) and its bytes after the header,
// still as the frame's format flags leave them.
using FrameVisitor = std::function<void(const QByteArray& id, uint16_t flags, const QByteArray& payload)>;

// How a walk over one tag's frames ended.
struct FramesWalked {
    // Where the frames end (at the padding, at bytes that are no frame id, or at the body's end),
    // as an offset in the body as it was handed to the walk; nothing when no frame can start in
    // it (FirstFrameAt), and then no frame was visited.
    std::optional<qsizetype> end;
    // False at a frame that runs past the end of the body: frames after it were not read.
    bool complete = true;
};

// Walks the frames of a tag of `version` whose header has `tagFlags`, in `body`: its bytes after
// the header as the file holds them, footer left out. Unsynchronisation of the whole body is
// undone and the extended header passed over first; then each frame goes to `visit`, in order.
FramesWalked WalkTagFrames(const QByteArray& body, int version, int tagFlags, const FrameVisitor& visit);

// The language of the comments and lyrics this program writes (00 'n' 't').
QString OurLanguage();

// The value text of a frame's content (format flags undone) under its 2.3 id in upper case: text
// frames their text, the values of 2.4 joined by "/"; "TXXX"/"WXXX" description, NUL, text;
// "COMM"/"USLT" the 3-letter language, description, NUL, text; URL frames their link; "PCNT" the
// counter in decimal; others their bytes as Latin-1 without zeros.
QString DecodeValue(const QString& id, const QByteArray& content);

// Whether a "COMM" value as DecodeValue gives it is a plain comment: one without a description.
// Comments with one (a player's normalisation data, a disc id, ...) are other programs' data.
bool IsPlainComment(const QString& value);
// The text of a plain comment's value, as the tag editor and the items grid show it: what
// follows its language and empty description, up to a terminator inside it (a comment holds one
// text; what a writer left behind its terminator is none).
QString PlainCommentText(const QString& value);

}  // namespace id3v2
