// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/BatchToolRules.h"
#include "components/OutputTarget.h"
#include "platform/LinkedWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace BatchTool;

namespace {

// GetUnderFolder gives the list name with a trailing slash only when its option is on and the name
// is non-empty, so OutputFolder can append it directly as a subfolder.
TEST(BatchToolRules, UnderFolderAndOutputFolder)
{
    EXPECT_EQ(GetUnderFolder(true, QStringLiteral("My-List")), QStringLiteral("My-List/"));
    EXPECT_EQ(GetUnderFolder(true, QString()), QString());
    EXPECT_EQ(GetUnderFolder(false, QStringLiteral("My-List")), QString());

    struct Case {
        const char* destination;
        const char* under;
        const char* folder;
    };
    // Each case is destination, under-folder, expected folder. "/home/u/Out" with "List/" gains
    // the missing slash before the list and gives "/home/u/Out/List/". "/" already ends in a slash
    // and gives "/List/". An empty destination stays empty instead of becoming "/".
    const Case cases[] = {
        {"/home/u/Out/", "", "/home/u/Out/"},
        // Typed without the final "/": the name must not run into the folder's own name.
        {"/home/u/Out", "", "/home/u/Out/"},
        {"/home/u/Out", "List/", "/home/u/Out/List/"},
        {"/", "List/", "/List/"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputFolder(QLatin1String(c.destination), QLatin1String(c.under)), QLatin1String(c.folder))
            << c.destination;
}

TEST(BatchToolRules, JoinedFileNames)
{
    const QString wav = QStringLiteral("WAV - Waveform Audio Format (*.wav)");
    const QString acm = QStringLiteral("ACM - Waveform ACM Codecs (*.wav)");
    const QString mp3 = QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)");
    const QDateTime at(QDate(2010, 11, 10), QTime(14, 5, 9));
    struct Case {
        QString nameTemplate;
        QString format;
        QString dateFormat;
        QString expected;
    };
    // Traced with 14:05:09 on 10 November 2010. [date] follows the date format with slashes turned
    // to dashes ("MM/dd/yyyy" gives "11-10-2010"), while dots stay ("10.11.2010"). [time] gives
    // "14-05-09". [dest_extension] is the format text before " -", lower-cased. Placeholders match
    // only in lower case, so [DATE] and [Time] stay.
    const Case cases[] = {
        {QStringLiteral("Joined_File-[date]-[time].[dest_extension]"), wav, QStringLiteral("MM/dd/yyyy"),
         QStringLiteral("Joined_File-11-10-2010-14-05-09.wav")},
        // The template's own extension is "[dest_extension]", which the next step replaces.
        {QStringLiteral("Joined.[source_extension].[dest_extension]"), wav, QStringLiteral("MM/dd/yyyy"),
         QStringLiteral("Joined.wav.wav")},
        {QStringLiteral("a.[dest_extension]"), acm, QStringLiteral("dd.MM.yyyy"), QStringLiteral("a.acm")},
        {QStringLiteral("a.[dest_extension]"), mp3, QStringLiteral("dd.MM.yyyy"), QStringLiteral("a.mp3")},
        // No " -" in the format text: the placeholder stays.
        {QStringLiteral("a.[dest_extension]"), QStringLiteral("WAV"), QStringLiteral("dd.MM.yyyy"),
         QStringLiteral("a.[dest_extension]")},
        {QStringLiteral("[date]_[DATE]_[Time]"), wav, QStringLiteral("dd.MM.yyyy"), QStringLiteral("10.11.2010_[DATE]_[Time]")},
        {QStringLiteral("Mix.MP3-[source_extension]"), wav, QStringLiteral("dd.MM.yyyy"),
         QStringLiteral("Mix.MP3-mp3-[source_extension]")},
        {QStringLiteral("plain"), wav, QStringLiteral("dd.MM.yyyy"), QStringLiteral("plain")},
        {QStringLiteral("x[source_extension]"), wav, QStringLiteral("dd.MM.yyyy"), QStringLiteral("x")},
    };
    // [source_extension] is replaced once by the template's own text after its last dot,
    // lower-cased. In "Mix.MP3-[source_extension]" it becomes "mp3-[source_extension]", and
    // "x[source_extension]", which has no dot, just loses the placeholder.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandJoinedFileName(c.nameTemplate, c.format, at, c.dateFormat), c.expected)
            << c.nameTemplate.toStdString();
}

TEST(BatchToolRules, LinkStatesAndChecks)
{
    // A destination link is enabled for any non-zero value, not only 1. The default link is
    // enabled exactly when the two format texts differ with case counted, so two empty texts leave
    // it off while "MP3" against "mp3" turns it on.
    EXPECT_FALSE(DestinationLinkEnabled(0));
    EXPECT_TRUE(DestinationLinkEnabled(1));
    EXPECT_TRUE(DestinationLinkEnabled(15));
    EXPECT_FALSE(DefaultLinkEnabled(QStringLiteral("MP3 - x"), QStringLiteral("MP3 - x")));
    EXPECT_TRUE(DefaultLinkEnabled(QStringLiteral("MP3 - x"), QStringLiteral("mp3 - x")));
    EXPECT_TRUE(DefaultLinkEnabled(QStringLiteral("WAV - x"), QString()));
    EXPECT_FALSE(DefaultLinkEnabled(QString(), QString()));
    EXPECT_EQ(OptionToCheckValue(true), 1);
    EXPECT_EQ(OptionToCheckValue(false), 0);
}

TEST(BatchToolRules, EndActionOrderAndGating)
{
    using A = EndAction;
    struct Case {
        bool sound, folder, notice, turnOff, error;
        std::vector<A> expected;
    };
    // The actions come in a fixed order: sound, folder, notice, turn-off. An error drops only the
    // turn-off, so the other three still run after a failed job.
    const Case cases[] = {
        {true, true, true, true, false, {A::PlaySound, A::OpenFolder, A::NoticeApp, A::TurnOff}},
        {true, true, true, true, true, {A::PlaySound, A::OpenFolder, A::NoticeApp}},
        {false, false, false, true, false, {A::TurnOff}},
        {false, false, false, true, true, {}},
        {false, true, false, false, false, {A::OpenFolder}},
        {false, false, false, false, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EndActions(c.sound, c.folder, c.notice, c.turnOff, c.error), c.expected);
}

TEST(BatchToolRules, ExistingOutputIncludesHiddenFilesAndLinksToFilesButNotFolders)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("a.wav"));
    const QString hidden = dir.filePath(QStringLiteral(".a.wav"));
    // Opening a QFile for writing creates the empty file, and the temporary object closes it at
    // once.
    QFile(plain).open(QIODevice::WriteOnly);
    QFile(hidden).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir(QStringLiteral("b.wav"));
    QFile::link(dir.filePath(QStringLiteral("nowhere/x.wav")), dir.filePath(QStringLiteral("dangling.wav")));
    QFile::link(plain, dir.filePath(QStringLiteral("to-file.wav")));
    QFile::link(dir.filePath(QStringLiteral("b.wav")), dir.filePath(QStringLiteral("to-folder.wav")));
    // Hidden names and links to regular files count as existing output, so the overwrite question
    // is asked for them.
    EXPECT_TRUE(OutputFileExists(plain));
    EXPECT_TRUE(OutputFileExists(hidden));
    EXPECT_TRUE(OutputFileExists(dir.filePath(QStringLiteral("to-file.wav"))));
    // The job refuses these with its own error; there is nothing to ask about.
    for (const char* link : {"dangling.wav", "to-folder.wav"})
        EXPECT_FALSE(OutputFileExists(dir.filePath(QLatin1String(link)))) << link;
    // A real folder under the output name and a name that does not exist both report no existing
    // output.
    EXPECT_FALSE(OutputFileExists(dir.filePath(QStringLiteral("b.wav"))));
    EXPECT_FALSE(OutputFileExists(dir.filePath(QStringLiteral("c.wav"))));
}

// Records the hand-over as a component sees it.
struct RecordingComponent {
    long code = 0;
    QStringList calls;
    engine::WavFormatRecord wav{};
    engine::Mp3FormatRecord mp3{};
    engine::OggFormatRecord ogg{};
    long ape = -1;
    void DestinationFormat(long c) { code = c; }
    void SetWavFormat(const engine::WavFormatRecord& r) { calls << QStringLiteral("wav"); wav = r; }
    void SetAcmFormat(const QString& t, const QString& f) { calls << QStringLiteral("acm:") + t + QLatin1Char('|') + f; }
    void SetMp3Format(const engine::Mp3FormatRecord& r) { calls << QStringLiteral("mp3"); mp3 = r; }
    void SetWmaFormat(const engine::WmaFormatRecord&) { calls << QStringLiteral("wma"); }
    void SetOggFormat(const engine::OggFormatRecord& r) { calls << QStringLiteral("ogg"); ogg = r; }
    void SetApeLevel(long l) { calls << QStringLiteral("ape"); ape = l; }
};

TEST(BatchToolRules, DestinationHandOverByFormatText)
{
    OutputFormatOptionsData o;
    o.cboSamplesWAV = 44100;
    o.cboBitrateWAV = 16;
    o.cboChannelsWAV = 1;
    o.cboTags = QStringLiteral("PCM");
    o.cboFormats = QStringLiteral("8 kHz");
    o.chkMP3VBRTag = -1;
    o.chkMP3ABR = -1;
    o.cboMP3MinBitrate = 0;
    o.cboMP3MaxBitrate = 18;
    o.optOggBit = -1;
    o.cboOggBitNom = 128;
    o.sldOGG = 50;
    o.cboAPELevel = 3;
    // The options are picked so each record shows a conversion. Channels option 1 arrives as 2
    // channels, chkMP3ABR -1 as VBR method 3, and optOggBit -1 as mode 2 with quality 0 although
    // the slider is 50. Sample rate, bits, VBR tag, maximum bitrate, nominal bitrate and APE level
    // pass through unchanged.
    struct Case {
        const char* text;
        long code;
        const char* call;
        const char* log;
    };
    // The format is picked from the text's leading letters whatever their case ("mp3 in lower
    // case" gives code 3). An empty or unknown text such as "FLAC" falls back to WAV, code 1, and
    // is logged as WAV.
    const Case cases[] = {
        {"WAV - Waveform Audio Format (*.wav)", 1, "wav", "Destination format: WAV"},
        {"ACM - Waveform ACM Codecs (*.wav)", 2, "acm:PCM|8 kHz", "Destination format: ACM WAV"},
        {"mp3 in lower case", 3, "mp3", "Destination format: MP3"},
        {"WMA - Windows Media Audio files (*.wma)", 4, "wma", "Destination format: WMA"},
        {"OGG - Ogg Media Format (*.ogg)", 5, "ogg", "Destination format: OGG"},
        {"APE - Monkey 's Audio (*.ape)", 6, "ape", "Destination format: APE"},
        {"", 1, "wav", "Destination format: WAV"},
        {"FLAC", 1, "wav", "Destination format: WAV"},
    };
    for (const Case& c : cases) {
        RecordingComponent rc;
        EXPECT_EQ(HandOverDestination(rc, QLatin1String(c.text), o), QLatin1String(c.log)) << c.text;
        EXPECT_EQ(rc.code, c.code) << c.text;
        // Exactly one setter runs per hand-over. ACM receives the tag and format texts, recorded
        // here as "PCM|8 kHz".
        EXPECT_EQ(rc.calls, QStringList{QLatin1String(c.call)}) << c.text;
        // Branching on the recorded call rather than the code covers the fallback cases, which
        // also hand over the WAV record.
        if (rc.calls.first() == QLatin1String("wav")) {
            EXPECT_EQ(rc.wav.SampleRate, 44100);
            EXPECT_EQ(rc.wav.Channels, 2);
            EXPECT_EQ(rc.wav.BitsPerSample, 16);
        } else if (c.code == 3) {
            EXPECT_EQ(rc.mp3.VBRMethod, 3);
            EXPECT_EQ(rc.mp3.WriteVBRTag, -1);
            EXPECT_EQ(rc.mp3.VBRMaxBitrate, 18);
        } else if (c.code == 5) {
            EXPECT_EQ(rc.ogg.Mode, 2);
            EXPECT_EQ(rc.ogg.NominalBitrate, 128);
            EXPECT_EQ(rc.ogg.Quality, 0);
        } else if (c.code == 6) {
            EXPECT_EQ(rc.ape, 3);
        }
    }
}

}  // namespace

// The file the overwrite question names is the very file the job replaces, through chains of
// links, relative links and linked folders; where the question names none, the job refuses the
// link.
TEST(BatchToolRules, TheQuestionNamesTheFileTheJobReplaces)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    ASSERT_TRUE(d.mkpath(QStringLiteral("elsewhere/deeper")));
    QFile(d.filePath(QStringLiteral("elsewhere/deeper/mine.wav"))).open(QIODevice::WriteOnly);
    // A named pipe exists but is not a regular file, so a link to it must be refused just like a
    // link to a folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(d.filePath(QStringLiteral("elsewhere/pipe"))).constData(), 0644), 0);
    const auto link = [&](const char* target, const char* name) { ASSERT_TRUE(QFile::link(QLatin1String(target), d.filePath(QLatin1String(name)))); };
    ASSERT_TRUE(d.mkpath(QStringLiteral("out")));
    link("elsewhere/deeper/mine.wav", "hop.wav");            // relative to the link's folder
    link("../hop.wav", "out/chain.wav");                     // a link to a link
    // chain.wav passes through two links, and through-folder.wav passes through a linked folder
    // inside its own path. dangling-chain.wav ends at a missing file after two hops.
    link("elsewhere", "linked-folder");
    link("../linked-folder/deeper/mine.wav", "out/through-folder.wav");
    link("../elsewhere", "out/to-folder.wav");
    link("../nowhere.wav", "hop-nowhere.wav");
    link("../hop-nowhere.wav", "out/dangling-chain.wav");
    link("../elsewhere/pipe", "out/to-pipe.wav");
    // The canonical path resolves every link, including any in the temporary folder's own path.
    // That makes it the one form that resolve, LinkedFile and the question text can all be
    // compared against.
    const QString mine = QFileInfo(d.filePath(QStringLiteral("elsewhere/deeper/mine.wav"))).canonicalFilePath();
    struct Case {
        const char* name;
        bool toFile;
    } cases[] = {{"out/chain.wav", true},          {"out/through-folder.wav", true}, {"out/to-folder.wav", false},
                 {"out/dangling-chain.wav", false}, {"out/to-pipe.wav", false}};
    for (const Case& c : cases) {
        const QString path = d.filePath(QLatin1String(c.name));
        components::OutputTarget target;
        QString error;
        // For refused links, resolve returns false and fills the error, which is printed if the
        // check fails. LinkedFile then returns an empty string, and the question text does not
        // name the target.
        EXPECT_EQ(target.resolve(path, &error), c.toFile) << c.name << " " << error.toStdString();
        EXPECT_EQ(platform::LinkedFile(path), c.toFile ? mine : QString()) << c.name;
        if (c.toFile) {
            EXPECT_EQ(target.file(), mine) << c.name;
        }
        EXPECT_EQ(OverwriteQuestion(path).contains(mine), c.toFile) << c.name;
    }
}
