// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "recording/RecordingUi.h"

#include "components/cAudioConverter.h"
#include "components/cGrid.h"
#include "foundation/VbNumbers.h"
#include "foundation/mdlFileSystem.h"
#include "foundation/mdlFunctions.h"
#include "foundation/mdlModes.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/ItemsListLoader.h"
#include "itemsgrid/FrmStat.h"
#include "mainwindow/FrmMain.h"
#include "platform/MessageBox.h"
#include "platform/NameLead.h"
#include "platform/Paths.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/ColorSwatch.h"
#include "settings/controls/TwipsGeometry.h"
#include "foundation/Twips.h"

#include <QFileInfo>
#include <QPointer>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

namespace recording {

// Sets both the Window and Base roles, so the colour also fills the edit and list areas of the
// widget. Auto-fill is turned on because a child widget otherwise paints no background of its own.
void SetBackColor(QWidget* w, int32_t bgr)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ColorSwatch::ToQColor(bgr));
    p.setColor(QPalette::Base, ColorSwatch::ToQColor(bgr));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void ApplyAppBackColor(std::initializer_list<QWidget*> widgets)
{
    // A profile colour that does not parse as a number leaves every widget as it was. Unlike
    // SetBackColor, only the Window role changes here.
    bool ok = false;
    const long back = g_sAppBackColor.toLong(&ok);
    if (!ok)
        return;
    for (QWidget* w : widgets) {
        // Null entries are skipped, so a caller can pass controls that were never built.
        if (!w)
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::Window, ColorSwatch::ToQColor(static_cast<int32_t>(back)));
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

bool ApplyViewPicture(QWidget* w, const QString& name)
{
    if (name.isEmpty())
        return false;
    // The name is taken relative to the program folder's "View" subfolder. A missing file or one
    // in a format QPixmap cannot read gives a null pixmap, which leaves the widget untouched.
    const QPixmap pic(platform::programFolder() + QStringLiteral("/View/") + name);
    if (pic.isNull())
        return false;
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, pic);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    return true;
}

void SetUpFixedWindow(QWidget* w, const QString& title, int widthTw, int heightTw, QFrame** picTitle,
                      QLabel** lblTitle)
{
    w->setWindowTitle(title);
    w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    w->setFont(font);
    // Sizes arrive in twips and are converted once here. The title strip spans the full width at
    // 495 twips high, with the bold title placed 120 twips in and 105 down.
    w->setFixedSize(TwipsToPixels(widthTw), TwipsToPixels(heightTw));

    *picTitle = new QFrame(w);
    PlaceTw(*picTitle, 0, 0, widthTw, 495);
    *lblTitle = new QLabel(title, *picTitle);
    QFont tf = (*lblTitle)->font();
    tf.setBold(true);
    tf.setPointSize(10);
    (*lblTitle)->setFont(tf);
    PlaceTw(*lblTitle, 120, 105, 6000, 300);
}

void ApplyTitleColors(QFrame* picTitle, QLabel* lblTitle)
{
    SetBackColor(picTitle, ProgramOptions.picColor);
    QPalette p = lblTitle->palette();
    p.setColor(QPalette::WindowText, ColorSwatch::ToQColor(ProgramOptions.picTextColor));
    lblTitle->setPalette(p);
}

void AddFileToMainList(const QString& path)
{
    // Only an already loaded main window is used; none loaded means nothing is added or saved.
    FrmMain* main = frmMain.loaded();
    if (!main)
        return;
    // The add-files run can end with the main window gone, so it is held through a QPointer and
    // checked before the list is saved.
    const QPointer<FrmMain> guard(main);
    // The add-files window is loaded just for this call and unloaded straight after it.
    g_frmStat.get();
    g_frmStat->AddFilesToList(QStringList{path}, main->cGrid1, main, false);
    g_frmStat.unload();
    // Saved as the add-files command and a drop save theirs: the list's file is what the next
    // start shows, and an exit asks only about a list whose save failed.
    if (!guard)
        return;
    guard->SaveGridToFile();
    guard->DisplayGridInfoStatusBar();
}

void RefreshMainListRows(const QString& path)
{
    FrmMain* main = frmMain.loaded();
    // Both the target and each row's file go through LeadsTo, so the same file reached under
    // another name still matches. An empty result stops here, as does a main window without a
    // converter.
    const QString file = platform::LeadsTo(path);
    if (!main || !main->cAudioConverter1 || file.isEmpty())
        return;
    cGrid& grid = *main->cGrid1;
    const long colFile = grid.ColumnIndex(COL_FILE);
    // Grid rows count from 1 up to and including Rows().
    for (long row = 1; row <= grid.Rows(); ++row) {
        if (platform::LeadsTo(grid.Cell(row, colFile).Text()) != file)
            continue;
        cAudioConverter& probe = *main->cAudioConverter1;
        // A row whose file the converter cannot open keeps its old length and size, and the loop
        // goes on to the next row.
        if (probe.OpenSource(file) != 0)
            continue;
        const long durationMs = probe.SourceDuration();
        // The source is closed before the size is read, so the probe holds nothing open while the
        // grid is written.
        probe.CloseSource();
        const qint64 bytes = QFileInfo(file).size();
        // The time cell shows the length rounded to whole seconds and padded, and it carries the
        // exact milliseconds with it.
        grid.SetCell(row, grid.ColumnIndex(ItemRow::COL_TIME),
                     ItemRow::TimeCellValue(PadTimeText(probe.FormatTime(ItemRow::SecondsToNearest(durationMs))), durationMs));
        grid.SetCell(row, grid.ColumnIndex(ItemRow::COL_SIZE), FormatFileSize(static_cast<double>(bytes)));
        // The byte column keeps the raw count next to the formatted size shown in the size column.
        grid.SetCell(row, grid.ColumnIndex(COL_BYTES_SIZE), QVariant::fromValue<qint64>(bytes));
    }
}

bool CheckProducedFile(const QString& name, QWidget* owner)
{
    const QFileInfo fi(name);
    const auto say = [&](const QString& text) {
        platform::MsgBox(text, platform::vbInformation | platform::vbOKOnly, QString(), owner);
    };
    // An empty name and a path that is a folder or missing both count as not found.
    if (name.isEmpty() || !fi.isFile()) {
        say(QStringLiteral("The file:") + name + QStringLiteral(" was not found."));
        return false;
    }
    // The limit is inclusive: a 64-byte file is reported as empty, while a 65-byte one passes.
    if (fi.size() <= 64) {
        say(QStringLiteral("The file:") + name + QStringLiteral(" is empty."));
        return false;
    }
    return true;
}

}  // namespace recording
