// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The converter window over the real converter: rows become files, read back by other tools.
#include "tests/batchtools/ConverterFixture.h"
#include "tests/support/ReferenceAudio.h"

#include "components/engine/AudioEngine.h"
#include "id3/GenreTable.h"
#include "id3/Id3v1Record.h"
#include "platform/EndSound.h"
#include "settings/OutputFormatOptions.h"
#include "tests/support/TagBytes.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>

#include <signal.h>
#include <unistd.h>

namespace {

using fixtures::Pcm;

class ConverterEngineTest : public ConverterTest {
protected:
    // Runs the base fixture's setup first, then replaces the whole options record with a
    // default-constructed one before setting these fields, so any field not set here starts from
    // its default and nothing left by another test carries over.
    void SetUp() override
    {
        ConverterTest::SetUp();
        OutputFormatOptions = OutputFormatOptionsData{};
        OutputFormatOptions.cboMP3Bitrate = 128;
        OutputFormatOptions.cboMP3Samplerate = 44100;
        OutputFormatOptions.cboMP3Quality = 5;
        OutputFormatOptions.cboMP3Mode = 1;
        OutputFormatOptions.cboSamplesWAV = 44100;
        OutputFormatOptions.cboChannelsWAV = 1;
        OutputFormatOptions.cboBitrateWAV = 16;
    }

    // Only joins the name onto the source folder; no file is made.
    QString source(const QString& name) const { return QDir(sourceFolder).filePath(name); }
    // Writes a WAV of a sine of the given frame count at the given format; a failed write is a
    // non-fatal failure, and the path is still returned so the test runs on and fails later at the
    // file.
    QString writeSource(const QString& name, const Pcm& pcm, int64_t frames)
    {
        const QString path = source(name);
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::wavBytes(pcm, fixtures::sine(pcm, frames))));
        return path;
    }

    // The click starts the task, and the convert button is enabled again only when it ends, so
    // polling the button, with the event loop running, waits for the end; false means the timeout
    // passed first.
    static bool runTask(FrmConverter* w, int timeoutMs = 120000)
    {
        w->cmdConvert_Click();
        return QTest::qWaitFor([&] { return w->cmdConvert->isEnabled(); }, timeoutMs);
    }

    // The program's output; nothing when it could not run or failed.
    static std::optional<QByteArray> run(const QString& program, const QStringList& args)
    {
        // A timeout after 60 seconds, a crash and a non-zero exit code all count as failure; each
        // is recorded as a non-fatal failure that shows the program's standard error.
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
            return std::nullopt;
        }
        return p.readAllStandardOutput();
    }

    // The first audio stream and the container's duration, as ffprobe reads them.
    static QJsonObject probe(const QString& path)
    {
        // When ffprobe fails, the empty bytes parse to a null document and an empty object, so
        // every field below reads as empty or zero and the checks that use them fail instead of
        // crashing.
        const QJsonObject o = QJsonDocument::fromJson(
                                  run(QStringLiteral("ffprobe"),
                                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                       QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate:format=duration"),
                                       QStringLiteral("-of"), QStringLiteral("json"), path})
                                      .value_or(QByteArray()))
                                  .object();
        // With no stream, the out-of-range index gives an undefined value, whose object is empty.
        QJsonObject s = o[QStringLiteral("streams")].toArray().at(0).toObject();
        // ffprobe writes the duration as a JSON string, for example "2.000000", which becomes 2.0
        // here; it is stored in the stream object so that one object carries every value a test
        // checks.
        s[QStringLiteral("duration")] = o[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble();
        return s;
    }

    // Keeps only the log lines that begin with "Error: ", the ones each failed row writes.
    static QStringList errors(FrmConverter* w)
    {
        QStringList out;
        for (const QString& l : logLines(w))
            if (l.startsWith(QStringLiteral("Error: ")))
                out << l;
        return out;
    }
};

TEST_F(ConverterEngineTest, AWavAnMp3AndARangedRowToMp3WithTheirTags)
{
    // Sources made by sox and lame, a different tone and level on each channel.
    const QString refs = QDir(sourceFolder).filePath(QStringLiteral("refs"));
    // The reference files go in a folder of their own; the converter is given only the three
    // source files.
    ASSERT_TRUE(QDir().mkpath(refs));
    const QString tone = refaudio::soxSource(sourceFolder, QStringLiteral("tone.wav"), 44100, 2, 24, 2.0);
    const QString mp3 = source(QStringLiteral("coded.mp3"));
    // The MP3 source is lame's 128 kbps encoding of a 3 second, 16-bit stereo sox source.
    ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                              refaudio::soxSource(refs, QStringLiteral("for-lame.wav"), 44100, 2, 16, 3.0), mp3})
                     .has_value());
    const QString longer = refaudio::soxSource(sourceFolder, QStringLiteral("longer.wav"), 22050, 1, 16, 6.0);
    // The ranged row comes before a whole one: the whole one must not inherit its range.
    FrmConverter* w = converterOn({tone, longer, mp3});
    ASSERT_NE(w, nullptr);
    // Rows are numbered from 1 in the order given, so row 2 is longer.wav: its 6 seconds are cut
    // to 3, from second 1, which is the 3.0 its entry below expects.
    setGridCell(w, 2, COL_RANGE_ALL, QStringLiteral("0"));
    setGridCell(w, 2, COL_RANGE_START_TIME, QStringLiteral("1"));
    setGridCell(w, 2, COL_RANGE_LENGTH_TIME, QStringLiteral("3"));
    // The same templates go on every row, so the differing track and title values expected below
    // can only come from each row's position and file name.
    for (long r = 1; r <= 3; ++r) {
        setGridCell(w, r, COL_TAG_TRACK, QStringLiteral("[TRACK_NUM]"));
        setGridCell(w, r, COL_TAG_TITLE, QStringLiteral("[ITEM_NAME] by [PROG_NAME]"));
        setGridCell(w, r, COL_TAG_ARTIST, QStringLiteral("The Testers"));
    }
    selectFormat(w, "MP3");
    w->cboFileName->setCurrentIndex(0);  // "[file_name].[dest_extension]"
    ASSERT_TRUE(runTask(w));
    // On failure the whole log is printed, so the reason for the unfinished task shows in the test
    // output.
    ASSERT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << w->txtLog->toPlainText().toStdString();
    EXPECT_TRUE(errors(w).isEmpty());
    EXPECT_EQ(fixtures::folderEntries(outFolder),
              (QStringList{QStringLiteral("coded.mp3"), QStringLiteral("longer.mp3"), QStringLiteral("tone.mp3")}));

    struct Expect {
        const char* file;
        const char* track;
        const char* title;
        double seconds;
    };
    // tone.wav is converted whole (2 s), longer.wav through its range (3 of its 6 s), and
    // coded.mp3 whole (3 s).
    const Expect expected[] = {{"tone.mp3", "1", "tone.wav by Quillmere", 2.0},
                               {"longer.mp3", "2", "longer.wav by Quillmere", 3.0},
                               {"coded.mp3", "3", "coded.mp3 by Quillmere", 3.0}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.file);
        const QString out = outFolder + QLatin1Char('/') + QLatin1String(e.file);
        // The script fails with a non-zero exit if any of the three frames is missing, and then
        // the empty object makes each check below fail.
        const QJsonObject tags = QJsonDocument::fromJson(
                                     run(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral("-c"),
                                          QStringLiteral("import json,sys,mutagen\n"
                                                         "f=mutagen.File(sys.argv[1]); t=f.tags\n"
                                                         "print(json.dumps({'kind':type(f).__name__,'title':str(t['TIT2']),"
                                                         "'artist':str(t['TPE1']),'track':str(t['TRCK']),"
                                                         "'length':f.info.length}))"),
                                          out})
                                         .value_or(QByteArray()))
                                     .object();
        EXPECT_EQ(tags[QStringLiteral("kind")].toString(), QStringLiteral("MP3"));
        EXPECT_EQ(tags[QStringLiteral("track")].toString(), QLatin1String(e.track));
        EXPECT_EQ(tags[QStringLiteral("title")].toString(), QLatin1String(e.title));
        EXPECT_EQ(tags[QStringLiteral("artist")].toString(), QStringLiteral("The Testers"));
        // A tenth of a second leaves room for the encoder's and decoder's padding around the
        // audio.
        EXPECT_NEAR(tags[QStringLiteral("length")].toDouble(), e.seconds, 0.1);
    }

    // The samples, through the reference decoder, against what the reference encoder makes at
    // the same settings of sox's conversion of the same input (the ranged row cut by sox):
    // exactly as long, and within a tenth of the codec's own error (a shift by one frame is
    // twenty times as far).
    int refCount = 0;
    // Each call gives a new name in the reference folder, r0.wav, r1.wav and so on, so the names
    // depend only on the order of the calls.
    auto nextRef = [&](const char* ext = "wav") {
        return QDir(refs).filePath(QStringLiteral("r%1.%2").arg(refCount++).arg(QLatin1String(ext)));
    };
    struct Row {
        const char* file;
        QString input;     // what sox converts: the source, or the MP3 source as lame decodes it
        QStringList trim;  // sox's cut for a ranged row
        int64_t edge;      // frames of a resampled start and end left out: the filters differ there
    };
    // The cut "trim 1 3" starts at second 1 and keeps 3 seconds, the same range as row 2's cells;
    // only that row leaves out an edge, since its 22050 Hz source is the one resampled to 44100.
    const Row rows[] = {
        {"tone.mp3", tone, {}, 0},
        {"longer.mp3", longer, {QStringLiteral("trim"), QStringLiteral("1"), QStringLiteral("3")}, 64},
        {"coded.mp3", nextRef(), {}, 0},
    };
    // rows[2].input was named r0.wav when the array was built; it must be written here, before the
    // loop hands it to sox.
    refaudio::lameDecode(mp3, rows[2].input);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const QString input16 = nextRef();
        // -D turns off sox's dither, and the output is 44100 Hz, 2 channels, 16 bits, the rate and
        // sample size the fixture sets for MP3 output.
        QStringList soxArgs{QStringLiteral("-D"), r.input, QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                            QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), input16};
        // sox takes the trim as an effect after the output file, so it is appended to the
        // arguments.
        ASSERT_TRUE(run(QStringLiteral("sox"), soxArgs + r.trim).has_value());
        const QString lameMp3 = nextRef("mp3");
        ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                                  QStringLiteral("-q"), QStringLiteral("5"), input16, lameMp3})
                        .has_value());
        const refaudio::Samples reference = refaudio::lameDecode(lameMp3, nextRef());
        const refaudio::Samples ours = refaudio::lameDecode(outFolder + QLatin1Char('/') + QLatin1String(r.file), nextRef());
        ASSERT_EQ(ours.channels, 2);
        // Unequal lengths would put the two decodings out of step, so the comparison below is only
        // made when they match.
        ASSERT_EQ(ours.frames(), reference.frames());
        const refaudio::Difference d =
            refaudio::compare(ours, r.edge, reference, r.edge, reference.frames() - 2 * r.edge);
        // The largest single difference is printed too when the RMS check fails.
        EXPECT_LE(d.rms, 60.0) << "largest " << d.largest;
    }
}

// Every genre of the list, read from a source as "copy tags from source" takes it (an ID3v1
// record's code, a 2.3 reference "(n)", a 2.4 bare number "n"), is the row's genre by its name
// and is carried into both tags of the converted MP3: the ID3v2 tag holds the name, the ID3v1
// record its code, as mutagen and eyeD3 read them and as our own readers do.
TEST_F(ConverterEngineTest, EveryGenreOfTheListGoesFromTheSourceIntoBothTagsOfAnMp3)
{
    // A tenth of a second of mono 22050 Hz audio (2205 frames), encoded at 32 kbps, keeps 147
    // conversions short.
    const QString wav = writeSource(QStringLiteral("short.wav"), Pcm{22050, 1, 16}, 2205);
    const QString coded = source(QStringLiteral("short.mp3"));
    ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("32"), wav, coded}).has_value());
    const QByteArray audio = fixtures::readFile(coded);
    ASSERT_FALSE(audio.isEmpty());
    // Builds an ID3v2 tag that holds only a TCON frame: an encoding byte of 0 before the text, a
    // frame size that is syncsafe in 2.4 and plain big-endian in 2.3, two zero flag bytes, then
    // the "ID3" header with its version, a zero revision, zero flags and the syncsafe tag size.
    // For "(17)" the text is 5 bytes and the frame 15.
    auto tag = [](int version, const QByteArray& genre) -> QByteArray {
        const QByteArray text = '\0' + genre;
        const QByteArray frame = "TCON" + (version == 4 ? tagbytes::syncsafe(uint32_t(text.size())) : tagbytes::bigEndian(uint32_t(text.size()), 4)) +
                                 QByteArray(2, '\0') + text;
        return "ID3" + tagbytes::chars({char(version), 0, 0}) + tagbytes::syncsafe(uint32_t(frame.size())) + frame;
    };
    std::vector<int> codes;
    QStringList sources;
    // Codes without a name are skipped; each named code takes one of three forms by its remainder
    // mod 3: 0 gives an ID3v1 record, 1 a 2.3 "(n)", 2 a 2.4 bare "n". For example 4 becomes "(4)"
    // and 17 becomes "17".
    for (int code = 0; code < 256; ++code) {
        if (Id3GenreName(code).isEmpty())
            continue;
        codes.push_back(code);
        const QByteArray number = QByteArray::number(code);
        QByteArray bytes;
        if (code % 3 == 0) {
            id3v1::Record record;
            record.title = QStringLiteral("Song");
            record.genre = uint8_t(code);
            // The ID3v1 record is the file's last 128 bytes, so it goes after the audio, while the
            // ID3v2 tags are put in front of it.
            bytes = audio + id3v1::RecordBytes(record, '\0');
        } else {
            bytes = (code % 3 == 1 ? tag(3, "(" + number + ")") : tag(4, number)) + audio;
        }
        // Names are zero-padded to three digits, so code 7 becomes g007.mp3.
        sources << source(QStringLiteral("g%1.mp3").arg(code, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(fixtures::writeFile(sources.last(), bytes));
    }
    ASSERT_EQ(codes.size(), 147u);
    // Set before the window opens, so the rows take their tags from the sources as they are
    // loaded.
    ProgramOptions.chkCopyID3FromSource = true;
    FrmConverter* w = converterOn(sources);
    ASSERT_NE(w, nullptr);
    // Row i + 1 is the source of codes[i], since sources were added in code order.
    for (size_t i = 0; i < codes.size(); ++i)
        ASSERT_EQ(gridCell(w, long(i) + 1, COL_TAG_GEN), Id3GenreName(codes[i])) << codes[i];
    selectFormat(w, "MP3");
    w->cboFileName->setCurrentIndex(0);  // "[file_name].[dest_extension]"
    // Ten minutes, since 147 rows are converted in one task.
    ASSERT_TRUE(runTask(w, 600000));
    ASSERT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << w->txtLog->toPlainText().toStdString();

    QStringList outputs;
    for (const QString& s : sources)
        outputs << outFolder + QLatin1Char('/') + QFileInfo(s).fileName();
    // For each output the script reads three values: mutagen's ID3v2 genre with translate=False,
    // so the text comes back as written; mutagen's parse of the last 128 bytes; and eyeD3's ID3v1
    // genre number, with None where a reader finds none.
    const QJsonArray peers = QJsonDocument::fromJson(
                                 run(QStringLiteral("/usr/bin/python3"),
                                     QStringList{QStringLiteral("-c"),
                                                 QStringLiteral("import json, sys, eyed3.id3\n"
                                                                "from mutagen.id3 import ID3, ParseID3v1\n"
                                                                "out = []\n"
                                                                "for p in sys.argv[1:]:\n"
                                                                "    v1 = ParseID3v1(open(p, 'rb').read()[-128:]) or {}\n"
                                                                "    e = eyed3.id3.Tag()\n"
                                                                "    e.parse(p, eyed3.id3.ID3_V1)\n"
                                                                "    out.append([ID3(p, load_v1=False, translate=False)['TCON'].text[0],\n"
                                                                "                v1['TCON'].text[0] if 'TCON' in v1 else None,\n"
                                                                "                e.genre.id if e.genre else None])\n"
                                                                "print(json.dumps(out))")} +
                                         outputs)
                                     .value_or(QByteArray()))
                                 .array();
    ASSERT_EQ(peers.size(), qsizetype(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        SCOPED_TRACE(code);
        const QJsonArray p = peers[qsizetype(i)].toArray();
        EXPECT_EQ(p[0].toString(), Id3GenreName(code)) << "mutagen's ID3v2 genre";
        // mutagen gives the ID3v1 genre as the decimal code, for example "17".
        EXPECT_EQ(p[1].toString(), QString::number(code)) << "mutagen's ID3v1 genre";
        EXPECT_EQ(p[2].toInt(-1), code) << "eyeD3's ID3v1 genre";
        // The project's own ID3v1 reader is given the same last 128 bytes.
        const std::optional<id3v1::Record> record = id3v1::ReadRecord(fixtures::readFile(outputs[qsizetype(i)]).right(128));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->genre, code);
        engine::SourceInfo read;
        QString error;
        // The engine's own reading of the output's tags must give the name as well.
        ASSERT_TRUE(engine::probeAudioSource(outputs[qsizetype(i)], &read, &error)) << error.toStdString();
        EXPECT_EQ(read.tags.genre, Id3GenreName(code));
    }
}

TEST_F(ConverterEngineTest, EachOtherFormatWithItsSettings)
{
    const QString tone = writeSource(QStringLiteral("tone.wav"), Pcm{44100, 2, 16}, 44100 * 2);
    FrmConverter* w = converterOn({tone});
    ASSERT_NE(w, nullptr);
    w->cboFileName->setCurrentIndex(0);  // "[file_name].[dest_extension]"
    // The options are changed after the window is open; the checks below expect each run to use
    // them.
    OutputFormatOptions.cboSamplesWAV = 22050;
    OutputFormatOptions.cboChannelsWAV = 0;  // mono
    OutputFormatOptions.cboBitrateWAV = 16;
    OutputFormatOptions.cboTags = QStringLiteral("IMA ADPCM");
    OutputFormatOptions.cboFormats = QStringLiteral("22,050 kHz, 4 Bit, Mono");
    OutputFormatOptions.cboWMACodecs = 0;
    OutputFormatOptions.cboWMAFormat = 2;  // 128 kbps, 44 kHz, stereo

    struct Case {
        const char* format;
        const char* file;
        const char* codec;
        int rate;
        int channels;
        const char* logLine;
    };
    // One window runs the three tasks in turn, and the outputs differ by extension, so each is
    // probed apart from the others.
    const Case cases[] = {
        {"WAV", "tone.wav", "pcm_s16le", 22050, 1, "Destination format: WAV"},
        // The compressed WAV's name takes the format's key.
        {"ACM", "tone.acm", "adpcm_ima_wav", 22050, 1, "Destination format: ACM WAV"},
        {"WMA", "tone.wma", "wmav2", 44100, 2, "Destination format: WMA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        selectFormat(w, c.format);
        ASSERT_TRUE(runTask(w));
        ASSERT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << w->txtLog->toPlainText().toStdString();
        EXPECT_TRUE(logLines(w).contains(QLatin1String(c.logLine)));
        const QJsonObject s = probe(outFolder + QLatin1Char('/') + QLatin1String(c.file));
        EXPECT_EQ(s[QStringLiteral("codec_name")].toString(), QLatin1String(c.codec));
        EXPECT_EQ(s[QStringLiteral("sample_rate")].toString().toInt(), c.rate);
        EXPECT_EQ(s[QStringLiteral("channels")].toInt(), c.channels);
        // The source is 88200 frames at 44100 Hz, so every output should last 2 seconds, whatever
        // its rate.
        EXPECT_NEAR(s[QStringLiteral("duration")].toDouble(), 2.0, 0.1);
        // Only WMA is checked for bit rate: 128 kbps within 8 kbps, as option 2 asks.
        if (QLatin1String(c.format) == QLatin1String("WMA")) {
            EXPECT_NEAR(s[QStringLiteral("bit_rate")].toString().toDouble(), 128000, 8000);
        }
    }
}

TEST_F(ConverterEngineTest, AnUnreadableRowIsLoggedAndTheNextIsStillConverted)
{
    const Pcm cd{44100, 2, 16};
    const QString one = writeSource(QStringLiteral("one.wav"), cd, 44100);
    const QString gone = writeSource(QStringLiteral("gone.wav"), cd, 44100);
    const QString three = writeSource(QStringLiteral("three.wav"), cd, 44100);
    FrmConverter* w = converterOn({one, gone, three});
    ASSERT_NE(w, nullptr);
    // The file is removed after the grid has listed it, so the row exists but cannot be read when
    // the task reaches it.
    ASSERT_TRUE(QFile::remove(gone));
    selectFormat(w, "WAV");
    w->cboFileName->setCurrentIndex(0);
    ASSERT_TRUE(runTask(w));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("1 of 3 failed. The log has the reasons."));
    const QStringList errs = errors(w);
    ASSERT_EQ(errs.size(), 1) << logLines(w).join(QLatin1Char('\n')).toStdString();
    // The error names the file and ends with its row number, 2 here.
    EXPECT_TRUE(errs[0].endsWith(QStringLiteral("(2)"))) << errs[0].toStdString();
    EXPECT_TRUE(errs[0].contains(QStringLiteral("gone.wav"))) << errs[0].toStdString();
    EXPECT_EQ(w->m_bConvertError, -1);
    // The rows before and after the failed one still give their files.
    EXPECT_EQ(fixtures::folderEntries(outFolder), (QStringList{QStringLiteral("one.wav"), QStringLiteral("three.wav")}));
}

// A row whose file holds no audio by its structure (an empty data chunk) converts to a WAV of
// none, and the log says so, naming the file, before the row's "Done.".
TEST_F(ConverterEngineTest, ARowThatHoldsNoAudioIsConvertedAsNothingAndTheLogSaysSo)
{
    const Pcm cd{44100, 2, 16};
    // Zero frames gives a WAV whose data chunk is empty.
    const QString empty = writeSource(QStringLiteral("empty.wav"), cd, 0);
    FrmConverter* w = converterOn({empty});
    ASSERT_NE(w, nullptr);
    selectFormat(w, "WAV");
    w->cboFileName->setCurrentIndex(0);
    ASSERT_TRUE(runTask(w));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done."));
    const QStringList lines = logLines(w);
    ASSERT_GE(lines.size(), 2);
    // The message about the empty file must be the line just before the final "Done.".
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("The file '") + empty +
                               QStringLiteral("' holds no audio: its structure says it holds none, so nothing of it is "
                                              "written."),
                           QStringLiteral("Done.")}));
    // The empty source still yields an output file of the same name.
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList{QStringLiteral("empty.wav")});
}

// A destination folder that is not there: every row fails, and the end says so where "Done."
// would stand, while the end-of-task actions still run.
TEST_F(ConverterEngineTest, ADestinationThatIsNotThereEndsAsAFailureNotDone)
{
    ProgramOptions.chkPlaySound = true;
    ProgramOptions.txtPlayAtEnd = QStringLiteral("/sounds/end.wav");
    // While it lives, this service takes the place of the real end sound and records each path it
    // is asked to play; the destructor unregisters it, so it must outlive the task, which it does
    // as a local of the whole test.
    class EndSound final : public platform::EndSoundService {
    public:
        EndSound() { platform::setEndSoundService(this); }
        ~EndSound() override { platform::setEndSoundService(nullptr); }
        void play(const QString& path) override { played << path; }
        void stop() override {}
        QStringList played;
    } sound;
    const Pcm cd{44100, 2, 16};
    const QString one = writeSource(QStringLiteral("one.wav"), cd, 44100);
    const QString two = writeSource(QStringLiteral("two.wav"), cd, 44100);
    FrmConverter* w = converterOn({one, two});
    ASSERT_NE(w, nullptr);
    selectFormat(w, "WAV");
    w->cboFileName->setCurrentIndex(0);
    // The sound is asked for both in the options and on the window's own checkbox.
    w->chkPlaySound->setChecked(true);
    // Two levels that do not exist, below the existing output folder.
    const QString missing = outFolder + QStringLiteral("/not/there/");
    w->txtToPath->setEditText(missing);
    ASSERT_TRUE(runTask(w));
    EXPECT_EQ(errors(w).size(), 2) << logLines(w).join(QLatin1Char('\n')).toStdString();
    const QString end = QStringLiteral("2 of 2 failed. The log has the reasons.");
    EXPECT_EQ(w->lblCurrentTrack->text(), end);
    EXPECT_EQ(w->windowTitle(), end);
    ASSERT_FALSE(balloons.isEmpty());
    // The balloon's text must begin with the same end message, followed by "|".
    EXPECT_TRUE(balloons.last().startsWith(end + QLatin1Char('|'))) << balloons.last().toStdString();
    EXPECT_FALSE(logLines(w).contains(QStringLiteral("Done.")));
    EXPECT_EQ(sound.played, QStringList{QStringLiteral("/sounds/end.wav")});
    // The conversion must not create the missing folders.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A closed terminal hangs up the program while a row is converting: the row's hidden part file
// goes with the process, as with SIGTERM. The program runs in a child of this test (gtest re-runs
// the test there), which finds the folders this process made through the environment.
TEST_F(ConverterEngineTest, AHangUpMidRowLeavesNoPartFile)
{
    // In the threadsafe style gtest starts the test program again and runs this test from its
    // start in the child, which is why the code below checks which process it is in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent sets this variable just before the death test, so only the child finds it.
    const bool child = !qEnvironmentVariableIsEmpty("QM_HANGUP_FOLDER");
    QTemporaryDir own;
    const QString shared = child ? qEnvironmentVariable("QM_HANGUP_FOLDER") : own.path();
    const QString source = QDir(shared).filePath(QStringLiteral("long.wav"));
    const QString out = QDir(shared).filePath(QStringLiteral("out"));
    if (!child) {
        const Pcm cd{44100, 2, 16};
        // Four minutes of audio, so the encoding is still going when the hang-up comes.
        ASSERT_TRUE(fixtures::writeFile(source, fixtures::wavBytes(cd, fixtures::sine(cd, 44100 * 240))));
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(QDir().mkpath(QDir(shared).filePath(QStringLiteral("tmp"))));
    }
    FrmConverter* w = converterOn({source});
    ASSERT_NE(w, nullptr);
    selectFormat(w, "MP3");
    w->cboFileName->setCurrentIndex(0);
    w->txtToPath->setEditText(out + QLatin1Char('/'));

    // The child's own temporary folders go inside this test's, so they go with it.
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    // Both variables are set before the death test so the child inherits them.
    qputenv("QM_HANGUP_FOLDER", shared.toUtf8());
    qputenv("TMPDIR", QDir(shared).filePath(QStringLiteral("tmp")).toUtf8());
    // The child starts the task, waits until a file appears in the output folder, then hangs
    // itself up; only death by SIGHUP passes. Exit code 3 means no file appeared, and exit 0,
    // after 30 seconds, means the signal did not end it; both fail the expectation.
    EXPECT_EXIT(
        {
            w->cmdConvert_Click();
            if (!QTest::qWaitFor([&] { return !fixtures::folderEntries(out).isEmpty(); }, 30000))
                std::_Exit(3);  // never started writing: nothing would be proved
            QTest::qWait(50);  // well inside the encoding
            ::kill(::getpid(), SIGHUP);
            QTest::qWait(30000);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGHUP), "");
    // qgetenv gives a null array only when TMPDIR was unset, so unset and set-but-empty are each
    // restored as they were.
    qunsetenv("QM_HANGUP_FOLDER");
    if (tmpBefore.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpBefore);
    // After the child's death the output folder must hold nothing, no part file and no finished
    // file.
    EXPECT_EQ(fixtures::folderEntries(out), QStringList());
}

// A link that leads nowhere is no file to replace or ask about: the row fails naming what the
// link leads to, the link stays, and nothing is made where it points.
TEST_F(ConverterEngineTest, AnOutputNameTakenByALinkThatLeadsNowhereIsRefusedAndTheLinkLeft)
{
    const Pcm cd{44100, 2, 16};
    const QString in = writeSource(QStringLiteral("a.wav"), cd, 44100);
    FrmConverter* w = converterOn({in});
    ASSERT_NE(w, nullptr);
    selectFormat(w, "WAV");
    w->cboFileName->setCurrentIndex(0);  // "[file_name].[dest_extension]"
    const QString out = outFolder + QStringLiteral("/a.wav");
    // A folder outside the destination, where the output would land through the link.
    const QString outside = QDir(sourceFolder).filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    // QFile::link makes `out` a link to outside/a.wav, which does not exist.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/a.wav"), out));

    ASSERT_TRUE(runTask(w));
    // No question is asked: the link is not treated as a file to replace.
    EXPECT_EQ(box.shown.size(), 0);
    const QStringList failed = errors(w);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains(QStringLiteral("'") + out + QStringLiteral("' is a symbolic link to '") + outside +
                                        QStringLiteral("/a.wav', which does not exist")))
        << failed.first().toStdString();
    // The link itself must stay in place, still pointing at the same target.
    EXPECT_TRUE(QFileInfo(out).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(out), outside + QStringLiteral("/a.wav"));
    // Nothing may appear where the link points.
    EXPECT_EQ(fixtures::folderEntries(outside), QStringList());
}

TEST_F(ConverterEngineTest, AbortMidRowLeavesNoPartialFileAndTheExistingOneUntouched)
{
    const Pcm cd{44100, 2, 16};
    const QString longOne = writeSource(QStringLiteral("long.wav"), cd, 44100 * 120);
    const QString second = writeSource(QStringLiteral("second.wav"), cd, 44100);
    FrmConverter* w = converterOn({longOne, second});
    ASSERT_NE(w, nullptr);
    selectFormat(w, "MP3");
    w->cboFileName->setCurrentIndex(0);
    const QString out = outFolder + QStringLiteral("/long.mp3");
    // A file already holds the output name, so the overwrite question comes up; the answer is set
    // before the click that leads to it.
    ASSERT_TRUE(fixtures::writeFile(out, "an older file"));
    box.answer(platform::vbYes);  // overwrite it
    w->cmdConvert_Click();
    // The button is disabled at once by the click, before any waiting.
    ASSERT_FALSE(w->cmdConvert->isEnabled());
    // A progress value above zero shows the row is being encoded when the abort comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->prgCurrnet->Value() > 0; }, 30000));
    // Yes to the question that confirms the abort.
    box.answer(platform::vbYes);  // abort
    w->cmdAbort_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->cmdConvert->isEnabled(); }, 30000));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Aborted."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Aborted."));
    EXPECT_EQ(logLines(w).last(), QStringLiteral("Aborted."));
    // The wait gives the second row time to start if it were going to.
    QTest::qWait(100);  // nothing more starts
    // Even though the overwrite was confirmed, the older bytes must stay, since the row never
    // finished.
    EXPECT_EQ(fixtures::readFile(out), QByteArray("an older file"));
    // Only the older file remains: no part file and no second.mp3.
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList{QStringLiteral("long.mp3")});
}

}  // namespace
