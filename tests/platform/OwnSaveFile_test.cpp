// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/OwnSaveFile.h"
#include "tests/support/KilledSave.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PlainUserPermissions.h"
#include "tests/support/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool setMode(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }
bool setOwner(const QString& path, uid_t uid, gid_t gid) { return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0; }

QStringList entries(const QString& folder) { return killedsave::entries(QDir(folder)); }

// The mode of the file without a name that this process holds open in `folder`, as the system
// lists it: "<folder>/#<number> (deleted)".
std::optional<mode_t> unnamedFileMode(const QString& folder)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QByteArray start = QFile::encodeName(folder) + "/#";
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray entry = QFile::encodeName(fds.filePath(fd));
        char target[4096];
        const ssize_t n = ::readlink(entry.constData(), target, sizeof target - 1);
        if (n <= 0 || !QByteArray(target, n).startsWith(start))
            continue;
        struct stat st {};
        if (::stat(entry.constData(), &st) == 0)
            return st.st_mode & 07777;
    }
    return std::nullopt;
}

class OwnSaveFileTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
    // A folder of the user "nobody" (OrdinaryUser), which root's temporary folder lets them reach.
    QString usersFolder() const
    {
        const QString folder = file(QStringLiteral("user"));
        EXPECT_TRUE(setMode(dir.path(), 0755) && QDir().mkpath(folder) && OrdinaryUser::giveToUser(folder));
        return folder;
    }
};

}  // namespace

// Nothing of the file changes before the commit; the temporary file has no more than the owner's
// part of the file's mode until then (where it has a name, the program's own), and nothing is
// left beside the file after a commit or a cancel.
TEST_F(OwnSaveFileTest, ASaveReplacesTheFileAndKeepsItsPermissions)
{
    const QString mix = file(QStringLiteral("Mix.flst"));
    for (const bool unnamed : {true, false})
        for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0444), mode_t(0664)}) {
            SCOPED_TRACE((unnamed ? "unnamed, mode " : "named, mode ") + std::to_string(mode));
            OwnSaveFile::allowUnnamedFiles(unnamed);
            writeAll(mix, "old");
            ASSERT_TRUE(setMode(mix, mode));
            OwnSaveFile out(mix);
            ASSERT_TRUE(out.open()) << out.errorString().toStdString();
            std::optional<mode_t> during;
            if (unnamed) {
                EXPECT_TRUE(out.temporaryPath().isEmpty());
                EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Mix.flst")});
                during = unnamedFileMode(dir.path());
            } else {
                const QString temporary = out.temporaryPath();
                EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(mix).absolutePath());
                EXPECT_TRUE(IsOwnSaveLeftover(QFileInfo(temporary).fileName(), QStringLiteral("Mix.flst")));
                during = statOf(temporary).st_mode & 07777;
            }
            ASSERT_TRUE(during.has_value());
            EXPECT_EQ(*during, mode & 0600) << "no more than the owner's part of the file's own mode";
            EXPECT_EQ(readAll(mix), QByteArray("old"));  // nothing changes before the commit
            ASSERT_TRUE(out.write("new"));
            ASSERT_TRUE(out.commit()) << out.errorString().toStdString();
            EXPECT_EQ(readAll(mix), QByteArray("new"));
            EXPECT_EQ(statOf(mix).st_mode & 07777, mode);
            EXPECT_TRUE(out.temporaryPath().isEmpty());
            EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Mix.flst")});

            // A save given up leaves the file as it was, and nothing beside it.
            OwnSaveFile dropped(mix);
            ASSERT_TRUE(dropped.open() && dropped.write("never"));
            dropped.cancel();
            EXPECT_EQ(readAll(mix), QByteArray("new"));
            EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Mix.flst")});
        }
}

TEST_F(OwnSaveFileTest, ALinkToAFileIsWrittenThroughAndStays)
{
    const QString real = file(QStringLiteral("real.reg"));
    writeAll(real, "old");
    const QString link = file(QStringLiteral("link.reg"));
    ASSERT_TRUE(QFile::link(real, link));
    OwnSaveFile out(link);
    ASSERT_TRUE(out.open() && out.write("through") && out.commit());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(readAll(real), QByteArray("through"));
}

// Any other link is replaced itself, nothing being made where it points (callers that nobody asked
// about it refuse it first); a folder is never replaced, and is told before anything is written.
TEST_F(OwnSaveFileTest, OtherLinksAreReplacedThemselvesAndAFolderIsRefused)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const struct {
        const char* name;
        const char* leadsTo;  // nullptr: the folder itself stands at the name
    } cases[] = {{"dangling.flst", "never.flst"}, {"to-folder.flst", "folder"}, {"folder", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = file(QLatin1String(c.name));
        if (c.leadsTo) {
            ASSERT_TRUE(QFile::link(file(QLatin1String(c.leadsTo)), at));
        }
        OwnSaveFile out(at);
        if (!c.leadsTo) {
            EXPECT_FALSE(out.open());
            EXPECT_EQ(out.errorNumber(), EISDIR);
            EXPECT_EQ(OwnSaveRefusal(at), EISDIR);
            EXPECT_TRUE(QFileInfo(at).isDir());
            continue;
        }
        EXPECT_EQ(OwnSaveRefusal(at), 0);
        ASSERT_TRUE(out.open() && out.write("saved") && out.commit()) << out.errorString().toStdString();
        EXPECT_FALSE(QFileInfo(at).isSymLink());
        EXPECT_EQ(readAll(at), QByteArray("saved"));
    }
    EXPECT_FALSE(present(file(QStringLiteral("never.flst"))));
    EXPECT_TRUE(QDir(file(QStringLiteral("folder"))).isEmpty());
    EXPECT_EQ(entries(dir.path()),
              (QStringList{QStringLiteral("dangling.flst"), QStringLiteral("folder"), QStringLiteral("to-folder.flst")}));
}

// A file the user may not write is refused with the system's reason before anything is written,
// though the folder would let a rename replace it; the file keeps its bytes, mode and owner, and
// nothing is made beside it. Asked as an ordinary user and as root without the capabilities that
// override modes, which access(2) would give back.
TEST_F(OwnSaveFileTest, AFileTheUserMayNotWriteIsRefusedWithTheReasonAndStays)
{
    const QString usersFolder = this->usersFolder();
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    enum class As { OrdinaryUser, RootWithoutOverride };
    struct Case {
        const char* what;
        As as;
        uid_t owner;
        mode_t mode;
        bool throughLink;
        int refused;  // 0: saved
    };
    const Case cases[] = {
        {"the user's own list, read-only", As::OrdinaryUser, nobody->pw_uid, 0444, false, EACCES},
        {"a list of root's in the user's folder", As::OrdinaryUser, 0, 0644, false, EACCES},
        {"a link to a list of root's", As::OrdinaryUser, 0, 0644, true, EACCES},
        {"the user's own list", As::OrdinaryUser, nobody->pw_uid, 0644, false, 0},
        {"the user's own list, theirs alone", As::OrdinaryUser, nobody->pw_uid, 0600, false, 0},
        {"root's own list, read-only", As::RootWithoutOverride, 0, 0444, false, EACCES},
        {"a list of another user's", As::RootWithoutOverride, nobody->pw_uid, 0644, false, EACCES},
        {"root's own list", As::RootWithoutOverride, 0, 0644, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each in a folder of the one who saves.
        const QString folder = c.as == As::OrdinaryUser ? usersFolder : dir.path();
        const QString list = QDir(folder).filePath(QStringLiteral("List%1.flst").arg(++n));
        writeAll(list, "the list as it was");
        ASSERT_TRUE(setMode(list, c.mode) && setOwner(list, c.owner, nobody->pw_gid));
        QString saved = list;
        if (c.throughLink) {
            saved = QDir(folder).filePath(QStringLiteral("Link%1.flst").arg(n));
            ASSERT_TRUE(QFile::link(list, saved) && ::lchown(QFile::encodeName(saved).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        }
        const struct stat before = statOf(list);
        const QStringList beside = entries(folder);
        int refusal = -1;
        bool opened = false, committed = false;
        int error = 0;
        QString reason;
        {
            std::unique_ptr<OrdinaryUser> user;
            std::unique_ptr<PlainUserPermissions> plain;
            if (c.as == As::OrdinaryUser) {
                user = std::make_unique<OrdinaryUser>();
                if (!user->active())
                    GTEST_SKIP() << "there is no other user to become here";
            } else {
                plain = std::make_unique<PlainUserPermissions>();
            }
            refusal = OwnSaveRefusal(saved);
            OwnSaveFile out(saved);
            opened = out.open();
            committed = opened && out.write("written over") && out.commit();
            error = out.errorNumber();
            reason = out.errorString();
        }
        EXPECT_EQ(refusal, c.refused) << std::strerror(refusal);
        if (c.refused) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(error, c.refused);
            EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(c.refused)));
            EXPECT_EQ(readAll(list), QByteArray("the list as it was"));
            const struct stat after = statOf(list);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(entries(folder), beside);
        } else {
            EXPECT_TRUE(committed) << reason.toStdString();
            EXPECT_EQ(readAll(list), QByteArray("written over"));
            EXPECT_EQ(statOf(list).st_mode & 07777, c.mode);
        }
        EXPECT_TRUE(!c.throughLink || QFileInfo(saved).isSymLink());
    }
}

// A replacement of another owner never carries the set-user-id or set-group-id bit; one of the
// same owner and group keeps them. Root writing over a file of the user's, and the user writing
// over a file of root's that their group may write.
TEST_F(OwnSaveFileTest, SetIdBitsGoWhereTheOwnerOrGroupChanges)
{
    const QString folder = usersFolder();
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct Case {
        const char* what;
        bool asUser;  // saved by "nobody", else by root
        uid_t owner;
        gid_t group;
        mode_t mode;
        mode_t after;
    };
    const Case cases[] = {
        {"root over the user's program", false, nobody->pw_uid, nobody->pw_gid, 06755, 0755},
        {"root over a program of root's group, the user's", false, nobody->pw_uid, 0, 06755, 0755},
        {"root over root's own program", false, 0, 0, 06755, 06755},
        {"root over a set-group-id program of another group", false, 0, nobody->pw_gid, 02755, 0755},
        {"the user over root's program their group may write", true, 0, nobody->pw_gid, 06775, 0775},
        {"the user over their own set-group-id program", true, nobody->pw_uid, nobody->pw_gid, 02755, 02755},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(unnamed ? "unnamed" : "named");
            OwnSaveFile::allowUnnamedFiles(unnamed);
            const QString program = QDir(folder).filePath(QStringLiteral("tool%1").arg(++n));
            writeAll(program, "#!/bin/sh\n");
            ASSERT_TRUE(setOwner(program, c.owner, c.group) && setMode(program, c.mode));
            bool saved = false;
            {
                std::unique_ptr<OrdinaryUser> user;
                if (c.asUser) {
                    user = std::make_unique<OrdinaryUser>();
                    if (!user->active())
                        GTEST_SKIP() << "there is no other user to become here";
                }
                OwnSaveFile out(program);
                saved = out.open() && out.write("#!/bin/sh\necho replaced\n") && out.commit();
            }
            ASSERT_TRUE(saved);
            EXPECT_EQ(readAll(program), QByteArray("#!/bin/sh\necho replaced\n"));
            EXPECT_EQ(statOf(program).st_mode & 07777, c.after) << std::oct << (statOf(program).st_mode & 07777);
        }
    }
}

// Only a file named as the program names its own goes, and only one no save holds; the user's
// copies beside the file stay, whatever they are called, and so does a file of another user's.
TEST_F(OwnSaveFileTest, OnlyTheProgramsOwnLeftoversAreSwept)
{
    const QString mix = file(QStringLiteral("Mix.flst"));
    writeAll(mix, "list");
    const QString killed = killedsave::leave(mix, "half a li");
    ASSERT_FALSE(killed.isEmpty());
    writeAll(file(QStringLiteral("target.txt")), "kept");
    const struct {
        QString name;
        bool removed;
    } cases[] = {
        {QFileInfo(killed).fileName(), true},
        {QStringLiteral(".Mix.flst.quillmere-save-Ab12Cd"), true},
        {QStringLiteral(".Mix.flst.quillmere-save-zzzzzz"), true},
        // the user's copies, and what the old naming left
        {QStringLiteral("Mix.flst.OldMix"), false},
        {QStringLiteral("Mix.flst.myCopy"), false},
        {QStringLiteral("Mix.flst.BackUp"), false},
        {QStringLiteral("Mix.flst.BDtgdx"), false},
        {QStringLiteral("Mix.flst.damaged-20260101-101010"), false},
        {QStringLiteral(".Mix.flst.myCopy"), false},
        // near misses of the program's name
        {QStringLiteral(".Mix.flst.quillmere-save-Ab12C"), false},
        {QStringLiteral(".Mix.flst.quillmere-save-Ab12Cde"), false},
        {QStringLiteral(".Mix.flst.quillmere-save-Ab-2Cd"), false},
        {QStringLiteral("Mix.flst.quillmere-save-Ab12Cd"), false},
        {QStringLiteral(".Other.flst.quillmere-save-Ab12Cd"), false},
        {QStringLiteral(".Mix.flst.bak.quillmere-save-Ab12Cd"), false},
    };
    for (const auto& c : cases)
        if (!present(file(c.name)))
            writeAll(file(c.name), "someone's bytes");
    // A link of the program's name is no file of the program's, nor is what it leads to.
    const QString link = file(QStringLiteral(".Mix.flst.quillmere-save-LnkAbc"));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("target.txt")), link));
    // Nor is a second name of the user's file: a save's temporary file has only its own.
    const QString hardLink = file(QStringLiteral(".Mix.flst.quillmere-save-HrdLnk"));
    ASSERT_EQ(::link(QFile::encodeName(file(QStringLiteral("target.txt"))).constData(), QFile::encodeName(hardLink).constData()), 0);
    // Nor is a file of that name of another user's.
    const QString othersFile = file(QStringLiteral(".Mix.flst.quillmere-save-Others"));
    writeAll(othersFile, "another user's bytes");
    ASSERT_TRUE(OrdinaryUser::giveToUser(othersFile));
    // Nor the temporary file of a save under way, in this process or another.
    OwnSaveFile::allowUnnamedFiles(false);
    OwnSaveFile running(mix);
    ASSERT_TRUE(running.open() && running.write("half"));
    const QString live = running.temporaryPath();

    RemoveOwnSaveLeftovers(mix);
    for (const auto& c : cases)
        EXPECT_EQ(!present(file(c.name)), c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(hardLink), QByteArray("kept"));
    EXPECT_EQ(readAll(file(QStringLiteral("target.txt"))), QByteArray("kept"));
    EXPECT_EQ(readAll(othersFile), QByteArray("another user's bytes"));
    EXPECT_EQ(readAll(live), QByteArray("half"));
    EXPECT_EQ(readAll(mix), QByteArray("list"));
    ASSERT_TRUE(running.write("-done") && running.commit()) << running.errorString().toStdString();
    EXPECT_EQ(readAll(mix), QByteArray("half-done"));
}

// A save killed in any way (SIGKILL: no handler runs) leaves nothing where its temporary file had
// no name yet; where it had one, the next save of that file, every writer's, removes it. The
// user's save never removes a file of that shape of another user's.
TEST_F(OwnSaveFileTest, AKilledSaveLeavesNothingOrWhatTheNextSaveRemoves)
{
    const QString folder = usersFolder();
    const QString mix = QDir(folder).filePath(QStringLiteral("Mix.flst"));
    writeAll(mix, "the list before");
    ASSERT_TRUE(OrdinaryUser::giveToUser(mix));
    // The same shape, root's: no leftover of the user's saves.
    const QString roots = QDir(folder).filePath(QStringLiteral(".Mix.flst.quillmere-save-RootsX"));
    writeAll(roots, "root's bytes");
    OrdinaryUser user;
    if (!user.active())
        GTEST_SKIP() << "there is no other user to become here";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named from the start" : "unnamed until the commit");
        const QString left = killedsave::leave(mix, QByteArray(100000, 'x'), named);
        EXPECT_EQ(readAll(mix), QByteArray("the list before"));
        if (!named) {
            EXPECT_TRUE(left.isEmpty()) << left.toStdString();
            continue;
        }
        ASSERT_FALSE(left.isEmpty());
        EXPECT_TRUE(IsOwnSaveLeftover(QFileInfo(left).fileName(), QStringLiteral("Mix.flst")));
        EXPECT_EQ(statOf(left).st_uid, user.uid());
        OwnSaveFile next(mix);
        ASSERT_TRUE(next.open() && next.write("the list after") && next.commit()) << next.errorString().toStdString();
        EXPECT_FALSE(present(left));
    }
    EXPECT_EQ(readAll(mix), QByteArray("the list after"));
    EXPECT_EQ(readAll(roots), QByteArray("root's bytes"));
    EXPECT_EQ(entries(folder), (QStringList{QStringLiteral(".Mix.flst.quillmere-save-RootsX"), QStringLiteral("Mix.flst")}));
}

// A name near the longest a folder takes still gets a temporary file, and two such names that
// differ only at their ends never sweep each other's.
TEST_F(OwnSaveFileTest, LongNamesSaveAndKeepTheirLeftoversApart)
{
    const QString stem = QString(240, u'\u00e9').left(120);  // 240 bytes in UTF-8
    const QString first = file(stem + QStringLiteral("one.flst"));
    const QString second = file(stem + QStringLiteral("two.flst"));
    ASSERT_GE(QFile::encodeName(QFileInfo(first).fileName()).size(), 248);
    for (const bool unnamed : {true, false}) {
        OwnSaveFile::allowUnnamedFiles(unnamed);
        for (const QString& f : {first, second}) {
            OwnSaveFile out(f);
            ASSERT_TRUE(out.open()) << out.errorString().toStdString();
            EXPECT_LE(QFile::encodeName(QFileInfo(out.temporaryPath()).fileName()).size(), 255);
            ASSERT_TRUE(out.write("x") && out.commit()) << out.errorString().toStdString();
        }
    }
    EXPECT_NE(OwnSavePrefix(QFileInfo(first).fileName()), OwnSavePrefix(QFileInfo(second).fileName()));
    const QString left = killedsave::leave(second, "half");
    ASSERT_FALSE(left.isEmpty());
    RemoveOwnSaveLeftovers(first);
    EXPECT_TRUE(present(left));
    RemoveOwnSaveLeftovers(second);
    EXPECT_FALSE(present(left));
}
