// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QTest>

namespace screenpicture {

// Saves the whole screen as its user sees it, window frames and all, once the window manager
// has had a moment to draw them: for a person to look at.
inline void saveScreen(const QString& file)
{
    QTest::qWait(500);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(file);
}

}  // namespace screenpicture
