// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/FileDialogs.h"

#include "foundation/mdlCommDialog.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/Printers.h"
#include "tests/support/ScreenPicture.h"

#include <QApplication>
#include <QColorDialog>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Acts on the next modal dialog once it is up, as the user would, and again while that same
// dialog stays up (an accept that comes before the dialog is ready is ignored). A dialog still up
// after 10 s is rejected and the test fails instead of hanging.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> act)
{
    struct State {
        QTimer timer;
        QElapsedTimer clock;
        QPointer<Dialog> target;  // the dialog acted on; a later dialog is someone else's
        bool found = false;
    };
    auto* state = new State;
    state->clock.start();
    QObject::connect(&state->timer, &QTimer::timeout, [state, act] {
        if (!state->found) {
            state->target = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            state->found = state->target != nullptr;
        }
        const bool up = state->target && state->target->isVisible();
        const bool done = state->found && !up;
        const bool late = state->clock.elapsed() > 10000;
        if (done || late) {
            if (late) {
                ADD_FAILURE() << "the dialog did not close";
                if (up)
                    static_cast<QDialog*>(state->target.data())->reject();
            }
            state->timer.stop();
            QTimer::singleShot(0, [state] { delete state; });
            return;
        }
        if (up)
            act(state->target);
    });
    state->timer.start(20);
}

// Types into the dialog's name box, as the user does. (selectFile() leaves the box alone once it
// has the focus, so it cannot stand in for typing.)
void typeName(QFileDialog* dialog, const QString& text)
{
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setText(text);
}

class RealDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::setFileDialogService(nullptr);
        for (const char* name : {"a.wav", "b.wav", "c.txt"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override { ResetDialogRecords(); }
    // The program's save (its question included) over the real dialog, starting in `dir`.
    void useSaveRecord()
    {
        g_FileDialog.lpstrTitle = QStringLiteral("Save as WAV file");
        g_FileDialog.lpstrInitialDir = dir.path();
    }
    QTemporaryDir dir;
};

TEST_F(RealDialogsTest, OpenReturnsTheAcceptedFilesAndNothingOnCancel)
{
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Add audio files");
    request.filter = QStringLiteral("Wave (*.wav)");
    request.initialFolder = dir.path();
    request.multiSelect = true;
    whenShown<QFileDialog>([](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Add audio files"));
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        typeName(d, QStringLiteral("\"a.wav\" \"b.wav\""));
        static_cast<QDialog*>(d)->accept();
    });
    const std::optional<QStringList> chosen = platform::fileDialogs().openFiles(request, nullptr);
    ASSERT_TRUE(chosen.has_value());
    QStringList sorted = *chosen;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{dir.filePath(QStringLiteral("a.wav")), dir.filePath(QStringLiteral("b.wav"))}));

    whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(platform::fileDialogs().openFiles(request, nullptr).has_value());
}

// The list's selection is what the dialog gives, but a name the user then types in its box,
// key by key, takes its place, as the toolkit's own dialog does.
TEST_F(RealDialogsTest, OpenGivesANameTypedOverAFileChosenInTheList)
{
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("Wave (*.wav)");
    request.initialFolder = dir.path();
    request.multiSelect = true;
    bool chosen = false;
    whenShown<QFileDialog>([&chosen](QFileDialog* d) {
        auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(view && box);
        if (!chosen) {
            const QModelIndexList a = view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole,
                                                           QStringLiteral("a.wav"), 1, Qt::MatchExactly);
            if (a.isEmpty())
                return;  // the folder is still being read
            // The click into the list takes the focus from the name box, which the dialog then fills.
            box->clearFocus();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(a.first()).center());
            ASSERT_EQ(box->text(), QStringLiteral("a.wav"));
            chosen = true;
        }
        // The user types into the box once it has the focus.
        d->activateWindow();
        box->setFocus();
        if (!box->hasFocus())
            return;
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("b.wav"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(platform::fileDialogs().openFiles(request, nullptr), QStringList{dir.filePath(QStringLiteral("b.wav"))});
}

// A name typed key by key that is a file of the folder is that file, whatever quotes and blanks
// it holds (the toolkit would cut it at its quotes and find nothing, or other files), also where
// the file-type filter keeps it out of the list.
TEST_F(RealDialogsTest, OpenGivesATypedNameThatHoldsQuotesWhole)
{
    const QStringList names{QStringLiteral("b\"q.wav"), QStringLiteral("a.wav\" \"b.wav"), QStringLiteral("\"c\".wav"),
                            QStringLiteral("  two  blanks .wav"), QStringLiteral("\"a.wav\" \"b.wav\"")};
    for (const QString& name : names) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("Wave (*.wav)");
    request.initialFolder = dir.path();
    request.multiSelect = true;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        whenShown<QFileDialog>([&name](QFileDialog* d) {
            auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(box);
            d->activateWindow();
            box->setFocus();
            if (!box->hasFocus())
                return;
            box->selectAll();
            QTest::keyClicks(box, name);
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(platform::fileDialogs().openFiles(request, nullptr), QStringList{dir.filePath(name)});
    }
}

// A name taken from the name box's completion list, by a click or by keys, is the file opened,
// though the list's selection still holds the file the typed start named: what the box holds
// when Open is clicked is what is opened, however it got there.
TEST_F(RealDialogsTest, OpenGivesTheNameTakenFromTheCompletionList)
{
    for (const char* name : {"a.wav b.wav", "a.wav.wav"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("Wave (*.wav)");
    request.initialFolder = dir.path();
    request.multiSelect = true;
    // How the user takes a completion once the list is up; the keys go where the user's go, to
    // the window, which hands them to the open list.
    const struct {
        const char* what;
        QList<Qt::Key> keys;  // none: the completion "a.wav.wav" is clicked
    } cases[] = {
        {"a click on a.wav.wav", {}},
        {"Down, Down, Return", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}},
        {"Down, Down, Down, Return", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        enum { Typing, Picking, Opening } step = Typing;
        QString taken;   // the completion the user took
        QString atOpen;  // the name box when Open was clicked
        QStringList selectedAtOpen;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
            auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(box && view && buttons && box->completer());
            QAbstractItemView* popup = box->completer()->popup();
            if (step == Typing) {
                if (view->model()->rowCount(view->rootIndex()) < 4)
                    return;  // the folder is still being read
                // On a desktop the window manager's activation of the dialog, coming after the
                // typing, would close the list again.
                d->activateWindow();
                box->setFocus();
                if (!box->hasFocus() || !d->isActiveWindow())
                    return;
                QObject::connect(d, &QDialog::accepted, d, [&, box, view] {
                    atOpen = box->text();
                    for (const QModelIndex& row : view->selectionModel()->selectedRows())
                        selectedAtOpen << row.data().toString();
                });
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("a.wav"));
                step = Picking;
                return;
            }
            if (step == Picking) {
                if (!popup->isVisible() || popup->model()->rowCount() < 3)
                    return;
                // The typed name has chosen its file in the list, as the user sees.
                ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
                EXPECT_EQ(view->selectionModel()->selectedRows().first().data().toString(), QStringLiteral("a.wav"));
                if (const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !pictures.isEmpty() && c.keys.isEmpty())
                    screenpicture::saveScreen(QDir(pictures).filePath(QStringLiteral("open-dialog-completion.png")));
                if (c.keys.isEmpty()) {
                    const QModelIndexList at = popup->model()->match(popup->model()->index(0, 0), Qt::DisplayRole,
                                                                     QStringLiteral("a.wav.wav"), 1, Qt::MatchExactly);
                    ASSERT_EQ(at.size(), 1);
                    taken = at.first().data().toString();
                    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(at.first()).center());
                } else {
                    for (const Qt::Key key : c.keys) {
                        if (key == Qt::Key_Return)
                            taken = popup->currentIndex().data().toString();
                        QTest::keyClick(d->windowHandle(), key);
                    }
                }
                step = Opening;
                return;
            }
            // Return has opened it already; after a click Open is clicked, as the user would.
            if (const QString pictures = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !pictures.isEmpty() && c.keys.isEmpty())
                screenpicture::saveScreen(QDir(pictures).filePath(QStringLiteral("open-dialog-completed.png")));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        const std::optional<QStringList> chosen = platform::fileDialogs().openFiles(request, nullptr);
        ASSERT_FALSE(taken.isEmpty());
        // Every case takes a name other than the one typed, which the list had selected.
        EXPECT_NE(taken, QStringLiteral("a.wav"));
        EXPECT_EQ(atOpen, taken);
        EXPECT_EQ(chosen, QStringList{dir.filePath(taken)}) << "selected in the list at Open: " << selectedAtOpen.join(u'|').toStdString();
    }
}

TEST_F(RealDialogsTest, SaveAsksBeforeOverwritingAndAddsTheSuffix)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Save;
    request.initialFolder = dir.path();
    request.defaultSuffix = QStringLiteral("flst");
    whenShown<QFileDialog>([](QFileDialog* d) {
        EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        typeName(d, QStringLiteral("list"));
        static_cast<QDialog*>(d)->accept();
    });
    const std::optional<QString> chosen = platform::fileDialogs().saveFile(request, nullptr);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.filePath(QStringLiteral("list.flst")));
}

// A link is asked about as a file is, and a link to a file names the file it leads to, which a
// save replaces. No keeps the dialog up for another name; Yes takes the link's name without a
// second question (the toolkit's own, about the link, is never asked).
TEST_F(RealDialogsTest, SaveAsksAboutALinkNamingWhatItReplaces)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("elsewhere/mine.wav"))).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere/none.wav")), dir.filePath(QStringLiteral("gone.wav"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere/mine.wav"), dir.filePath(QStringLiteral("take.wav"))));
    const QString mine = QFileInfo(dir.filePath(QStringLiteral("elsewhere/mine.wav"))).canonicalFilePath();
    const struct {
        QString name;
        QString question;
    } cases[] = {
        {QStringLiteral("gone.wav"), QStringLiteral("gone.wav already exists.\nDo you want to replace it?")},
        {QStringLiteral("take.wav"), QStringLiteral("take.wav already exists: it is a link to the file ") + mine +
                                         QStringLiteral(", which will be replaced.\nDo you want to replace it?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        FakeMessageBox boxes;
        boxes.answer(platform::vbNo);
        boxes.answer(platform::vbYes);
        ResetDialogRecords();
        useSaveRecord();
        int shown = 0;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            ++shown;
            typeName(d, c.name);
            static_cast<QDialog*>(d)->accept();
        });
        const FileDialogResult chosen = ShowSave(nullptr, QString());
        ASSERT_FALSE(chosen.cancelled);
        EXPECT_EQ(chosen.fileNames.value(1), dir.filePath(c.name));
        // Still up after the No: the name is given again.
        EXPECT_EQ(shown, 2);
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[0].prompt, c.question);
        EXPECT_EQ(boxes.shown[1].prompt, c.question);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Save as WAV file"));
    }
}

TEST_F(RealDialogsTest, FolderAndColour)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Folder;
    request.initialFolder = dir.path();
    whenShown<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); });
    EXPECT_EQ(platform::fileDialogs().browseFolder(request, nullptr).value_or(QString()), dir.path());

    platform::ColorDialogRequest colour;
    colour.initial = Qt::white;
    for (int i = 0; i < 16; ++i)
        colour.customColours << QColor(i, 0, 0);
    whenShown<QColorDialog>([](QColorDialog* d) {
        EXPECT_EQ(d->currentColor(), QColor(Qt::white));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(3, 0, 0));
        QColorDialog::setCustomColor(3, QColor(9, 9, 9));
        d->setCurrentColor(QColor(10, 20, 30));
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(platform::fileDialogs().chooseColor(colour, nullptr), QColor(10, 20, 30));
    EXPECT_EQ(colour.customColours[3], QColor(9, 9, 9));
}

}  // namespace
