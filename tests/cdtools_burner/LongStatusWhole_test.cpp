// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Refusals and drive states far longer than their places, in the audio CD burner and the MP3 CD
// maker: every one shown whole on its lines, the page shown whole beside it, the log at its end.
// QM_SCREENSHOT_LONGSTATUS names a folder for pictures of each step, for a person to look at.
#include "cdtools/BurnerDrivePanel.h"
#include "cdtools/FrmCDBurner.h"
#include "cdtools/FrmDataBurner3.h"
#include "commands/ToolWindows.h"
#include "settings/controls/TwipsGeometry.h"
#include "mainwindow/cStatusBar.h"
#include "settings/OutputFormatOptions.h"
#include "settings/controls/cTabControl.h"
#include "tests/cdtools_burner/ShownWhole.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/itemsgrid/ItemWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

class LongStatus : public ItemWindowTest {
protected:
    void TearDown() override
    {
        qputenv("QUILLMERE_DRIVES", "");
        ItemWindowTest::TearDown();
    }
    // A folder three levels down, each level a long name: what a drive's path holds in a
    // user's music collection.
    QString deepFolder()
    {
        const QString path = QDir(sourceFolder)
                                 .filePath(QStringLiteral("Recordings of the spring concert season at the old town hall/"
                                                          "Second evening with the chamber choir and the brass band/"
                                                          "Takes kept for the compact disc of the whole season"));
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    static void show(QWidget* w, const QString& step)
    {
        QCoreApplication::processEvents();
        w->repaint();
        const QString folder = qEnvironmentVariable("QM_SCREENSHOT_LONGSTATUS");
        if (!folder.isEmpty())
            w->grab().toImage().save(QDir(folder).filePath(step + QStringLiteral(".png")));
    }
    static void selectTab(BatchToolWindow* w, const char* key)
    {
        w->cTabControl1->SelectTab(QLatin1String(key));
        w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QLatin1String(key)));
    }
};

// Why a control of the page shown is not whole: past the page's edge, or under the status.
QString whyPageCut(const QWidget* page, const QWidget* status)
{
    if (page->isHidden())
        return {};
    const QRect statusInPage(status->mapTo(page->window(), QPoint(0, 0)) - page->mapTo(page->window(), QPoint(0, 0)), status->size());
    for (const QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isHidden() || w->width() == 0)
            continue;
        if (!page->rect().contains(w->geometry()))
            return w->objectName() + QStringLiteral(" reaches past the page");
        if (status->isVisible() && w->geometry().intersects(statusInPage))
            return w->objectName() + QStringLiteral(" lies under the status");
    }
    // The page itself within the tab control's frame.
    if (!page->parentWidget()->rect().contains(page->geometry()))
        return QStringLiteral("the page reaches past the window");
    return {};
}

#define EXPECT_PAGE_WHOLE(page, status) EXPECT_EQ(whyPageCut(page, status).toStdString(), std::string())

TEST_F(LongStatus, TheAudioBurnersStateAndRefusalShowWholeWithTheirPagesAndTheWindowComesBack)
{
    const QString deep = deepFolder();
    const QString taken = QDir(deep).filePath(QStringLiteral("Concert recorded live on the second evening of the season.cue"));
    fixtures::writeFile(QDir(deep).filePath(QStringLiteral("Concert recorded live on the second evening of the season.bin")),
                            QByteArray(2352, 'B'));
    const QString blank = QDir(sourceFolder).filePath(QStringLiteral("blank.cue"));
    qputenv("QUILLMERE_DRIVES", (taken + QLatin1Char(':') + blank).toUtf8());
    makeListOf(QStringLiteral("Songs"), {makeWav(QStringLiteral("Track 1.wav"), fixtures::Pcm{}, 1)});
    FrmMain* f = openMain();
    RegisterCDBurnerWindow();
    ToolWindow* h = ToolWindows::Load(QStringLiteral("Audio CD Maker"));
    f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
    FrmCDBurner* w = g_frmCDBurner.get();
    w->show();
    const int ownHeight = TwipsToPixels(BatchToolWindow::Layout::height);  // as the window is laid out
    QLabel* state = w->DrivePanel->lblState;
    ASSERT_TRUE(state->text().endsWith(QStringLiteral("the image would replace it."))) << state->text().toStdString();
    show(w, QStringLiteral("burner-state"));
    EXPECT_SHOWN_WHOLE(state);
    EXPECT_PAGE_WHOLE(w->TabSettings, w->lblCurrentTrack);
    // The page has not the lines the state needs: it grows, and the window with it.
    EXPECT_GT(w->height(), ownHeight);

    // The burn's refusal, on the log page it turns to.
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
    ASSERT_TRUE(w->lblCurrentTrack->text().endsWith(QStringLiteral("the image would replace it.(3)")))
        << w->lblCurrentTrack->text().toStdString();
    show(w, QStringLiteral("burner-refused-log"));
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);

    // Back on the settings page with both long: the page keeps every control, the status all
    // its lines, the window grows for them.
    selectTab(w, "Settings");
    show(w, QStringLiteral("burner-refused-settings"));
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_SHOWN_WHOLE(state);
    EXPECT_PAGE_WHOLE(w->TabSettings, w->lblCurrentTrack);
    EXPECT_FALSE(w->lblCurrentTrack->geometry().intersects(w->cTabControl1->geometry()));
    EXPECT_GT(w->height(), ownHeight);
    // What lies below the status moves with the window: the buttons stay on it, under the lines.
    EXPECT_GE(w->cmdConvert->geometry().top(), w->lblCurrentTrack->geometry().bottom());
    EXPECT_LE(w->cStatusBar1->geometry().bottom(), w->height() - 1);

    // Another drive: short texts, the window and its pages as laid out.
    w->DrivePanel->cboDrv->setCurrentIndex(1);
    Q_EMIT w->DrivePanel->cboDrv->activated(1);
    show(w, QStringLiteral("burner-ready"));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    // On a desktop the window manager answers the new size a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->height() == ownHeight; }, 3000)) << w->height();
    EXPECT_EQ(w->cTabControl1->geometry().bottom(), TwipsToPixels(BatchToolWindow::Layout::pages).bottom());
    EXPECT_EQ(w->cmdConvert->geometry().top(), TwipsToPixels(BatchToolWindow::Layout::buttonsTop));
    EXPECT_SHOWN_WHOLE(state);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A drive whose path is as long as folders may nest: the grown window still fits the screen,
// its buttons on it.
TEST_F(LongStatus, ADrivesStateAsLongAsAPathMayBeKeepsTheWindowOnTheScreen)
{
    QString deep = QDir(sourceFolder).filePath(QStringLiteral("d"));
    for (int i = 0; i < 14; ++i)
        deep += QStringLiteral("/Recordings of the spring concert season at the old town hall, %1 of them").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString taken = QDir(deep).filePath(QStringLiteral("Concert recorded live.cue"));
    fixtures::writeFile(QDir(deep).filePath(QStringLiteral("Concert recorded live.bin")), QByteArray(2352, 'B'));
    const QString blank = QDir(sourceFolder).filePath(QStringLiteral("blank.cue"));
    qputenv("QUILLMERE_DRIVES", (taken + QLatin1Char(':') + blank).toUtf8());
    makeListOf(QStringLiteral("Songs"), {makeWav(QStringLiteral("Track 1.wav"), fixtures::Pcm{}, 1)});
    FrmMain* f = openMain();
    RegisterCDBurnerWindow();
    ToolWindow* h = ToolWindows::Load(QStringLiteral("Audio CD Maker"));
    f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
    FrmCDBurner* w = g_frmCDBurner.get();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
    selectTab(w, "Settings");
    QTest::qWait(500);
    show(w, QStringLiteral("burner-deep"));
    // On a desktop the window manager answers the new size and place a moment later.
    const QRect screen = w->screen()->availableGeometry();
    const auto onScreen = [&](const QWidget* c) { return screen.contains(QRect(c->mapToGlobal(QPoint(0, 0)), c->size())); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(w->frameGeometry()); }, 3000))
        << w->frameGeometry().y() << "+" << w->frameGeometry().height() << " on " << screen.height();
    for (const QWidget* c : {static_cast<const QWidget*>(w->cmdConvert), static_cast<const QWidget*>(w->cmdExit),
                             static_cast<const QWidget*>(w->cStatusBar1)})
        EXPECT_TRUE(onScreen(c)) << c->objectName().toStdString();
    show(w, QStringLiteral("burner-deep"));
    // The lines that do not fit are cut from the end, whose whole text is the labels' tip.
    for (const QLabel* l : {w->lblCurrentTrack, w->DrivePanel->lblState}) {
        EXPECT_TRUE(l->text().endsWith(QStringLiteral("the image would replace it.")) ||
                    l->text().endsWith(QStringLiteral("the image would replace it.(3)")))
            << l->text().toStdString();
        const int needed = l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 100000), Qt::TextWordWrap, l->text()).height();
        if (l->height() < needed) {
            EXPECT_EQ(l->toolTip(), l->text());
            EXPECT_TRUE(l->alignment() & Qt::AlignTop);
        }
    }
    EXPECT_PAGE_WHOLE(w->TabSettings, w->lblCurrentTrack);
    // Short again: the window as laid out, and no tip left behind.
    w->DrivePanel->cboDrv->setCurrentIndex(1);
    Q_EMIT w->DrivePanel->cboDrv->activated(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->height() == TwipsToPixels(BatchToolWindow::Layout::height); }, 3000)) << w->height();
    EXPECT_TRUE(w->lblCurrentTrack->toolTip().isEmpty());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(LongStatus, TheMp3MakersRefusalLeavesTheSettingsPageWhole)
{
    OutputFormatOptions.cboMP3Bitrate = 128;
    OutputFormatOptions.cboMP3Samplerate = 44100;
    OutputFormatOptions.cboMP3Quality = 5;
    OutputFormatOptions.cboMP3Mode = 1;
    const QString missing =
        deepFolder() + QStringLiteral("/a folder the disc images were to go to, removed since/Holiday pictures and songs.iso");
    const QString blank = QDir(sourceFolder).filePath(QStringLiteral("blank.iso"));
    qputenv("QUILLMERE_DRIVES", (missing + QLatin1Char(':') + blank).toUtf8());
    makeListOf(QStringLiteral("Songs"), {makeWav(QStringLiteral("Track 1.wav"), fixtures::Pcm{}, 1)});
    FrmMain* f = openMain();
    RegisterDataBurnerWindow();
    ToolWindow* h = ToolWindows::Load(QStringLiteral("MP3 CD Maker"));
    h->cboTargetFormat_Text(QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)"));
    h->txtCDName(QStringLiteral("Songs"));
    f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
    FrmDataBurner3* w = g_frmDataBurner3.get();
    w->show();
    const int ownHeight = w->height();
    w->cmbEngine->setCurrentIndex(1);
    w->chkDoNotConvertSource->setChecked(true);
    w->cboDrv->setCurrentIndex(0);
    w->cmdConvert->click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); }));
    ASSERT_TRUE(w->lblCurrentTrack->text().contains(QStringLiteral("does not exist"))) << w->lblCurrentTrack->text().toStdString();
    show(w, QStringLiteral("mp3maker-refused-log"));
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);

    selectTab(w, "Settings");
    show(w, QStringLiteral("mp3maker-refused-settings"));
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGE_WHOLE(w->TabSettings, w->lblCurrentTrack);
    EXPECT_TRUE(w->TabSettings->rect().contains(w->cboFileName->geometry()));
    EXPECT_FALSE(w->lblCurrentTrack->geometry().intersects(w->cTabControl1->geometry()));

    w->cboDrv->setCurrentIndex(1);
    show(w, QStringLiteral("mp3maker-ready"));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->height() == ownHeight; }, 3000)) << w->height();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
