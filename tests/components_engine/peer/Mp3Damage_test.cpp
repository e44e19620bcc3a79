// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Damaged and unusual MP3 streams, read by the engine as the reference decoders read them: the
// length `lame --decode` gives (it drops the decoder's delay of a stream without gapless
// information, as the engine does), and the samples of libmpg123's own command line, whose
// library the engine decodes with (from sample 529 on where that command line keeps the
// decoder's delay). What adding shows is what the decode holds. Streams that claim audio they
// do not hold, or change their rate midway, are refused naming the file.

#include "tests/components_engine/EngineFixtures.h"
#include "tests/components_engine/peer/ReaderVariants.h"
#include "tests/support/ReferenceAudio.h"

#include "components/engine/shared/AudioEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <climits>

using namespace engine;

namespace {

class Mp3Damage : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QByteArray encode(const QString& name, const QStringList& options, int rate = 44100)
    {
        const QString tone = path(QStringLiteral("tone-%1.wav").arg(rate));
        // sox dithers its 16-bit output with noise seeded from the clock unless told to repeat
        // it (-R): the same tone, frames and damage on every run.
        if (!QFile::exists(tone)) {
            EXPECT_TRUE(refaudio::run(QStringLiteral("/usr/bin/sox"),
                                      {QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                       QStringLiteral("16"), tone, QStringLiteral("synth"), QStringLiteral("3.332"),
                                       QStringLiteral("sine"), QStringLiteral("300-3000"), QStringLiteral("vol"),
                                       QStringLiteral("0.5")}));
        }
        QStringList args{QStringLiteral("--quiet")};
        args << options << tone << path(name);
        EXPECT_TRUE(refaudio::run(QStringLiteral("/usr/bin/lame"), args));
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
};

// Where the stream's frame number `n` starts (the info frame is frame 0 where there is one):
// each frame's length is taken from its header, as sync bytes also turn up inside frames.
// The files are MPEG-1 layer III at 44.1 kHz.
qsizetype frameAt(const QByteArray& mp3, int n)
{
    static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    qsizetype at = mp3.indexOf(QByteArray("\xff\xfb", 2));
    for (int i = 0; i < n && at >= 0 && at + 2 < mp3.size(); ++i) {
        const uint8_t b2 = uint8_t(mp3[at + 2]);
        at += 144 * 1000 * kBitrates[b2 >> 4] / 44100 + ((b2 >> 1) & 1);
    }
    return at;
}

QByteArray insertAt(const QByteArray& mp3, int frame, const QByteArray& bytes)
{
    const qsizetype at = frameAt(mp3, frame);
    return mp3.left(at) + bytes + mp3.mid(at);
}

QByteArray randomBytes(int n, unsigned seed)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char((seed = seed * 1103515245u + 12345u) >> 16);
    return out;
}

// The LAME tag's encoder delay set to `delay` (its padding kept).
QByteArray withEncoderDelay(QByteArray mp3, int delay)
{
    const qsizetype lame = mp3.indexOf("LAME");
    const int padding = (uint8_t(mp3[lame + 22]) & 0x0f) << 8 | uint8_t(mp3[lame + 23]);
    mp3[lame + 21] = char(delay >> 4);
    mp3[lame + 22] = char((delay & 0x0f) << 4 | padding >> 8);
    return mp3;
}

// Each frame's body (after its 4-byte header) from frame `first` up to frame `end` (to the end
// of the stream by default) overwritten with random bytes: sound headers, and an Info frame where
// the stream has one, over noise.
QByteArray noiseBodies(QByteArray mp3, int first, int end = INT_MAX)
{
    for (int n = first; n < end; ++n) {
        const qsizetype at = frameAt(mp3, n), next = frameAt(mp3, n + 1);
        if (at < 0 || next > mp3.size() || next <= at)
            return mp3;
        mp3.replace(at + 4, next - at - 4, randomBytes(int(next - at - 4), unsigned(n)));
    }
    return mp3;
}

}  // namespace

TEST_F(Mp3Damage, DamagedAndUnusualStreamsReadAsTheReferencesReadThem)
{
    const QByteArray plain = encode(QStringLiteral("plain.mp3"), {QStringLiteral("-t")});
    const QByteArray tagged = encode(QStringLiteral("info.mp3"), {});
    // Bytes between frames are passed over: the stream reads whole, as it was encoded.
    const int64_t plainFrames = refaudio::lameDecode(path(QStringLiteral("plain.mp3")), path(QStringLiteral("plain.wav"))).frames();
    const int64_t taggedFrames = refaudio::lameDecode(path(QStringLiteral("info.mp3")), path(QStringLiteral("info.wav"))).frames();
    struct Row {
        QString name;
        QByteArray bytes;
        bool gapless;        // an info frame with the LAME tag's delay and padding
        bool lameLength;     // lame --decode gives the length (else mpg123, less its delay where it keeps it)
        int64_t whole = -1;  // the length of the undamaged stream, where that is the length
    };
    std::vector<Row> rows;
    for (int frame : {3, 10, 30}) {
        // lame --decode loses frames after some junk (8 after this junk at frame 3).
        rows.push_back({QStringLiteral("plain-junk-%1.mp3").arg(frame), insertAt(plain, frame, randomBytes(100, frame)),
                        false, false, plainFrames});
        // lame --decode loses half a frame or a whole one at a frame's worth of zeros; mpg123
        // reads the stream whole, as it was encoded.
        rows.push_back({QStringLiteral("plain-zeros-%1.mp3").arg(frame), insertAt(plain, frame, QByteArray(418, '\0')),
                        false, false, plainFrames});
        rows.push_back({QStringLiteral("info-junk-%1.mp3").arg(frame), insertAt(tagged, frame, randomBytes(100, frame)),
                        true, false, taggedFrames});
        rows.push_back({QStringLiteral("info-zeros-%1.mp3").arg(frame), insertAt(tagged, frame, QByteArray(418, '\0')),
                        true, false, taggedFrames});
    }
    // A damaged stretch at the start (a disk block's worth of frames whose bodies are noise)
    // among sound frames: those frames decode silent, as in both references, and the rest reads.
    rows.push_back({QStringLiteral("plain-noise-start.mp3"), noiseBodies(plain, 0, 12), false, false, plainFrames});
    rows.push_back({QStringLiteral("info-noise-start.mp3"), noiseBodies(tagged, 1, 13), true, false, taggedFrames});
    // Cut in the middle of a frame, with no info frame to count what is gone: the cut frame
    // decodes for what it holds, as lame --decode decodes it.
    rows.push_back({QStringLiteral("plain-cut.mp3"), plain.left(frameAt(plain, 46) + 200), false, true});
    rows.push_back({QStringLiteral("free-format.mp3"),
                    encode(QStringLiteral("free-format-source.mp3"), {QStringLiteral("--freeformat"), QStringLiteral("-b"),
                                                                      QStringLiteral("200")}),
                    true, true});
    // Info frames whose encoder delay is 0 (as libshine and some muxers write them) or the
    // largest a tag holds; lame --decode takes 4095 for no delay at all.
    rows.push_back({QStringLiteral("delay-0.mp3"), withEncoderDelay(tagged, 0), true, true});
    rows.push_back({QStringLiteral("delay-4095.mp3"), withEncoderDelay(tagged, 4095), true, false});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        write(row.name, row.bytes);
        const QString file = path(row.name);
        const refaudio::Samples lame = refaudio::lameDecode(file, file + QStringLiteral(".lame.wav"));
        refaudio::Samples mpg123 = refaudio::mpg123Decode(file, file + QStringLiteral(".mpg123.wav"));
        if (!row.gapless)
            mpg123.values.erase(mpg123.values.begin(), mpg123.values.begin() + 529 * mpg123.channels);
        const int64_t expected = row.whole >= 0 ? row.whole : row.lameLength ? lame.frames() : mpg123.frames();

        SourceInfo probed;
        QString error;
        ASSERT_TRUE(probeAudioSource(file, &probed, &error)) << error.toStdString();
        EXPECT_EQ(probed.totalFrames, expected) << "probe";
        const std::vector<uint8_t> ours = fixtures::decodeAll(file, PcmFormat{44100, 2, 16});
        const refaudio::Samples decoded = refaudio::fromPcm16(
            QByteArray(reinterpret_cast<const char*>(ours.data()), qsizetype(ours.size())), 44100, 2);
        EXPECT_EQ(decoded.frames(), expected) << "decode";
        // Sample for sample what mpg123 gives, up to the damage where a stray header in it
        // makes mpg123 write a frame of another rate into its output.
        const int64_t common = std::min(decoded.frames(), mpg123.frames());
        const int64_t compared = mpg123.frames() == expected ? common : std::min<int64_t>(common, 3 * 1152 - 529);
        EXPECT_EQ(refaudio::compare(decoded, 0, mpg123, 0, compared).largest, 0) << "samples";
    }
}

TEST_F(Mp3Damage, StreamsThatClaimWhatTheyDoNotHoldAreRefusedNamingTheFile)
{
    const QByteArray plain = encode(QStringLiteral("plain.mp3"), {QStringLiteral("-t")});
    const QByteArray tagged = encode(QStringLiteral("info.mp3"), {});
    const QByteArray low = encode(QStringLiteral("low.mp3"), {}, 22050);
    const qsizetype frame10 = frameAt(tagged, 10);
    const QByteArray overwritten =
        tagged.left(frame10) + randomBytes(int(frameAt(tagged, 11) - frame10), 10) + tagged.mid(frameAt(tagged, 11));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
        // Its Info frame's count of the frames and bytes that are all there is what adding
        // shows: the decode is the first to find the frames short of it.
        bool decodeFinds = false;
    } cases[] = {
        // Its info frame counts the whole file's frames and bytes.
        {"truncated.mp3", tagged.left(tagged.size() / 2 + 7), "is truncated"},
        // 44.1 kHz, then 22.05 kHz joined with cat.
        {"rates.mp3", tagged + low, "changes its sample rate or channels midway"},
        // A frame overwritten in place: the file keeps its size, the frame is gone.
        {"overwritten.mp3", overwritten, "holds less audio than it claims", true},
        {"overwritten-and-tagged.mp3", overwritten + "TAG" + QByteArray(125, ' ') + "junk", "holds less audio than it claims"},
        // The first frame of audio zeroed in place, right after the Info frame: nothing is cut off.
        {"first-frame-zeroed.mp3",
         tagged.left(frameAt(tagged, 1)) + QByteArray(frameAt(tagged, 2) - frameAt(tagged, 1), '\0') + tagged.mid(frameAt(tagged, 2)),
         "holds less audio than it claims"},
        // Sound frame headers over noise: the library decodes hardly any of those frames.
        {"noise.mp3", noiseBodies(plain, 0), "holds less audio than it claims"},
        {"noise-info.mp3", noiseBodies(tagged, 1), "holds less audio than it claims", true},
        // An Info frame without a LAME tag counts the frames as one with it does.
        {"truncated-without-lame-tag.mp3", readervariants::withoutLameTag(tagged).left(tagged.size() / 2 + 7), "is truncated"},
        {"overwritten-without-lame-tag.mp3", readervariants::withoutLameTag(overwritten), "holds less audio than it claims", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(QLatin1String(c.name), c.bytes);
        const QString file = path(QLatin1String(c.name));
        const QString named = QStringLiteral("'%1' ").arg(QDir::toNativeSeparators(file));
        QString error;
        SourceInfo probed;
        auto reader = AudioReader::open(file, &error);
        EXPECT_EQ(probeAudioSource(file, &probed, &error), c.decodeFinds);
        if (c.decodeFinds) {
            ASSERT_TRUE(reader) << error.toStdString();
            EXPECT_EQ(reader->info().totalFrames, probed.totalFrames);
            ASSERT_TRUE(reader->setOutputFormat(PcmFormat{44100, 2, 16}, &error));
            std::vector<uint8_t> buffer(4 * 4096);
            int64_t n = 0;
            while ((n = reader->read(buffer.data(), 4096, &error)) > 0) {
            }
            EXPECT_EQ(n, -1);
        }
        EXPECT_EQ(reader == nullptr, !c.decodeFinds);
        EXPECT_TRUE(error.contains(named + QLatin1String(c.reason))) << error.toStdString();
    }
}

// Bytes between the first frame and the second: the library alone takes the first frame (the
// Info frame, or the first frame of audio) for no frame, as its sync wants a header right after
// it, and mpg123 reads them so. With an Info frame the gapless cut would be lost (the encoder's
// delay and padding read as audio, 1,138 samples more than lame --decode gives); without one
// the first frame's audio (1,152 samples).
TEST_F(Mp3Damage, BytesAfterTheFirstFrameLoseNothing)
{
    const QByteArray plain = encode(QStringLiteral("plain.mp3"), {QStringLiteral("-t")});
    const QByteArray tagged = encode(QStringLiteral("info.mp3"), {});
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("plain-junk-1.mp3"), insertAt(plain, 1, randomBytes(100, 1))},
                                      std::pair{QStringLiteral("info-junk-1.mp3"), insertAt(tagged, 1, randomBytes(100, 1))},
                                      std::pair{QStringLiteral("info-zeros-1.mp3"), insertAt(tagged, 1, QByteArray(418, '\0'))}}) {
        SCOPED_TRACE(name.toStdString());
        write(name, bytes);
        const QString file = path(name);
        const int64_t expected = refaudio::lameDecode(file, file + QStringLiteral(".lame.wav")).frames();
        SourceInfo probed;
        QString error;
        ASSERT_TRUE(probeAudioSource(file, &probed, &error)) << error.toStdString();
        EXPECT_EQ(probed.totalFrames, expected) << "probe";
        EXPECT_EQ(int64_t(fixtures::decodeAll(file, PcmFormat{44100, 2, 16}).size() / 4), expected) << "decode";
    }
}
