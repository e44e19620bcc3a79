// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The data burn: the image of the files, from one of its feeds, written to a disc in a device, to
// a held plain file, or through a part file to an image drive, and the files checked unchanged.
#include "components/cd/BurnParts.h"
#include "components/cd/DataImageFeeds.h"
#include "components/cd/HeldDriveFile.h"
#include "components/cd/LibburnSession.h"
#include "components/engine/SourceFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <memory>
#include <optional>

// libburn declares itself inside namespace burn for C++ callers; libisofs names the source it
// hands out at global scope. It is the same C struct.
using namespace burn;

namespace cd {

namespace {

// Grabs the drive, checks its disc and writes the image to it; `names` sees its bytes go by.
BurnResult burnImage(const Drive& drive, const QByteArray& address, ImageFeed& feed, JolietRootReader* names,
                     const DataImageSpec& spec, const BurnCallbacks& cb, const std::atomic<bool>& stop)
{
    const bool image = drive.kind == Drive::DataImage;
    if (!image)
        if (const std::optional<BurnResult> refused = CheckWriter(drive, BurnKind::Data).refusal())
            return *refused;
    Grab g(address, true);
    if (!g.ok())
        return failed(errNoWriter, QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" cannot be used: ") + g.error());
    if (burn_disc_get_status(g.drive()) != BURN_DISC_BLANK)
        return failed(errCannotWrite, QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" is not empty."));
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(g.drive(), &profile, profileName);
    if (spec.cdOnly && !image && !isCdProfile(profile))
        return failed(errWrongKind, QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" is not a CD."));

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
    if (image) {
        const int64_t held = QFileInfo(QFile::decodeName(address.mid(6))).size() / kDataSectorBytes;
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
using SourcesAsTheyStand = QMap<QString, std::optional<engine::FileIdentity>>;

SourcesAsTheyStand sourcesAsTheyStand(const QStringList& files)
{
    SourcesAsTheyStand stood;
    const auto note = [&](const QString& path) {
        if (!QFileInfo(path).isDir())
            stood.insert(path, engine::identityOfPath(path));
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
    if (drive.kind == Drive::AudioImage)
        return *CheckWriter(drive, BurnKind::Data).refusal();
    if (spec.files.isEmpty())
        return failed(errNothingToBurn, QStringLiteral("There are no files to burn."));
    if (const std::optional<BurnResult> refused = CheckWriter(drive, BurnKind::Data).refusal())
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

    // An image drive is written through a part file beside it, renamed when the burn ends well.
    std::unique_ptr<PartFile> part;
    std::unique_ptr<HeldDriveFile> held;
    QByteArray address;
    if (drive.kind == Drive::DataImage) {
        part = std::make_unique<PartFile>(drive.path);
        if (!part->ok())
            return failed(errCannotWrite, QStringLiteral("The disc image cannot be written beside ") + ShownControls(drive.path) + QLatin1Char('.'));
        // libburn opens the file again itself, creating it where the name is gone.
        address = QByteArrayLiteral("stdio:") + QFile::encodeName(part->heldPath());
    } else {
        address = libburnAddress(drive.path);
        if (address.startsWith("stdio:")) {
            held = std::make_unique<HeldDriveFile>(drive);
            if (const std::optional<BurnResult> refused = held->open())
                return *refused;
            address = held->address();
        }
    }

    BusyMark busy(drive.path);
    if (!busy.taken())
        return failed(errBusy, QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" is busy."));
    JolietRootReader written;
    BurnResult r = burnImage(drive, address, *feed, &written, spec, cb, stop);
    if (r.outcome != BurnResult::Written)
        return r;
    const QString changed = changedSource(sources, spec.files);
    if (!changed.isEmpty())
        return failed(errInputUnreadable, QStringLiteral("The disc in the drive %1 was not written: the file %2 changed while it was burned.")
                                              .arg(quoted(drive), ShownControls(changed)));
    // The drive has let go of the part file before it is put in place.
    QString notPlaced;
    if (part && !part->commitNew(&notPlaced))
        return failed(errCannotWrite, notPutInPlace(drive.path, notPlaced));
    if (held) {
        // What took the drive's name during the burn stays as it is; the disc written is not there.
        if (!held->stillAtItsName())
            return failed(errCannotWrite, QStringLiteral("The disc in the drive ") + quoted(drive) +
                                              QStringLiteral(" was not written: its file %1 was replaced during the burn.").arg(ShownControls(drive.path)));
        held->keep();
    }
    if (cb.notice)
        noteDiscNames(spec, names, discNames, written, cb);
    return r;
}

}  // namespace cd
