// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/WorkerRunner.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

WorkerContext::WorkerContext(const std::shared_ptr<std::atomic<bool>>& stop, Emitter emitter, int intervalMs)
    : m_stop(stop), m_emit(std::move(emitter)), m_intervalMs(intervalMs)
{
}

void WorkerContext::progress(int stage, int percent)
{
    percent = std::clamp(percent, 0, 100);
    // An exact repeat is never posted, not even a second 100.
    if (stage == m_lastStage && percent == m_lastPercent)
        return;
    const bool always = stage != m_lastStage || percent == 100;
    // With an interval of 40, 10 % at 0 ms passes, 11 % at 15 ms is dropped for good, and 12 % at
    // 45 ms passes. Before the first post the timer is invalid, so that report passes.
    if (!always && m_sinceLast.isValid() && m_sinceLast.elapsed() < m_intervalMs)
        return;
    m_lastStage = stage;
    m_lastPercent = percent;
    m_sinceLast.start();
    m_emit(stage, percent, {});
}

void WorkerContext::note(int stage, const QString& text)
{
    // An empty note is skipped because in the box an empty note marks a progress report.
    if (!text.isEmpty())
        m_emit(stage, -1, text);
}

WorkerRunnerWorker::WorkerRunnerWorker(std::shared_ptr<std::atomic<bool>> stop, int intervalMs,
                                       std::shared_ptr<WorkerProgressBox> box)
    : m_stop(std::move(stop)), m_intervalMs(intervalMs), m_box(std::move(box))
{
}

void WorkerRunnerWorker::run(const Job& job, quint64 serial)
{
    // This runs on the worker thread. Only the first report after the box was emptied emits the
    // wake signal; deliverProgress or shutdown clears wakePending again.
    auto post = [this, serial](int stage, int percent, const QString& note) {
        bool wake = false;
        {
            std::lock_guard guard(m_box->lock);
            m_box->reports.push_back({serial, stage, percent, note});
            wake = !m_box->wakePending;
            m_box->wakePending = true;
        }
        if (wake)
            emit progressPosted();
    };
    WorkerContext context(m_stop, post, m_intervalMs);
    WorkerResult result;
    try {
        // Exceptions become Failed with code -1, so finished is emitted on every path.
        result = job(context);
    } catch (const std::exception& e) {
        result = WorkerResult::failed(-1, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        result = WorkerResult::failed(-1, QStringLiteral("Unexpected failure."));
    }
    emit finished(serial, result);
}

WorkerRunner::WorkerRunner(QObject* parent, int progressIntervalMs)
    : QObject(parent),
      m_stop(std::make_shared<std::atomic<bool>>(false)),
      m_box(std::make_shared<WorkerProgressBox>()),
      m_deliveryTimer(new QTimer(this)),
      m_intervalMs(progressIntervalMs)
{
    // Registering the type lets the queued finished signal carry a WorkerResult.
    qRegisterMetaType<WorkerResult>();
    m_deliveryTimer->setSingleShot(true);
    connect(m_deliveryTimer, &QTimer::timeout, this, &WorkerRunner::deliverProgress);
}

WorkerRunner::~WorkerRunner()
{
    shutdown();
}

bool WorkerRunner::start(Job job)
{
    if (m_busy || !job)
        return false;
    // The thread and worker are made once and reused for each later job until shutdown deletes
    // them.
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("WorkerRunner"));
        m_worker = new WorkerRunnerWorker(m_stop, m_intervalMs, m_box);
        m_worker->moveToThread(m_thread);
        connect(m_worker, &WorkerRunnerWorker::progressPosted, this, &WorkerRunner::scheduleProgress,
                Qt::QueuedConnection);
        connect(m_worker, &WorkerRunnerWorker::finished, this, &WorkerRunner::onFinished, Qt::QueuedConnection);
        m_thread->start();
    }
    m_stop->store(false);
    m_busy = true;
    // Each accepted start gets a new serial, and reports or finishes carrying an older one are
    // dropped.
    const quint64 serial = ++m_serial;
    // The call runs on the worker's thread because the worker was moved there.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, job = std::move(job), serial] { worker->run(job, serial); },
        Qt::QueuedConnection);
    return true;
}

void WorkerRunner::requestStop()
{
    if (m_busy)
        m_stop->store(true);
}

void WorkerRunner::shutdown()
{
    m_stop->store(true);
    ++m_serial;  // whatever the old job had queued is stale now
    if (m_thread) {
        disconnect(m_worker, nullptr, this, nullptr);
        m_thread->quit();
        // This waits until the running job returns, which depends on the job polling the stop
        // flag.
        m_thread->wait();
        delete m_worker;
        delete m_thread;
        m_worker = nullptr;
        m_thread = nullptr;
    }
    m_deliveryTimer->stop();
    {
        std::lock_guard guard(m_box->lock);
        m_box->reports.clear();
        m_box->wakePending = false;  // its wake-up went with the disconnected worker
    }
    m_busy = false;
}

void WorkerRunner::scheduleProgress()
{
    // Reports that follow the last delivery closely wait for the rest of the interval, and
    // gather meanwhile; the job's end delivers whatever is still waiting first.
    const qint64 since = m_sinceDelivery.isValid() ? m_sinceDelivery.elapsed() : m_intervalMs;
    // The first delivery has no timer and goes at once. If the last delivery was 15 ms ago with an
    // interval of 40, the timer waits 25 ms.
    if (since >= m_intervalMs)
        deliverProgress();
    else if (!m_deliveryTimer->isActive())
        m_deliveryTimer->start(int(m_intervalMs - since));
}

void WorkerRunner::deliverProgress()
{
    m_deliveryTimer->stop();
    std::vector<WorkerProgressBox::Report> reports;
    {
        std::lock_guard guard(m_box->lock);
        // Swapping takes every report under the lock, and the signals are emitted after the lock
        // is released.
        reports.swap(m_box->reports);
        m_box->wakePending = false;
    }
    m_sinceDelivery.start();
    for (const WorkerProgressBox::Report& r : reports) {
        // A handler may shut the runner down or start the next job: check before every report.
        if (!m_busy || r.serial != m_serial)
            continue;
        if (r.note.isEmpty())
            emit progress(r.stage, r.percent);
        else
            emit note(r.stage, r.note);
    }
}

void WorkerRunner::onFinished(quint64 serial, const WorkerResult& result)
{
    // A finish from an earlier job is ignored, including one already queued before shutdown raised
    // the serial.
    if (!m_busy || serial != m_serial)
        return;
    // Waiting reports are delivered before finished so they arrive in order. The check is repeated
    // because a handler may have shut the runner down or started another job.
    deliverProgress();
    if (!m_busy || serial != m_serial)
        return;
    // The busy flag is cleared before emitting, so a finished handler can start the next job.
    m_busy = false;
    emit finished(result);
}
