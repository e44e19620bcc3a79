// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/BurnRun.h"
#include "components/cAudioBurner.h"
#include "components/cd/Burning.h"
#include "components/cd/Disc.h"
#include "components/cd/TrackReader.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>

namespace {

// Tracks are checked when added and kept as paths. Burn hands a copy of them to BurnRun's worker,
// whose reports are posted back as this component's signals. BurnMode decides whether Burn returns
// at once or waits in a local event loop until the burn's end is reported.
class AudioBurner final : public cAudioBurner {
public:
    AudioBurner() : m_run(this) { cd::InstallTrackReader(); }
    ~AudioBurner() override
    {
        // Silencing first stops further reports from reaching this object. Ending the wait then
        // lets a Burn that is still waiting return.
        m_run.silence();
        stopWaiting();
    }

    long DriveCount() const override { return long(cd::ListWriters().size()); }
    QString DriveName(long index) const override
    {
        const QList<cd::Drive> writers = cd::ListWriters();
        // Writers are counted from one: index 1 is the first listed writer, and 0 or an index past
        // the count gives an empty name. The writer list is read again on every call.
        return index >= 1 && index <= writers.size() ? writers.at(int(index - 1)).name : QString();
    }
    long SpeedCount(const QString& letter) override
    {
        // The speeds are kept for WriteSpeed, so SpeedCount must be called for a drive before its
        // speeds are read. An unknown letter leaves the list empty and returns 0.
        m_speeds.clear();
        cd::Drive d;
        if (cd::FindWriter(letter, &d))
            m_speeds = cd::QueryDisc(d, cd::BurnKind::Audio).writeSpeeds;
        return long(m_speeds.size());
    }
    // Like DriveName this counts from one, and an index out of range gives a speed of 0.
    long WriteSpeed(long index) const override { return index >= 1 && index <= m_speeds.size() ? m_speeds.at(int(index - 1)) : 0; }
    long DiscSize(const QString& letter) const override
    {
        // The blank sectors times the bytes per data sector, whole mebibytes only, with the
        // remainder dropped.
        return long(facts(letter).blankSectors * cd::kDataSectorBytes / (1024 * 1024));
    }
    long DiscCapacity(const QString& letter) const override
    {
        return long(facts(letter).blankSectors * cd::kDataSectorBytes);
    }
    QString DiscState(const QString& letter) const override
    {
        cd::Drive d;
        if (!cd::FindWriter(letter, &d))
            return QStringLiteral("No such drive.");
        return cd::QueryDisc(d, cd::BurnKind::Audio).state;
    }
    QString DriveProblem(const QString& letter) const override
    {
        // The burn's own check of its writer: whatever it would refuse that no other disc helps.
        cd::Drive d;
        if (!cd::FindWriter(letter, &d))
            return {};
        const cd::WriterCheck check = cd::CheckWriter(d, cd::BurnKind::Audio);
        // An unknown letter reports no problem. A refusal that another disc would cure is also
        // left out, since DiscState covers the disc itself.
        return check.anotherDiscHelps ? QString() : check.text;
    }
    bool TakesAudio(const QString& letter) const override
    {
        cd::Drive d;
        // Only a writer of the DataImage kind refuses audio, and an unknown letter counts as
        // taking it.
        return !cd::FindWriter(letter, &d) || d.kind != cd::Drive::DataImage;
    }
    void OpenTray(const QString& letter) override
    {
        cd::Drive d;
        // The tray is never moved while a burn runs.
        if (cd::FindWriter(letter, &d) && !m_run.busy())
            cd::OpenTray(d);
    }
    void CloseTray(const QString& letter) override
    {
        cd::Drive d;
        if (cd::FindWriter(letter, &d) && !m_run.busy())
            cd::CloseTray(d);
    }
    QString DriveRootFolder(const QString& letter) const override
    {
        cd::Drive d;
        return cd::FindWriter(letter, &d) ? cd::DriveRootFolder(d) : QString();
    }

    bool AddTrack(const QString& path) override
    {
        m_addError.clear();
        // A negative sector count marks a file that cannot be burnt, and its reason stays for
        // AddTrackError. The same path may be added more than once.
        if (cd::AudioTrackSectors(path, &m_addError) < 0)
            return false;
        m_addError.clear();
        m_tracks << path;
        return true;
    }
    QString AddTrackError() const override { return m_addError; }
    long TrackCount() const override { return long(m_tracks.size()); }
    void ClearTracks() override { m_tracks.clear(); }
    bool BurnMode() const override { return m_returnAtOnce; }
    void BurnMode(bool returnAtOnce) override { m_returnAtOnce = returnAtOnce; }

    long Burn(QString& letter, long speedKbs) override
    {
        // The burn works on its own copy: ClearTracks right after Burn returns never touches it.
        const QStringList tracks = m_tracks;
        cd::Drive drive;
        long refusal = 0;
        QString why;
        // The checks run in a fixed order: a running burn, then the writer, then the tracks. Only
        // the first refusal found is reported.
        if (m_run.busy())
            refusal = cd::errBusy, why = QStringLiteral("A burn is running already.");
        else if (letter.trimmed().isEmpty() || !cd::FindWriter(letter, &drive))
            refusal = cd::errNoWriter, why = QStringLiteral("No CD writer is chosen.");
        else if (tracks.isEmpty())
            refusal = cd::errNothingToBurn, why = QStringLiteral("There are no tracks to burn.");
        if (refusal) {
            // The refusal is still signalled, from the event loop, after Burn has returned or its
            // wait has begun. The stopWaiting call ends that wait, and Burn then returns the
            // refusal code in either mode.
            m_run.answerLater([this, refusal, why] {
                stopWaiting();
                Q_EMIT Error(refusal, why);
            });
            return waitIfAsked(refusal);
        }

        // The result stays -1 until the worker reports Written or Failed.
        m_result = -1;
        const int speed = int(speedKbs);
        // The reports run on the GUI thread only while this component still listens (BurnRun).
        AudioBurner* self = this;
        m_run.start(
            [drive, tracks, speed, self](const std::atomic<bool>& stop, const std::function<void(std::function<void()>)>& post) {
                cd::BurnCallbacks cb;
                cb.cachingTrack = [&](int) { post([self] { Q_EMIT self->CachingTrack(); }); };
                cb.writingTrack = [&](int) { post([self] { Q_EMIT self->WritingTrack(); }); };
                cb.trackProgress = [&](int p, int t) { post([self, p, t] { Q_EMIT self->Progress(p, t); }); };
                cb.totalProgress = [&](int p) { post([self, p] { Q_EMIT self->StepProgress(p, 0); }); };
                cb.closingTrack = [&](int t) { post([self, t] { Q_EMIT self->ClosingTrack(t); }); };
                cb.closingSession = [&] { post([self] { Q_EMIT self->ClosingSession(); }); };
                return cd::BurnAudio(drive, tracks, speed, cb, stop);
            },
            [this](const cd::BurnResult& r) {
                stopWaiting();
                if (r.outcome == cd::BurnResult::Written) {
                    m_result = 0;
                    Q_EMIT Finished();
                } else if (r.outcome == cd::BurnResult::Failed) {
                    m_result = r.code;
                    Q_EMIT Error(r.code, r.text);
                }
            });
        // In return-at-once mode this gives 0 straight away. Otherwise it gives the result
        // reported when the burn ended.
        return waitIfAsked(0);
    }

    void Abort() override
    {
        // Once the run is silenced no finish report arrives, so a waiting Burn returns -1 unless a
        // result came before.
        m_run.silence();
        stopWaiting();
    }
    void Shutdown() override { Abort(); }

private:
    cd::DiscFacts facts(const QString& letter) const
    {
        cd::Drive d;
        // An unknown letter gives default facts, so DiscSize and DiscCapacity then compute from a
        // default blank sector count.
        return cd::FindWriter(letter, &d) ? cd::QueryDisc(d, cd::BurnKind::Audio) : cd::DiscFacts{};
    }

    // With BurnMode False the call returns once the burn has ended; its events are delivered
    // meanwhile by a local event loop.
    long waitIfAsked(long immediate)
    {
        if (m_returnAtOnce)
            return immediate;
        QEventLoop loop;
        m_loop = &loop;
        const QPointer<AudioBurner> self(this);
        // The loop runs until stopWaiting quits it, which happens from the finish handler, a
        // refusal, Abort or the destructor.
        loop.exec();
        // When the component was destroyed during the loop, nothing of it is touched again and -1
        // is returned.
        if (!self)
            return -1;
        m_loop = nullptr;
        // A refusal code passed in wins over m_result.
        return immediate ? immediate : m_result;
    }
    void stopWaiting()
    {
        // This does nothing when Burn is not waiting.
        if (m_loop)
            m_loop->quit();
    }

    components::BurnRun m_run;
    QStringList m_tracks;
    QString m_addError;  // why the last AddTrack failed
    QList<int> m_speeds;
    bool m_returnAtOnce = true;
    // 0 after a burn was written, the failure code after one failed, and -1 before any result.
    long m_result = -1;
    // Not null only while waitIfAsked runs its loop.
    QEventLoop* m_loop = nullptr;
};

}  // namespace

std::unique_ptr<cAudioBurner> CreateAudioBurner() { return std::make_unique<AudioBurner>(); }
