// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// A row's Save As killed while it copies, by a signal the program handles (SIGTERM) or by one no
// handler sees (SIGKILL): the copy's temporary file goes with the process, or with the next Save
// As to that name, and the file that stood at the name stays as it was. The user saves through
// the main window, in a child process of the test's own run as an ordinary user.
#include "tests/commands/CommandsFixture.h"

#include "platform/OwnSaveFile.h"
#include "tests/support/KilledSave.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/Printers.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSourceVariable = "QM_KILLED_SAVE_AS_SOURCE";
constexpr const char* kTargetVariable = "QM_KILLED_SAVE_AS_TARGET";
constexpr const char* kNamedVariable = "QM_KILLED_SAVE_AS_NAMED";
const QByteArray kEarlier = QByteArrayLiteral("the user's earlier file, not to be touched");

class SaveAsKilled : public CommandsFixture {
protected:
    // The main window, as the user "nobody" whose settings, lists and files these are, showing a
    // list of `source` alone; `user` switches this thread for as long as it lives.
    FrmMain* openAsUser(const QString& source, std::unique_ptr<OrdinaryUser>& user)
    {
        const QString list = makeList(QStringLiteral("Big"), {source});
        EXPECT_TRUE(OrdinaryUser::giveTreeToUser(testenv::root()));
        user = std::make_unique<OrdinaryUser>();
        if (!user->active())
            return nullptr;
        FrmMain* f = openMain();
        openList(f, list);
        f->cGrid1->CurrentRow(1);
        return f;
    }
    // The user saves the row's file as `target` through the Save As dialog, and lets it replace
    // the file standing there.
    void saveAs(FrmMain* f, const QString& target)
    {
        dialogs.saveAs(target);
        box.answer(platform::vbYes);
        f->RunCommand(QStringLiteral("Save As"));
    }
};

// Whether the process `pid` holds a file without a name in `folder` open: the copy under way.
bool holdsUnnamedFileIn(qint64 pid, const QString& folder)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QByteArray start = QFile::encodeName(folder) + "/#";
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, n).startsWith(start))
            return true;
    }
    return false;
}

// The temporary file of the copy in `folder`, with bytes in it already; "" while there is none.
QString namedTemporaryFileIn(const QString& folder)
{
    for (const QString& name : killedsave::entries(QDir(folder)))
        if (platform::IsOwnSaveLeftover(name, QStringLiteral("out.wav")) && QFileInfo(QDir(folder).filePath(name)).size() > 0)
            return QDir(folder).filePath(name);
    return {};
}

// The folders of the child test process `pid`, which the signal left: removed where its list is
// the one this test gave it (a process that took the number since has folders of its own).
void removeChildFolders(qint64 pid, const QString& source)
{
    QDir folders(testenv::rootOf(pid));
    QFile list(folders.filePath(QStringLiteral("data/Quillmere/Lists/Big.flst")));
    if (list.open(QIODevice::ReadOnly) && list.readAll().contains(QFile::encodeName(source)))
        folders.removeRecursively();
}

}  // namespace

// The child: saves until a signal ends it.
TEST_F(SaveAsKilled, ChildSavesAsTheUserUntilASignalEndsIt)
{
    const QString source = qEnvironmentVariable(kSourceVariable);
    if (source.isEmpty())
        GTEST_SKIP() << "started by SaveAsKilled only";
    platform::OwnSaveFile::allowUnnamedFiles(qEnvironmentVariable(kNamedVariable) != QLatin1String("1"));
    std::unique_ptr<OrdinaryUser> user;
    FrmMain* f = openAsUser(source, user);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    saveAs(f, qEnvironmentVariable(kTargetVariable));
    FAIL() << "the copy ended before the signal";
}

TEST_F(SaveAsKilled, AKilledSaveAsLeavesNothingOrWhatTheNextSaveAsRemoves)
{
    {
        OrdinaryUser probe;
        if (!probe.active())
            GTEST_SKIP() << "there is no other user to become here";
    }
    // A source that keeps the copy busy for a while.
    fixtures::Pcm pcm;
    const QString source = QDir(media).filePath(QStringLiteral("big.wav"));
    ASSERT_TRUE(fixtures::writeFile(source, fixtures::wavBytes(pcm, QByteArray(64 << 20, '\0'))));
    const QString folder = QDir(media).filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("out.wav"));
    ASSERT_TRUE(fixtures::writeFile(target, kEarlier));

    struct Case {
        const char* what;
        int signal;
        bool named;  // the temporary file has its name from the start, as on a file system without unnamed files
        bool leaves;
    };
    const Case cases[] = {
        {"SIGTERM, unnamed", SIGTERM, false, false},
        {"SIGTERM, named", SIGTERM, true, false},
        {"SIGKILL, unnamed", SIGKILL, false, false},
        {"SIGKILL, named", SIGKILL, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OrdinaryUser::giveTreeToUser(testenv::root()));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kSourceVariable), source);
        env.insert(QLatin1String(kTargetVariable), target);
        env.insert(QLatin1String(kNamedVariable), c.named ? QStringLiteral("1") : QStringLiteral("0"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SaveAsKilled.ChildSavesAsTheUserUntilASignalEndsIt")});
        ASSERT_TRUE(child.waitForStarted(5000));
        const qint64 pid = child.processId();
        const bool underWay = QTest::qWaitFor(
            [&] {
                return child.state() == QProcess::Running &&
                       (c.named ? !namedTemporaryFileIn(folder).isEmpty() : holdsUnnamedFileIn(pid, folder));
            },
            60000);
        ASSERT_TRUE(underWay) << "the copy was never seen under way: " << child.readAll().toStdString();
        ASSERT_EQ(::kill(pid_t(pid), c.signal), 0);
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
        removeChildFolders(pid, source);

        EXPECT_EQ(fixtures::readFile(target), kEarlier);
        QStringList left = killedsave::entries(QDir(folder));
        left.removeOne(QStringLiteral("out.wav"));
        ASSERT_EQ(left.size(), c.leaves ? 1 : 0) << left.join(u' ').toStdString();
        if (!c.leaves)
            continue;
        const QString leftover = QDir(folder).filePath(left.first());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(leftover).constData(), &st), 0);
        EXPECT_NE(st.st_uid, 0u) << "the user's, not root's";

        // The next Save As to that name, through the main window as the same user, removes it.
        std::unique_ptr<OrdinaryUser> user;
        FrmMain* f = openAsUser(source, user);
        ASSERT_NE(f, nullptr);
        saveAs(f, target);
        user.reset();
        EXPECT_EQ(killedsave::entries(QDir(folder)), QStringList{QStringLiteral("out.wav")});
        EXPECT_TRUE(fixtures::readFile(target) == fixtures::readFile(source)) << "the copy is whole";
    }
}
