// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The editor component: what it saves is compared with what the sox command cuts from the same
// file, byte for byte; playback of a selection is checked on the private sound server.
#include "components/cAudioEditor.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WavBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using wavbytes::dataChunk;
using wavbytes::noise;

// Runs the sox command with the given arguments and reports success only if it finishes within 30
// seconds, exits normally and returns code 0; a missing sox binary or a timeout also gives false.
bool sox(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("sox"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Each test gets a fresh editor and a working folder. The three spies are attached in SetUp before
// anything is loaded, so they catch every FileInfo, Done and Error the editor emits.
class Editor : public testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::root() + QStringLiteral("/editor");
        QDir().mkpath(dir);
        editor.reset(CreateAudioEditor());
        info = std::make_unique<QSignalSpy>(editor.get(), &cAudioEditor::FileInfo);
        done = std::make_unique<QSignalSpy>(editor.get(), &cAudioEditor::Done);
        errors = std::make_unique<QSignalSpy>(editor.get(), &cAudioEditor::Error);
    }
    void TearDown() override { editor->Release(); }

    // Writes a WAV file of seeded noise and returns its path. For example, 44100 Hz, 2 channels,
    // 16 bits and 4.5 s gives 198450 frames, which is 793800 data bytes.
    QString writeWav(const QString& name, int rate, int channels, int bits, double seconds, uint32_t seed)
    {
        // The frame count is truncated, so a fractional number of frames is dropped before the
        // byte count is derived.
        const qint64 frames = static_cast<qint64>(rate * seconds);
        const QByteArray data = noise(frames * channels * bits / 8, seed);
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(soundfx::writeFile(path, soundfx::wavHeader(rate, channels, bits, data.size()) + data));
        return path;
    }
    // Loads like the window: FileInfo sets the captions the save reads back.
    void load(const QString& path)
    {
        // Cleared first so that at(0) below is the FileInfo from this Load and not one from an
        // earlier Load in the same test.
        info->clear();
        ASSERT_EQ(editor->Load(path), 0);
        ASSERT_TRUE(info->wait(3000));
        // Argument 3 of FileInfo is whole seconds and argument 4 is the sample count. A 4.5 s file
        // reports 4 seconds, so the default end below is 4000 ms, not 4500 ms.
        seconds = info->at(0).at(3).toLongLong();
        samples = info->at(0).at(4).toLongLong();
        startMs = 0;
        endMs = seconds * 1000;
    }
    void save(const QString& out)
    {
        // Clearing both spies lets callers use wait() and count() for this save alone.
        done->clear();
        errors->clear();
        // The source, output and selection are all set before Save. The selection is given as a
        // start and a length in milliseconds.
        editor->SaveSource(path);
        editor->SaveOutput(out);
        editor->SelectionStart(startMs);
        editor->SelectionLength(endMs - startMs);
        editor->Save();
    }

    QString dir, path;
    std::unique_ptr<cAudioEditor> editor;
    std::unique_ptr<QSignalSpy> info, done, errors;
    long seconds = 0, startMs = 0, endMs = 0;
    qint64 samples = 0;
};

// For each format and selection kind, the editor's output must have the same data chunk as sox
// trimming the same source. An untouched selection has an empty trim, so it is compared with the
// whole 4.5 s file.
TEST_F(Editor, SavedSelectionEqualsSoxTrim)
{
    struct Format {
        const char* name;
        int rate, channels, bits;
    } formats[] = {{"8-bit mono", 8000, 1, 8}, {"16-bit stereo", 44100, 2, 16}, {"24-bit stereo", 48000, 2, 24}};
    enum class Sel { Untouched, Times, OneSample };
    int n = 0;
    for (const Format& f : formats) {
        for (const Sel sel : {Sel::Untouched, Sel::Times, Sel::OneSample}) {
            ++n;
            // The case number in the label is the enum's index: 0 is untouched, 1 is by times, 2
            // is one sample.
            const QString what = QString::fromLatin1(f.name) + QStringLiteral(" case %1").arg(static_cast<int>(sel));
            path = writeWav(QStringLiteral("src%1.wav").arg(n), f.rate, f.channels, f.bits, 4.5, static_cast<uint32_t>(n));
            load(path);
            EXPECT_EQ(samples, static_cast<qint64>(f.rate * 4.5)) << qPrintable(what);
            // Seconds are truncated, never rounded: 4.5 s is reported as 4.
            EXPECT_EQ(seconds, 4) << qPrintable(what);
            QStringList trim;
            if (sel == Sel::Times) {
                startMs = 1500;
                endMs = 4000;
                // sox "=4" is an absolute end position, so this keeps 1.5 s to 4 s, the same span
                // as startMs and endMs.
                trim = {QStringLiteral("trim"), QStringLiteral("1.5"), QStringLiteral("=4")};
            } else if (sel == Sel::OneSample) {
                QSignalSpy changed(editor.get(), &cAudioEditor::SelectionChanged);
                // At 8000 Hz this selects sample 8007 alone, just past the first second. The
                // millisecond times then come from SelectionChanged arguments 2 and 3, as the
                // window would take them.
                const qint64 s = f.rate + 7;
                editor->Select(s, s + 1);
                ASSERT_TRUE(changed.wait(2000));
                startMs = changed.at(0).at(2).toLongLong();
                endMs = changed.at(0).at(3).toLongLong();
                // The "s" suffix tells sox to count in samples, so this keeps exactly one sample
                // starting at s.
                trim = {QStringLiteral("trim"), QStringLiteral("%1s").arg(s), QStringLiteral("1s")};
            }
            const QString out = dir + QStringLiteral("/out%1.wav").arg(n);
            const QString ref = dir + QStringLiteral("/ref%1.wav").arg(n);
            save(out);
            // Complete when Save returns; Done comes afterwards.
            ASSERT_TRUE(QFile::exists(out)) << qPrintable(what);
            // Zero here shows that Done is delivered after Save returns, not from inside it.
            EXPECT_EQ(done->count(), 0);
            ASSERT_TRUE(done->wait(2000)) << qPrintable(what);
            ASSERT_TRUE(sox(QStringList{path, ref} + trim)) << qPrintable(what);
            // Only the data chunks are compared, so header differences between the editor's output
            // and sox's output do not matter.
            const auto got = dataChunk(out), want = dataChunk(ref);
            ASSERT_TRUE(got && want) << qPrintable(what);
            EXPECT_EQ(got->size(), want->size()) << qPrintable(what);
            EXPECT_TRUE(*got == *want) << qPrintable(what);
        }
    }
}

// At 8000 Hz, 8-bit mono, one byte is one sample, so a time in ms maps to sample ms×8. For
// example, 1234 ms gives 9872 and 1235 ms gives 9880. Times outside the file are clamped to 0 and
// 36000.
TEST_F(Editor, TimesNotReportedGoToTheNearestSampleWithinTheFile)
{
    path = writeWav(QStringLiteral("clamp.wav"), 8000, 1, 8, 4.5, 9);
    load(path);
    const auto source = dataChunk(path);
    ASSERT_TRUE(source);
    struct Case {
        long startMs, endMs;
        qint64 from, to;  // samples at 8000 Hz
    } cases[] = {
        {3000, 13000, 24000, 36000},  // past the end: up to the end
        {-500, 500, 0, 4000},         // before the start: from the start
        {1234, 1235, 9872, 9880},
        {0, 4500, 0, 36000},          // the fraction past the last whole second, asked for by time
    };
    int n = 0;
    // The editor stays loaded once; only the millisecond selection changes between saves.
    for (const Case& c : cases) {
        startMs = c.startMs;
        endMs = c.endMs;
        const QString out = dir + QStringLiteral("/clamped%1.wav").arg(++n);
        save(out);
        ASSERT_TRUE(done->wait(2000)) << c.startMs;
        EXPECT_EQ(dataChunk(out), source->mid(c.from, c.to - c.from)) << c.startMs << " " << c.endMs;
    }
}

TEST_F(Editor, SavingOverTheLoadedFileKeepsTheSelection)
{
    path = writeWav(QStringLiteral("over.wav"), 44100, 2, 16, 4.5, 3);
    const QString ref = dir + QStringLiteral("/over-ref.wav");
    ASSERT_TRUE(sox({path, ref, QStringLiteral("trim"), QStringLiteral("1.5"), QStringLiteral("=4")}));
    load(path);
    startMs = 1500;
    endMs = 4000;
    // The output is the source itself. The result must equal what sox cut from the file before it
    // was overwritten.
    save(path);
    ASSERT_TRUE(done->wait(2000));
    EXPECT_EQ(dataChunk(path), dataChunk(ref));
    // No hidden file whose name contains "part" may remain beside the output after the save.
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden), QStringList());
}

// A stretch of no samples is never written: not to a new file, and not over an existing one,
// the file shown above all. One sample, even where it starts and ends in one millisecond, is.
TEST_F(Editor, AStretchOfNoSamplesIsRefusedAndOneSampleIsSaved)
{
    // Two seconds of 44100 Hz stereo 16-bit is 88200 frames of 4 bytes each, which is why offsets
    // below are multiplied by 4.
    path = writeWav(QStringLiteral("shown.wav"), 44100, 2, 16, 2.0, 5);
    const auto source = dataChunk(path);
    ASSERT_TRUE(source);
    const QString existing = dir + QStringLiteral("/existing.wav");
    // The other file to write over, rewritten before each case so that a refused save can be
    // checked against these exact bytes.
    const QByteArray older = soundfx::wavHeader(8000, 1, 8, 800) + noise(800, 6);
    struct Case {
        const char* what;
        qint64 selectFrom, selectTo;  // -1: times not reported, given below
        long startMs, lengthMs;
        QString output;
        qint64 frames;  // written; 0: refused
    } cases[] = {
        {"a click, new file", 44107, 44107, 0, 0, dir + QStringLiteral("/click.wav"), 0},
        {"a click, over the file shown", 44107, 44107, 0, 0, path, 0},
        {"a click, over another file", 0, 0, 0, 0, existing, 0},
        {"a click at the end", 88200, 88200, 0, 0, dir + QStringLiteral("/end.wav"), 0},
        {"times past the end", -1, -1, 5000, 1000, dir + QStringLiteral("/past.wav"), 0},
        {"the last sample alone, in one millisecond", 88199, 88200, 0, 0, dir + QStringLiteral("/last.wav"), 1},
        {"one sample in one millisecond, over the file shown", 44107, 44108, 0, 0, path, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(soundfx::writeFile(existing, older));
        load(path);
        // Sample-based cases take their times from SelectionChanged. The times-past-the-end case
        // sets the milliseconds directly: 5000 ms on a 2 s file.
        if (c.selectFrom >= 0) {
            QSignalSpy changed(editor.get(), &cAudioEditor::SelectionChanged);
            editor->Select(c.selectFrom, c.selectTo);
            ASSERT_TRUE(changed.wait(2000)) << c.what;
            startMs = changed.at(0).at(2).toLongLong();
            endMs = changed.at(0).at(3).toLongLong();
        } else {
            startMs = c.startMs;
            endMs = c.startMs + c.lengthMs;
        }
        // For an existing output, its data chunk is captured before saving so a refusal can be
        // shown to leave it untouched.
        const bool existed = QFileInfo::exists(c.output);
        const auto before = existed ? dataChunk(c.output) : std::nullopt;
        save(c.output);
        if (c.frames == 0) {
            ASSERT_TRUE(errors->wait(2000)) << c.what;
            // The refusal must name the output path in its message, which is Error argument 1.
            EXPECT_TRUE(errors->at(0).at(1).toString().contains(c.output)) << c.what;
            EXPECT_EQ(done->count(), 0) << c.what;
            EXPECT_EQ(QFileInfo::exists(c.output), existed) << c.what;
            if (existed) {
                EXPECT_EQ(dataChunk(c.output), before) << c.what;
            }
        } else {
            ASSERT_TRUE(done->wait(2000)) << c.what;
            // A single sample within one millisecond gives equal start and end times. The one
            // frame written therefore has to come from the sample selection, not from the times.
            EXPECT_EQ(startMs, endMs) << c.what;
            EXPECT_EQ(dataChunk(c.output), source->mid(c.selectFrom * 4, c.frames * 4)) << c.what;
        }
        // After every case, success or refusal, no hidden file may be left in the folder.
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList()) << c.what;
    }
}

// The selection stands for the samples shown. A file shown that was written over since (by
// the recorder taking it again, or any other program) holds other sound, even where it holds
// as many samples or more: nothing is saved from it, not to a new file and not over itself.
TEST_F(Editor, AFileWrittenOverSinceItWasShownIsNotSavedFrom)
{
    enum class Change { InPlaceLonger, InPlaceSameLength, ReplacedSameLength };
    struct Case {
        const char* what;
        Change change;
        bool overShown;
    } cases[] = {
        {"written in place, longer", Change::InPlaceLonger, false},
        {"written in place, as long", Change::InPlaceSameLength, false},
        {"replaced by another file as long", Change::ReplacedSameLength, false},
        {"written in place, as long, saved over itself", Change::InPlaceSameLength, true},
    };
    uint32_t seed = 70;
    for (const Case& c : cases) {
        // 8000 Hz mono 16-bit over 2 s is 16000 frames, or 32000 data bytes. The longer rewrite
        // below uses 48000 bytes, which is 3 s.
        path = writeWav(QStringLiteral("changing.wav"), 8000, 1, 16, 2.0, ++seed);
        load(path);
        QSignalSpy changed(editor.get(), &cAudioEditor::SelectionChanged);
        editor->Select(1000, 5000);
        ASSERT_TRUE(changed.wait(2000)) << c.what;
        startMs = changed.at(0).at(2).toLongLong();
        endMs = changed.at(0).at(3).toLongLong();
        // The wait lets the rewrite get a modification time that differs from the one seen at
        // load.
        QTest::qWait(30);  // past the file system's clock step
        const QByteArray now = c.change == Change::InPlaceLonger ? soundfx::wavHeader(8000, 1, 16, 48000) + noise(48000, ++seed)
                                                                 : soundfx::wavHeader(8000, 1, 16, 32000) + noise(32000, ++seed);
        // rename puts a different file at the same path, as opposed to rewriting the existing
        // file's contents in place.
        if (c.change == Change::ReplacedSameLength) {
            const QString other = dir + QStringLiteral("/other.wav");
            ASSERT_TRUE(soundfx::writeFile(other, now)) << c.what;
            ASSERT_TRUE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0) << c.what;
        } else {
            ASSERT_TRUE(soundfx::writeFile(path, now)) << c.what;
        }
        const QString out = c.overShown ? path : dir + QStringLiteral("/piece.wav");
        save(out);
        ASSERT_TRUE(errors->wait(2000)) << c.what;
        EXPECT_EQ(done->count(), 0) << c.what;
        // The error names the shown file, not the output. The message is streamed too, so a
        // failure shows what was reported.
        EXPECT_TRUE(errors->at(0).at(1).toString().contains(path)) << c.what << qPrintable(errors->at(0).at(1).toString());
        EXPECT_EQ(QFile::exists(dir + QStringLiteral("/piece.wav")), false) << c.what;
        // The file on disk must still hold exactly the rewritten bytes: the save did not touch it,
        // even when it was the output.
        EXPECT_EQ([&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }(), now) << c.what;
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList()) << c.what;
        // Removed so the next case writes changing.wav afresh with a new seed.
        QFile::remove(path);
    }
}

// Every case fails, on the source or on the output. Error argument 0 is 2 for source problems and
// 3 for output problems. Afterwards, no partial or hidden file may remain and the existing file
// keeps its bytes.
TEST_F(Editor, FailingSaveLeavesNothingAndKeepsAnExistingFile)
{
    path = writeWav(QStringLiteral("good.wav"), 8000, 1, 8, 1.0, 4);
    load(path);
    const QString existing = dir + QStringLiteral("/existing.wav");
    ASSERT_TRUE(soundfx::writeFile(existing, "keep me"));
    QDir().mkpath(dir + QStringLiteral("/a-folder"));
    struct Case {
        const char* what;
        QString source, output;
        long code;
    } cases[] = {
        {"source gone", dir + QStringLiteral("/gone.wav"), existing, 2},
        {"source not audio", existing, dir + QStringLiteral("/new.wav"), 2},
        {"folder missing", path, dir + QStringLiteral("/missing/new.wav"), 3},
        {"a folder stands there", path, dir + QStringLiteral("/a-folder"), 3},
    };
    for (const Case& c : cases) {
        done->clear();
        errors->clear();
        // The selection stays as load left it, 0 to 1000 ms, because only the source and output
        // change here.
        editor->SaveSource(c.source);
        editor->SaveOutput(c.output);
        editor->Save();
        ASSERT_TRUE(errors->wait(2000)) << c.what;
        EXPECT_EQ(errors->at(0).at(0).toLongLong(), c.code) << c.what;
        EXPECT_EQ(done->count(), 0) << c.what;
    }
    // The "source gone" case targeted this file, and it must still hold its original bytes.
    EXPECT_EQ([&] { QFile f(existing); f.open(QIODevice::ReadOnly); return f.readAll(); }(), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/new.wav")));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/a-folder")).isDir());
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(Editor, AFileItCannotReadGivesErrorAndShowsWhy)
{
    const QString bad = dir + QStringLiteral("/bad.wav");
    ASSERT_TRUE(soundfx::writeFile(bad, "RIFF....WAVEnothing"));
    // Load reports failure both through its return value and through an Error naming the file.
    EXPECT_NE(editor->Load(bad), 0);
    ASSERT_TRUE(errors->wait(2000));
    EXPECT_TRUE(errors->at(0).at(1).toString().contains(QStringLiteral("bad.wav")));
    // A failed load must emit no FileInfo.
    EXPECT_EQ(info->count(), 0);
}

TEST_F(Editor, LongFileReportsAtOnceWhileTheOutlineBuilds)
{
    // An hour of silence as a sparse file: the header, then a hole.
    path = dir + QStringLiteral("/hour.wav");
    // 44100 frames/s × 4 bytes × 3600 s is 635,040,000 bytes of data.
    const qint64 bytes = qint64(44100) * 4 * 3600;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(soundfx::wavHeader(44100, 2, 16, bytes));
        // Resizing past the 44-byte header leaves a hole, so the hour of silence costs almost no
        // disk space.
        ASSERT_TRUE(f.resize(44 + bytes));
    }
    QSignalSpy progress(editor.get(), &cAudioEditor::Progress);
    QElapsedTimer t;
    t.start();
    load(path);
    EXPECT_EQ(seconds, 3600);
    // FileInfo must arrive within a second even for an hour of audio.
    EXPECT_LT(t.elapsed(), 1000);
    // The outline is still being built when the facts are in.
    bool finished = false;
    // Progress argument 0 reaching 100 would mean the outline was complete before the file
    // information arrived.
    for (const QList<QVariant>& p : progress)
        finished = finished || p.at(0).toInt() == 100;
    EXPECT_FALSE(finished);
    QSignalSpy aborted(editor.get(), &cAudioEditor::Aborted);
    // Stops the outline build; Aborted confirms it before TearDown releases the editor.
    editor->Abort();
    EXPECT_TRUE(aborted.wait(2000));
}

// Plays on the shared private sound server and checks which frames were heard.
TEST(EditorSound, PlaysTheSelectionAndReportsTheEnd)
{
    QString error;
    PulseServer* server = PulseServer::Shared(&error);
    ASSERT_TRUE(server) << qPrintable(error);
    const QString path = server->folder() + QStringLiteral("/editor-play.wav");
    // heard.front() and heard.back() are expected to equal frame numbers, so frame 10000 of this
    // one-second file reads back as 10000.
    const QByteArray pcm = soundfx::countingPcm(44100);
    ASSERT_TRUE(soundfx::writeFile(path, soundfx::wavHeader(44100, 2, 16, pcm.size()) + pcm));
    std::unique_ptr<cAudioEditor> editor(CreateAudioEditor());
    QSignalSpy info(editor.get(), &cAudioEditor::FileInfo);
    ASSERT_EQ(editor->Load(path), 0);
    ASSERT_TRUE(info.wait(2000));
    // The selection end is exclusive: frames 10000 to 14999, 5000 in all.
    editor->Select(10000, 15000);
    // Gives the selection time to be applied before the capture is cleared and playback starts.
    QTest::qWait(100);
    server->clearCapture();
    QSignalSpy ended(editor.get(), &cAudioEditor::DonePlay);
    ASSERT_EQ(editor->Play(), 0);
    ASSERT_TRUE(ended.wait(5000));
    // heardAfterEnd is asked for 5000 values, so exactly the selection must have been played: no
    // frame before it and none after.
    const std::vector<qint64> heard = soundfx::heardAfterEnd(*server, 5000u);
    ASSERT_EQ(heard.size(), 5000u);
    EXPECT_EQ(heard.front(), 10000);
    EXPECT_EQ(heard.back(), 14999);
    // Stop ends a playback with DonePlay as well.
    ended.clear();
    ASSERT_EQ(editor->Play(), 0);
    // Stop is called right after Play, so DonePlay must come from stopping rather than from
    // reaching the end.
    editor->Stop();
    EXPECT_TRUE(ended.wait(2000));
    editor->Release();
}

}  // namespace
