// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The walk over the ID3v2 tags in a row at a file's start, which the MP3 tags reader and the
// MPEG stream, WAV and FLAC readers all go through.
#include "id3/Id3v2LeadingTags.h"
#include "tests/support/TagBytes.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

using tagbytes::chars;
using tagbytes::syncsafe;

// A tag header of `version` and `revision` whose size field states `size`; the body is zeros.
QByteArray tag(int version, uint32_t size, char flags = 0, int revision = 0)
{
    return "ID3" + chars({char(version), char(revision), flags}) + syncsafe(size) + QByteArray(qsizetype(size), '\0');
}

QByteArray withFooter(int size)
{
    const QByteArray header = tag(4, uint32_t(size), char(id3v2::kTagFooter));
    return header + "3DI" + header.mid(3, 7);
}

const QByteArray kAudio = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0');

struct Walk {
    std::vector<int64_t> tagsAt;
    int64_t end = 0;
    int reads = 0;
};

Walk walk(const QByteArray& file, int most = id3v2::kMaxLeadingTags)
{
    Walk w;
    const id3v2::LeadingTags found = id3v2::ReadLeadingTags(
        [&](int64_t offset, int64_t length) {
            ++w.reads;
            return offset >= file.size() ? QByteArray() : file.mid(qsizetype(offset), qsizetype(length));
        },
        most);
    for (const id3v2::LeadingTag& t : found.tags)
        w.tagsAt.push_back(t.at);
    w.end = found.end;
    return w;
}

TEST(Id3v2LeadingTags, TagsInARowAreFoundEachWhereTheOneBeforeEnds)
{
    QByteArray notSyncsafe = tag(3, 20);
    notSyncsafe[9] = char(0x80);
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<int64_t> tagsAt;
        int64_t end;
    } cases[] = {
        {"no tag", kAudio, {}, 0},
        {"an empty file", {}, {}, 0},
        {"one tag", tag(3, 20) + kAudio, {0}, 30},
        {"two tags", tag(3, 20) + tag(4, 100) + kAudio, {0, 30}, 140},
        {"a 2.4 footer counts in", withFooter(50) + tag(3, 0) + kAudio, {0, 70}, 80},
        {"a 2.2 tag", tag(2, 6) + kAudio, {0}, 16},
        {"a size past the file's end", tag(3, 20).left(20), {0}, 30},
        {"a header cut short", tag(3, 20).left(8), {}, 0},
        {"a size that is not syncsafe", notSyncsafe + kAudio, {}, 0},
        {"one that is not syncsafe after a good one", tag(3, 20) + notSyncsafe + kAudio, {0}, 30},
        // Tags the walk cannot read are passed over to the tags behind; what they stand in front
        // of starts at the first of them.
        {"version 5 between two", tag(3, 20) + tag(5, 40) + tag(3, 0) + kAudio, {0, 30, 80}, 30},
        {"revision 0xFF first", tag(3, 20, 0, 0xFF) + tag(3, 0) + kAudio, {0, 30}, 0},
        {"version 1", tag(1, 0) + kAudio, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Walk w = walk(c.file);
        EXPECT_EQ(w.tagsAt, c.tagsAt);
        EXPECT_EQ(w.end, c.end);
    }
}

TEST(Id3v2LeadingTags, TheWalkEndsAfterItsBoundWhateverFollows)
{
    // A hostile file holds millions of empty tags: the walk reads a header per tag up to its
    // bound, not all of them.
    const QByteArray emptyTags = tag(3, 0).repeated(100'000) + kAudio;
    const Walk w = walk(emptyTags);
    ASSERT_EQ(w.tagsAt.size(), size_t(id3v2::kMaxLeadingTags));
    EXPECT_EQ(w.tagsAt.back(), 10 * (id3v2::kMaxLeadingTags - 1));
    EXPECT_EQ(w.end, 10 * id3v2::kMaxLeadingTags);
    EXPECT_EQ(w.reads, id3v2::kMaxLeadingTags);

    const Walk first = walk(tag(3, 20) + tag(3, 20) + kAudio, 1);
    EXPECT_EQ(first.tagsAt, std::vector<int64_t>{0});
    EXPECT_EQ(first.end, 30);
    EXPECT_EQ(first.reads, 1);
}

}  // namespace
