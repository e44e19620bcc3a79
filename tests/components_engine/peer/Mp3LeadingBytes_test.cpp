// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// MP3 files with bytes between their start (or the end of their ID3v2 tag) and their first frame:
// the zeros taggers leave after a tag beyond its stated size, text, random bytes. They must read
// exactly as the bare stream does, as `lame --decode` reads them: the info frame is no audio
// wherever the first frame starts, and the length and the encoder's delay come from it.

#include "tests/components_engine/EngineFixtures.h"
#include "tests/components/WavFixtures.h"
#include "tests/support/ProcessorTime.h"
#include "tests/support/ReferenceAudio.h"
#include "tests/support/WavBytes.h"

#include <QCoreApplication>

using namespace engine;

namespace {

QString driverPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/engine-driver");
}

// An ID3v2.3 tag holding one title frame, its size stating exactly that frame.
QByteArray id3TitleTag(const QByteArray& title)
{
    const QByteArray text = '\0' + title;
    QByteArray frame = "TIT2";
    for (int shift : {24, 16, 8, 0})
        frame.append(char(uint32_t(text.size()) >> shift));
    frame += QByteArray(2, '\0') + text;
    const uint32_t n = uint32_t(frame.size());
    QByteArray header("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        header.append(char((n >> shift) & 0x7f));
    return header + frame;
}

// Bytes of a fixed pseudo-random sequence without the byte a frame header starts with, which
// lame, looking byte by byte, would take for the stream's start (the stray header below is the
// case of such a byte).
QByteArray randomBytes(int count, uint32_t seed)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out.append(char(std::min<uint32_t>(seed >> 24, 0xfe)));
    }
    return out;
}

class Mp3LeadingBytes : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/sox", "/usr/bin/lame"})
            ASSERT_TRUE(QFile::exists(QLatin1String(tool)))
                << tool << " is missing: install it (tools/debian-packages.txt lists it)";
        const QString source = refaudio::soxSource(m_dir.path(), QStringLiteral("s.wav"), 44100, 2, 16, 3);
        // A constant bitrate carries an "Info" frame, a variable one a "Xing" frame.
        for (const auto& [name, options] :
             {std::pair{QStringLiteral("cbr.mp3"), QStringList{QStringLiteral("-b"), QStringLiteral("128")}},
              std::pair{QStringLiteral("vbr.mp3"), QStringList{QStringLiteral("-V"), QStringLiteral("4")}}}) {
            QString output;
            ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/lame"),
                                      QStringList{QStringLiteral("--quiet")} + options + QStringList{source, path(name)},
                                      &output))
                << output.toStdString();
        }
        m_cbr = fixtures::readFile(path(QStringLiteral("cbr.mp3")));
        m_vbr = fixtures::readFile(path(QStringLiteral("vbr.mp3")));
        ASSERT_FALSE(m_cbr.isEmpty());
        ASSERT_FALSE(m_vbr.isEmpty());
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    refaudio::Samples lameDecode(const QString& mp3)
    {
        return refaudio::lameDecode(mp3, path(QStringLiteral("lame-%1.wav").arg(m_decodes++)));
    }
    // Without the decoder's delay, which the command line keeps where it finds no info frame
    // first and lame --decode (and the engine) drop.
    refaudio::Samples mpg123DecodeWithoutDelay(const QString& mp3)
    {
        refaudio::Samples s = refaudio::mpg123Decode(mp3, path(QStringLiteral("mpg123-%1.wav").arg(m_decodes++)));
        s.values.erase(s.values.begin(), s.values.begin() + 529 * s.channels);
        return s;
    }

    struct Shape {
        const char* what;
        QString file;
        QString bare;            // the stream without the bytes before it
        const char* title;       // the tag's, or nullptr
        bool lameReadsIt = true;  // else lame decodes bytes before the stream: the bare one is the reference
        // lame decodes bytes before the stream, and so does libmpg123, whose reading is the reference.
        bool mpg123Reads = false;
    };

    // Each way of putting bytes before the first frame, written beside the bare streams.
    std::vector<Shape> makeShapes()
    {
        const QString cbr = path(QStringLiteral("cbr.mp3"));
        const QString vbr = path(QStringLiteral("vbr.mp3"));
        const QByteArray text = QByteArray("Recorded live at the old mill, second set.\r\n").repeated(4);
        // 128 kbit/s at 44.1 kHz: 417 bytes a frame, the body no decodable audio.
        const QByteArray twoFrames = QByteArray(QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\x55')).repeated(2);
        const struct {
            const char* what;
            const char* name;
            QByteArray before;
            bool vbr;
            const char* title;
            bool lameReadsIt;
            bool mpg123Reads = false;
        } made[] = {
            {"zeros after its tag", "zeros-after-tag.mp3", id3TitleTag("Zeros after the tag") + QByteArray(700, '\0'),
             false, "Zeros after the tag", true},
            {"text before its frames", "text-before.mp3", text, false, nullptr, true},
            {"random bytes before its frames", "random-before.mp3", randomBytes(1000, 1), false, nullptr, true},
            {"a variable bitrate's Xing frame after zeros", "vbr-zeros-after-tag.mp3",
             id3TitleTag("Xing") + QByteArray(333, '\0'), true, "Xing", true},
            // A frame header alone among the bytes, with no frame after it: lame takes it for the
            // start of the stream, the structure does not.
            {"a stray frame header before its frames", "stray-header-before.mp3",
             "junk " + QByteArray("\xff\xfb\x90\x64", 4) + text, false, nullptr, false},
            // Two frames of the stream's own kind in a row among the bytes (a picture a tagger
            // left behind its new, smaller tag), then bytes that are no frame. lame decodes the
            // two as audio, and so does libmpg123 (with the info frame after them).
            {"two frames in a row, then zeros, after its tag", "frame-pair-then-zeros.mp3",
             id3TitleTag("Old cover") + twoFrames + QByteArray(300, '\0'), false, "Old cover", false, true},
            {"text, two frames in a row, text", "frame-pair-in-text.mp3", text + twoFrames + text, false, nullptr, false,
             true},
            {"two frames in a row, then zeros, before a Xing frame", "frame-pair-then-xing.mp3",
             twoFrames + QByteArray(64, '\0'), true, nullptr, false, true},
            // The same frames running straight into the stream's info frame, whose byte count is
            // that of the audio from it on.
            {"two frames in a row right before the info frame, after its tag", "frame-pair-into-info.mp3",
             id3TitleTag("Old cover") + twoFrames, false, "Old cover", false, true},
            {"three frames in a row right before the Xing frame", "frames-into-xing.mp3",
             twoFrames + twoFrames.left(417), true, nullptr, false, true},
        };
        std::vector<Shape> shapes;
        for (const auto& m : made) {
            const QString file = path(QString::fromLatin1(m.name));
            EXPECT_TRUE(fixtures::writeFile(file, m.before + (m.vbr ? m_vbr : m_cbr)));
            shapes.push_back({m.what, file, m.vbr ? vbr : cbr, m.title, m.lameReadsIt, m.mpg123Reads});
        }
        return shapes;
    }

    QTemporaryDir m_dir;
    QByteArray m_cbr, m_vbr;
    int m_decodes = 0;
};

TEST_F(Mp3LeadingBytes, ReadAsTheBareStreamAndAsLameDecodesThem)
{
    const PcmFormat out{44100, 2, 16};
    for (const Shape& shape : makeShapes()) {
        SCOPED_TRACE(shape.what);
        const refaudio::Samples bareReference = lameDecode(shape.bare);
        const refaudio::Samples reference = shape.mpg123Reads ? mpg123DecodeWithoutDelay(shape.file)
                                            : shape.lameReadsIt ? lameDecode(shape.file)
                                                                : bareReference;
        if (!shape.mpg123Reads) {
            ASSERT_EQ(reference.frames(), bareReference.frames()) << "lame reads the bytes before the stream as audio";
        }
        ASSERT_GT(reference.frames(), 44100 * 2);

        SourceInfo probed;
        QString error;
        ASSERT_TRUE(probeAudioSource(shape.file, &probed, &error)) << error.toStdString();
        EXPECT_EQ(probed.totalFrames, reference.frames()) << "probe";
        if (shape.title) {
            EXPECT_EQ(probed.tags.title, QString::fromLatin1(shape.title));
        }
        auto reader = fixtures::openOrFail(shape.file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info().totalFrames, reference.frames()) << "open";

        // Sample for sample what the bare stream gives, and within the two decoders' rounding of
        // lame's: a frame decoded from the info frame would shift everything by 1,152 frames.
        const std::vector<uint8_t> ours = fixtures::decodeAll(shape.file, out);
        if (!shape.mpg123Reads) {
            EXPECT_TRUE(ours == fixtures::decodeAll(shape.bare, out)) << "not the bare stream's samples";
        }
        const refaudio::Samples decoded =
            refaudio::fromPcm16(QByteArray(reinterpret_cast<const char*>(ours.data()), qsizetype(ours.size())), 44100, 2);
        ASSERT_EQ(decoded.frames(), reference.frames()) << "decode";
        EXPECT_LE(refaudio::compare(decoded, 0, reference, 0, reference.frames()).largest, 4);

        // A split or the player starts inside: a seek far ahead and one back land on the same samples.
        ASSERT_TRUE(reader->setOutputFormat(out, &error)) << error.toStdString();
        for (const int64_t at : {int64_t(100000), int64_t(3000)}) {
            SCOPED_TRACE(at);
            ASSERT_TRUE(reader->seekToFrame(at, &error)) << error.toStdString();
            std::vector<uint8_t> part(size_t(2000 * out.bytesPerFrame()));
            ASSERT_EQ(reader->read(part.data(), 2000, &error), 2000) << error.toStdString();
            EXPECT_TRUE(std::equal(part.begin(), part.end(), ours.begin() + at * out.bytesPerFrame()));
        }
    }
}

TEST_F(Mp3LeadingBytes, AJoinOfThemIsTheirLameDecodesOneAfterAnother)
{
    const std::vector<Shape> shapes = makeShapes();
    const QString joined = path(QStringLiteral("joined.wav"));
    QStringList args{QStringLiteral("join"), joined, QStringLiteral("wav:44100:2:16")};
    std::vector<refaudio::Samples> references;
    int64_t total = 0;
    for (const Shape& shape : shapes) {
        args << shape.file;
        references.push_back(shape.mpg123Reads ? mpg123DecodeWithoutDelay(shape.file)
                                               : lameDecode(shape.lameReadsIt ? shape.file : shape.bare));
        total += references.back().frames();
    }
    QString output;
    ASSERT_TRUE(refaudio::run(driverPath(), args, &output)) << output.toStdString();
    const refaudio::Samples result = refaudio::readWav(joined);
    ASSERT_EQ(result.frames(), total);
    int64_t at = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i].what);
        EXPECT_LE(refaudio::compare(result, at, references[i], 0, references[i].frames()).largest, 4);
        at += references[i].frames();
    }
}

}  // namespace

TEST_F(Mp3LeadingBytes, BytesThatAreNoFrameBetweenFramesArePassedOverAsTheDecoderDoes)
{
    // A block a copy zeroed or filled with junk between two frames of the stream, early (among
    // the first frames, after the info frame) and half way: the frames after it are the
    // stream's, never the end of the file. They decode as libmpg123's own command line decodes
    // them, sample for sample.
    const auto frameAt = [](const QByteArray& mp3, qsizetype from) {
        qsizetype at = mp3.indexOf(QByteArray("\xff\xfb", 2), from);
        while (at >= 0 && (uint8_t(mp3[at + 2]) & 0xf0) == 0)
            at = mp3.indexOf(QByteArray("\xff\xfb", 2), at + 1);
        return at;
    };
    const QByteArray twoFrames = QByteArray(QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\x55')).repeated(2);
    const QByteArray apeItem = wavbytes::le(uint64_t(twoFrames.size()), 4) + wavbytes::le(2, 4) +
                               QByteArray("Cover Art (Front)\0", 18) + twoFrames;
    const QByteArray apeFooterOnly = apeItem + "APETAGEX" + wavbytes::le(2000, 4) +
                                     wavbytes::le(uint64_t(apeItem.size() + 32), 4) + wavbytes::le(1, 4) +
                                     wavbytes::le(0, 4) + QByteArray(8, '\0');
    const struct {
        const char* name;
        QByteArray content;
        int64_t slack;  // frames the length may differ from the reference's
        bool bareIsReference = false;  // the reference decodes the stream without what was added
    } cases[] = {
        {"zeros-after-the-fifth-frame.mp3",
         m_cbr.left(frameAt(m_cbr, 2000)) + QByteArray(300, '\0') + m_cbr.mid(frameAt(m_cbr, 2000)), 0},
        {"zeros-half-way-variable-bitrate.mp3",
         m_vbr.left(frameAt(m_vbr, m_vbr.size() / 2)) + QByteArray(64, '\0') + m_vbr.mid(frameAt(m_vbr, m_vbr.size() / 2)),
         0},
        // Not damage: an APEv2 tag written with its footer alone, whose cover holds two frames
        // of the stream's kind in a row, after the last frame. The stream ends before it.
        {"apev2-footer-only-with-frames-in-its-cover.mp3", m_cbr + apeFooterOnly, 0, true},
        {"junk-half-way.mp3",
         m_cbr.left(frameAt(m_cbr, 24000)) + randomBytes(500, 3) + m_cbr.mid(frameAt(m_cbr, 24000)), 2 * 1152},
    };
    const PcmFormat out{44100, 2, 16};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(fixtures::writeFile(file, c.content));
        // libmpg123's command line decodes the frames in an APEv2 tag's items as audio.
        const QString bare = path(QStringLiteral("bare-%1").arg(QLatin1String(c.name)));
        ASSERT_TRUE(fixtures::writeFile(bare, m_cbr));
        const refaudio::Samples reference = refaudio::mpg123Decode(
            c.bareIsReference ? bare : file, path(QStringLiteral("mpg123-%1.wav").arg(QLatin1String(c.name))));
        ASSERT_GT(reference.frames(), 44100 * 2);

        SourceInfo probed;
        QString error;
        ASSERT_TRUE(probeAudioSource(file, &probed, &error)) << error.toStdString();
        EXPECT_LE(std::abs(probed.totalFrames - reference.frames()), c.slack) << "probe";
        const std::vector<uint8_t> ours = fixtures::decodeAll(file, out);
        const refaudio::Samples samples =
            refaudio::fromPcm16(QByteArray(reinterpret_cast<const char*>(ours.data()), qsizetype(ours.size())), 44100, 2);
        EXPECT_LE(std::abs(samples.frames() - reference.frames()), c.slack) << "decode";
        if (c.slack == 0) {
            ASSERT_EQ(samples.frames(), reference.frames());
            EXPECT_EQ(refaudio::compare(samples, 0, reference, 0, reference.frames()).largest, 0);
        }
    }
}

TEST_F(Mp3LeadingBytes, MillionsOfTagsBeforeTheStreamHoldUpNoOpen)
{
    // Empty ID3v2 tags one after another before the frames (20 MB of them, as a hostile file
    // holds): the library passes over them in one read of its blocks, and the stream reads as the
    // bare one. Looking at each tag with a read of its own took seconds an open.
    const QByteArray emptyTag("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    const QString file = path(QStringLiteral("many-tags.mp3"));
    ASSERT_TRUE(fixtures::writeFile(file, emptyTag.repeated(2'000'000) + m_cbr));
    SourceInfo bare, probed;
    QString error;
    ASSERT_TRUE(probeAudioSource(path(QStringLiteral("cbr.mp3")), &bare, &error)) << error.toStdString();
    // Processor time: the work the probe did, not the time a busy machine kept it waiting.
    const qint64 before = processortime::ThreadMs();
    ASSERT_TRUE(probeAudioSource(file, &probed, &error)) << error.toStdString();
    const qint64 probeMs = processortime::ThreadMs() - before;
    EXPECT_EQ(probed.totalFrames, bare.totalFrames);
    EXPECT_LT(probeMs, 1500) << "the probe held up the open";
    auto reader = fixtures::openOrFail(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->info().totalFrames, bare.totalFrames);
}

TEST_F(Mp3LeadingBytes, AFrameBeforeAVbriFrameIsNoneOfItsStream)
{
    // Another encoder's info frame (VBRI: silent, its name 36 bytes in), which the library does
    // not pass over itself, starts its stream as an Info frame does: a frame before it, with
    // zeros between (a tagger's leftover), is not the stream's first frame, nor audio of it.
    QString output;
    const QString plain = path(QStringLiteral("plain.mp3"));
    ASSERT_TRUE(refaudio::run(QStringLiteral("/usr/bin/lame"),
                              {QStringLiteral("--quiet"), QStringLiteral("-t"), QStringLiteral("-b"), QStringLiteral("128"),
                               path(QStringLiteral("s.wav")), plain},
                              &output))
        << output.toStdString();
    const QByteArray stream = fixtures::readFile(plain);
    ASSERT_TRUE(stream.startsWith(QByteArray("\xff\xfb\x90", 3)));  // 417 bytes, no padding
    const QByteArray vbriFrame = QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(32, '\0') + "VBRI" + QByteArray(417 - 40, '\0');
    const QString bare = path(QStringLiteral("vbri.mp3"));
    const QString file = path(QStringLiteral("frame-junk-vbri.mp3"));
    ASSERT_TRUE(fixtures::writeFile(bare, vbriFrame + stream));
    const QByteArray silentFrame = QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(417 - 4, '\0');
    ASSERT_TRUE(fixtures::writeFile(file, silentFrame + QByteArray(300, '\0') + vbriFrame + stream));

    SourceInfo bareInfo, probed;
    QString error;
    ASSERT_TRUE(probeAudioSource(bare, &bareInfo, &error)) << error.toStdString();
    ASSERT_TRUE(probeAudioSource(file, &probed, &error)) << error.toStdString();
    EXPECT_EQ(probed.totalFrames, bareInfo.totalFrames);
    const PcmFormat out{44100, 2, 16};
    EXPECT_TRUE(fixtures::decodeAll(file, out) == fixtures::decodeAll(bare, out)) << "not the VBRI stream's samples";
}
