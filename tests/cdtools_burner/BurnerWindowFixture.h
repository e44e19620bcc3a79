// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The audio CD burner and the MP3 CD maker opened as the main window's commands open them, over
// drives that are disc image files, their grid holding a list the test makes.

#include "cdtools/FrmCDBurner.h"
#include "cdtools/FrmDataBurner3.h"
#include "commands/ToolWindows.h"
#include "settings/OutputFormatOptions.h"
#include "tests/itemsgrid/ItemWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

class BurnerWindowTest : public ItemWindowTest {
public:
    void TearDown() override
    {
        qputenv("QUILLMERE_DRIVES", "");
        ItemWindowTest::TearDown();
    }
    static void useDrives(const QStringList& drives) { qputenv("QUILLMERE_DRIVES", drives.join(QLatin1Char(':')).toUtf8()); }
    // A drive whose data file stands in `folder` already: its state and a burn's refusal name
    // the file.
    static QString takenDrive(const QString& folder, const QString& name)
    {
        fixtures::writeFile(QDir(folder).filePath(name + QStringLiteral(".bin")), QByteArray(2352, 'B'));
        return QDir(folder).filePath(name + QStringLiteral(".cue"));
    }
    QString blankDrive(const QString& extension) const { return QDir(sourceFolder).filePath(QStringLiteral("blank.") + extension); }
    // One track of a second in the list "Songs".
    void oneTrackList() { makeListOf(QStringLiteral("Songs"), {makeWav(QStringLiteral("Track 1.wav"), fixtures::Pcm{}, 1)}); }

    FrmCDBurner* openAudioBurner(const QStringList& drives)
    {
        useDrives(drives);
        oneTrackList();
        FrmMain* f = openMain();
        RegisterCDBurnerWindow();
        ToolWindow* h = ToolWindows::Load(QStringLiteral("Audio CD Maker"));
        f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
        return g_frmCDBurner.get();
    }
    // Making MP3 files of 128 kbit/s.
    FrmDataBurner3* openMp3Maker(const QStringList& drives)
    {
        OutputFormatOptions.cboMP3Bitrate = 128;
        OutputFormatOptions.cboMP3Samplerate = 44100;
        OutputFormatOptions.cboMP3Quality = 5;
        OutputFormatOptions.cboMP3Mode = 1;
        useDrives(drives);
        oneTrackList();
        FrmMain* f = openMain();
        RegisterDataBurnerWindow();
        ToolWindow* h = ToolWindows::Load(QStringLiteral("MP3 CD Maker"));
        h->cboTargetFormat_Text(QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)"));
        h->txtCDName(QStringLiteral("Songs"));
        f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
        return g_frmDataBurner3.get();
    }
    // The MP3 maker burning its sources as they are with the second engine to its first drive.
    static void startMp3Burn(FrmDataBurner3* w)
    {
        w->cmbEngine->setCurrentIndex(1);
        w->chkDoNotConvertSource->setChecked(true);
        w->cboDrv->setCurrentIndex(0);
        w->cmdConvert->click();
    }
};
