// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/BurnRun.h"
#include "components/cAudioDataBurner.h"
#include "components/cBurner.h"
#include "components/cd/Burning.h"
#include "components/cd/Disc.h"
#include "foundation/ControlCharacters.h"
#include "platform/NameLead.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

using Post = std::function<void(std::function<void()>)>;

// Why the path is no file a disc can hold: "" for a readable regular file (or a link to one),
// else a sentence naming it. A pipe or a device would never end, or block the burn.
QString whyNoFile(const QString& path)
{
    const QString named = QStringLiteral("Couldn't add the file ") + WriteOutControlCharacters(path) + QStringLiteral(": ");
    const QByteArray local = QFile::encodeName(path);
    const platform::NameLead lead = platform::LeadOf(path);
    if (!lead.present)
        return named + QStringLiteral("it does not exist.");
    if (!lead.leads)
        return named + (lead.error == ELOOP ? QStringLiteral("it is a symbolic link that leads round in a loop.")
                                            : QStringLiteral("it is a symbolic link to '%1', which does not exist.").arg(WriteOutControlCharacters(lead.target)));
    const struct stat& st = lead.led;
    const QString is = lead.link ? QStringLiteral("it is a symbolic link to ") : QStringLiteral("it is ");
    if (S_ISDIR(st.st_mode))
        return named + is + QStringLiteral("a folder.");
    if (S_ISFIFO(st.st_mode))
        return named + is + QStringLiteral("a named pipe (FIFO), whose data never ends in a file.");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return named + is + QStringLiteral("a device, not a file.");
    if (S_ISSOCK(st.st_mode))
        return named + is + QStringLiteral("a socket.");
    if (!S_ISREG(st.st_mode))
        return named + is + QStringLiteral("not a regular file.");
    // access checks read permission on the path as given, and strerror reads the errno that access
    // just set, so the sentence names the real cause, such as a missing permission.
    if (::access(local.constData(), R_OK) != 0)
        return named + QStringLiteral("it cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
    // An empty string means the file is accepted; DiscFiles::add treats any other text as the
    // refusal.
    return {};
}

// The files of a burn, all at the disc's root, where a folder holds one file of a name: the same
// file given again is burned once; another file of a name already given takes the earlier one's
// place (as a copy into one folder would), which the burn's log says.
class DiscFiles {
public:
    bool add(const QString& path)
    {
        // m_error is set on every call, so a successful add clears the error of an earlier failed
        // one; error() only ever describes the last call.
        m_error = whyNoFile(path);
        if (!m_error.isEmpty())
            return false;
        const QFileInfo fi(path);
        // The absolute path is what is stored and compared, so the same file given once relatively
        // and once absolutely counts as one entry.
        const QString file = fi.absoluteFilePath();
        const QString name = fi.fileName();
        // Entries are matched by file name alone, compared case-sensitively. Example: /a/x.wav
        // then /b/x.wav keeps only /b/x.wav and logs a notice; /a/x.wav given twice keeps one
        // entry and logs nothing.
        for (int i = 0; i < m_files.size(); ++i) {
            if (QFileInfo(m_files.at(i)).fileName() != name)
                continue;
            // No notice is logged when the two paths are equal or platform::LeadToOnePath holds
            // for them; the entry is still overwritten below.
            if (m_files.at(i) != file && !platform::LeadToOnePath(m_files.at(i), file))
                m_notices << QStringLiteral("Two files are named '%1': the disc holds the later one, %2, in place of %3.")
                                 .arg(name, file, m_files.at(i));
            // The later path takes the earlier one's slot, so the file keeps the position of its
            // first add.
            m_files[i] = file;
            return true;
        }
        m_files << file;
        return true;
    }
    QStringList files() const { return m_files; }
    // What the log is told before the burn starts.
    QStringList notices() const { return m_notices; }
    // Why the last add failed, naming the file; "" after one that succeeded.
    const QString& error() const { return m_error; }
    // m_error is left as it is, so AddFileError still reports the last add after a clear.
    void clear()
    {
        m_files.clear();
        m_notices.clear();
    }

private:
    QStringList m_files, m_notices;
    QString m_error;
};

// The first engine: CDs only, the drive chosen by letter.
class AudioDataBurner final : public cAudioDataBurner {
public:
    AudioDataBurner() : m_run(this) {}
    ~AudioDataBurner() override { m_run.silence(); }

    // The writers are listed afresh on each call, so the count and the names can change between
    // calls.
    long DriveCount() const override { return long(cd::ListWriters().size()); }
    QString DriveName(long index) const override
    {
        const QList<cd::Drive> writers = cd::ListWriters();
        // Indices here count from 1; 0 or anything past the count gives an empty name.
        return index >= 1 && index <= writers.size() ? writers.at(int(index - 1)).name : QString();
    }
    long SpeedCount(const QString& letter) override
    {
        // The speeds are cached for WriteSpeed, which reads only this cache. SpeedCount must
        // therefore run for the chosen drive first; until it has, WriteSpeed returns 0.
        m_speeds = facts(letter).writeSpeeds;
        return long(m_speeds.size());
    }
    long WriteSpeed(long index) const override { return index >= 1 && index <= m_speeds.size() ? m_speeds.at(int(index - 1)) : 0; }
    // facts queries the disc again on each call; an unknown letter yields default-constructed
    // DiscFacts.
    bool IsDriveReady(const QString& letter) const override { return facts(letter).present; }
    bool IsDiscEmpty(const QString& letter) const override { return facts(letter).blank; }
    QString DriveProblem(const QString& letter) const override
    {
        // The burn's own check of its writer: whatever it would refuse that no other disc helps.
        cd::Drive d;
        // An unknown letter reports no problem here; BurnDisc refuses it with errNoWriter.
        if (!cd::FindWriter(letter, &d))
            return {};
        const cd::WriterCheck check = cd::CheckWriter(d, cd::BurnKind::CdData);
        // Only refusals that no other disc would cure are shown; the rest are left to the disc
        // checks.
        return check.anotherDiscHelps ? QString() : check.text;
    }
    void OpenTray(const QString& letter) override
    {
        cd::Drive d;
        // While a burn runs, tray requests are ignored without any answer.
        if (cd::FindWriter(letter, &d) && !m_run.busy())
            cd::OpenTray(d);
    }
    void CloseTray(const QString& letter) override
    {
        cd::Drive d;
        if (cd::FindWriter(letter, &d) && !m_run.busy())
            cd::CloseTray(d);
    }

    bool AddFile(const QString& path) override { return m_files.add(path); }
    QString AddFileError() const override { return m_files.error(); }
    void VolumeName(const QString& name) override { m_volume = name; }
    void FileSystemName(const QString& name) override { m_fileSystem = name; }
    void ApplicationName(const QString& name) override { m_application = name; }
    void PublisherName(const QString& name) override { m_publisher = name; }
    void BurnOption(bool keepOpen) override { m_keepOpen = keepOpen; }

    // The files and notices are taken and the list is emptied before the checks below, so even a
    // refused burn needs its files added again.
    void BurnDisc(const QString& letter, long speedKbs) override
    {
        cd::DataImageSpec spec;
        spec.files = m_files.files();
        const QStringList replaced = m_files.notices();
        m_files.clear();
        spec.volumeName = m_volume;
        spec.applicationId = m_application;
        spec.publisherId = m_publisher;
        // "CDFS" is ISO 9660 with Joliet names; a plain ISO 9660 disc is asked for by that name.
        spec.joliet = m_fileSystem.compare(QStringLiteral("ISO9660"), Qt::CaseInsensitive) != 0;
        spec.closeDisc = !m_keepOpen;
        spec.cdOnly = true;
        spec.speedKbs = int(speedKbs);

        cd::Drive drive;
        long refusal = 0;
        QString why;
        // Busy is checked before the drive, so a second call during a burn is refused as busy even
        // for a bad letter.
        if (m_run.busy())
            refusal = cd::errBusy, why = QStringLiteral("A burn is running already.");
        else if (!cd::FindWriter(letter, &drive))
            refusal = cd::errNoWriter, why = QStringLiteral("No CD writer is chosen.");
        if (refusal) {
            // The refusal is emitted later through the run, not inside this call, so a caller
            // connecting after BurnDisc returns still hears it.
            m_run.answerLater([this, refusal, why] { Q_EMIT BurnError(refusal, why); });
            return;
        }
        AudioDataBurner* self = this;
        m_run.start(
            [drive, spec, replaced, self](const std::atomic<bool>& stop, const Post& post) {
                // The replacement notices are posted before the burn starts, so they come first in
                // the log.
                for (const QString& text : replaced)
                    post([self, text] { Q_EMIT self->Notice(text); });
                cd::BurnCallbacks cb;
                cb.starting = [&] { post([self] { Q_EMIT self->BurnStarting(); }); };
                cb.totalProgress = [&](int p) { post([self, p] { Q_EMIT self->Progress(p); }); };
                cb.closingSession = [&] { post([self] { Q_EMIT self->ClosingSession(); }); };
                cb.notice = [&](const QString& text) { post([self, text] { Q_EMIT self->Notice(text); }); };
                return cd::BurnData(drive, spec, cb, stop);
            },
            [this](const cd::BurnResult& r) {
                // Every outcome other than Written is an error: a zero code becomes
                // errCannotWrite, and an empty text becomes the stopped sentence.
                if (r.outcome == cd::BurnResult::Written)
                    Q_EMIT Finished();
                else
                    Q_EMIT BurnError(r.code ? r.code : cd::errCannotWrite,
                                     r.text.isEmpty() ? QStringLiteral("The burn was stopped.") : r.text);
            });
    }
    void Shutdown() override { m_run.silence(); }

private:
    cd::DiscFacts facts(const QString& letter) const
    {
        cd::Drive d;
        return cd::FindWriter(letter, &d) ? cd::QueryDisc(d, cd::BurnKind::CdData) : cd::DiscFacts{};
    }

    components::BurnRun m_run;
    QList<int> m_speeds;
    DiscFiles m_files;
    QString m_volume, m_fileSystem = QStringLiteral("CDFS"), m_application, m_publisher;
    bool m_keepOpen = false;
};

// The second engine: CDs and DVDs, the device chosen by its place in the sorted list.
class Burner final : public cBurner {
public:
    Burner() : m_run(this) {}
    ~Burner() override { m_run.silence(); }

    long DeviceCount() const override { return long(devices().size()); }
    // Unlike the first engine, indices count from 0 into the sorted list, and the "path" returned
    // is the drive's letter.
    QString DevicePath(long index) const override
    {
        const QList<cd::Drive> d = devices();
        return index >= 0 && index < d.size() ? d.at(int(index)).letter : QString();
    }
    QString DeviceName(long index) const override
    {
        const QList<cd::Drive> d = devices();
        return index >= 0 && index < d.size() ? modelOf(d.at(int(index))) : QString();
    }
    // Files, notices and the file-system choices return to ISO 9660 and Joliet without UDF;
    // BurnDisc never clears the list, so only this call starts a new image.
    void NewImage() override
    {
        m_files.clear();
        m_iso = m_joliet = true;
        m_udf = false;
        m_volume.clear();
    }
    QString DeviceProblem(long deviceIndex) const override
    {
        const QList<cd::Drive> list = devices();
        // The whole check text is returned, whether or not another disc would help, unlike
        // DriveProblem in the first engine.
        return deviceIndex >= 0 && deviceIndex < list.size() ? cd::CheckWriter(list.at(int(deviceIndex)), cd::BurnKind::Data).text : QString();
    }
    void UseISO(bool on) override { m_iso = on; }
    void UseJoliet(bool on) override { m_joliet = on; }
    void UseUDF(bool on) override { m_udf = on; }
    void VolumeName(const QString& name) override { m_volume = name; }
    bool AddFile(const QString& path) override { return m_files.add(path); }
    QString AddFileError() const override { return m_files.error(); }

    void BurnDisc(long deviceIndex) override
    {
        const QList<cd::Drive> list = devices();
        QString why;
        long code = 0;
        // The checks run in this order and the first failure wins. Example: with no files and an
        // index of -1, the code is errNoWriter.
        if (m_run.busy())
            code = cd::errBusy, why = QStringLiteral("A burn is running already.");
        else if (!LibraryStarts())
            code = cd::errCannotWrite, why = QStringLiteral("The disc-mastering libraries cannot be started.");
        else if (deviceIndex < 0 || deviceIndex >= list.size())
            code = cd::errNoWriter, why = QStringLiteral("No recorder device is chosen.");
        else if (m_files.files().isEmpty())
            code = cd::errNothingToBurn, why = QStringLiteral("There are no files to burn.");
        if (code) {
            // This engine's error code travels as decimal text.
            m_run.answerLater([this, code, why] { Q_EMIT BurnerError(QString::number(code), why); });
            return;
        }
        cd::DataImageSpec spec;
        spec.files = m_files.files();
        const QStringList replaced = m_files.notices();
        spec.volumeName = m_volume;
        spec.joliet = m_joliet;  // ISO 9660 is always written: the other trees hang on it
        spec.udf = m_udf;
        spec.closeDisc = true;
        // The mastering tool writes UDF only beside ISO 9660.
        const bool udfAlone = m_udf && !m_iso && !m_joliet;
        const cd::Drive drive = list.at(int(deviceIndex));
        Burner* self = this;
        m_run.start(
            [drive, spec, udfAlone, replaced, self](const std::atomic<bool>& stop, const Post& post) {
                post([self] { Q_EMIT self->BurnerInitializing(); });
                for (const QString& text : replaced)
                    post([self, text] { Q_EMIT self->BurnerNotice(text); });
                if (udfAlone)
                    post([self] {
                        Q_EMIT self->BurnerNotice(QStringLiteral("UDF alone cannot be written here: the disc-mastering tool needs an "
                                                                 "ISO 9660 file system beside it, so the disc holds both."));
                    });
                const long files = long(spec.files.size());
                // The total number of files is posted once, with 0 files done, before any adding
                // callback.
                post([self, files] { Q_EMIT self->BurnerFileCount(files, 0); });
                cd::BurnCallbacks cb;
                cb.adding = [&](const QString& path) { post([self, path] { Q_EMIT self->BurnerAdding(path); }); };
                cb.notice = [&](const QString& text) { post([self, text] { Q_EMIT self->BurnerNotice(text); }); };
                cb.starting = [&] { post([self] { Q_EMIT self->StartBurning(); }); };
                cb.totalProgress = [&](int p) { post([self, p] { Q_EMIT self->BurnerProgress(p); }); };
                cb.closingSession = [&] { post([self] { Q_EMIT self->BurnerFinalization(); }); };
                return cd::BurnData(drive, spec, cb, stop);
            },
            [this](const cd::BurnResult& r) {
                // A stop is reported twice, as a cancel and as an error with code "0"; a failure
                // passes the burn's own code and text.
                switch (r.outcome) {
                case cd::BurnResult::Written:
                    Q_EMIT BurnerCompleted();
                    Q_EMIT BurnerDoneBurn();
                    Q_EMIT BurnerEnd();
                    break;
                case cd::BurnResult::Stopped:
                    Q_EMIT BurnerCanceled();
                    Q_EMIT BurnerError(QStringLiteral("0"), QStringLiteral("The burn was cancelled; the disc was not written."));
                    break;
                case cd::BurnResult::Failed: Q_EMIT BurnerError(QString::number(r.code), r.text); break;
                }
            });
    }
    void CancelBurn() override { m_run.requestStop(); }
    void Shutdown() override { m_run.silence(); }

private:
    // The drive's name is taken to begin with its letter. Example: name "E: Writer" with letter
    // "E:" gives "Writer".
    static QString modelOf(const cd::Drive& d) { return d.name.mid(d.letter.size()).trimmed(); }
    static QString itemText(const cd::Drive& d) { return d.letter + QStringLiteral(" - ") + modelOf(d); }

    // The writers in the order a sorted list shows their texts.
    static QList<cd::Drive> devices()
    {
        QList<cd::Drive> list = cd::ListWriters();
        // stable_sort keeps the ListWriters order for entries whose texts are equal when case is
        // ignored.
        std::stable_sort(list.begin(), list.end(), [](const cd::Drive& a, const cd::Drive& b) {
            return itemText(a).compare(itemText(b), Qt::CaseInsensitive) < 0;
        });
        return list;
    }

    components::BurnRun m_run;
    DiscFiles m_files;
    QString m_volume;
    bool m_iso = true, m_joliet = true, m_udf = false;
};

}  // namespace

// cBurner::LibraryStarts forwards to cd::MasteringLibrariesStart; BurnDisc asks it on every burn,
// before the device checks.
bool cBurner::LibraryStarts() { return cd::MasteringLibrariesStart(); }

// The factories hand out each engine only as its base class, so callers see no more than the
// cAudioDataBurner and cBurner calls.
std::unique_ptr<cAudioDataBurner> CreateAudioDataBurner() { return std::make_unique<AudioDataBurner>(); }
std::unique_ptr<cBurner> CreateBurner() { return std::make_unique<Burner>(); }
