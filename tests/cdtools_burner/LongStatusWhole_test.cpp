// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Refusals and drive states far longer than their places, in the audio CD burner and the MP3 CD
// maker: every one shown whole on its lines, the page shown whole beside it, the log at its end.
// QM_SCREENSHOT_LONGSTATUS names a folder for pictures of each step, for a person to look at.
#include "cdtools/BurnerDrivePanel.h"
#include "mainwindow/cStatusBar.h"
#include "settings/controls/TwipsGeometry.h"
#include "settings/controls/cTabControl.h"
#include "tests/cdtools_burner/BurnerWindowFixture.h"
#include "tests/cdtools_burner/ShownWhole.h"
#include "tests/components_cd/BurnFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// A step as the user sees it, and its picture where they are asked for.
void show(QWidget* w, const QString& step)
{
    QCoreApplication::processEvents();
    w->repaint();
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_LONGSTATUS");
    if (!folder.isEmpty())
        w->grab().toImage().save(QDir(folder).filePath(step + QStringLiteral(".png")));
}

void selectTab(BatchToolWindow* w, const char* key)
{
    w->cTabControl1->SelectTab(QLatin1String(key));
    w->cTabControl1_TabClick(w->cTabControl1->TabIndex(QLatin1String(key)));
}

class LongStatus : public BurnerWindowTest {
public:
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

// A window that burns, over a drive its burn refuses with a text far longer than the status's
// place, and a blank drive.
struct RefusingWindow {
    const char* pictures;  // the pictures of its steps are named for it
    // Opens the window over the two drives, the refused one chosen.
    BatchToolWindow* (*open)(LongStatus& test);
    void (*start)(BatchToolWindow* w);
    const char* refusal;
    bool refusalEnds;  // else the refusal holds it
    void (*chooseBlank)(BatchToolWindow* w);
    // The drive's own state, long too, where the window shows one; else null.
    QLabel* (*driveState)(BatchToolWindow* w);
    // A control of the settings page that stays whole on it; else null.
    QWidget* (*keptOnSettings)(BatchToolWindow* w);
};

void PrintTo(const RefusingWindow& c, std::ostream* os) { *os << c.pictures; }

FrmCDBurner* audioBurner(BatchToolWindow* w) { return static_cast<FrmCDBurner*>(w); }
FrmDataBurner3* mp3Maker(BatchToolWindow* w) { return static_cast<FrmDataBurner3*>(w); }

const RefusingWindow kRefusingWindows[] = {
    {"burner",
     [](LongStatus& t) -> BatchToolWindow* {
         return t.openAudioBurner({t.takenDrive(t.deepFolder(), QStringLiteral("Concert recorded live on the second evening of the season")),
                                   t.blankDrive(QStringLiteral("cue"))});
     },
     [](BatchToolWindow* w) { w->cmdConvert->click(); }, "the image would replace it.(3)", true,
     [](BatchToolWindow* w) {
         audioBurner(w)->DrivePanel->cboDrv->setCurrentIndex(1);
         Q_EMIT audioBurner(w)->DrivePanel->cboDrv->activated(1);
     },
     [](BatchToolWindow* w) -> QLabel* { return audioBurner(w)->DrivePanel->lblState; },
     [](BatchToolWindow*) -> QWidget* { return nullptr; }},
    {"mp3maker",
     [](LongStatus& t) -> BatchToolWindow* {
         return t.openMp3Maker(
             {t.deepFolder() + QStringLiteral("/a folder the disc images were to go to, removed since/Holiday pictures and songs.iso"),
              t.blankDrive(QStringLiteral("iso"))});
     },
     [](BatchToolWindow* w) { LongStatus::startMp3Burn(mp3Maker(w)); }, "does not exist", false,
     [](BatchToolWindow* w) { mp3Maker(w)->cboDrv->setCurrentIndex(1); },
     [](BatchToolWindow*) -> QLabel* { return nullptr; },
     [](BatchToolWindow* w) -> QWidget* { return mp3Maker(w)->cboFileName; }},
};

class LongRefusal : public LongStatus, public testing::WithParamInterface<RefusingWindow> {};

// The refusal is whole on the log page the window turns to and on the settings page, the page
// shown whole beside it; another drive chosen, the window and its pages are as laid out again.
TEST_P(LongRefusal, IsWholeOnEachPageAndTheWindowComesBack)
{
    const RefusingWindow& c = GetParam();
    const QString pictures = QLatin1String(c.pictures);
    BatchToolWindow* w = c.open(*this);
    w->show();
    const int ownHeight = TwipsToPixels(BatchToolWindow::Layout::height);  // as the window is laid out
    QLabel* state = c.driveState(w);
    if (state) {
        ASSERT_TRUE(state->text().endsWith(QStringLiteral("the image would replace it."))) << state->text().toStdString();
        show(w, pictures + QStringLiteral("-state"));
        EXPECT_SHOWN_WHOLE(state);
        EXPECT_PAGE_WHOLE(w->TabSettings, w->lblCurrentTrack);
        // The page has not the lines the state needs: it grows, and the window with it.
        EXPECT_GT(w->height(), ownHeight);
    }

    c.start(w);
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); }));
    const QString refusal = w->lblCurrentTrack->text();
    ASSERT_TRUE(c.refusalEnds ? refusal.endsWith(QLatin1String(c.refusal)) : refusal.contains(QLatin1String(c.refusal)))
        << refusal.toStdString();
    show(w, pictures + QStringLiteral("-refused-log"));
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGES_NOT_COVERED(w->lblCurrentTrack, w->cTabControl1, w->txtLog);

    selectTab(w, "Settings");
    show(w, pictures + QStringLiteral("-refused-settings"));
    EXPECT_SHOWN_WHOLE(w->lblCurrentTrack);
    EXPECT_PAGE_WHOLE(w->TabSettings, w->lblCurrentTrack);
    EXPECT_FALSE(w->lblCurrentTrack->geometry().intersects(w->cTabControl1->geometry()));
    if (QWidget* kept = c.keptOnSettings(w)) {
        EXPECT_TRUE(w->TabSettings->rect().contains(kept->geometry())) << kept->objectName().toStdString();
    }
    if (state) {
        // Both long: the window grows for them, and what lies below the status moves with it,
        // the buttons on it, under the lines.
        EXPECT_SHOWN_WHOLE(state);
        EXPECT_GT(w->height(), ownHeight);
        EXPECT_GE(w->cmdConvert->geometry().top(), w->lblCurrentTrack->geometry().bottom());
        EXPECT_LE(w->cStatusBar1->geometry().bottom(), w->height() - 1);
    }

    // Another drive: short texts, the window and its pages as laid out.
    c.chooseBlank(w);
    show(w, pictures + QStringLiteral("-ready"));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Ready."));
    // On a desktop the window manager answers the new size a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->height() == ownHeight; }, 3000)) << w->height();
    if (state) {
        EXPECT_EQ(w->cTabControl1->geometry().bottom(), TwipsToPixels(BatchToolWindow::Layout::pages).bottom());
        EXPECT_EQ(w->cmdConvert->geometry().top(), TwipsToPixels(BatchToolWindow::Layout::buttonsTop));
        EXPECT_SHOWN_WHOLE(state);
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Windows, LongRefusal, testing::ValuesIn(kRefusingWindows),
                         [](const testing::TestParamInfo<RefusingWindow>& info) { return std::string(info.param.pictures); });

// A drive whose path is as long as folders may nest: the grown window still fits the screen,
// its buttons on it.
TEST_F(LongStatus, ADrivesStateAsLongAsAPathMayBeKeepsTheWindowOnTheScreen)
{
    QString deep = QDir(sourceFolder).filePath(QStringLiteral("d"));
    for (int i = 0; i < 14; ++i)
        deep += QStringLiteral("/Recordings of the spring concert season at the old town hall, %1 of them").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    FrmCDBurner* w = openAudioBurner({takenDrive(deep, QStringLiteral("Concert recorded live")), blankDrive(QStringLiteral("cue"))});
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

}  // namespace
