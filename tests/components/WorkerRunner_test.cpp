// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/WorkerRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(WorkerRunner, RunsOffTheCallerThreadAndReportsOnIt)
{
    WorkerRunner runner;
    QThread* jobThread = nullptr;
    QList<QThread*> reportThreads;
    // Each lambda records the thread it runs on, so the checks after the wait can show that every
    // report, progress as well as finished, reaches the caller's thread.
    QObject::connect(&runner, &WorkerRunner::progress, [&](int, int) { reportThreads << QThread::currentThread(); });
    QObject::connect(&runner, &WorkerRunner::finished,
                     [&](const WorkerResult&) { reportThreads << QThread::currentThread(); });
    // QSignalSpy::wait spins an event loop. That loop is what delivers reports posted from the job
    // thread, so nothing arrives before the wait starts.
    QSignalSpy finished(&runner, &WorkerRunner::finished);

    ASSERT_TRUE(runner.start([&](WorkerContext& context) {
        jobThread = QThread::currentThread();
        context.progress(1, 50);
        return WorkerResult::done();
    }));
    // Nothing is reported from inside start(), whatever the job does.
    EXPECT_EQ(finished.count(), 0);
    // While a job is in flight the runner refuses a second start by returning false; it does not
    // queue the job.
    EXPECT_TRUE(runner.isBusy());
    EXPECT_FALSE(runner.start([](WorkerContext&) { return WorkerResult::done(); }));

    ASSERT_TRUE(finished.wait(5000));
    EXPECT_NE(jobThread, QThread::currentThread());
    // There are exactly two reports: the single progress call, which is a stage's first report and
    // so is not dropped, and the finished signal.
    ASSERT_EQ(reportThreads.size(), 2);
    for (QThread* t : reportThreads)
        EXPECT_EQ(t, QThread::currentThread());
    // The result travels inside the signal's QVariant, so WorkerResult has to be a registered
    // metatype for value<WorkerResult>() to give it back.
    EXPECT_EQ(finished.at(0).at(0).value<WorkerResult>().outcome, WorkerResult::Done);
    EXPECT_FALSE(runner.isBusy());

    // The finished handler may start the next job at once (row-by-row windows do).
    QSignalSpy again(&runner, &WorkerRunner::finished);
    // isBusy() was already false when finished arrived, so start succeeds right after the wait. A
    // failed result carries its code and text through to the signal.
    ASSERT_TRUE(runner.start([](WorkerContext&) { return WorkerResult::failed(7, QStringLiteral("bad")); }));
    ASSERT_TRUE(again.wait(5000));
    const auto result = again.at(0).at(0).value<WorkerResult>();
    EXPECT_EQ(result.outcome, WorkerResult::Failed);
    EXPECT_EQ(result.code, 7);
    EXPECT_EQ(result.text, QStringLiteral("bad"));
}

TEST(WorkerRunner, StopRequestEndsAPollingJobQuickly)
{
    WorkerRunner runner;
    QSignalSpy finished(&runner, &WorkerRunner::finished);
    // The flag is atomic because the job thread writes it while the test thread polls it.
    std::atomic<bool> started{false};
    ASSERT_TRUE(runner.start([&](WorkerContext& context) {
        started = true;
        while (!context.stopRequested())
            QThread::usleep(200);
        return WorkerResult::aborted();
    }));
    QElapsedTimer waited;
    waited.start();
    // The stop is requested only once the loop is running, so the timing measures how fast a
    // polling job sees it. The wait is capped at 5 s so a job that never starts cannot hang the
    // test.
    while (!started && waited.elapsed() < 5000)
        QThread::msleep(1);
    QElapsedTimer timer;
    timer.start();
    runner.requestStop();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_LT(timer.elapsed(), 1000);  // a loaded machine may be slow to switch; a missed stop waits the whole 5 s
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<WorkerResult>().outcome, WorkerResult::Aborted);

    // A fresh start is not stopped by the earlier request.
    QSignalSpy next(&runner, &WorkerRunner::finished);
    // The job checks stopRequested() once at entry, and Done proves start() cleared the flag left
    // set by the earlier requestStop().
    ASSERT_TRUE(runner.start([](WorkerContext& context) {
        return context.stopRequested() ? WorkerResult::aborted() : WorkerResult::done();
    }));
    ASSERT_TRUE(next.wait(5000));
    EXPECT_EQ(next.at(0).at(0).value<WorkerResult>().outcome, WorkerResult::Done);
}

TEST(WorkerRunner, ProgressIsRateLimitedButEveryStageBeginsAndEnds)
{
    // The second argument of 1000 sets how long progress is held back. It is long enough that all
    // 300 calls below fall inside one interval.
    WorkerRunner runner(nullptr, 1000);
    QList<QPair<int, int>> reports;
    QObject::connect(&runner, &WorkerRunner::progress, [&](int stage, int percent) { reports.append({stage, percent}); });
    QSignalSpy finished(&runner, &WorkerRunner::finished);
    ASSERT_TRUE(runner.start([](WorkerContext& context) {
        for (int stage = 1; stage <= 3; ++stage)
            for (int percent = 1; percent <= 100; ++percent)
                context.progress(stage, percent);
        return WorkerResult::done();
    }));
    ASSERT_TRUE(finished.wait(5000));
    // Each stage keeps only its first report (percent 1) and its last (percent 100); the 98
    // between are dropped. A new stage is always reported, even inside the interval.
    const QList<QPair<int, int>> expected{{1, 1}, {1, 100}, {2, 1}, {2, 100}, {3, 1}, {3, 100}};
    EXPECT_EQ(reports, expected);
}

TEST(WorkerRunner, NotesAreNeverHeldBackAndComeInOrderWithTheProgressAroundThem)
{
    WorkerRunner runner(nullptr, 1000);
    QStringList heard;
    QObject::connect(&runner, &WorkerRunner::progress,
                     [&](int stage, int percent) { heard << QStringLiteral("%1:%2%").arg(stage).arg(percent); });
    QObject::connect(&runner, &WorkerRunner::note,
                     [&](int stage, const QString& text) { heard << QStringLiteral("%1:%2").arg(stage).arg(text); });
    QSignalSpy finished(&runner, &WorkerRunner::finished);
    ASSERT_TRUE(runner.start([](WorkerContext& context) {
        // 1:10 passes as the stage's first report and 1:20 is dropped. The notes go out at once,
        // in call order, without pulling 1:20 forward, and 1:100 closes the stage.
        context.progress(1, 10);
        // Inside the interval that holds progress back.
        context.progress(1, 20);
        context.note(1, QStringLiteral("one"));
        context.note(1, QStringLiteral("two"));
        context.progress(1, 100);
        context.note(2, QStringLiteral("three"));
        return WorkerResult::done();
    }));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("1:10%"), QStringLiteral("1:one"), QStringLiteral("1:two"),
                                  QStringLiteral("1:100%"), QStringLiteral("2:three")}));
}

TEST(WorkerRunner, ReportsComeInBatchesYetAllInOrderAndWhileTheJobRuns)
{
    // A short interval of 40. Even so, every report here is a stage beginning or ending, so none
    // may be dropped.
    WorkerRunner runner(nullptr, 40);
    QList<QPair<int, int>> reports;
    std::atomic<bool> seenWhileRunning{false};
    QObject::connect(&runner, &WorkerRunner::progress, [&](int stage, int percent) {
        reports.append({stage, percent});
        if (stage == 5001)
            seenWhileRunning = true;
    });
    QSignalSpy finished(&runner, &WorkerRunner::finished);
    ASSERT_TRUE(runner.start([&](WorkerContext& context) {
        // A burst like a join of many short files: a stage begins and ends per file.
        for (int stage = 1; stage <= 5000; ++stage) {
            context.progress(stage, 0);
            context.progress(stage, 100);
        }
        // A report followed by a long silence still reaches the owner while the job runs.
        context.progress(5001, 50);
        QElapsedTimer waited;
        waited.start();
        // The job stays alive until the owner has seen stage 5001. This proves a lone report is
        // delivered while the job runs and not only when it finishes. The 5 s cap keeps a lost
        // report from hanging the job.
        while (!seenWhileRunning && waited.elapsed() < 5000)
            QThread::msleep(1);
        return WorkerResult::done();
    }));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(seenWhileRunning);
    // 5000 stages times two reports, plus the single 5001 report, gives 10001 entries. They are
    // checked in the exact order the job made them.
    ASSERT_EQ(reports.size(), 10001);
    for (int stage = 1; stage <= 5000; ++stage) {
        ASSERT_EQ(reports.at(2 * (stage - 1)), qMakePair(stage, 0));
        ASSERT_EQ(reports.at(2 * (stage - 1) + 1), qMakePair(stage, 100));
    }
    EXPECT_EQ(reports.last(), qMakePair(5001, 50));
}

TEST(WorkerRunner, AThrowingJobFinishesAsFailed)
{
    WorkerRunner runner;
    QSignalSpy finished(&runner, &WorkerRunner::finished);
    // The explicit return type is needed because a lambda whose only statement is a throw would
    // otherwise be deduced as returning void.
    ASSERT_TRUE(runner.start([](WorkerContext&) -> WorkerResult { throw std::runtime_error("boom"); }));
    ASSERT_TRUE(finished.wait(5000));
    const auto result = finished.at(0).at(0).value<WorkerResult>();
    EXPECT_EQ(result.outcome, WorkerResult::Failed);
    // The failure text is the exception's what() string.
    EXPECT_EQ(result.text, QStringLiteral("boom"));
}

TEST(WorkerRunner, ShutdownStopsTheJobWaitsAndDeliversNothingMore)
{
    std::atomic<bool> started{false}, ended{false};
    auto runner = std::make_unique<WorkerRunner>();
    QSignalSpy finished(runner.get(), &WorkerRunner::finished);
    QSignalSpy progress(runner.get(), &WorkerRunner::progress);
    ASSERT_TRUE(runner->start([&](WorkerContext& context) {
        started = true;
        while (!context.stopRequested()) {
            context.progress(1, 10);
            QThread::usleep(100);
        }
        ended = true;
        return WorkerResult::aborted();
    }));
    // The test waits for the job to start so that shutdown meets a running polling loop rather
    // than a job that has not begun.
    while (!started)
        QThread::msleep(1);
    // shutdown() blocks until the job has returned, so ended is already true afterwards.
    // processEvents() then flushes anything that was posted, showing that no progress or finished
    // report from the stopped job is delivered.
    runner->shutdown();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(runner->isBusy());
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(progress.count(), 0);

    // A released runner can be used again, on a new thread, and reports only the new job.
    ASSERT_TRUE(runner->start([](WorkerContext&) { return WorkerResult::failed(3, QStringLiteral("new")); }));
    ASSERT_TRUE(finished.wait(5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<WorkerResult>().code, 3);
    EXPECT_EQ(progress.count(), 0);
}

}  // namespace
