// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Every odd but valid variant the generator makes (ReaderVariants.h), read by the program's own
// reader (a conversion through engine-driver, at the file's own rate, channels and width, so
// that integer PCM is copied as joins copy it) and by the reference decoders installed here:
// ffmpeg for every file, `lame --decode` for MP3s, oggdec for Ogg Vorbis, sox for the others. A
// variant fails where the engine's length or samples differ from a reference's and the table
// below gives no reason, where the adding probe's length is not the decoded one, or where a
// reason in the table no longer applies. A source another process cuts or rewrites in place while the engine reads it
// is changed once the engine holds it open and reads it, while it is stopped; the references
// read what is then there.

#include "tests/components_engine/peer/MeddledSource.h"
#include "tests/components_engine/peer/ReaderVariants.h"
#include "tests/support/ReferenceAudio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>
#include <map>
#include <memory>

using namespace readervariants;

namespace {

// Where a reference decoder is known to read a variant otherwise than its writer meant. The
// engine is then held to what the entry says instead of that reading:
// - Plain: to the reference's reading of the variant's plain form (the same audio without the
//   oddity);
// - Within: to the reference's reading from frame `from` on, for as many frames as the engine
//   reads (the reference gives frames the writer did not mean at one end);
// - Near: to the reference's reading, within `from` steps (its decoder rounds otherwise in
//   one place);
// - Length: to the reference's length alone (its decoder makes other samples from one place on);
// - Nothing: to the other references only;
// - Refused: to refusing the file, naming it, where the reference reads it and says nothing.
// Names may hold wildcards. Every entry must still apply: the test fails for one whose
// reference now reads the variant as the engine does. Each reason says which reading is right,
// or that none of the references' is.
enum class Holds { Plain, Within, Near, Length, Nothing, Refused };
// One excuse for one reference, covering every file its pattern matches. The field `from` means
// something different for each Holds value: for Within it is the reference frame that the engine's
// first frame is compared with, and for Near it is the step bound used in place of tolerance(). No
// other kind reads it, and those entries set it to 0.
struct Documented {
    // A wildcard pattern matched against the variant's file name after
    // wildcardToRegularExpression, so "*" and "[23]" act as in a shell glob.
    const char* files;
    Reference reference;
    Holds holds;
    int64_t from;
    const char* reason;
};
// One reason shared by the three entries whose file changes MPEG layer midway.
const char kOtherLayerAfterASwitch[] =
    "ffmpeg's decoder takes its kind from the first frame and decodes the frames of another layer after a switch "
    "otherwise than libmpg123 (the same length, other samples from the switch on); mpg123 reads them as the "
    "engine does";
// Ordering matters, because documented() returns the first entry whose pattern and reference both
// match. For example, a file matching both "*junk-after-first-frame.mp3" and "no-info-frame*.mp3"
// is excused for mpg123 by the earlier Nothing entry, never by the later Within one. An entry that
// is always shadowed this way fails the "names no variant" check in the test.
const Documented kDocumented[] = {
    {"bw64-*.wav", kSox, Holds::Plain, 0,
     "sox 14.4.2 knows no BW64 header and refuses the file; ffmpeg reads it right"},
    {"data-size-0-at-end.wav", kSox, Holds::Plain, 0,
     "sox takes a data size of 0 as an empty chunk, also where nothing follows it: the size was never "
     "filled in and the samples run to the end, as ffmpeg reads them, which is right"},
    {"data-size-0-killed-*.wav", kSox, Holds::Nothing, 0,
     "sox takes a data size of 0 as an empty chunk, also where the writer was killed before it "
     "came back and its samples run to the end, as ffmpeg reads them, which is right"},
    {"rf64-ds64-sizes-all-ones-64.wav", kFfmpeg, Holds::Plain, 0,
     "ffmpeg refuses a ds64 whose sizes are all ones in 64 bits as negative sizes; sox reads the "
     "samples to the end, which is right"},
    {"ffmpeg-rf64-to-a-pipe.wav", kFfmpeg, Holds::Plain, 0,
     "ffmpeg takes the ds64 sizes of 0 that it writes itself into a pipe as an empty file; neither "
     "reference reads the samples that run to the end, which their readings of the plain file give"},
    {"ffmpeg-rf64-to-a-pipe.wav", kSox, Holds::Plain, 0,
     "sox takes ffmpeg's ds64 sizes of 0 as an empty file; neither reference reads the samples that "
     "run to the end, which their readings of the plain file give"},
    {"data-size-0-then-*.wav", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg takes a data size of 0 as 'to the end' even where a chunk follows it, and reads that "
     "chunk's bytes as samples; sox reads the empty chunk as empty, which is right"},
    {"*junk-after-first-frame.mp3", kMpg123, Holds::Nothing, 0,
     "mpg123 takes the first frame for no frame where bytes that are no frame follow it, and loses "
     "the Info frame's gapless cut with it, or that frame's audio; lame --decode is right: the "
     "frame starts the stream"},
    {"no-info-frame-damaged-junk-after-first-frame.mp3", kLame, Holds::Plain, 0,
     "lame --decode decodes the second frame from bytes of the damage, which it keeps in its bit "
     "reservoir; its reading of the undamaged file is right"},
    {"no-info-frame-cut-mid-frame.mp3", kMpg123, Holds::Nothing, 0,
     "mpg123 drops the last frame the end of the file cut off; lame --decode is right: it decodes "
     "what that frame holds"},
    {"info-delay-4095.mp3", kLame, Holds::Nothing, 0,
     "lame --decode takes an encoder delay of 4095 for none and decodes the delay as audio; mpg123 "
     "and ffmpeg are right: they cut it"},
    {"no-info-frame*.mp3", kFfmpeg, Holds::Within, 529,
     "without an Info frame ffmpeg keeps the decoder's delay of 529 samples at the start, which "
     "lame --decode removes"},
    {"no-info-frame*.mp3", kMpg123, Holds::Within, 529,
     "without an Info frame mpg123 keeps the decoder's delay of 529 samples at the start, which "
     "lame --decode removes"},
    {"*without-lame-tag*.mp3", kFfmpeg, Holds::Within, 529,
     "ffmpeg keeps the decoder's delay of 529 samples at the start of a stream whose Info or Xing frame "
     "has no LAME tag; lame --decode and mpg123 remove it, which is right"},
    {"vbri.mp3", kFfmpeg, Holds::Within, 529,
     "ffmpeg passes over the VBRI frame, which is right, but keeps the decoder's delay of 529 samples "
     "after it, which lame --decode removes from a stream that says nothing of its delay"},
    {"vbri.mp3", kLame, Holds::Within, 1152,
     "lame --decode decodes the VBRI frame, another encoder's info frame, as 1,152 samples of silence; "
     "it is no audio, as ffmpeg passes over it and as lame --decode itself passes over an Info frame "
     "without a LAME tag; the decoder's delay it removes after that frame is right"},
    {"vbri.mp3", kMpg123, Holds::Within, 1681,
     "mpg123 decodes the VBRI frame, another encoder's info frame, as 1,152 samples of silence and keeps "
     "the decoder's delay of 529 samples after it; ffmpeg passes over the frame and lame --decode "
     "removes the delay, which is right"},
    {"layer2-then-layer3.mp3", kFfmpeg, Holds::Length, 0, kOtherLayerAfterASwitch},
    {"mixed-layer2-then-layer1.mp3", kFfmpeg, Holds::Length, 0, kOtherLayerAfterASwitch},
    {"mixed-layer1-then-layer[23].mp3", kFfmpeg, Holds::Length, 0, kOtherLayerAfterASwitch},
    {"mixed-*layer3-then-layer[12].mp3", kMpg123, Holds::Within, 529,
     "mpg123 keeps the decoder's delay of 529 samples at the start of a stream whose first frame is Layer III "
     "without an info frame, which lame --decode removes; whatever layer follows, the frames after the start "
     "are mpg123's, every frame's own samples"},
    {"mixed-*layer3-then-layer[12].mp3", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg keeps the decoder's delay of 529 samples at the start of a stream whose first frame is Layer III "
     "without an info frame, and decodes the frames of the other layer after it otherwise than libmpg123 (up "
     "to 183 steps apart); mpg123 reads every frame as the engine does, from its frame 529 on"},
    {"lame-info-*layer3-then-layer2.mp3", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg cuts the encoder's padding that the Info frame counts only at the end of the file, where there is "
     "none: it keeps that padding where the Layer II stream starts (83 and 263 samples more) and decodes the "
     "Layer II frames otherwise than libmpg123 (up to 15 steps apart); mpg123 cuts it where the Info frame's "
     "count ends, which is right"},
    {"layer2-intensity-stereo.mp2", kFfmpeg, Holds::Nothing, 0,
     "twolame marks its first frame joint stereo and the others stereo: ffmpeg takes that first frame, "
     "whose header differs from the next ones', for junk and drops its 1,152 samples; mpg123 decodes "
     "it, which is right"},
    {"frame-pair-*.mp3", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg looks for the Info frame only where the stream starts (or right after an ID3v2 tag): "
     "behind two frames it decodes it as a frame of audio and removes neither the encoder's "
     "delay nor its padding"},
    {"frame-pair-*.mp3", kMpg123, Holds::Within, 529,
     "mpg123 is right: the two frames are the stream's start and the Info frame after them is "
     "audio, so there is no gapless information; it keeps the decoder's delay of 529 samples, "
     "which lame --decode removes from such a stream"},
    {"*before*.mp3", kFfmpeg, Holds::Plain, 0,
     "ffmpeg looks for the Info frame only where the stream starts (or right after an ID3v2 tag): "
     "behind other bytes it decodes it as a frame of audio and removes neither the encoder's "
     "delay nor its padding"},
    {"frame-pair-*.mp3", kLame, Holds::Nothing, 0,
     "lame --decode takes two frame headers a frame apart among the bytes before the stream for its "
     "start, and decodes them and the info frame as audio"},
    {"zeros-between-frames.mp3", kLame, Holds::Nothing, 0,
     "lame --decode decodes the frame after the damage from another part of its bit reservoir than "
     "mpg123 does: the same length, other samples there"},
    {"zeros-between-frames.mp3", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg decodes the frame after the damage from another part of its bit reservoir than "
     "mpg123 does: the same length, other samples there"},
    {"*after-its-size.mp3", kFfmpeg, Holds::Plain, 0,
     "ffmpeg looks for the Info frame only right after the ID3v2 tag: behind other bytes it "
     "decodes it as a frame of audio and removes neither the encoder's delay nor its padding"},
    {"end-to-end.mp3", kLame, Holds::Near, 96,
     "where two tagged files meet, lame --decode decodes the second file's first frame otherwise "
     "than libmpg123 (the same length and place, samples up to 85 apart there)"},
    {"end-to-end.mp3", kMpg123, Holds::Nothing, 0,
     "mpg123 cuts the first file's padding where its Info frame's count ends, inside the joined "
     "stream, and its Info frame then cuts too little at the end (the same length, the second file "
     "227 samples early); lame --decode is right: the padding between the files is in the stream"},
    {"end-to-end.mp3", kFfmpeg, Holds::Nothing, 0,
     "where two tagged files meet, ffmpeg reads the second file's tag, Info frame and delay "
     "otherwise than lame --decode does (83 frames more in all)"},
    {"rifx-*.wav", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg reads the samples of a big-endian (RIFX) WAV as little-endian ones; sox reads them right"},
    {"id3v2-before-wav.wav", kSox, Holds::Plain, 0,
     "sox refuses a WAV behind an ID3v2 tag; ffmpeg passes over the tag and reads it right"},
    {"id3v2-before-rifx.wav", kSox, Holds::Plain, 0,
     "sox refuses a WAV behind an ID3v2 tag; its reading of the same RIFX file without the tag is "
     "right"},
    {"id3v2-before-rifx.wav", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg reads the samples of a big-endian (RIFX) WAV as little-endian ones; sox, given the file "
     "without its tag, reads them right"},
    {"[im]*-damaged-*.wav", kFfmpeg, Holds::Nothing, 0,
     "ffmpeg drops the packet holding a damaged ADPCM block (the blocks with it too), so the file "
     "ends early; sox keeps every block and is right"},
    {"ima-*.wav", kSox, Holds::Within, 0,
     "sox decodes the last IMA ADPCM block whole, padding and all, past the count the fact chunk "
     "states; neither reference stops at that count, as the engine does, which is right: their "
     "frames up to it hold"},
    {"ima-*.wav", kFfmpeg, Holds::Within, 0,
     "ffmpeg decodes the last IMA ADPCM block whole, padding and all, past the count the fact chunk "
     "states; neither reference stops at that count, as the engine does, which is right: their "
     "frames up to it hold"},
    {"gsm-damaged-*.wav", kSox, Holds::Nothing, 0,
     "sox's GSM decoder makes other samples of a damaged frame and of the frames its filter state "
     "reaches; what a damaged frame gives is each decoder's guess, so ffmpeg's reading, whose decoder "
     "the engine uses, is the one held; the length, which both get right, is the same"},
    {"mp3-in-wav-encoded.wav", kFfmpeg, Holds::Within, 0,
     "ffmpeg's WAV reader leaves out the fact chunk of MPEG audio and gives the encoder's padding "
     "after the last sample as audio, up to the end of the last frame"},
    {"mp3-in-wav-encoded.wav", kMpg123, Holds::Within, 0,
     "mpg123 passes over the WAV's header and reads every frame, past the count the fact chunk states: "
     "the encoder's padding after the last sample comes out as audio, up to the end of the last frame"},
    {"vorbis-*one-serial*", kFfmpeg, Holds::Nothing, 0,
     "two Ogg Vorbis files under one serial number are one stream, which libvorbisfile (oggdec) decodes "
     "through: both files whole and, where they meet, the 576 frames of the first file's last block lapped "
     "into the second's first; the engine reads Ogg Vorbis through that library and is held to its decode. "
     "ffmpeg gives each file 128 frames short of its end, as it reads any file oggenc writes, and 128 frames "
     "where they meet; none of the references gives the two files' audio and nothing else"},
    {"vorbis-*one-serial*", kSox, Holds::Nothing, 0,
     "sox stops at the length libvorbisfile counts from the last page's position alone, the last file's, "
     "and leaves out the rest; oggdec decodes the one stream the two files make through, as the engine does"},
    {"one-serial-vorbis-*-change.ogg", kOggdec, Holds::Refused, 0,
     "oggdec decodes the second file's packets with the first file's setup and writes them at the first file's "
     "rate and channels (48 kHz audio played at 44.1 kHz, mono packets as stereo); ffmpeg reads each file in its "
     "own format, which is right, but a source that changes its rate or channels midway is refused, naming it, as "
     "the same two files under two serial numbers are"},
    {"one-serial-vorbis-*-change.ogg", kFfmpeg, Holds::Refused, 0,
     "ffmpeg reads each file in its own format and converts the second to the first's, which is right about the "
     "audio; a source that changes its rate or channels midway is refused, naming it, as the same two files under "
     "two serial numbers are"},
    {"*-then-*-codec-change.ogg", kFfmpeg, Holds::Refused, 0,
     "ffmpeg follows the first file's stream alone and leaves out the other codec's file without a word (the Opus "
     "after the Vorbis, the Vorbis after the Opus); oggdec refuses both orders, and so does the engine, naming the "
     "file, as a source that changes its codec midway"},
    {"wavpack-piped-junk-between-blocks.wv", kFfmpeg, Holds::Refused, 0,
     "ffmpeg stops at the bytes that are no block and ends with success, the blocks after them left out; "
     "the engine reads WavPack through that demuxer, so it refuses the file, naming it, since its blocks "
     "hold more than that decode gives"},
    {"wavpack-piped-junk-between-blocks.wv", kSox, Holds::Refused, 0,
     "sox reads past the bytes that are no block and is right about the audio; the demuxer the engine reads "
     "WavPack through stops there, so the engine refuses the file, naming it, rather than leave out what follows"},
    {"cut-while-read*", kFfmpeg, Holds::Refused, 0,
     "ffmpeg reads what is left of a file cut short and ends with success, the rest missing; no "
     "reference here is right about such a file: it holds less than it claims, and a job must fail "
     "naming it"},
    {"cut-while-read*", kSox, Holds::Refused, 0,
     "sox reads what is left of a file cut short and ends with success (at most a warning), the "
     "rest missing; no reference here is right about such a file: it holds less than it claims, "
     "and a job must fail naming it"},
    {"rewritten-while-read-*", kFfmpeg, Holds::Refused, 0,
     "ffmpeg reads the file once it was rewritten, whole, and is right about the file as it then "
     "stands; the engine was reading it while it was written, so what it read is part old and part "
     "new audio, and a job must fail naming it"},
    {"rewritten-while-read-*", kSox, Holds::Refused, 0,
     "sox reads the file once it was rewritten, whole, and is right about the file as it then "
     "stands; the engine was reading it while it was written, so what it read is part old and part "
     "new audio, and a job must fail naming it"},
    {"rewritten-while-read-*", kMpg123, Holds::Refused, 0,
     "mpg123 reads the file once it was rewritten, whole, and is right about the file as it then "
     "stands; the engine was reading it while it was written, so what it read is part old and part "
     "new audio, and a job must fail naming it"},
};

// Gives the name printed in failure messages, which for lame differs from the "lame" key used for
// runs and output files. A value outside the five cases gives an empty string.
QString referenceName(Reference r)
{
    switch (r) {
    case kFfmpeg: return QStringLiteral("ffmpeg");
    case kLame: return QStringLiteral("lame --decode");
    case kSox: return QStringLiteral("sox");
    case kMpg123: return QStringLiteral("mpg123");
    case kOggdec: return QStringLiteral("oggdec");
    }
    return {};
}

// Returns the first table entry for `r` whose pattern matches `file`, or null when there is none.
// It builds a fresh regular expression for each entry on each call. The pointer points into the
// static table, so the test can compare it with an entry's address to tell which entry was chosen.
const Documented* documented(const QString& file, Reference r)
{
    for (const Documented& d : kDocumented)
        if (d.reference == r &&
            QRegularExpression(QRegularExpression::wildcardToRegularExpression(QLatin1String(d.files))).match(file).hasMatch())
            return &d;
    return nullptr;
}

// How far two decoders of one stream may lie apart, in steps of the compared width. PCM and
// float (rounded to 32-bit integers) come out identical; so do MP3s through mpg123, whose
// library the engine decodes them with; ffmpeg's and lame's decoders differ from it by a step
// here and there (1 at most on these files). A shift, a lost or an invented frame costs thousands.
int64_t tolerance(const Variant& v, Reference r)
{
    switch (v.coding) {
    case Variant::Pcm: return 0;
    case Variant::Float: return 0;
    // mpg123 must match exactly, since its library is the engine's decoder. ffmpeg and lame are
    // allowed 2 steps, one above the largest difference seen on these files.
    case Variant::Mpeg: return r == kMpg123 ? 0 : 2;
    // sox's ADPCM decoders round their steps otherwise than the library's (up to 50 steps on
    // undamaged MS ADPCM, 14 on IMA); ffmpeg's are the engine's.
    case Variant::Adpcm: return r == kSox ? 64 : 0;
    // The same library's floats, rounded to integers by another converter.
    case Variant::Lossy: return 1;
    }
    // Reached only for a coding value outside the switch, which is then compared exactly.
    return 0;
}

// One program to run with its arguments. runAll fills `ok` and `output` once the program has
// ended.
struct Command {
    Command(QString program, QStringList args) : program(std::move(program)), args(std::move(args)) {}
    QString program;
    QStringList args;
    bool ok = false;
    QString output;
};

// Runs every command, a few at a time.
void runAll(std::vector<Command>& runs)
{
    // Uses half the machine's threads, between 1 and 4. For example, 16 threads give 8, clamped to
    // 4; 2 threads give 1; 1 thread gives 0, raised to 1.
    const int parallel = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    // Holds the running processes in start order, each paired with its index into `runs`, so its
    // results go back to the right Command.
    std::vector<std::pair<size_t, std::unique_ptr<QProcess>>> going;
    size_t next = 0;
    // Always collects the oldest process rather than the first to end. Results therefore come back
    // in start order, and no new process starts until the oldest one is done.
    auto finishFirst = [&] {
        auto& [index, p] = going.front();
        // Waits at most two minutes. waitForFinished also returns false when the program never
        // started, so a missing program ends up not ok.
        const bool finished = p->waitForFinished(120000);
        Command& r = runs[index];
        // Standard output is followed by standard error in one string. For the probe run, this
        // string is what the test parses for file= and duration_ms= lines.
        r.output = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError()).trimmed();
        // Success needs all three: the process finished in time, it was not killed by a signal,
        // and it exited with 0. Only then will reading() load the output WAV.
        r.ok = finished && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        // A process that timed out is killed and waited for, so that erasing it never destroys a
        // QProcess that is still running.
        if (!finished)
            p->kill(), p->waitForFinished();
        going.erase(going.begin());
    };
    // Each pass starts processes until `parallel` are running or none are left to start, then
    // collects one. The loop ends once every command has started and been collected.
    while (next < runs.size() || !going.empty()) {
        while (next < runs.size() && int(going.size()) < parallel) {
            auto p = std::make_unique<QProcess>();
            p->start(runs[next].program, runs[next].args);
            going.emplace_back(next++, std::move(p));
        }
        finishFirst();
    }
}

// One decoder's reading of one variant.
struct Reading {
    bool read = false;  // false: the decoder refused the file
    // Filled only when the decoder succeeded and its WAV was read back; otherwise left default.
    refaudio::Samples samples;
    // The decoder's combined output. For a refusal the test looks for the file name in it.
    QString message;
};

// Gives a frame count for a successful reading, or the refusal with at most 300 characters of the
// decoder's output.
QString describe(const Reading& r)
{
    return r.read ? QStringLiteral("%1 frames").arg(r.samples.frames())
                  : QStringLiteral("refused (%1)").arg(r.message.left(300));
}

// Empty where the two readings agree within `allowed` steps, outside the frames [guessedFrom,
// guessedTo) a damaged block gave.
QString disagreement(const Reading& ours, const Reading& theirs, int64_t allowed, int64_t guessedFrom = 0,
                     int64_t guessedTo = 0)
{
    // The shapes are checked first: both readings must have the same outcome and frame count, and,
    // when read, the same channel count. Any mismatch reports both descriptions instead of
    // samples. Two refusals keep their default samples, so they agree.
    if (ours.read != theirs.read || ours.samples.frames() != theirs.samples.frames() ||
        (ours.read && ours.samples.channels != theirs.samples.channels))
        return QStringLiteral("engine %1, reference %2").arg(describe(ours), describe(theirs));
    const auto& a = ours.samples.values;
    const auto& b = theirs.samples.values;
    // Never less than 1, so the frame index below never divides by zero.
    const int channels = std::max(1, ours.samples.channels);
    for (size_t i = 0; i < a.size(); ++i) {
        // Values are interleaved, so value i belongs to frame i / channels. In stereo, value 7 is
        // frame 3, right channel.
        const int64_t frame = int64_t(i) / channels;
        // Frames in [guessedFrom, guessedTo) are skipped. With the default 0 and 0 that range is
        // empty and every frame is compared.
        if (frame >= guessedFrom && frame < guessedTo)
            continue;
        // At the first value beyond `allowed`, the rest of both readings is scanned outside the
        // skipped range. The message then gives the frame where they part and the largest
        // difference from there on.
        if (std::abs(int64_t(a[i]) - b[i]) > allowed) {
            int64_t largest = 0;
            for (size_t k = i; k < a.size(); ++k)
                if (int64_t(k) / channels < guessedFrom || int64_t(k) / channels >= guessedTo)
                    largest = std::max(largest, std::abs(int64_t(a[k]) - b[k]));
            return QStringLiteral("both %1 frames, but samples differ from frame %2 on (by up to %3, allowed %4)")
                .arg(ours.samples.frames())
                .arg(int64_t(i) / ours.samples.channels)
                .arg(largest)
                .arg(allowed);
        }
    }
    // An empty string means the readings agree; callers test it with isEmpty().
    return {};
}

// Every test here needs the reference programs at their fixed paths and a built engine-driver. An
// ASSERT in SetUp ends the test before the body runs. m_dir holds the generated variants and,
// under decoded/, every decoder's output.
class ReaderVariants : public testing::Test {
protected:
    void SetUp() override
    {
        // Each listed program must exist at exactly this path; any missing one fails setup with
        // the install hint.
        for (const char* tool : {"/usr/bin/sox", "/usr/bin/lame", "/usr/bin/ffmpeg", "/usr/bin/mpg123", "/usr/bin/python3",
                                 "/usr/bin/oggenc", "/usr/bin/oggdec"})
            ASSERT_TRUE(QFile::exists(QLatin1String(tool)))
                << tool << " is missing: install it (tools/debian-packages.txt lists it)";
        ASSERT_TRUE(QFile::exists(driver())) << "build engine-driver first";
    }
    // engine-driver is found relative to the test binary's own directory, in ../bin, not on PATH.
    static QString driver() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/engine-driver"); }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(ReaderVariants, EveryVariantReadsAsTheReferenceDecodersReadIt)
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    // The generator writes every variant into the temporary directory. An empty list means it
    // failed, and the test stops with the generator's error text.
    const std::vector<Variant> variants = Generator(m_dir.path()).make(&error);
    ASSERT_FALSE(variants.empty()) << error.toStdString();
    // Generation time, printed in the closing summary line.
    const qint64 generated = clock.elapsed();
    QDir(m_dir.path()).mkdir(QStringLiteral("decoded"));
    auto in = [&](const Variant& v) { return m_dir.filePath(v.file); };
    auto out = [&](const Variant& v, const QString& by) {
        return m_dir.filePath(QStringLiteral("decoded/") + v.file + QLatin1Char('.') + by + QStringLiteral(".wav"));
    };
    // The references in the order each variant is compared against them.
    const Reference references[] = {kFfmpeg, kLame, kSox, kMpg123, kOggdec};

    // Every reason in the table excuses one reference of some variant, and leaves each variant
    // at least one reference it is held to.
    std::map<QString, const Variant*> byName;
    // Maps a file name to its variant so a Plain excuse can find the variant's plain form. With a
    // repeated name, the last variant wins.
    for (const Variant& v : variants)
        byName[v.file] = &v;
    // An entry counts as used only when some variant is read by its reference and documented()
    // picks this very entry for it. A pattern matching nothing, or shadowed by an earlier entry,
    // fails here.
    for (const Documented& d : kDocumented) {
        bool used = false;
        for (const Variant& v : variants)
            used = used || ((v.references & d.reference) && documented(v.file, d.reference) == &d);
        EXPECT_TRUE(used) << d.files << " names no variant read by " << referenceName(d.reference).toStdString();
    }
    // A variant is held when at least one reference it is read by has no excuse, or has an excuse
    // other than Nothing. Plain, Within, Near, Length and Refused all still hold the engine to
    // something.
    for (const Variant& v : variants) {
        bool held = false;
        for (Reference r : references)
            held = held || ((v.references & r) && (!documented(v.file, r) || documented(v.file, r)->holds != Holds::Nothing));
        EXPECT_TRUE(held) << v.file.toStdString() << " is held to no reference";
    }

    // The sources changed while the engine reads them, one at a time, before the references read
    // what is then there. They are converted to MP3, whose encoder paces the read.
    std::map<QString, meddling::Run> changedRuns;
    // These runs are made one after another, before the batch below, so each change lands while
    // only that one engine run reads the file.
    for (const Variant& v : variants) {
        if (!v.changedWhileRead())
            continue;
        const QString source = in(v);
        // A cut shortens the source at cutWhileReadAt. Otherwise the source is rewritten from byte
        // rewrittenFrom with the bytes that rewrittenWith holds from that same offset on. If that
        // file cannot be opened or positioned, the change fails.
        const auto change = [&] {
            if (v.cutWhileReadAt >= 0)
                return meddling::cut(source, v.cutWhileReadAt);
            QFile with(m_dir.filePath(v.rewrittenWith));
            return with.open(QIODevice::ReadOnly) && with.seek(v.rewrittenFrom) &&
                   meddling::rewriteInPlace(source, v.rewrittenFrom, with.readAll(), v.rewriteKeepsTime);
        };
        // The MP3 this conversion writes is never read back. reading() uses only the run's success
        // and output for these variants, so only a Refused excuse can pass when a reference reads
        // the changed file.
        const meddling::Run run = meddling::runChangingTheSource(
            driver(), {QStringLiteral("convert"), source, out(v, QStringLiteral("engine")) + QStringLiteral(".mp3"), QStringLiteral("mp3:128")},
            source, change);
        EXPECT_TRUE(run.caught) << v.file.toStdString() << ": the engine was not caught reading the file: " << run.output.toStdString();
        // Kept so that reading() can answer for the engine on this variant in place of a batch
        // run.
        changedRuns.emplace(v.file, run);
    }

    std::vector<Command> runs;
    std::map<std::pair<QString, QString>, size_t> runOf;  // (file, decoder) -> its run
    for (const Variant& v : variants) {
        // A variant changed while read already has its engine run above, so the batch gives it no
        // conversion.
        if (!v.changedWhileRead()) {
            runOf[{v.file, QStringLiteral("engine")}] = runs.size();
            runs.push_back({driver(),
                            {QStringLiteral("convert"), in(v), out(v, QStringLiteral("engine")),
                             QStringLiteral("wav:%1:%2:%3").arg(v.rate).arg(v.channels).arg(v.bits)}});
        }
        // 8-bit WAV samples are unsigned and wider ones signed, so sox is asked for the same
        // encoding the engine writes.
        const QString signedness = v.bits == 8 ? QStringLiteral("unsigned") : QStringLiteral("signed");
        if (v.references & kFfmpeg) {
            // Chooses the PCM codec for the width: 8 bits gives pcm_u8, 16 gives pcm_s16le, 24
            // gives pcm_s24le. The variant's container is forced with -f and only the first audio
            // stream is mapped.
            const QString codec = v.bits == 8 ? QStringLiteral("pcm_u8") : QStringLiteral("pcm_s%1le").arg(v.bits);
            runOf[{v.file, QStringLiteral("ffmpeg")}] = runs.size();
            runs.push_back({QStringLiteral("/usr/bin/ffmpeg"),
                            {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                             v.container, QStringLiteral("-i"), in(v), QStringLiteral("-map"), QStringLiteral("0:a:0"),
                             QStringLiteral("-c:a"), codec, QStringLiteral("-fflags"), QStringLiteral("+bitexact"),
                             QStringLiteral("-f"), QStringLiteral("wav"), QStringLiteral("-y"),
                             out(v, QStringLiteral("ffmpeg"))}});
        }
        if (v.references & kLame) {
            runOf[{v.file, QStringLiteral("lame")}] = runs.size();
            // --mp3input makes lame read the input as MP3 whatever its name, and --decode writes a
            // WAV.
            runs.push_back({QStringLiteral("/usr/bin/lame"),
                            {QStringLiteral("--quiet"), QStringLiteral("--mp3input"), QStringLiteral("--decode"), in(v),
                             out(v, QStringLiteral("lame"))}});
        }
        if (v.references & kMpg123) {
            runOf[{v.file, QStringLiteral("mpg123")}] = runs.size();
            // --gapless has mpg123 apply the encoder delay and padding counts from an Info frame;
            // -w names the output WAV.
            runs.push_back({QStringLiteral("/usr/bin/mpg123"),
                            {QStringLiteral("-q"), QStringLiteral("--gapless"), QStringLiteral("-w"),
                             out(v, QStringLiteral("mpg123")), in(v)}});
        }
        if (v.references & kOggdec) {
            runOf[{v.file, QStringLiteral("oggdec")}] = runs.size();
            // oggdec writes at the variant's width so its samples compare with the engine's at the
            // same width.
            runs.push_back({QStringLiteral("/usr/bin/oggdec"),
                            {QStringLiteral("-Q"), QStringLiteral("-b"), QString::number(v.bits), QStringLiteral("-o"),
                             out(v, QStringLiteral("oggdec")), in(v)}});
        }
        if (v.references & kSox) {
            runOf[{v.file, QStringLiteral("sox")}] = runs.size();
            // -D turns off sox's dither, which would otherwise add noise when the width is
            // reduced. -t forces the container, and -V1 keeps only error messages in the output.
            runs.push_back({QStringLiteral("/usr/bin/sox"),
                            {QStringLiteral("-V1"), QStringLiteral("-D"), QStringLiteral("-t"), v.container, in(v),
                             QStringLiteral("-b"), QString::number(v.bits), QStringLiteral("-e"), signedness,
                             out(v, QStringLiteral("sox"))}});
        }
    }
    // The adding pass's probe, all files in one run.
    QStringList probeArgs{QStringLiteral("probe")};
    // Every variant path is passed to a single probe run, appended last so its output is
    // runs.back().
    for (const Variant& v : variants)
        probeArgs << in(v);
    runs.push_back({driver(), probeArgs});
    // Runs every decoder, each conversion and the probe together, at most `parallel` at a time.
    runAll(runs);

    // The probe's output is parsed here. A "file=" line sets the current file, and a following
    // "duration_ms=" line records its length under that path. A file with no duration line is
    // absent from the map, which counts as refused below.
    std::map<QString, int64_t> probedMs;
    {
        QString current;
        for (const QString& line : runs.back().output.split(QLatin1Char('\n'))) {
            // "file=" is 5 characters, so mid(5) is the path exactly as passed, matching the in(v)
            // lookup below.
            if (line.startsWith(QLatin1String("file=")))
                current = line.mid(5);
            else if (line.startsWith(QLatin1String("duration_ms=")))
                probedMs[current] = line.mid(12).toLongLong();
        }
    }

    // Builds one decoder's reading of a variant from its finished run. The samples are loaded from
    // its WAV only on success.
    auto reading = [&](const Variant& v, const QString& by) {
        Reading r;
        // Changed sources were converted outside the batch, so their reading has only an outcome
        // and a message, never samples.
        if (by == QLatin1String("engine") && v.changedWhileRead()) {
            const meddling::Run& run = changedRuns.at(v.file);
            r.read = run.ok;
            r.message = run.output;
            return r;
        }
        // `by` must be a key that has a run for this file. The comparisons below ask only for
        // references the variant, or its plain form, lists.
        const Command& run = runs[runOf.at({v.file, by})];
        r.read = run.ok;
        r.message = run.output;
        if (r.read)
            r.samples = refaudio::readWav(out(v, by));
        return r;
    };

    // Counts every failed comparison for the summary line; gtest records each failure separately.
    int failures = 0;
    for (const Variant& v : variants) {
        // Each failure below carries the variant's file name and its shape.
        SCOPED_TRACE(QString(v.file + QStringLiteral(": ") + v.shape).toStdString());
        const Reading ours = reading(v, QStringLiteral("engine"));
        // A successful conversion must keep the variant's rate and width. A changed source is
        // skipped, as it was converted to MP3.
        if (ours.read && !v.changedWhileRead()) {
            EXPECT_EQ(ours.samples.rate, v.rate);
            EXPECT_EQ(ours.samples.bits, v.bits);
        }
        for (Reference r : references) {
            if (!(v.references & r))
                continue;
            // The key used in runOf and in output names, which for lame is not its display name.
            const QString by = r == kFfmpeg  ? QStringLiteral("ffmpeg")
                               : r == kLame   ? QStringLiteral("lame")
                               : r == kMpg123 ? QStringLiteral("mpg123")
                               : r == kOggdec ? QStringLiteral("oggdec")
                                              : QStringLiteral("sox");
            const Reading theirs = reading(v, by);
            const int64_t allowed = tolerance(v, r);
            // The variant's guessed range is skipped against every reference, excused or not.
            const QString why = disagreement(ours, theirs, allowed, v.guessedFrom, v.guessedTo);
            const Documented* excuse = documented(v.file, r);
            // With no excuse, any disagreement fails the variant against this reference.
            if (!excuse) {
                if (!why.isEmpty()) {
                    ++failures;
                    ADD_FAILURE() << "against " << referenceName(r).toStdString() << ": " << why.toStdString();
                }
                continue;
            }
            // An excuse is also a claim that the reference disagrees. When the engine agrees with
            // it, the entry is stale and must go.
            if (why.isEmpty()) {
                ++failures;
                ADD_FAILURE() << "the engine reads it as " << referenceName(r).toStdString()
                              << " does, so this reason no longer applies: " << excuse->reason;
                continue;
            }
            // Left empty when the excuse's own condition holds. A Nothing excuse matches no branch
            // below, so that reference's reading goes unchecked.
            QString instead;
            // The engine is held to the same reference's reading of the plain variant, with the
            // same tolerance and skipped range. This fails when there is no plain variant or this
            // reference does not read it.
            if (excuse->holds == Holds::Plain) {
                const auto plain = byName.find(v.plain);
                if (plain == byName.end() || !(plain->second->references & r))
                    instead = QStringLiteral("no plain form read by this reference to hold it to");
                else
                    instead = disagreement(ours, reading(*plain->second, by), allowed, v.guessedFrom, v.guessedTo);
                if (!instead.isEmpty())
                    instead = QStringLiteral("against its reading of ") + v.plain + QStringLiteral(": ") + instead;
            } else if (excuse->holds == Holds::Refused) {
                if (ours.read)
                    instead = QStringLiteral("the engine reads it and ends with success");
                else if (!ours.message.contains(v.file))
                    instead = QStringLiteral("the engine's refusal does not name the file: ") + ours.message;
            } else if (excuse->holds == Holds::Within) {
                Reading part = theirs;
                const int64_t frames = ours.samples.frames();
                if (theirs.read && theirs.samples.frames() >= excuse->from + frames) {
                    const auto first = theirs.samples.values.begin() + excuse->from * theirs.samples.channels;
                    part.samples.values.assign(first, first + frames * theirs.samples.channels);
                }
                instead = disagreement(ours, part, allowed, v.guessedFrom, v.guessedTo);
                if (!instead.isEmpty())
                    instead = QStringLiteral("against its frames from %1 on: ").arg(excuse->from) + instead;
            } else if (excuse->holds == Holds::Near) {
                // Here `from` replaces the tolerance as the step bound. end-to-end.mp3 against
                // lame allows 96 steps, where up to 85 were seen.
                instead = disagreement(ours, theirs, excuse->from, v.guessedFrom, v.guessedTo);
            } else if (excuse->holds == Holds::Length) {
                if (ours.read != theirs.read || ours.samples.frames() != theirs.samples.frames())
                    instead = QStringLiteral("engine %1, reference %2").arg(describe(ours), describe(theirs));
            }
            if (!instead.isEmpty()) {
                ++failures;
                ADD_FAILURE() << "against " << referenceName(r).toStdString() << " (" << excuse->reason
                              << "), " << instead.toStdString();
            }
        }
        // What adding shows is what the job decodes; a file changed meanwhile was added before
        // the change.
        if (v.changedWhileRead())
            continue;
        // Looked up by the same full path the probe was given.
        const auto probed = probedMs.find(in(v));
        if (ours.read) {
            if (probed == probedMs.end()) {
                ++failures;
                ADD_FAILURE() << "the probe refuses a file the converter reads";
            } else {
                // Integer milliseconds, rounded down. For example, 22,051 frames at 44,100 Hz give
                // 500 ms. One millisecond of slack absorbs the rounding difference between the
                // probe and this division.
                const int64_t decodedMs = ours.samples.frames() * 1000 / v.rate;
                if (std::abs(probed->second - decodedMs) > 1) {
                    ++failures;
                    ADD_FAILURE() << "the probe says " << probed->second << " ms, the decode holds " << decodedMs << " ms";
                }
            }
        } else if (probed != probedMs.end()) {
            ++failures;
            ADD_FAILURE() << "the probe takes a file the converter refuses: " << ours.message.toStdString();
        }
    }
    // Printed whatever the outcome: the number of variants, the time to make them, the number of
    // runs and the total time, plus the failures counted above.
    std::cout << variants.size() << " variants (" << generated << " ms to make), " << runs.size()
              << " decodes, " << clock.elapsed() << " ms in all; " << failures << " disagreements\n";
}
