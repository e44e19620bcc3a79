// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The scratch folder of a fuzz target's process goes however the process ends: also where no
// exit handler runs, as when the fuzzer ends the process with _Exit after a leak, a timeout or
// an allocation past its limit, or a signal nobody catches ends it.

#include "fuzz/FuzzFile.h"
#include "tests/support/Printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// The scratch folders left in a temporary folder once their watchers had time to act, waiting
// up to ten seconds. (The toolkit of the child leaves folders of its own beside them.)
QStringList scratchLeftAfterAWhile(const QString& folder)
{
    QElapsedTimer clock;
    clock.start();
    QStringList left;
    do {
        left = QDir(folder).entryList({QStringLiteral("qm-fuzz-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
        if (left.isEmpty())
            break;
        QThread::msleep(20);
    } while (clock.elapsed() < 10000);
    return left;
}

// Each case ends a child of this test (gtest runs the test again there), whose temporary folder
// is one this process made and looks into afterwards.
TEST(FuzzScratchFolder, GoesHoweverTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool child = qEnvironmentVariableIsSet("QM_SCRATCH_TEST_CHILD");
    struct Case {
        const char* how;
        void (*end)();
        std::function<bool(int)> ended;
    };
    const Case cases[] = {
        {"exit, as a run or a replay ends", [] { std::exit(0); }, testing::ExitedWithCode(0)},
        {"_Exit, as the fuzzer ends on a leak, a timeout or too large an allocation", [] { std::_Exit(70); },
         testing::ExitedWithCode(70)},
        {"a signal nobody catches", [] { std::raise(SIGKILL); }, testing::KilledBySignal(SIGKILL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::optional<QTemporaryDir> temporary;
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        if (!child) {
            temporary.emplace();
            ASSERT_TRUE(temporary->isValid());
            qputenv("TMPDIR", QFile::encodeName(temporary->path()));
            qputenv("QM_SCRATCH_TEST_CHILD", "1");
        }
        EXPECT_EXIT(
            {
                const QString input = fuzz::scratchFile(QStringLiteral("input.wav"));
                fuzz::writeFile(input, "RIFF");
                std::fprintf(stderr, "wrote %s\n", QFile::encodeName(input).constData());
                c.end();
            },
            c.ended, "wrote .*/qm-fuzz-[0-9]+/input.wav");
        if (child)
            continue;
        qunsetenv("QM_SCRATCH_TEST_CHILD");
        if (tmpBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpBefore);
        EXPECT_EQ(scratchLeftAfterAWhile(temporary->path()), QStringList());
    }
}

}  // namespace
