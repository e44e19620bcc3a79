// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/ControlCharacters.h"
#include "foundation/mdlFileTime.h"
#include "itemsgrid/FrmItem.h"
#include "mainwindow/cPopupMenu.h"
#include "mainwindow/cStatusBar.h"
#include "mainwindow/cToolbar.h"
#include "settings/controls/cTreeView.h"
#include "tests/itemsgrid/ItemsGridFixture.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/PlainUserPermissions.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <functional>

namespace {

// Fixture for the item grid's events: each test writes a list file through the fixture helpers,
// opens the main window on it, and checks three things. It checks the grid's rows, what was saved
// back to the list file, and the prompts captured in box.shown. The helpers below build
// text/uri-list data and deliver drag and drop events straight to a widget.
class GridEvents : public ItemsGridFixture {
protected:
    // A list of six items a..f with two records whose files are missing among them.
    FrmMain* openSix()
    {
        // Six real WAVs, then two paths that are never created: inserting at 1 and then at 5 gives
        // a, gone-1, b, c, d, gone-2, e, f, so the list file holds eight records.
        QStringList sources;
        for (const char* n : {"a", "b", "c", "d", "e", "f"})
            sources << makeWav(QLatin1String(n) + QStringLiteral(".wav"), 0.3);
        held1 = path(QStringLiteral("gone-1.wav"));
        held2 = path(QStringLiteral("gone-2.wav"));
        sources.insert(1, held1);
        sources.insert(5, held2);
        list = makeListOf(QStringLiteral("Six"), sources);
        FrmMain* f = openMain();
        // Only the six existing files become rows; the two missing records are held by the loader
        // instead (see HeldItemsSurvive...), so grid rows 1..6 are a..f.
        EXPECT_EQ(f->cGrid1->Rows(), 6);
        return f;
    }
    QStringList names(FrmMain* f)
    {
        QStringList n;
        // completeBaseName drops the last suffix, so "c.wav" yields "c" and row order can be
        // compared as short names.
        for (const QString& s : column(f->cGrid1, ItemRow::COL_ITEM_NAME))
            n << QFileInfo(s).completeBaseName();
        return n;
    }
    void expectHeldKept()
    {
        // Reads the list back from disk, so this checks what was saved rather than what the grid
        // shows.
        const QStringList files = listFiles(list);
        EXPECT_TRUE(files.contains(held1)) << files.join(u',').toStdString();
        EXPECT_TRUE(files.contains(held2));
    }
    ItemsListRecord recordOf(const QString& file)
    {
        // Returns the first record whose file field matches, or an empty record when none does; a
        // lookup for an absent file then fails on the field comparison rather than here.
        for (const ItemsListRecord& r : listRecords(list))
            if (r[fldFile] == file)
                return r;
        return {};
    }
    static std::unique_ptr<QMimeData> uriList(const QByteArray& lines)
    {
        // The caller owns the returned data and must keep it alive while events referencing it are
        // sent.
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QStringLiteral("text/uri-list"), lines);
        return mime;
    }
    static bool dragAccepted(QWidget* target, const QMimeData* mime)
    {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        // A constructed event starts out accepted, so it is cleared first; otherwise isAccepted()
        // would be true even if the target ignored the drag.
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    }
    // A drop goes where the drag was last accepted, as with a real drag.
    static void drop(QWidget* target, const QMimeData* mime)
    {
        // The enter event is sent whatever its outcome, so a drop reaches the target even where
        // the drag was refused, which lets the refusal tests check that the drop itself adds
        // nothing.
        dragAccepted(target, mime);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Path of the list file under test; each test sets it before openMain() so the window opens on
    // it.
    QString list;
    // The two missing files inserted by openSix(); they stay empty in tests that do not call it.
    QString held1;
    QString held2;
};

// The arguments to cGrid1_MouseUp are button, shift, x and y; the cases show toggling only in
// column 1, only at x up to 300, and never on a data-track row.
TEST_F(GridEvents, ClickInTheMarkColumnTogglesAndSaves)
{
    FrmMain* f = openSix();
    cGrid* g = f->cGrid1;
    // Row 4 is made a data track so the last case can show that its mark cannot be toggled.
    g->Cell(4, g->ColumnIndex(ItemRow::COL_TYPE)).Icon(ItemRow::kTypeData);
    struct Case {
        const char* what;
        long row;
        long column;
        double x;
        int button;
        bool toggles;
    };
    // The cutoff between 300 and 301 pins the click width of the mark area exactly; the middle
    // button (4) toggles like the left one (1).
    const Case cases[] = {
        {"left at 300 in column 1", 2, 1, 300, 1, true},
        {"left at 301", 2, 1, 301, 1, false},
        {"middle button at 0", 3, 1, 0, 4, true},
        {"column 3", 2, 3, 100, 1, false},
        {"data track", 4, 1, 100, 1, false},
    };
    for (const Case& c : cases) {
        g->CurrentRow(c.row);
        g->CurrentColumn(c.column);
        const long before = g->Cell(c.row, 1).Icon();
        // Snapshot of the file's identity; a change after the click shows the list was rewritten.
        const quint64 file = listfixtures::fileIdentity(list);
        f->cGrid1_MouseUp(c.button, 0, c.x, 50);
        EXPECT_EQ(g->Cell(c.row, 1).Icon() != before, c.toggles) << c.what;
        // Saved exactly when toggled.
        EXPECT_EQ(listfixtures::fileIdentity(list) != file, c.toggles) << c.what;
        if (c.toggles) {
            // The include field saves the mark icon's value as a decimal string, so it must equal
            // the icon read back from the grid.
            EXPECT_EQ(recordOf(cell(g, c.row, COL_FILE))[fldInc], QString::number(g->Cell(c.row, 1).Icon())) << c.what;
        }
    }
    g->CurrentRow(1);
    g->CurrentColumn(1);
    // A toggle at x = 0 on row 1 forces another save, after which the two missing records must
    // still be in the file.
    f->cGrid1_MouseUp(1, 0, 0, 0);
    expectHeldKept();

    // Through the control: a real click in row 5's mark cell.
    const QRect mark = g->visualRect(g->model().index(4, 0));
    // The grid must be shown so the viewport has geometry for visualRect and the simulated click.
    g->show();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, mark.center());
    EXPECT_EQ(g->CurrentRow(), 5);
    // Row 5 starts marked, so one click leaves it unmarked and saves "0" for it.
    EXPECT_EQ(g->Cell(5, 1).Icon(), ItemRow::kUnmarked);
    EXPECT_EQ(recordOf(cell(g, 5, COL_FILE))[fldInc], QStringLiteral("0"));
}

TEST_F(GridEvents, RightClickOpensTheItemsMenuOnlyOverRows)
{
    list = makeListOf(QStringLiteral("Empty"), {});
    FrmMain* f = openMain();
    f->show();
    // Button 2 over an empty grid: there is no row under the point, so no popup is recorded.
    f->cGrid1_MouseUp(2, 0, 100, 100);
    EXPECT_EQ(f->m_cMenu->LastPopup(), nullptr);
    // Handled as any other click: the (empty) list is written again.
    EXPECT_TRUE(QFileInfo::exists(list));

    const QString a = makeWav(QStringLiteral("a.wav"), 0.2);
    // Adds one row so the same right-click now lands over a row.
    g_frmStat->AddFilesToList({a}, f->cGrid1, f, false);
    f->cGrid1->CurrentColumn(1);
    f->cGrid1_MouseUp(2, 0, 100, 100);
    QMenu* menu = f->m_cMenu->LastPopup();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Mark/Unmark All"))) << captions.join(u'|').toStdString();
    // At the grid point, in the window.
    const QPoint expected = f->cGrid1->parentWidget()->mapToGlobal(f->cGrid1->pos() + QPoint(100 / 15, 100 / 15));
    EXPECT_LE((menu->pos() - expected).manhattanLength(), 2);
    menu->close();
    // No mark changed.
    EXPECT_EQ(f->cGrid1->Cell(1, 1).Icon(), ItemRow::kMarked);
}

TEST_F(GridEvents, DoubleClickOnADataTrackIsRefused)
{
    FrmMain* f = openSix();
    f->cGrid1->Cell(3, f->cGrid1->ColumnIndex(ItemRow::COL_TYPE)).Icon(ItemRow::kTypeData);
    // Double-clicking a data-track row shows one message and does not open the properties window.
    f->cGrid1_DblClick(3, 1);
    ASSERT_EQ(box.shown.size(), 1);
    // The prompt is compared exactly, including its 36 trailing spaces.
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("Cannot edit a data track.") + QString(36, u' '));
    f->cGrid1->CurrentRow(3);
    // The information grid's double-click follows the current row, which is the data track, so it
    // is refused with a second message.
    f->cGridInfo_DblClick();
    EXPECT_EQ(box.shown.size(), 2);
    EXPECT_FALSE(g_frmItem.isLoaded());

    // An audio row opens the item properties window, modally, on the current row.
    f->cGrid1->CurrentRow(2);
    QString shownName;
    bool modal = false;
    // The properties window is modal, so cGrid1_DblClick does not return until it closes; this
    // zero-delay timer runs inside that modal loop, records what is shown and presses Exit. An
    // ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(g_frmItem.isLoaded());
        modal = g_frmItem->isModal() && g_frmItem->isVisible();
        shownName = g_frmItem->txtItemName->text();
        g_frmItem->cmdExit->click();
    });
    // Grid row 2 is b.wav because the held records are not shown; the column given does not change
    // which row opens.
    f->cGrid1_DblClick(2, 3);
    EXPECT_TRUE(modal);
    EXPECT_EQ(shownName, QStringLiteral("b.wav"));
    EXPECT_FALSE(g_frmItem.isLoaded());
    EXPECT_EQ(box.shown.size(), 2);
}

TEST_F(GridEvents, DroppedUriListAddsLocalFilesAndNamesTheRest)
{
    list = makeListOf(QStringLiteral("Drops"), {});
    // The name mixes Cyrillic, accented and CJK letters with '#', which a URL must percent-encode
    // or it would be read as a fragment.
    const QString song = makeWav(QString::fromUtf8("Звук é 音 #1.wav"), 1.0);
    const QString folder = path(QStringLiteral("Folder"));
    QDir().mkpath(folder);
    const QString missing = path(QStringLiteral("missing.wav"));
    FrmMain* f = openMain();
    QByteArray lines;
    // Each URI is ended by CRLF, the text/uri-list line ending.
    for (const QString& p : {song, folder, missing})
        lines += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    lines += "http://example.com/song.mp3\r\n";
    // Confirms the bytes are percent-encoded, so the drop handler has to decode them to find the
    // file.
    ASSERT_TRUE(lines.contains("%D0%97"));  // percent-encoded, as file managers send it
    const auto mime = uriList(lines);

    EXPECT_TRUE(dragAccepted(f->cGrid1->viewport(), mime.get()));
    drop(f->cGrid1->viewport(), mime.get());

    // Of four entries only the local WAV is added; the folder, the missing file and the web
    // address add nothing.
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_EQ(cell(f->cGrid1, 1, COL_FILE), song);
    EXPECT_EQ(cell(f->cGrid1, 1, ItemRow::COL_ITEM_NAME), QString::fromUtf8("Звук é 音 #1.wav"));
    EXPECT_EQ(listFiles(list), QStringList{song});
    EXPECT_TRUE(f->m_lists->ListSummary().startsWith(QStringLiteral("1 Items, ")));
    ASSERT_EQ(box.shown.size(), 1);
    // All refusals from one drop are gathered into a single message, one CRLF-separated line per
    // refused entry, in the order dropped.
    const QStringList message = box.shown.first().prompt.split(QStringLiteral("\r\n"));
    // The folder is passed over without a word.
    EXPECT_EQ(message, (QStringList{QStringLiteral("Cannot add ") + missing + QStringLiteral(": it does not exist."),
                                    QStringLiteral("Cannot add http://example.com/song.mp3 (not a local file)")}));
}

// A file whose name holds a tab or a line break is named with them written out: the message
// keeps one line for each file refused.
TEST_F(GridEvents, ARefusedFileIsNamedWithItsControlCharactersWrittenOut)
{
    list = makeListOf(QStringLiteral("Controls"), {});
    // The tab and line break are part of the file name itself; this file is never created.
    const QString missing = path(QStringLiteral("mis\tsing\nsong.wav"));
    const QString junk = path(QStringLiteral("ju\tnk.wav"));
    // 4096 bytes of 'x' exist on disk but are not audio, so this file is refused for its content
    // rather than for being absent.
    ASSERT_TRUE(fixtures::writeFile(junk, QByteArray(4096, 'x')));
    FrmMain* f = openMain();
    const auto mime = uriList(QUrl::fromLocalFile(missing).toEncoded() + "\r\n" + QUrl::fromLocalFile(junk).toEncoded() + "\r\n");
    drop(f->cGrid1->viewport(), mime.get());

    EXPECT_EQ(f->cGrid1->Rows(), 0);
    ASSERT_EQ(box.shown.size(), 1);
    const QStringList message = box.shown.first().prompt.split(QStringLiteral("\r\n"));
    // Exactly two lines: the line break inside the first name must not split its message line.
    ASSERT_EQ(message.size(), 2) << box.shown.first().prompt.toStdString();
    EXPECT_EQ(message[0], QStringLiteral("Cannot add ") + WriteOutControlCharacters(missing) + QStringLiteral(": it does not exist."));
    EXPECT_TRUE(message[1].startsWith(QStringLiteral("Cannot add ") + WriteOutControlCharacters(junk) + QStringLiteral(": ")))
        << message[1].toStdString();
    // No line may keep a raw control character once the names are written out.
    for (const QString& line : message)
        EXPECT_FALSE(HoldsControlCharacters(line)) << line.toStdString();
}

TEST_F(GridEvents, AFileOutOfReachIsNamedWithTheSystemsReasonOnEveryWayIn)
{
    list = makeListOf(QStringLiteral("Reach"), {});
    const QString locked = path(QStringLiteral("locked"));
    QDir().mkpath(locked);
    const QString inLocked = locked + QStringLiteral("/song.wav");
    fixtures::Pcm pcm;
    ASSERT_TRUE(fixtures::writeFile(inLocked, fixtures::wavBytes(pcm, fixtures::sine(pcm, 4410))));
    // Clearing every permission bit on the folder makes the WAV inside it unreachable while it
    // still exists on disk.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const QString gone = path(QStringLiteral("gone.wav"));
    const struct {
        QString path;
        QString line;
    } files[] = {
        {inLocked, QStringLiteral("Cannot add ") + inLocked + QStringLiteral(": Cannot open it: Permission denied")},
        {gone, QStringLiteral("Cannot add ") + gone + QStringLiteral(": it does not exist.")},
    };
    FrmMain* f = openMain();
    {
        // Only within this scope does the process run with the plain-user permissions the checks
        // below rely on.
        PlainUserPermissions asAUser;
        // If the file can still be examined, the folder's mode is restored first so it can be
        // cleaned up, and the test is skipped.
        if (LookAtFile(inLocked).exists) {
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            GTEST_SKIP() << "this process reads a folder of mode 000 whatever its capabilities";
        }
        // The system's reason for the locked file is EACCES, which the expected line shows as
        // "Permission denied".
        EXPECT_EQ(LookAtFile(inLocked).error, EACCES);
        const struct {
            const char* way;
            std::function<void(const QString&)> add;
        } ways[] = {
            {"drop",
             [&](const QString& p) {
                 const auto mime = uriList(QUrl::fromLocalFile(p).toEncoded() + "\r\n");
                 drop(f->cGrid1->viewport(), mime.get());
             }},
            {"open dialog",
             [&](const QString& p) {
                 FakeFileDialogs dialogs;
                 dialogs.chooseFiles({p});
                 f->RunCommand(QStringLiteral("Add Files"));
             }},
            // What the recorder and the other windows hand over goes straight to the pass.
            {"adding pass", [&](const QString& p) { f->AddPathsAndSave({p}); }},
        };
        // Three ways in times two files gives six cases; each must add no row and show exactly one
        // message, with the same text whichever way the file came in.
        for (const auto& way : ways) {
            for (const auto& file : files) {
                SCOPED_TRACE(std::string(way.way) + " " + file.path.toStdString());
                // Cleared per case so each case's single message is counted on its own.
                box.shown.clear();
                way.add(file.path);
                EXPECT_EQ(f->cGrid1->Rows(), 0);
                ASSERT_EQ(box.shown.size(), 1);
                EXPECT_EQ(box.shown.first().prompt, file.line);
            }
        }
    }
    // Restores the folder's mode, checking it succeeded, so the retry below and cleanup can reach
    // the file.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Readable again, the same file goes in.
    box.shown.clear();
    // The same path now goes in without any message, so the earlier refusals came from the
    // permissions alone.
    f->AddPathsAndSave({inLocked});
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(GridEvents, EveryFileThatCouldNotBeAddedIsNamedHoweverManyOthersArePassedOver)
{
    list = makeListOf(QStringLiteral("Many"), {});
    // A folder's worth of files as a user drops them: mostly text, a few WAVs, and among them
    // an empty WAV, text named .mp3 and a WAV cut inside its header.
    QStringList dropped;
    for (int i = 1; i <= 1000; ++i)
        dropped << makeFile(QStringLiteral("note-%1.txt").arg(i, 4, 10, QLatin1Char('0')), "a line of text\n");
    QStringList wavs;
    for (int i = 1; i <= 10; ++i)
        wavs << makeWav(QStringLiteral("song-%1.wav").arg(i, 2, 10, QLatin1Char('0')), 0.1);
    dropped << wavs;
    const QString empty = makeFile(QStringLiteral("empty.wav"), {});
    const QString fake = makeFile(QStringLiteral("fake.mp3"), QByteArray(4000, 'x'));
    const QByteArray whole = fixtures::readFile(wavs.first());
    // Only the first 30 bytes of a valid WAV, so the file stops partway through its header.
    const QString damaged = makeFile(QStringLiteral("damaged.wav"), whole.left(30));
    const QString folder = path(QStringLiteral("a folder"));
    QDir().mkpath(folder);
    // The refused files come last, behind all the others.
    dropped << empty << fake << damaged << folder;

    FrmMain* f = openMain();
    QByteArray lines;
    for (const QString& p : dropped)
        lines += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    const auto mime = uriList(lines);
    drop(f->cGrid1->viewport(), mime.get());

    // Only the ten intact WAVs become rows, in the order dropped; the text files, the empty file
    // and the folder add nothing.
    EXPECT_EQ(column(f->cGrid1, COL_FILE), wavs);
    ASSERT_EQ(box.shown.size(), 1);
    const QStringList message = box.shown.first().prompt.split(QStringLiteral("\r\n"));
    // One line for each, in the order dropped, each with why; nothing for the text files, the
    // empty file or the folder, which are passed over.
    ASSERT_EQ(message.size(), 2) << box.shown.first().prompt.left(2000).toStdString();
    EXPECT_TRUE(message.at(0).startsWith(QStringLiteral("Cannot add ") + fake + QStringLiteral(": ")))
        << message.at(0).toStdString();
    EXPECT_TRUE(message.at(1).startsWith(QStringLiteral("Cannot add ") + damaged + QStringLiteral(": ")))
        << message.at(1).toStdString();
    for (const QString& line : message)
        EXPECT_GT(line.size(), QStringLiteral("Cannot add ").size() + damaged.size() + 8) << line.toStdString();
}

TEST_F(GridEvents, DropOnTheEmptyListPicture)
{
    list = makeListOf(QStringLiteral("Empty"), {});
    const QString a = makeWav(QStringLiteral("a.wav"), 1.0);
    const QString b = makeWav(QStringLiteral("b.wav"), 1.0);
    FrmMain* f = openMain();
    // An empty list shows the empty-list picture in place of rows.
    ASSERT_FALSE(f->picEmptyMsg->isHidden());
    const auto mime = uriList(QUrl::fromLocalFile(a).toEncoded() + "\r\n");
    EXPECT_TRUE(dragAccepted(f->lblAddorDrag, mime.get()));
    // The label on the picture accepts the drag and takes the drop like the grid does.
    drop(f->lblAddorDrag, mime.get());
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    // Once a row exists the picture is hidden.
    EXPECT_TRUE(f->picEmptyMsg->isHidden());
    const auto second = uriList(QUrl::fromLocalFile(b).toEncoded() + "\r\n");
    // sendEvent delivers to the hidden picture too, and the drop still adds b after a.
    drop(f->picEmptyMsg, second.get());
    EXPECT_EQ(listFiles(list), (QStringList{a, b}));
    // A drop of nothing usable still saves and refreshes.
    const quint64 file = listfixtures::fileIdentity(list);
    const auto none = uriList("file:///nowhere/at-all.wav\r\n");
    // A file URL for a path that does not exist adds nothing, yet the list is rewritten, as the
    // changed file identity shows.
    drop(f->lblEmptylist, none.get());
    EXPECT_NE(listfixtures::fileIdentity(list), file);
    EXPECT_EQ(listFiles(list), (QStringList{a, b}));
}

TEST_F(GridEvents, DragIsRefusedOverRootAndDriveNodes)
{
    list = makeListOf(QStringLiteral("L"), {});
    const QString a = makeWav(QStringLiteral("a.wav"), 1.0);
    FrmMain* f = openMain();
    const auto mime = uriList(QUrl::fromLocalFile(a).toEncoded() + "\r\n");
    // A node with key "##CDD:" is added under no parent to stand as a drive node.
    QTreeWidgetItem* drive = f->cTreeView1->AddNode(QStringLiteral("##CDD:"), QStringLiteral("D:"), -1, -1, nullptr);
    // Both the main-items root and the drive node must refuse drags; each is selected in turn
    // before the checks.
    for (QTreeWidgetItem* node : {g_nodeMainItems, drive}) {
        f->cTreeView1->SelectNode(node);
        ASSERT_EQ(f->cTreeView1->SelectedNode(), node);
        EXPECT_FALSE(dragAccepted(f->cGrid1->viewport(), mime.get()));
        EXPECT_FALSE(dragAccepted(f->picEmptyMsg, mime.get()));
        drop(f->cGrid1->viewport(), mime.get());
        // Calling the grid's drop handler directly, bypassing the refused drag, must add nothing
        // either.
        f->cGrid1_OLEDragDrop(mime.get(), 1, 1, 0, 0, 0);
        EXPECT_EQ(f->cGrid1->Rows(), 0);
        // g_frmStat, through which files get added, is never loaded for these nodes.
        EXPECT_FALSE(g_frmStat.isLoaded());
    }
    EXPECT_TRUE(box.shown.isEmpty());
    // Nothing was saved into the list for any of the attempts.
    EXPECT_TRUE(listRecords(list).isEmpty());
}

TEST_F(GridEvents, RemovingSelectedRowsKeepsTheOthersInOrder)
{
    FrmMain* f = openSix();
    cGrid* g = f->cGrid1;
    g->CurrentRow(2);
    // Model rows 2 and 4 are grid rows 3 and 5; with current row 2 this removes b, c and e.
    for (const int r : {3, 5})
        g->selectionModel()->select(g->model().index(r - 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Turning off the confirmation lets the removal run without a question.
    ProgramOptions.chkDisplayMSGWhenErase = false;
    f->RunCommand(QStringLiteral("Remove Item"));
    // Nothing yet: the removal runs on the timer's tick.
    EXPECT_EQ(g->Rows(), 6);
    // Remove Item only starts tmrRemove (50 ms); the rows are removed on its tick, which waitIdle
    // lets run.
    EXPECT_TRUE(f->tmrRemove->isActive());
    EXPECT_EQ(f->tmrRemove->interval(), 50);
    waitIdle(f);
    EXPECT_EQ(names(f), (QStringList{"a", "d", "f"}));
    EXPECT_TRUE(box.shown.isEmpty());
    // Redraw is back on after the removal, so the grid is not left frozen.
    EXPECT_TRUE(g->Redraw());
    QStringList saved;
    for (const QString& file : listFiles(list))
        saved << QFileInfo(file).completeBaseName();
    // Five records remain: a, d and f plus the two held ones.
    EXPECT_EQ(saved.size(), 5);
    EXPECT_EQ(saved.filter(QStringLiteral("gone")).size(), 2);
    // With the held names blanked out the rest join to "adf", so the saved order of the shown
    // items matches the grid.
    EXPECT_EQ(QStringList(saved).replaceInStrings(QRegularExpression(QStringLiteral("^gone-.*")), QString()).join(QString()),
              QStringLiteral("adf"));
}

TEST_F(GridEvents, RemovalAsksWhenTheOptionIsOn)
{
    FrmMain* f = openSix();
    cGrid* g = f->cGrid1;
    ProgramOptions.chkDisplayMSGWhenErase = true;
    // Grid row 4 is d.wav, which is the one item the question names.
    g->CurrentRow(4);
    box.answer(platform::vbNo);
    f->RunCommand(QStringLiteral("Remove Item"));
    waitIdle(f);
    ASSERT_EQ(box.shown.size(), 1);
    // One item is named bare; the list's name is quoted.
    EXPECT_EQ(box.shown.first().prompt, QStringLiteral("This operation will erase the d.wav under the 'Six'.\r\n\r\nContinue?"));
    // Answering No leaves all six rows in place.
    EXPECT_EQ(g->Rows(), 6);

    // Yes: the selected rows go; removing every row leaves the empty picture and an empty
    // list but for the held items.
    g->selectAll();
    f->RunCommand(QStringLiteral("Remove Item"));
    waitIdle(f);
    EXPECT_EQ(g->Rows(), 0);
    EXPECT_FALSE(f->picEmptyMsg->isHidden());
    EXPECT_EQ(listFiles(list), (QStringList{held1, held2}));
}

TEST_F(GridEvents, TheRemovalQuestionNamesEveryRowItRemoves)
{
    FrmMain* f = openSix();
    cGrid* g = f->cGrid1;
    ProgramOptions.chkDisplayMSGWhenErase = true;
    auto choose = [g](std::initializer_list<int> rows) {
        g->clearSelection();
        for (const int r : rows)
            g->selectionModel()->select(g->model().index(r - 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    struct Case {
        std::initializer_list<int> rows;
        QString named;
    } cases[] = {
        {{2, 3}, QStringLiteral("the 2 items 'b.wav', 'c.wav' under the 'Six'.")},
        {{1, 2, 3, 4, 5, 6}, QStringLiteral("the 6 items 'a.wav', 'b.wav', 'c.wav', 'd.wav', 'e.wav' and 1 more under the 'Six'.")},
    };
    for (const Case& c : cases) {
        box.shown.clear();
        box.answer(platform::vbNo);
        choose(c.rows);
        f->RunCommand(QStringLiteral("Remove Item"));
        waitIdle(f);
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_EQ(box.shown.first().prompt,
                  QStringLiteral("This operation will erase ") + c.named + QStringLiteral("\r\n\r\nContinue?"));
        EXPECT_EQ(g->Rows(), 6);
    }

    // No row chosen: nothing is asked and nothing goes, whatever the current row.
    box.shown.clear();
    // With no selection, Remove Item neither asks nor removes, even though a current row exists.
    g->clearSelection();
    f->RunCommand(QStringLiteral("Remove Item"));
    waitIdle(f);
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_EQ(g->Rows(), 6);
    expectHeldKept();
    // Eight records: the six shown rows plus the two held ones.
    EXPECT_EQ(listFiles(list).size(), 8);
}

TEST_F(GridEvents, MarkUnmarkAllKeepsTheSelectionForTheRemovalThatFollows)
{
    FrmMain* f = openSix();
    cGrid* g = f->cGrid1;
    ProgramOptions.chkDisplayMSGWhenErase = false;
    g->CurrentRow(3);
    g->selectAll();
    // Clicks the list toolbar's button found by its key, the same path a user's click takes.
    const auto listButton = [f](const char* key) { f->tlbrList->Click(f->tlbrList->ButtonIndex(QLatin1String(key))); };

    // Marks and icons change; what the user selected does not.
    const long marked = f->GetMarkedCount();
    listButton("MarkUnmark All");
    // The marked count changes, while the selection of all six rows and current row 3 do not.
    EXPECT_NE(f->GetMarkedCount(), marked);
    for (long r = 1; r <= 6; ++r)
        EXPECT_TRUE(g->RowSelected(r)) << "row " << r;
    EXPECT_EQ(g->CurrentRow(), 3);

    // Because the selection survived, this removal takes all six rows.
    listButton("Remove Item");
    waitIdle(f);
    EXPECT_EQ(g->Rows(), 0);
    EXPECT_EQ(listFiles(list), (QStringList{held1, held2}));
}

TEST_F(GridEvents, AfterARemovalTheInformationGridShowsTheNewCurrentRow)
{
    FrmMain* f = openSix();
    cGrid* g = f->cGrid1;
    cGrid* info = f->cGridInfo;
    ProgramOptions.chkDisplayMSGWhenErase = false;
    // The information grid shows its facts in column 2, one fact per row.
    const auto shown = [info](long row) { return info->Cell(row, 2).Text(); };
    g->CurrentRow(2);
    ASSERT_EQ(shown(1), cell(g, 2, ItemRow::COL_ITEM_NAME));

    // Row 2 goes; the row after it takes its number and its facts are the ones shown.
    f->RunCommand(QStringLiteral("Remove Item"));
    waitIdle(f);
    ASSERT_EQ(names(f), (QStringList{"a", "c", "d", "e", "f"}));
    const long current = g->CurrentRow();
    ASSERT_GE(current, 1);
    // The information grid has nine rows: 1 is the name, 2 the time, 3 the size, and 9 the current
    // row's number.
    ASSERT_EQ(info->Rows(), 9);
    EXPECT_EQ(shown(1), cell(g, current, ItemRow::COL_ITEM_NAME));
    EXPECT_EQ(shown(2), cell(g, current, ItemRow::COL_TIME));
    EXPECT_EQ(shown(3), cell(g, current, ItemRow::COL_SIZE));
    // After b goes, the row that takes its place is the current one, and its number is shown in
    // row 9.
    EXPECT_EQ(shown(9), QString::number(current));

    // The last rows gone: nothing is shown.
    g->selectAll();
    f->RunCommand(QStringLiteral("Remove Item"));
    waitIdle(f);
    EXPECT_EQ(g->Rows(), 0);
    // With no rows left the information grid is emptied as well.
    EXPECT_EQ(info->Rows(), 0);
}

TEST_F(GridEvents, HeldItemsSurviveEverySaveUntilTheListIsCleared)
{
    FrmMain* f = openSix();
    cGrid* g = f->cGrid1;
    // The loader keeps the two missing records apart from the grid as held items.
    ASSERT_EQ(f->m_lists->loader().Held().size(), 2);

    g->CurrentRow(2);
    g->CurrentColumn(1);
    // A left click at x = 10 in column 1 toggles row 2 and saves; each following step saves in its
    // own way, and the held records must survive every one.
    f->cGrid1_MouseUp(1, 0, 10, 10);
    expectHeldKept();
    f->RunCommand(QStringLiteral("MarkUnmark All"));
    f->MarkAllItems(true);
    expectHeldKept();
    // Row 1 is rewritten in the grid and then the grid is saved explicitly.
    f->ReplaceRow(1);
    f->SaveGridToFile();
    expectHeldKept();
    const QString extra = makeWav(QStringLiteral("extra.wav"), 0.2);
    const auto mime = uriList(QUrl::fromLocalFile(extra).toEncoded() + "\r\n");
    drop(g->viewport(), mime.get());
    expectHeldKept();
    EXPECT_TRUE(listFiles(list).contains(extra));
    g->CurrentRow(1);
    // Removing row 1 (a) leaves b..f plus extra: six rows, eight records with the held two.
    f->RunCommand(QStringLiteral("Remove Item"));
    waitIdle(f);
    expectHeldKept();
    EXPECT_EQ(listFiles(list).size(), 2 + 6);

    // "Clear the List" erases everything, as its question says.
    f->RunCommand(QStringLiteral("Clear the List"));
    // Clear the List acts only after its question is answered, so the rows are still there until
    // waitIdle.
    EXPECT_EQ(g->Rows(), 6);
    waitIdle(f);
    ASSERT_FALSE(box.shown.isEmpty());
    EXPECT_EQ(box.shown.last().prompt,
              QStringLiteral("This operation will erase all the items under the 'Six' list.\r\n\r\nAre you sure?"));
    EXPECT_EQ(g->Rows(), 0);
    // Unlike the other saves, clearing drops the held records too, leaving the list file empty.
    EXPECT_TRUE(listRecords(list).isEmpty());
}

TEST_F(GridEvents, SplitterDropsOnThePanesBesideTheGridResizeTheTree)
{
    list = makeListOf(QStringLiteral("L"), {});
    FrmMain* f = openMain();
    // The width is reset to 3000 before each drop so results from different panes start from the
    // same state.
    f->m_layout.cTreeView1.width = 3000;
    f->picTitleProject_DragDrop(f->picResizer, 2500, 0);
    const long fromTitle = f->m_layout.cTreeView1.width;
    f->m_layout.cTreeView1.width = 3000;
    // A resizer drop at the same x on the title bar and on the tree gives the same tree width.
    f->cTreeView1_DragDrop(f->picResizer, 2500, 0);
    EXPECT_EQ(f->m_layout.cTreeView1.width, fromTitle);
    // A drop at x = 10 would make the tree narrower than the minimum, so the width is clamped to
    // 1000.
    f->tlbrProjectsHost_DragDrop(f->picResizer, 10, 0);
    EXPECT_EQ(f->m_layout.cTreeView1.width, 1000);  // never narrower than 1000 twips

    f->m_layout.cTreeView1.width = 3000;
    // Drops at x = 600 on the list picture, the list title and the grid itself must all give the
    // same width.
    f->picList_DragDrop(f->picResizer, 600, 0);
    const long fromList = f->m_layout.cTreeView1.width;
    f->m_layout.cTreeView1.width = 3000;
    f->picTitleList_DragDrop(f->picResizer, 600, 0);
    EXPECT_EQ(f->m_layout.cTreeView1.width, fromList);
    f->m_layout.cTreeView1.width = 3000;
    f->cGrid1_DragDrop(f->picResizer, 600, 0);
    EXPECT_EQ(f->m_layout.cTreeView1.width, fromList);
}

}  // namespace
