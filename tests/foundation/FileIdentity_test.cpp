// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

class FileIdentityTest : public testing::Test {
public:
    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray native(const QString& name) const { return QFile::encodeName(path(name)); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QTemporaryDir dir;
};

// What each change to the file at "a.wav" leaves of the two questions asked of its identity
// before the change and after it.
struct ChangeCase {
    const char* change;
    std::function<void(const FileIdentityTest&)> apply;
    bool sameFile;
    bool unchanged;
};

TEST_F(FileIdentityTest, TellsAnotherFileAtTheNameFromTheSameFileWrittenOver)
{
    const ChangeCase cases[] = {
        {"nothing", [](const FileIdentityTest&) {}, true, true},
        {"bytes appended", [](const FileIdentityTest& t) {
             QFile f(t.path("a.wav"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("more");
         },
         true, false},
        // Written at its size with the time of writing put back: the change time still moves, and
        // a time set to another value is one the identity holds too.
        {"its time of writing set", [](const FileIdentityTest& t) {
             const timespec times[2] = {{1, 0}, {1, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, t.native("a.wav").constData(), times, 0), 0);
         },
         true, false},
        {"another file renamed over it", [](const FileIdentityTest& t) {
             t.write("other.wav", "0123456789");
             ASSERT_EQ(::rename(t.native("other.wav").constData(), t.native("a.wav").constData()), 0);
         },
         false, false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.change);
        write("a.wav", "0123456789");
        const std::optional<FileIdentity> before = FileIdentity::atPath(path("a.wav"));
        ASSERT_TRUE(before);
        EXPECT_EQ(before->size, 10);
        c.apply(*this);
        const std::optional<FileIdentity> after = FileIdentity::atPath(path("a.wav"));
        ASSERT_TRUE(after);
        EXPECT_EQ(after->sameFileAs(*before), c.sameFile);
        EXPECT_EQ(*after == *before, c.unchanged);
    }
}

TEST_F(FileIdentityTest, ADescriptorKeepsItsFileWhereTheNameGoesToAnother)
{
    write("a.wav", "first");
    const int fd = ::open(native("a.wav").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<FileIdentity> opened = FileIdentity::ofDescriptor(fd);
    write("b.wav", "second");
    ASSERT_EQ(::rename(native("b.wav").constData(), native("a.wav").constData()), 0);
    const std::optional<FileIdentity> held = FileIdentity::ofDescriptor(fd);
    const std::optional<FileIdentity> named = FileIdentity::atPath(path("a.wav"));
    ::close(fd);
    ASSERT_TRUE(opened && held && named);
    // The file lost its name (its change time moves with that), yet it is the one opened.
    EXPECT_TRUE(held->sameFileAs(*opened));
    EXPECT_EQ(held->size, 5);
    EXPECT_FALSE(named->sameFileAs(*held));
    EXPECT_EQ(named->size, 6);
    EXPECT_FALSE(FileIdentity::ofDescriptor(-1));
}

TEST_F(FileIdentityTest, ALinkIsFollowedOnlyWhereAsked)
{
    write("a.wav", "0123");
    ASSERT_TRUE(QFile::link(path("a.wav"), path("link.wav")));
    ASSERT_TRUE(QFile::link(path("gone.wav"), path("nowhere.wav")));
    ASSERT_EQ(::link(native("a.wav").constData(), native("second.wav").constData()), 0);
    const std::optional<FileIdentity> file = FileIdentity::atPath(path("a.wav"));
    ASSERT_TRUE(file);
    // A second name of the file is no link: the very file, whichever way it is asked.
    const std::optional<FileIdentity> second = FileIdentity::ofNameItself(path("second.wav"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->sameFileAs(*file));

    const std::optional<FileIdentity> through = FileIdentity::atPath(path("link.wav"));
    const std::optional<FileIdentity> itself = FileIdentity::ofNameItself(path("link.wav"));
    ASSERT_TRUE(through && itself);
    EXPECT_EQ(*through, *file);
    EXPECT_FALSE(itself->sameFileAs(*file));

    // Asked through the folder it stands in, the name is the link itself too.
    const int dirFd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    const std::optional<FileIdentity> inFolder = FileIdentity::inFolder(dirFd, "link.wav");
    const std::optional<FileIdentity> missingInFolder = FileIdentity::inFolder(dirFd, "missing.wav");
    ::close(dirFd);
    ASSERT_TRUE(inFolder);
    EXPECT_TRUE(inFolder->sameFileAs(*itself));
    EXPECT_FALSE(missingInFolder);

    // A link that leads nowhere stands at its name, yet leads to no file.
    EXPECT_FALSE(FileIdentity::atPath(path("nowhere.wav")));
    EXPECT_TRUE(FileIdentity::ofNameItself(path("nowhere.wav")));
    EXPECT_FALSE(FileIdentity::atPath(path("missing.wav")));
    EXPECT_FALSE(FileIdentity::ofNameItself(path("missing.wav")));
}

TEST_F(FileIdentityTest, ANameThatCannotBeSpokenLeadsNowhere)
{
    // A kept byte of a name that is not UTF-8: no path of the file system can hold it.
    const QString unnamable = path(QStringLiteral("a")) + QChar(0xDC80);
    EXPECT_FALSE(FileIdentity::atPath(unnamable));
    EXPECT_FALSE(FileIdentity::ofNameItself(unnamable));
}

}  // namespace
