// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// How a frame of ID3v2.2 or 2.4 is said in 2.3, the version this program writes: the ids of 2.2,
// its pictures, the encodings 2.3 does not have, the time stamps of 2.4, and the 2.4 frames whose
// format flags 2.3 has too (grouped, compressed, encrypted), kept as 2.3 holds them. The engine
// and the tag library read tags through it alike. Qt Core alone, and zlib to measure a compressed
// frame. No state; thread-safe.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace id3v2 {

// A version 2.4 time stamp ("yyyy-MM-ddTHH:mm:ss", cut anywhere after the year) as the frames of
// version 2.3 hold it: the year ("TYER"), "DDMM" ("TDAT") when day and month are given, "HHMM"
// ("TIME") when hour and minute are. A text that is no time stamp gives its first four
// characters as the year and nothing else.
struct Timestamp23 {
    QString year, dayMonth, hourMinute;
};
Timestamp23 SplitTimestamp(const QString& stamp);

// The version 2.3 id of a version 2.2 frame id, or an empty text when there is none.
QString MapV22FrameId(const QByteArray& id);
// A version 2.2 "PIC" body as the body of a version 2.3 "APIC" frame.
QByteArray ConvertPicToApic(const QByteArray& pic);
// An "APIC" body of version 2.4 whose description is UTF-16BE or UTF-8, re-encoded for 2.3.
QByteArray ConvertApicTextTo23(const QByteArray& apic);
// Whether a frame body read from a version 2.2 or 2.4 tag means the same in version 2.3: text in
// ISO-8859-1 or UTF-16. The values of a 2.4 text frame stay apart, between terminators, where
// readers that know 2.4 take them as the values they were.
bool BodyFits23(const QString& id, const QByteArray& body);
// The body of a text frame ("TXXX" too) of version 2.2 or 2.4 in an encoding 2.3 has: UTF-8 and
// UTF-16BE become ISO-8859-1 or UTF-16, value by value, with terminators between the values as
// before; terminators after the last one are dropped (a "TXXX" keeps the one after its
// description). Other encodings are left as they are.
QByteArray TextBodyTo23(const QString& id, const QByteArray& body);

// A version 2.4 frame whose format flags are those 2.3 has too (kFrame24KeptFlags: grouped,
// compressed, encrypted), as version 2.3 holds it: its data as it stands (unsynchronisation
// undone) behind what the flags add, in the order 2.3 gives it (decompressed size, encryption
// method, group).
struct KeptFrame {
    QByteArray body;           // the 2.3 frame's bytes
    uint16_t flags = 0;        // the 2.3 frame's flags
    QByteArray data;           // the data, still compressed or encrypted where it is
    int64_t length = -1;       // the decompressed size of a compressed frame
    std::optional<char> group; // the group it is in
};
// What is wrong with a frame that 2.3 cannot hold.
enum class NotKept {
    FlagsDamaged,          // its flags set bits the format does not define, and ask what cannot be done
    Short,                 // it holds fewer bytes than its flags put in front of its data
    SizeNotGiven,          // compressed and encrypted, with no data length indicator to give its size
    DoesNotInflate,        // compressed, no usable data length indicator, data that does not inflate
    TooLargeToMeasure,     // compressed, no usable data length indicator, inflating past what is measured
};
// What is wrong when 2.3 cannot hold the frame: one that is too short for its flags, or a
// compressed one whose decompressed size is not known (encrypted behind no data length
// indicator, or data that does not inflate behind no usable one, or inflates to more than
// `measureLeft`, what the read has left to measure); flags with bits the format does not define
// are said to be damaged, whatever they asked. The size is the data length indicator when it is
// syncsafe; otherwise what the data inflates to, counted a block at a time without being held,
// and taken from `measureLeft`.
std::variant<KeptFrame, NotKept> KeptFrameAs23(const QByteArray& payload, uint16_t flags, bool tagUnsynchronised,
                                               int64_t& measureLeft);
// What a compressed (not encrypted) kept frame holds, inflated: nothing for a frame of more than
// `limit` bytes, and for data that does not inflate to the decompressed size the frame gives.
// No more is inflated than that size and one byte, which tells data that gives more; `inflated`
// gets how much was, for the reader to count against what it inflates in all.
std::optional<QByteArray> InflatedContent(const KeptFrame& kept, int64_t limit, int64_t* inflated = nullptr);

}  // namespace id3v2
