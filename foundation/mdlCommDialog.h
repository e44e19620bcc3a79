// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "foundation/mdlFileSystem.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class QWidget;

// The program's file, folder and colour dialogs. Callers fill parts of g_FileDialog (filter,
// title, default extension) before calling ShowOpen or ShowSave; what they leave alone keeps the
// value of the previous call. Cancel is never an error: it shows in the result. GUI thread only.

// The shared file-dialog record. Paths use "/".
struct OPENFILENAME {
    long lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    // Pairs of description and pattern, each ended by "\0", the list ended by a further "\0";
    // several patterns in one entry are separated by ";" ("*.wav;*.mp3").
    QString lpstrFilter;
    QString lpstrFile;        // the selection of the last call
    QString lpstrFileTitle;   // the bare name of the last selection
    QString lpstrInitialDir;  // empty: the home folder
    QString lpstrTitle;
    long Flags = 0;
    QString lpstrDefExt;      // without the dot
};

struct CHOOSECOLOR {
    long lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    uint32_t rgbResult = 0;                // 0x00BBGGRR
    std::array<uint32_t, 16> lpCustColors{};  // 0x00BBGGRR each
    long Flags = 0;
};

// Flags the file dialogs put into the record.
inline constexpr long OFN_OPEN_FLAGS = 0x382204;
inline constexpr long OFN_SAVE_FLAGS = 0x280006;

inline OPENFILENAME g_FileDialog;
inline CHOOSECOLOR g_ColorDialog;

struct FileDialogResult {
    int fileCount = 0;       // 0 when cancelled
    // Entry 0 and entries 1 to fileCount (so fileCount + 1 entries unless cancelled, then none).
    // ShowOpen, one file: entry 0 = full path, entry 1 = bare name. ShowOpen, several files:
    // entry 0 empty, entries 1.. = bare names in the dialog's order. ShowSave: entry 0 empty,
    // entry 1 = full path.
    QStringList fileNames;
    QString folder;          // the folder of the chosen files (see ShowOpen and ShowSave)
    bool cancelled = false;
    // ShowSave: what stood at the chosen name when the user let the save replace it (nothing
    // where nothing stood): a save that starts later checks the name still stands so.
    NameOccupant replaced;
};

struct ColorDialogResult {
    int32_t colour = -1;     // 0x00BBGGRR, -1 when cancelled
    bool cancelled = false;
};

// The chosen folder without a trailing "/", or an empty text when cancelled.
QString BrowseForFolder(const QString& sTitle, const QString& sInitDir, QWidget* hwndOwner,
                        bool bShowStatusText = true, const QString& vRoot = {}, bool bNewDialogStyle = true,
                        bool bIncludeFiles = false);
// One file: folder = the text in front of the name's "/" (empty for a file in the root), and the
// full path is remembered as the next start location. Several files: folder = their folder
// ("/" for the root), nothing remembered. Callers join folder and name with a "/" unless folder
// already ends with one.
FileDialogResult ShowOpen(QWidget* hwndOwner, bool bCenterOverOwner = true);
// folder = the chosen file's folder, ending with "/". Always asks before overwriting, through
// MaySaveOver, before the dialog closes on the name. `refusal` is the writer's own word on a
// name: where it gives a text for the chosen name, that text is shown in place of the question
// and the dialog stays up for another name.
FileDialogResult ShowSave(QWidget* hwndOwner, const QString& sDefaultFileName, bool bCenterOverOwner = true,
                          const std::function<QString(const QString&)>& refusal = {});

// The one question before an output replaces what stands at `path`: `question(path)`, asked with
// `style` and `title` under `parent`; the user's answer. A Yes counts only for what the question
// named: where another file or link took the name while it was open (a link turned to another
// file), that is asked about anew. `asked` gets what stood at the name when Yes was given.
int AskBeforeReplacing(const QString& path, const std::function<QString(const QString&)>& question, int style,
                       const QString& title, QWidget* parent, NameOccupant* asked = nullptr);
// What every question before a replace says of a symbolic link at `path`, so that it names the
// file a Yes replaces: ": it is a link to the file <file>, which will be replaced", the file
// between `quote`s; "" where no link to a regular file stands there. A question asked again
// after the name turned into a link thereby differs from the first.
QString LinkedFileClause(const QString& path, const QString& quote = {});
// The save dialogs' question, through AskBeforeReplacing: true where nothing a save replaces
// stands at `path` or the user said Yes. A link to a file is asked about naming that file, which
// the save replaces. `asked` gets what stood at the name then.
bool MaySaveOver(const QString& path, const QString& title, QWidget* parent, NameOccupant* asked = nullptr);
// Why the writer of whole files (platform/OwnSaveFile.h) would refuse to save at `path`, naming
// the file a link there leads to, with the system's reason (platform::OwnSaveRefusal); "" where it
// would write there. ShowSave's `refusal` for the saves it writes (an items list, a row's Save As).
QString WholeFileRefusal(const QString& path);
ColorDialogResult ShowColor(QWidget* hwndOwner, bool bCenterOverOwner);

// The Qt filter text for the "\0"-separated pairs of OPENFILENAME::lpstrFilter: each entry is
// the description as given, then its patterns in Qt's form in parentheses, which the dialogs
// hide (platform::FileDialogRequest::filter).
QString QtFilterFromPairs(const QString& pairs);
// The remembered location the next open dialog starts in (per-user settings, "path" "last_path").
QString LastOpenLocation();
// Both records as at start, with the custom colours not yet filled in.
void ResetDialogRecords();
