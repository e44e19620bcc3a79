// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "settings/OutputFormatOptions.h"

#include <QDateTime>
#include <QString>

class QWidget;

#include <vector>

// The rules of the batch tool windows (joiner, converter, splitter, ripper, burners) as plain
// functions, so every window and the tests share one copy. Paths use "/".
namespace BatchTool {

// The sub-folder part of an output path: the name followed by "/" when the box is ticked and
// the name is not empty, else empty.
QString GetUnderFolder(bool ticked, const QString& name);

// The folder the results go to: the destination, a "/" when it does not end with one (typed
// destinations often lack it, and the name must not run into the folder's own name), then the
// sub-folder part. An empty destination stays empty in front.
QString OutputFolder(const QString& destination, const QString& underFolder);

// The joined file's name: "[source_extension]" (the template's own extension, lower case),
// "[dest_extension]" (the target format's text up to " -", lower case; left as it is when the
// text has no " -"), "[time]" (HH-MM-SS) and "[date]" (short date, "/" made "-"), in this order.
QString ExpandJoinedFileName(const QString& nameTemplate, const QString& targetFormatText, const QDateTime& now,
                             const QString& shortDateFormat);

// Set-as-default links: the destination link is enabled for any history entry but the first;
// the format and name-template links while the box's text differs from the stored default.
bool DestinationLinkEnabled(int selectedIndex);
bool DefaultLinkEnabled(const QString& boxText, const QString& storedDefault);

// 1 for a true option, 0 otherwise.
int OptionToCheckValue(bool option);

// The end-of-task actions that run, in their order; turning off only when no error came.
enum class EndAction { PlaySound, OpenFolder, NoticeApp, TurnOff };
std::vector<EndAction> EndActions(bool playSound, bool openFolder, bool noticeApp, bool turnOff, bool jobError);

// Whether something the joiner would overwrite stands at the path: any file, hidden ones
// included, and a symbolic link that leads to one; a folder, or a link that leads to one or to
// nothing, is not a file (the component refuses it with its own error).
bool OutputFileExists(const QString& path);

// The question asked before an output replaces what stands at `path`; a link that leads to a
// file is named with that file, which is what is replaced.
QString OverwriteQuestion(const QString& path);

// Asks OverwriteQuestion(path) under `parent` and answers with the user's Yes, No or Cancel. A
// Yes counts only for what the question named: where another file or link took the name while
// the question was open (a link now leading to another file), that is asked about anew.
int AskOverwrite(const QString& path, QWidget* parent);

// The log line of an output put through a link over a file elsewhere, which no question names
// (the overwrite box ticked); "" where `path` is no link to a file.
QString ReplacedThroughLinkLogLine(const QString& path);

// The output format hand-over: code from the target-format text, the one settings call of that
// code with records built from the options now, and the log line. Works on any component with
// the shared member names (join, converter, ripper). Returns the log line.
template <class Component>
QString HandOverDestination(Component& component, const QString& targetFormatText,
                            const OutputFormatOptionsData& options = OutputFormatOptions)
{
    const int32_t code = DestinationFormatOf(targetFormatText);
    component.DestinationFormat(code);
    switch (code) {
    case 2: component.SetAcmFormat(options.cboTags, options.cboFormats); break;
    case 3: component.SetMp3Format(BuildMp3FormatRecord(options)); break;
    case 4: component.SetWmaFormat(BuildWmaFormatRecord(options)); break;
    case 5: component.SetOggFormat(BuildOggFormatRecord(options)); break;
    case 6: component.SetApeLevel(options.cboAPELevel); break;
    default: component.SetWavFormat(BuildWavFormatRecord(options)); break;
    }
    return DestinationFormatLogText(code);
}

// The end of a run in which rows failed, in place of "Done.": a run that wrote less than it was
// asked to must not look like one that wrote everything.
QString FailedRunText(long failed, long total);
// The end of a task with one output that failed ("join"), in the same words.
QString FailedTaskText(const QString& verb);

// The log line when a folder asked to be opened could not be: no program on the computer opens
// folders (or the one there would not start).
QString FolderNotOpenedText(const QString& folder);

}  // namespace BatchTool
