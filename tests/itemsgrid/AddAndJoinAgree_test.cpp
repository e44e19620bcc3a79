// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Adding files and joining them decide through one open: a file the adding pass takes is one
// the join reads, and a file the join cannot read never becomes a row.
#include "components/cAudioJoin.h"
#include "components/engine/shared/AudioEngine.h"
#include "components/engine/program/FormatRecords.h"
#include "tests/itemsgrid/ItemsGridFixture.h"
#include "tests/support/CompressedWavs.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/ReferenceAudio.h"
#include "tests/support/UndecodableWavs.h"

#include <QSet>

#include <algorithm>
#include <random>

namespace {

using AddAndJoinAgree = ItemsGridFixture;

// Whether the join component joins `file` after `lead` into a WAV; the error text otherwise.
bool joins(cAudioJoin& join, const QString& lead, const QString& file, const QString& out, QString* error)
{
    join.DestinationFormat(engine::dfWAV);
    join.SetWavFormat(engine::WavFormatRecord{44100, 2, 16});
    while (join.FileCount() > 0)
        join.RemoveFile(1);
    long whole = -1;
    join.AddFile(lead, whole, whole);
    join.AddFile(file, whole, whole);
    join.OutputFile(out);
    QString end;
    QObject context;
    QObject::connect(&join, &cAudioJoin::Done, &context, [&] { end = QStringLiteral("Done"); });
    QObject::connect(&join, &cAudioJoin::Error, &context, [&](long, const QString& text) {
        end = QStringLiteral("Error");
        *error = text;
    });
    join.Join();
    QElapsedTimer t;
    t.start();
    while (end.isEmpty() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QFile::remove(out);
    return end == QLatin1String("Done");
}

// Random bytes, with the beginnings of real files now and then: a frame header near where the
// search for the first MP3 frame ends, an ID3 tag, a WAV chunk list, a lone frame header first.
QByteArray randomFile(std::mt19937& rng, int kind)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const qsizetype size = kind == 5 ? std::uniform_int_distribution<int>(16, 5000)(rng) : 65795;
    QByteArray b(size, '\0');
    for (char& c : b)
        c = char(byte(rng));
    const QByteArray header("\xff\xf3\x94\x64", 4);  // MPEG-2 layer III, 24 kHz, 128 kbit/s
    switch (kind) {
    case 2:
        b.replace(65536 - 200 + std::uniform_int_distribution<int>(0, 190)(rng), 4, header);
        break;
    case 3:
        b.replace(0, 10, QByteArray("ID3\3\0\0\0\0\1\0", 10));
        break;
    case 4:
        b.replace(0, 12, QByteArray("RIFF\xff\xff\0\0WAVE", 12));
        break;
    case 5:
        b.replace(0, std::min<qsizetype>(4, size), header.left(std::min<qsizetype>(4, size)));
        break;
    default:
        break;
    }
    return b;
}

}  // namespace

TEST_F(AddAndJoinAgree, OverHundredsOfRandomFilesTheAddingPassTakesExactlyWhatTheJoinReads)
{
    const QString list = makeListOf(QStringLiteral("L"), {});
    const QString lead = makeWav(QStringLiteral("lead.wav"), 0.2);
    std::mt19937 rng(43);
    QStringList files;
    for (int i = 0; i < 300; ++i) {
        const int kind = i % 6;
        const char* ext = (kind == 4 || (kind != 2 && kind != 3 && i % 2)) ? "wav" : "mp3";
        files << makeFile(QStringLiteral("random %1.%2").arg(i).arg(QLatin1String(ext)), randomFile(rng, kind));
    }
    // Real ones among them, so that the pass is seen to add what it should.
    files << makeWav(QStringLiteral("real.wav"), 0.5) << makeMp3(QStringLiteral("real.mp3"), 0.5, {});

    FakeFileDialogs dialogs;
    dialogs.chooseFiles(files);
    FrmMain* f = openMain();
    f->RunCommand(QStringLiteral("Add Files"));
    const QStringList added = listFiles(list);
    const QSet<QString> addedSet(added.begin(), added.end());
    EXPECT_TRUE(addedSet.contains(files[300]) && addedSet.contains(files[301])) << added.join(QLatin1Char('\n')).toStdString();

    std::unique_ptr<cAudioJoin> join = CreateAudioJoin();
    int disagreements = 0;
    for (const QString& file : files) {
        QString error;
        const bool joined = joins(*join, lead, file, path(QStringLiteral("out.wav")), &error);
        const bool wasAdded = addedSet.contains(file);
        EXPECT_EQ(wasAdded, joined) << file.toStdString() << (joined ? "" : ": " + error.toStdString());
        disagreements += wasAdded != joined;
        if (!joined) {
            EXPECT_TRUE(error.contains(file)) << error.toStdString();
        }
    }
    EXPECT_EQ(disagreements, 0);
    // What was refused is said, naming the file, once for the pass.
    ASSERT_FALSE(box.shown.isEmpty());
    EXPECT_TRUE(box.shown.first().prompt.startsWith(QStringLiteral("Cannot add ")));
}

// Files whose header is sound and whose audio is not: the adding pass decodes the first audio
// each claims, finds none, and names the file with the reason; the join refuses them too. Real
// files of the same codecs and of the usual kinds are added beside them.
TEST_F(AddAndJoinAgree, FilesWhoseHeaderIsSoundAndWhoseAudioIsNotAreRefusedByAddingWithTheReasonAsByTheJoin)
{
    const QString list = makeListOf(QStringLiteral("L"), {});
    const QString lead = makeWav(QStringLiteral("lead.wav"), 0.2);
    QStringList undecodableFiles;
    for (const undecodable::File& u : undecodable::elevenFiles())
        undecodableFiles << makeFile(u.name, u.bytes);
    ASSERT_EQ(undecodableFiles.size(), 11);

    QStringList good;
    good << makeWav(QStringLiteral("real.wav"), 0.5) << makeWav(QStringLiteral("real 24.wav"), 0.5, 24)
         << makeMp3(QStringLiteral("real.mp3"), 0.5, {})
         << makeMp3(QStringLiteral("tagged.mp3"), 0.5, {QStringLiteral("--tt"), QStringLiteral("Title")});
    const QString source = makeWav(QStringLiteral("source.wav"), 1.0);
    for (const char* codec : {"adpcm_ima_wav", "adpcm_ms"}) {
        const QString coded = path(QStringLiteral("real %1.wav").arg(QLatin1String(codec)));
        ASSERT_TRUE(refaudio::run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                             QStringLiteral("-i"), source, QStringLiteral("-c:a"),
                                                             QLatin1String(codec), coded}));
        good << coded;
    }
    good << makeFile(QStringLiteral("real mp3 in wav.wav"), compressedwavs::mp3InWav(compressedwavs::mp3Tone(44100)));
    const QStringList files = good + undecodableFiles;

    FakeFileDialogs dialogs;
    dialogs.chooseFiles(files);
    FrmMain* f = openMain();
    f->RunCommand(QStringLiteral("Add Files"));
    EXPECT_EQ(listFiles(list).join(QLatin1Char('\n')).toStdString(), good.join(QLatin1Char('\n')).toStdString());

    ASSERT_EQ(box.shown.size(), 1);
    const QStringList lines = box.shown.first().prompt.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), 11) << box.shown.first().prompt.toStdString();
    std::unique_ptr<cAudioJoin> join = CreateAudioJoin();
    for (const QString& file : undecodableFiles) {
        SCOPED_TRACE(file.toStdString());
        const QString named = QStringLiteral("Cannot add ") + file + QStringLiteral(": ");
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(named); });
        ASSERT_NE(line, lines.end()) << box.shown.first().prompt.toStdString();
        // The reason says that its audio does not decode, in the decoder's words where it has any.
        const QString reason = line->mid(named.size());
        EXPECT_TRUE(reason.startsWith(QStringLiteral("it holds no audio that can be decoded: none of its blocks or frames "
                                                     "decodes.")) ||
                    reason.startsWith(QStringLiteral("it holds no audio that can be decoded: its first blocks or frames "
                                                     "give \"")))
            << reason.toStdString();
        QString error;
        EXPECT_FALSE(joins(*join, lead, file, path(QStringLiteral("out.wav")), &error));
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
    }
}
