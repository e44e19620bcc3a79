// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "mainwindow/FrmMain.h"
#include "mainwindow/cPopupMenu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWindow>

namespace {

// The desktop frames and places a window shown just now a moment later; until then the window's
// place on the screen is not known, and a dialog centred over it lands in the screen's corner.
// Waits (a few seconds at most) until the desktop has shown the window where it put it.
void waitUntilPlaced(FrmMain* main)
{
    const QPointer<FrmMain> self(main);
    QElapsedTimer waited;
    waited.start();
    const auto placed = [&] {
        const QWindow* w = self ? self->windowHandle() : nullptr;
        return !w || !self->isVisible() || self->isMinimized() || w->isExposed();
    };
    while (!placed() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // What the desktop sends with the first showing (the frame, the final place) comes together.
    QCoreApplication::processEvents();
}

}  // namespace

void FrmMain::RunStartupSwitches(const QString& sCommandLine)
{
    // Only a command line that is exactly one switch counts.
    if (sCommandLine == QLatin1String("-addfiles")) {
        // The dialog opens over the window, as every other one does.
        const QPointer<FrmMain> self(this);
        waitUntilPlaced(this);
        if (self)
            m_cMenu_Click(m_cMenu->MenuIndexOfKey(QStringLiteral("Add Files")));
    } else if (sCommandLine == QLatin1String("-addaudiocd")) {
        SelectFirstAudioCD();
    }
}
