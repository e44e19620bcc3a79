// What a data burn that does not end well leaves at its drive. A drive the burn writes through a
// part file (an image drive, a plain-file drive) is left as it was, whether a source changed or
// the burn was killed; a disc written in place is burned, and the sentence says so. A file
// another program cuts short or rewrites while the burn reads it is named with error 2. The
// files change from the burn's own callback as its write begins, on its thread, so the moment
// is the same at every run.
#include "components/cd/Burning.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/support/PlainUserPermissions.h"
#include "tests/support/Printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <sys/stat.h>

namespace {

using burnfixtures::entries;

// What another program does to a file while it is burned.
enum class Change { CutShort, RewrittenInPlace };

void change(const QString& file, Change how)
{
    QFile f(file);
    if (how == Change::CutShort) {
        ASSERT_TRUE(f.resize(1000));
        return;
    }
    // The same size, other bytes: only the time of the write tells.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(QByteArray(4096, 'N')), 4096);
}

class DataBurnRollBack : public burnfixtures::OneWriterTest {
protected:
    // A source of 4 MB, written anew.
    QString source()
    {
        const QString file = sources.filePath(QStringLiteral("big.bin"));
        EXPECT_TRUE(fixtures::writeFile(file, QByteArray(4 << 20, 'o')));
        return file;
    }
    // Burns `file` to the drive with one engine, `how` done to it as the write begins.
    cd::BurnResult burnChanging(const cd::Drive& drive, const QString& file, bool udf, std::optional<Change> how)
    {
        cd::DataImageSpec spec;
        spec.files = {file};
        spec.volumeName = QStringLiteral("Changed");
        spec.udf = udf;
        bool changed = false;
        cd::BurnCallbacks cb;
        cb.starting = [&] {
            if (how && !changed) {
                changed = true;
                change(file, *how);
            }
        };
        const std::atomic<bool> stop{false};
        const cd::BurnResult r = cd::BurnData(drive, spec, cb, stop);
        EXPECT_EQ(changed, how.has_value());
        return r;
    }
    QTemporaryDir sources;
};

// A drive written through a part file holds nothing of a burn whose source changed, whichever
// engine made the image and however the file changed: the burn fails with error 2 naming the
// file, and the next burn finds the drive as blank as before.
TEST_F(DataBurnRollBack, APartFileDriveIsLeftAsItWasAndTheFileIsNamed)
{
    const QString emptyFile = path(QStringLiteral("empty.img"));
    ASSERT_TRUE(fixtures::writeFile(emptyFile, QByteArray()));
    const QString elsewhere = path(QStringLiteral("elsewhere.img"));
    ASSERT_TRUE(fixtures::writeFile(elsewhere, QByteArray()));
    const QString link = path(QStringLiteral("link.img"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    const struct {
        const char* what;
        QString drive;
    } drives[] = {
        {"an image drive", path(QStringLiteral("disc.iso"))},
        {"an empty plain file", emptyFile},
        {"a plain file not there yet", path(QStringLiteral("new.img"))},
        {"a link to an empty plain file", link},
    };
    const QStringList before = entries(dir.path());
    for (const auto& d : drives)
        for (const bool udf : {false, true})
            for (const Change how : {Change::CutShort, Change::RewrittenInPlace}) {
                SCOPED_TRACE(d.what);
                SCOPED_TRACE(udf ? "the mastering tool, UDF" : "the library");
                SCOPED_TRACE(how == Change::CutShort ? "cut short" : "rewritten in place");
                const cd::Drive drive = writer(d.drive);
                const QString file = source();
                const cd::BurnResult r = burnChanging(drive, file, udf, how);
                EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
                EXPECT_EQ(r.code, cd::errInputUnreadable);
                EXPECT_EQ(r.text, QStringLiteral("The disc in the drive '%1' was not written: the file %2 changed while it was burned.")
                                      .arg(drive.name, file));
                EXPECT_EQ(entries(dir.path()), before);
                EXPECT_EQ(QFileInfo(emptyFile).size(), 0);
                EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
                EXPECT_TRUE(QFileInfo(link).isSymLink());
                const cd::DiscFacts facts = cd::QueryDisc(drive, cd::BurnKind::Data);
                EXPECT_TRUE(facts.blank);
                EXPECT_EQ(facts.state, QString());
            }
    // Left alone, the same burn fills the drive.
    const cd::BurnResult r = burnChanging(writer(link), source(), true, std::nullopt);
    EXPECT_EQ(r.outcome, cd::BurnResult::Written) << r.text.toStdString();
    EXPECT_EQ(burnfixtures::volumeDescriptorIds(elsewhere).value(0), QStringLiteral("CD001"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A file another program puts at a drive's name after the writer's check, where nothing stood
// (an image drive's image, a plain-file drive not there yet), is a disc the burn never writes
// over: the burn is refused as one to a drive holding a disc, and the file stays whole.
TEST_F(DataBurnRollBack, AFileThatAppearsAtTheDrivesNameDuringTheBurnIsLeftWhole)
{
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"late.iso", "The disc image cannot be written beside %1: The output file '%1' is the file '%1' of the disc in the "
                     "drive 'D: late.iso': a disc is never written over."},
        {"late.img", "The disc in the drive 'D: %1' is not empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString drivePath = path(QString::fromLatin1(c.name));
        const cd::Drive drive = writer(drivePath);
        cd::DataImageSpec spec;
        spec.files = {source()};
        spec.volumeName = QStringLiteral("Late");
        cd::BurnCallbacks cb;
        cb.adding = [&](const QString&) {
            if (!QFileInfo::exists(drivePath))
                EXPECT_TRUE(fixtures::writeFile(drivePath, "the user's own bytes"));
        };
        const std::atomic<bool> stop{false};
        const cd::BurnResult r = cd::BurnData(drive, spec, cb, stop);
        EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
        EXPECT_EQ(r.text, QString::fromLatin1(c.says).arg(drivePath));
        EXPECT_TRUE(fixtures::readFile(drivePath) == "the user's own bytes");
        for (const QString& left : entries(dir.path()))
            EXPECT_FALSE(left.startsWith(QLatin1Char('.'))) << qPrintable(left);  // no part file
    }
}

// A plain file in a folder the program may not write to takes no part file beside it: the image
// is written into the file itself, as to a device's disc, which a burn cannot take back. A
// source that changes meanwhile is named with error 2, and the sentence says the disc was
// written; one that does not leaves a disc that reads.
TEST_F(DataBurnRollBack, ADiscWrittenInPlaceSaysItWasWrittenAndWhichFileChanged)
{
    const QString folder = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString disc = folder + QStringLiteral("/disc.img");
    const QString quiet = folder + QStringLiteral("/quiet.img");
    ASSERT_TRUE(fixtures::writeFile(disc, QByteArray()));
    ASSERT_TRUE(fixtures::writeFile(quiet, QByteArray()));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        // Root writes anywhere: the folder refuses the part file as it does a user's.
        const PlainUserPermissions asUser;
        const cd::Drive drive = writer(disc);
        const QString file = source();
        const cd::BurnResult r = burnChanging(drive, file, false, Change::CutShort);
        EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
        EXPECT_EQ(r.code, cd::errInputUnreadable);
        EXPECT_EQ(r.text, QStringLiteral("The disc in the drive '%1' was written, but the file %2 changed while it was burned: the disc "
                                         "may hold it damaged.")
                              .arg(drive.name, file));
        const cd::BurnResult whole = burnChanging(writer(quiet), source(), false, std::nullopt);
        EXPECT_EQ(whole.outcome, cd::BurnResult::Written) << whole.text.toStdString();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("disc.img"), QStringLiteral("quiet.img")}));
    for (const QString& written : {disc, quiet})
        EXPECT_EQ(burnfixtures::volumeDescriptorIds(written).value(0), QStringLiteral("CD001")) << written.toStdString();
    EXPECT_EQ(burnfixtures::isoRootNames(quiet), QStringList{QStringLiteral("big.bin")});
}

// A plain-file drive whose folder stops taking changes while the image is written: the image
// cannot be put in place over the empty file that stands there all along, and the sentence says
// why, not that a file took the name. The drive's file stays empty; the next burn, the folder
// writable again, sweeps the part file left behind and fills the drive.
TEST_F(DataBurnRollBack, APlainFileDriveThatCannotBeReplacedSaysWhy)
{
    const QString folder = path(QStringLiteral("shut"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString disc = folder + QStringLiteral("/disc.img");
    ASSERT_TRUE(fixtures::writeFile(disc, QByteArray()));
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    cd::DataImageSpec spec;
    spec.files = {source()};
    spec.volumeName = QStringLiteral("Shut");
    const std::atomic<bool> stop{false};
    {
        const PlainUserPermissions asUser;
        const cd::Drive drive = writer(disc);
        cd::BurnCallbacks cb;
        cb.starting = [&] { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner); };
        const cd::BurnResult r = cd::BurnData(drive, spec, cb, stop);
        EXPECT_EQ(r.outcome, cd::BurnResult::Failed);
        EXPECT_EQ(r.code, cd::errCannotWrite);
        EXPECT_EQ(r.text, QStringLiteral("The disc image cannot be put in place: %1: Permission denied.").arg(disc));
    }
    ASSERT_TRUE(QFile::setPermissions(folder, open));
    EXPECT_EQ(QFileInfo(disc).size(), 0);
    const cd::BurnResult again = cd::BurnData(writer(disc), spec, {}, stop);
    EXPECT_EQ(again.outcome, cd::BurnResult::Written) << again.text.toStdString();
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("disc.img")});
    EXPECT_EQ(burnfixtures::volumeDescriptorIds(disc).value(0), QStringLiteral("CD001"));
}

// An empty plain-file drive the user has marked read-only: the writer's check, which the CD
// makers ask before a track is made, refuses it in the burn's own sentence, and the burn leaves
// it as it was.
TEST_F(DataBurnRollBack, AnEmptyDriveFileTheUserMayNotWriteIsRefusedByTheWritersCheck)
{
    const QString disc = path(QStringLiteral("read-only.img"));
    ASSERT_TRUE(fixtures::writeFile(disc, QByteArray()));
    ASSERT_TRUE(QFile::setPermissions(disc, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    cd::DataImageSpec spec;
    spec.files = {source()};
    spec.volumeName = QStringLiteral("Kept");
    const std::atomic<bool> stop{false};
    {
        const PlainUserPermissions asUser;
        const cd::Drive drive = writer(disc);
        const QString says = QStringLiteral("The drive '%1' cannot be written: Permission denied").arg(drive.name);
        const std::optional<cd::BurnResult> checked = cd::CheckWriter(drive, cd::BurnKind::Data).refusal();
        ASSERT_TRUE(checked.has_value());
        EXPECT_EQ(checked->code, cd::errCannotWrite);
        EXPECT_EQ(checked->text, says);
        const cd::BurnResult burned = cd::BurnData(drive, spec, {}, stop);
        EXPECT_EQ(burned.outcome, cd::BurnResult::Failed);
        EXPECT_EQ(burned.text, says);
    }
    EXPECT_EQ(QFileInfo(disc).size(), 0);
    for (const QString& left : entries(QFileInfo(disc).absolutePath()))
        EXPECT_FALSE(left.startsWith(QLatin1Char('.'))) << qPrintable(left);  // no part file
}

// The same through the program's own start-up (cd-driver), as a user meets it: an empty plain
// file as the drive, the file cut short at the burn's first progress line, by the second engine
// with and without UDF (the first takes CDs only; its image drive's case is BurnDriver_test's).
// The drive is as it was, and the next burn takes it.
TEST_F(DataBurnRollBack, CdDriverSaysTheFileAndLeavesThePlainFileAsItWas)
{
    const QString big = sources.filePath(QStringLiteral("big.bin"));
    const QString plain = path(QStringLiteral("p.img"));
    ASSERT_TRUE(fixtures::writeFile(plain, QByteArray()));
    for (const QString& engine : {QStringLiteral("2"), QStringLiteral("2:iso,joliet,udf")}) {
        SCOPED_TRACE(engine.toStdString());
        bool cut = false;
        const burnfixtures::DriverRun r = burnfixtures::burnDataCutAtFirstProgress(plain, engine, big, &cut);
        ASSERT_TRUE(cut) << r.out.toStdString();
        EXPECT_EQ(r.status, 1) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("BurnerEnd"))) << r.out.toStdString();
        EXPECT_EQ(r.err.trimmed(), QStringLiteral("The disc in the drive 'D: %1' was not written: the file %2 changed while it was burned. (2)")
                                       .arg(plain, big))
            << r.err.toStdString();
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("p.img")});
        EXPECT_EQ(QFileInfo(plain).size(), 0);
    }
    // The plain file is a blank disc again, for every tool.
    const burnfixtures::DriverRun drives = burnfixtures::cdDriver({plain}, {QStringLiteral("drives")});
    EXPECT_EQ(drives.out, QStringLiteral("D: %1\tdevice\t0\tThe disc in the drive 'D: %1' is blank: it holds no tracks.\n").arg(plain));
    QFile::resize(big, 70000);
    const burnfixtures::DriverRun again =
        burnfixtures::cdDriver({plain}, {QStringLiteral("burn-data"), QStringLiteral("D"), QStringLiteral("2"), big});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(burnfixtures::isoRootNames(plain), QStringList{QStringLiteral("big.bin")});
}

// A burn to a plain-file drive killed by a signal takes its part file with it: the drive's empty
// file is as it was, and nothing else is left beside it.
TEST_F(DataBurnRollBack, AKilledBurnLeavesThePlainFileAsItWas)
{
    const QString big = sources.filePath(QStringLiteral("big.bin"));
    const QString plain = path(QStringLiteral("p.img"));
    ASSERT_TRUE(fixtures::writeFile(plain, QByteArray()));
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        QProcess p;
        burnfixtures::startDataBurn(p, plain, QStringLiteral("2"), big, 600);
        ASSERT_TRUE(p.waitForStarted());
        // The part file, growing.
        QElapsedTimer t;
        t.start();
        const auto written = [&] {
            for (const QString& name : entries(dir.path()))
                if (name.startsWith(QLatin1Char('.')) && QFileInfo(path(name)).size() > 4 * 1024 * 1024)
                    return true;
            return false;
        };
        while (!written()) {
            ASSERT_LT(t.elapsed(), 60000) << "the burn never started writing";
            ASSERT_EQ(p.state(), QProcess::Running) << "the burn ended before it could be killed";
            QThread::msleep(2);
        }
        ASSERT_EQ(::kill(pid_t(p.processId()), sig), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("p.img")});
        EXPECT_EQ(QFileInfo(plain).size(), 0);
    }
}

}  // namespace
