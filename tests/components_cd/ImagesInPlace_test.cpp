// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A file that appears at an image's own name while the burn runs is someone else's: the burn
// fails naming it and leaves it as it stands, whichever image file it is and whichever engine
// makes the image. The files appear from the burn's own callbacks, on its thread, so the moment
// is the same at every run.
#include "components/cd/Burning.h"
#include "tests/components_cd/BurnFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using fixtures::Pcm;

using burnfixtures::entries;

// What a user (or another program) puts at a name: a file of their own or a link.
enum class Appears { File, DanglingLink };

void putThere(const QString& path, Appears what)
{
    if (what == Appears::File)
        ASSERT_TRUE(fixtures::writeFile(path, "someone else's file"));
    else
        ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/elsewhere"), path));
}

void expectUntouched(const QString& path, Appears what)
{
    const QFileInfo info(path);
    if (what == Appears::File) {
        EXPECT_FALSE(info.isSymLink());
        EXPECT_TRUE(fixtures::readFile(path) == "someone else's file") << path.toStdString();
    } else {
        EXPECT_TRUE(info.isSymLink()) << path.toStdString();
        EXPECT_EQ(info.symLinkTarget(), QStringLiteral("/nonexistent/elsewhere"));
    }
}

class ImagesInPlace : public burnfixtures::OneWriterTest {};

TEST_F(ImagesInPlace, AnAudioImageNeverReplacesASheetOrDataFileThatAppearedDuringTheBurn)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 5000, 3)));
    const struct {
        const char* name;
        const char* appearsAt;  // ".cue" or ".bin"
        Appears what;
    } cases[] = {
        {"a file at the cue sheet's name", ".cue", Appears::File},
        {"a link at the cue sheet's name", ".cue", Appears::DanglingLink},
        {"a file at the data file's name", ".bin", Appears::File},
        {"a link at the data file's name", ".bin", Appears::DanglingLink},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QStringLiteral("disc%1").arg(++n);
        const QString cue = path(base + QStringLiteral(".cue")), bin = path(base + QStringLiteral(".bin"));
        const QString appears = path(base + QLatin1String(c.appearsAt));
        const cd::Drive drive = writer(cue);
        ASSERT_TRUE(cd::QueryDisc(drive, cd::BurnKind::Audio).blank);
        cd::BurnCallbacks cb;
        // The tracks are written; the image is not in place yet.
        cb.closingSession = [&] { putThere(appears, c.what); };
        const std::atomic<bool> stop{false};
        const cd::BurnResult r = cd::BurnAudio(drive, {path(QStringLiteral("a.wav"))}, 0, cb, stop);
        EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
        EXPECT_EQ(r.text, QStringLiteral("The disc image cannot be put in place: ") + appears + QStringLiteral(" already exists."));
        expectUntouched(appears, c.what);
        // Nothing of the burn stays: no part file, and no half of the image beside what appeared.
        EXPECT_EQ(entries(dir.path()).filter(base), QStringList{QFileInfo(appears).fileName()});
    }
}

TEST_F(ImagesInPlace, ADataImageOfEitherEngineNeverReplacesAFileThatAppearedDuringTheBurn)
{
    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(90000, 's'));
    // The first engine's image (libisofs, CDs only) and the second's with UDF (the mastering tool).
    const struct {
        const char* engine;
        bool udf;
        bool cdOnly;
    } engines[] = {{"first engine", false, true}, {"second engine, ISO 9660 and Joliet", false, false}, {"second engine with UDF", true, false}};
    int n = 0;
    for (const auto& e : engines)
        for (const Appears what : {Appears::File, Appears::DanglingLink}) {
            SCOPED_TRACE(e.engine);
            SCOPED_TRACE(what == Appears::File ? "a file" : "a link");
            const QString base = QStringLiteral("data%1").arg(++n);
            const QString iso = path(base + QStringLiteral(".iso"));
            const cd::Drive drive = writer(iso);
            cd::DataImageSpec spec;
            spec.files = {path(QStringLiteral("song.mp3"))};
            spec.volumeName = QStringLiteral("Songs");
            spec.udf = e.udf;
            spec.cdOnly = e.cdOnly;
            cd::BurnCallbacks cb;
            // The drive (the part file beside the image) is grabbed and the write begins.
            cb.starting = [&] { putThere(iso, what); };
            const std::atomic<bool> stop{false};
            const cd::BurnResult r = cd::BurnData(drive, spec, cb, stop);
            EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
            EXPECT_EQ(r.text, QStringLiteral("The disc image cannot be put in place: ") + iso + QStringLiteral(" already exists."));
            expectUntouched(iso, what);
            EXPECT_EQ(entries(dir.path()).filter(base), QStringList{QFileInfo(iso).fileName()});
        }
}

// A part file that vanished while the burn ran (another program cleaned the folder) fails the
// burn with the reason, and nothing of the burn is left.
TEST_F(ImagesInPlace, APartFileThatVanishedFailsTheBurnWithItsReason)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 5000, 3)));
    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(90000, 's'));
    const auto removeParts = [&](const QString& base, const QString& ext) {
        for (const QString& name : entries(dir.path()))
            if (name.startsWith(QLatin1Char('.') + base) && name.endsWith(ext)) {
                ASSERT_TRUE(QFile::remove(path(name))) << name.toStdString();
            }
    };
    const std::atomic<bool> stop{false};
    {
        SCOPED_TRACE("the data file of an audio image");
        cd::BurnCallbacks cb;
        cb.closingSession = [&] { removeParts(QStringLiteral("gone."), QStringLiteral(".bin")); };
        const cd::BurnResult r = cd::BurnAudio(writer(path(QStringLiteral("gone.cue"))), {path(QStringLiteral("a.wav"))}, 0, cb, stop);
        EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
        EXPECT_EQ(r.text, QStringLiteral("The disc image cannot be put in place: %1: No such file or directory.").arg(path(QStringLiteral("gone.bin"))));
    }
    for (const bool udf : {false, true}) {
        SCOPED_TRACE(udf ? "a data image with UDF" : "a data image");
        const QString base = udf ? QStringLiteral("gone-udf") : QStringLiteral("gone-iso");
        cd::DataImageSpec spec;
        spec.files = {path(QStringLiteral("song.mp3"))};
        spec.udf = udf;
        cd::BurnCallbacks cb;
        cb.starting = [&] { removeParts(base + QLatin1Char('.'), QStringLiteral(".iso")); };
        const cd::BurnResult r = cd::BurnData(writer(path(base + QStringLiteral(".iso"))), spec, cb, stop);
        EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
        EXPECT_EQ(r.text, QStringLiteral("The disc image cannot be put in place: %1: No such file or directory.").arg(path(base + QStringLiteral(".iso"))));
    }
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("song.mp3")}));
}

// A drive path that is no device node is written as a plain file. One that already holds bytes
// (the user's, or a disc burned there before) is a disc that is not empty, also through a link;
// a pipe there is refused at once rather than waited on for a reader.
TEST_F(ImagesInPlace, AFileDriveThatHoldsBytesIsNeverWrittenOver)
{
    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(90000, 's'));
    const QString kept = path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(fixtures::writeFile(kept, "the user's own words"));
    const QString link = path(QStringLiteral("link-to-notes"));
    ASSERT_TRUE(QFile::link(kept, link));
    const QString pipe = path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* what;
        QString drivePath;
        QString text;  // after "The drive 'D: <path>'" or "The disc in the drive 'D: <path>'"
    } cases[] = {
        {"a file with bytes", kept, QStringLiteral("The disc in the drive 'D: %1' is not empty.").arg(kept)},
        {"a link to a file with bytes", link, QStringLiteral("The disc in the drive 'D: %1' is not empty.").arg(link)},
        {"a named pipe", pipe,
         QStringLiteral("The drive 'D: %1' cannot be used: it is neither a device nor a file.").arg(pipe)},
    };
    for (const auto& c : cases)
        for (const bool udf : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(udf ? "with UDF" : "ISO 9660 and Joliet");
            const cd::Drive drive = writer(c.drivePath);
            ASSERT_EQ(drive.kind, cd::Drive::Device);
            EXPECT_FALSE(cd::QueryDisc(drive, cd::BurnKind::Data).blank);
            cd::DataImageSpec spec;
            spec.files = {path(QStringLiteral("song.mp3"))};
            spec.volumeName = QStringLiteral("Songs");
            spec.udf = udf;
            const std::atomic<bool> stop{false};
            QElapsedTimer t;
            t.start();
            const cd::BurnResult r = cd::BurnData(drive, spec, {}, stop);
            EXPECT_LT(t.elapsed(), 20000);
            EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
            EXPECT_EQ(r.text, c.text);
            EXPECT_TRUE(fixtures::readFile(kept) == "the user's own words");
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
}

// The guard takes nothing from a burn that nobody disturbs: the image is there, whole.
TEST_F(ImagesInPlace, AnUndisturbedBurnPutsEveryImageFileInPlace)
{
    const Pcm cd{44100, 2, 16};
    fixtures::writeFile(path(QStringLiteral("a.wav")), fixtures::wavBytes(cd, fixtures::pattern(cd, 5000, 3)));
    const std::atomic<bool> stop{false};
    cd::BurnResult r = cd::BurnAudio(writer(path(QStringLiteral("whole.cue"))), {path(QStringLiteral("a.wav"))}, 0, {}, stop);
    EXPECT_EQ(r.outcome, cd::BurnResult::Written) << r.text.toStdString();
    EXPECT_TRUE(fixtures::readFile(path(QStringLiteral("whole.cue"))).startsWith("FILE \"whole.bin\" BINARY\n"));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("whole.bin"))).size(), 9 * 2352);

    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(90000, 's'));
    cd::DataImageSpec spec;
    spec.files = {path(QStringLiteral("song.mp3"))};
    for (const bool udf : {false, true}) {
        spec.udf = udf;
        const QString iso = path(udf ? QStringLiteral("udf.iso") : QStringLiteral("plain.iso"));
        r = cd::BurnData(writer(iso), spec, {}, stop);
        EXPECT_EQ(r.outcome, cd::BurnResult::Written) << r.text.toStdString();
        EXPECT_GT(QFileInfo(iso).size(), 90000);
    }
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("plain.iso"), QStringLiteral("song.mp3"),
                                                QStringLiteral("udf.iso"), QStringLiteral("whole.bin"), QStringLiteral("whole.cue")}));
}

}  // namespace

namespace {

// A plain-file drive's name taken while the burn runs, after every check (the write begins): a
// file of someone else's there is never written over, and a link that leads nowhere never
// creates its target. The burn fails naming the file; the first engine, which takes CDs only,
// leaves no file of its own where nothing was.
TEST_F(ImagesInPlace, APlainFileDrivesNameTakenDuringTheBurnIsNeitherWrittenOverNorThrough)
{
    fixtures::writeFile(path(QStringLiteral("song.mp3")), QByteArray(90000, 's'));
    QTemporaryDir other;
    const QString elsewhere = other.filePath(QStringLiteral("new.img"));
    int n = 0;
    for (const bool udf : {false, true})
        for (const Appears what : {Appears::File, Appears::DanglingLink}) {
            SCOPED_TRACE(udf ? "with UDF" : "ISO 9660 and Joliet");
            SCOPED_TRACE(what == Appears::File ? "a file" : "a link");
            const QString img = path(QStringLiteral("drive%1.img").arg(++n));
            const cd::Drive drive = writer(img);
            ASSERT_EQ(drive.kind, cd::Drive::Device);
            cd::DataImageSpec spec;
            spec.files = {path(QStringLiteral("song.mp3"))};
            spec.udf = udf;
            cd::BurnCallbacks cb;
            cb.starting = [&] {
                QFile::remove(img);
                if (what == Appears::File)
                    ASSERT_TRUE(fixtures::writeFile(img, "someone else's file"));
                else
                    ASSERT_TRUE(QFile::link(elsewhere, img));
            };
            const std::atomic<bool> stop{false};
            const cd::BurnResult r = cd::BurnData(drive, spec, cb, stop);
            EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
            EXPECT_EQ(r.text, QStringLiteral("The disc in the drive 'D: %1' was not written: its file %1 was replaced during the burn.").arg(img));
            if (what == Appears::File)
                EXPECT_TRUE(fixtures::readFile(img) == "someone else's file");
            else
                EXPECT_EQ(QFileInfo(img).symLinkTarget(), elsewhere);
            EXPECT_FALSE(QFileInfo::exists(elsewhere));
            QFile::remove(img);
        }
    cd::DataImageSpec spec;
    spec.files = {path(QStringLiteral("song.mp3"))};
    spec.cdOnly = true;
    const std::atomic<bool> stop{false};
    const QString img = path(QStringLiteral("first.img"));
    EXPECT_EQ(cd::BurnData(writer(img), spec, {}, stop).outcome, cd::BurnResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(img));
}

}  // namespace
