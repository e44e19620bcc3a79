// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The installer step as typed on a command line: the built program, run in a home folder of
// its own.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

struct SetupRun {
    int exitCode = -1;
    QString out, err;
    QStringList written;  // every file the run left in the home folder
};

// `prepare` puts things into the home folder before the run (its path given).
SetupRun runSetup(const QStringList& args, const std::function<void(const QString&)>& prepare = {})
{
    QTemporaryDir home;
    if (prepare)
        prepare(home.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QM_SETUP_PATH), args);
    SetupRun r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r.written << it.next();
    return r;
}

TEST(QuillmereSetup, HelpAndUnknownWordsInstallNothing)
{
    // Without a word it installs: the home folder is where a wrong word would have written.
    const SetupRun install = runSetup({});
    EXPECT_EQ(install.exitCode, 0) << install.err.toStdString();
    EXPECT_FALSE(install.written.isEmpty());

    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        const SetupRun r = runSetup({QLatin1String(word)});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: quillmere-setup"))) << r.out.toStdString();
        EXPECT_EQ(r.written, QStringList());
    }
    for (const QStringList& words : {QStringList{"--hlep"}, QStringList{"install"}, QStringList{"-x", "--help"},
                                     QStringList{"--prefix=/tmp/x"}}) {
        SCOPED_TRACE(words.join(QLatin1Char(' ')).toStdString());
        const SetupRun r = runSetup(words);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.exitCode, -1) << "did not finish";
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: quillmere-setup"))) << r.err.toStdString();
        EXPECT_EQ(r.written, QStringList());
    }
}

// Settings that cannot be written are told in one line each, with the file and the reason; the
// program folder is still filled. An empty settings file is set aside and written anew.
TEST(QuillmereSetup, SettingsThatCannotBeWrittenAreToldOnceWithTheReason)
{
    const struct {
        const char* what;
        std::function<void(const QString& settings)> make;
        const char* reason;
    } cases[] = {
        {"a link that leads nowhere",
         [](const QString& settings) { ASSERT_TRUE(QFile::link(settings + QStringLiteral("/gone.reg"), settings + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"))); },
         "is a symbolic link that leads nowhere"},
        {"a named pipe",
         [](const QString& settings) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(settings + QStringLiteral("/HKEY_LOCAL_MACHINE.reg")).constData(), 0600), 0);
         },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SetupRun r = runSetup({}, [&](const QString& home) {
            const QString settings = home + QStringLiteral("/config/Quillmere");
            ASSERT_TRUE(QDir().mkpath(settings));
            c.make(settings);
        });
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        // The toolkit's own notes (a runtime folder it had to choose) aside.
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^Cannot ")));
        ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("HKEY_LOCAL_MACHINE.reg"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.reason))) << lines[0].toStdString();
        // The program folder is filled all the same.
        EXPECT_TRUE(r.written.join(QLatin1Char(' ')).contains(QStringLiteral("notify.wav")));
    }

    QString copy;
    const SetupRun empty = runSetup({}, [&](const QString& home) {
        const QString settings = home + QStringLiteral("/config/Quillmere");
        ASSERT_TRUE(QDir().mkpath(settings));
        QFile f(settings + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    });
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_TRUE(empty.out.contains(QStringLiteral("HKEY_LOCAL_MACHINE.reg was damaged and was set aside as "))) << empty.out.toStdString();
    bool copied = false;
    for (const QString& f : empty.written)
        copied = copied || f.contains(QStringLiteral("HKEY_LOCAL_MACHINE.reg.damaged-"));
    EXPECT_TRUE(copied) << empty.written.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
