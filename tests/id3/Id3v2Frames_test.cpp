// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The walk over one tag's frames, which the engine's tag reading and the tag editor both go
// through: where it starts, what it hands over, and where it says the frames end in the file.
#include "id3/Id3v2Headers.h"
#include "id3/Id3v2Frames.h"
#include "tests/support/TagBytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using tagbytes::bigEndian;

QByteArray frame23(const QByteArray& id, const QByteArray& data)
{
    return id + bigEndian(uint32_t(data.size()), 4) + QByteArray(2, '\0') + data;
}

struct Visited {
    QByteArray id, payload;
    bool operator==(const Visited&) const = default;
};

TEST(Id3v2Frames, ATagsFramesAreWalkedFromItsBodyAsTheFileHoldsIt)
{
    const QByteArray title = frame23("TIT2", QByteArray("\0Title", 6));
    // Whole-tag unsynchronisation put a zero after each 0xFF: the frame's own bytes hold one.
    const QByteArray withFF = frame23("TPE1", QByteArray("\0\xFF\xE0", 3));
    const QByteArray withFFUnsynchronised = QByteArray("TPE1\0\0\0\x03\0\0\0\xFF\0\xE0", 14);
    // The header flag announces an extended header no writer wrote: the frames start right away.
    const QByteArray extendedOfTen = bigEndian(6, 4) + QByteArray(6, '\0');
    struct Case {
        const char* what;
        int flags;
        QByteArray body;
        std::vector<Visited> visited;
        std::optional<qsizetype> end;
        bool complete;
    } cases[] = {
        {"frames, then padding", 0, title + QByteArray(20, '\0'), {{"TIT2", title.mid(10)}}, title.size(), true},
        {"frames up to the body's end", 0, title + title, {{"TIT2", title.mid(10)}, {"TIT2", title.mid(10)}},
         2 * title.size(), true},
        {"unsynchronised: the end is where the file's bytes end", id3v2::kTagUnsynchronised,
         withFFUnsynchronised + QByteArray(8, '\0'), {{"TPE1", withFF.mid(10)}}, withFFUnsynchronised.size(), true},
        {"behind an extended header", id3v2::kTagExtendedHeader, extendedOfTen + title, {{"TIT2", title.mid(10)}},
         extendedOfTen.size() + title.size(), true},
        {"an extended header announced but not written", id3v2::kTagExtendedHeader, title, {{"TIT2", title.mid(10)}},
         title.size(), true},
        {"no frame can start", id3v2::kTagExtendedHeader, QByteArray("\x01\x02\x03\x04zz", 6), {}, std::nullopt, true},
        {"a frame that runs past the body", 0, title + title.left(15), {{"TIT2", title.mid(10)}}, title.size(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Visited> visited;
        const id3v2::FramesWalked walked =
            id3v2::WalkTagFrames(c.body, 3, c.flags, [&](const QByteArray& id, uint16_t, const QByteArray& payload) {
                visited.push_back({id, payload});
            });
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(walked.end, c.end);
        EXPECT_EQ(walked.complete, c.complete);
    }
}

}  // namespace
