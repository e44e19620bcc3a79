// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// What a tool asks of the writers before it starts: which drives write, what their disc is, and
// whether a drive may take a burn at all.
#include "components/cd/BurnParts.h"
#include "components/cd/LibburnSession.h"
#include "platform/NameLead.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// libburn declares itself inside namespace burn for C++ callers.
using namespace burn;

namespace cd {

namespace {

bool canWrite(const Grab& g)
{
    if (burn_drive_get_drive_role(g.drive()) != 1)
        return burn_drive_get_drive_role(g.drive()) != 4;  // a read-only pseudo drive writes nothing
    const burn_drive_info& i = g.info();
    return i.write_cdr || i.write_cdrw || i.write_dvdr || i.write_dvdram;
}

// What an image drive holds. Whether a burn may start there is the writer check's.
DiscFacts imageFacts(const Drive& drive)
{
    DiscFacts f;
    f.present = true;
    f.isCd = true;
    f.blank = ImageSlotOf(drive) == ImageSlot::Empty;
    f.blankSectors = f.blank ? kBlankCdSectors : 0;
    return f;
}

// libburn's refusal of audio on a grabbed drive, which no disc put in changes where libburn
// writes a plain file: the very sentence libburn would end such a burn with; "" where it would
// take it.
QString audioRefusal(const Drive& drive, const Grab& g)
{
    // A track of one silent sector asks what the burn's tracks would: libburn judges the drive
    // and the kind of track, not the audio.
    auto* own = new OwnSource;
    own->fixedSize = 2352;
    own->read = [](unsigned char* buffer, int size) {
        std::memset(buffer, 0, size_t(size));
        return size;
    };
    Session s;
    s.add(BURN_AUDIO, makeSource(own));
    s.opts = burn_write_opts_new(g.drive());
    if (!s.opts)
        return {};
    burn_write_opts_set_multi(s.opts, 0);
    const QString refusal = precheckRefusal(drive, s);
    libburnMessages();  // forget what the check queued
    return refusal;
}

// What libburn finds in a device drive (a plain file included) and, unless `stateKnown`, why a
// burn of that kind could not start on the disc there.
DiscFacts deviceFacts(const Drive& drive, BurnKind kind, bool stateKnown)
{
    DiscFacts f;
    if (ImageSlotOf(drive) == ImageSlot::Blocked)
        return f;
    if (driveBusy(drive.path)) {
        f.state = busyRefusal(drive);
        return f;
    }
    switch (FileDriveOf(drive)) {
    case FileDrive::HoldsBytes: f.present = true; return f;
    case FileDrive::NoFile:
    case FileDrive::DanglingLink:
    case FileDrive::Unwritable: return f;
    case FileDrive::Blank: break;
    }
    Grab g(libburnAddress(drive.path));
    if (!g.ok()) {
        f.state = cannotUseRefusal(drive, g.error());
        return f;
    }
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(g.drive(), &profile, profileName);
    const bool pseudo = burn_drive_get_drive_role(g.drive()) != 1;
    f.isCd = !pseudo && isCdProfile(profile);
    const burn_disc_status status = burn_disc_get_status(g.drive());
    f.present = status != BURN_DISC_EMPTY;
    f.blank = status == BURN_DISC_BLANK;
    f.state = discStatusRefusal(drive, status);
    if (f.blank) {
        f.blankSectors = int64_t(burn_disc_available_space(g.drive(), nullptr)) / kDataSectorBytes;
        if (kind == BurnKind::CdData && !f.isCd)
            f.state = notACdRefusal(drive);
        else if (kind == BurnKind::Audio && !f.isCd && !stateKnown)
            f.state = audioRefusal(drive, g);
    }
    burn_speed_descriptor* list = nullptr;
    if (burn_drive_get_speedlist(g.drive(), &list) > 0) {
        for (burn_speed_descriptor* s = list; s; s = s->next)
            if (s->write_speed > 0 && !f.writeSpeeds.contains(s->write_speed))
                f.writeSpeeds << s->write_speed;
        burn_drive_free_speedlist(&list);
    }
    std::sort(f.writeSpeeds.begin(), f.writeSpeeds.end());
    return f;
}

// What stands in the drive's place, whatever the kind of burn: its refusal when a disc could not
// be burned there.
WriterCheck placeCheck(const Drive& drive)
{
    QString why;
    switch (ImageSlotOf(drive, &why)) {
    case ImageSlot::Blocked: return {errCannotWrite, why, false};
    case ImageSlot::Disc:
        // Taking the image away is taking the disc out.
        if (drive.kind != Drive::Device)
            return {errCannotWrite, notEmptyRefusal(drive), true};
        break;
    case ImageSlot::Empty: break;
    }
    switch (FileDriveOf(drive, &why)) {
    // A plain file has no tray: no other disc goes in, and the user's bytes are never written
    // over.
    case FileDrive::HoldsBytes: return {errCannotWrite, why, false};
    // Nothing there, in a folder where no file can be made: no disc put in would help, as for an
    // image drive there.
    case FileDrive::Unwritable: return {errCannotWrite, why, false};
    // A pipe, folder or link that leads nowhere at a device path takes no disc at all.
    case FileDrive::NoFile:
    case FileDrive::DanglingLink: return {errNoWriter, why, false};
    case FileDrive::Blank: break;
    }
    // An empty file the user may not write (marked read-only, say) is one the burn opens for
    // writing and is refused: refused here, before any track is made for it.
    if (BlankPlainFileDrive(drive) && AnythingAt(drive.path) &&
        ::faccessat(AT_FDCWD, QFile::encodeName(drive.path).constData(), W_OK, AT_EACCESS) != 0)
        return {errCannotWrite, cannotWriteDriveRefusal(drive, QString::fromLocal8Bit(std::strerror(errno))), false};
    return {};
}

// The refusal of an image drive that writes the other kind of disc only; "" for one that writes
// this kind.
QString otherKindOnly(const Drive& drive, BurnKind kind)
{
    if (kind == BurnKind::Audio && drive.kind == Drive::DataImage)
        return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" writes data discs only; audio cannot be burned to it.");
    if (kind != BurnKind::Audio && drive.kind == Drive::AudioImage)
        return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" writes audio discs only; data cannot be burned to it.");
    return {};
}

// The refusal of a blank plain-file drive for a burn that needs CD media, which no disc put in
// changes: libburn writes such a drive as a file, which is never a CD (audio is libburn's own to
// refuse there, in its words). "" for another drive or kind.
QString plainFileRefusal(const Drive& drive, BurnKind kind)
{
    if (kind == BurnKind::Data || !BlankPlainFileDrive(drive) || driveBusy(drive.path))
        return {};
    if (kind == BurnKind::CdData)
        return notACdRefusal(drive);
    Grab g(libburnAddress(drive.path));
    // A drive the burn could not use says so itself.
    return g.ok() ? audioRefusal(drive, g) : QString();
}

}  // namespace

std::optional<BurnResult> WriterCheck::refusal() const
{
    if (text.isEmpty())
        return std::nullopt;
    return failed(code, text);
}

WriterCheck CheckWriter(const Drive& drive, BurnKind kind)
{
    WriterCheck check = placeCheck(drive);
    // A drive of the other kind refuses first, whatever stands in its place.
    if (const QString other = otherKindOnly(drive, kind); !other.isEmpty()) {
        check.code = errWrongKind;
        check.text = other;
        check.anotherDiscHelps = false;
        return check;
    }
    // A plain file is no CD, whatever it holds: said before a track is decoded or a file prepared.
    if (check.text.isEmpty())
        if (const QString plain = plainFileRefusal(drive, kind); !plain.isEmpty()) {
            check.code = kind == BurnKind::CdData ? errWrongKind : errCannotWrite;
            check.text = plain;
        }
    return check;
}

QList<Drive> ListWriters()
{
    QList<Drive> writers;
    for (const Drive& d : ListDrives()) {
        if (d.kind != Drive::Device) {
            writers << d;
            continue;
        }
        // What stands at a plain path and can take no burn is listed all the same, never handed
        // to libburn: the burns say why in the sentence every tool says of it.
        if (driveBusy(d.path) || FileDriveOf(d) != FileDrive::Blank) {
            writers << d;
            continue;
        }
        Grab g(libburnAddress(d.path));
        if (g.ok() && canWrite(g))
            writers << d;
    }
    return writers;
}

bool FindWriter(const QString& letter, Drive* drive)
{
    const QString wanted = letter.left(1);
    if (wanted.isEmpty())
        return false;
    for (const Drive& d : ListWriters()) {
        if (d.letter.left(1).compare(wanted, Qt::CaseInsensitive) == 0) {
            if (drive)
                *drive = d;
            return true;
        }
    }
    return false;
}

DiscFacts QueryDisc(const Drive& drive, BurnKind kind)
{
    const WriterCheck check = CheckWriter(drive, kind);
    DiscFacts f = drive.kind == Drive::Device ? deviceFacts(drive, kind, !check.text.isEmpty()) : imageFacts(drive);
    // The burn asks its check first, and says what it finds of the disc only after.
    if (!check.text.isEmpty())
        f.state = check.text;
    // A disc that burn cannot be written to holds no room for it, whatever its file system has.
    if (!f.state.isEmpty())
        f.blankSectors = 0;
    return f;
}

QString DriveRootFolder(const Drive& drive)
{
    if (drive.kind != Drive::Device)
        return QFileInfo(drive.path).absolutePath();
    const QString node = platform::LeadsTo(drive.path);
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (node.isEmpty() || !mounts.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        // The table escapes blanks and other specials as three octal digits.
        auto unescape = [](const QByteArray& f) {
            QByteArray out;
            for (int i = 0; i < f.size(); ++i) {
                if (f.at(i) == '\\' && i + 3 < f.size()) {
                    out += char(f.mid(i + 1, 3).toInt(nullptr, 8));
                    i += 3;
                } else {
                    out += f.at(i);
                }
            }
            return QFile::decodeName(out);
        };
        if (platform::LeadsTo(unescape(fields.at(0))) == node)
            return unescape(fields.at(1));
    }
    return {};
}

}  // namespace cd
