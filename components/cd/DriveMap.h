// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The CD drives every CD component and the main window see, in one order with one set of
// letters. By default they are the optical devices libcdio finds, in device-path order; the
// variable QUILLMERE_DRIVES (":"-separated, like PATH) replaces them with exactly its entries:
// a path ending ".cue" is an audio disc image (the disc is present while the file exists),
// ".iso" a data disc image, anything else a device path. Read again on every call, so a changed
// variable or a new device shows at the next listing.

#include "foundation/ControlCharacters.h"

#include <QList>
#include <QString>

namespace cd {

struct Drive {
    enum Kind { Device, AudioImage, DataImage };
    Kind kind = Device;
    QString letter;  // "D:", "E:" ...
    QString name;    // the letter, a blank and the model or the image's file name (WriteOutControlCharacters)
    QString path;    // device node or image file
    // The path as the variable gives it is not UTF-8: `path` is the toolkit's reading, with
    // U+FFFD for the odd bytes, which names another file. Such a drive is never read or written.
    bool unnamable = false;
};

QList<Drive> ListDrives();

// The drive whose letter ("D:", case-insensitive) this is; false when there is none.
bool FindDrive(const QString& letter, Drive* drive);

// "device", "audio image" or "data image".
QString KindText(Drive::Kind kind);

// A drive's name, and every path a refusal shows, has its control characters written out.
using ::WriteOutControlCharacters;

// What stands where an image drive keeps its disc file. A symbolic link counts as what it
// leads to, and one that leads nowhere is no empty place: a burn would write through it into
// another folder. Readers and burners give the same sentence for a place that holds no image.
enum class ImageSlot {
    Empty,    // nothing at all: no disc to read, a blank disc to burn
    Disc,     // a regular file (or a link to one): the disc
    // Neither: a folder, a link that leads nowhere, a device or pipe in the drive's place; a path
    // that is not UTF-8; no image can be written there (its folder is missing, or an audio
    // image's data file already stands or has a name no cue sheet can carry).
    Blocked,
};
// For Blocked, `why` says so in one sentence, naming the drive and the reason. Devices answer
// Disc, unless their path is not UTF-8.
ImageSlot ImageSlotOf(const Drive& drive, QString* why = nullptr);

// Whether libburn writes a device drive's path as a plain file (a "stdio:" drive): any path that
// is not under /dev and leads to no device node (nothing there, a file, a link to one, a pipe).
// Paths under /dev are libburn's own to judge.
bool WrittenAsPlainFile(const QString& path);

// What stands at the path of a device drive that libburn writes as a plain file, from its first
// byte on (it would wait on a pipe for a reader). The rule is every output's
// (components/OutputTarget.h): a link to a file is written through; a link that leads nowhere
// never creates its target.
enum class FileDrive {
    Blank,         // nothing there, an empty file (or a link to one), or a device node
    HoldsBytes,    // a file with bytes, whoever wrote them: a disc that is not empty
    NoFile,        // a pipe, socket, folder ...: neither a device nor a file
    DanglingLink,  // a symbolic link that leads to no file
    // Nothing there, and no file can be made there: its folder does not exist, or the program
    // (as the user it runs as) may not write to it. An image drive's place says the same.
    Unwritable,
};
// The one reading of a device drive's path, for every tool (`drives`, `toc`, the ripper and the
// burners): `why` gets the sentence all of them say of it ("" for Blank). Image drives and
// drives that are no plain file answer Blank: ImageSlotOf and libburn speak for them.
FileDrive FileDriveOf(const Drive& drive, QString* why = nullptr);
// A device drive written as a plain file where the file is empty, or where nothing stands yet in
// a folder that takes one: a blank disc the burners write, which holds no tracks to read.
bool BlankPlainFileDrive(const Drive& drive);

// The data file an audio image drive writes beside its cue sheet: the sheet's name with ".bin".
QString ImageDataFile(const Drive& drive);

// Whether anything at all stands at the path, a link that leads nowhere included.
bool AnythingAt(const QString& path);

// A file that holds the disc of an image drive, with that drive's name.
struct ImageFile {
    QString path;
    QString driveName;
};
// The files of the drives QUILLMERE_DRIVES lists that stand now: every audio image's cue sheet
// and its data file (the one its FILE line names, and the ".bin" of the sheet's name), every
// data image. No tool writes over one of them. Empty when the variable is not set: devices have
// no files.
QList<ImageFile> ListedImageFiles();

}  // namespace cd
