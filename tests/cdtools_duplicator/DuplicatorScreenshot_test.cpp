// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Shows the duplicator over image drives, checks what each page shows (rows, the drive states,
// the end of a copy, no caption cut off) and saves pictures of the pages for a person to look
// at: QM_SCREENSHOT_DUPLICATOR names the first file (the others go beside it as -events.png,
// -nodisc.png, -log.png).
#include "tests/cdtools_burner/ShownWhole.h"
#include "tests/cdtools_duplicator/DuplicatorFixture.h"

#include "settings/controls/TwipsGeometry.h"
#include "foundation/mdlFunctions.h"
#include "settings/controls/cTabControl.h"
#include "tests/batchtools/ClippedCaptions.h"
#include "tests/support/ScreenPicture.h"

#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

class DuplicatorPicture : public DuplicatorTest {};

TEST_F(DuplicatorPicture, SettingsEventsAndLogPages)
{
    ProgramOptions.picColor = 8404992;
    ProgramOptions.picTextColor = 16777215;
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("concert"), {{true, 75}, {false, 30}, {true, 60}});
    const QString written = discimages::WriteBinCue(dir.path(), QStringLiteral("written"), {{true, 30}});
    setDrives({source, QDir(dir.path()).filePath(QStringLiteral("blank.cue")), written});
    FrmAudioCDDuplicator* w = open();
    chooseWriter(w, QStringLiteral("E:"));
    w->show();
    QTest::qWait(300);
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DUPLICATOR");
    const auto save = [&](const QString& suffix) {
        const QImage picture = w->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        if (!out.isEmpty())
            picture.save(suffix.isEmpty() ? out : QString(out).replace(QStringLiteral(".png"), suffix));
    };
    save({});
    EXPECT_EQ(w->cGrid1->Rows(), 3);
    EXPECT_EQ(w->lblCDStatus->text(), QStringLiteral("OK: 3 CDA tracks"));
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    EXPECT_EQ(clipped(w->TabSettings), QStringList());

    w->cTabControl1->SelectTab(QStringLiteral("Events"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Events")));
    QTest::qWait(100);
    save(QStringLiteral("-events.png"));
    EXPECT_EQ(clipped(w->TabEvents), QStringList());
    w->cTabControl1->SelectTab(QStringLiteral("Settings"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Settings")));

    // A drive without an audio disc, in red.
    w->cboDevices->setCurrentIndex(1);
    w->cboDevices_Click();
    QTest::qWait(100);
    save(QStringLiteral("-nodisc.png"));
    EXPECT_EQ(w->cGrid1->Rows(), 0);
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    EXPECT_EQ(w->lblCDStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(clipped(w->TabSettings), QStringList());

    // A copy with a data track: the log page after it ended, nothing burned.
    w->cboDevices->setCurrentIndex(0);
    w->cboDevices_Click();
    w->cmdConvert->click();
    ASSERT_TRUE(waitFor([w] { return idle(w); }));
    QTest::qWait(200);
    save(QStringLiteral("-log.png"));
    // The data track is counted as failed, and a copy without it is not burned.
    EXPECT_TRUE(toc(QStringLiteral("E:")).starts.isEmpty());
    EXPECT_EQ(logLines(w).last(), QStringLiteral("1 of 3 tracks failed: nothing was burned; see the log."));
    EXPECT_EQ(w->lblCurrentTrack->text(), logLines(w).last());
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_TRUE(w->TabLog->isVisibleTo(w));
}

}  // namespace

namespace {

// A writer whose refusal runs over several lines: the status shows it whole wherever the user
// looks, the log's last line stays in view, the settings page keeps its controls, and the window
// is laid out as before once the status is short again. QM_SCREENSHOT_DUPLICATOR_LONG names the
// picture of the log page.
TEST_F(DuplicatorPicture, ALongRefusalIsShownWholeAndTheLogEndsInView)
{
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("concert"), {{true, 30}, {true, 30}});
    const QString deep = dir.filePath(QStringLiteral("Recordings of the spring concert season at the old town hall/"
                                                     "Second evening with the chamber choir and the brass band/"
                                                     "Takes kept for the compact disc of the whole season/"
                                                     "Copies for the members of the choir and their families"));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString writer = QDir(deep).filePath(QStringLiteral("Copy of the concert recorded live on the second evening.cue"));
    fixtures::writeFile(QDir(deep).filePath(QStringLiteral("Copy of the concert recorded live on the second evening.bin")),
                        QByteArray(2352, 'T'));
    setDrives({source, writer});
    FrmAudioCDDuplicator* w = open();
    chooseWriter(w, QStringLiteral("E:"));
    w->show();
    const int ownHeight = w->height();
    // A log of many lines before, so that its end is out of view unless it is followed.
    for (int i = 1; i <= 40; ++i)
        AddLogLine(QStringLiteral("An earlier line of the log, number %1.").arg(i), w->txtLog);
    w->cmdConvert->click();
    ASSERT_TRUE(waitFor([w] { return idle(w); }));
    QTest::qWait(100);
    ASSERT_TRUE(w->lblCurrentTrack->text().contains(QStringLiteral("already exists"))) << w->lblCurrentTrack->text().toStdString();
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DUPLICATOR_LONG");
    if (!out.isEmpty())
        w->grab().toImage().save(out);
    EXPECT_TRUE(w->TabLog->isVisibleTo(w));
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    // The log runs past its place, so that only its scrolling keeps its last line in view and
    // whyPagesCovered's look at the scroll bar can find it out of view.
    QScrollBar* logBar = w->txtLog->verticalScrollBar();
    ASSERT_GT(logBar->maximum(), 0) << "the log fits its place: its last line is in view whatever the scrolling";
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);
    EXPECT_TRUE(w->txtLog->toPlainText().trimmed().endsWith(w->lblCurrentTrack->text()));

    w->cTabControl1->SelectTab(QStringLiteral("Settings"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Settings")));
    QCoreApplication::processEvents();
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_EQ(clipped(w->TabSettings), QStringList());
    EXPECT_FALSE(w->lblCurrentTrack->geometry().intersects(w->cTabControl1->geometry()));
    // And back on the log, its last line is still in view.
    w->cTabControl1->SelectTab(QStringLiteral("Log"));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QStringLiteral("Log")));
    QCoreApplication::processEvents();
    ASSERT_GT(logBar->maximum(), 0) << "the log fits its place: its last line is in view whatever the scrolling";
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);

    w->lblCurrentTrack->setText(QStringLiteral("Ready."));
    QCoreApplication::processEvents();
    w->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->height() == ownHeight; }, 3000)) << w->height();
    EXPECT_EQ(w->cTabControl1->geometry().bottom(), TwipsToPixels(BatchToolWindow::Layout::pages).bottom());
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);
}

}  // namespace

namespace {

// A drive whose folder does not exist, its path 403 characters long, as the source: its refusal
// wraps whole under the source drive, the writer's rows making way below it, the status shows it
// whole and the log holds it once. A writer chosen after a run that refused another leaves no
// word of that refusal in the status or the caption. QM_SCREENSHOT_DUPLICATOR_SOURCE names the
// picture.
TEST_F(DuplicatorPicture, ALongSourceRefusalIsReadableWholeAndAnotherWriterClearsTheLastOne)
{
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("concert"), {{true, 30}});
    QString folder = dir.filePath(QStringLiteral("Recordings of the spring concert season"));
    while (folder.size() < 403 - 10)
        folder += QStringLiteral("/Takes kept for the disc of the season");
    const QString missing = QString(folder + QStringLiteral("/copy.cue")).left(403 - 9) + QStringLiteral("/copy.cue");
    ASSERT_EQ(missing.size(), 403);
    setDrives({missing, source, dir.filePath(QStringLiteral("blank.cue"))});
    FrmAudioCDDuplicator* w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->cboDevices->setCurrentIndex(0);
    w->cboDevices_Click();
    w->tmrState_Timer();  // the check again, as every few seconds
    QTest::qWait(200);
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DUPLICATOR_SOURCE");
    if (!out.isEmpty()) {
        w->grab().toImage().save(out);
        screenpicture::saveScreen(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-screen.png")));
    }
    const QString refusal = w->lblCDStatus->text();
    ASSERT_TRUE(refusal.startsWith(QStringLiteral("The drive 'D: copy.cue' holds no disc and cannot be written: its folder '")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("' does not exist."))) << refusal.toStdString();
    // Under the source drive, whole; the writer's rows below its lines, every control of the
    // page whole and none of them covered.
    EXPECT_TRUE(w->lblCDStatus->wordWrap());
    EXPECT_SHOWN_WHOLE(w->lblCDStatus);
    EXPECT_TRUE(w->lblCDStatus->toolTip().isEmpty());
    QStringList cut = clipped(w->TabSettings);
    cut.removeAll(refusal);  // a wrapped label asks for one line's width
    EXPECT_EQ(cut, QStringList());
    EXPECT_GT(w->cboDrv->geometry().top(), w->lblCDStatus->geometry().bottom());
    for (QWidget* row : std::initializer_list<QWidget*>{w->cboDrv, w->cboSpeed, w->cmdOpenDestCD, w->cmdClose, w->lblDiskSize, w->lblDiskCapacity}) {
        EXPECT_TRUE(row->isVisible()) << row->objectName().toStdString();
        EXPECT_FALSE(row->geometry().intersects(w->lblCDStatus->geometry())) << row->objectName().toStdString();
        EXPECT_LE(row->geometry().bottom(), w->TabSettings->height()) << row->objectName().toStdString();
    }
    EXPECT_EQ(w->lblCurrentTrack->text(), refusal);
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_EQ(logLines(w).count(refusal), 1) << logLines(w).join(QLatin1Char('\n')).toStdString();

    // A source that can be read: the status is ready again, the writer's rows back in place.
    w->cboDevices->setCurrentIndex(1);
    w->cboDevices_Click();
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    EXPECT_TRUE(w->lblCDStatus->toolTip().isEmpty());
    EXPECT_EQ(w->cboDrv->geometry().top(), TwipsToPixels(960));  // where the window lays the writer's row out

    // The missing folder as the writer: the run ends with its refusal ...
    chooseWriter(w, QStringLiteral("D:"));
    w->cmdConvert->click();
    ASSERT_TRUE(waitFor([w] { return idle(w); }));
    EXPECT_EQ(w->lblCurrentTrack->text(), refusal);
    EXPECT_EQ(w->windowTitle(), refusal);
    // ... which goes once the user picks another writer.
    const int other = w->cboDrv->findText(QStringLiteral("F: blank.cue"));
    ASSERT_GE(other, 0);
    w->cboDrv->setCurrentIndex(other);
    Q_EMIT w->cboDrv->activated(other);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Audio CD Duplicator"));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// A plain-file writer whose folder does not exist is one of the writers, refused before a track
// is ripped in the sentence every tool gives: the status and the caption show it whole.
// QM_SCREENSHOT_DUPLICATOR_PLAIN names the picture (the screen, frame and title, beside it as
// -screen.png).
TEST_F(DuplicatorPicture, APlainFileWriterInAMissingFolderIsRefusedBeforeARip)
{
    const QString source = discimages::WriteBinCue(dir.path(), QStringLiteral("concert"), {{true, 30}, {true, 30}});
    const QString missing = dir.filePath(QStringLiteral("copies/concert.img"));
    setDrives({source, missing});
    FrmAudioCDDuplicator* w = open();
    chooseWriter(w, QStringLiteral("E:"));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->cmdConvert->click();
    ASSERT_TRUE(waitFor([w] { return idle(w); }));
    QTest::qWait(200);
    const QString refusal = QStringLiteral("The drive 'E: %1' holds no disc and cannot be written: its folder '%2' does not exist.")
                                .arg(missing, QFileInfo(missing).path());
    EXPECT_EQ(w->lblCurrentTrack->text(), refusal);
    EXPECT_EQ(w->windowTitle(), refusal);
    EXPECT_EQ(w->lblState->text(), refusal);
    EXPECT_TRUE(logLines(w).filter(QStringLiteral("Start to rip")).isEmpty());
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DUPLICATOR_PLAIN");
    if (!out.isEmpty()) {
        w->grab().toImage().save(out);
        screenpicture::saveScreen(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-screen.png")));
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
