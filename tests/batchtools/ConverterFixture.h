// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The converter window opened over the main window's marked rows, with the hand-over written as
// the "Audio Converter" command writes it, and the end-of-task services replaced by recording
// doubles.

#include "batchtools/FrmConverter.h"
#include "batchtools/cProgressBar.h"
#include "commands/ToolWindows.h"
#include "components/cAudioConverter.h"
#include "foundation/mdlFunctions.h"
#include "mainwindow/cSysTray.h"
#include "tests/itemsgrid/ItemWindowFixture.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/Printers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Fixture for the converter window tests. It builds on ItemWindowTest and adds helpers that fill
// the window the way the command does, swap in a scripted converter, read back the log and grid,
// and collect tray balloons.
class ConverterTest : public ItemWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the option changes below land on top of whatever it
        // prepared.
        ItemWindowTest::SetUp();
        // Turns off every end-of-task action, so a run never starts a program, plays a sound,
        // opens a folder or shows the turn-off countdown unless a test asks for it.
        ProgramOptions.chkNoticeApp = false;
        ProgramOptions.chkOpenDestFolder = false;
        ProgramOptions.chkPlaySound = false;
        ProgramOptions.chkTurnOffComputer = false;
        // With no stored file name default, the window picks its built-in template as the default.
        ProgramOptions.cboFileName.clear();
        // Every run writes under this folder; mkpath succeeds when the folder already exists.
        outFolder = QDir(platform::programFolder()).filePath(QStringLiteral("Out"));
        QDir().mkpath(outFolder);
    }

    // The main window on a list of `count` WAV files, all marked, and the converter filled from
    // it as the command does.
    FrmConverter* openConverter(int count, int seconds = 1)
    {
        // A count of zero or less gives an empty list, and the main window is then opened on an
        // empty "Songs" list.
        QStringList sources;
        for (int i = 1; i <= count; ++i)
            sources << makeWav(QStringLiteral("src%1.wav").arg(i), fixtures::Pcm{}, seconds);
        return converterOn(sources);
    }

    FrmConverter* converterOn(const QStringList& sources)
    {
        makeListOf(QStringLiteral("Songs"), sources);
        FrmMain* f = openMain();
        // Returns null when the main window did not open or did not list one row per source, so
        // callers can stop with ASSERT_NE.
        if (!f || f->cGrid1->Rows() != sources.size())
            return nullptr;
        // Hooked up before the run, so every balloon the task shows is recorded.
        connect(f);
        return fill(*f);
    }

    FrmConverter* fill(FrmMain& f)
    {
        FrmConverter* w = g_frmConverter.get();
        ToolWindow& h = w->ConverterHandOver();
        // With three marked rows the label reads "3 items to convert.".
        h.lblFilesToConvert(QString::number(f.GetMarkedCount()) + QStringLiteral(" items to convert."));
        // Three one-second WAVs give 3 here, the total the time-left estimate counts against.
        h.g_ltmrItemSecsTotal(f.GetTotalTime(true).toLong());
        h.StatusPanelText(QStringLiteral("Total Size"), QStringLiteral("Total Time: 0:00:03"));
        h.StatusPanelText(QStringLiteral("Total Time"), QStringLiteral("Total Size: 1 KB"));
        h.txtUndeForlder(QStringLiteral("Songs"));
        f.CopyGridRows(*f.cGrid1, *h.Grid(), true);
        // The trailing "/" is kept, so the expected outputs are outFolder plus "/src1_1.mp3" and
        // so on.
        w->txtToPath->setEditText(outFolder + QLatin1Char('/'));
        return w;
    }

    // Puts a scripted converter in the window.
    FakeConverter* fake(FrmConverter* w)
    {
        auto owned = std::make_unique<FakeConverter>();
        FakeConverter* raw = owned.get();
        // The window now owns the fake, and the returned raw pointer is only valid while the
        // window keeps that converter.
        w->UseConverter(std::move(owned));
        return raw;
    }

    void connect(FrmMain* f)
    {
        // Each balloon is stored as "text|title", for example "Done.|Quillmere 1.2".
        QObject::connect(f->cSysTray1, &cSysTray::BalloonShown, f->cSysTray1,
                         [this](const QString& text, const QString& title) { balloons << text + QLatin1Char('|') + title; });
    }

    static void selectFormat(FrmConverter* w, const char* code)
    {
        // Matches on the start of the entry text, so "MP3" selects "MP3 - MPEG-1 Audio Layer 3
        // (*.mp3)". A code nothing starts with gives index -1 and clears the selection.
        w->cboTargetFormat->setCurrentIndex(w->cboTargetFormat->findText(QLatin1String(code), Qt::MatchStartsWith));
    }

    static void drain()
    {
        // Twenty passes let queued signals and the events they post in turn run, without waiting
        // on any timer.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // The log's messages without their times ("14:05:09:message").
    static QStringList logLines(FrmConverter* w)
    {
        QStringList out;
        for (QString line : w->txtLog->toPlainText().split(QLatin1Char('\n'))) {
            // Strips carriage returns left by CRLF line ends.
            line.remove(QLatin1Char('\r'));
            int cut = -1;
            // Finds the third colon. For "14:05:09:message" cut goes 2, 5, 8 and the text from
            // index 9 is kept. A line with fewer than three colons ends with cut at -1 and is kept
            // whole, as are colons inside the message.
            for (int i = 0; i < 3 && (cut = line.indexOf(QLatin1Char(':'), cut + 1)) >= 0;)
                ++i;
            out << (cut < 0 ? line : line.mid(cut + 1));
        }
        // Only trailing empty lines are dropped. The empty line written between two tasks stays.
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    static QString gridCell(FrmConverter* w, long row, const QString& key)
    {
        // Columns are found by key, not by position.
        return w->cGrid1->Cell(row, w->cGrid1->ColumnIndex(key)).Text();
    }
    static void setGridCell(FrmConverter* w, long row, const QString& key, const QString& text)
    {
        w->cGrid1->Cell(row, w->cGrid1->ColumnIndex(key)).Text(text);
    }

    QString outFolder;
    QStringList balloons;
};
