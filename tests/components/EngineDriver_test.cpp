// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/components/WavFixtures.h"
#include "tests/support/CompressedWavs.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TagBytes.h"
#include "tests/support/UndecodableWavs.h"
#include "tests/support/WavBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include <sys/stat.h>

using fixtures::Pcm;

namespace {

struct DriverRun {
    int status = -1;
    QString out, err;
};

DriverRun driver(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/engine-driver"), args);
    DriverRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class EngineDriver : public testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(EngineDriver, ProbePrintsTheFactsOneNameValueALine)
{
    const Pcm pcm{22050, 1, 8};
    ASSERT_TRUE(fixtures::writeFile(path(QStringLiteral("a.wav")),
                                    fixtures::wavBytes(pcm, fixtures::pattern(pcm, 22050 * 3 / 2, 1))));
    const DriverRun r = driver({QStringLiteral("probe"), path(QStringLiteral("a.wav"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("duration_ms=1500\nrate=22050\nchannels=1\nbits=8\ntitle=\nartist=\nalbum=\n"
                                    "year=\ncomment=\ngenre=\ntrack=\n"));
}

TEST_F(EngineDriver, JoinTakesRangesAfterTheAtSign)
{
    const Pcm pcm{8000, 2, 16};
    const QByteArray a = fixtures::pattern(pcm, 8000 * 3, 2), b = fixtures::pattern(pcm, 8000 * 3, 3);
    ASSERT_TRUE(fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(pcm, a)));
    ASSERT_TRUE(fixtures::writeFile(path(QStringLiteral("b@home.wav")), fixtures::wavBytes(pcm, b)));
    const DriverRun r = driver({QStringLiteral("join"), path(QStringLiteral("out.wav")), QStringLiteral("wav:8000:2:16"),
                          path(QStringLiteral("a.wav@2+1")), path(QStringLiteral("b@home.wav"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto parsed = fixtures::parseWavFile(path(QStringLiteral("out.wav")));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->data == a.mid(2 * 8000 * 4) + b);
}

TEST_F(EngineDriver, FailuresExitNonZeroWithTheErrorText)
{
    const DriverRun missing = driver({QStringLiteral("convert"), path(QStringLiteral("gone.wav")),
                                path(QStringLiteral("out.mp3")), QStringLiteral("mp3:128")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains(path(QStringLiteral("gone.wav")))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.mp3"))));

    const DriverRun badFormat = driver({QStringLiteral("join"), path(QStringLiteral("o.wav")), QStringLiteral("flac:5"),
                                  path(QStringLiteral("x.wav"))});
    EXPECT_EQ(badFormat.status, 2);
    EXPECT_TRUE(badFormat.err.contains(QStringLiteral("flac:5")));
}

// A number of a format word that the format's field cannot hold is refused with the reason, never
// wrapped into another value (65537 channels are not one).
TEST_F(EngineDriver, FormatNumbersThatDoNotFitAreRefusedWithTheReason)
{
    const Pcm pcm{8000, 1, 16};
    ASSERT_TRUE(fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(pcm, fixtures::pattern(pcm, 800, 1))));
    const struct {
        const char* word;
        const char* reason;
    } cases[] = {
        {"wav:44100:65537:16", "the channel count 65537 does not fit: it must lie between -32768 and 32767"},
        {"wav:44100:2:65552", "the bit count 65552 does not fit"},
        {"wav:4294975592:2:16", "the sample rate 4294975592 does not fit: it must lie between -2147483648 and 2147483647"},
        {"mp3:4294967424", "the bitrate 4294967424 does not fit"},
        {"wma:4294967296:0", "the codec position 4294967296 does not fit"},
        {"ogg:b:-4294967296", "the bitrate -4294967296 does not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const QString out = path(QStringLiteral("out.wav"));
        const DriverRun r = driver({QStringLiteral("convert"), path(QStringLiteral("a.wav")), out, QLatin1String(c.word)});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("bad format '") + QLatin1String(c.word) + QStringLiteral("': ") +
                                   QLatin1String(c.reason)))
            << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// The nominal bitrate from an Ogg Vorbis file's identification header: what the encoder made of
// the quality it was given.
std::optional<int32_t> vorbisNominalBitrate(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = f.read(4096);
    const qsizetype at = head.indexOf(QByteArray("\x01vorbis", 7));
    if (at < 0 || head.size() < at + 7 + 4 + 1 + 4 + 4 + 4)
        return std::nullopt;
    return int32_t(fixtures::get32(head, at + 7 + 4 + 1 + 4 + 4));
}

TEST_F(EngineDriver, OggQualityIsOnTheScaleOggencTakes)
{
    const Pcm pcm{44100, 2, 16};
    ASSERT_TRUE(fixtures::writeFile(path(QStringLiteral("a.wav")),
                                    fixtures::wavBytes(pcm, fixtures::pattern(pcm, 44100, 4))));
    for (const char* q : {"0", "3", "7.5", "10"}) {
        SCOPED_TRACE(q);
        const QString mine = path(QStringLiteral("mine-%1.ogg").arg(QLatin1String(q)));
        const QString peer = path(QStringLiteral("peer-%1.ogg").arg(QLatin1String(q)));
        const DriverRun r = driver({QStringLiteral("convert"), path(QStringLiteral("a.wav")), mine,
                                    QStringLiteral("ogg:q:") + QLatin1String(q)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QProcess oggenc;
        oggenc.start(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"), QLatin1String(q),
                                                QStringLiteral("-o"), peer, path(QStringLiteral("a.wav"))});
        ASSERT_TRUE(oggenc.waitForFinished(60000));
        ASSERT_EQ(oggenc.exitCode(), 0);
        const auto ours = vorbisNominalBitrate(mine), theirs = vorbisNominalBitrate(peer);
        ASSERT_TRUE(ours && theirs);
        EXPECT_EQ(*ours, *theirs);
    }
    for (const char* bad : {"ogg:q:11", "ogg:q:-2", "ogg:q:x"}) {
        const DriverRun r = driver({QStringLiteral("convert"), path(QStringLiteral("a.wav")),
                                    path(QStringLiteral("bad.ogg")), QLatin1String(bad)});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.err.contains(QLatin1String(bad))) << r.err.toStdString();
    }
    const DriverRun help = driver({});
    EXPECT_TRUE(help.err.contains(QStringLiteral("oggenc -q"))) << help.err.toStdString();
}

}  // namespace

namespace {

using wavbytes::chunk;
using wavbytes::le;
using wavbytes::noise;

// 40 MPEG-1 layer III frame headers (128 kbit/s, 44.1 kHz) each followed by noise: the frames are
// found and counted (1,033 ms), but hardly any of them decodes.
QByteArray randomMp3Frames()
{
    QByteArray out;
    for (int i = 0; i < 40; ++i)
        out += QByteArray("\xff\xfb\x90\x44", 4) + noise(417 - 4, uint32_t(i + 1));
    return out;
}

// A mono MS ADPCM WAV whose "fact" chunk promises 13 blocks of 500 samples (812 ms at 8 kHz) and
// whose blocks are noise.
QByteArray junkAdpcmWav()
{
    const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    QByteArray fmt = le(2, 2) + le(1, 2) + le(8000, 4) + le(8000 * 256 / 500, 4) + le(256, 2) + le(4, 2) + le(32, 2) +
                     le(500, 2) + le(7, 2);
    for (const auto& c : coefficients)
        fmt += le(uint16_t(int16_t(c[0])), 2) + le(uint16_t(int16_t(c[1])), 2);
    return wavbytes::riff(chunk("fmt ", fmt) + chunk("fact", le(13 * 500, 4)) + chunk("data", noise(256 * 13, 7)));
}

}  // namespace

TEST_F(EngineDriver, SourcesThatHoldLessThanTheyClaimFailNamingTheFile)
{
    const Pcm pcm{44100, 2, 16};
    const QString good = path(QStringLiteral("good.wav"));
    ASSERT_TRUE(fixtures::writeFile(good, fixtures::wavBytes(pcm, fixtures::pattern(pcm, 44100, 1))));
    const QString mp3 = path(QStringLiteral("random frames.mp3"));
    const QString adpcm = path(QStringLiteral("junk adpcm.wav"));
    const QString rf64 = path(QStringLiteral("huge.wav"));
    ASSERT_TRUE(fixtures::writeFile(mp3, randomMp3Frames()));
    ASSERT_TRUE(fixtures::writeFile(adpcm, junkAdpcmWav()));
    // The data chunk claims 2^64 - 68 bytes of the 80-byte file.
    ASSERT_TRUE(fixtures::writeFile(rf64, wavbytes::rf64(0xFFFFFFFFFFFFFFBCull, 0)));

    // The header that once sent the chunk walk round in circles: refused at once.
    const DriverRun probe = driver({QStringLiteral("probe"), rf64});
    EXPECT_EQ(probe.status, 1) << probe.out.toStdString();
    EXPECT_FALSE(probe.out.contains(QStringLiteral("duration_ms"))) << probe.out.toStdString();

    const QString out = path(QStringLiteral("out.wav"));
    const struct {
        QStringList args;
        QString file;
        const char* says;
    } cases[] = {
        {{QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), good, rf64}, rf64, "ends before its audio data"},
        {{QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), good, mp3, good}, mp3, "less audio than it claims"},
        {{QStringLiteral("join"), out, QStringLiteral("mp3:128"), good, adpcm}, adpcm, "less audio than it claims"},
        {{QStringLiteral("join"), out, QStringLiteral("wav:8000:1:16"), adpcm + QStringLiteral("@0+1")}, adpcm,
         "less audio than it claims"},
        {{QStringLiteral("convert"), mp3, out, QStringLiteral("wav:44100:2:16")}, mp3, "less audio than it claims"},
        {{QStringLiteral("convert"), adpcm, out, QStringLiteral("wav:22050:2:24"), QStringLiteral("0"), QStringLiteral("1")},
         adpcm, "less audio than it claims"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const DriverRun r = driver(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(c.file)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

namespace {

// The frames of a 44.1 kHz 16-bit stereo WAV the driver wrote; -1 when there is none.
qsizetype outputFrames(const QString& file)
{
    const auto parsed = fixtures::parseWavFile(file);
    return parsed ? parsed->data.size() / 4 : -1;
}

// A WAV without "fact" whose compressed samples are only estimated from the data's size: its
// codec's data as the driver wrote it, with the "fact" chunk taken out.
QByteArray withoutFact(const QByteArray& wav)
{
    QByteArray chunks;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const uint32_t size = fixtures::get32(wav, at + 4);
        const qsizetype next = at + 8 + qsizetype(size) + qsizetype(size & 1);
        if (wav.mid(at, 4) != "fact")
            chunks += wav.mid(at, next - at);
        at = next;
    }
    return wavbytes::riff(chunks);
}

}  // namespace

TEST_F(EngineDriver, CompressedWavsWithAnEstimatedLengthFailWhenTheyDecodeWellShortOfIt)
{
    const Pcm pcm{44100, 2, 16};
    const QString good = path(QStringLiteral("good.wav"));
    ASSERT_TRUE(fixtures::writeFile(good, fixtures::wavBytes(pcm, fixtures::pattern(pcm, 44100, 1))));
    const QByteArray mp3 = compressedwavs::mp3Tone(44100 * 2);
    ASSERT_FALSE(mp3.isEmpty());
    // 176,400 bytes at 44,100 bytes a second claim 4 s, and hold no MP3 frame.
    const QString empty = path(QStringLiteral("no frames.wav"));
    ASSERT_TRUE(fixtures::writeFile(empty, compressedwavs::mp3InWav(QByteArray(176400, '\0'), 44100)));
    const QString half = path(QStringLiteral("half zeroed.wav"));
    ASSERT_TRUE(fixtures::writeFile(half, compressedwavs::mp3InWav(compressedwavs::zeroSecondHalf(mp3))));

    const QString out = path(QStringLiteral("out.wav"));
    const struct {
        QStringList args;
        QString file;
    } cases[] = {
        {{QStringLiteral("convert"), empty, out, QStringLiteral("wav:44100:2:16")}, empty},
        {{QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), good, empty}, empty},
        {{QStringLiteral("join"), out, QStringLiteral("mp3:128"), empty + QStringLiteral("@1+1"), good}, empty},
        {{QStringLiteral("convert"), half, out, QStringLiteral("wav:44100:2:16")}, half},
        {{QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), good, half, good}, half},
        // A part of a split: the second second of the file.
        {{QStringLiteral("convert"), half, out, QStringLiteral("wav:44100:2:16"), QStringLiteral("1"), QStringLiteral("1")},
         half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const DriverRun r = driver(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("The file '") + c.file + QStringLiteral("' holds less audio than it claims")))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }

    // Whole, the same frames convert to all they hold, and the first second of the damaged file
    // is still there to be had.
    const QString whole = path(QStringLiteral("whole.wav"));
    ASSERT_TRUE(fixtures::writeFile(whole, compressedwavs::mp3InWav(mp3)));
    DriverRun r = driver({QStringLiteral("convert"), whole, out, QStringLiteral("wav:44100:2:16")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The tone, behind the encoder's and decoder's delay and the silent info frame.
    EXPECT_GE(outputFrames(out), 44100 * 2);
    EXPECT_LE(outputFrames(out), 44100 * 2 + 4 * 1152);
    QFile::remove(out);
    r = driver({QStringLiteral("convert"), half, out, QStringLiteral("wav:44100:2:16"), QStringLiteral("0"), QStringLiteral("1")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(outputFrames(out), 44100);
}

// The probe decodes the first audio a file claims: a sound header over audio that is not is
// refused there, naming the file, as the join refuses it.
TEST_F(EngineDriver, ProbeRefusesFilesWhoseFirstAudioDoesNotDecode)
{
    for (const undecodable::File& u : undecodable::elevenFiles()) {
        const QString file = path(u.name);
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(fixtures::writeFile(file, u.bytes));
        const DriverRun r = driver({QStringLiteral("probe"), file});
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.out.contains(QStringLiteral("duration_ms"))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("The file '") + file +
                                   QStringLiteral("' holds no audio that can be decoded: ")))
            << r.err.toStdString();
    }
}

TEST_F(EngineDriver, AnAdpcmWavWithoutFactConvertsWhateverItsBlockHeadersCost)
{
    // IMA ADPCM counted by its bits per sample overstates the frames by its block headers, a few
    // tenths of a second over half a minute: not audio that is missing.
    const Pcm pcm{44100, 2, 16};
    const int64_t frames = 44100 * 30;
    const QString source = path(QStringLiteral("source.wav"));
    ASSERT_TRUE(fixtures::writeFile(source, fixtures::wavBytes(pcm, fixtures::sine(pcm, frames))));
    const QString coded = path(QStringLiteral("coded.wav"));
    DriverRun r = driver({QStringLiteral("convert"), source, coded, QStringLiteral("acm:IMA ADPCM:44,100 kHz, 4 Bit, Stereo")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString noFact = path(QStringLiteral("no fact.wav"));
    ASSERT_TRUE(fixtures::writeFile(noFact, withoutFact(fixtures::readFile(coded))));

    const QString out = path(QStringLiteral("out.wav"));
    r = driver({QStringLiteral("convert"), noFact, out, QStringLiteral("wav:44100:2:16")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Every frame, and at most the silence that fills the last block.
    EXPECT_GE(outputFrames(out), frames);
    EXPECT_LT(outputFrames(out), frames + 2048);
}

namespace {

// Frames a peer decoder makes of a file, in the file's own rate and channels: the program writes
// 16-bit samples to its standard output, or as a WAV to `outFile` when one is named; -1 when it
// fails.
int64_t peerFrames(const QString& program, QStringList args, int channels, const QString& outFile = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    if (!outFile.isEmpty()) {
        const auto parsed = fixtures::parseWavFile(outFile);
        return parsed ? parsed->data.size() / (2 * channels) : -1;
    }
    return p.readAllStandardOutput().size() / (2 * channels);
}

int64_t ffmpegFrames(const QString& file, int channels)
{
    return peerFrames(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-f"),
                       QStringLiteral("s16le"), QStringLiteral("-")},
                      channels);
}

// The duration_ms line of the driver's probe; -1 when the probe fails.
int64_t probedMs(const QString& file)
{
    const DriverRun r = driver({QStringLiteral("probe"), file});
    if (r.status != 0)
        return -1;
    for (const QString& line : r.out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("duration_ms=")))
            return line.mid(12).toLongLong();
    return -1;
}

// The frames of a 16-bit WAV of `channels` channels; -1 when there is none.
qsizetype wavFrames(const QString& file, int channels)
{
    const auto parsed = fixtures::parseWavFile(file);
    return parsed ? parsed->data.size() / (2 * channels) : -1;
}

}  // namespace

TEST_F(EngineDriver, CompressedWavsWithoutFactAreAsLongAsTheirCodecMakesThem)
{
    // A whole MP3 stream in a WAV, and the same one whose last tenth of data bytes is zeros.
    const QByteArray mp3 = compressedwavs::mp3Tone(44100 * 60);
    ASSERT_FALSE(mp3.isEmpty());
    QByteArray tailZeroed = mp3;
    const qsizetype keep = mp3.size() - mp3.size() / 10;
    tailZeroed.replace(keep, mp3.size() - keep, QByteArray(mp3.size() - keep, '\0'));
    const QString cbr = path(QStringLiteral("cbr.wav"));
    const QString zeroed = path(QStringLiteral("zeroed tail.wav"));
    ASSERT_TRUE(fixtures::writeFile(cbr, compressedwavs::mp3InWav(mp3)));
    ASSERT_TRUE(fixtures::writeFile(zeroed, compressedwavs::mp3InWav(tailZeroed)));

    // A variable-rate stream, whose fmt chunk can give only its average byte rate.
    const Pcm cd{44100, 2, 16};
    const QString vbrSource = path(QStringLiteral("vbr source.wav")), vbrMp3 = path(QStringLiteral("vbr.mp3"));
    ASSERT_TRUE(fixtures::writeFile(vbrSource, fixtures::wavBytes(cd, fixtures::sine(cd, 44100 * 5))));
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("2"), vbrSource, vbrMp3});
    ASSERT_TRUE(lame.waitForFinished(60000) && lame.exitCode() == 0);
    const QByteArray vbrBytes = fixtures::readFile(vbrMp3);
    const QString vbr = path(QStringLiteral("vbr.wav"));
    ASSERT_TRUE(fixtures::writeFile(vbr, compressedwavs::mp3InWav(vbrBytes, uint32_t(vbrBytes.size() / 5))));

    // Block codecs as the driver writes them, without their "fact" chunk.
    auto blockCoded = [&](const QString& name, const Pcm& pcm, const QString& format) {
        const QString source = path(name + QStringLiteral(" source.wav"));
        const QString coded = path(name + QStringLiteral(" coded.wav"));
        const QString noFact = path(name + QStringLiteral(".wav"));
        if (!fixtures::writeFile(source, fixtures::wavBytes(pcm, fixtures::sine(pcm, int64_t(pcm.rate) * 10 + 77))))
            return QString();
        const DriverRun r = driver({QStringLiteral("convert"), source, coded, format});
        if (r.status != 0 || !fixtures::writeFile(noFact, withoutFact(fixtures::readFile(coded))))
            return QString();
        return noFact;
    };
    // The zeroed file is listed at the length of the whole one, and refused for falling short.
    const struct {
        QString file;
        int rate, channels;
        bool whole;
        int64_t probeSlackFrames;  // how far a length estimated from the size may be off
        QString lengthOf;          // the file whose decode is its length, if not its own
    } cases[] = {
        {cbr, 44100, 2, true, 1152, {}},
        {zeroed, 44100, 2, false, 1152, cbr},
        {vbr, 44100, 2, true, 44100 * 5 / 8, {}},
        {blockCoded(QStringLiteral("ima mono"), Pcm{8000, 1, 16}, QStringLiteral("acm:IMA ADPCM:8,000 kHz, 4 Bit, Mono")), 8000, 1,
         true, 0, {}},
        {blockCoded(QStringLiteral("ima stereo"), Pcm{44100, 2, 16}, QStringLiteral("acm:IMA ADPCM:44,100 kHz, 4 Bit, Stereo")),
         44100, 2, true, 0, {}},
        {blockCoded(QStringLiteral("ms mono"), Pcm{8000, 1, 16}, QStringLiteral("acm:Microsoft ADPCM:8,000 kHz, 4 Bit, Mono")),
         8000, 1, true, 0, {}},
        {blockCoded(QStringLiteral("ms stereo"), Pcm{22050, 2, 16},
               QStringLiteral("acm:Microsoft ADPCM:22,050 kHz, 4 Bit, Stereo")),
         22050, 2, true, 0, {}},
        {blockCoded(QStringLiteral("gsm"), Pcm{8000, 1, 16}, QStringLiteral("acm:GSM 6.10:8,000 kHz, Mono, 13 kbit/s")), 8000, 1,
         true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_FALSE(c.file.isEmpty());
        const int64_t peer = ffmpegFrames(c.file, c.channels);
        ASSERT_GT(peer, 0);
        // The length the file is listed with (whole milliseconds, rounded up): what the whole
        // file decodes to.
        const int64_t wholeFrames = c.lengthOf.isEmpty() ? peer : ffmpegFrames(c.lengthOf, c.channels);
        const int64_t ms = probedMs(c.file);
        EXPECT_LE(std::abs(ms - (wholeFrames * 1000 + c.rate - 1) / c.rate), c.probeSlackFrames * 1000 / c.rate)
            << ms << " ms listed, " << wholeFrames << " frames";

        const QString out = path(QStringLiteral("out.wav"));
        QFile::remove(out);
        const DriverRun r = driver({QStringLiteral("convert"), c.file, out,
                                    QStringLiteral("wav:%1:%2:16").arg(c.rate).arg(c.channels)});
        if (c.whole) {
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_EQ(wavFrames(out, c.channels), peer);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("The file '") + c.file +
                                       QStringLiteral("' holds less audio than it claims")))
                << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(out));
        }
    }
}

TEST_F(EngineDriver, AnMp3InAWavReadsToItsEndWhateverBlockSizeItsFormatStates)
{
    // MP3 frames are 417 or 418 bytes at 128 kbit/s; writers put 1, the frame size or the
    // samples of a frame (1152) in the block alignment. None of them bounds the frames a WAV's
    // data holds.
    const int64_t toneFrames = 44100 * 2;
    const QByteArray mp3 = compressedwavs::mp3Tone(toneFrames);
    ASSERT_FALSE(mp3.isEmpty());
    const struct {
        int blockAlign;
        bool fact;
    } cases[] = {{1, false}, {418, false}, {1152, false}, {1, true}, {418, true}, {1152, true}};
    for (const auto& c : cases) {
        const QString name = QStringLiteral("block %1%2.wav").arg(c.blockAlign).arg(QLatin1String(c.fact ? " fact" : ""));
        SCOPED_TRACE(name.toStdString());
        QByteArray wav = compressedwavs::mp3InWav(mp3);
        wav.replace(20 + 12, 2, wavbytes::le(uint64_t(c.blockAlign), 2));  // the fmt chunk's block alignment
        if (c.fact) {
            const qsizetype data = wav.indexOf("data");
            wav.insert(data, wavbytes::chunk("fact", wavbytes::le(uint64_t(toneFrames), 4)));
            wav.replace(4, 4, wavbytes::le(uint64_t(wav.size() - 8), 4));
        }
        const QString file = path(name);
        ASSERT_TRUE(fixtures::writeFile(file, wav));
        // What the whole stream decodes to, or what "fact" counts of it; without a count the
        // length is estimated from the data's size, to within a few frames.
        const int64_t whole = c.fact ? toneFrames : ffmpegFrames(file, 2);
        ASSERT_GE(whole, toneFrames);
        EXPECT_LE(std::abs(probedMs(file) - (whole * 1000 + 44099) / 44100), (c.fact ? 1 : 3 * 1152) * 1000 / 44100);
        const QString out = path(QStringLiteral("out.wav"));
        QFile::remove(out);
        const DriverRun r = driver({QStringLiteral("convert"), file, out, QStringLiteral("wav:44100:2:16")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(wavFrames(out, 2), whole);
    }
}

TEST_F(EngineDriver, MpegFilesAppendedToOneAnotherReadToTheirEnd)
{
    // Two encodings of the encoder's own, the second at another rate control, appended as they
    // are; the peer is the same encoder's decoder, which cuts the first file's delay at the start.
    const Pcm pcm{44100, 2, 16};
    const QString one = path(QStringLiteral("one.wav")), two = path(QStringLiteral("two.wav"));
    ASSERT_TRUE(fixtures::writeFile(one, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 5, 440.0))));
    ASSERT_TRUE(fixtures::writeFile(two, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 4 + 555, 660.0))));
    auto lame = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    const QString oneMp3 = path(QStringLiteral("one.mp3")), cbrMp3 = path(QStringLiteral("two cbr.mp3")),
                  vbrMp3 = path(QStringLiteral("two vbr.mp3"));
    ASSERT_TRUE(lame({QStringLiteral("-b"), QStringLiteral("128"), one, oneMp3}));
    ASSERT_TRUE(lame({QStringLiteral("-b"), QStringLiteral("128"), two, cbrMp3}));
    ASSERT_TRUE(lame({QStringLiteral("-V"), QStringLiteral("2"), two, vbrMp3}));

    const QString out = path(QStringLiteral("out.wav"));
    for (const QString& second : {cbrMp3, vbrMp3}) {
        SCOPED_TRACE(second.toStdString());
        const QString joined = path(QStringLiteral("joined.mp3"));
        ASSERT_TRUE(fixtures::writeFile(joined, fixtures::readFile(oneMp3) + fixtures::readFile(second)));
        const QString decoded = path(QStringLiteral("peer.wav"));
        const int64_t peer = peerFrames(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--decode"), joined, decoded},
                                        2, decoded);
        ASSERT_GT(peer, 44100 * 9);

        EXPECT_EQ(probedMs(joined), (peer * 1000 + 44099) / 44100);
        QFile::remove(out);
        DriverRun r = driver({QStringLiteral("convert"), joined, out, QStringLiteral("wav:44100:2:16")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const auto ours = fixtures::parseWavFile(out);
        const auto theirs = fixtures::parseWavFile(decoded);
        ASSERT_TRUE(ours && theirs);
        EXPECT_EQ(ours->data.size(), theirs->data.size());
        // The first file's delay is cut as the peer cuts it: the first second is the same audio.
        const QByteArray head = ours->data.left(44100 * 4), peerHead = theirs->data.left(44100 * 4);
        int64_t worst = 0;
        for (qsizetype i = 0; i + 1 < head.size() && i + 1 < peerHead.size(); i += 2)
            worst = std::max(worst, std::abs(int64_t(int16_t(fixtures::get16(head, i))) -
                                             int64_t(int16_t(fixtures::get16(peerHead, i)))));
        EXPECT_LE(worst, 64);

        // Joined after a WAV: the whole stream, at that length.
        QFile::remove(out);
        r = driver({QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), one, joined});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(wavFrames(out, 2), 44100 * 5 + peer);
    }
}

namespace {

using tagbytes::bigEndian;
using tagbytes::chars;
using tagbytes::syncsafe;

// An ID3v2 tag of `version` (2, 3 or 4) with a title and padding, and with `picture`, a
// picture frame of bytes that hold MPEG frame headers, as real pictures may; version 4 with a
// footer.
QByteArray id3v2Tag(int version, const QByteArray& title, bool picture)
{
    QByteArray junk;
    for (int i = 0; i < 600; ++i)
        junk += QByteArray("\xff\xfb\x90\x64", 4);  // a 128 kbit/s 44.1 kHz header, again and again
    QByteArray frames;
    if (version == 2) {
        frames += "TT2" + bigEndian(uint32_t(title.size() + 1), 3) + '\0' + title;
        if (picture)
            frames += "PIC" + bigEndian(uint32_t(junk.size() + 6), 3) + QByteArray("\0JPG\3\0", 6) + junk;
    } else {
        auto size = [&](uint32_t v) { return version == 4 ? syncsafe(v) : bigEndian(v, 4); };
        frames += "TIT2" + size(uint32_t(title.size() + 1)) + QByteArray(2, '\0') + char(version == 4 ? 3 : 0) + title;
        if (picture)
            frames += "APIC" + size(uint32_t(junk.size() + 14)) + QByteArray(2, '\0') +
                      QByteArray("\0image/jpeg\0\3\0", 14) + junk;
    }
    if (version != 4)
        frames += QByteArray(512, '\0');  // padding
    const char flags = version == 4 ? 0x10 : 0;
    QByteArray tag = "ID3" + chars({char(version), 0, flags}) + syncsafe(uint32_t(frames.size())) + frames;
    if (version == 4)
        tag += "3DI" + chars({char(version), 0, flags}) + syncsafe(uint32_t(frames.size()));
    return tag;
}

}  // namespace

TEST_F(EngineDriver, MpegFilesJoinedEndToEndWithTheirTagsReadThroughTheTags)
{
    // Three files of the encoder's own, each with a tag of another version in front, joined
    // as they are; the peer is the same encoder's decoder.
    const Pcm pcm{44100, 2, 16};
    auto lame = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    QByteArray joined, withPictures;
    const struct {
        double hz;
        int64_t frames;
        const char* mode;
        int tagVersion;
    } parts[] = {{440.0, 44100 * 3, "-b", 2}, {660.0, 44100 * 2 + 555, "-V", 3}, {880.0, 44100 * 2 + 1234, "-b", 4}};
    for (const auto& part : parts) {
        const QString wav = path(QStringLiteral("part %1.wav").arg(part.tagVersion));
        const QString mp3 = path(QStringLiteral("part %1.mp3").arg(part.tagVersion));
        ASSERT_TRUE(fixtures::writeFile(wav, fixtures::wavBytes(pcm, fixtures::sine(pcm, part.frames, part.hz))));
        ASSERT_TRUE(lame({QLatin1String(part.mode), QLatin1String(part.mode == QLatin1String("-b") ? "128" : "2"), wav, mp3}));
        const QByteArray title = "Part " + QByteArray::number(part.tagVersion);
        joined += id3v2Tag(part.tagVersion, title, false) + fixtures::readFile(mp3);
        withPictures += id3v2Tag(part.tagVersion, title, true) + fixtures::readFile(mp3);
    }
    const QString file = path(QStringLiteral("joined.mp3"));
    ASSERT_TRUE(fixtures::writeFile(file, joined));
    const QString decoded = path(QStringLiteral("peer.wav"));
    const int64_t peer =
        peerFrames(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--decode"), file, decoded}, 2, decoded);
    ASSERT_GT(peer, 44100 * 7);

    EXPECT_EQ(probedMs(file), (peer * 1000 + 44099) / 44100);
    const QString out = path(QStringLiteral("out.wav"));
    DriverRun r = driver({QStringLiteral("convert"), file, out, QStringLiteral("wav:44100:2:16")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto ours = fixtures::parseWavFile(out);
    const auto theirs = fixtures::parseWavFile(decoded);
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(ours->data.size(), theirs->data.size());
    // Sample for sample the same audio all the way (decoders round a little differently): a
    // frame lost or a tag decoded as sound would shift or spoil everything after it.
    int64_t worst = 0;
    for (qsizetype i = 0; i + 1 < ours->data.size(); i += 2)
        worst = std::max(worst, std::abs(int64_t(int16_t(fixtures::get16(ours->data, i))) -
                                         int64_t(int16_t(fixtures::get16(theirs->data, i)))));
    EXPECT_LE(worst, 64);

    // What the tags hold is no audio, whatever its bytes look like: tags whose pictures are
    // full of frame headers cost nothing and add nothing.
    const QString pictures = path(QStringLiteral("joined with pictures.mp3"));
    ASSERT_TRUE(fixtures::writeFile(pictures, withPictures));
    EXPECT_EQ(probedMs(pictures), probedMs(file));
    const QString outPictures = path(QStringLiteral("out pictures.wav"));
    r = driver({QStringLiteral("convert"), pictures, outPictures, QStringLiteral("wav:44100:2:16")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(fixtures::readFile(outPictures) == fixtures::readFile(out));

    // Joined after a WAV: the whole stream, at that length.
    QFile::remove(out);
    const QString first = path(QStringLiteral("part 2.wav"));
    r = driver({QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), first, file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(wavFrames(out, 2), 44100 * 3 + peer);
}

TEST_F(EngineDriver, ATagValueTooLargeToTakeIsPassedOverAndTheJobsLogSaysSo)
{
    // A comment of 2.4 compressed to a few kilobytes that inflates to 4 MiB, past the most a
    // tag's value is read up to; the title beside it is read.
    const QByteArray comment = qCompress(QByteArray("\0eng\0", 5) + QByteArray(4 << 20, 'x'), 9).mid(4);
    const QByteArray frames = "COMM" + syncsafe(uint32_t(comment.size())) + chars({0, 0x08}) + comment + "TIT2" +
                              syncsafe(6) + chars({0, 0}) + QByteArray("\0Title", 6);
    QByteArray silence(417, '\0');
    silence.replace(0, 3, QByteArray("\xff\xfb\x90", 3));
    const QString file = path(QStringLiteral("big comment.mp3"));
    ASSERT_TRUE(fixtures::writeFile(file, "ID3" + chars({4, 0, 0}) + syncsafe(uint32_t(frames.size())) + frames +
                                              silence.repeated(40)));
    const QString note = QStringLiteral("The ID3v2 frame COMM of the file '%1' holds more than the 1 MiB a tag's value "
                                        "is read up to; it was passed over.\n")
                             .arg(file);

    DriverRun r = driver({QStringLiteral("probe"), file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\ntitle=Title\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\ncomment=\n"))) << r.out.toStdString();

    for (const char* command : {"join", "convert"}) {
        SCOPED_TRACE(command);
        const QString out = path(QStringLiteral("out %1.wav").arg(QLatin1String(command)));
        r = driver(QLatin1String(command) == QLatin1String("join")
                       ? QStringList{QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), file}
                       : QStringList{QStringLiteral("convert"), file, out, QStringLiteral("wav:44100:2:16")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, note);
        EXPECT_EQ(wavFrames(out, 2), 40 * 1152 - 529);
    }
}

TEST_F(EngineDriver, OggVorbisFilesThatLostTheirFirstAudioPageFailAtTheLengthTheirLastPageStates)
{
    const Pcm pcm{44100, 2, 16};
    const QString out = path(QStringLiteral("out.wav"));
    // One second fits one audio page; five take several.
    for (const int seconds : {1, 5}) {
        SCOPED_TRACE(seconds);
        const QString source = path(QStringLiteral("source.wav"));
        ASSERT_TRUE(fixtures::writeFile(source, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * seconds))));
        const QString ogg = path(QStringLiteral("%1 s.ogg").arg(seconds));
        DriverRun r = driver({QStringLiteral("convert"), source, ogg, QStringLiteral("ogg:q:3")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        ASSERT_EQ(probedMs(ogg), seconds * 1000);
        // The first page with a granule position holds the first audio (the header pages before
        // it have none); its body is overwritten and no longer matches its checksum.
        QByteArray bytes = fixtures::readFile(ogg);
        qsizetype page = 0;
        while ((page = bytes.indexOf("OggS", page + 1)) > 0 && bytes.mid(page + 6, 8) == QByteArray(8, '\0')) {
        }
        ASSERT_GT(page, 0);
        const int segments = uint8_t(bytes[page + 26]);
        bytes.replace(page + 27 + segments, 200, QByteArray(200, '\x55'));
        const QString damaged = path(QStringLiteral("%1 s damaged.ogg").arg(seconds));
        ASSERT_TRUE(fixtures::writeFile(damaged, bytes));

        EXPECT_EQ(probedMs(damaged), seconds * 1000);
        QFile::remove(out);
        r = driver({QStringLiteral("convert"), damaged, out, QStringLiteral("wav:44100:2:16")});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("The file '") + damaged + QStringLiteral("' holds less audio than it claims")))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(EngineDriver, AnOggPageWhoseDamagedHeaderClaimsMoreThanTheFileHoldsCostsThatPageOnly)
{
    // A damaged header of a page near the end states a page longer than the rest of the file.
    // The pages after it are whole and the last one states the length: the file must read as
    // one that lost that page, never as an empty one.
    const Pcm pcm{44100, 2, 16};
    const QString source = path(QStringLiteral("source.wav"));
    ASSERT_TRUE(fixtures::writeFile(source, fixtures::wavBytes(pcm, fixtures::sine(pcm, 44100 * 5))));
    const QString ogg = path(QStringLiteral("whole.ogg"));
    DriverRun r = driver({QStringLiteral("convert"), source, ogg, QStringLiteral("ogg:q:3")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    ASSERT_EQ(probedMs(ogg), 5000);

    const QByteArray bytes = fixtures::readFile(ogg);
    std::vector<qsizetype> pages;
    for (qsizetype at = bytes.indexOf("OggS"); at >= 0; at = bytes.indexOf("OggS", at + 1))
        pages.push_back(at);
    ASSERT_GE(pages.size(), 4u);
    const struct {
        const char* what;
        size_t page;  // counted from the end: 2 is the last but one
    } cases[] = {{"the last page but one", 2}, {"the last page but two", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype page = pages[pages.size() - c.page];
        const qsizetype next = pages[pages.size() - c.page + 1];
        // 255 segments of 255 bytes: 65,307 bytes, more than the file holds from there on.
        QByteArray damaged = bytes;
        damaged[page + 26] = char(255);
        damaged.replace(page + 27, 255, QByteArray(255, '\xff'));
        ASSERT_GT(27 + 255 + 255 * 255, bytes.size() - page);
        const QString damagedFile = path(QStringLiteral("damaged %1.ogg").arg(c.page));
        ASSERT_TRUE(fixtures::writeFile(damagedFile, damaged));
        // The same file without that page at all.
        const QString lostFile = path(QStringLiteral("lost %1.ogg").arg(c.page));
        ASSERT_TRUE(fixtures::writeFile(lostFile, bytes.left(page) + bytes.mid(next)));

        EXPECT_EQ(probedMs(damagedFile), 5000);
        EXPECT_EQ(probedMs(lostFile), 5000);
        const QString outDamaged = path(QStringLiteral("out damaged %1.wav").arg(c.page));
        const QString outLost = path(QStringLiteral("out lost %1.wav").arg(c.page));
        const DriverRun fromDamaged = driver({QStringLiteral("convert"), damagedFile, outDamaged, QStringLiteral("wav:44100:2:16")});
        const DriverRun fromLost = driver({QStringLiteral("convert"), lostFile, outLost, QStringLiteral("wav:44100:2:16")});
        // Whatever the rule for a lost page makes of it, it makes the same of both.
        EXPECT_EQ(fromDamaged.status, fromLost.status);
        EXPECT_EQ(QString(fromDamaged.err).replace(damagedFile, QStringLiteral("F")),
                  QString(fromLost.err).replace(lostFile, QStringLiteral("F")));
        if (fromLost.status == 0) {
            EXPECT_EQ(fixtures::readFile(outDamaged), fixtures::readFile(outLost));
        } else {
            EXPECT_TRUE(fromDamaged.err.contains(QStringLiteral("holds less audio than it claims"))) << fromDamaged.err.toStdString();
            EXPECT_FALSE(QFile::exists(outDamaged));
        }
    }
}

TEST_F(EngineDriver, ProbeSaysTheBitsTheFileStoresAndFloatRf64ReadsAsItsSamples)
{
    // One second of a 1 kHz tone at half scale, as 16 and 64-bit integers and as floats of both
    // widths, in RIFF and in RF64 without a ds64 chunk (its data size "to the end of the file").
    const int rate = 8000;
    QByteArray s16, s64, f32, f64;
    for (int i = 0; i < rate; ++i) {
        const int16_t v = int16_t(16384 * std::sin(2 * M_PI * 1000.0 * i / rate));
        s16 += wavbytes::le(uint16_t(v), 2);
        s64 += wavbytes::le(uint64_t(int64_t(v)) << 48, 8);
        const float f = float(v) / 32768.0f;
        const double d = double(v) / 32768.0;
        uint32_t u32;
        uint64_t u64;
        memcpy(&u32, &f, 4);
        memcpy(&u64, &d, 8);
        f32 += wavbytes::le(u32, 4);
        f64 += wavbytes::le(u64, 8);
    }
    auto rf64 = [](const char* magic, const QByteArray& fmt, const QByteArray& data) -> QByteArray {
        return QByteArray(magic, 4) + wavbytes::le(0xFFFFFFFF, 4) + "WAVE" + wavbytes::chunk("fmt ", fmt) + "data" +
               wavbytes::le(0xFFFFFFFF, 4) + data;
    };
    const struct {
        const char* name;
        QByteArray content;
        const char* bits;
    } cases[] = {
        {"s16.wav", wavbytes::riff(wavbytes::chunk("fmt ", wavbytes::fmtBody(1, 1, rate, 16)) + wavbytes::chunk("data", s16)), "16"},
        {"f32.wav", wavbytes::riff(wavbytes::chunk("fmt ", wavbytes::fmtBody(3, 1, rate, 32)) + wavbytes::chunk("data", f32)), "32"},
        {"f64.wav", wavbytes::riff(wavbytes::chunk("fmt ", wavbytes::fmtBody(3, 1, rate, 64)) + wavbytes::chunk("data", f64)), "64"},
        {"s64.wav", wavbytes::riff(wavbytes::chunk("fmt ", wavbytes::fmtBody(1, 1, rate, 64)) + wavbytes::chunk("data", s64)), "64"},
        {"rf64 f64.wav", rf64("RF64", wavbytes::fmtBody(3, 1, rate, 64), f64), "64"},
        {"bw64 f32.wav", rf64("BW64", wavbytes::fmtBody(3, 1, rate, 32), f32), "32"},
        {"rf64 s16.wav", rf64("RF64", wavbytes::fmtBody(1, 1, rate, 16), s16), "16"},
    };
    const QString reference = path(QStringLiteral("s16.wav"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        const DriverRun probe = driver({QStringLiteral("probe"), file});
        ASSERT_EQ(probe.status, 0) << probe.err.toStdString();
        EXPECT_TRUE(probe.out.startsWith(QStringLiteral("duration_ms=1000\nrate=8000\nchannels=1\nbits=") +
                                         QLatin1String(c.bits) + QLatin1Char('\n')))
            << probe.out.toStdString();
        // Joined after the integer file, each gives back exactly its samples.
        const QString out = path(QStringLiteral("out %1").arg(QLatin1String(c.name)));
        const DriverRun r = driver({QStringLiteral("join"), out, QStringLiteral("wav:8000:1:16"), reference, file});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const auto parsed = fixtures::parseWavFile(out);
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(parsed->data == s16 + s16);
    }
}

TEST_F(EngineDriver, ChannelCountsTheConverterCannotFoldAreRefusedWhenTheFileIsRead)
{
    for (const int channels : {65535, 9, 25}) {
        SCOPED_TRACE(channels);
        const QString file = path(QStringLiteral("%1 channels.wav").arg(channels));
        // Built field by field: 65,535 channels overflow the header's block size and byte rate.
        const QByteArray samples = wavbytes::noise(4 * int64_t(channels) * 2, 1);
        ASSERT_TRUE(fixtures::writeFile(
            file, wavbytes::riff(wavbytes::chunk("fmt ", wavbytes::fmtBody(1, channels, 44100, 16)) +
                                 wavbytes::chunk("data", samples))));
        const DriverRun probe = driver({QStringLiteral("probe"), file});
        EXPECT_EQ(probe.status, 1);
        EXPECT_FALSE(probe.out.contains(QStringLiteral("duration_ms"))) << probe.out.toStdString();

        const QString out = path(QStringLiteral("out.wav"));
        const DriverRun r = driver({QStringLiteral("convert"), file, out, QStringLiteral("wav:44100:2:16")});
        EXPECT_EQ(r.status, 1);
        // The program's one line, with nothing of a library's log before it.
        EXPECT_EQ(r.err, QStringLiteral("The file '%1' has %2 channels; files of 1 to 8, 16 or 24 channels can be read. (2)\n")
                             .arg(file)
                             .arg(channels));
        EXPECT_FALSE(QFile::exists(out));
    }
    // Counts with a speaker layout fold to stereo.
    for (const int channels : {6, 16}) {
        SCOPED_TRACE(channels);
        const QString file = path(QStringLiteral("%1 channels.wav").arg(channels));
        const Pcm pcm{44100, channels, 16};
        ASSERT_TRUE(fixtures::writeFile(file, fixtures::wavBytes(pcm, fixtures::sine(pcm, 4410))));
        const QString out = path(QStringLiteral("out %1.wav").arg(channels));
        const DriverRun r = driver({QStringLiteral("convert"), file, out, QStringLiteral("wav:44100:2:16")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(outputFrames(out), 4410);
    }
}

// A range of no length holds no audio: converting or joining it is refused naming the file and
// the range, and no output is left (not an MP3 of no frames that no decoder reads).
TEST_F(EngineDriver, ARangeOfNoLengthIsRefused)
{
    const Pcm pcm{44100, 2, 16};
    const QString a = path(QStringLiteral("a.wav"));
    ASSERT_TRUE(fixtures::writeFile(a, fixtures::wavBytes(pcm, fixtures::pattern(pcm, 44100 * 2, 1))));
    const QString out = path(QStringLiteral("out"));
    const struct {
        QStringList args;
        const char* range;
    } cases[] = {
        {{QStringLiteral("convert"), a, out, QStringLiteral("wav:44100:2:16"), QStringLiteral("0"), QStringLiteral("0")},
         "start 0 s, length 0 s"},
        {{QStringLiteral("convert"), a, out, QStringLiteral("mp3:128"), QStringLiteral("1"), QStringLiteral("0")}, "start 1 s, length 0 s"},
        {{QStringLiteral("convert"), a, out, QStringLiteral("ogg:q:5"), QStringLiteral("-1"), QStringLiteral("0")},
         "from the start, length 0 s"},
        {{QStringLiteral("join"), out, QStringLiteral("mp3:128"), a, a + QStringLiteral("@0+0")}, "start 0 s, length 0 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const DriverRun r = driver(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("The range (") + QLatin1String(c.range) + QStringLiteral(") of the file '") + a +
                                   QStringLiteral("' is not valid: it holds no audio.")))
            << r.err.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("a.wav")});
    }
}

// A source whose structure says it holds no audio gives none; an MP3 of no frames is a file
// some decoders refuse, so that job fails and leaves nothing, while a WAV of none is written.
TEST_F(EngineDriver, SourcesOfNoAudioLeaveNoMp3)
{
    const Pcm pcm{44100, 2, 16};
    const QString empty = path(QStringLiteral("empty.wav"));
    ASSERT_TRUE(fixtures::writeFile(empty, fixtures::wavBytes(pcm, QByteArray())));
    const QString out = path(QStringLiteral("out"));
    const struct {
        QStringList args;
        bool written;
    } cases[] = {
        {{QStringLiteral("convert"), empty, out, QStringLiteral("mp3:128")}, false},
        {{QStringLiteral("join"), out, QStringLiteral("mp3:128"), empty, empty}, false},
        {{QStringLiteral("convert"), empty, out, QStringLiteral("wav:44100:2:16")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const DriverRun r = driver(c.args);
        EXPECT_EQ(r.status, c.written ? 0 : 1) << r.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(out), c.written);
        if (!c.written) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot write the file '") + out +
                                       QStringLiteral("': the sources give no audio, and an MP3 cannot hold none.")))
                << r.err.toStdString();
        }
        QFile::remove(out);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("empty.wav")});
    }
}

TEST_F(EngineDriver, RangesBeyondWhatSixtyFourBitsCountAreRefused)
{
    const Pcm pcm{44100, 2, 16};
    const QString a = path(QStringLiteral("a.wav"));
    ASSERT_TRUE(fixtures::writeFile(a, fixtures::wavBytes(pcm, fixtures::pattern(pcm, 44100 * 2, 1))));
    const QString out = path(QStringLiteral("out.wav"));
    for (const QString& range : {QStringLiteral("@9223372036854775807+1"), QStringLiteral("@1+9223372036854775807"),
                                 QStringLiteral("@12009599006322+1")}) {
        SCOPED_TRACE(range.toStdString());
        const DriverRun r = driver({QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), a + range});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("of the file '") + a + QStringLiteral("' is not valid"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // The longest range that can be counted is a range like any other: it runs to the end.
    const DriverRun whole = driver({QStringLiteral("join"), out, QStringLiteral("wav:44100:2:16"), a + QStringLiteral("@1+12009599006321")});
    EXPECT_EQ(whole.status, 0) << whole.err.toStdString();
    const auto parsed = fixtures::parseWavFile(out);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->data.size(), 44100 * 4);
}

namespace {

// The shared libraries the driver asks for by name, from its dynamic section.
QStringList neededLibraries()
{
    QProcess p;
    p.start(QStringLiteral("readelf"),
            {QStringLiteral("-d"), QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/engine-driver")});
    if (!p.waitForFinished(30000))
        return {QStringLiteral("(readelf did not run)")};
    QStringList needed;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("(NEEDED)")))
            needed << line.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0);
    return needed;
}

}  // namespace

// A link at the output name is followed: a link to a file is written through; one to a folder,
// a pipe, nothing or itself is refused naming what it leads to, and everything stays as it was.
TEST_F(EngineDriver, ConvertWritesThroughALinkToAFileAndRefusesAnyOtherLink)
{
    const Pcm pcm{8000, 1, 16};
    const QByteArray audio = fixtures::pattern(pcm, 4000, 4);
    ASSERT_TRUE(fixtures::writeFile(path(QStringLiteral("in.wav")), fixtures::wavBytes(pcm, audio)));
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_NO_FATAL_FAILURE(specialfiles::makeLinkTargets(elsewhere, "old"));
    ASSERT_TRUE(QDir(elsewhere).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("loop.wav")), path(QStringLiteral("loop.wav"))));
    const struct {
        const char* link;
        QString leadsTo;
        const char* why;  // "" where the output is written through
    } cases[] = {
        {"to-file.wav", elsewhere + QStringLiteral("/file.wav"), ""},
        {"to-folder.wav", elsewhere + QStringLiteral("/folder"), ", a folder: it is not replaced."},
        {"to-pipe.wav", elsewhere + QStringLiteral("/pipe"), ", a named pipe: it is not replaced."},
        {"dangling.wav", elsewhere + QStringLiteral("/never.wav"), ", which does not exist: it is not replaced."},
        {"loop.wav", path(QStringLiteral("loop.wav")), ", which leads round in a loop: it is not replaced."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const QString link = path(QLatin1String(c.link));
        if (!QFileInfo(link).isSymLink()) {
            ASSERT_TRUE(QFile::link(c.leadsTo, link));
        }
        const DriverRun r = driver({QStringLiteral("convert"), path(QStringLiteral("in.wav")), link, QStringLiteral("wav:8000:1:16")});
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(link), c.leadsTo);
        if (QLatin1String(c.why).isEmpty()) {
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            const auto written = fixtures::parseWavFile(c.leadsTo);
            ASSERT_TRUE(written);
            EXPECT_TRUE(written->data == audio);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("The output file '") + link + QStringLiteral("' is a symbolic link to '") +
                                       c.leadsTo + QLatin1Char('\'') + QLatin1String(c.why)))
                << r.err.toStdString();
        }
    }
    // Nothing was made where the dangling link pointed, the pipe is still a pipe, and no part
    // file is left anywhere.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(elsewhere + QStringLiteral("/pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("file.wav"), QStringLiteral("folder"), QStringLiteral("pipe")}));
    EXPECT_TRUE(QDir(elsewhere + QStringLiteral("/folder")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(QDir(dir.path()).entryList(QStringList{QStringLiteral(".*part*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList());
}

TEST_F(EngineDriver, ConvertNeverReplacesAFileOfAListedImageDrive)
{
    const Pcm pcm{8000, 1, 16};
    ASSERT_TRUE(fixtures::writeFile(path(QStringLiteral("in.wav")), fixtures::wavBytes(pcm, fixtures::pattern(pcm, 800, 5))));
    // An audio image whose sheet names its data file, and a data image.
    const QString cue = path(QStringLiteral("disc.cue")), bin = path(QStringLiteral("disc.bin")), iso = path(QStringLiteral("data.iso"));
    ASSERT_TRUE(fixtures::writeFile(cue, "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    ASSERT_TRUE(fixtures::writeFile(bin, QByteArray(2352 * 10, '\1')));
    ASSERT_TRUE(fixtures::writeFile(iso, QByteArray(2048 * 20, '\2')));
    ASSERT_TRUE(QFile::link(bin, path(QStringLiteral("to-bin.wav"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMERE_DRIVES"), cue + QLatin1Char(':') + iso);
    const struct {
        QString output;
        QString image;
        const char* drive;
    } cases[] = {
        {bin, bin, "D: disc.cue"},
        {cue, cue, "D: disc.cue"},
        {iso, iso, "E: data.iso"},
        {path(QStringLiteral("to-bin.wav")), bin, "D: disc.cue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const QByteArray before = fixtures::readFile(c.image);
        const DriverRun r = driver({QStringLiteral("convert"), path(QStringLiteral("in.wav")), c.output, QStringLiteral("wav:8000:1:16")}, env);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("' of the disc in the drive '") + QLatin1String(c.drive) +
                                   QStringLiteral("': a disc is never written over.")))
            << r.err.toStdString();
        EXPECT_EQ(fixtures::readFile(c.image), before);
    }
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("to-bin.wav"))).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 5);
}

TEST(EngineDriverLinks, QtCoreAndNoWidgetsNoCodecLibraries)
{
    const QStringList needed = neededLibraries();
    ASSERT_TRUE(needed.contains(QStringLiteral("libQt6Core.so.6"))) << needed.join(' ').toStdString();
    for (const QString& lib : needed) {
        const bool otherQt = lib.startsWith(QStringLiteral("libQt6")) && lib != QStringLiteral("libQt6Core.so.6");
        const bool codec = lib.startsWith(QStringLiteral("libav")) || lib.startsWith(QStringLiteral("libsw")) ||
                           lib.contains(QStringLiteral("mp3lame")) || lib.contains(QStringLiteral("vorbis"));
        EXPECT_FALSE(otherQt || codec) << lib.toStdString();
    }
}
