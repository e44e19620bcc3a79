// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Files whose structure the readers once lost track of and read as silence or as less than they
// hold: big-endian WAVs and WAVs behind an ID3v2 tag, compressed WAVs with a damaged block, Ogg
// Vorbis streams whose last header page carries audio, and sources cut or rewritten in place by
// another process while a join reads them; and files whose structure says they hold no audio,
// which join as nothing with a line in the log. Each is read through the program's own wiring (engine-driver, the join
// component) and held to sox or oggdec.

#include "components/cAudioJoin.h"
#include "components/engine/shared/AudioEngine.h"
#include "tests/components_engine/peer/MeddledSource.h"
#include "tests/support/ReferenceAudio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <utility>

namespace {

QString driver() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/engine-driver"); }

class ReadersFollowTheFile : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/sox", "/usr/bin/oggenc", "/usr/bin/oggdec", "/usr/bin/python3"})
            ASSERT_TRUE(QFile::exists(QLatin1String(tool))) << tool << " is missing (tools/debian-packages.txt)";
        ASSERT_TRUE(QFile::exists(driver())) << "build engine-driver first";
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static bool sox(const QStringList& args)
    {
        QString output;
        const bool ok = refaudio::run(QStringLiteral("/usr/bin/sox"), QStringList{QStringLiteral("-V1")} + args, &output);
        EXPECT_TRUE(ok) << output.toStdString();
        return ok;
    }
    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString& file, const QByteArray& data)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
    }
    // The adding pass's length of a file, in ms; -1 when it refuses the file.
    static int64_t probedMs(const QString& file)
    {
        QString output;
        if (!refaudio::run(driver(), {QStringLiteral("probe"), file}, &output))
            return -1;
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("duration_ms=")))
                return line.mid(12).toLongLong();
        return -1;
    }
    QTemporaryDir m_dir;
};

// An ID3v2.3 tag with one title frame and some padding, as taggers put before any file.
QByteArray id3Tag()
{
    const QByteArray text = QByteArray(1, '\0') + "A title";
    const QByteArray frame = "TIT2" + QByteArray(3, '\0') + char(text.size()) + QByteArray(2, '\0') + text;
    const QByteArray body = frame + QByteArray(100, '\0');
    return "ID3" + QByteArray("\x03\x00\x00", 3) + QByteArray(2, '\0') + char(body.size() >> 7) +
           char(body.size() & 0x7F) + body;
}

TEST_F(ReadersFollowTheFile, BigEndianAndTaggedWavsJoinWithTheSamplesSoxReads)
{
    // Each shape between two plain WAVs of the same format, joined; sox joins the same files
    // (or, where it cannot read the shape, the plain file it was made from).
    struct Case {
        const char* name;
        const char* soxOptions;  // how sox writes the plain file's samples
        bool bigEndian;
        bool tagged;
        int bits;  // of the join's output
    };
    const Case cases[] = {
        {"rifx-s16", "-b 16", true, false, 16},      {"rifx-s24", "-b 24", true, false, 24},
        {"rifx-u8", "-b 8", true, false, 8},         {"rifx-f32", "-e floating-point -b 32", true, false, 24},
        {"id3-s16", "-b 16", false, true, 16},       {"id3-rifx-s24", "-b 24", true, true, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString plain = path(name + QStringLiteral("-plain.wav"));
        const QString shape = path(name + QStringLiteral(".wav"));
        const QString a = path(name + QStringLiteral("-a.wav")), b = path(name + QStringLiteral("-b.wav"));
        const QStringList options = QString::fromLatin1(c.soxOptions).split(QLatin1Char(' '));
        ASSERT_TRUE(sox(QStringList{QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                                    QStringLiteral("-c"), QStringLiteral("2")} +
                        options + QStringList{plain, QStringLiteral("synth"), QStringLiteral("0.7"), QStringLiteral("sine"),
                                              QStringLiteral("300"), QStringLiteral("sine"), QStringLiteral("520"),
                                              QStringLiteral("gain"), QStringLiteral("-2")}));
        ASSERT_TRUE(sox({QStringLiteral("-D"), plain, QStringLiteral("-b"), QString::number(c.bits), a,
                         QStringLiteral("reverse")}));
        ASSERT_TRUE(sox({QStringLiteral("-D"), plain, QStringLiteral("-b"), QString::number(c.bits), b, QStringLiteral("vol"),
                         QStringLiteral("0.5")}));
        const QString bigEndian = path(name + QStringLiteral("-be.wav"));
        ASSERT_TRUE(sox(QStringList{QStringLiteral("-D"), plain} + (c.bigEndian ? QStringList{QStringLiteral("-B")} : QStringList{}) +
                        options + QStringList{bigEndian}));
        if (c.bigEndian) {
            ASSERT_TRUE(bytes(bigEndian).startsWith("RIFX"));
        }
        ASSERT_TRUE(write(shape, (c.tagged ? id3Tag() : QByteArray()) + bytes(bigEndian)));

        const QString format = QStringLiteral("wav:22050:2:%1").arg(c.bits);
        const QString ours = path(name + QStringLiteral("-joined.wav"));
        QString output;
        ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), ours, format, a, shape, b}, &output))
            << output.toStdString();
        const QString theirs = path(name + QStringLiteral("-sox.wav"));
        ASSERT_TRUE(sox({QStringLiteral("-D"), a, c.tagged ? bigEndian : shape, b, QStringLiteral("-b"),
                         QString::number(c.bits), theirs}));
        const refaudio::Samples joined = refaudio::readWav(ours), reference = refaudio::readWav(theirs);
        ASSERT_EQ(joined.frames(), reference.frames()) << output.toStdString();
        int64_t largest = 0;
        for (size_t i = 0; i < joined.values.size(); ++i)
            largest = std::max<int64_t>(largest, std::abs(int64_t(joined.values[i]) - reference.values[i]));
        // Float samples become integers by the resampler's rounding, sox's may differ by a step.
        EXPECT_LE(largest, QByteArray(c.soxOptions).contains("floating") ? 1 : 0);
        // Adding shows the length the join holds.
        EXPECT_EQ(probedMs(shape), 700);
    }
}

// What the Ogg scripts below share: the pages of a file, and a page put together again with its
// checksum.
const char* const kOggPages = R"PY(
import struct, sys
def crc(data):
    c = 0
    for b in data:
        c ^= b << 24
        for _ in range(8):
            c = ((c << 1) ^ 0x04c11db7) if c & 0x80000000 else (c << 1)
            c &= 0xffffffff
    return c
def pages(d):
    pos, out = 0, []
    while pos < len(d):
        n = d[pos + 26]
        lacing = list(d[pos + 27:pos + 27 + n])
        body = d[pos + 27 + n:pos + 27 + n + sum(lacing)]
        out.append([bytearray(d[pos:pos + 27]), lacing, body])
        pos += 27 + n + sum(lacing)
    return out
def page(header, lacing, body):
    header[26] = len(lacing)
    header[22:26] = b"\0\0\0\0"
    p = bytearray(bytes(header) + bytes(lacing) + body)
    p[22:26] = struct.pack("<I", crc(p))
    return bytes(p)
)PY";

// Python that runs a script after the Ogg helpers, on the two files.
bool rewriteOgg(const char* script, const QString& from, const QString& to)
{
    QString output;
    const bool ok = refaudio::run(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"), QLatin1String(kOggPages) + QLatin1String(script), from, to}, &output);
    EXPECT_TRUE(ok) << output.toStdString();
    return ok;
}

// Rewrites every page after the three header packets' with a granule position of 0.
const char* const kZeroedPositions = R"PY(
ps = pages(open(sys.argv[1], "rb").read())
for header, lacing, body in ps[2:]:
    header[6:14] = struct.pack("<q", 0)
open(sys.argv[2], "wb").write(b"".join(page(*p) for p in ps))
)PY";

// Puts the first file's header pages, as a stream of its own, before the second file.
const char* const kHeaderPagesBefore = R"PY(
ps = pages(open(sys.argv[1], "rb").read())
rest = open(sys.argv[2], "rb").read()
open(sys.argv[2], "wb").write(b"".join(page(*p) for p in ps[:2]) + rest)
)PY";

TEST_F(ReadersFollowTheFile, AFileWhoseStructureSaysItHoldsNoAudioJoinsAsNothingAndTheLogSaysSo)
{
    // Each container as its writer leaves it for no samples, joined between two plain WAVs.
    const QString empty = path(QStringLiteral("empty-source.wav")), tone = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                     QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                     QStringLiteral("0.5"), QStringLiteral("sine"), QStringLiteral("300"), QStringLiteral("sine"), QStringLiteral("520")}));
    ASSERT_TRUE(sox({QStringLiteral("-D"), tone, empty, QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("0")}));
    struct Case {
        const char* name;
        QStringList soxOptions;  // how sox writes it; none: oggenc does
    };
    const Case cases[] = {
        {"empty.wav", {}},
        {"empty-rifx.wav", {QStringLiteral("-B")}},
        {"empty-ima.wav", {QStringLiteral("-e"), QStringLiteral("ima-adpcm")}},
        {"empty-gsm.wav", {QStringLiteral("-e"), QStringLiteral("gsm-full-rate"), QStringLiteral("-r"), QStringLiteral("8000"),
                           QStringLiteral("-c"), QStringLiteral("1")}},
        {"empty.flac", {}},
        {"empty.ogg", {}},
    };
    const int64_t toneFrames = refaudio::readWav(tone).frames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        if (file.endsWith(QLatin1String(".ogg")))
            ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/oggenc"), {QStringLiteral("-Q"), empty, QStringLiteral("-o"), file}));
        else
            ASSERT_TRUE(sox(QStringList{QStringLiteral("-D"), empty} + c.soxOptions + QStringList{file}));
        EXPECT_EQ(probedMs(file), 0);
        const QString joined = path(QStringLiteral("joined.wav"));
        QString log;
        ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), joined, QStringLiteral("wav:22050:2:16"), tone, file, tone},
                                  &log))
            << log.toStdString();
        EXPECT_EQ(log, QStringLiteral("The file '") + file +
                           QStringLiteral("' holds no audio: its structure says it holds none, so nothing of it is written.\n"));
        EXPECT_EQ(refaudio::readWav(joined).frames(), 2 * toneFrames);
        QFile::remove(joined);
    }

    // Files that give no audio although their structure does not say they hold none are refused
    // naming them, never joined as nothing: bytes after a FLAC file's metadata in which no frame
    // is found, with no count of samples in it; an Ogg Vorbis stream whose audio pages all lost
    // their positions to 0 (oggdec decodes its packets), also as the second link of a chain whose
    // first is an empty stream of header pages alone (as ffmpeg writes one).
    const QString ogg = path(QStringLiteral("tone.ogg")), zeroed = path(QStringLiteral("positions zeroed.ogg"));
    ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/oggenc"), {QStringLiteral("-Q"), tone, QStringLiteral("-o"), ogg}));
    ASSERT_TRUE(rewriteOgg(kZeroedPositions, ogg, zeroed));
    const QString chained = path(QStringLiteral("empty stream then positions zeroed.ogg"));
    ASSERT_TRUE(QFile::copy(zeroed, chained));
    ASSERT_TRUE(rewriteOgg(kHeaderPagesBefore, path(QStringLiteral("empty.ogg")), chained));
    QString output;
    const QString flac = path(QStringLiteral("tone.flac"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), tone, flac}));
    QByteArray damaged = bytes(flac);
    damaged[8 + 13] = char(uint8_t(damaged[8 + 13]) & 0xF0);  // STREAMINFO's count of samples: unknown
    damaged.replace(8 + 14, 4, QByteArray(4, '\0'));
    qsizetype audio = 4;
    while (!(uint8_t(damaged[audio]) & 0x80))
        audio += 4 + (uint8_t(damaged[audio + 1]) << 16 | uint8_t(damaged[audio + 2]) << 8 | uint8_t(damaged[audio + 3]));
    audio += 4 + (uint8_t(damaged[audio + 1]) << 16 | uint8_t(damaged[audio + 2]) << 8 | uint8_t(damaged[audio + 3]));
    std::mt19937 random(3);
    for (qsizetype i = audio; i < damaged.size(); ++i)
        damaged[i] = char(random() & 0x7F);  // no frame's sync code
    const QString unfollowable = path(QStringLiteral("no frames found.flac"));
    ASSERT_TRUE(write(unfollowable, damaged));
    EXPECT_EQ(probedMs(unfollowable), -1);
    for (const QString& refused : {unfollowable, zeroed, chained}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_EQ(probedMs(refused), -1);  // adding refuses what the join refuses
        const QString joined = path(QStringLiteral("joined.wav"));
        EXPECT_FALSE(refaudio::run(driver(), {QStringLiteral("join"), joined, QStringLiteral("wav:22050:2:16"), tone, refused},
                                   &output));
        EXPECT_TRUE(output.contains(QStringLiteral("'") + refused + QStringLiteral("'"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("holds no audio: its structure says"))) << output.toStdString();
        EXPECT_FALSE(QFile::exists(joined));
    }
}

// A FLAC file written to a pipe has no count of samples in its STREAMINFO (its writer could not
// go back to fill it in): its last frame says how long it is, and the probe, which adding shows,
// gives the length the join holds.
TEST_F(ReadersFollowTheFile, AFlacWithNoCountOfSamplesProbesAsLongAsItJoins)
{
    const QString tone = path(QStringLiteral("tone.wav")), flac = path(QStringLiteral("tone.flac"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                     QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                     QStringLiteral("1.5"), QStringLiteral("sine"), QStringLiteral("300")}));
    ASSERT_TRUE(sox({QStringLiteral("-D"), tone, flac}));
    QByteArray streamed = bytes(flac);
    streamed[8 + 13] = char(uint8_t(streamed[8 + 13]) & 0xF0);  // STREAMINFO's count of samples: unknown
    streamed.replace(8 + 14, 4, QByteArray(4, '\0'));
    const QString piped = path(QStringLiteral("written to a pipe.flac"));
    ASSERT_TRUE(write(piped, streamed));
    const QString joined = path(QStringLiteral("joined.wav"));
    QString log;
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), joined, QStringLiteral("wav:22050:2:16"), piped}, &log))
        << log.toStdString();
    EXPECT_EQ(refaudio::readWav(joined).frames(), refaudio::readWav(tone).frames());
    EXPECT_EQ(probedMs(piped), 1500);
}

TEST_F(ReadersFollowTheFile, ADamagedBlockOfACompressedWavCostsThatBlockOnly)
{
    // A block overwritten with random bytes, first or in the middle, or a long run of them: the
    // file joins whole, at
    // the length it states, as sox reads it whole; adding shows that length. ADPCM blocks
    // decode each on its own: every other block gives what it gives in the undamaged file. A
    // GSM frame carries the filter state into the next ones: the blocks before the damage do.
    // (sox's own ADPCM decoders round otherwise than the library's, by up to 50 steps on an
    // undamaged file, so the samples are held to the undamaged file's decode, not to sox's.)
    struct Case {
        const char* name;
        const char* encoding;
        int block;
        int blocks;  // damaged from `block` on
        bool blocksAfterHold;
    };
    const Case cases[] = {{"ima-block-30", "ima-adpcm", 30, 1, true},      {"ima-block-0", "ima-adpcm", 0, 1, true},
                          {"ms-block-30", "ms-adpcm", 30, 1, true},        {"ms-block-0", "ms-adpcm", 0, 1, true},
                          {"gsm-block-30", "gsm-full-rate", 30, 1, false}, {"ima-blocks-10-to-109", "ima-adpcm", 10, 100, true},
                          {"ms-blocks-10-to-109", "ms-adpcm", 10, 100, true}};
    // Long enough for a run of damage longer than the decoder's own patience.
    constexpr int kSeconds = 12;
    const QString plain = path(QStringLiteral("plain.wav"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                     QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), plain, QStringLiteral("synth"),
                     QString::number(kSeconds), QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("gain"),
                     QStringLiteral("-3")}));
    const int64_t stated = kSeconds * 8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString whole = path(name + QStringLiteral("-whole.wav")), coded = path(name + QStringLiteral(".wav"));
        ASSERT_TRUE(sox({QStringLiteral("-D"), plain, QStringLiteral("-e"), QLatin1String(c.encoding), whole}));
        QByteArray file = bytes(whole);
        const qsizetype data = file.indexOf("data") + 8;
        const int blockAlign = uint8_t(file[32]) | uint8_t(file[33]) << 8;
        ASSERT_GT(blockAlign, 0);
        std::mt19937 random(uint32_t(c.block + 1));
        for (int i = 0; i < c.blocks * blockAlign; ++i)
            file[data + qsizetype(c.block) * blockAlign + i] = char(random());
        ASSERT_TRUE(write(coded, file));

        QString output;
        const QString undamaged = path(name + QStringLiteral("-undamaged.wav"));
        ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("convert"), whole, undamaged, QStringLiteral("wav:8000:1:16")},
                                  &output))
            << output.toStdString();
        const QString ours = path(name + QStringLiteral("-joined.wav"));
        ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), ours, QStringLiteral("wav:8000:1:16"), plain, coded},
                                  &output))
            << output.toStdString();
        const QString theirs = path(name + QStringLiteral("-sox.wav"));
        ASSERT_TRUE(sox({QStringLiteral("-D"), coded, QStringLiteral("-b"), QStringLiteral("16"), theirs}));
        const refaudio::Samples joined = refaudio::readWav(ours), clean = refaudio::readWav(undamaged);
        // sox reads the last block whole, padding and all; the file states less in its fact chunk.
        EXPECT_GE(refaudio::readWav(theirs).frames(), stated);
        ASSERT_EQ(joined.frames(), 2 * stated);
        ASSERT_EQ(clean.frames(), stated);
        EXPECT_EQ(probedMs(coded), stated * 1000 / 8000);

        const int64_t perBlock = c.encoding == QByteArray("gsm-full-rate") ? 320
                                 : c.encoding == QByteArray("ms-adpcm")    ? (blockAlign - 7) * 2 + 2
                                                                           : (blockAlign - 4) * 2 + 1;
        const int64_t damagedFrom = c.block * perBlock, damagedTo = damagedFrom + c.blocks * perBlock;
        int64_t differing = 0;
        for (int64_t i = 0; i < stated; ++i) {
            const bool held = i < damagedFrom || (c.blocksAfterHold && i >= damagedTo);
            if (held && joined.values[size_t(stated + i)] != clean.values[size_t(i)])
                ++differing;
        }
        EXPECT_EQ(differing, 0) << "samples outside the damaged block differ from the undamaged file's";
    }
}

// Rewrites an encoder's pages as libVorbis 1.1.1 laid some files out: the first audio page's
// packets and granule position moved onto the page that ends the headers.
const char* const kOldStyleOgg = R"PY(
ps = pages(open(sys.argv[1], "rb").read())
(h1, l1, b1), (h2, l2, b2) = ps[1], ps[2]
h1[6:14] = h2[6:14]
out = [ps[0], [h1, l1 + l2, b1 + b2]]
for i, (h, l, b) in enumerate(ps[3:]):
    h[18:22] = struct.pack("<I", i + 2)
    out.append([h, l, b])
open(sys.argv[2], "wb").write(b"".join(page(*p) for p in out))
)PY";

TEST_F(ReadersFollowTheFile, AnOggWhoseHeaderPageCarriesAudioReadsAsOggdecDecodesIt)
{
    const QString tone = path(QStringLiteral("tone.wav")), encoded = path(QStringLiteral("new.ogg")),
                  old = path(QStringLiteral("old.ogg"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                     QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                     QStringLiteral("6"), QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("sine"),
                     QStringLiteral("660")}));
    ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/oggenc"), {QStringLiteral("-Q"), tone, QStringLiteral("-o"), encoded}));
    ASSERT_TRUE(rewriteOgg(kOldStyleOgg, encoded, old));
    QString output;
    const QString theirs = path(QStringLiteral("oggdec.wav")), ours = path(QStringLiteral("ours.wav"));
    ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/oggdec"), {QStringLiteral("-Q"), QStringLiteral("-o"), theirs, old}));
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("convert"), old, ours, QStringLiteral("wav:44100:2:16")}, &output))
        << output.toStdString();
    const refaudio::Samples decoded = refaudio::readWav(ours), reference = refaudio::readWav(theirs);
    ASSERT_GT(reference.frames(), 3 * 44100);
    ASSERT_EQ(decoded.frames(), reference.frames());
    int64_t largest = 0;
    for (size_t i = 0; i < decoded.values.size(); ++i)
        largest = std::max<int64_t>(largest, std::abs(int64_t(decoded.values[i]) - reference.values[i]));
    EXPECT_LE(largest, 1) << "oggdec rounds the same float samples";
    EXPECT_NEAR(double(probedMs(old)), double(reference.frames()) * 1000 / 44100, 1.0);
    // A seek lands where a straight decode puts that frame.
    const QString part = path(QStringLiteral("part.wav"));
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("convert"), old, part, QStringLiteral("wav:44100:2:16"),
                                         QStringLiteral("1"), QStringLiteral("1")},
                              &output))
        << output.toStdString();
    const refaudio::Samples second = refaudio::readWav(part);
    ASSERT_EQ(second.frames(), 44100);
    for (size_t i = 0; i < second.values.size(); ++i)
        ASSERT_EQ(second.values[i], decoded.values[i + 2 * 44100]) << "sample " << i;
}

// Two Ogg Vorbis files end to end under one serial number are one stream to libvorbisfile, which
// decodes it through while its pages' positions count the last file alone: a join holds what
// oggdec decodes, adding shows that length, and a part that starts in the second file is cut
// where a straight decode puts its frames (the library's own seek finds positions by the pages).
TEST_F(ReadersFollowTheFile, TwoOggFilesUnderOneSerialReadAsOggdecDecodesThemAndSeekIntoTheSecond)
{
    QByteArray joined;
    for (const char* frequency : {"440", "700"}) {
        const QString tone = path(QStringLiteral("tone.wav")), encoded = path(QStringLiteral("tone.ogg"));
        ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                         QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                         QStringLiteral("1.6"), QStringLiteral("sine"), QLatin1String(frequency), QStringLiteral("gain"),
                         QStringLiteral("-3")}));
        ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/oggenc"), {QStringLiteral("-Q"), QStringLiteral("-s"), QStringLiteral("7"),
                                                                     tone, QStringLiteral("-o"), encoded}));
        joined += bytes(encoded);
    }
    const QString file = path(QStringLiteral("one serial.ogg"));
    ASSERT_TRUE(write(file, joined));
    QString output;
    const QString theirs = path(QStringLiteral("oggdec.wav")), ours = path(QStringLiteral("ours.wav"));
    ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/oggdec"), {QStringLiteral("-Q"), QStringLiteral("-o"), theirs, file}));
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), ours, QStringLiteral("wav:44100:2:16"), file}, &output))
        << output.toStdString();
    const refaudio::Samples decoded = refaudio::readWav(ours), reference = refaudio::readWav(theirs);
    ASSERT_GT(reference.frames(), 2 * 70560);  // both files' audio
    ASSERT_EQ(decoded.frames(), reference.frames());
    EXPECT_EQ(decoded.values, reference.values);
    EXPECT_NEAR(double(probedMs(file)), double(reference.frames()) * 1000 / 44100, 1.0);
    // Parts of a second from 2 s (in the second file) and from 1 s, joined.
    const QString parts = path(QStringLiteral("parts.wav"));
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), parts, QStringLiteral("wav:44100:2:16"), file + QStringLiteral("@2+1"),
                                         file + QStringLiteral("@1+1")},
                              &output))
        << output.toStdString();
    const refaudio::Samples cut = refaudio::readWav(parts);
    ASSERT_EQ(cut.frames(), 2 * 44100);
    for (const auto& [part, from] : {std::pair{0, 2}, std::pair{1, 1}})
        for (int64_t i = 0; i < 44100 * 2; ++i)
            ASSERT_EQ(cut.values[size_t(part * 44100 * 2 + i)], decoded.values[size_t(from * 44100 * 2 + i)])
                << "part " << part << ", sample " << i;
}

// So are two Ogg Opus files end to end under one serial number (`cat a.opus b.opus`) to ffmpeg,
// which decodes both: a join holds that decode, adding shows its length, and a part that starts
// in the second file is cut where a straight decode puts its frames, not refused as past the end.
TEST_F(ReadersFollowTheFile, TwoOpusFilesUnderOneSerialReadAsFfmpegDecodesThemAndSeekIntoTheSecond)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/bin/ffmpeg")));
    QByteArray joined;
    for (const char* frequency : {"440", "700"}) {
        const QString tone = path(QStringLiteral("tone.wav")), encoded = path(QStringLiteral("tone.opus"));
        ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                         QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                         QStringLiteral("1.6"), QStringLiteral("sine"), QLatin1String(frequency), QStringLiteral("gain"),
                         QStringLiteral("-3")}));
        ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/ffmpeg"),
                                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-i"), tone, QStringLiteral("-c:a"), QStringLiteral("libopus"), encoded}));
        joined += bytes(encoded);
    }
    const QString file = path(QStringLiteral("one serial.opus"));
    ASSERT_TRUE(write(file, joined));
    QString output;
    const QString theirs = path(QStringLiteral("ffmpeg.wav")), ours = path(QStringLiteral("ours.wav"));
    ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/ffmpeg"),
                              {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                               QStringLiteral("-i"), file, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), theirs}));
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), ours, QStringLiteral("wav:48000:2:16"), file}, &output))
        << output.toStdString();
    const refaudio::Samples decoded = refaudio::readWav(ours), reference = refaudio::readWav(theirs);
    ASSERT_GT(reference.frames(), 2 * 76000);  // both files' audio
    ASSERT_EQ(decoded.frames(), reference.frames());
    for (size_t i = 0; i < decoded.values.size(); ++i)
        ASSERT_NEAR(decoded.values[i], reference.values[i], 1) << "sample " << i;
    EXPECT_NEAR(double(probedMs(file)), double(reference.frames()) * 1000 / 48000, 1.0);
    // Parts of a second from 2 s (in the second file) and from 1 s, joined.
    const QString parts = path(QStringLiteral("parts.wav"));
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), parts, QStringLiteral("wav:48000:2:16"), file + QStringLiteral("@2+1"),
                                         file + QStringLiteral("@1+1")},
                              &output))
        << output.toStdString();
    const refaudio::Samples cut = refaudio::readWav(parts);
    ASSERT_EQ(cut.frames(), 2 * 48000);
    for (const auto& [part, from] : {std::pair{0, 2}, std::pair{1, 1}})
        for (int64_t i = 0; i < 48000 * 2; ++i)
            ASSERT_EQ(cut.values[size_t(part * 48000 * 2 + i)], decoded.values[size_t(from * 48000 * 2 + i)])
                << "part " << part << ", sample " << i;
}

TEST_F(ReadersFollowTheFile, ASourceCutWhileAJoinRunsFailsTheJobNamingIt)
{
    // Two long Ogg items joined into an Ogg (slow enough to be caught at work); once the first
    // item's decode is under way another process cuts one of them inside a page.
    const QString tone = path(QStringLiteral("long.wav"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                     QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                     QStringLiteral("90"), QStringLiteral("pinknoise"), QStringLiteral("gain"), QStringLiteral("-12")}));
    const QString encoded = path(QStringLiteral("long.ogg"));
    ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("0"),
                                                                 tone, QStringLiteral("-o"), encoded}));
    const QByteArray whole = bytes(encoded);
    const qsizetype cut = whole.indexOf("OggS", whole.size() / 2) + 100;
    for (const int truncated : {1, 2}) {
        SCOPED_TRACE(truncated == 1 ? "the item being read" : "the next item, before its turn");
        const QString first = path(QStringLiteral("first.ogg")), second = path(QStringLiteral("second.ogg"));
        ASSERT_TRUE(write(first, whole) && write(second, whole));
        const QString victim = truncated == 1 ? first : second;
        std::unique_ptr<cAudioJoin> join = CreateAudioJoin();
        join->DestinationFormat(engine::dfOGG);
        join->AddFile(first, -1, -1);
        join->AddFile(second, -1, -1);
        join->OutputFile(path(QStringLiteral("joined.ogg")));
        QString errorText;
        bool ended = false, done = false, cutDone = false;
        QObject context;
        QObject::connect(join.get(), &cAudioJoin::Progress, &context, [&](int entry, int percent) {
            if (!cutDone && entry == 1 && percent > 0 && percent < 100) {
                cutDone = QFile::resize(victim, cut);
                ASSERT_TRUE(cutDone);
            }
        });
        QObject::connect(join.get(), &cAudioJoin::Done, &context, [&] { ended = done = true; });
        QObject::connect(join.get(), &cAudioJoin::Aborted, &context, [&] { ended = true; });
        QObject::connect(join.get(), &cAudioJoin::Error, &context, [&](long, const QString& text) {
            errorText = text;
            ended = true;
        });
        join->Join();
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(ended);
        ASSERT_TRUE(cutDone) << "the join ended before the file could be cut";
        EXPECT_FALSE(done) << "a join of a file cut while it ran reported success";
        EXPECT_TRUE(errorText.contains(victim)) << errorText.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("joined.ogg"))));
    }
}

TEST_F(ReadersFollowTheFile, ASourceRewrittenInPlaceWhileAJoinReadsItFailsTheJobNamingIt)
{
    // A join into an MP3 (whose encoder paces the read) of a PCM WAV, an MP3 or an IMA ADPCM WAV,
    // each read its own way; once the join reads it, another program writes the second half of
    // the recording of another tone over it in place. The file keeps its size; with the time of
    // its last write put back, only the time of its last change tells.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/bin/lame"))) << "lame is missing (tools/debian-packages.txt)";
    const QString tone = path(QStringLiteral("tone.wav")), other = path(QStringLiteral("other.wav"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                     QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                     QStringLiteral("40"), QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("gain"), QStringLiteral("-6")}));
    ASSERT_TRUE(sox({QStringLiteral("-D"), tone, other, QStringLiteral("pitch"), QStringLiteral("700")}));
    struct Shape {
        const char* name;
        QString program;
        QStringList options;  // before the input's name
        QStringList outputOptions;  // between the input's name and the output's
    };
    const Shape shapes[] = {
        {"pcm.wav", QStringLiteral("/usr/bin/sox"), {QStringLiteral("-D")}, {}},
        {"cbr.mp3", QStringLiteral("/usr/bin/lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128")}, {}},
        {"ima.wav", QStringLiteral("/usr/bin/sox"), {QStringLiteral("-D")}, {QStringLiteral("-e"), QStringLiteral("ima-adpcm")}},
    };
    for (const Shape& shape : shapes) {
        const QString name = QLatin1String(shape.name);
        const QString original = path(QStringLiteral("original-") + name), replacement = path(QStringLiteral("replacement-") + name);
        for (const auto& [from, to] : {std::pair{tone, original}, std::pair{other, replacement}})
            ASSERT_TRUE(refaudio::run(shape.program, shape.options + QStringList{from} + shape.outputOptions + QStringList{to}));
        const QByteArray before = bytes(original), after = bytes(replacement);
        ASSERT_EQ(before.size(), after.size()) << name.toStdString();
        const qsizetype half = before.size() / 2;
        for (const bool timeKept : {false, true}) {
            SCOPED_TRACE(name.toStdString() + (timeKept ? ", the time of its last write put back" : ""));
            const QString victim = path((timeKept ? QStringLiteral("time kept ") : QStringLiteral("rewritten ")) + name);
            const QString joined = path(QStringLiteral("joined.mp3"));
            ASSERT_TRUE(write(victim, before));
            const meddling::Run run = meddling::runChangingTheSource(
                driver(), {QStringLiteral("join"), joined, QStringLiteral("mp3:128"), victim}, victim,
                [&] { return meddling::rewriteInPlace(victim, half, after.mid(half), timeKept); });
            ASSERT_TRUE(run.caught) << "the join was not caught reading the file: " << run.output.toStdString();
            ASSERT_EQ(bytes(victim), before.left(half) + after.mid(half));
            EXPECT_FALSE(run.ok) << "a join of a file rewritten while it ran reported success";
            EXPECT_TRUE(run.output.contains(QStringLiteral("The file '%1' changed while it was read").arg(victim)))
                << run.output.toStdString();
            EXPECT_FALSE(QFile::exists(joined));
        }
        // Read again once it is complete, the rewritten file joins.
        const QString joined = path(QStringLiteral("joined.mp3"));
        QString output;
        EXPECT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), joined, QStringLiteral("mp3:128"),
                                             path(QStringLiteral("time kept ") + name)},
                                  &output))
            << output.toStdString();
        QFile::remove(joined);
    }
}

TEST_F(ReadersFollowTheFile, AFlacCutShortBeforeItsTurnIsRefusedNamingIt)
{
    // A FLAC file cut by another process before the join reached it (a download still arriving):
    // its header still counts every sample. Whatever part of it is left, the join refuses it.
    const QString tone = path(QStringLiteral("tone.wav")), whole = path(QStringLiteral("whole.flac"));
    ASSERT_TRUE(sox({QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                     QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                     QStringLiteral("20"), QStringLiteral("pinknoise"), QStringLiteral("gain"), QStringLiteral("-12")}));
    ASSERT_TRUE(sox({QStringLiteral("-D"), tone, whole}));
    const QByteArray flac = bytes(whole);
    for (const int percent : {90, 60, 40}) {
        SCOPED_TRACE(percent);
        const QString cut = path(QStringLiteral("cut-%1.flac").arg(percent));
        ASSERT_TRUE(write(cut, flac.left(flac.size() * percent / 100)));
        const QString joined = path(QStringLiteral("joined-%1.wav").arg(percent));
        QString output;
        EXPECT_FALSE(refaudio::run(driver(), {QStringLiteral("join"), joined, QStringLiteral("wav:44100:2:16"), tone, cut}, &output))
            << "a join with a cut FLAC item reported success";
        EXPECT_TRUE(output.contains(QStringLiteral("cut-%1.flac").arg(percent))) << output.toStdString();
        EXPECT_FALSE(QFile::exists(joined));
    }
    // The whole file still joins whole.
    QString output;
    const QString joined = path(QStringLiteral("joined.wav"));
    ASSERT_TRUE(refaudio::run(driver(), {QStringLiteral("join"), joined, QStringLiteral("wav:44100:2:16"), tone, whole}, &output))
        << output.toStdString();
    EXPECT_EQ(refaudio::readWav(joined).frames(), 2 * 20 * 44100);
}

}  // namespace
