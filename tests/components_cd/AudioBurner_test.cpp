// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cAudioBurner.h"
#include "components/cd/Burning.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/support/DiscImages.h"
#include "tests/support/ReferenceAudio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fixtures::Pcm;

namespace {

// Every event of the component, in order, as short words.
struct Events {
    // Each connection uses the member `context` as its receiver. Qt cuts the connection when that
    // object is destroyed, so a test can make a fresh Events per burn without an older one still
    // logging.
    explicit Events(cAudioBurner& b)
    {
        QObject::connect(&b, &cAudioBurner::CachingTrack, &context, [this] { log << QStringLiteral("Caching"); });
        QObject::connect(&b, &cAudioBurner::WritingTrack, &context, [this] { log << QStringLiteral("Writing"); });
        QObject::connect(&b, &cAudioBurner::Progress, &context, [this](int p, int t) {
            if (onProgress)
                onProgress(p, t);
            // Repeated Progress for the same track is folded into one log entry, so the log shows
            // each track's turn once per phase however many reports arrive.
            if (log.isEmpty() || log.last() != QStringLiteral("Progress %1").arg(t))
                log << QStringLiteral("Progress %1").arg(t);
            lastPercent = p;
        });
        QObject::connect(&b, &cAudioBurner::StepProgress, &context, [this](int p, int) {
            steps << p;
            // lastPercent starts at -1, so this check fails if any StepProgress arrives before the
            // first Progress.
            EXPECT_GE(lastPercent, 0) << "StepProgress before Progress";
        });
        QObject::connect(&b, &cAudioBurner::ClosingTrack, &context, [this](int t) { log << QStringLiteral("ClosingTrack %1").arg(t); });
        QObject::connect(&b, &cAudioBurner::ClosingSession, &context, [this] { log << QStringLiteral("ClosingSession"); });
        // Finished and Error both count as an end. A burn that ended twice, or ended with both,
        // would show up as ends above 1.
        QObject::connect(&b, &cAudioBurner::Finished, &context, [this] { log << QStringLiteral("Finished"), ++ends; });
        QObject::connect(&b, &cAudioBurner::Error, &context, [this](long c, const QString& t) {
            log << QStringLiteral("Error");
            code = c, text = t, ++ends;
        });
    }
    // Polls through burnfixtures::waitUntil until either Finished or Error has been seen.
    bool waitEnd() { return burnfixtures::waitUntil([this] { return ends > 0; }); }

    QObject context;
    QStringList log;
    QList<int> steps;
    int lastPercent = -1;
    int ends = 0;
    long code = 0;
    QString text;
    std::function<void(int, int)> onProgress;
};

class AudioBurnerTest : public testing::Test {
protected:
    // Clearing the variable keeps one test's drive list from leaking into the next.
    void TearDown() override { qputenv("QUILLMERE_DRIVES", ""); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Entries are joined with ':' into one variable. The tests show drive letters assigned from D
    // in list order.
    void useDrives(const QStringList& entries) { qputenv("QUILLMERE_DRIVES", entries.join(QLatin1Char(':')).toUtf8()); }
    QStringList imageFiles() const
    {
        // The hidden ".*part*" pattern also catches leftover partial files, so a check on this
        // list shows that none was left behind.
        return QDir(dir.path()).entryList({QStringLiteral("*.cue"), QStringLiteral("*.bin"), QStringLiteral(".*part*")},
                                          QDir::Files | QDir::Hidden);
    }
    // Three sources: CD-format WAV, 22.05 kHz mono 8-bit WAV, and an MP3 of our own encoder.
    QStringList threeSources()
    {
        // The Pcm values are rate, channels and bits as used here. The first source is 44223
        // frames, one second plus 123, so it does not fill a whole sector. The other two are 1.5 s
        // and 1.25 s long.
        const Pcm cd{44100, 2, 16}, small{22050, 1, 8};
        fixtures::writeFile(path(QStringLiteral("cd.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 44100 + 123, 1)));
        fixtures::writeFile(path(QStringLiteral("small.wav")), fixtures::wavBytes(small, fixtures::sine(small, 33075)));
        burnfixtures::writeMp3(path(QStringLiteral("tone.mp3")), fixtures::sine(cd, 55125));
        return {path(QStringLiteral("cd.wav")), path(QStringLiteral("small.wav")), path(QStringLiteral("tone.mp3"))};
    }

    QTemporaryDir dir;
    // Each test gets its own burner from CreateAudioBurner.
    std::unique_ptr<cAudioBurner> burner = CreateAudioBurner();
};

TEST_F(AudioBurnerTest, BurnsThreeSourcesToACueDriveThatRipsBackSampleForSample)
{
    const QStringList sources = threeSources();
    const QString cue = path(QStringLiteral("disc.cue"));
    useDrives({cue});
    // A cue path that does not exist yet counts as one drive holding a blank disc: its state is an
    // empty string and it offers no speeds.
    ASSERT_EQ(burner->DriveCount(), 1);
    EXPECT_EQ(burner->DriveName(1), QStringLiteral("D: disc.cue"));
    EXPECT_EQ(burner->DiscState(QStringLiteral("D")), QString());
    EXPECT_EQ(burner->DiscCapacity(QStringLiteral("D")), 737280000L);
    EXPECT_EQ(burner->DiscSize(QStringLiteral("D")), 703L);
    EXPECT_EQ(burner->SpeedCount(QStringLiteral("D")), 0);

    for (const QString& s : sources)
        ASSERT_TRUE(burner->AddTrack(s)) << s.toStdString();
    ASSERT_EQ(burner->TrackCount(), 3);
    Events ev(*burner);
    burner->BurnMode(true);
    QString letter = QStringLiteral("D");
    // With BurnMode(true), Burn returns 0 at once and the events follow on the event loop, which
    // waitEnd runs.
    EXPECT_EQ(burner->Burn(letter, 65535), 0);
    burner->ClearTracks();  // the running burn keeps its own list
    ASSERT_TRUE(ev.waitEnd());
    ASSERT_EQ(ev.log.last(), QStringLiteral("Finished")) << ev.text.toStdString();
    EXPECT_EQ(ev.ends, 1);
    // Every track is read whole before the first one is written.
    const QStringList expected{
        "Caching", "Progress 1", "Caching", "Progress 2", "Caching", "Progress 3",
        "Writing", "Progress 1", "ClosingTrack 1", "Writing", "Progress 2", "ClosingTrack 2",
        "Writing", "Progress 3", "ClosingTrack 3", "ClosingSession", "Finished"};
    EXPECT_EQ(ev.log, expected);
    // Step percentages never go down and end at 100.
    EXPECT_EQ(ev.steps.last(), 100);
    EXPECT_TRUE(std::is_sorted(ev.steps.begin(), ev.steps.end()));

    // The ripper's side sees an audio disc of three tracks holding exactly the decoded sources.
    EXPECT_EQ(imageFiles(), (QStringList{QStringLiteral("disc.bin"), QStringLiteral("disc.cue")}));
    ASSERT_TRUE(QFile::exists(cue));
    const Pcm cd{44100, 2, 16};
    // Track 1 is already in CD format, so its expected bytes are the very pattern that was
    // written. The other two are whatever burnfixtures::decodeForCd makes of them.
    const QList<QByteArray> want{fixtures::pattern(cd, 44100 + 123, 1), burnfixtures::decodeForCd(sources.at(1)),
                                 burnfixtures::decodeForCd(sources.at(2))};
    for (int t = 1; t <= 3; ++t) {
        const QByteArray ripped = burnfixtures::ripTrack(QStringLiteral("D:"), t);
        ASSERT_FALSE(want.at(t - 1).isEmpty());
        // 2352 bytes is one sector of 588 stereo 16-bit frames. Track 1's 44223 frames round up to
        // 76 sectors, which is 44688 frames, so 465 frames of silence are added.
        EXPECT_EQ(ripped.size() % 2352, 0);
        EXPECT_TRUE(ripped == burnfixtures::padToSector(want.at(t - 1))) << "track " << t << ": " << ripped.size() << " bytes";
    }
    // Once written, the image reads as not empty and its capacity drops to 0.
    EXPECT_EQ(burner->DiscState(QStringLiteral("D")), QStringLiteral("The disc in the drive 'D: disc.cue' is not empty."));
    EXPECT_EQ(burner->DiscCapacity(QStringLiteral("D")), 0);
}

// A 48 kHz source and an MP3 burned, then ripped back: each track holds exactly as many frames
// as sox and lame make of the source (then silence to the sector) and the same samples to within
// a few steps of rounding.
TEST_F(AudioBurnerTest, ResampledAndDecodedTracksMatchIndependentDecoders)
{
    const Pcm high{48000, 2, 16}, cd{44100, 2, 16};
    const QString wav48 = path(QStringLiteral("high.wav"));
    const QString mp3 = path(QStringLiteral("tone.mp3"));
    // 52001 frames at 48 kHz, so the resampled length is not a whole number of sectors either.
    fixtures::writeFile(wav48, fixtures::wavBytes(high, fixtures::sine(high, 52001, 1000.0)));
    burnfixtures::writeMp3(mp3, fixtures::sine(cd, 55125, 600.0));
    useDrives({path(QStringLiteral("disc.cue"))});
    ASSERT_TRUE(burner->AddTrack(wav48));
    ASSERT_TRUE(burner->AddTrack(mp3));
    Events ev(*burner);
    burner->BurnMode(false);
    QString letter = QStringLiteral("D");
    ASSERT_EQ(burner->Burn(letter, 65535), 0) << ev.text.toStdString();

    const QString scratch = path(QStringLiteral("ref"));
    QDir().mkpath(scratch);
    const QStringList sources{wav48, mp3};
    for (int t = 1; t <= 2; ++t) {
        SCOPED_TRACE(sources.at(t - 1).toStdString());
        // lame's decoder drops the encoder's delay and padding by the LAME tag.
        const QString decoded = QDir(scratch).filePath(QStringLiteral("reference%1.wav").arg(t));
        const refaudio::Samples reference = t == 1 ? refaudio::soxConversion(wav48, decoded, 44100, 2, 16)
                                                   : refaudio::lameDecode(mp3, decoded);
        ASSERT_EQ(reference.rate, 44100);
        ASSERT_EQ(reference.channels, 2);
        ASSERT_EQ(reference.bits, 16);
        ASSERT_GT(reference.frames(), 0);
        const QByteArray ripped = burnfixtures::ripTrack(QStringLiteral("D:"), t);
        const refaudio::Samples back = refaudio::fromPcm16(ripped, 44100, 2);
        // Whole sectors of 588 frames: as many as the reference holds, then silence.
        ASSERT_EQ(back.frames(), (reference.frames() + 587) / 588 * 588);
        // Four bytes per frame at 2 channels of 16 bits; everything past the reference's length
        // must be zero.
        const qsizetype referenceBytes = qsizetype(reference.frames()) * 4;
        EXPECT_TRUE(ripped.mid(referenceBytes) == QByteArray(ripped.size() - referenceBytes, '\0'));
        // Two resamplers part ways only within their filters' reach of either end (64 frames is
        // 1.5 ms); a frame or a channel off anywhere differs by a thousand steps and more.
        const int64_t edge = 64, compared = reference.frames() - 2 * edge;
        ASSERT_GT(compared, 0);
        // Within the compared middle, no sample may differ by more than 2 steps.
        EXPECT_LE(refaudio::compare(back, edge, reference, edge, compared).largest, 2);
    }
}

TEST_F(AudioBurnerTest, BurnModeFalseReturnsAfterTheEventsWithTheResult)
{
    const QStringList sources = threeSources();
    useDrives({path(QStringLiteral("disc.cue"))});
    ASSERT_TRUE(burner->AddTrack(sources.at(0)));
    Events ev(*burner);
    burner->BurnMode(false);
    QString letter = QStringLiteral("D:");
    // With BurnMode(false), Burn blocks, so every event is already logged when it returns with the
    // result.
    EXPECT_EQ(burner->Burn(letter, 1764), 0);
    EXPECT_EQ(ev.log.last(), QStringLiteral("Finished"));
    EXPECT_EQ(ev.ends, 1);

    // A second burn to the written image fails within the call and says why.
    const QByteArray before = fixtures::readFile(path(QStringLiteral("disc.bin")));
    Events again(*burner);
    // Burning over the written image fails inside the call with one Error and leaves the bin byte
    // for byte as it was.
    EXPECT_EQ(burner->Burn(letter, 65535), cd::errCannotWrite);
    EXPECT_EQ(again.log, QStringList{QStringLiteral("Error")});
    EXPECT_TRUE(again.text.contains(QStringLiteral("not empty"))) << again.text.toStdString();
    EXPECT_TRUE(fixtures::readFile(path(QStringLiteral("disc.bin"))) == before);
}

TEST_F(AudioBurnerTest, AbortFromAProgressHandlerLeavesNoImageAndRaisesNothing)
{
    const Pcm cd{44100, 2, 16};
    // Long enough that the burn is still running when the first report arrives.
    fixtures::writeFile(path(QStringLiteral("long.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 44100 * 120, 3)));
    useDrives({path(QStringLiteral("disc.cue"))});
    ASSERT_TRUE(burner->AddTrack(path(QStringLiteral("long.wav"))));
    Events ev(*burner);
    bool aborted = false;
    // Abort is called only once, from inside the first Progress handler.
    ev.onProgress = [&](int, int) {
        if (!aborted) {
            aborted = true;
            burner->Abort();
        }
    };
    QString letter = QStringLiteral("D");
    burner->Burn(letter, 65535);
    burnfixtures::waitUntil([&] { return aborted; });
    const QStringList atAbort = ev.log;
    // The always-false predicate makes this a pause of 500, giving any late event time to reach
    // the log.
    burnfixtures::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ev.log, atAbort);
    // After Abort neither Finished nor Error is raised, and no image or partial file is left.
    EXPECT_EQ(ev.ends, 0);
    EXPECT_EQ(imageFiles(), QStringList());

    // The component burns again afterwards.
    ASSERT_TRUE(burner->AddTrack(path(QStringLiteral("long.wav"))));
    Events next(*burner);
    burner->Burn(letter, 65535);
    ASSERT_TRUE(next.waitEnd());
    EXPECT_EQ(next.log.last(), QStringLiteral("Finished")) << next.text.toStdString();
}

TEST_F(AudioBurnerTest, RefusesWithOneErrorAndWritesNothing)
{
    const QStringList sources = threeSources();
    // Writes a bin/cue pair named "written", which the drive then reports as not empty.
    const QString written = discimages::WriteBinCue(dir.path(), QStringLiteral("written"), {{true, 75}});
    const QByteArray writtenBin = fixtures::readFile(path(QStringLiteral("written.bin")));
    // The drives are D, a blank cue that does not exist yet; E, a data ISO; and F, the written
    // image.
    useDrives({path(QStringLiteral("blank.cue")), path(QStringLiteral("data.iso")), written});
    ASSERT_EQ(burner->DriveCount(), 3);
    EXPECT_EQ(burner->DiscState(QStringLiteral("E")), QStringLiteral("The drive 'E: data.iso' writes data discs only; audio cannot be burned to it."));
    EXPECT_EQ(burner->DiscState(QStringLiteral("F")), QStringLiteral("The disc in the drive 'F: written.cue' is not empty."));

    struct Case {
        const char* name;
        QString letter;
        bool withTracks;
        long code;
    };
    const Case cases[] = {
        {"audio to a data image", QStringLiteral("E"), true, cd::errWrongKind},
        {"a written image", QStringLiteral("F"), true, cd::errCannotWrite},
        {"no writer letter", QString(), true, cd::errNoWriter},
        {"a letter of no writer", QStringLiteral("Q"), true, cd::errNoWriter},
        {"no tracks", QStringLiteral("D"), false, cd::errNothingToBurn},
    };
    // The list is cleared each round so that the "no tracks" case really has none.
    for (const Case& c : cases) {
        burner->ClearTracks();
        if (c.withTracks) {
            ASSERT_TRUE(burner->AddTrack(sources.at(0)));
        }
        Events ev(*burner);
        QString letter = c.letter;
        burner->Burn(letter, 65535);
        ASSERT_TRUE(ev.waitEnd()) << c.name;
        EXPECT_EQ(ev.log, QStringList{QStringLiteral("Error")}) << c.name;
        EXPECT_EQ(ev.code, c.code) << c.name << ": " << ev.text.toStdString();
    }
    // None of the refusals creates the blank or data image, and the written one is unchanged.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("blank.cue"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("data.iso"))));
    EXPECT_TRUE(fixtures::readFile(path(QStringLiteral("written.bin"))) == writtenBin);
    EXPECT_EQ(imageFiles(), (QStringList{QStringLiteral("written.bin"), QStringLiteral("written.cue")}));
}

TEST_F(AudioBurnerTest, ASecondBurnWhileOneRunsIsRefusedAndTheFirstGoesOn)
{
    const QStringList sources = threeSources();
    useDrives({path(QStringLiteral("disc.cue"))});
    ASSERT_TRUE(burner->AddTrack(sources.at(0)));
    Events ev(*burner);
    QString letter = QStringLiteral("D");
    burner->Burn(letter, 65535);
    // The second Burn comes while the first runs. Two ends means the busy Error arrived and the
    // first burn still finished.
    burner->Burn(letter, 65535);
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return ev.ends == 2; }));
    EXPECT_EQ(ev.code, cd::errBusy);
    EXPECT_EQ(ev.log.filter(QStringLiteral("Finished")).size(), 1);
    EXPECT_EQ(ev.log.filter(QStringLiteral("Error")).size(), 1);
}

TEST_F(AudioBurnerTest, AcceptsOnlyFilesTheEngineReadsAsAudioAndRefusesAListThatDoesNotFit)
{
    const QStringList sources = threeSources();
    fixtures::writeFile(path(QStringLiteral("notes.txt")), "not audio at all, only words\n");
    // A missing file and a file the engine cannot read as audio are both refused and not added.
    EXPECT_FALSE(burner->AddTrack(path(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(burner->AddTrack(path(QStringLiteral("notes.txt"))));
    EXPECT_EQ(burner->TrackCount(), 0);

    // A track ripped from an audio image drive is a source like a file.
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("source"), {{true, 150}});
    useDrives({path(QStringLiteral("disc.cue")), source});
    // "E:/Track01.cda" names track 1 on drive E, the second entry in the list.
    ASSERT_TRUE(burner->AddTrack(QStringLiteral("E:/Track01.cda")));

    // 28 tracks of 174 s make 81.2 minutes: the list is refused before anything is written.
    burner->ClearTracks();
    const Pcm cd{44100, 2, 16};
    const QString big = path(QStringLiteral("big.wav"));
    fixtures::writeFile(big, fixtures::wavBytes(cd, fixtures::pattern(cd, 44100LL * 174, 4)));
    for (int i = 0; i < 28; ++i)
        ASSERT_TRUE(burner->AddTrack(big));
    Events ev(*burner);
    QString letter = QStringLiteral("D");
    burner->Burn(letter, 65535);
    ASSERT_TRUE(ev.waitEnd());
    EXPECT_EQ(ev.log, QStringList{QStringLiteral("Error")});
    // The oversized list ends in errDoesNotFit before either image file exists.
    EXPECT_EQ(ev.code, cd::errDoesNotFit) << ev.text.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("disc.cue"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("disc.bin"))));
}

TEST_F(AudioBurnerTest, ARealWriterPathEndsInLibburnsRefusalOfAudioOnAFileDrive)
{
    // A path that is no device node goes to libburn as a "stdio:" drive, which takes no audio.
    const QString target = path(QStringLiteral("writer.img"));
    useDrives({target});
    ASSERT_EQ(burner->DriveCount(), 1);
    const QStringList sources = threeSources();
    ASSERT_TRUE(burner->AddTrack(sources.at(0)));
    Events ev(*burner);
    QString letter = QStringLiteral("D");
    burner->Burn(letter, 65535);
    // libburn's refusal arrives as a single Error, never a Finished.
    ASSERT_TRUE(ev.waitEnd(/*generous: libburn's checks*/));
    EXPECT_EQ(ev.log.filter(QStringLiteral("Error")).size(), 1);
    EXPECT_EQ(ev.log.filter(QStringLiteral("Finished")).size(), 0);
    EXPECT_EQ(ev.code, cd::errCannotWrite);
    EXPECT_TRUE(ev.text.contains(QStringLiteral("refuses the burn: "))) << ev.text.toStdString();
    // libburn's own reason follows, as it words it.
    EXPECT_TRUE(ev.text.contains(QStringLiteral("audio track prohibited"))) << ev.text.toStdString();
    // The joined reason does not end in a dangling comma.
    EXPECT_FALSE(ev.text.endsWith(QLatin1Char(',')));
    // libburn refused before writing anything, so the target file is still empty.
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

TEST(IsoVolumeIdTest, CapitalsAndUnderscoresAtMost32)
{
    // Letters are uppercased, and the space, the é and the hyphen each become one underscore while
    // digits stay. A 40-letter name is cut to 32.
    EXPECT_EQ(cd::IsoVolumeId(QStringLiteral("My Music")), QStringLiteral("MY_MUSIC"));
    EXPECT_EQ(cd::IsoVolumeId(QStringLiteral("Café-2024")), QStringLiteral("CAF__2024"));
    EXPECT_EQ(cd::IsoVolumeId(QString(40, u'a')), QString(32, u'A'));
}

}  // namespace

namespace {

TEST_F(AudioBurnerTest, AMissingDeviceNodeIsNoWriterAndNothingIsCreatedForIt)
{
    // The missing device node is skipped as a writer but keeps its letter D, so disc.cue becomes E
    // and asking for D gives "No such drive."
    useDrives({QStringLiteral("/dev/quillmere-no-such-drive"), path(QStringLiteral("disc.cue"))});
    ASSERT_EQ(burner->DriveCount(), 1);
    EXPECT_EQ(burner->DriveName(1), QStringLiteral("E: disc.cue"));
    EXPECT_EQ(burner->DiscState(QStringLiteral("D")), QStringLiteral("No such drive."));
    // Listing drives does not create the missing node.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/quillmere-no-such-drive")));
}

}  // namespace
