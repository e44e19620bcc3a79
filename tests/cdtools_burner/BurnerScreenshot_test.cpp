// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Shows the audio CD burner over a blank image drive and a written one and saves pictures of its
// settings, events and log pages, for a person to look at. QM_SCREENSHOT_BURNER names the first file
// (the others go beside it as -events.png, -written.png, -log.png); without it the pictures are only checked to be drawn.
#include "batchtools/cProgressBar.h"
#include "cdtools/BurnerDrivePanel.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"
#include "tests/cdtools_burner/BurnerWindowFixture.h"
#include "tests/cdtools_burner/ShownWhole.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/support/DiscImages.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/PanelColour.h"

#include <QComboBox>
#include <QLabel>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

class BurnerPicture : public BurnerWindowTest {};

TEST_F(BurnerPicture, SettingsAndLogPages)
{
    ProgramOptions.picColor = 8404992;
    ProgramOptions.picTextColor = 16777215;
    const QString written = discimages::WriteBinCue(sourceFolder, QStringLiteral("written"), {{true, 300}});
    // A drive whose data file is already there: its state and the burn's refusal are long.
    useDrives({blankDrive(QStringLiteral("cue")), written, takenDrive(sourceFolder, QStringLiteral("Concert recorded live at the town hall")),
               blankDrive(QStringLiteral("iso"))});
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files << makeWav(QStringLiteral("Track %1.wav").arg(i), fixtures::Pcm{}, 1);
    makeListOf(QStringLiteral("Songs"), files);
    FrmMain* f = openMain();
    RegisterCDBurnerWindow();
    ToolWindow* h = ToolWindows::Load(QStringLiteral("Audio CD Maker"));
    f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
    h->lblFilesToConvert(QStringLiteral("3 items to burn (0 minutes)."));
    h->StatusPanelText(QStringLiteral("Total Size"), QStringLiteral("0 Min / 80 Min."));
    h->prgSize(0, 83);
    h->lblDataSize(QStringLiteral("Data Size: 3 files, 0 Min / 80 Min."));
    FrmCDBurner* w = g_frmCDBurner.get();
    w->show();
    QTest::qWait(300);
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_BURNER");
    QImage settings = w->grab().toImage();
    ASSERT_FALSE(settings.isNull());
    if (!out.isEmpty())
        settings.save(out);

    w->cTabControl1->SelectTab(QStringLiteral("Events"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Events")));
    QTest::qWait(100);
    if (!out.isEmpty())
        w->grab().toImage().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-events.png")));
    w->cTabControl1->SelectTab(QStringLiteral("Settings"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Settings")));

    // The written drive's state in red, then a burn to the blank one, shown on the log page.
    w->DrivePanel->cboDrv->setCurrentIndex(1);
    w->DrivePanel->cboDrv_Click();
    QTest::qWait(100);
    if (!out.isEmpty())
        w->grab().toImage().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-written.png")));
    // The long state, then the burn's long refusal (-long.png, -refused.png).
    w->DrivePanel->cboDrv->setCurrentIndex(2);
    Q_EMIT w->DrivePanel->cboDrv->activated(2);
    QTest::qWait(100);
    EXPECT_SHOWN_WHOLE(w->DrivePanel->lblState);
    if (!out.isEmpty())
        w->grab().toImage().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-long.png")));
    // A drive that writes data discs only: the burn's sentence, and no room for audio
    // (-dataonly.png).
    w->DrivePanel->cboDrv->setCurrentIndex(3);
    Q_EMIT w->DrivePanel->cboDrv->activated(3);
    QTest::qWait(100);
    EXPECT_EQ(w->DrivePanel->lblState->text(), QStringLiteral("The drive 'G: blank.iso' writes data discs only; audio cannot be burned to it."));
    EXPECT_SHOWN_WHOLE(w->DrivePanel->lblState);
    EXPECT_EQ(w->DrivePanel->lblDiskSize->text(), QStringLiteral("0"));
    if (!out.isEmpty())
        w->grab().toImage().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-dataonly.png")));
    w->DrivePanel->cboDrv->setCurrentIndex(2);
    Q_EMIT w->DrivePanel->cboDrv->activated(2);
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
    QTest::qWait(200);
    EXPECT_TRUE(w->lblCurrentTrack->text().endsWith(QStringLiteral("the image would replace it.(3)"))) << w->lblCurrentTrack->text().toStdString();
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);
    if (!out.isEmpty())
        w->grab().toImage().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-refused.png")));
    w->cTabControl1->SelectTab(QStringLiteral("Settings"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Settings")));

    w->DrivePanel->cboDrv->setCurrentIndex(0);
    Q_EMIT w->DrivePanel->cboDrv->activated(0);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
    QTest::qWait(200);
    QImage log = w->grab().toImage();
    ASSERT_FALSE(log.isNull());
    if (!out.isEmpty())
        log.save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-log.png")));
}

}  // namespace

namespace {

// The data disc burner's settings page with each engine; QM_SCREENSHOT_DATABURNER names the
// first file (the second engine's page, the events page and the log of a converted burn go
// beside it as -second.png, -events.png and -log.png).
// The MP3 maker's status shows a burn's long refusal whole, and choosing another drive clears
// it; QM_SCREENSHOT_DATABURNER_LONG names the picture of the refusal.
TEST_F(BurnerPicture, DataBurnerLongStatus)
{
    const QString missing = QDir(sourceFolder).filePath(QStringLiteral("a folder that is not there/Holiday pictures and songs.iso"));
    FrmDataBurner3* w = openMp3Maker({missing, blankDrive(QStringLiteral("iso"))});
    w->show();
    const int ownHeight = w->height();
    startMp3Burn(w);
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); }));
    QTest::qWait(200);
    EXPECT_TRUE(w->lblCurrentTrack->text().contains(QStringLiteral("does not exist"))) << w->lblCurrentTrack->text().toStdString();
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DATABURNER_LONG");
    if (!out.isEmpty()) {
        w->grab().toImage().save(out);
        screenpicture::saveScreen(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-screen.png")));
    }
    w->cboDrv->setCurrentIndex(1);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    w->repaint();
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_FALSE(w->lblCurrentTrack->geometry().intersects(w->lblFilesToConvert->geometry()));
    // The window and its pages are laid out as before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->height() == ownHeight; }, 3000)) << w->height();
    EXPECT_EQ(w->cTabControl1->geometry().bottom(), TwipsToPixels(BatchToolWindow::Layout::pages).bottom());
}

TEST_F(BurnerPicture, DataBurnerSettingsPage)
{
    ProgramOptions.picColor = 8404992;
    ProgramOptions.picTextColor = 16777215;
    OutputFormatOptions.cboMP3Bitrate = 128;
    OutputFormatOptions.cboMP3Samplerate = 44100;
    OutputFormatOptions.cboMP3Quality = 5;
    OutputFormatOptions.cboMP3Mode = 1;
    useDrives({blankDrive(QStringLiteral("iso"))});
    makeListOf(QStringLiteral("Songs"), {makeWav(QStringLiteral("Track 1.wav"), fixtures::Pcm{}, 1)});
    FrmMain* f = openMain();
    RegisterDataBurnerWindow();
    ToolWindow* h = ToolWindows::Load(QStringLiteral("MP3 CD Maker"));
    h->lblTitle(QStringLiteral("MP3 CD Maker"));
    h->Caption(QStringLiteral("MP3 CD Maker"));
    h->cboTargetFormat_Text(QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)"));
    h->txtCDName(QStringLiteral("Songs"));
    f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
    FrmDataBurner3* w = g_frmDataBurner3.get();
    w->show();
    QTest::qWait(300);
    panelcolour::expectOnPanelColour(w->TabSettings, {w->chkDoNotConvertSource});
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DATABURNER");
    QImage first = w->grab().toImage();
    ASSERT_FALSE(first.isNull());
    if (!out.isEmpty()) {
        first.save(out);
        screenpicture::saveScreen(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-screen.png")));
    }
    w->cmbEngine->setCurrentIndex(1);
    QTest::qWait(100);
    QImage second = w->grab().toImage();
    ASSERT_FALSE(second.isNull());
    if (!out.isEmpty())
        second.save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-second.png")));
    w->cTabControl1->SelectTab(QStringLiteral("Events"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Events")));
    QTest::qWait(100);
    panelcolour::expectOnPanelColour(w->TabEvents, {w->chkOpenCDdrive, w->chkEraseTempfiles, w->chkPlaySound});
    QImage events = w->grab().toImage();
    ASSERT_FALSE(events.isNull());
    if (!out.isEmpty())
        events.save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-events.png")));

    // A conversion-mode burn with the first engine, shown on the log page (-log.png).
    w->cmbEngine->setCurrentIndex(0);
    w->cboFileName->setEditText(QStringLiteral("[file_name].[dest_extension]"));
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); }));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done."));
    QTest::qWait(200);
    QImage log = w->grab().toImage();
    ASSERT_FALSE(log.isNull());
    if (!out.isEmpty())
        log.save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-log.png")));
}

}  // namespace

namespace {

// The MP3 maker refusing a plain-file drive whose folder is missing, before a row is converted,
// and a burn that failed: the sentence shown whole in the status and the caption, the bars empty.
// QM_SCREENSHOT_DATABURNER_FAILED names the picture of the refusal (the failed burn goes beside it
// as -burn.png, and each as the screen shows it, frame and title, as -screen.png).
TEST_F(BurnerPicture, DataBurnerRefusalAndFailedBurn)
{
    const QString missing = QDir(sourceFolder).filePath(QStringLiteral("gone/songs.img"));
    const QString iso = blankDrive(QStringLiteral("iso"));
    FrmDataBurner3* w = openMp3Maker({missing, iso});
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DATABURNER_FAILED");
    const auto save = [&](const QString& suffix) {
        if (out.isEmpty())
            return;
        const QString file = QString(out).replace(QStringLiteral(".png"), suffix + QStringLiteral(".png"));
        w->grab().toImage().save(file);
        screenpicture::saveScreen(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-screen.png")));
    };
    w->cmbEngine->setCurrentIndex(1);
    w->cboDrv->setCurrentIndex(0);
    box.shown.clear();
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); }));
    const QString refusal = QStringLiteral("The drive 'D: %1' holds no disc and cannot be written: its folder '%2' does not exist.")
                                .arg(missing, QFileInfo(missing).path());
    EXPECT_EQ(w->lblCurrentTrack->text(), refusal);
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);
    EXPECT_EQ(w->prgTotal->Value(), 0);
    save({});

    // The image drive takes a disc while "Burn CD?" is up: the burn fails.
    w->cboDrv->setCurrentIndex(1);
    w->chkDoNotConvertSource->setChecked(true);
    box.whileShown = [&](const platform::MessageBoxRequest& r) {
        if (r.prompt.startsWith(QStringLiteral("Burn CD?")))
            fixtures::writeFile(iso, "a disc put in meanwhile");
    };
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); }));
    QTest::qWait(200);
    const QString failed = QStringLiteral("The disc in the drive 'E: blank.iso' is not empty. (3)");
    EXPECT_EQ(w->lblCurrentTrack->text(), failed);
    EXPECT_EQ(w->windowTitle(), failed);
    EXPECT_EQ(w->prgCurrnet->Value(), 0);
    EXPECT_EQ(w->prgTotal->Value(), 0);
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    save(QStringLiteral("-burn"));
}

}  // namespace
