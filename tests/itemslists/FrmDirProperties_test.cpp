// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/itemslists/ItemsListFixtures.h"

#include "foundation/mdlModes.h"
#include "mainwindow/FrmDirProperties.h"
#include "mainwindow/ItemsListTree.h"
#include "platform/Shell.h"
#include "settings/ProgramOptions.h"
#include "settings/controls/LinkLabel.h"
#include "settings/controls/cTabControl.h"
#include "settings/controls/cTreeView.h"
#include "tests/support/FakeMessageBox.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

namespace {

// Test double for the shell service. It installs itself on construction and clears the service
// again on destruction, so exactly one instance should be alive at a time and only for the length
// of one test. open records each target and always reports success; startProgram always refuses.
class RecordingShell : public platform::ShellService {
public:
    // Each target handed to open, in call order, so a test can compare the whole sequence.
    QStringList opened;
    RecordingShell() { platform::setShellService(this); }
    ~RecordingShell() override { platform::setShellService(nullptr); }
    bool open(const QString& target) override
    {
        opened << target;
        return true;
    }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
};

// Host that reports a single CD drive named "D: Writer". The tree therefore has one child under
// the CDs node, which ADriveGetsACaptionAndNoFile takes as child(0).
class CdHost : public ItemsListHost {
public:
    long CDDriveCount() override { return 1; }
    QString CDDriveName(long) override { return QStringLiteral("D: Writer"); }
};

// Members are built in declaration order and destroyed in reverse. dir must come before folder,
// which derives its path from it. window must come before the widgets parented to it. lists is
// destroyed before grid and window, so the tree object goes away before the widgets it was given.
class FrmDirPropertiesTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // The trailing slash matters: node keys and expected paths are built by plain concatenation,
    // such as folder + "Rock.flst".
    QString folder = dir.filePath(QStringLiteral("Main")) + QLatin1Char('/');
    FakeProbe probe;
    CdHost host;
    QWidget window;
    cTreeView* tree = new cTreeView(&window);
    std::unique_ptr<cGrid> grid = makeItemGrid();
    QLabel* lblListName = new QLabel(&window);
    QProgressBar* prgStatus = new QProgressBar(&window);
    std::unique_ptr<ItemsListTree> lists;
    FakeMessageBox box;

    // Each test starts from default options and both global flags set to 1, with two list files on
    // disk. The tree is built from those files, and Rock is clicked so it is the open list.
    // TearDown puts the flags and options back.
    void SetUp() override
    {
        ProgramOptions = ProgramOptionsData{};
        ProgramOptions.txtToPath = folder;
        g_lAppIncItemsLists = 1;
        g_lAppIncCDRipper = 1;
        prgStatus->setVisible(false);
        QDir().mkpath(folder);
        // Each list file holds only "\r\n", so both lists are empty.
        for (const char* name : {"Rock.flst", "Jazz.flst"})
            writeBytes(folder + QString::fromLatin1(name), "\r\n");
        ItemsListControls c;
        c.tree = tree;
        c.grid = grid.get();
        c.lblListName = lblListName;
        c.prgStatus = prgStatus;
        lists = std::make_unique<ItemsListTree>(c, probe, host);
        lists->loader().SetSliceMilliseconds(0);
        lists->setTree();
        lists->cTreeView1_NodeClick(node(QStringLiteral("Rock.flst")));
    }
    void TearDown() override
    {
        g_lAppIncItemsLists = 0;
        g_lAppIncCDRipper = 0;
        ProgramOptions = ProgramOptionsData{};
    }
    // Looks a node up by its key, the full file path. The name must therefore carry the .flst
    // extension: node("Rock") would not match "Rock.flst".
    QTreeWidgetItem* node(const QString& name) { return lists->NodeByKey(folder + name); }
    // The contents text passed here is what lblContain is expected to show. The function returns
    // the loaded form, or nullptr when none was loaded, as for the main items node.
    FrmDirProperties* open(QTreeWidgetItem* n)
    {
        ShowItemsListProperties(*lists, n, QStringLiteral("0 Items, 0 KB, 00:00:00"));
        return g_frmDirProperties.loaded();
    }
};

TEST_F(FrmDirPropertiesTest, ShowsTheNodeItWasOpenedFor)
{
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Items List Properties"));
    EXPECT_EQ(w->txtFolderName->text(), QStringLiteral("Rock"));
    EXPECT_EQ(w->txtPath->text(), folder + QStringLiteral("Rock.flst"));
    EXPECT_EQ(w->lblContain->text(), QStringLiteral("0 Items, 0 KB, 00:00:00"));
    EXPECT_TRUE(w->bEditFolderName);
    EXPECT_TRUE(w->txtFolderName->isEnabled());
    EXPECT_EQ(w->cTabControl1->TabCount(), 1);

    g_frmDirProperties.unload();
    // After unloading, asking for the main items node's properties leaves no form loaded.
    EXPECT_EQ(open(lists->g_nodeMainItems()), nullptr);
}

// The largest difference in grey between a pixel of the picture and its most common colour
// (the background): text that can be read stands well apart from what it is drawn on.
int textContrast(const QImage& image)
{
    // Counts each distinct colour. An empty image leaves the map empty, so background stays 0 and
    // the result is 0.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The background is the colour with the highest count. Strict > keeps the first of equal
    // counts in hash iteration order.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Largest grey distance from the background. For example, a white background (grey 255) with a
    // black pixel (grey 0) gives 255.
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(background)));
    return contrast;
}

TEST_F(FrmDirPropertiesTest, TextsAreReadableAndTheFolderPictureIsDrawn)
{
    // The installer's first colours: white title text on a dark blue strip, on a white window.
    const QString backColor = g_sAppBackColor;
    // The back colour is changed only for the moment the window opens, and restored before any
    // assertion can return early. Later tests therefore see the original value.
    g_sAppBackColor = QStringLiteral("16777215");
    ProgramOptions.picColor = 8404992;
    ProgramOptions.picTextColor = 16777215;
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    g_sAppBackColor = backColor;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    // The window is grabbed once. Each control's picture is cut from it by mapping the control's
    // origin into window coordinates and taking its size.
    const QImage window = w->grab().toImage();
    auto shot = [&](QWidget* c) { return window.copy(QRect(c->mapTo(w, QPoint(0, 0)), c->size())); };
    for (QLabel* label : {w->lblTitle, w->lblFolderName, w->lblPath, w->lblThisFolderContain, w->lblContain,
                          static_cast<QLabel*>(w->lblOpenDestinationDestinationFolder)}) {
        // On the 0–255 grey scale, every label needs at least 120 between its text and its
        // background.
        EXPECT_GE(textContrast(shot(label)), 120) << label->text().toStdString();
    }
    // The title keeps the title-text colour; the page's labels keep their own.
    EXPECT_EQ(w->lblTitle->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_NE(w->lblFolderName->palette().color(QPalette::WindowText), QColor(Qt::white));

    // Counts pixels more than half opaque. More than a quarter of the picture must be drawn: a
    // 32×32 picture needs over 256 such pixels.
    const QImage folder = w->imgOpenDestFolder->pixmap().toImage();
    ASSERT_FALSE(folder.isNull());
    int drawn = 0;
    for (int y = 0; y < folder.height(); ++y)
        for (int x = 0; x < folder.width(); ++x)
            drawn += qAlpha(folder.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(drawn, folder.width() * folder.height() / 4);
    // The folder picture needs less contrast than text: 60.
    EXPECT_GE(textContrast(shot(w->imgOpenDestFolder)), 60);
}

TEST_F(FrmDirPropertiesTest, RefusedNamesKeepTheWindowOpen)
{
    // typed is what goes into the name box, message is the one prompt expected, and boxAfter is
    // the box's text afterwards. Blank input leaves it empty, " a/b " leaves "a/b", and "Jazz"
    // clashes with the existing list. The first two expected prompts end in 42 spaces.
    struct Case {
        QString typed;
        QString message;
        QString boxAfter;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("Empty Item Name.") + QString(42, u' '), QString()},
        {QStringLiteral(" a/b "), QStringLiteral("Illegal Item Name.") + QString(42, u' '), QStringLiteral("a/b")},
        {QStringLiteral("Jazz"), QStringLiteral("Folder name already exists, please select a different name."), QStringLiteral("Jazz")},
    };
    for (const Case& c : cases) {
        // Each case opens a fresh window and clears the recorded boxes, then unloads the window.
        // One case's state therefore never reaches the next.
        FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
        box.shown.clear();
        w->txtFolderName->setText(c.typed);
        w->cmdOk_Click();
        ASSERT_EQ(box.shown.size(), 1) << c.typed.toStdString();
        EXPECT_EQ(box.shown.at(0).prompt, c.message);
        EXPECT_EQ(w->txtFolderName->text(), c.boxAfter);
        EXPECT_TRUE(g_frmDirProperties.isLoaded());
        // A refused name never touches the list's file.
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Rock.flst")));
        g_frmDirProperties.unload();
    }
}

TEST_F(FrmDirPropertiesTest, IllegalCharactersCannotBeTyped)
{
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    w->txtFolderName->clear();
    w->show();
    // Keys are typed one by one. The box drops '/', ':' and '?' as they arrive, so only the
    // letters remain.
    QTest::keyClicks(w->txtFolderName, QStringLiteral("a/b:c?d"));
    EXPECT_EQ(w->txtFolderName->text(), QStringLiteral("abcd"));
}

TEST_F(FrmDirPropertiesTest, RenamesTheListItShowsEvenWhenAnotherIsSelected)
{
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    // The window captured Rock before Jazz was selected. OK must rename Rock, and the spaces
    // around "Blues" are trimmed.
    lists->cTreeView1_NodeClick(node(QStringLiteral("Jazz.flst")));
    w->txtFolderName->setText(QStringLiteral("  Blues  "));
    w->cmdOk_Click();

    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_FALSE(g_frmDirProperties.isLoaded());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Blues.flst")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Rock.flst")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Jazz.flst")));
    QTreeWidgetItem* blues = node(QStringLiteral("Blues.flst"));
    ASSERT_NE(blues, nullptr);
    EXPECT_EQ(cTreeView::Text(blues), QStringLiteral("Blues"));
    EXPECT_EQ(lblListName->text(), QStringLiteral("Jazz"));  // the open list keeps its label
}

TEST_F(FrmDirPropertiesTest, AnUnchangedNameOrCancelTouchesNothing)
{
    // Rock's modification time, taken before both attempts. If it is unchanged at the end, neither
    // OK with the same name nor Cancel rewrote the file.
    const QDateTime before = QFileInfo(folder + QStringLiteral("Rock.flst")).lastModified();
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    w->cmdOk_Click();
    EXPECT_FALSE(g_frmDirProperties.isLoaded());

    w = open(node(QStringLiteral("Rock.flst")));
    w->txtFolderName->setText(QStringLiteral("Other"));
    w->cmdCancel_Click();
    EXPECT_FALSE(g_frmDirProperties.isLoaded());
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("Rock.flst")).lastModified(), before);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Other.flst")));
}

TEST_F(FrmDirPropertiesTest, AFailedRenameIsReportedAndChangesNothing)
{
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    // The file vanishes while the window is open. The rename fails, and the tree and the open
    // list's label stay as they were.
    QFile::remove(folder + QStringLiteral("Rock.flst"));
    w->txtFolderName->setText(QStringLiteral("Blues"));
    w->cmdOk_Click();
    ASSERT_EQ(box.shown.size(), 1);
    // Gone behind the program's back: the list, the new name, what failed and the file.
    EXPECT_EQ(box.shown.at(0).prompt, QStringLiteral("The items list 'Rock' was not renamed to 'Blues': its file is not there any "
                                                     "more; another program renamed or removed it.\r\n\r\nFile: ") +
                                          folder + QStringLiteral("Rock.flst"));
    EXPECT_TRUE(g_frmDirProperties.isLoaded());
    EXPECT_NE(node(QStringLiteral("Rock.flst")), nullptr);
    EXPECT_EQ(cTreeView::Text(node(QStringLiteral("Rock.flst"))), QStringLiteral("Rock"));
    EXPECT_EQ(lblListName->text(), QStringLiteral("Rock"));
}

TEST_F(FrmDirPropertiesTest, OkNamesWhatItCouldNotRenameAndWhy)
{
    // Renamed in the tree while the window was open: OK says so, renames nothing, and the
    // window now shows the list under that name, so a second OK renames it.
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    // Out-parameter of the label edit; false after the call means the tree accepted the new name.
    bool cancel = false;
    lists->cTreeView1_AfterLabelEdit(node(QStringLiteral("Rock.flst")), QStringLiteral("Pop"), cancel);
    ASSERT_FALSE(cancel);
    w->txtFolderName->setText(QStringLiteral("Blues"));
    w->cmdOk_Click();
    ASSERT_EQ(box.shown.size(), 1);
    const QString told = box.shown.at(0).prompt;
    EXPECT_TRUE(told.startsWith(QStringLiteral("The items list 'Rock' was not renamed to 'Blues': it was renamed to 'Pop'")))
        << told.toStdString();
    EXPECT_TRUE(g_frmDirProperties.isLoaded());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Pop.flst")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Blues.flst")));
    EXPECT_EQ(w->txtPath->text(), folder + QStringLiteral("Pop.flst"));
    // The window now shows Pop.flst, so this second OK renames Pop to Blues and closes the window.
    w->cmdOk_Click();
    EXPECT_FALSE(g_frmDirProperties.isLoaded());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Blues.flst")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Pop.flst")));
    ASSERT_NE(node(QStringLiteral("Blues.flst")), nullptr);

    // Removed from the tree while the window was open: OK says so and renames nothing.
    box.shown.clear();
    w = open(node(QStringLiteral("Jazz.flst")));
    // RemoveItemsList removes the selected list, so Jazz is clicked first; its file is gone
    // afterwards.
    lists->cTreeView1_NodeClick(node(QStringLiteral("Jazz.flst")));
    lists->RemoveItemsList();
    ASSERT_FALSE(QFileInfo::exists(folder + QStringLiteral("Jazz.flst")));
    // Another list takes the removed one's name meanwhile: it is not the list shown here.
    cancel = false;
    // Renaming Blues to Jazz creates a Jazz.flst again. It is a different list, though, so the
    // window opened for the removed Jazz must still refuse.
    lists->cTreeView1_AfterLabelEdit(node(QStringLiteral("Blues.flst")), QStringLiteral("Jazz"), cancel);
    ASSERT_FALSE(cancel);
    w->txtFolderName->setText(QStringLiteral("Swing"));
    w->cmdOk_Click();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.at(0).prompt.startsWith(
        QStringLiteral("The items list 'Jazz' was not renamed to 'Swing': it is no longer in the tree of lists")))
        << box.shown.at(0).prompt.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Swing.flst")));
    // This Jazz.flst is the former Blues, left as it was.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Jazz.flst")));
}

TEST_F(FrmDirPropertiesTest, ANameThatWouldHideTheListIsRefusedWithTheReason)
{
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    // The spaces are trimmed first, so the name checked is ".hid".
    w->txtFolderName->setText(QStringLiteral(" .hid "));
    w->cmdOk_Click();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.at(0).prompt.contains(QStringLiteral("starts with a dot"))) << box.shown.at(0).prompt.toStdString();
    EXPECT_TRUE(g_frmDirProperties.isLoaded());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Rock.flst")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".hid.flst")));
}

TEST_F(FrmDirPropertiesTest, ADriveGetsACaptionAndNoFile)
{
    // The drive is the single child that CdHost's count of 1 puts under the CDs node. Clicking it
    // makes it the open list, so the label can follow the new caption.
    QTreeWidgetItem* drive = lists->g_nodeMainCDs()->child(0);
    lists->cTreeView1_NodeClick(drive);
    FrmDirProperties* w = open(drive);
    w->txtFolderName->setText(QStringLiteral("Artist - Album"));
    w->cmdOk_Click();
    EXPECT_EQ(cTreeView::Text(drive), QStringLiteral("Artist - Album"));
    EXPECT_EQ(lblListName->text(), QStringLiteral("Artist - Album"));
    // Only Rock.flst and Jazz.flst remain, so the caption created no file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST_F(FrmDirPropertiesTest, TheLinkOpensTheFolderOfTheList)
{
    // Constructed before the window opens, so the link's open call reaches this recorder. The
    // service is cleared when the test ends.
    RecordingShell shell;
    FrmDirProperties* w = open(node(QStringLiteral("Rock.flst")));
    w->lblOpenDestinationDestinationFolder_Click();
    EXPECT_EQ(shell.opened, QStringList{folder});
    EXPECT_TRUE(box.shown.isEmpty());

    // A folder that is not there is offered for creation; the box shows the closing "/".
    const QString missing = dir.filePath(QStringLiteral("new/place"));
    w->txtPath->setText(missing);
    // Answers Yes to the offer to create the missing folder. The folder is then made, the path
    // gains its "/", and the shell opens it.
    box.answer(platform::vbYes);
    w->lblOpenDestinationDestinationFolder_Click();
    EXPECT_EQ(w->txtPath->text(), missing + QLatin1Char('/'));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.at(0).prompt.startsWith(QStringLiteral("The folder ") + missing + QStringLiteral("/ does not exist.")));
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_EQ(shell.opened.last(), missing + QLatin1Char('/'));
}

}  // namespace
