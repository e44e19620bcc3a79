// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// What a tool asks of the writers before it starts: which drives write, what their disc is, and
// whether a drive may take a burn at all.
#include "components/cd/BurnParts.h"
#include "components/cd/LibburnSession.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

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

DiscFacts imageFacts(const Drive& drive, BurnKind kind)
{
    DiscFacts f;
    f.present = true;
    f.isCd = true;
    QString blocked;
    const ImageSlot slot = ImageSlotOf(drive, &blocked);
    f.blank = slot == ImageSlot::Empty;
    f.blankSectors = f.blank ? kBlankCdSectors : 0;
    const bool takes = (drive.kind == Drive::AudioImage) == (kind == BurnKind::Audio);
    if (slot == ImageSlot::Blocked)
        f.state = blocked;
    else if (!f.blank)
        f.state = QStringLiteral("The disc is not empty.");
    else if (!takes)
        f.state = kind == BurnKind::Audio ? QStringLiteral("This drive writes data discs only.")
                                          : QStringLiteral("This drive writes audio discs only.");
    return f;
}

DiscFacts deviceFacts(const Drive& drive, BurnKind kind)
{
    DiscFacts f;
    if (ImageSlotOf(drive, &f.state) == ImageSlot::Blocked)
        return f;
    if (driveBusy(drive.path)) {
        f.state = QStringLiteral("The drive is busy.");
        return f;
    }
    switch (FileDriveOf(drive)) {
    case FileDrive::HoldsBytes:
        f.present = true;
        f.state = QStringLiteral("The disc is not empty.");
        return f;
    case FileDrive::NoFile:
    case FileDrive::DanglingLink: f.state = QStringLiteral("The drive cannot be used."); return f;
    case FileDrive::Blank: break;
    }
    Grab g(libburnAddress(drive.path));
    if (!g.ok()) {
        f.state = QStringLiteral("The drive cannot be used.");
        return f;
    }
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(g.drive(), &profile, profileName);
    const bool pseudo = burn_drive_get_drive_role(g.drive()) != 1;
    f.isCd = !pseudo && isCdProfile(profile);
    switch (burn_disc_get_status(g.drive())) {
    case BURN_DISC_BLANK: f.present = f.blank = true; break;
    case BURN_DISC_EMPTY: f.state = QStringLiteral("No disc."); break;
    case BURN_DISC_APPENDABLE:
    case BURN_DISC_FULL: f.present = true, f.state = QStringLiteral("The disc is not empty."); break;
    default: f.present = true, f.state = QStringLiteral("The disc cannot be written."); break;
    }
    if (f.blank) {
        f.blankSectors = int64_t(burn_disc_available_space(g.drive(), nullptr)) / kDataSectorBytes;
        // Not a CD, it takes no audio: its room (a plain file's is its file system's) holds none.
        if (kind == BurnKind::Audio && !f.isCd) {
            f.state = QStringLiteral("The disc is not a CD for audio.");
            f.blankSectors = 0;
        }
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
// be burned there, with `takesNoDisc` when no disc put in would change that.
WriterCheck placeCheck(const Drive& drive)
{
    QString why;
    switch (ImageSlotOf(drive, &why)) {
    case ImageSlot::Blocked: return {errCannotWrite, why, false, why};
    case ImageSlot::Disc:
        // Taking the image away is taking the disc out.
        if (drive.kind != Drive::Device)
            return {errCannotWrite, QStringLiteral("The disc in the drive ") + quoted(drive) + QStringLiteral(" is not empty."), true, {}};
        break;
    case ImageSlot::Empty: break;
    }
    switch (FileDriveOf(drive, &why)) {
    // A plain file has no tray: no other disc goes in, and the user's bytes are never written
    // over. It is only full, though, not a place where no disc can be: the data burner asks
    // about it as about a disc that is not empty.
    case FileDrive::HoldsBytes: return {errCannotWrite, why, false, {}};
    // A pipe, folder or link that leads nowhere at a device path takes no disc at all.
    case FileDrive::NoFile:
    case FileDrive::DanglingLink: return {errNoWriter, why, false, why};
    case FileDrive::Blank: break;
    }
    return {};
}

// The refusal of an image drive that writes the other kind of disc only; "" for one that writes
// this kind.
QString otherKindOnly(const Drive& drive, BurnKind kind)
{
    if (kind == BurnKind::Audio && drive.kind == Drive::DataImage)
        return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" writes data discs only; audio cannot be burned to it.");
    if (kind == BurnKind::Data && drive.kind == Drive::AudioImage)
        return QStringLiteral("The drive ") + quoted(drive) + QStringLiteral(" writes audio discs only; data cannot be burned to it.");
    return {};
}

// libburn's refusal of audio on a drive it writes as a plain file (a path that is no device
// node), which no disc put in changes: the very sentence libburn would end such a burn with.
// "" for a device, an image, or a drive the burn could not use anyway.
QString plainFileAudioRefusal(const Drive& drive)
{
    if (drive.kind != Drive::Device || !libburnAddress(drive.path).startsWith("stdio:") || driveBusy(drive.path) ||
        FileDriveOf(drive) != FileDrive::Blank)
        return {};
    Grab g(libburnAddress(drive.path));
    if (!g.ok())
        return {};  // the burn says why it cannot use the drive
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
    // libburn writes no audio to a plain file, whatever it holds: said before a track is decoded.
    if (check.text.isEmpty() && kind == BurnKind::Audio)
        if (const QString plain = plainFileAudioRefusal(drive); !plain.isEmpty()) {
            check.code = errCannotWrite;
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
    return drive.kind == Drive::Device ? deviceFacts(drive, kind) : imageFacts(drive, kind);
}

QString DriveRootFolder(const Drive& drive)
{
    if (drive.kind != Drive::Device)
        return QFileInfo(drive.path).absolutePath();
    const QString node = QFileInfo(drive.path).canonicalFilePath();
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
        if (QFileInfo(unescape(fields.at(0))).canonicalFilePath() == node)
            return unescape(fields.at(1));
    }
    return {};
}

}  // namespace cd
