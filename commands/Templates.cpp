// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "commands/Templates.h"

#include "commands/ToolWindows.h"
#include "components/cGrid.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/FrmMain.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "settings/ProgramOptions.h"

namespace Templates {

// Program name and version are filled in first, then each file placeholder takes the text of the
// grid row numbered by Rows() in that placeholder's column. When the grid has no rows, every file
// placeholder becomes empty rather than staying in the text.
QString ExpandNotice(const QString& text, cGrid& grid)
{
    QString s = text;
    s.replace(QStringLiteral("[PROG_NAME]"), g_sAppName);
    s.replace(QStringLiteral("[PROG_VERSION]"), g_sAppVersion);
    static const std::pair<const char*, const QString*> files[] = {
        {"[FILE_RECORDED]", &ItemRow::COL_ITEM_NAME},
        {"[FILE_SIZE]", &ItemRow::COL_SIZE},
        {"[FILE_TIME_LENGTH]", &ItemRow::COL_TIME},
        {"[FILE_CREATED]", &ItemRow::COL_CREATED},
    };
    // Each placeholder is replaced wherever it occurs, and the column is looked up again for each
    // one, so a notice that names no file placeholder still costs four lookups.
    for (const auto& [placeholder, column] : files) {
        const long last = grid.Rows();
        const QString value = last > 0 ? grid.Cell(last, grid.ColumnIndex(*column)).Text() : QString();
        s.replace(QLatin1String(placeholder), value);
    }
    return s;
}

// [TRACK_NUM] counts from one: currentRow 0 gives "1" and 4 gives "5". Date and time follow the
// caller's formats, while [YEAR] is the year as a plain number.
QString ExpandTags(const QString& text, long currentRow, const QDateTime& now, const QString& shortDateFormat,
                   const QString& timeFormat)
{
    QString s = text;
    s.replace(QStringLiteral("[DATE]"), now.date().toString(shortDateFormat));
    s.replace(QStringLiteral("[TIME]"), now.time().toString(timeFormat));
    s.replace(QStringLiteral("[TRACK_NUM]"), QString::number(currentRow + 1));
    s.replace(QStringLiteral("[PROG_NAME]"), g_sAppName);
    s.replace(QStringLiteral("[PROG_VERSION]"), g_sAppVersion);
    s.replace(QStringLiteral("[YEAR]"), QString::number(now.date().year()));
    return s;
}

// Only the first three letters decide, and case does not matter. "mp3 128 kbps" gives "mp3", and
// any "ACM ..." format gives "wav". Text shorter than three letters, or with an unknown head,
// gives an empty extension.
QString ExtForTargetFormat(const QString& formatText)
{
    static const std::pair<const char*, const char*> table[] = {
        {"WAV", "wav"}, {"ACM", "wav"}, {"MP3", "mp3"}, {"WMA", "wma"}, {"OGG", "ogg"}, {"APE", "ape"},
    };
    const QString head = formatText.left(3).toUpper();
    for (const auto& [letters, ext] : table)
        if (head == QLatin1String(letters))
            return QLatin1String(ext);
    return {};
}

// The name is the time as HH:mm:ss, an underscore, the date in the short format made plain, a dot
// and the extension. The whole text then passes through MakeSafeName. With an empty extension the
// text ends in a dot before that pass.
QString TimeStampedFileName(const QDateTime& now, const QString& shortDateFormat, const QString& ext)
{
    return MakeSafeName(now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('_') +
                        platform::PlainDateText(now.date().toString(shortDateFormat)) + QLatin1Char('.') + ext);
}

}  // namespace Templates

QString FrmMain::GetNoticAppParameters() { return Templates::ExpandNotice(ProgramOptions.txtAppNotice, *cGrid1); }

QString FrmMain::CreateID3TagsString(const QString& sText)
{
    const platform::ClockService& clock = platform::clock();
    // The track number comes from the grid's current row, and date and time formats come from the
    // same clock that supplies the moment.
    return Templates::ExpandTags(sText, cGrid1->CurrentRow(), clock.now(), clock.shortDateFormat(), clock.timeFormat());
}

QString FrmMain::GetExt()
{
    // The speech window asks while it is open; its combo is read through its hand-over.
    ToolWindow* tts = ToolWindows::Load(QStringLiteral("Text To Speech"));
    // When the speech window is not loaded, the empty format text yields an empty extension.
    return Templates::ExtForTargetFormat(tts ? tts->cboTargetFormat() : QString());
}

QString FrmMain::CreateFileName(const QString&)
{
    const platform::ClockService& clock = platform::clock();
    // The argument is ignored, so the name depends only on the moment and the speech window's
    // target format.
    return Templates::TimeStampedFileName(clock.now(), clock.shortDateFormat(), GetExt());
}

bool RunNoticeApp()
{
    FrmMain* f = frmMain.loaded();
    // The command line is split before placeholders are expanded, so a value with spaces put in
    // for a placeholder stays one argument.
    QStringList parts = platform::splitCommandLine(ProgramOptions.txtAppNotice);
    if (parts.isEmpty())
        return false;
    // Without a loaded main window the placeholders are passed on unexpanded.
    if (f) {
        for (QString& part : parts)
            part = Templates::ExpandNotice(part, *f->cGrid1);
    }
    const QString program = parts.takeFirst();
    // An empty command line, or one whose first part is empty, starts nothing and returns false.
    // Otherwise the shell's answer is returned.
    if (program.isEmpty())
        return false;
    return platform::shell().startProgram(program, parts);
}
