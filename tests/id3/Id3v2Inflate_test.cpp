// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The inflation of compressed 2.4 frames costs what they state, one byte past at most, whatever
// their data holds: a reader's count of what it inflated is then what its work was.
#include "id3/Id3v2Inflate.h"
#include "id3/Id3v2To23.h"
#include "tests/support/TagBytes.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace {

using tagbytes::syncsafe;

// zlib's stream of `data`, as a compressed 2.4 frame holds it.
QByteArray deflated(const QByteArray& data) { return qCompress(data, 9).mid(4); }

const QByteArray kText = QByteArray(200 * 1024, 'a');

TEST(Id3v2Inflate, StopsOneBytePastTheLimit)
{
    const struct {
        const char* name;
        QByteArray data;
        int64_t limit;
        std::optional<int64_t> length;  // what the stream gives, when within the limit
        int64_t inflated;               // what was inflated
    } cases[] = {
        {"a limit of 0", deflated(kText), 0, std::nullopt, 1},
        {"a limit of 10", deflated(kText), 10, std::nullopt, 11},
        {"a limit one short", deflated(kText), kText.size() - 1, std::nullopt, kText.size()},
        {"a limit of exactly the length", deflated(kText), kText.size(), kText.size(), kText.size()},
        {"a limit far past the length", deflated(kText), 1 << 30, kText.size(), kText.size()},
        {"a stream cut short", deflated(kText).left(40), 1 << 30, std::nullopt, -1},
        {"no stream", QByteArray("not zlib at all"), 1 << 30, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool held : {false, true}) {
            QByteArray out;
            int64_t inflated = -2;
            const std::optional<int64_t> length = id3v2::InflateStream(c.data, c.limit, held ? &out : nullptr, &inflated);
            EXPECT_EQ(length, c.length);
            if (c.inflated >= 0)
                EXPECT_EQ(inflated, c.inflated);
            else
                EXPECT_TRUE(inflated > 0 && inflated < kText.size()) << inflated;
            if (held && length)
                EXPECT_EQ(out, kText);
            EXPECT_LE(out.size(), std::max<int64_t>(c.limit, 0));
        }
    }
}

// A compressed frame whose data length indicator states less than its data inflates to: its value
// is nothing, and taking it inflated no more than the stated size and one byte.
TEST(Id3v2Inflate, AFrameCostsWhatItStatesToTake)
{
    constexpr uint16_t kCompressedWithLength = 0x0009;
    const struct {
        const char* name;
        uint32_t stated;
        bool read;
    } cases[] = {
        {"stating 0", 0, false},
        {"stating 100", 100, false},
        {"stating its length", uint32_t(kText.size()), true},
        {"stating more than its length", uint32_t(kText.size() + 100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t measureLeft = 1 << 20;
        const auto kept = id3v2::KeptFrameAs23(syncsafe(c.stated) + deflated(kText), kCompressedWithLength, false, measureLeft);
        ASSERT_TRUE(std::holds_alternative<id3v2::KeptFrame>(kept));
        EXPECT_EQ(measureLeft, 1 << 20) << "a stated size is not measured";
        int64_t inflated = -1;
        const std::optional<QByteArray> content =
            id3v2::InflatedContent(std::get<id3v2::KeptFrame>(kept), int64_t(1) << 30, &inflated);
        EXPECT_EQ(content.has_value(), c.read);
        if (content)
            EXPECT_EQ(*content, kText);
        EXPECT_LE(inflated, std::min<int64_t>(int64_t(c.stated) + 1, kText.size()));
        EXPECT_GT(inflated, 0);
    }
}

}  // namespace
