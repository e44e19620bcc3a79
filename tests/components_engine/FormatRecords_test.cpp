// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/program/FormatRecords.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Turns concatenated hex digit pairs into raw bytes, so each expected record can be written as its
// fields side by side in the source.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

}  // namespace

TEST(FormatRecords, WavLayoutIsLittleEndianAtFixedOffsets)
{
    WavFormatRecord r;
    r.SampleRate = 44100;
    r.Channels = 2;
    r.BitsPerSample = 16;
    // 44100 is 0xAC44, so it appears low byte first as 44 ac 00 00 in a four-byte field; channels
    // and bits take two bytes each, eight bytes in all.
    EXPECT_EQ(r.toBytes(), hex("44ac0000" "0200" "1000"));
    EXPECT_EQ(WavFormatRecord::fromBytes(r.toBytes()), r);
}

TEST(FormatRecords, Mp3LayoutPlacesEveryFieldAndZeroesPadding)
{
    Mp3FormatRecord r;
    r.ABRBitrate = 96;
    r.Bitrate = 128;
    r.Copyright = -1;
    r.ErrorProtection = 0;
    r.Mode = 5;
    r.Original = -1;
    r.SampleRate = 48000;
    r.Quality = 7;
    r.StrictISO = -1;
    r.VBRMethod = 3;
    r.VBRForceMin = -1;
    r.VBRMinBitrate = 9;
    r.VBRMaxBitrate = 18;
    r.VBRQuality = 2;
    r.WriteVBRTag = -1;
    // Each flag set to -1 shows as a two-byte ffff followed by two zero bytes, so the padding
    // after every short field must come out as zeros; the four-byte fields hold their integers low
    // byte first.
    const QByteArray expected = hex("60000000" "80000000" "ffff" "0000" "05000000" "ffff" "0000"
                                    "80bb0000" "07000000" "ffff" "0000" "03000000" "ffff" "0000"
                                    "09000000" "12000000" "02000000" "ffff" "0000");
    // Checks the literal itself, so a mistyped group cannot quietly change what toBytes is
    // compared against.
    ASSERT_EQ(expected.size(), 56);
    EXPECT_EQ(r.toBytes(), expected);
    EXPECT_EQ(Mp3FormatRecord::fromBytes(expected), r);
}

TEST(FormatRecords, WmaAndOggLayouts)
{
    WmaFormatRecord w;
    w.CodecIndex = 1;
    w.FormatIndex = 0x01020304;
    EXPECT_EQ(w.toBytes(), hex("01000000" "04030201"));
    EXPECT_EQ(WmaFormatRecord::fromBytes(w.toBytes()), w);

    OggFormatRecord o;
    o.Mode = 2;
    o.NominalBitrate = 196;
    o.Quality = 0;
    EXPECT_EQ(o.toBytes(), hex("02000000" "c4000000" "00000000"));
    EXPECT_EQ(OggFormatRecord::fromBytes(o.toBytes()), o);
}

TEST(FormatRecords, NegativeValuesSurviveTheRoundTrip)
{
    WavFormatRecord r;
    r.SampleRate = -2;
    r.Channels = -1;
    // -2 and -1 come out as two's-complement bytes; BitsPerSample, never set here, is written as
    // 0000.
    EXPECT_EQ(r.toBytes(), hex("feffffff" "ffff" "0000"));
    EXPECT_EQ(WavFormatRecord::fromBytes(r.toBytes())->SampleRate, -2);
}

TEST(FormatRecords, ShortInputIsRefused)
{
    // Each size is one byte short of its full record (8, 56, 8 and 12 bytes, as the layouts above
    // give), and every one yields an empty result instead of a record.
    EXPECT_FALSE(WavFormatRecord::fromBytes(QByteArray(7, '\0')));
    EXPECT_FALSE(Mp3FormatRecord::fromBytes(QByteArray(55, '\0')));
    EXPECT_FALSE(WmaFormatRecord::fromBytes(QByteArray(4, '\0')));
    EXPECT_FALSE(OggFormatRecord::fromBytes(QByteArray(11, '\0')));
}
