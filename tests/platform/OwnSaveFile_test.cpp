// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/OwnSaveFile.h"
#include "tests/support/KilledSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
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

class OwnSaveFileTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

TEST_F(OwnSaveFileTest, ASaveReplacesTheFileAndKeepsItsPermissions)
{
    const QString mix = file(QStringLiteral("Mix.flst"));
    writeAll(mix, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(mix).constData(), 0640), 0);
    OwnSaveFile out(mix);
    ASSERT_TRUE(out.open());
    const QString temporary = out.temporaryPath();
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(mix).absolutePath());
    EXPECT_TRUE(IsOwnSaveLeftover(QFileInfo(temporary).fileName(), QStringLiteral("Mix.flst")));
    EXPECT_EQ(readAll(mix), QByteArray("old"));  // nothing changes before the commit
    ASSERT_TRUE(out.write("new"));
    ASSERT_TRUE(out.commit()) << out.errorString().toStdString();
    EXPECT_EQ(readAll(mix), QByteArray("new"));
    EXPECT_FALSE(present(temporary));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(mix).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A save given up leaves the file as it was, and nothing beside it.
    OwnSaveFile dropped(mix);
    ASSERT_TRUE(dropped.open() && dropped.write("never"));
    dropped.cancel();
    EXPECT_EQ(readAll(mix), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Mix.flst")});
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
        if (c.leadsTo)
            ASSERT_TRUE(QFile::link(file(QLatin1String(c.leadsTo)), at));
        OwnSaveFile out(at);
        if (!c.leadsTo) {
            EXPECT_FALSE(out.open());
            EXPECT_EQ(out.errorNumber(), EISDIR);
            EXPECT_TRUE(QFileInfo(at).isDir());
            continue;
        }
        ASSERT_TRUE(out.open() && out.write("saved") && out.commit()) << out.errorString().toStdString();
        EXPECT_FALSE(QFileInfo(at).isSymLink());
        EXPECT_EQ(readAll(at), QByteArray("saved"));
    }
    EXPECT_FALSE(present(file(QStringLiteral("never.flst"))));
    EXPECT_TRUE(QDir(file(QStringLiteral("folder"))).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("dangling.flst"), QStringLiteral("folder"), QStringLiteral("to-folder.flst")}));
}

// Only a file named as the program names its own goes; the user's copies beside the file stay,
// whatever they are called.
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

    RemoveOwnSaveLeftovers(mix);
    for (const auto& c : cases)
        EXPECT_EQ(!present(file(c.name)), c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(hardLink), QByteArray("kept"));
    EXPECT_EQ(readAll(file(QStringLiteral("target.txt"))), QByteArray("kept"));
    EXPECT_EQ(readAll(mix), QByteArray("list"));
}

// A name near the longest a folder takes still gets a temporary file, and two such names that
// differ only at their ends never sweep each other's.
TEST_F(OwnSaveFileTest, LongNamesSaveAndKeepTheirLeftoversApart)
{
    const QString stem = QString(240, u'\u00e9').left(120);  // 240 bytes in UTF-8
    const QString first = file(stem + QStringLiteral("one.flst"));
    const QString second = file(stem + QStringLiteral("two.flst"));
    ASSERT_GE(QFile::encodeName(QFileInfo(first).fileName()).size(), 248);
    for (const QString& f : {first, second}) {
        OwnSaveFile out(f);
        ASSERT_TRUE(out.open()) << out.errorString().toStdString();
        EXPECT_LE(QFile::encodeName(QFileInfo(out.temporaryPath()).fileName()).size(), 255);
        ASSERT_TRUE(out.write("x") && out.commit());
    }
    EXPECT_NE(OwnSavePrefix(QFileInfo(first).fileName()), OwnSavePrefix(QFileInfo(second).fileName()));
    const QString left = killedsave::leave(second, "half");
    ASSERT_FALSE(left.isEmpty());
    RemoveOwnSaveLeftovers(first);
    EXPECT_TRUE(present(left));
    RemoveOwnSaveLeftovers(second);
    EXPECT_FALSE(present(left));
}
