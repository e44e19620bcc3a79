// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/components_engine/EngineFixtures.h"

#include "components/engine/codecs/CodecReaders.h"
#include "components/engine/program/WavWriter.h"
#include "tests/components/WavFixtures.h"
#include "tests/support/WavBytes.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <cmath>
#include <cstring>

using namespace engine;
using namespace fixtures;

namespace {

class WavEngine : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// A file refused alike by the probe and a full open: the open's reason, which the probe gives
// word for word.
QString refusedAlike(const QString& file)
{
    SourceInfo info;
    QString probeError, openError;
    EXPECT_FALSE(probeAudioSource(file, &info, &probeError)) << info.durationMs;
    EXPECT_FALSE(AudioReader::open(file, &openError));
    EXPECT_EQ(probeError, openError);
    return openError;
}

// A file the probe accepts; where it refuses, its reason.
void probeOrFail(const QString& file, SourceInfo& probed)
{
    QString error;
    ASSERT_TRUE(probeAudioSource(file, &probed, &error)) << error.toStdString();
}

struct FormatCase {
    PcmFormat format;
    int64_t frames;
};

}  // namespace

TEST_F(WavEngine, PcmRoundTripIsExactForEveryWidth)
{
    const FormatCase cases[] = {
        {{22050, 1, 8}, 22051},  // odd byte count: the data chunk needs its pad byte
        {{44100, 2, 16}, 44100},
        {{48000, 2, 24}, 9999},
        {{96000, 1, 32}, 5000},
        {{8000, 6, 16}, 801},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format.bitsPerSample);
        const QString file = path(QStringLiteral("rt-%1-%2.wav").arg(c.format.bitsPerSample).arg(c.format.channels));
        const auto pcm = makeSignal(c.format, c.frames);
        writeWav(file, c.format, pcm);

        auto reader = openOrFail(file);
        ASSERT_TRUE(reader);
        const SourceInfo& info = reader->info();
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.totalFrames, c.frames);
        EXPECT_EQ(info.durationMs, c.frames * 1000 / c.format.sampleRate);
        EXPECT_TRUE(info.isPlainPcmWav);
        EXPECT_EQ(readAll(*reader, c.format), pcm);

        // The copy-without-decoding fields point at exactly the sample bytes.
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        ASSERT_TRUE(raw.seek(info.pcmDataOffset));
        const QByteArray bytes = raw.read(info.pcmDataBytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), pcm);
        EXPECT_EQ(raw.size() % 2, 0);

        // A common reader agrees on format and samples.
        QString error;
        auto peer = openCodecReader(file, &error);
        ASSERT_TRUE(peer) << error.toStdString();
        EXPECT_EQ(peer->info().totalFrames, c.frames);
        EXPECT_EQ(readAll(*peer, c.format), pcm);
    }
}

TEST_F(WavEngine, SeeksLandOnTheExactFrame)
{
    const PcmFormat f{44100, 2, 16};
    const auto pcm = makeSignal(f, 30000);
    const QString file = path(QStringLiteral("seek.wav"));
    writeWav(file, f, pcm);
    auto reader = openOrFail(file);
    ASSERT_TRUE(reader);
    const int bpf = f.bytesPerFrame();
    std::vector<uint8_t> buf(size_t(1000 * bpf));
    QString error;
    for (int64_t frame : {int64_t(12345), int64_t(0), int64_t(29999), int64_t(777), int64_t(30000)}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(reader->seekToFrame(frame, &error));
        const int64_t n = reader->read(buf.data(), 1000, &error);
        ASSERT_EQ(n, std::min<int64_t>(1000, 30000 - frame));
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + n * bpf, pcm.begin() + frame * bpf));
    }
}

TEST_F(WavEngine, ConvertsWidthAndChannelsExactly)
{
    // 8-bit mono to 16-bit stereo: each sample widened and put on both sides unchanged.
    const PcmFormat mono8{22050, 1, 8};
    const auto pcm = makeSignal(mono8, 1000);
    const QString file = path(QStringLiteral("m8.wav"));
    writeWav(file, mono8, pcm);
    const PcmFormat stereo16{22050, 2, 16};
    const auto out = decodeAll(file, stereo16);
    ASSERT_EQ(out.size(), 1000u * 4);
    const auto* s = reinterpret_cast<const int16_t*>(out.data());
    for (int i = 0; i < 1000; ++i) {
        const int16_t expected = int16_t((int(pcm[size_t(i)]) - 128) * 256);
        ASSERT_EQ(s[2 * i], expected) << i;
        ASSERT_EQ(s[2 * i + 1], expected) << i;
    }

    // 24-bit to 16-bit keeps the top two bytes; 16-bit to 24-bit appends a zero byte.
    const PcmFormat s24{48000, 2, 24};
    const auto pcm24 = makeSignal(s24, 500);
    const QString file24 = path(QStringLiteral("s24.wav"));
    writeWav(file24, s24, pcm24);
    const auto out16 = decodeAll(file24, PcmFormat{48000, 2, 16});
    ASSERT_EQ(out16.size(), 500u * 4);
    for (size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(out16[2 * i], pcm24[3 * i + 1]) << i;
        ASSERT_EQ(out16[2 * i + 1], pcm24[3 * i + 2]) << i;
    }
    const auto back24 = decodeAll(file24, s24);
    EXPECT_EQ(back24, pcm24);

    // Widths a PCM buffer cannot hold are refused, not delivered in a wrong layout.
    QString error;
    for (const QString& file : {file24, path(QStringLiteral("m8.wav"))}) {
        auto reader = openOrFail(file);
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->setOutputFormat(PcmFormat{48000, 2, 12}, &error));
        EXPECT_FALSE(reader->setOutputFormat(PcmFormat{48000, 0, 16}, &error));
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
    }
    auto compressed = openCodecReader(file24, &error);
    ASSERT_TRUE(compressed);
    EXPECT_FALSE(compressed->setOutputFormat(PcmFormat{48000, 2, 20}, &error));
}

TEST_F(WavEngine, ResamplingGivesTheScaledLength)
{
    const PcmFormat src{22050, 2, 16};
    const QString file = path(QStringLiteral("r.wav"));
    writeWav(file, src, makeSignal(src, 22050 * 3 + 17));
    for (int rate : {44100, 48000, 8000}) {
        SCOPED_TRACE(rate);
        const PcmFormat out{rate, 2, 16};
        const auto pcm = decodeAll(file, out);
        const double expected = double(22050 * 3 + 17) * rate / 22050;
        EXPECT_NEAR(double(pcm.size() / 4), expected, 2.0);
    }
}

TEST_F(WavEngine, InfoTagsAreWrittenAndReadBack)
{
    AudioTags tags;
    tags.title = QStringLiteral("Größe & Maß");
    tags.artist = QStringLiteral("Artist");
    tags.album = QStringLiteral("An album");
    tags.year = QStringLiteral("2010");
    tags.comment = QStringLiteral("odd");  // odd length: its sub-chunk is padded
    tags.genre = QStringLiteral("Rock");
    tags.track = QStringLiteral("7");
    const PcmFormat f{44100, 2, 16};
    const auto pcm = makeSignal(f, 4410);
    const QString file = path(QStringLiteral("tags.wav"));
    writeWav(file, f, pcm, tags);

    auto reader = openOrFail(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->info().tags, tags);
    EXPECT_EQ(readAll(*reader, f), pcm);

    QString error;
    auto peer = openCodecReader(file, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    EXPECT_EQ(peer->info().tags, tags);
}

TEST_F(WavEngine, LargeOutputsBecomeRf64)
{
    setRf64ThresholdForTesting(1000);
    const PcmFormat f{44100, 2, 16};
    const auto pcm = makeSignal(f, 3000);
    const QString file = path(QStringLiteral("big.wav"));
    writeWav(file, f, pcm);
    setRf64ThresholdForTesting(0xFFFFFFFFLL);

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray head = raw.read(20);
    EXPECT_TRUE(head.startsWith("RF64"));
    EXPECT_EQ(head.mid(4, 4), QByteArray("\xff\xff\xff\xff", 4));
    EXPECT_EQ(head.mid(12, 8), QByteArray("ds64\x1c\0\0\0", 8));

    auto reader = openOrFail(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->info().totalFrames, 3000);
    EXPECT_EQ(readAll(*reader, f), pcm);
    QString error;
    auto peer = openCodecReader(file, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    EXPECT_EQ(readAll(*peer, f), pcm);
}

TEST_F(WavEngine, BadInputsAreRefusedWithTheFileName)
{
    const PcmFormat f{44100, 2, 16};
    const QString good = path(QStringLiteral("good.wav"));
    writeWav(good, f, makeSignal(f, 10000));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray whole = goodFile.readAll();

    struct Bad {
        const char* name;
        QByteArray content;
        bool create;
    };
    const Bad cases[] = {
        {"missing.wav", {}, false},
        {"empty.wav", {}, true},
        {"text.wav", "This is a text file, not audio.\nSecond line.\n", true},
        {"cut-in-data.wav", whole.left(whole.size() / 2), true},
        {"cut-in-header.wav", whole.left(30), true},
        {"no-data-chunk.wav", whole.left(44 - 8), true},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        if (c.create) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        QString error;
        EXPECT_FALSE(AudioReader::open(file, &error));
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
        // The probe refuses it with the same words.
        SourceInfo info;
        QString probeError;
        EXPECT_FALSE(probeAudioSource(file, &info, &probeError));
        EXPECT_EQ(probeError, error);
    }
    const QString folder = path(QStringLiteral("folder.wav"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error, probeError;
    SourceInfo info;
    EXPECT_FALSE(AudioReader::open(folder, &error));
    EXPECT_FALSE(probeAudioSource(folder, &info, &probeError));
    EXPECT_EQ(probeError, error);
    EXPECT_TRUE(error.contains(QStringLiteral("folder"))) << error.toStdString();
}

TEST_F(WavEngine, AProbeSeesWhatAFullOpenSees)
{
    // The probe reads the chunk list from the file's first block and whatever lies beyond it
    // by position; a full open hands its descriptor on to the reader. Both must report the
    // same, wherever the chunks sit.
    AudioTags small;
    small.title = QStringLiteral("Title");
    small.comment = QStringLiteral("odd");
    AudioTags large = small;
    large.comment = QString(6000, QLatin1Char('c'));  // the tag chunk reaches past the first block
    struct Case {
        const char* name;
        PcmFormat format;
        int64_t frames;
        AudioTags tags;
        int64_t rf64Threshold;
    } const cases[] = {
        {"u8-mono.wav", {22050, 1, 8}, 22051, {}, 0xFFFFFFFFLL},
        {"s16-tagged.wav", {44100, 2, 16}, 4410, small, 0xFFFFFFFFLL},
        {"s24-long-tag.wav", {48000, 2, 24}, 4801, large, 0xFFFFFFFFLL},
        {"rf64.wav", {44100, 2, 16}, 3000, small, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        setRf64ThresholdForTesting(c.rf64Threshold);
        writeWav(file, c.format, makeSignal(c.format, c.frames), c.tags);
        setRf64ThresholdForTesting(0xFFFFFFFFLL);
        auto full = openOrFail(file);
        ASSERT_TRUE(full);
        SourceInfo probe;
        QString error;
        ASSERT_TRUE(probeAudioSource(file, &probe, &error)) << error.toStdString();
        const SourceInfo& want = full->info();
        EXPECT_EQ(probe.format, c.format);
        EXPECT_EQ(probe.format, want.format);
        EXPECT_EQ(probe.totalFrames, c.frames);
        EXPECT_EQ(probe.totalFrames, want.totalFrames);
        EXPECT_EQ(probe.durationMs, want.durationMs);
        EXPECT_EQ(probe.codecName, want.codecName);
        EXPECT_EQ(probe.bitrate, want.bitrate);
        EXPECT_EQ(probe.isPlainPcmWav, want.isPlainPcmWav);
        EXPECT_EQ(probe.pcmDataOffset, want.pcmDataOffset);
        EXPECT_EQ(probe.pcmDataBytes, want.pcmDataBytes);
        EXPECT_EQ(probe.tags, c.tags);
        EXPECT_EQ(probe.tags, want.tags);
        // The reader reads from the descriptor the chunk list came from.
        EXPECT_EQ(readAll(*full, c.format), makeSignal(c.format, c.frames));
    }
}

TEST_F(WavEngine, WriterRefusesUnwritablePlacesAndBadFormats)
{
    QString error;
    const QString nowhere = path(QStringLiteral("no/such/folder/out.wav"));
    EXPECT_FALSE(AudioWriter::create(wavSpec({44100, 2, 16}), nowhere, {}, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(nowhere))) << error.toStdString();

    const QString file = path(QStringLiteral("bad.wav"));
    for (const PcmFormat& f : {PcmFormat{44100, 2, 12}, PcmFormat{0, 2, 16}, PcmFormat{44100, 0, 16}}) {
        error.clear();
        EXPECT_FALSE(AudioWriter::create(wavSpec(f), file, {}, &error));
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
    }
    OutputSpec ape;
    ape.destinationFormat = dfAPE;
    EXPECT_FALSE(AudioWriter::create(ape, file, {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("APE"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(WavEngine, AWrongBlockAlignmentIsReadByChannelsAndBits)
{
    // Some writers put a wrong block alignment into the format chunk. The samples are laid
    // out by the channels and bits all the same; probing and decoding both go by those.
    const PcmFormat f{22050, 2, 16};
    const auto pcm = makeSignal(f, 22050, 5);
    const QString good = path(QStringLiteral("good.wav"));
    writeWav(good, f, pcm);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const qsizetype fmt = bytes.indexOf("fmt ");
    ASSERT_GT(fmt, 0);
    for (int blockAlign : {0, 2, 3, 8}) {
        SCOPED_TRACE(blockAlign);
        QByteArray bad = bytes;
        bad[fmt + 8 + 12] = char(blockAlign);
        bad[fmt + 8 + 13] = 0;
        const QString file = path(QStringLiteral("align%1.wav").arg(blockAlign));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bad);
        out.close();
        auto reader = openOrFail(file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info().format, f);
        EXPECT_EQ(reader->info().totalFrames, 22050);
        EXPECT_EQ(decodeAll(file, f), pcm);
        EXPECT_EQ(int64_t(decodeAll(file, PcmFormat{44100, 1, 16}).size()), 44100 * 2);
    }
}

TEST(G711, TheExtremesAndTheSmallestSamplesCodeAsTheStandardsTables)
{
    const struct {
        int16_t sample;
        uint8_t aLaw, muLaw;
    } cases[] = {
        {0, 0xD5, 0xFF},      {-1, 0x55, 0x7E},     {7, 0xD5, 0xFE},       {16, 0xD4, 0xFD},
        {32767, 0xAA, 0x80},  {-32768, 0x2A, 0x00}, {-32767, 0x2A, 0x00},  {4095, 0x9A, 0xAF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::LinearToALaw(c.sample), c.aLaw) << c.sample;
        EXPECT_EQ(engine::LinearToMuLaw(c.sample), c.muLaw) << c.sample;
    }
}

using wavbytes::chunk;
using wavbytes::fmtBody;
using wavbytes::riff;
using wavbytes::rf64;

TEST_F(WavEngine, HostileHeadersAreRefusedSayingWhatIsWrong)
{
    // Each must be refused (not hang, not report a length it does not hold), by the probe and by
    // a full open alike, with the file's name and the fault.
    const QByteArray pcm(4000, '\x22');
    const QByteArray oddList = "INFO" + chunk("INAM", QByteArray("ab\0", 3), false);  // 15 bytes
    ASSERT_EQ(oddList.size() % 2, 1);
    const struct {
        const char* name;
        QByteArray content;
        const char* says;
    } cases[] = {
        // The 80-byte file that once sent the chunk walk backwards for ever.
        {"rf64-huge-data-size.wav", rf64(0xFFFFFFFFFFFFFFBCull, 0), "ends before its audio data does"},
        {"rf64-data-size-2p63.wav", rf64(uint64_t(1) << 63, 16), "ends before its audio data does"},
        {"rf64-data-size-past-end.wav", rf64(4001, 4000), "ends before its audio data does"},
        {"rate-1677765700.wav", riff(chunk("fmt ", fmtBody(1, 2, 1677765700u, 16)) + chunk("data", pcm)),
         "sample rate of 1677765700 Hz"},
        {"rate-4294967295.wav", riff(chunk("fmt ", fmtBody(1, 2, 0xFFFFFFFFu, 16)) + chunk("data", pcm)),
         "sample rate of 4294967295 Hz"},
        {"rate-768001.wav", riff(chunk("fmt ", fmtBody(1, 2, 768001, 16)) + chunk("data", pcm)),
         "rates from 1000 to 768000 Hz"},
        {"rate-0.wav", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + chunk("data", pcm)), "sample rate of 0 Hz"},
        // Not integer PCM, so not ours to decode: the rate is refused before the codec sees it.
        {"float-rate-1677765700.wav", riff(chunk("fmt ", fmtBody(3, 2, 1677765700u, 32)) + chunk("data", pcm)),
         "sample rate of 1677765700 Hz"},
        {"odd-chunk-without-pad.wav",
         riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("LIST", oddList, false) + chunk("data", pcm)),
         "its \"LIST\" chunk has an odd size and lacks the pad byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        const QString error = refusedAlike(file);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
}

TEST_F(WavEngine, AnOddChunkAfterTheSamplesMayGoWithoutItsPadByteAndRatesAtTheEdgesAreRead)
{
    // An odd-sized chunk whose pad byte is missing after the samples were found loses none of them.
    QByteArray samples;
    for (int i = 0; i < 801; ++i)
        samples.append(char(i * 7));
    struct Case {
        const char* name;
        QByteArray content;
        PcmFormat format;
        int64_t frames;
    } const cases[] = {
        {"final-odd.wav", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", samples, false)), {8000, 1, 8}, 801},
        // Once the samples are found, what follows an unpadded chunk cannot cost any of them.
        {"odd-data-then-list.wav",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", samples, false) +
              chunk("LIST", "INFO" + chunk("INAM", QByteArray("Title\0", 6)))),
         {8000, 1, 8}, 801},
        {"rf64-exact.wav", rf64(4000, 4000), {44100, 2, 16}, 1000},
        {"rate-1000.wav", riff(chunk("fmt ", fmtBody(1, 1, 1000, 8)) + chunk("data", samples)), {1000, 1, 8}, 801},
        {"rate-768000.wav", riff(chunk("fmt ", fmtBody(1, 1, 768000, 8)) + chunk("data", samples)), {768000, 1, 8}, 801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        auto reader = openOrFail(file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info().format, c.format);
        EXPECT_EQ(reader->info().totalFrames, c.frames);
        EXPECT_EQ(int64_t(decodeAll(file, c.format).size()), c.frames * c.format.bytesPerFrame());
    }
}

namespace {

// Integer samples of `bits` bits as IEEE floats of `floatBits` bits (value / full scale), so
// that a reader that gets float right delivers the integers back exactly.
QByteArray asFloats(const std::vector<uint8_t>& pcm, int bits, int floatBits)
{
    QByteArray out;
    const int bytes = bits / 8;
    for (size_t i = 0; i + bytes <= pcm.size(); i += size_t(bytes)) {
        int64_t s = 0;
        for (int b = bytes - 1; b >= 0; --b)
            s = s << 8 | pcm[i + size_t(b)];
        s = s << (64 - bits) >> (64 - bits);  // sign-extend
        const double v = double(s) / double(int64_t(1) << (bits - 1));
        if (floatBits == 64) {
            uint64_t u;
            memcpy(&u, &v, 8);
            out += wavbytes::le(u, 8);
        } else {
            const float f = float(v);
            uint32_t u;
            memcpy(&u, &f, 4);
            out += wavbytes::le(u, 4);
        }
    }
    return out;
}

// WAVE_FORMAT_EXTENSIBLE naming IEEE float as its sub-format.
QByteArray extensibleFloatFmt(int channels, uint32_t rate, int bits)
{
    return wavbytes::fmtBody(0xFFFE, channels, rate, bits) + wavbytes::le(22, 2) + wavbytes::le(uint64_t(bits), 2) +
           wavbytes::le(3, 4) + wavbytes::le(3, 2) + QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// An RF64 (or BW64) file without a ds64 chunk: the data chunk's size is all ones or 0, "to the
// end of the file", as streaming writers leave it.
QByteArray rf64WithoutDs64(const char* magic, const QByteArray& fmt, const QByteArray& data, uint32_t dataSize)
{
    return QByteArray(magic, 4) + wavbytes::le(0xFFFFFFFF, 4) + "WAVE" + wavbytes::chunk("fmt ", fmt) + "data" +
           wavbytes::le(dataSize, 4) + data;
}

QByteArray withBlockAlign(QByteArray fmt, int blockAlign)
{
    fmt.replace(12, 2, wavbytes::le(uint64_t(blockAlign), 2));
    return fmt;
}

QByteArray rf64WithDs64(const QByteArray& fmt, const QByteArray& data, uint64_t ds64Data, uint64_t ds64Samples)
{
    const QByteArray ds64 = wavbytes::le(0xFFFFFFFF, 8) + wavbytes::le(ds64Data, 8) + wavbytes::le(ds64Samples, 8) +
                            wavbytes::le(0, 4);
    return "RF64" + wavbytes::le(0xFFFFFFFF, 4) + "WAVE" + wavbytes::chunk("ds64", ds64) + wavbytes::chunk("fmt ", fmt) +
           "data" + wavbytes::le(0xFFFFFFFF, 4) + data;
}

}  // namespace

TEST_F(WavEngine, FloatSamplesReadAsTheIntegersTheyHoldWhateverTheWavFlavour)
{
    // Each file holds integer samples written as floats; reading it as 16 or 24 bits must give
    // the integers back, as the same samples stored as integer PCM of the same shape read.
    for (const int bits : {16, 24}) {
        const PcmFormat f{48000, 2, bits};
        const int64_t frames = 48000 + 77;
        const auto pcm = makeSignal(f, frames, uint32_t(bits));
        const QByteArray f32 = asFloats(pcm, bits, 32), f64 = asFloats(pcm, bits, 64);
        const QByteArray asInteger(reinterpret_cast<const char*>(pcm.data()), qsizetype(pcm.size()));
        const struct {
            const char* name;
            QByteArray content;
            int storedBits;  // 0: integer PCM
        } cases[] = {
            {"riff-f32", riff(chunk("fmt ", fmtBody(3, 2, 48000, 32)) + chunk("data", f32)), 32},
            {"riff-f64", riff(chunk("fmt ", fmtBody(3, 2, 48000, 64)) + chunk("data", f64)), 64},
            {"riff-extensible-f32", riff(chunk("fmt ", extensibleFloatFmt(2, 48000, 32)) + chunk("data", f32)), 32},
            {"rf64-f64-no-ds64", rf64WithoutDs64("RF64", fmtBody(3, 2, 48000, 64), f64, 0xFFFFFFFF), 64},
            {"rf64-f32-no-ds64-size-0", rf64WithoutDs64("RF64", fmtBody(3, 2, 48000, 32), f32, 0), 32},
            {"bw64-f64-no-ds64", rf64WithoutDs64("BW64", fmtBody(3, 2, 48000, 64), f64, 0xFFFFFFFF), 64},
            {"bw64-extensible-f32-no-ds64", rf64WithoutDs64("BW64", extensibleFloatFmt(2, 48000, 32), f32, 0xFFFFFFFF), 32},
            {"rf64-f64-ds64", rf64WithDs64(fmtBody(3, 2, 48000, 64), f64, uint64_t(f64.size()), uint64_t(frames)), 64},
            {"rf64-integer-no-ds64", rf64WithoutDs64("RF64", fmtBody(1, 2, 48000, bits), asInteger, 0xFFFFFFFF), 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " as " + std::to_string(bits) + " bits");
            const QString file = path(QStringLiteral("%1-%2.wav").arg(QLatin1String(c.name)).arg(bits));
            ASSERT_TRUE(fixtures::writeFile(file, c.content));
            SourceInfo probed;
            ASSERT_NO_FATAL_FAILURE(probeOrFail(file, probed));
            auto reader = openOrFail(file);
            ASSERT_TRUE(reader);
            const SourceInfo& info = reader->info();
            EXPECT_EQ(info.format.sampleRate, 48000);
            EXPECT_EQ(info.format.channels, 2);
            EXPECT_EQ(info.totalFrames, frames);
            EXPECT_EQ(info.durationMs, frames * 1000 / 48000);
            EXPECT_TRUE(info.lengthExact);
            EXPECT_EQ(info.bitsAsStored(), c.storedBits ? c.storedBits : bits);
            // Float samples are never copied into an integer output as they stand.
            EXPECT_EQ(info.isPlainPcmWav, c.storedBits == 0);
            EXPECT_EQ(probed.format, info.format);
            EXPECT_EQ(probed.totalFrames, info.totalFrames);
            EXPECT_EQ(probed.storedBits, info.storedBits);
            EXPECT_TRUE(decodeAll(file, f) == pcm);
            // Through the resampler too: half the rate, the same length in time.
            EXPECT_EQ(int64_t(decodeAll(file, PcmFormat{24000, 2, 16}).size()), (frames + 1) / 2 * 4);
        }
    }
}

TEST_F(WavEngine, FloatSamplesPastFullScaleAreClippedAndNotANumberIsSilence)
{
    const double values[] = {0.0, 0.5, -0.5, 1.0, -1.0, 3.5, -7.25, std::nan(""), 1e300, -1e300};
    const int16_t expected[] = {0, 16384, -16384, 32767, -32768, 32767, -32768, 0, 32767, -32768};
    QByteArray data;
    for (const double v : values) {
        uint64_t u;
        memcpy(&u, &v, 8);
        data += wavbytes::le(u, 8);
    }
    const QString file = path(QStringLiteral("extremes.wav"));
    ASSERT_TRUE(fixtures::writeFile(file, riff(chunk("fmt ", fmtBody(3, 1, 8000, 64)) + chunk("data", data))));
    const auto out = decodeAll(file, PcmFormat{8000, 1, 16});
    ASSERT_EQ(out.size(), sizeof expected);
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(int16_t(out[2 * i] | out[2 * i + 1] << 8), expected[i]) << values[i];
}

TEST_F(WavEngine, FloatSamplesRoundToTheNearestStepOfTheBitsTheyAreReadAs)
{
    // Values between two steps of the output, in steps of it: each goes to the nearer step, so
    // that reading a float file at fewer bits adds no offset towards minus full scale.
    const struct {
        double steps;
        int64_t expected;
    } values[] = {{0.0, 0},     {1e-7, 0},    {-1e-7, 0},     {0.3, 0},        {-0.3, 0},
                  {0.7, 1},     {-0.7, -1},   {100.4, 100},   {-100.4, -100},   {100.6, 101},
                  {-100.6, -101}, {-12.51, -13}, {126.5001, 127}, {-127.5001, -128}};
    for (const int floatBits : {32, 64})
        for (const int bits : {8, 16, 24}) {
            SCOPED_TRACE(std::to_string(floatBits) + "-bit floats read as " + std::to_string(bits) + " bits");
            const double fullScale = double(int64_t(1) << (bits - 1));
            QByteArray data;
            for (const auto& v : values) {
                const double x = v.steps / fullScale;
                if (floatBits == 64) {
                    uint64_t u;
                    memcpy(&u, &x, 8);
                    data += wavbytes::le(u, 8);
                } else {
                    const float f = float(x);
                    uint32_t u;
                    memcpy(&u, &f, 4);
                    data += wavbytes::le(u, 4);
                }
            }
            const QString file = path(QStringLiteral("steps-%1-%2.wav").arg(floatBits).arg(bits));
            ASSERT_TRUE(fixtures::writeFile(file, riff(chunk("fmt ", fmtBody(3, 1, 8000, floatBits)) + chunk("data", data))));
            const auto out = decodeAll(file, PcmFormat{8000, 1, bits});
            const size_t bytes = size_t(bits / 8);
            ASSERT_EQ(out.size(), std::size(values) * bytes);
            for (size_t i = 0; i < std::size(values); ++i) {
                int64_t got = 0;
                for (size_t b = bytes; b-- > 0;)
                    got = got << 8 | out[i * bytes + b];
                got = bits == 8 ? got - 128 : got << (64 - bits) >> (64 - bits);
                EXPECT_EQ(got, values[i].expected) << values[i].steps << " steps";
            }
        }
}

TEST_F(WavEngine, StatedSampleCountsNeverReachPastTheDataChunk)
{
    // One second of data; ds64 gives the data size as 0 ("to the end") and a count far past it.
    const struct {
        const char* name;
        QByteArray fmt;
        int64_t dataBytes;
        uint64_t count;
    } cases[] = {
        {"19-bit-in-6-byte-blocks", withBlockAlign(fmtBody(1, 2, 44100, 19), 6), 44100 * 6, 0x2a2a2a2a00000001ull},
        {"19-bit-count-2p40", withBlockAlign(fmtBody(1, 2, 44100, 19), 6), 44100 * 6, uint64_t(1) << 40},
        {"19-bit-no-count", withBlockAlign(fmtBody(1, 2, 44100, 19), 6), 44100 * 6, 0},
        {"20-bit-count-2p63-1", withBlockAlign(fmtBody(1, 1, 22050, 20), 3), 22050 * 3, uint64_t(INT64_MAX)},
        {"a-law-count-2p40", fmtBody(6, 1, 8000, 8), 8000, uint64_t(1) << 40},
        {"mu-law-count-2p62", fmtBody(7, 2, 8000, 8), 16000, uint64_t(1) << 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.wav").arg(QLatin1String(c.name)));
        ASSERT_TRUE(fixtures::writeFile(file, rf64WithDs64(c.fmt, wavbytes::noise(c.dataBytes, 5), 0, c.count)));
        SourceInfo probed;
        ASSERT_NO_FATAL_FAILURE(probeOrFail(file, probed));
        auto reader = openOrFail(file);
        ASSERT_TRUE(reader);
        const SourceInfo& info = reader->info();
        const int rate = info.format.sampleRate;
        EXPECT_GT(info.totalFrames, 0);
        EXPECT_LE(info.totalFrames, rate) << "one second of data";
        EXPECT_EQ(info.durationMs, info.totalFrames * 1000 / rate);
        EXPECT_EQ(probed.totalFrames, info.totalFrames);
        // What is stated is what the decode delivers, so no job refuses what adding accepted.
        const PcmFormat own{rate, info.format.channels, 16};
        const int64_t decoded = int64_t(decodeAll(file, own).size()) / own.bytesPerFrame();
        EXPECT_TRUE(shortDecodeError(file, info, rate, 0, -1, decoded).isEmpty()) << decoded;
    }
    // Refused alike by the probe and a full open, naming the file: a count past what 63 bits
    // hold, which is no count the decoder takes, and blocks too small for one frame (2 channels
    // of 19 bits in 4 bytes), which no decode could deliver.
    const struct {
        const char* name;
        QByteArray content;
        const char* says;
    } refused[] = {
        {"count-all-ones.wav", rf64WithDs64(withBlockAlign(fmtBody(1, 2, 44100, 19), 6), wavbytes::noise(44100 * 6, 5), 0, ~uint64_t(0)),
         "is a WAV file whose audio cannot be read"},
        {"19-bit-in-4-byte-blocks.wav", rf64WithDs64(fmtBody(1, 2, 44100, 19), wavbytes::noise(44100 * 4, 5), 0, 0x2a2a2a2a00000001ull),
         "its blocks of 4 bytes do not hold whole frames of 2 channels of 24 bits"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        const QString openError = refusedAlike(file);
        EXPECT_TRUE(openError.contains(file)) << openError.toStdString();
        EXPECT_TRUE(openError.contains(QLatin1String(c.says))) << openError.toStdString();
    }
}

TEST_F(WavEngine, TheFirstOfTwoFormatChunksDescribesTheSamples)
{
    const QByteArray data = wavbytes::noise(8000, 3);
    const struct {
        const char* name;
        QByteArray content;
        PcmFormat format;
    } cases[] = {
        {"stereo-then-mono",
         riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", data)),
         {44100, 2, 16}},
        {"mono-then-stereo",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", data)),
         {8000, 1, 8}},
        // The second one would be refused; the first one stands.
        {"then-a-bad-rate",
         riff(chunk("fmt ", fmtBody(1, 2, 22050, 16)) + chunk("fmt ", fmtBody(1, 2, 0, 16)) + chunk("data", data)),
         {22050, 2, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.wav").arg(QLatin1String(c.name)));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        SourceInfo probed;
        ASSERT_NO_FATAL_FAILURE(probeOrFail(file, probed));
        EXPECT_EQ(probed.format, c.format);
        EXPECT_EQ(probed.totalFrames, 8000 / c.format.bytesPerFrame());
        EXPECT_TRUE(decodeAll(file, c.format) == std::vector<uint8_t>(data.begin(), data.end()));
    }
}

TEST_F(WavEngine, ADataSizeMeansUnknownOnlyWhereNoChunkFollowsTheEndItStates)
{
    // A take that recorded nothing keeps a data size of 0 and its LIST chunk after it: 0 frames,
    // and the title, as sox reads it. A writer that never came back to its header leaves 0 or all
    // ones before samples that run to the end of the file.
    const QByteArray samples = wavbytes::noise(4000, 9);
    const QByteArray list = chunk("LIST", "INFO" + chunk("INAM", QByteArray("Empty take\0", 11)));
    const QByteArray stereo = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    const QByteArray chunkLike = "ABCD" + QByteArray(4, '\0') + samples.mid(8);
    const auto killedTake = [&stereo](uint32_t riffSize, uint32_t dataSize, const QByteArray& after) -> QByteArray {
        return "RIFF" + wavbytes::le(riffSize, 4) + "WAVE" + stereo + "data" + wavbytes::le(dataSize, 4) + after;
    };
    const struct {
        const char* name;
        QByteArray content;
        PcmFormat format;
        int64_t frames;
        const char* title;
    } cases[] = {
        {"size-0-then-list", riff(stereo + "data" + wavbytes::le(0, 4) + list), {44100, 2, 16}, 0, "Empty take"},
        {"size-0-then-a-second-data", riff(stereo + "data" + wavbytes::le(0, 4) + chunk("data", samples)),
         {44100, 2, 16}, 0, ""},
        // Read by the codec library, which takes a 0 for "to the end" whatever follows.
        {"a-law-size-0-then-list",
         riff(chunk("fmt ", fmtBody(6, 1, 8000, 8)) + chunk("fact", wavbytes::le(0, 4)) + "data" + wavbytes::le(0, 4) + list),
         {8000, 1, 16}, 0, ""},
        {"size-0-then-samples", riff(stereo + "data" + wavbytes::le(0, 4) + samples), {44100, 2, 16}, 1000, ""},
        {"all-ones-then-samples", riff(stereo + "data" + wavbytes::le(0xFFFFFFFF, 4) + samples), {44100, 2, 16}, 1000, ""},
        // The bytes at the stated end are samples, not a chunk: printable, but their size leads
        // past the end of the file.
        {"size-0-then-printable-samples",
         riff(stereo + "data" + wavbytes::le(0, 4) + "ABCD" + wavbytes::le(4000, 4) + samples.left(3992)),
         {44100, 2, 16}, 1000, ""},
        // Takes whose writer was killed before it came back to its header, and whose first
        // frame is loud and positive (printable bytes) and the next one silent (a size of 0 that
        // fits): a chunk header to look at, but no list of chunks running to the end. Killed
        // before any size was written, after a header written whole for no samples (RIFF size
        // 36), or with all ones.
        {"killed-before-any-size", killedTake(0, 0, chunkLike), {44100, 2, 16}, 1000, ""},
        {"killed-after-a-header-for-no-samples", killedTake(36, 0, chunkLike), {44100, 2, 16}, 1000, ""},
        {"killed-with-all-ones", killedTake(0xFFFFFFFF, 0xFFFFFFFF, chunkLike), {44100, 2, 16}, 1000, ""},
        {"size-0-then-one-chunk-like-frame", riff(stereo + "data" + wavbytes::le(0, 4) + chunkLike), {44100, 2, 16}, 1000, ""},
        // A take that recorded nothing whose writer left the sizes unknown, and one whose tagger
        // added a chunk after the end its RIFF size states: the chunks still run to the end.
        {"size-0-riff-0-then-list", killedTake(0, 0, list), {44100, 2, 16}, 0, "Empty take"},
        // An RF64 whose ds64 gives all ones in 64 bits, a size no file can have, for its RIFF,
        // data and count: that writer's "unknown", read to the end as sox reads it.
        {"rf64-ds64-all-ones",
         "RF64" + wavbytes::le(0xFFFFFFFF, 4) + "WAVE" +
             chunk("ds64", wavbytes::le(~uint64_t(0), 8) + wavbytes::le(~uint64_t(0), 8) + wavbytes::le(~uint64_t(0), 8) +
                           wavbytes::le(0, 4)) +
             stereo + "data" + wavbytes::le(0xFFFFFFFF, 4) + samples,
         {44100, 2, 16}, 1000, ""},
        {"size-0-then-list-then-a-chunk-past-the-riff",
         riff(stereo + "data" + wavbytes::le(0, 4) + list) + chunk("id3 ", QByteArray(40, 'x')), {44100, 2, 16}, 0,
         "Empty take"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.wav").arg(QLatin1String(c.name)));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        SourceInfo probed;
        ASSERT_NO_FATAL_FAILURE(probeOrFail(file, probed));
        auto reader = openOrFail(file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info().format, c.format);
        EXPECT_EQ(probed.totalFrames, c.frames);
        EXPECT_EQ(reader->info().totalFrames, c.frames);
        EXPECT_EQ(probed.tags.title, QLatin1String(c.title));
        EXPECT_EQ(reader->info().tags.title, QLatin1String(c.title));
        EXPECT_EQ(int64_t(decodeAll(file, c.format).size()), c.frames * c.format.bytesPerFrame());
    }
}

namespace {

// What sox writes for `options` to standard output, which is a pipe: it cannot go back to the
// header and leaves the sizes that mean "unknown" to it.
QByteArray soxThroughAPipe(const QStringList& options)
{
    QProcess sox;
    sox.start(QStringLiteral("/usr/bin/sox"), QStringList{QStringLiteral("-D"), QStringLiteral("-n")} + options +
                                                  QStringList{QStringLiteral("-t"), QStringLiteral("wav"), QStringLiteral("-"),
                                                              QStringLiteral("synth"), QStringLiteral("0.7"),
                                                              QStringLiteral("sine"), QStringLiteral("440")});
    QByteArray out;
    while (sox.state() != QProcess::NotRunning || sox.bytesAvailable() > 0) {
        sox.waitForReadyRead(100);
        out += sox.readAllStandardOutput();
    }
    EXPECT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
    return out;
}

}  // namespace

TEST_F(WavEngine, WavsSoxWroteToAPipeReadToTheirEndAndFilesCutShortStayRefused)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/bin/sox")));
    const struct {
        const char* name;
        QStringList options;
        PcmFormat format;
    } layouts[] = {
        {"s16-stereo", {QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                        QStringLiteral("-b"), QStringLiteral("16")}, {44100, 2, 16}},
        // 0x7FFFF000 is no whole number of 3-byte frames: sox cuts it down to 0x7FFFEFFF, an odd size.
        {"s24-mono", {QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"), QStringLiteral("1"),
                      QStringLiteral("-b"), QStringLiteral("24")}, {48000, 1, 24}},
        {"u8-mono", {QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"),
                     QStringLiteral("-b"), QStringLiteral("8")}, {8000, 1, 8}},
        // Four channels: an extensible header with a fact chunk, so the data starts further in.
        {"s16-four-channels", {QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"), QStringLiteral("4"),
                               QStringLiteral("-b"), QStringLiteral("16")}, {22050, 4, 16}},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        const QByteArray piped = soxThroughAPipe(l.options);
        const qsizetype data = piped.indexOf("data");
        ASSERT_GT(data, 0);
        const uint32_t dataSize = qFromLittleEndian<quint32>(piped.constData() + data + 4);
        ASSERT_GE(dataSize, 0x7FFFF000u - uint32_t(l.format.bytesPerFrame() - 1)) << "sox's size for an unknown length";
        ASSERT_EQ(qFromLittleEndian<quint32>(piped.constData() + 4), uint32_t(data) + dataSize + (dataSize & 1));
        const QString file = path(QStringLiteral("%1-piped.wav").arg(QLatin1String(l.name)));
        ASSERT_TRUE(fixtures::writeFile(file, piped));
        const int64_t frames = (piped.size() - data - 8) / l.format.bytesPerFrame();
        ASSERT_EQ(frames, int64_t(std::llround(0.7 * l.format.sampleRate)));
        SourceInfo probed;
        ASSERT_NO_FATAL_FAILURE(probeOrFail(file, probed));
        EXPECT_EQ(probed.totalFrames, frames);
        const std::vector<uint8_t> decoded = decodeAll(file, l.format);
        EXPECT_TRUE(decoded == std::vector<uint8_t>(piped.begin() + data + 8, piped.end()));

        // The same sizes under a RIFF size of the file's own: a file that really claimed 2 GiB of
        // samples and lost them. And a file whose sizes were filled in, cut short.
        QByteArray claimed = piped;
        claimed.replace(4, 4, wavbytes::le(uint64_t(piped.size() - 8), 4));
        QByteArray cut = piped;
        cut.replace(data + 4, 4, wavbytes::le(uint64_t(piped.size() - data - 8), 4));
        cut.replace(4, 4, wavbytes::le(uint64_t(piped.size() - 8), 4));
        cut.chop(l.format.bytesPerFrame() * 100);
        for (const auto& [what, bytes] : {std::pair{"riff-size-filled-in", claimed}, std::pair{"cut-short", cut}}) {
            SCOPED_TRACE(what);
            const QString refusedFile = path(QStringLiteral("%1-%2.wav").arg(QLatin1String(l.name), QLatin1String(what)));
            ASSERT_TRUE(fixtures::writeFile(refusedFile, bytes));
            const QString openError = refusedAlike(refusedFile);
            EXPECT_TRUE(openError.contains(QDir::toNativeSeparators(refusedFile))) << openError.toStdString();
            EXPECT_TRUE(openError.contains(QLatin1String("is truncated: it ends before its audio data does")))
                << openError.toStdString();
        }
    }
}

TEST_F(WavEngine, ASoxPipedRecordingOfMoreThan2GiBReadsToItsEnd)
{
    // sox writing to a pipe states 0x7FFFF000 data bytes whatever it goes on to write: a longer
    // recording runs past that end, as sox itself reads it. A sparse file holds the 2 GiB of
    // silence; the last second is a tone. The same stated end followed by a LIST chunk that
    // ends the file is a file that holds just what it states.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/bin/sox")));
    const PcmFormat format{44100, 2, 16};
    const QByteArray piped = soxThroughAPipe({QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                              QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16")});
    const qsizetype data = piped.indexOf("data");
    ASSERT_GT(data, 0);
    ASSERT_EQ(qFromLittleEndian<quint32>(piped.constData() + data + 4), 0x7FFFF000u);
    const int64_t stated = data + 8 + int64_t(0x7FFFF000);
    const QByteArray tail = wavbytes::noise(44100 * 4, 3);
    const QByteArray list = chunk("LIST", "INFO" + chunk("INAM", QByteArray("Stated\0", 7)));
    const struct {
        const char* name;
        QByteArray after;
        int64_t frames;
    } cases[] = {
        {"longer-than-stated", QByteArray(44100 * 4 * 9, '\0') + tail, (stated - data - 8) / 4 + 44100 * 10},
        {"stated-then-list", list, (stated - data - 8) / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1.wav").arg(QLatin1String(c.name)));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(piped), piped.size());
            ASSERT_TRUE(f.resize(stated));  // sparse: no 2 GiB written
            ASSERT_TRUE(f.seek(stated));
            ASSERT_EQ(f.write(c.after), c.after.size());
        }
        SourceInfo probed;
        ASSERT_NO_FATAL_FAILURE(probeOrFail(file, probed));
        EXPECT_EQ(probed.totalFrames, c.frames);
        auto reader = openOrFail(file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info().totalFrames, c.frames);
        QString error;
        ASSERT_TRUE(reader->setOutputFormat(format, &error)) << error.toStdString();
        // The last second, read after a seek: the tone, or the stated end's last samples.
        ASSERT_TRUE(reader->seekToFrame(c.frames - 44100, &error)) << error.toStdString();
        std::vector<uint8_t> last(size_t(44100 * 4) + 4);
        ASSERT_EQ(reader->read(last.data(), 44101, &error), 44100) << error.toStdString();
        if (c.frames > (stated - data - 8) / 4) {
            EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(last.data()), 44100 * 4) == tail);
        }
    }
}

TEST_F(WavEngine, AWavWithoutAFormatOrDataChunkSaysWhichIsMissing)
{
    // Unlike a file cut short of its samples, these end where their chunk list says they do, or
    // run into bytes that are no chunk: what they lack is the chunk, not the rest of the file.
    QByteArray frames;  // two MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz, silent
    for (int i = 0; i < 2; ++i)
        frames += QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\0');
    const QByteArray format = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    const QByteArray list = chunk("LIST", "INFO" + chunk("INAM", QByteArray("Title\0", 6)));
    const struct {
        const char* name;
        QByteArray content;
        const char* says;
    } cases[] = {
        {"format-only.wav", riff(format), "holds no audio: it is a WAV file with no \"data\" chunk."},
        {"format-and-list.wav", riff(format + list), "holds no audio: it is a WAV file with no \"data\" chunk."},
        {"format-then-mp3-frames.wav", riff(format + frames),
         "holds no audio: it is a WAV file with no \"data\" chunk, and its \"fmt \" chunk is followed by bytes that "
         "are no chunk."},
        {"mp3-frames-after-the-header.wav", riff(frames),
         "is a damaged WAV file: it has no \"fmt \" and no \"data\" chunk, and its header is followed by bytes "
         "that are no chunk."},
        {"riff-header-alone.wav", "RIFF" + wavbytes::le(4, 4) + "WAVE",
         "is a damaged WAV file: it has no \"fmt \" and no \"data\" chunk."},
        {"data-without-format.wav", riff(chunk("data", wavbytes::noise(400, 2))),
         "is a damaged WAV file: it has no \"fmt \" chunk."},
        // Cut short before its data chunk: its RIFF size promises more.
        {"cut-after-the-format.wav", "RIFF" + wavbytes::le(4 + 24 + 8 + 4000, 4) + "WAVE" + format,
         "is truncated: it ends before its audio data does."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        const QString openError = refusedAlike(file);
        EXPECT_EQ(openError, QStringLiteral("The file '%1' %2").arg(QDir::toNativeSeparators(file), QLatin1String(c.says)));
    }
}
