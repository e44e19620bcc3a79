// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The data burn: the image of the files, from one of its feeds, written through a part file to
// an image drive or a plain-file drive, or to a device's disc, and the files checked unchanged.
#include "components/cd/BurnParts.h"
#include "components/cd/DataImageFeeds.h"
#include "components/cd/HeldDriveFile.h"
#include "components/cd/LibburnSession.h"
#include "foundation/FileIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <memory>
#include <optional>

// libburn declares itself inside namespace burn for C++ callers; libisofs names the source it
// hands out at global scope. It is the same C struct.
using namespace burn;

namespace cd {

namespace {

// Where a data burn writes its image, and whether a burn that fails leaves the drive as it was:
//  - an image drive: a part file beside the image, put in place where nothing stands;
//  - a plain-file drive (HeldDriveFile): a part file beside its file, put in place of that very
//    file, still empty, or where nothing stood; where the folder takes no part file, the empty
//    file itself, which a failed burn leaves written as a device's disc;
//  - a device: its disc, burned whatever becomes of the burn.
class ImageTarget {
public:
    explicit ImageTarget(const Drive& drive) : m_drive(drive) {}
    // The refusal of what stands at the drive's place, if any.
    std::optional<BurnResult> open();
    // What libburn writes.
    const QByteArray& address() const { return m_address; }
    // The image goes to a file: its size says how much of it was written.
    bool isFile() const { return m_address.startsWith("stdio:"); }
    // A burn that does not end well leaves nothing of it at the drive.
    bool rollsBack() const { return bool(m_part); }
    // After a burn that went well: the image put in place, or the refusal.
    std::optional<BurnResult> putInPlace();

private:
    const Drive m_drive;
    std::unique_ptr<PartFile> m_part;
    std::unique_ptr<HeldDriveFile> m_held;
    QByteArray m_address;
};

std::optional<BurnResult> ImageTarget::open()
{
    m_address = libburnAddress(m_drive.path);
    if (m_drive.kind == Drive::Device && !isFile())
        return std::nullopt;
    if (m_drive.kind == Drive::Device) {
        m_held = std::make_unique<HeldDriveFile>(m_drive);
        if (std::optional<BurnResult> refused = m_held->open())
            return refused;
    }
    auto part = std::make_unique<PartFile>(m_drive.path);
    if (part->ok()) {
        m_part = std::move(part);
        // libburn opens the file again itself, creating it where the name is gone.
        m_address = QByteArrayLiteral("stdio:") + QFile::encodeName(m_part->heldPath());
    } else if (m_held && m_held->holds()) {
        m_address = m_held->address();
    } else {
        return failed(errCannotWrite, cannotWriteBeside(m_drive, part->error()));
    }
    return std::nullopt;
}

std::optional<BurnResult> ImageTarget::putInPlace()
{
    const QString notWritten = QStringLiteral("The disc in the drive %1 was not written: its file %2 ").arg(quoted(m_drive), WriteOutControlCharacters(m_drive.path));
    // What took the drive's name during the burn stays as it is; the disc written is not there.
    if (m_held && !m_held->stillAtItsName())
        return failed(errCannotWrite, notWritten + QStringLiteral("was replaced during the burn."));
    if (!m_part)
        return std::nullopt;
    if (m_held && !m_held->stillEmpty())
        return failed(errCannotWrite, notWritten + QStringLiteral("was written to during the burn."));
    // The drive has let go of the part file before it is put in place.
    QString why;
    if (!m_part->commitAsAsked(&why))
        return failed(errCannotWrite, notPutInPlace(m_drive.path, why, errno));
    return std::nullopt;
}

// The end of a burn that read a file another program changed meanwhile: the disc would hold
// part old and part new bytes of it, or zeros where it was cut short. A drive rolled back holds
// nothing of the burn; a disc written in place is burned, whatever it holds of that file.
BurnResult sourceChanged(const Drive& drive, const QString& file, bool rolledBack, bool written)
{
    const QString changed = QStringLiteral("the file %1 changed while it was burned").arg(WriteOutControlCharacters(file));
    if (rolledBack)
        return failed(errInputUnreadable, QStringLiteral("The disc in the drive %1 was not written: %2.").arg(quoted(drive), changed));
    if (written)
        return failed(errInputUnreadable,
                      QStringLiteral("The disc in the drive %1 was written, but %2: the disc may hold it damaged.").arg(quoted(drive), changed));
    return failed(errInputUnreadable, QStringLiteral("The disc in the drive %1 was written only in part: %2.").arg(quoted(drive), changed));
}

// Grabs the drive, checks its disc and writes the image to it; `names` sees its bytes go by.
BurnResult burnImage(const Drive& drive, BurnKind kind, const ImageTarget& target, ImageFeed& feed, JolietRootReader* names,
                     const DataImageSpec& spec, const BurnCallbacks& cb, const std::atomic<bool>& stop)
{
    const bool image = drive.kind == Drive::DataImage;
    if (!image)
        if (const std::optional<BurnResult> refused = CheckWriter(drive, kind).refusal())
            return *refused;
    Grab g(target.address(), true);
    if (!g.ok())
        return failed(errNoWriter, cannotUseRefusal(drive, g.error()));
    if (const QString refusal = discStatusRefusal(drive, burn_disc_get_status(g.drive())); !refusal.isEmpty())
        return failed(errCannotWrite, refusal);
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(g.drive(), &profile, profileName);
    if (kind == BurnKind::CdData && !image && !isCdProfile(profile))
        return failed(errWrongKind, notACdRefusal(drive));

    QString why;
    burn::burn_source* made = feed.open(&why);
    if (!made) {
        feed.drop();
        return failed(errCannotWrite, QStringLiteral("The disc image cannot be made: ") + why);
    }
    burn::burn_source* src = watchNames(made, names);
    const int64_t sectors = (src->get_size(src) + kDataSectorBytes - 1) / kDataSectorBytes;
    const int64_t room = image ? kBlankCdSectors : int64_t(burn_disc_available_space(g.drive(), nullptr)) / kDataSectorBytes;
    if (room > 0 && sectors > room) {
        src->cancel(src);
        burn_source_free(src);
        feed.drop();
        return failed(errDoesNotFit, QStringLiteral("The files do not fit on the disc in the drive ") + quoted(drive) + QLatin1Char('.'));
    }
    Session s;
    s.add(BURN_MODE1, src);
    BurnResult r = writeSession(drive, g.drive(), s, spec.closeDisc, spec.speedKbs, cb, stop, false);
    if (r.outcome != BurnResult::Written) {
        src->cancel(src);
        feed.drop();
        // A stop ends the tool's feed at once, which the drive may take for a failed write.
        return stop.load() ? stopped() : r;
    }
    // The drive took every byte it was promised; whatever made them must have ended well too,
    // or the image is short of what it should hold.
    if (!feed.endedWell(&why))
        return failed(errCannotWrite, QStringLiteral("The disc in the drive %1 was not written: %2").arg(quoted(drive), why));
    // An image must hold every sector of the file system, whatever the library said.
    if (target.isFile()) {
        const int64_t held = QFileInfo(QFile::decodeName(target.address().mid(6))).size() / kDataSectorBytes;
        if (held < sectors)
            return failed(errCannotWrite, QStringLiteral("The disc in the drive %1 was not written: the image holds %2 of its %3 sectors. %4")
                                              .arg(quoted(drive)).arg(held).arg(sectors).arg(libburnMessages()).trimmed());
    }
    return r;
}

// Each file to burn as it stands (links followed, those in folders too), so that one another
// program changes while it is burned is found: the disc would hold part old and part new bytes
// of it, or zeros where it was cut short. A file that appears meanwhile (the image's own part
// file in a folder being burned) was never to be on the disc.
using SourcesAsTheyStand = QMap<QString, std::optional<FileIdentity>>;

SourcesAsTheyStand sourcesAsTheyStand(const QStringList& files)
{
    SourcesAsTheyStand stood;
    const auto note = [&](const QString& path) {
        if (!QFileInfo(path).isDir())
            stood.insert(path, FileIdentity::atPath(path));
    };
    for (const QString& f : files) {
        note(f);
        if (!QFileInfo(f).isDir())
            continue;
        QDirIterator it(f, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext())
            note(it.next());
    }
    return stood;
}

// The first file to burn that is not as it stood before the burn, empty when none.
QString changedSource(const SourcesAsTheyStand& before, const QStringList& files)
{
    const SourcesAsTheyStand now = sourcesAsTheyStand(files);
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto found = now.find(it.key());
        if (found == now.end() || *found != it.value())
            return it.key();
    }
    return {};
}

}  // namespace

BurnResult BurnData(const Drive& drive, const DataImageSpec& spec, const BurnCallbacks& cb, const std::atomic<bool>& stop)
{
    const BurnKind kind = spec.cdOnly ? BurnKind::CdData : BurnKind::Data;
    if (drive.kind == Drive::AudioImage)
        return *CheckWriter(drive, kind).refusal();
    if (spec.files.isEmpty())
        return failed(errNothingToBurn, QStringLiteral("There are no files to burn."));
    if (const std::optional<BurnResult> refused = CheckWriter(drive, kind).refusal())
        return *refused;
    if (!startLibraries())
        return failed(errCannotWrite, QStringLiteral("The disc-mastering libraries cannot be started."));

    QStringList names;
    for (const QString& f : spec.files)
        names << QFileInfo(f).fileName();
    // The names the disc holds for the files, known before the burn (the mastering tool's,
    // which this program chooses) or read from the image as it is written (the library's).
    QStringList discNames;
    const SourcesAsTheyStand sources = sourcesAsTheyStand(spec.files);
    Image img;
    std::unique_ptr<ImageFeed> feed;
    const std::optional<BurnResult> refused =
        spec.udf ? toolFeed(spec, names, cb, stop, &discNames, &feed) : libraryFeed(spec, names, cb, stop, img, &feed);
    if (refused)
        return *refused;

    ImageTarget target(drive);
    if (const std::optional<BurnResult> notOpened = target.open())
        return *notOpened;
    BusyMark busy(drive.path);
    if (!busy.taken())
        return failed(errBusy, busyRefusal(drive));
    // From the moment the write begins, the files are read: one changed meanwhile is the cause of
    // whatever the write then came to.
    bool began = false;
    BurnCallbacks watched = cb;
    watched.starting = [&] {
        began = true;
        if (cb.starting)
            cb.starting();
    };
    JolietRootReader written;
    const BurnResult r = burnImage(drive, kind, target, *feed, &written, spec, watched, stop);
    if (r.outcome == BurnResult::Stopped)
        return r;
    if (began)
        if (const QString changed = changedSource(sources, spec.files); !changed.isEmpty())
            return sourceChanged(drive, changed, target.rollsBack(), r.outcome == BurnResult::Written);
    if (r.outcome != BurnResult::Written)
        return r;
    if (const std::optional<BurnResult> notPlaced = target.putInPlace())
        return *notPlaced;
    if (cb.notice)
        noteDiscNames(spec, names, discNames, written, cb);
    return r;
}

}  // namespace cd
