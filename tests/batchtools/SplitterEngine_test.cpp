// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The splitter window over the real converter: parts on disk, checked to the sample.
#include "components/engine/shared/AudioEngine.h"
#include "foundation/FrmTurnOff.h"
#include "tests/batchtools/SplitterFixture.h"
#include "tests/support/CompressedWavs.h"
#include "tests/support/FakePower.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

using fixtures::Pcm;

constexpr int kRate = 44100;

// The frames a file decodes to through the engine's reader (gapless MP3 trimmed), as 16-bit
// stereo samples, or nothing when it cannot be read.
std::optional<QByteArray> decode(const QString& path)
{
    QString error;
    std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(path, &error);
    if (!reader || !reader->setOutputFormat(engine::PcmFormat{kRate, 2, 16}, &error))
        return std::nullopt;
    QByteArray out;
    QByteArray buffer(4096 * 4, '\0');
    for (;;) {
        const int64_t got = reader->read(reinterpret_cast<uint8_t*>(buffer.data()), 4096, &error);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return out;
        out.append(buffer.constData(), qsizetype(got * 4));
    }
}

// The "fact" chunk's sample count of a compressed WAV, -1 when it has none.
int64_t factSamples(const QString& path)
{
    const QByteArray b = fixtures::readFile(path);
    for (qsizetype pos = 12; pos + 8 <= b.size();) {
        const uint32_t size = fixtures::get32(b, pos + 4);
        if (b.mid(pos, 4) == "fact")
            return fixtures::get32(b, pos + 8);
        pos += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return -1;
}

int formatTag(const QString& path)
{
    const QByteArray b = fixtures::readFile(path);
    for (qsizetype pos = 12; pos + 8 <= b.size();) {
        const uint32_t size = fixtures::get32(b, pos + 4);
        if (b.mid(pos, 4) == "fmt ")
            return fixtures::get16(b, pos + 8);
        pos += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return -1;
}

class SplitterEngineTest : public SplitterTest {
protected:
    void SetUp() override
    {
        SplitterTest::SetUp();
        OutputFormatOptions = OutputFormatOptionsData{};
        OutputFormatOptions.cboSamplesWAV = kRate;
        OutputFormatOptions.cboBitrateWAV = 16;
        OutputFormatOptions.cboChannelsWAV = 1;  // stereo
        OutputFormatOptions.cboMP3Bitrate = 128;
        OutputFormatOptions.cboMP3Samplerate = kRate;
        OutputFormatOptions.cboMP3Quality = 5;
        OutputFormatOptions.cboMP3Mode = 1;
        OutputFormatOptions.chkMP3VBRTag = -1;
    }

    // A 16-bit stereo WAV of `frames` frames of a position-dependent pattern.
    QString makeSource(const QString& name, int64_t frames)
    {
        const QString path = QDir(sourceFolder).filePath(name);
        const Pcm pcm{kRate, 2, 16};
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::wavBytes(pcm, fixtures::sine(pcm, frames, 441.0))));
        return path;
    }

    // Starts the split as the Split button does and waits for its end.
    static bool runSplit(FrmSplitter* s, int timeoutMs = 120000)
    {
        s->cmdConvert_Click();
        return QTest::qWaitFor([&] { return s->cmdConvert->isEnabled(); }, timeoutMs);
    }

    QString part(int n, const QString& base, const char* code) const
    {
        return outFolder + QStringLiteral("/Part_%1_%2.%3").arg(n).arg(base, QLatin1String(code));
    }
};

TEST_F(SplitterEngineTest, SixPartsOfAWavSomeSamplesLongerThanAMinuteJoinToTheSourceByteForByte)
{
    const int64_t frames = int64_t(kRate) * 60 + 17;
    const QString source = makeSource(QStringLiteral("song.wav"), frames);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "WAV");
    ASSERT_TRUE(runSplit(s));
    EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("Done.")) << s->txtLog->toPlainText().toStdString();

    QStringList expected;
    for (int n = 1; n <= 7; ++n)
        expected << QStringLiteral("Part_%1_song.WAV").arg(n);
    expected.sort();
    EXPECT_EQ(fixtures::folderEntries(outFolder), expected);

    const auto whole = fixtures::parseWavFile(source);
    ASSERT_TRUE(whole);
    QByteArray joined;
    for (int n = 1; n <= 7; ++n) {
        const auto p = fixtures::parseWavFile(part(n, QStringLiteral("song"), "WAV"));
        ASSERT_TRUE(p) << n;
        EXPECT_EQ(p->pcm, (Pcm{kRate, 2, 16}));
        EXPECT_EQ(p->data.size(), n < 7 ? qsizetype(kRate) * 10 * 4 : 17 * 4) << n;
        joined += p->data;
    }
    EXPECT_TRUE(joined == whole->data);
}

TEST_F(SplitterEngineTest, Mp3PartsDecodeGaplessToTheirRangesLength)
{
    const int64_t frames = int64_t(kRate) * 20 + 1500;
    const QString source = makeSource(QStringLiteral("song.wav"), frames);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "MP3");
    s->txtSplitParts->setText(QStringLiteral("2"));
    ASSERT_TRUE(runSplit(s));
    EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("Done.")) << s->txtLog->toPlainText().toStdString();
    const int64_t lengths[] = {int64_t(kRate) * 10, int64_t(kRate) * 10, 1500};
    for (int n = 1; n <= 3; ++n) {
        const auto samples = decode(part(n, QStringLiteral("song"), "MP3"));
        ASSERT_TRUE(samples) << n;
        EXPECT_EQ(samples->size() / 4, lengths[n - 1]) << n;
    }
}

TEST_F(SplitterEngineTest, ImaAdpcmPartsCountTheirFramesInTheirFactChunk)
{
    OutputFormatOptions.cboTags = QStringLiteral("IMA ADPCM");
    OutputFormatOptions.cboFormats = QStringLiteral("44,100 kHz, 4 Bit, Stereo");
    const int64_t frames = int64_t(kRate) * 12 + 333;
    const QString source = makeSource(QStringLiteral("song.wav"), frames);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "ACM");
    s->ptnSplitBySecs->click();
    s->txtSplitSecs->setText(QStringLiteral("5"));
    ASSERT_TRUE(runSplit(s));
    EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("Done.")) << s->txtLog->toPlainText().toStdString();
    const int64_t lengths[] = {int64_t(kRate) * 5, int64_t(kRate) * 5, int64_t(kRate) * 2 + 333};
    for (int n = 1; n <= 3; ++n) {
        const QString file = part(n, QStringLiteral("song"), "ACM");
        EXPECT_EQ(formatTag(file), 0x11) << n;
        EXPECT_EQ(factSamples(file), lengths[n - 1]) << n;
    }
    EXPECT_FALSE(QFileInfo::exists(part(4, QStringLiteral("song"), "ACM")));
}

TEST_F(SplitterEngineTest, PartsOfACompressedWavEqualTheMatchingStretchOfItsWholeDecode)
{
    const struct {
        const char* tag;
        const char* format;
    } codecs[] = {{"IMA ADPCM", "44,100 kHz, 4 Bit, Stereo"}, {"CCITT A-Law", "44,100 kHz, 8 Bit, Stereo"}};
    const QString pcmSource = makeSource(QStringLiteral("plain.wav"), int64_t(kRate) * 7 + 999);
    for (const auto& c : codecs) {
        // The compressed source, made by the converter itself.
        const QString source = QDir(sourceFolder).filePath(QStringLiteral("coded.wav"));
        QFile::remove(source);
        {
            std::unique_ptr<cAudioConverter> make = CreateAudioConverter();
            make->OutputFormat(2);
            make->SetAcmFormat(QLatin1String(c.tag), QLatin1String(c.format));
            make->InputFile(pcmSource);
            make->OutputFile(source);
            QSignalSpy done(make.get(), &cAudioConverter::Done);
            make->Start();
            ASSERT_TRUE(done.wait(60000)) << c.tag;
        }
        const auto whole = decode(source);
        ASSERT_TRUE(whole) << c.tag;
        ASSERT_GT(whole->size(), 0);

        for (const QString& e : fixtures::folderEntries(outFolder))
            QFile::remove(QDir(outFolder).filePath(e));
        FrmSplitter* s = splitterOn(source);
        ASSERT_NE(s, nullptr);
        selectFormat(s, "WAV");
        s->ptnSplitBySecs->click();
        s->txtSplitSecs->setText(QStringLiteral("3"));
        ASSERT_TRUE(runSplit(s));
        EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("Done.")) << s->txtLog->toPlainText().toStdString();
        QByteArray joined;
        for (int n = 1; n <= 3; ++n) {
            const auto p = fixtures::parseWavFile(part(n, QStringLiteral("coded"), "WAV"));
            ASSERT_TRUE(p) << c.tag << " part " << n;
            const qsizetype at = qsizetype(n - 1) * 3 * kRate * 4;
            EXPECT_TRUE(p->data == whole->mid(at, p->data.size())) << c.tag << " part " << n;
            joined += p->data;
        }
        EXPECT_EQ(joined.size(), whole->size()) << c.tag;
        g_frmSplitter.unload();
        forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SplitterEngineTest, AFolderInThePathOfPartThreeFailsOnlyThatPart)
{
    FakePower power;
    const QString source = makeSource(QStringLiteral("song.wav"), int64_t(kRate) * 6);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "WAV");
    s->chkTurnOffComputer->setChecked(true);
    ASSERT_TRUE(QDir().mkpath(part(3, QStringLiteral("song"), "WAV")));
    ASSERT_TRUE(runSplit(s));
    EXPECT_EQ(s->m_bJobError, -1);
    const QStringList log = logLines(s);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith(QStringLiteral("Error: ")); }), 1)
        << log.join(QLatin1Char('\n')).toStdString();
    for (int n : {1, 2, 4, 5, 6}) {
        const auto p = fixtures::parseWavFile(part(n, QStringLiteral("song"), "WAV"));
        ASSERT_TRUE(p) << n;
        EXPECT_EQ(p->data.size(), qsizetype(kRate) * 4) << n;
    }
    EXPECT_TRUE(QFileInfo(part(3, QStringLiteral("song"), "WAV")).isDir());
    EXPECT_EQ(balloons, QStringList{QStringLiteral("1 of 6 failed. The log has the reasons.")});
    EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("1 of 6 failed. The log has the reasons."));
    EXPECT_FALSE(g_frmTurnOff.isLoaded());
    EXPECT_EQ(power.powerOffCalls, 0);
    // Nothing but the parts and the folder in the way.
    EXPECT_EQ(fixtures::folderEntries(outFolder).size(), 6);
}

// A part's name taken by a link: a link to a file is asked about naming that file and written
// through; a link to nothing or to a pipe is refused naming what it leads to, and stays.
TEST_F(SplitterEngineTest, APartsNameTakenByALinkToAFileIsWrittenThroughAndAnyOtherLinkRefused)
{
    const QString source = makeSource(QStringLiteral("song.wav"), int64_t(kRate) * 6);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "WAV");
    // Links in the destination that lead outside it: to nothing, to a file, to a named pipe.
    const QString outside = QDir(sourceFolder).filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(fixtures::writeFile(outside + QStringLiteral("/kept.wav"), "kept"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(outside + QStringLiteral("/pipe")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/nowhere.wav"), part(2, QStringLiteral("song"), "WAV")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/kept.wav"), part(3, QStringLiteral("song"), "WAV")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/pipe"), part(4, QStringLiteral("song"), "WAV")));
    for (int i = 0; i < 2; ++i)
        box.answer(platform::vbYes);
    ASSERT_TRUE(runSplit(s));
    EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("2 of 6 failed. The log has the reasons."));
    QStringList questions;
    for (const platform::MessageBoxRequest& r : box.shown)
        questions << r.prompt;
    // The link to a file is asked about with the file it leads to, which is what is replaced.
    const QString kept = QFileInfo(outside + QStringLiteral("/kept.wav")).canonicalFilePath();
    QStringList expected;
    for (int n : {3, 4})
        expected << QStringLiteral("The file: '") + part(n, QStringLiteral("song"), "WAV") +
                        (n == 3 ? QStringLiteral("' already exists: it is a link to the file '") + kept +
                                      QStringLiteral("', which will be replaced.")
                                : QStringLiteral("' already exists.")) +
                        QStringLiteral("\r\n\r\nOverwrite it?");
    EXPECT_EQ(questions.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    const QString log = s->txtLog->toPlainText();
    for (const auto& [n, why] : {std::pair{2, ", which does not exist"}, std::pair{4, ", a named pipe"}}) {
        const QString link = part(n, QStringLiteral("song"), "WAV");
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << n;
        EXPECT_TRUE(log.contains(QStringLiteral("'") + link + QStringLiteral("' is a symbolic link to '") +
                                 QFile::symLinkTarget(link) + QLatin1Char('\'') + QLatin1String(why)))
            << log.toStdString();
    }
    for (int n : {1, 3, 5, 6}) {
        const QFileInfo info(part(n, QStringLiteral("song"), "WAV"));
        EXPECT_EQ(info.isSymLink(), n == 3) << n;
        const auto p = fixtures::parseWavFile(n == 3 ? outside + QStringLiteral("/kept.wav") : info.filePath());
        ASSERT_TRUE(p) << n;
        EXPECT_EQ(p->data.size(), qsizetype(kRate) * 4) << n;
    }
    // Nothing was made where the dangling link pointed; the pipe is still a pipe.
    EXPECT_EQ(fixtures::folderEntries(outside), QStringList({QStringLiteral("kept.wav"), QStringLiteral("pipe")}));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(outside + QStringLiteral("/pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// What the user says Yes to is what is replaced: a name that another program turns to another
// file while the question is open (a link retargeted, a plain file swapped for a link) is asked
// about anew, naming that file, and No then leaves every file as it was.
TEST_F(SplitterEngineTest, ANameTurnedToAnotherFileWhileTheQuestionIsOpenIsAskedAboutAnew)
{
    const QString source = makeSource(QStringLiteral("song.wav"), int64_t(kRate) * 6);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "WAV");
    const QString outside = QDir(sourceFolder).filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString told = outside + QStringLiteral("/told.wav");
    const QString other = outside + QStringLiteral("/other.wav");
    const QString name = part(2, QStringLiteral("song"), "WAV");
    const QString end = QStringLiteral("\r\n\r\nOverwrite it?");
    const QString otherNamed = QStringLiteral("The file: '") + name + QStringLiteral("' already exists: it is a link to the file '") +
                               outside + QStringLiteral("/other.wav', which will be replaced.") + end;
    struct Case {
        const char* what;
        bool link;  // a link to told.wav stands at the name, else a plain file
    };
    for (const Case& c : {Case{"a link retargeted", true}, Case{"a file swapped for a link", false}}) {
        SCOPED_TRACE(c.what);
        for (const QString& f : fixtures::folderEntries(outFolder))
            QFile::remove(QDir(outFolder).filePath(f));
        ASSERT_TRUE(fixtures::writeFile(told, "told"));
        ASSERT_TRUE(fixtures::writeFile(other, "never named"));
        if (c.link)
            ASSERT_TRUE(QFile::link(told, name));
        else
            ASSERT_TRUE(fixtures::writeFile(name, "old part"));
        box.shown.clear();
        // While the first question is open, another program turns the name to the other file.
        box.whileShown = [&](const platform::MessageBoxRequest&) {
            if (box.shown.size() == 1) {
                QFile::remove(name);
                ASSERT_TRUE(QFile::link(other, name));
            }
        };
        box.answer(platform::vbYes);
        box.answer(platform::vbNo);
        ASSERT_TRUE(runSplit(s));

        QStringList questions;
        for (const platform::MessageBoxRequest& r : box.shown)
            questions << r.prompt;
        const QString first = c.link ? QString(QStringLiteral("The file: '") + name + QStringLiteral("' already exists: it is a link to the file '") +
                                           told + QStringLiteral("', which will be replaced.") + end)
                                     : QString(QStringLiteral("The file: '") + name + QStringLiteral("' already exists.") + end);
        EXPECT_EQ(questions, QStringList({first, otherNamed})) << questions.join(QLatin1Char('\n')).toStdString();
        // Neither the file named first nor the one named after the change was written over.
        EXPECT_EQ(fixtures::readFile(told), QByteArray("told"));
        EXPECT_EQ(fixtures::readFile(other), QByteArray("never named"));
        EXPECT_TRUE(QFileInfo(name).isSymLink());
    }
}

// With "Overwrite existing files" ticked nothing asks: a part that goes through a link over a
// file outside the destination is told in the log, naming that file; a part in a plain file's
// place is replaced as before without a word.
TEST_F(SplitterEngineTest, TickedOverwriteThroughALinkIsToldInTheLogNamingTheFileReplaced)
{
    const QString source = makeSource(QStringLiteral("song.wav"), int64_t(kRate) * 6);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "WAV");
    s->chkOverWrite->setChecked(true);
    const QString outside = QDir(sourceFolder).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(fixtures::writeFile(outside + QStringLiteral("/mine.wav"), "the user's file"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/mine.wav"), part(5, QStringLiteral("song"), "WAV")));
    ASSERT_TRUE(fixtures::writeFile(part(2, QStringLiteral("song"), "WAV"), "old part"));
    ASSERT_TRUE(runSplit(s));
    EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("Done.")) << s->txtLog->toPlainText().toStdString();
    EXPECT_TRUE(box.shown.isEmpty());

    const QString mine = QFileInfo(outside + QStringLiteral("/mine.wav")).canonicalFilePath();
    const QString told = QStringLiteral("'") + part(5, QStringLiteral("song"), "WAV") + QStringLiteral("' is a link: the file '") +
                         mine + QStringLiteral("' it leads to is replaced.");
    const QStringList log = logLines(s);
    EXPECT_EQ(log.count(told), 1) << s->txtLog->toPlainText().toStdString();
    EXPECT_EQ(log.filter(QStringLiteral(" is a link: ")).size(), 1) << s->txtLog->toPlainText().toStdString();
    // Told where the part starts, before its "Done.".
    const qsizetype at = log.indexOf(told);
    ASSERT_GE(at, 1);
    EXPECT_TRUE(log.at(at - 1).startsWith(QStringLiteral("Start to split: "))) << log.at(at - 1).toStdString();
    // The log says what happened: the file the link leads to holds the part now.
    const auto replaced = fixtures::parseWavFile(mine);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->data.size(), qsizetype(kRate) * 4);
    EXPECT_TRUE(QFileInfo(part(5, QStringLiteral("song"), "WAV")).isSymLink());
}

TEST_F(SplitterEngineTest, PartsThatACompressedWavClaimsButDoesNotHoldFailNamingTheFile)
{
    const QByteArray mp3 = compressedwavs::mp3Tone(int64_t(kRate) * 2);
    ASSERT_FALSE(mp3.isEmpty());
    {
        // 4 s claimed by 176,400 bytes at 44,100 a second, and no MP3 frame among them: its
        // first audio does not decode, so it never becomes a row a split could start from.
        const QString nothing = QDir(sourceFolder).filePath(QStringLiteral("nothing.wav"));
        ASSERT_TRUE(fixtures::writeFile(nothing, compressedwavs::mp3InWav(QByteArray(176400, '\0'), 44100)));
        EXPECT_EQ(splitterOn(nothing), nullptr);
        forms::unloadAll();
        QFile::remove(nothing);
    }
    const struct {
        const char* name;
        QByteArray bytes;
        QList<int> made;  // the parts written; every other part fails
        int failing;      // parts whose error says the file holds less than it claims
    } cases[] = {
        // 2.06 s claimed, the first half there: the second part runs short, the third starts
        // where nothing is left.
        {"half.wav", compressedwavs::mp3InWav(compressedwavs::zeroSecondHalf(mp3)), {1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = QDir(sourceFolder).filePath(QLatin1String(c.name));
        ASSERT_TRUE(fixtures::writeFile(source, c.bytes));
        FrmSplitter* s = splitterOn(source);
        ASSERT_NE(s, nullptr);
        selectFormat(s, "WAV");
        s->ptnSplitBySecs->click();
        s->txtSplitSecs->setText(QStringLiteral("1"));
        ASSERT_TRUE(runSplit(s));
        const QStringList log = logLines(s);
        const QString claim = QStringLiteral("Error: The file '") + source + QStringLiteral("' holds less audio than it claims");
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const QString& l) { return l.startsWith(claim); }), c.failing)
            << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(s->m_bJobError, -1);
        const QString base = QString::fromLatin1(c.name).chopped(4);
        QStringList expected;
        for (int n : c.made)
            expected << QFileInfo(part(n, base, "WAV")).fileName();
        EXPECT_EQ(fixtures::folderEntries(outFolder), expected);
        for (const QString& e : fixtures::folderEntries(outFolder))
            QFile::remove(QDir(outFolder).filePath(e));
        g_frmSplitter.unload();
        forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SplitterEngineTest, AnAbortMidPartLeavesNeitherThePartNorATemporaryFile)
{
    const QString source = makeSource(QStringLiteral("song.wav"), int64_t(kRate) * 120);
    FrmSplitter* s = splitterOn(source);
    ASSERT_NE(s, nullptr);
    selectFormat(s, "MP3");
    s->txtSplitParts->setText(QStringLiteral("1"));
    bool asked = false;
    QObject::connect(s->cAudioConverter1.get(), &cAudioConverter::Progress, s, [&](int percent) {
        if (asked || percent < 1)
            return;
        asked = true;
        box.answer(platform::vbYes);
        s->cmdAbort_Click();
    });
    ASSERT_TRUE(runSplit(s));
    EXPECT_TRUE(asked);
    EXPECT_EQ(s->lblCurrentTrack->text(), QStringLiteral("Aborted."));
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Aborted.")});
    EXPECT_EQ(fixtures::folderEntries(outFolder), QStringList{});
}

}  // namespace
