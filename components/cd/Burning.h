// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The one burning back end under the three burner components. Writers are the drives of the
// drive map (DriveMap.h) that can take a disc:
//  - ".cue" images take audio, written by our own BIN/CUE writer (one BIN of 2352-byte sectors,
//    one INDEX 01 per track, no gaps); data is refused;
//  - ".iso" images take data, written by libburn to a "stdio:" target on a part file beside the
//    image and renamed into place when the burn ends well; audio is refused;
//  - devices are the drives libburn can write (a path that is no device node, such as a plain
//    file, is handed to libburn as a "stdio:" pseudo drive, which a data burn writes through a
//    part file beside it where the folder takes one). A device is grabbed only during a query
//    or a burn, so the ripper can read it between.
// An image whose file is missing holds a blank 80-minute CD-R; written, it is full. Images have
// no speeds and no tray. A burn that fails or is stopped leaves no image and an existing one
// untouched. Queries run on the calling thread and never wait for a drive that is not ready;
// burns run on the caller's worker thread and report through the callbacks on that thread.
// No libburn or libisofs header appears here.
//
// Each job has its file: WriterChecks.cpp (what a tool asks before it starts), AudioBurn.cpp (the
// audio burn and its track cache), DataBurn.cpp and DataImageFeeds (the data burn, where it
// writes, and the makers of its image), HeldDriveFile (the plain file of a drive that is no
// device node, held through a data burn), LibburnSession (the libburn session under them all),
// BurnParts.h (what they share).

#include "components/cd/DataImageNames.h"
#include "components/cd/DriveMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace cd {

constexpr int64_t kBlankCdSectors = 360000;  // an 80-minute CD-R
constexpr int kMaxAudioTracks = 99;         // the most a CD's table of contents numbers
constexpr int kDataSectorBytes = 2048;

// Audio tracks; a data disc; a data disc on CD media only (the first data engine's).
enum class BurnKind { Audio, Data, CdData };

// What a writer can say about its disc, for one kind of burn.
struct DiscFacts {
    bool present = false;       // a disc (or an image slot) is there
    bool blank = false;
    bool isCd = false;          // CD media (CD-R, CD-RW, images)
    int64_t blankSectors = 0;   // 2048-byte sectors free for a burn of that kind; 0 where it cannot start
    QList<int> writeSpeeds;     // KB/s, as libburn reports them; none for images
    // "" when a burn of that kind can start, else the very sentence the burn would end with:
    // the writer check's first (CheckWriter), then what the burn finds of the disc.
    QString state;
};

// The writers of the drive map, in map order.
QList<Drive> ListWriters();
bool FindWriter(const QString& letter, Drive* drive);

DiscFacts QueryDisc(const Drive& drive, BurnKind kind);

// Where a drive's contents can be shown: the mount point of the device's disc, the folder of
// an image, or "" when there is none.
QString DriveRootFolder(const Drive& drive);

// Whether the disc-mastering libraries start. Tests can make it answer false.
bool MasteringLibrariesStart();
void SetMasteringLibrariesStartForTests(int answer);  // -1: ask the libraries, 0 false, 1 true

// What a burn tells its caller, on the burn's thread. Any may be empty.
struct BurnCallbacks {
    std::function<void(int track)> cachingTrack;        // tracks count from 1
    std::function<void(int track)> writingTrack;
    std::function<void(int percent, int track)> trackProgress;
    std::function<void(int percent)> totalProgress;
    std::function<void(int track)> closingTrack;
    std::function<void()> closingSession;
    std::function<void()> starting;                     // the drive is grabbed, the write begins
    std::function<void(const QString& path)> adding;    // a data file goes into the image
    std::function<void(const QString& text)> notice;    // a sentence for the log (a name that had to be cut)
};

struct BurnResult {
    enum Outcome { Written, Stopped, Failed };
    Outcome outcome = Failed;
    long code = 0;
    QString text;
};

// Error codes of a burn.
enum BurnError : long {
    errNothingToBurn = 1,
    errInputUnreadable = 2,
    errCannotWrite = 3,   // refused by the drive or the library, or the write failed
    errBusy = 6,
    errDoesNotFit = 7,
    errNoWriter = 8,
    errWrongKind = 9,     // audio to a data-only drive, data to an audio-only one, media not allowed
};

// May this drive take a burn of this kind? The one writer check: every burn asks it before it
// reads a single source and again right before it writes, and every tool asks it before it
// starts (the audio burner, the duplicator before it rips a track, the MP3/WMA CD makers before
// they prepare a file, with either engine), so none says another thing of one drive; the disc's
// state (QueryDisc) says it first. For audio on a drive libburn writes as a plain file (a path
// that is no device node), libburn itself is asked: it takes no audio there, whatever the file
// holds, and its very sentence is said before a track is decoded. Such a file is no CD either,
// which a burn of CdData says as soon.
struct WriterCheck {
    long code = 0;                  // a BurnError; 0 when the drive may take the burn (given a blank disc in a device)
    QString text;                   // the burn's refusal: one sentence, naming the drive
    bool anotherDiscHelps = false;  // only the disc in it is not empty: a blank one put in would do
    // The end of a burn the check refuses; nothing when the burn may go on.
    std::optional<BurnResult> refusal() const;
};
WriterCheck CheckWriter(const Drive& drive, BurnKind kind);

// Decodes every file to 44100 Hz 16-bit stereo, gaplessly, padded with silence to whole
// sectors, and writes them as the audio tracks of the disc. Every file is decoded whole
// (`cachingTrack`, with progress) before the first track is written (`writingTrack`): a file
// that cannot be read to its end stops the burn before it starts, naming the file. speedKbs 0
// or 65535: the highest.
BurnResult BurnAudio(const Drive& drive, const QStringList& files, int speedKbs, const BurnCallbacks& callbacks,
                     const std::atomic<bool>& stop);

// The sectors a file takes as an audio track (its decode estimated from the header); -1 when
// the engine cannot read it as audio. `*estimated`: the header's length is an estimate only.
int64_t AudioTrackSectors(const QString& file, QString* error, bool* estimated = nullptr);

struct DataImageSpec {
    QStringList files;          // all placed at the root under their own names
    QString volumeName;
    QString applicationId;
    QString publisherId;
    bool joliet = true;         // ISO 9660 level 2 is always written
    bool udf = false;           // a UDF file system beside them, made by the disc-mastering tool
    bool closeDisc = true;
    bool cdOnly = false;        // refuse media other than CD
    int speedKbs = 0;
};

BurnResult BurnData(const Drive& drive, const DataImageSpec& spec, const BurnCallbacks& callbacks,
                    const std::atomic<bool>& stop);

// The name a Joliet reader would see for a file of that name, alone on its disc: characters
// beyond UCS-2 and those Joliet forbids as "_", cut to kJolietNameChars (beyond the standard's
// 64, as every current reader takes it; the dot before an extension counted) by either engine. Rock Ridge
// beside it keeps names whole for Linux readers. The names a burn really wrote are read back
// from the image and said in its notices.
QString JolietName(const QString& name);

// The ISO 9660 volume id a volume name becomes: capitals, "_" for every other character than
// A-Z, 0-9 and "_", at most 32 characters.
QString IsoVolumeId(const QString& volumeName);

}  // namespace cd
