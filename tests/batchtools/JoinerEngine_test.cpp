// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The joiner window over the real join component: from a filled window to the file on disk.
#include "tests/batchtools/JoinerFixture.h"
#include "tests/support/CompressedWavs.h"
#include "tests/support/ReferenceAudio.h"
#include "tests/support/ModalWindow.h"

#include "components/cDateTimePick.h"
#include "itemsgrid/FrmItem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using fixtures::Pcm;

// Fixture that runs the joiner window over the real join component and checks the files it writes.
// Each test builds its sources under sourceFolder, opens the joiner on them through joinerOn,
// picks a format, runs the task and then reads the output from outFolder.
class JoinerEngineTest : public JoinerTest {
protected:
    void SetUp() override
    {
        JoinerTest::SetUp();
        // Resets every output option to its defaults before the fields below are set, so values
        // left by earlier tests or start-up cannot change what the join writes.
        OutputFormatOptions = OutputFormatOptionsData{};
        OutputFormatOptions.cboSamplesWAV = 44100;
        OutputFormatOptions.cboBitrateWAV = 16;
        OutputFormatOptions.cboChannelsWAV = 1;
        // The MP3 settings match the reference encoder run later at 128 kbit/s with quality 5, so
        // the two MP3 files can be compared.
        OutputFormatOptions.cboMP3Bitrate = 128;
        OutputFormatOptions.cboMP3Samplerate = 44100;
        OutputFormatOptions.cboMP3Quality = 5;
        OutputFormatOptions.cboMP3Mode = 1;
    }

    QString source(const QString& name) const { return QDir(sourceFolder).filePath(name); }
    QString writeSource(const QString& name, const Pcm& pcm, const QByteArray& data)
    {
        // Writes a WAV built from the raw frames in data with the given format. A failed write is
        // recorded as a test failure but the path is still returned.
        const QString path = source(name);
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::wavBytes(pcm, data)));
        return path;
    }

    // The joiner on a list of these files, filled as the command fills it.
    FrmJoiner* joinerOn(const QStringList& sources)
    {
        // The list, the main window and the joiner come up in this order, as the command would
        // bring them up.
        makeListOf(QStringLiteral("Songs"), sources);
        FrmMain* f = openMain();
        // Returns nullptr if the main window did not open or did not load one row per source.
        // Callers then stop at their ASSERT_NE.
        if (!f || f->cGrid1->Rows() != sources.size())
            return nullptr;
        connect(f);
        FrmJoiner* j = fill(*f);
        // The placeholder takes the extension of the chosen format, which is why the tests look
        // for joined.wav or joined.mp3.
        j->txtJoinedFileName->setText(QStringLiteral("joined.[dest_extension]"));
        return j;
    }

    void selectFormat(FrmJoiner* j, const char* code)
    {
        // Picks the first format entry whose text starts with code. If nothing matches, findText
        // gives -1 and the box is left with no selection.
        j->cboTargetFormat->setCurrentIndex(j->cboTargetFormat->findText(QLatin1String(code), Qt::MatchStartsWith));
    }

    // Starts the task as the Join button does and waits for its end.
    static bool runTask(FrmJoiner* j, int timeoutMs = 120000)
    {
        // Join disables its own button when the task starts. A re-enabled button therefore marks
        // the end of the task, and a timeout returns false.
        j->cmdConvert_Click();
        return QTest::qWaitFor([&] { return j->cmdConvert->isEnabled(); }, timeoutMs);
    }

    static int count(const QStringList& lines, const QString& prefix)
    {
        // Counts the lines that start with prefix; lines that only contain it elsewhere are not
        // counted.
        int n = 0;
        for (const QString& l : lines)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }

    static bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        // True only if the program finished within 60 s, exited normally and returned 0. A program
        // that cannot be started fails waitForFinished.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

TEST_F(JoinerEngineTest, TwoWholeRowsAndARangedOneSampleExact)
{
    const Pcm cd{44100, 2, 16};
    // The frame counts are not whole seconds, so any rounding to seconds in the join would change
    // the byte count checked below.
    const QByteArray a = fixtures::pattern(cd, 44100 * 2 + 17, 1);
    const QByteArray b = fixtures::pattern(cd, 44100 * 3 + 5, 2);
    const QByteArray c = fixtures::pattern(cd, 44100 * 6, 3);
    FrmJoiner* j = joinerOn({writeSource(QStringLiteral("a.wav"), cd, a), writeSource(QStringLiteral("b.wav"), cd, b),
                             writeSource(QStringLiteral("c.wav"), cd, c)});
    ASSERT_NE(j, nullptr);
    // Row 3 gets a range instead of its whole file: a start of 2 s and a length of 3 s.
    setGridCell(j, 3, COL_RANGE_ALL, QStringLiteral("0"));
    setGridCell(j, 3, COL_RANGE_START_TIME, QStringLiteral("2"));
    setGridCell(j, 3, COL_RANGE_LENGTH_TIME, QStringLiteral("3"));
    selectFormat(j, "WAV");
    ASSERT_TRUE(runTask(j));
    ASSERT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Done.")) << j->txtLog->toPlainText().toStdString();

    const auto out = fixtures::parseWavFile(outFolder + QStringLiteral("/joined.wav"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pcm, cd);
    const int fb = cd.bytesPerFrame();
    // With 4 bytes per frame, c's slice starts at 2*44100*4 = 352800 bytes and runs for 3*44100*4
    // = 529200 bytes. Whole files a and b come before it.
    const QByteArray expected = a + b + c.mid(2 * 44100 * fb, 3 * 44100 * fb);
    ASSERT_EQ(out->data.size(), expected.size());
    EXPECT_TRUE(out->data == expected);
    const QStringList lines = logLines(j);
    // The last four log lines hold one Add line per row, in row order, and then Done.
    EXPECT_EQ(lines.mid(lines.size() - 4),
              (QStringList{QStringLiteral("Add a.wav..."), QStringLiteral("Add b.wav..."), QStringLiteral("Add c.wav..."),
                           QStringLiteral("Done.")}));
    // With three rows, the total progress bar ends at 300; the later three-row test expects the
    // same value.
    EXPECT_EQ(j->prgTotal->Value(), 300);
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList{QStringLiteral("joined.wav")});
}

// A file whose data chunk is empty holds no audio by its structure: the join goes on without it,
// and the log says so under that file's own line, naming it.
TEST_F(JoinerEngineTest, AFileThatHoldsNoAudioIsJoinedAsNothingAndTheLogSaysSo)
{
    const Pcm cd{44100, 2, 16};
    const QByteArray a = fixtures::pattern(cd, 44100 + 3, 1);
    const QByteArray b = fixtures::pattern(cd, 44100 / 2, 2);
    // An empty data chunk: the file's header is valid but it holds no frames.
    const QString empty = writeSource(QStringLiteral("empty.wav"), cd, QByteArray());
    FrmJoiner* j = joinerOn({writeSource(QStringLiteral("a.wav"), cd, a), empty, writeSource(QStringLiteral("b.wav"), cd, b)});
    ASSERT_NE(j, nullptr);
    selectFormat(j, "WAV");
    ASSERT_TRUE(runTask(j));
    ASSERT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Done.")) << j->txtLog->toPlainText().toStdString();
    const auto out = fixtures::parseWavFile(outFolder + QStringLiteral("/joined.wav"));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->data == a + b);
    const QStringList lines = logLines(j);
    // The no-audio message comes right after the empty file's Add line and before the next row's
    // line, and the join still ends with Done.
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{QStringLiteral("Add a.wav..."), QStringLiteral("Add empty.wav..."),
                           QStringLiteral("The file '") + empty +
                               QStringLiteral("' holds no audio: its structure says it holds none, so nothing of it is "
                                              "written."),
                           QStringLiteral("Add b.wav..."), QStringLiteral("Done.")}));
}

TEST_F(JoinerEngineTest, ARangeSetInItemPropertiesIsTheSliceTheJoinedFileHolds)
{
    const Pcm cd{44100, 2, 16};
    const QByteArray a = fixtures::pattern(cd, 44100 * 5 + 11, 1);
    const QByteArray b = fixtures::pattern(cd, 44100 * 2 + 3, 2);
    makeListOf(QStringLiteral("Cut"), {writeSource(QStringLiteral("a.wav"), cd, a), writeSource(QStringLiteral("b.wav"), cd, b)});
    FrmMain* f = openMain();
    ASSERT_EQ(f->cGrid1->Rows(), 2);

    // The user opens row 1's properties and keeps 00:00:01 to 00:00:03 of it.
    QTimer::singleShot(0, [] {
        // Runs inside the modal properties window's event loop. That window is opened by the
        // double-click below, which is why this call is queued before it.
        FrmItem* w = g_frmItem.loaded();
        ASSERT_TRUE(w);
        // Switches the item to conversion by time, then sets 1 s to 3 s, which is 2 s of the file.
        w->ptnConvertByTime->click();
        w->dtStartAfter->Value(1);
        w->dtUntil->Value(3);
        w->cmdOk->click();
    });
    // Row 1 is made current before the double-click opens its properties.
    f->cGrid1->CurrentRow(1);
    f->cGrid1_DblClick(1, 1);
    // After OK, the properties window is gone and the grid holds the new start time in seconds.
    ASSERT_FALSE(g_frmItem.isLoaded());
    ASSERT_EQ(cell(1, COL_RANGE_START_TIME), QStringLiteral("1"));

    // Then joins the list through the command, as the program registers it at start.
    RegisterJoinerWindow();
    QString state, log;
    // Acts once the modal window is up, as its user would.
    modal::ActWhenShown(
        g_frmJoiner,
        [&](FrmJoiner* j) {
            j->txtToPath->setEditText(outFolder);
            j->txtJoinedFileName->setText(QStringLiteral("cut.wav"));
            selectFormat(j, "WAV");
            EXPECT_TRUE(runTask(j));
            state = j->lblCurrentTrack->text();
            log = j->txtLog->toPlainText();
            j->cmdExit_Click();
        },
        [&] { f->RunCommand(QStringLiteral("Audio Joiner")); }, 120000);
    ASSERT_EQ(state, QStringLiteral("Done.")) << log.toStdString();

    const auto out = fixtures::parseWavFile(outFolder + QStringLiteral("/cut.wav"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pcm, cd);
    const int fb = cd.bytesPerFrame();
    // The 1 s to 3 s slice of a is followed by all of b, which had no range set.
    const QByteArray expected = a.mid(1 * 44100 * fb, 2 * 44100 * fb) + b;
    ASSERT_EQ(out->data.size(), expected.size());
    EXPECT_TRUE(out->data == expected);
}

TEST_F(JoinerEngineTest, MixedSourcesToWavAndToMp3WithTheTagsOfRowOne)
{
    // Sources made by sox, lame and oggenc, a different tone and level on each channel; each
    // part of the join must be what sox, lame or oggdec make of its source.
    const QString refs = QDir(sourceFolder).filePath(QStringLiteral("refs"));
    ASSERT_TRUE(QDir().mkpath(refs));
    int refCount = 0;
    // Each call hands out a new reference name, r0.wav, r1.wav and so on, so no decoded reference
    // overwrites another.
    auto nextRef = [&] { return QDir(refs).filePath(QStringLiteral("r%1.wav").arg(refCount++)); };
    const QString tone = refaudio::soxSource(refs, QStringLiteral("tone.wav"), 44100, 2, 16, 1.0);
    const QString mp3 = source(QStringLiteral("lame.mp3"));
    const QString ogg = source(QStringLiteral("vorbis.ogg"));
    // The MP3 and Ogg sources are both encoded from the same tone file.
    ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), tone, mp3}));
    ASSERT_TRUE(run(QStringLiteral("oggenc"), {QStringLiteral("--quiet"), QStringLiteral("-o"), ogg, tone}));
    const QStringList sources{
        refaudio::soxSource(sourceFolder, QStringLiteral("mono8.wav"), 44100, 1, 8, 1.0),
        refaudio::soxSource(sourceFolder, QStringLiteral("deep24.wav"), 44100, 2, 24, 1.0),
        refaudio::soxSource(sourceFolder, QStringLiteral("low22.wav"), 22050, 2, 16, 1.0),
        mp3,
        ogg,
    };
    struct Part {
        refaudio::Samples reference;
        int64_t tolerance;  // sox rounds where we truncate; two decoders differ by a few steps
        int64_t edge;       // two resamplers' filters differ where the signal starts and stops
    };
    // One expected part per source, each converted to the output format by a reference tool. Only
    // the 22050 Hz source is resampled, so only it gets a wide tolerance and 32 edge frames
    // skipped at each end.
    const Part parts[] = {
        {refaudio::soxConversion(sources[0], nextRef(), 44100, 2, 16), 1, 0},
        {refaudio::soxConversion(sources[1], nextRef(), 44100, 2, 16), 1, 0},
        {refaudio::soxConversion(sources[2], nextRef(), 44100, 2, 16), 24, 32},
        {refaudio::lameDecode(mp3, nextRef()), 4, 0},
        {refaudio::oggDecode(ogg, nextRef()), 8, 0},
    };
    // The reference parts put end to end set the exact frame count that the WAV and the MP3 output
    // must have.
    refaudio::Samples whole;
    for (const Part& p : parts)
        refaudio::append(whole, p.reference);
    FrmJoiner* j = joinerOn(sources);
    ASSERT_NE(j, nullptr);
    // The tags come from row 1 only. Row 2's title is set so that taking it instead would show up
    // in the check below.
    setGridCell(j, 1, COL_TAG_TITLE, QStringLiteral("Joined by [PROG_NAME]"));
    setGridCell(j, 1, COL_TAG_ARTIST, QStringLiteral("The Testers"));
    setGridCell(j, 1, COL_TAG_ALBUM, QStringLiteral("Seams"));
    setGridCell(j, 1, COL_TAG_YEAR, QStringLiteral("[YEAR]"));
    setGridCell(j, 1, COL_TAG_TRACK, QStringLiteral("[TRACK_NUM]"));
    setGridCell(j, 1, COL_TAG_COMMENT, QStringLiteral("five sources"));
    setGridCell(j, 1, COL_TAG_GEN, QStringLiteral("Rock"));
    setGridCell(j, 2, COL_TAG_TITLE, QStringLiteral("not this one"));

    selectFormat(j, "WAV");
    ASSERT_TRUE(runTask(j));
    ASSERT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Done.")) << j->txtLog->toPlainText().toStdString();
    const refaudio::Samples wav = refaudio::readWav(outFolder + QStringLiteral("/joined.wav"));
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.frames(), whole.frames());
    int64_t at = 0;
    for (const Part& p : parts) {
        SCOPED_TRACE(at);
        // The edge frames are skipped at both ends of a part: the comparison starts edge frames
        // into both the output and the reference.
        const int64_t frames = p.reference.frames() - 2 * p.edge;
        const refaudio::Difference d = refaudio::compare(wav, at + p.edge, p.reference, p.edge, frames);
        EXPECT_LE(d.largest, p.tolerance) << "rms " << d.rms;
        // The offset moves on by a part's full length, not by the compared length, so each part is
        // looked up where the join put it.
        at += p.reference.frames();
    }
    // Five sources give exactly five Add lines.
    EXPECT_EQ(count(logLines(j), QStringLiteral("Add ")), 5);

    selectFormat(j, "MP3");
    ASSERT_TRUE(runTask(j));
    ASSERT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Done.")) << j->txtLog->toPlainText().toStdString();
    const QString out = outFolder + QStringLiteral("/joined.mp3");
    // The MP3, through the reference decoder: exactly as long as the parts, and close to what
    // the reference encoder makes of them at the same settings. The codec's own error is ten
    // times the difference allowed; a shift by one frame, twenty.
    const refaudio::Samples decoded = refaudio::lameDecode(out, nextRef());
    ASSERT_EQ(decoded.channels, 2);
    // Checks the decoded length of the joined MP3 against the parts' total, frame for frame.
    ASSERT_EQ(decoded.frames(), whole.frames());
    const QString wholeWav = nextRef(), lameMp3 = QDir(refs).filePath(QStringLiteral("lame-joined.mp3"));
    ASSERT_TRUE(refaudio::writeWav16(whole, wholeWav));
    // The reference encoder gets the parts as one WAV, at the bitrate and quality the fixture set.
    ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                             QStringLiteral("-q"), QStringLiteral("5"), wholeWav, lameMp3}));
    const refaudio::Samples lameDecoded = refaudio::lameDecode(lameMp3, nextRef());
    ASSERT_EQ(lameDecoded.frames(), whole.frames());
    const refaudio::Difference d = refaudio::compare(decoded, 0, lameDecoded, 0, whole.frames());
    EXPECT_LE(d.rms, 60.0) << "largest " << d.largest;
    QProcess python;
    // Reads the MP3's ID3 frames with mutagen and prints them as one JSON object. The year is read
    // from TYER, or from TDRC when TYER is absent.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys,mutagen\n"
                                 "f=mutagen.File(sys.argv[1]); t=f.tags\n"
                                 "print(json.dumps({'kind':type(f).__name__,'title':str(t['TIT2']),'artist':str(t['TPE1']),"
                                 "'album':str(t['TALB']),'year':str(t.get('TYER',t.get('TDRC',''))),'track':str(t['TRCK']),"
                                 "'genre':str(t['TCON']),'comment':str(t.getall('COMM')[0].text[0]),'length':f.info.length}))"),
                  out});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject tags = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    EXPECT_EQ(tags[QStringLiteral("kind")].toString(), QStringLiteral("MP3"));
    // The placeholder in row 1's title is replaced by the program's name.
    EXPECT_EQ(tags[QStringLiteral("title")].toString(), QStringLiteral("Joined by Quillmere"));
    EXPECT_EQ(tags[QStringLiteral("artist")].toString(), QStringLiteral("The Testers"));
    EXPECT_EQ(tags[QStringLiteral("album")].toString(), QStringLiteral("Seams"));
    EXPECT_EQ(tags[QStringLiteral("year")].toString(), QStringLiteral("2024"));
    // The track placeholder gives 1 for row 1.
    EXPECT_EQ(tags[QStringLiteral("track")].toString(), QStringLiteral("1"));
    EXPECT_EQ(tags[QStringLiteral("comment")].toString(), QStringLiteral("five sources"));
    EXPECT_EQ(tags[QStringLiteral("genre")].toString(), QStringLiteral("Rock"));
    EXPECT_NEAR(tags[QStringLiteral("length")].toDouble(), 5.0, 0.1);
}

TEST_F(JoinerEngineTest, AbortMidJoinLeavesTheExistingFileAndNoPartFile)
{
    const Pcm cd{44100, 2, 16};
    // Three 60 s sources to MP3 make the task run long enough to abort while it is writing.
    const QByteArray tone = fixtures::sine(cd, 44100 * 60);
    FrmJoiner* j = joinerOn({writeSource(QStringLiteral("long1.wav"), cd, tone), writeSource(QStringLiteral("long2.wav"), cd, tone),
                             writeSource(QStringLiteral("long3.wav"), cd, tone)});
    ASSERT_NE(j, nullptr);
    selectFormat(j, "MP3");
    const QString out = outFolder + QStringLiteral("/joined.mp3");
    // A file of that name is already there, so the join asks whether to replace it.
    ASSERT_TRUE(fixtures::writeFile(out, "an older file"));
    // The answer is queued before the click, because the question is asked as part of starting the
    // join.
    box.answer(platform::vbYes);  // overwrite it
    j->cmdConvert_Click();
    // The button is disabled at once by the click, before the task has done any work.
    ASSERT_FALSE(j->cmdConvert->isEnabled());
    // Waiting for the current bar to move makes sure the abort lands in the middle of the join,
    // not before it starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->prgCurrnet->Value() > 0; }, 30000));
    box.answer(platform::vbYes);  // abort
    j->cmdAbort_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->cmdConvert->isEnabled(); }, 30000));
    EXPECT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Aborted."));
    EXPECT_EQ(logLines(j).last(), QStringLiteral("Aborted."));
    // One balloon, holding the message and the caption joined by a bar.
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Aborted.|Quillmere 1.2")});
    // The older file still holds its bytes, and the folder holds no other entry, so nothing of the
    // aborted output is left.
    EXPECT_EQ(fixtures::readFile(out), QByteArray("an older file"));
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList{QStringLiteral("joined.mp3")});
}

// Nobody was asked about replacing a file that was not there when Join was clicked: one that
// another instance puts there meanwhile stays, and the join fails naming it.
TEST_F(JoinerEngineTest, AFileThatAppearsWhileTheJoinRunsIsLeftAndTheJoinFailsNamingIt)
{
    const Pcm cd{44100, 2, 16};
    const QByteArray tone = fixtures::sine(cd, 44100 * 60);
    FrmJoiner* j = joinerOn({writeSource(QStringLiteral("long1.wav"), cd, tone), writeSource(QStringLiteral("long2.wav"), cd, tone)});
    ASSERT_NE(j, nullptr);
    selectFormat(j, "MP3");
    const QString out = outFolder + QStringLiteral("/joined.mp3");
    // No file stands at the output path yet, so no question is asked.
    j->cmdConvert_Click();
    ASSERT_FALSE(j->cmdConvert->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->prgCurrnet->Value() > 0; }, 30000));
    // A file is put at the output path while the join is still writing its own output.
    ASSERT_TRUE(fixtures::writeFile(out, "another instance's join"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->cmdConvert->isEnabled(); }, 60000));
    EXPECT_EQ(box.shown.size(), 0) << "nothing stood there at the start: no question";
    EXPECT_EQ(j->lblCurrentTrack->text(), QStringLiteral("The join failed. The log has the reasons."));
    const QStringList lines = logLines(j);
    // The error message names the path and ends in (3).
    EXPECT_TRUE(lines.contains(QStringLiteral("Error: Cannot write the file '") + out +
                               QStringLiteral("': another file of that name appeared while this one was written, and it "
                                              "is left as it is(3)")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fixtures::readFile(out), QByteArray("another instance's join"));
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList{QStringLiteral("joined.mp3")});
    // No balloon is shown for a failed join.
    EXPECT_TRUE(balloons.isEmpty());
}

TEST_F(JoinerEngineTest, AMissingOrDamagedRowIsNamedAndNothingIsWritten)
{
    const Pcm cd{44100, 2, 16};
    FrmJoiner* j = joinerOn({writeSource(QStringLiteral("one.wav"), cd, fixtures::sine(cd, 44100)),
                             writeSource(QStringLiteral("two.wav"), cd, fixtures::sine(cd, 44100)),
                             writeSource(QStringLiteral("three.wav"), cd, fixtures::sine(cd, 44100))});
    ASSERT_NE(j, nullptr);
    selectFormat(j, "WAV");
    const QString damaged = source(QStringLiteral("damaged.wav"));
    ASSERT_TRUE(fixtures::writeFile(damaged, QByteArray("RIFF\x10\0\0\0WAVEjunk", 16)));
    const QString missing = source(QStringLiteral("gone.wav"));
    // Row 2 is replaced first by a missing file and then by a damaged one. The log is cleared
    // before each run, so each error count covers one run only.
    for (const QString& bad : {missing, damaged}) {
        j->txtLog->clear();
        setGridCell(j, 2, COL_FILE, bad);
        ASSERT_TRUE(runTask(j));
        const QStringList lines = logLines(j);
        QStringList errors;
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("Error: ")))
                errors << l;
        // Exactly one error is logged, even though rows 1 and 3 are valid.
        ASSERT_EQ(errors.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors[0].endsWith(QStringLiteral("(2)"))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QFileInfo(bad).fileName())) << errors[0].toStdString();
        // After a failed job, m_bJobError is -1, and no output file was written.
        EXPECT_EQ(j->m_bJobError, -1);
        EXPECT_TRUE(fixtures::folderEntries(outFolder).isEmpty()) << fixtures::folderEntries(outFolder).join(u' ').toStdString();
    }
}

TEST_F(JoinerEngineTest, AFailedJoinSaysItFailedAndShowsItsOwnProgress)
{
    const Pcm cd{44100, 2, 16};
    const QString first = writeSource(QStringLiteral("first.wav"), cd, fixtures::sine(cd, 44100));
    FrmJoiner* j = joinerOn({first, writeSource(QStringLiteral("second.wav"), cd, fixtures::sine(cd, 44100)),
                             writeSource(QStringLiteral("third.wav"), cd, fixtures::sine(cd, 44100))});
    ASSERT_NE(j, nullptr);
    selectFormat(j, "WAV");
    // The label's text before any run. After a failed run the label must show this text again.
    const QString handedOver = j->lblFilesToConvert->text();
    ASSERT_TRUE(runTask(j));
    ASSERT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Done.")) << j->txtLog->toPlainText().toStdString();
    ASSERT_EQ(j->prgTotal->Value(), 300);
    ASSERT_EQ(j->lblFilesToConvert->text(), QStringLiteral("Files: 3/3"));
    // The caption after a successful run. The mended run below must show the same caption.
    const QString goodCaption = j->windowTitle();
    balloons.clear();

    const QString failed = QStringLiteral("The join failed. The log has the reasons.");
    const QString destination = j->txtToPath->currentText();
    const QByteArray firstBytes = fixtures::readFile(first);
    // Each case spoils one input, runs the join, and then mends the input for the next run.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"a destination that is not there", [&] { j->txtToPath->setEditText(outFolder + QStringLiteral("/not-there/")); },
         [&] { j->txtToPath->setEditText(destination); }},
        {"a source that turned bad after it was added",
         [&] {
             // The first source is overwritten after it was added, so the join only finds it
             // damaged when it reads it.
             ASSERT_TRUE(fixtures::writeFile(first, QByteArray("RIFF\x10\0\0\0WAVEjunk", 16)));
             // The first run's joined.wav is still there, so the overwrite question is answered
             // yes and the run goes on to the source.
             box.answer(platform::vbYes);  // the joined file of the first run is there
         },
         [&] { ASSERT_TRUE(fixtures::writeFile(first, firstBytes)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        ASSERT_TRUE(runTask(j));
        // The log names the error; label and caption say the join failed, not that it runs.
        EXPECT_TRUE(logLines(j).last().startsWith(QStringLiteral("Error: "))) << logLines(j).last().toStdString();
        EXPECT_EQ(j->lblCurrentTrack->text(), failed);
        EXPECT_EQ(j->windowTitle(), failed);
        // Nothing of this run got anywhere: no bar of the last run's, no "Files: 3/3".
        EXPECT_EQ(j->prgTotal->Value(), 0);
        EXPECT_EQ(j->prgCurrnet->Value(), 0);
        EXPECT_EQ(j->lblFilesToConvert->text(), handedOver);
        EXPECT_TRUE(balloons.isEmpty());
        EXPECT_EQ(j->m_bJobError, -1);
        EXPECT_TRUE(j->cmdConvert->isEnabled());

        // The next run no longer says the last one failed.
        c.mend();
        // Yes again for the overwrite question, since joined.wav still exists.
        box.answer(platform::vbYes);
        j->cmdConvert_Click();
        // The label and caption change as soon as Join is clicked, before the task ends.
        EXPECT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Processing..."));
        EXPECT_NE(j->windowTitle(), failed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return j->cmdConvert->isEnabled(); }, 120000));
        EXPECT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Done.")) << j->txtLog->toPlainText().toStdString();
        EXPECT_EQ(j->windowTitle(), goodCaption);
        EXPECT_EQ(j->prgTotal->Value(), 300);
        balloons.clear();
    }
}

TEST_F(JoinerEngineTest, SourcesAreJoinedAtTheLengthTheyHoldAndRefusedWhenTheyHoldLess)
{
    const Pcm cd{44100, 2, 16};
    const QString one = writeSource(QStringLiteral("one.wav"), cd, fixtures::sine(cd, 44100));

    // Two MP3 files appended to one another, as the encoder wrote them; its decoder is the peer.
    const QString a = writeSource(QStringLiteral("a.wav"), cd, fixtures::sine(cd, 44100 * 3, 440.0));
    const QString b = writeSource(QStringLiteral("b.wav"), cd, fixtures::sine(cd, 44100 * 2, 660.0));
    ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), a,
                                             source(QStringLiteral("a.mp3"))}));
    ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("2"), b,
                                             source(QStringLiteral("b.mp3"))}));
    const QString appended = source(QStringLiteral("appended.mp3"));
    ASSERT_TRUE(fixtures::writeFile(appended, fixtures::readFile(source(QStringLiteral("a.mp3"))) +
                                                  fixtures::readFile(source(QStringLiteral("b.mp3")))));
    const QString peer = source(QStringLiteral("peer.wav"));
    // The reference decoder's output of the appended file sets the frame count the join must
    // match.
    ASSERT_TRUE(run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--decode"), appended, peer}));
    const auto peerWav = fixtures::parseWavFile(peer);
    ASSERT_TRUE(peerWav);
    // Counts frames at 4 bytes each, which assumes the decoder writes 16-bit stereo.
    const qsizetype peerFrames = peerWav->data.size() / 4;

    // An MP3-in-WAV without "fact" whose last tenth is zeros.
    QByteArray mp3 = compressedwavs::mp3Tone(44100 * 10);
    ASSERT_FALSE(mp3.isEmpty());
    // Keeps the first nine tenths of the MP3 bytes and zeroes the rest. For example, 1000 bytes
    // keep 900 and zero the last 100.
    const qsizetype keep = mp3.size() - mp3.size() / 10;
    mp3.replace(keep, mp3.size() - keep, QByteArray(mp3.size() - keep, '\0'));
    const QString zeroed = source(QStringLiteral("zeroed.wav"));
    ASSERT_TRUE(fixtures::writeFile(zeroed, compressedwavs::mp3InWav(mp3)));

    // An Ogg Vorbis file whose first audio page no longer matches its checksum.
    const QString ogg = source(QStringLiteral("page lost.ogg"));
    ASSERT_TRUE(run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), ogg, a}));
    QByteArray oggBytes = fixtures::readFile(ogg);
    qsizetype page = 0;
    // The loop walks the "OggS" page markers and skips pages whose 8-byte granule position, at
    // offset 6, is zero, as it is on Vorbis header pages. It stops at the first page that has a
    // granule position set.
    while ((page = oggBytes.indexOf("OggS", page + 1)) > 0 && oggBytes.mid(page + 6, 8) == QByteArray(8, '\0')) {
    }
    ASSERT_GT(page, 0);
    // An Ogg page header is 27 bytes, followed by a segment table whose length is stored at offset
    // 26. Overwriting 200 bytes just past that table changes the page body, so it no longer
    // matches its checksum.
    oggBytes.replace(page + 27 + uint8_t(oggBytes[page + 26]), 200, QByteArray(200, '\x55'));
    ASSERT_TRUE(fixtures::writeFile(ogg, oggBytes));

    FrmJoiner* j = joinerOn({one, appended});
    ASSERT_NE(j, nullptr);
    selectFormat(j, "WAV");
    ASSERT_TRUE(runTask(j));
    ASSERT_EQ(j->lblCurrentTrack->text(), QStringLiteral("Done.")) << j->txtLog->toPlainText().toStdString();
    const auto joined = fixtures::parseWavFile(outFolder + QStringLiteral("/joined.wav"));
    ASSERT_TRUE(joined);
    // The WAV's second and every frame of the MP3s.
    ASSERT_EQ(joined->pcm.rate, 44100);
    // The joined file holds the WAV's 44100 frames plus every frame the reference decoder got from
    // the appended MP3.
    EXPECT_EQ(joined->data.size() / joined->pcm.bytesPerFrame(), 44100 + peerFrames);
    // The output is removed so that the empty-folder checks in the loop show that the failed runs
    // wrote nothing.
    QFile::remove(outFolder + QStringLiteral("/joined.wav"));

    for (const QString& bad : {zeroed, ogg}) {
        SCOPED_TRACE(bad.toStdString());
        j->txtLog->clear();
        // Each damaged source in turn replaces the appended MP3 in row 2.
        setGridCell(j, 2, COL_FILE, bad);
        ASSERT_TRUE(runTask(j));
        const QStringList lines = logLines(j);
        // Exactly one log line reports that this file holds less audio than it claims.
        EXPECT_EQ(count(lines, QStringLiteral("Error: The file '") + bad + QStringLiteral("' holds less audio than it claims")), 1)
            << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(j->m_bJobError, -1);
        EXPECT_TRUE(fixtures::folderEntries(outFolder).isEmpty()) << fixtures::folderEntries(outFolder).join(u' ').toStdString();
    }
}

}  // namespace
