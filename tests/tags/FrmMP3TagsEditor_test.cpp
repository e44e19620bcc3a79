// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tags/editor/FrmMP3TagsEditor.h"

#include "foundation/mdlModes.h"
#include "tags/lib/cMP3ID3v2.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FakeMessageBox.h"
#include "tests/support/SmallDisk.h"
#include "tests/tags_lib/TagFixtures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tagfix;

namespace {

// The captions of all tabs in display order, so a test can compare the whole tab set with one
// QStringList.
QStringList tabs(QTabBar* bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i)
        out << bar->tabText(i);
    return out;
}

// Each test gets its own QTemporaryDir, which is removed with the fixture. path() names a file in
// it, "a.mp3" unless another name is given.
class TagsEditorWindowTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("a.mp3")) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(TagsEditorWindowTest, LoadsWithAllVersionsAndTheGeneralTab)
{
    // get() loads the window on first use. ResetBetweenTests unloads every form after a test, so
    // each test meets a freshly loaded editor.
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("MP3 Tags Editor"));
    EXPECT_EQ(w->cboID3->count(), 3);
    EXPECT_EQ(w->cboID3->currentText(), QStringLiteral("ID3 v1+v2"));
    EXPECT_EQ(tabs(w->cTabControl1), QStringList({"General", "Advanced", "Lyrics"}));
    EXPECT_TRUE(w->froGeneral->isVisibleTo(w));
    EXPECT_FALSE(w->froAdvanced->isVisibleTo(w));
    EXPECT_FALSE(w->cmdApply->isEnabled());
    // The genre list holds 148 entries. Item 0 carries 255, the same value Genre() returns in a
    // later test when the genre is only free text.
    EXPECT_EQ(w->cboGenre->count(), 148);
    EXPECT_EQ(w->cboGenre->itemData(0).toInt(), 255);

    w->cTabControl1->setCurrentIndex(2);
    EXPECT_TRUE(w->froLyric->isVisibleTo(w));
    EXPECT_FALSE(w->froGeneral->isVisibleTo(w));

    // Setting the index does not run the version handler here, so the test calls cboID3_Click
    // itself. Index 0 is the ID3v1-only choice, which keeps just the General tab.
    w->cboID3->setCurrentIndex(0);
    w->cboID3_Click();
    EXPECT_EQ(tabs(w->cTabControl1), QStringList({"General"}));
    EXPECT_TRUE(w->froGeneral->isVisibleTo(w));
}

TEST_F(TagsEditorWindowTest, ChoosingAFileReadsItAndApplyWritesIt)
{
    const QByteArray audio = fakeAudio(2000);
    writeAll(path(), buildTag(3, {{"TIT2", latin1Text("Old")}, {"TCON", latin1Text("(17)")}}, 100) + audio);
    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();

    // A cancelled open dialog leaves no source file and Apply disabled. It still counts as a
    // request, which is why two requests are expected after the second click.
    dialogs.cancelOpen();
    w->cmdSelectFile_Click();
    EXPECT_FALSE(w->cmdApply->isEnabled());
    EXPECT_TRUE(w->sSourceFile->toPlainText().isEmpty());

    dialogs.chooseFiles({path()});
    w->cmdSelectFile_Click();
    ASSERT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(dialogs.requests.last().title, QStringLiteral("Open MP3 audio file"));
    EXPECT_TRUE(dialogs.requests.last().filter.contains(QStringLiteral("*.mp3")));
    EXPECT_EQ(w->sSourceFile->toPlainText(), path());
    EXPECT_TRUE(w->cmdApply->isEnabled());
    EXPECT_EQ(w->txtTitle->text(), QStringLiteral("Old"));
    // The tag's TCON "(17)" is shown as the genre list's "Rock".
    EXPECT_EQ(w->cboGenre->currentText(), QStringLiteral("Rock"));

    w->txtTitle->setText(QStringLiteral("New"));
    w->txtCopyright->setText(QStringLiteral("me"));
    // Only a prefix is typed. After Apply the box shows the full list entry "Classic Rock", and
    // the tag stores that entry as genre number 1.
    w->cboGenre->setEditText(QStringLiteral("Class"));
    w->cmdApply_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("Done."));
    EXPECT_EQ(boxes.shown[0].style, platform::vbInformation);
    EXPECT_EQ(boxes.shown[0].title, g_sAppName + QLatin1Char(' ') + g_sAppVersion);
    EXPECT_EQ(w->cboGenre->currentText(), QStringLiteral("Classic Rock"));

    cMP3ID3v2 back;
    back.MP3File(path());
    EXPECT_EQ(back.Title(), QStringLiteral("New"));
    EXPECT_EQ(back.Copyright(), QStringLiteral("me"));
    EXPECT_EQ(back.Genre(), 1);
    const QByteArray after = readAll(path());
    // In "ID3 v1+v2" the last 128 bytes hold the ID3v1 record, so the audio must end right before
    // them and be unchanged byte for byte.
    EXPECT_EQ(after.mid(after.size() - 128 - audio.size(), audio.size()), audio);

    // Editing and then changing the version re-reads the file and drops the edit.
    w->txtTitle->setText(QStringLiteral("unsaved"));
    // Changing the version reloads the chosen file, so the unsaved title is replaced by the saved
    // one.
    w->cboID3->setCurrentIndex(1);
    w->cboID3_Click();
    EXPECT_EQ(w->txtTitle->text(), QStringLiteral("New"));
}

TEST_F(TagsEditorWindowTest, ApplyErrorIsShownWithItsNumber)
{
    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    // Choosing a file that does not exist loads nothing. Apply then reports error 53 and must not
    // create the file.
    dialogs.chooseFiles({path(QStringLiteral("absent.mp3"))});
    w->cmdSelectFile_Click();
    EXPECT_TRUE(w->txtTitle->text().isEmpty());
    w->cmdApply_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("File not found(53)\r\n\r\nThe file '") + path(QStringLiteral("absent.mp3")) +
                                         QStringLiteral("' is not there; nothing was written."));
    EXPECT_EQ(boxes.shown[0].style, platform::vbInformation);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("absent.mp3"))));

    // A tag that could not be read through is left as it is, and the user is told.
    QByteArray tag = buildTag(3, {{"TIT2", latin1Text("x")}, {"PRIV", QByteArray("o\0data", 6)}}, 10);
    // The PRIV frame's size is overwritten with 900, far past the end of the tag. The ID3v2-only
    // version then has to report error 321 rather than write, and the file must keep every byte.
    tag.replace(tag.indexOf("PRIV") + 4, 4, be32(900));
    const QByteArray content = tag + fakeAudio(1000);
    writeAll(path(), content);
    dialogs.chooseFiles({path()});
    w->cboID3->setCurrentIndex(1);
    w->cboID3_Click();
    w->cmdSelectFile_Click();
    w->txtTitle->setText(QStringLiteral("y"));
    w->cmdApply_Click();
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[1].prompt.startsWith(path())) << boxes.shown[1].prompt.toStdString();
    EXPECT_TRUE(boxes.shown[1].prompt.endsWith(QStringLiteral("(321)\r\n\r\nThe file '") + path() +
                                               QStringLiteral("' was not changed.")))
        << boxes.shown[1].prompt.toStdString();
    EXPECT_EQ(readAll(path()), content);
}

TEST_F(TagsEditorWindowTest, AFileDeletedWhileShownIsAnErrorAndIsNotCreatedAgain)
{
    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    // For each of the three versions, the file is read and then deleted before Apply. Listing
    // hidden entries as well checks that neither the file nor any leftover helper file appears in
    // the folder.
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        writeAll(path(), buildTag(3, {{"TIT2", latin1Text("Old")}}) + fakeAudio(3000) + "TAG" +
                             QByteArray("Old").leftJustified(125, ' '));
        w->cboID3->setCurrentIndex(version);
        w->cboID3_Click();
        dialogs.chooseFiles({path()});
        w->cmdSelectFile_Click();
        ASSERT_EQ(w->txtTitle->text(), QStringLiteral("Old"));
        ASSERT_TRUE(QFile::remove(path()));
        w->txtTitle->setText(QStringLiteral("New"));
        boxes.shown.clear();
        w->cmdApply_Click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("File not found(53)\r\n\r\nThe file '") + path() +
                                             QStringLiteral("' is not there; nothing was written."));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

TEST_F(TagsEditorWindowTest, ApplyOntoAFullDiskLeavesBothTagsAsTheyWere)
{
    const QString small = path(QStringLiteral("small"));
    // A 64k filesystem that is too small for the rewrite. Where it cannot be mounted, the test is
    // skipped with the reason given.
    const smalldisk::SmallDisk disk(small, "64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    // Room for an ID3v1 record at the end of the file, none for a copy of the file with a new
    // ID3v2 tag in front.
    const QString file = small + QStringLiteral("/song.mp3");
    const QByteArray content = fakeAudio(40000);
    writeAll(file, content);
    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    ASSERT_EQ(w->cboID3->currentText(), QStringLiteral("ID3 v1+v2"));
    dialogs.chooseFiles({file});
    w->cmdSelectFile_Click();
    w->txtTitle->setText(QStringLiteral("New"));
    w->txtYear->setText(QStringLiteral("2011"));
    w->cmdApply_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    // Disk full (61) must leave the original untouched, and the folder listing must hold only
    // song.mp3, so no partial copy remains.
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("Disk full(61)\r\n\r\nThe file '") + file + QStringLiteral("' was not changed."));
    EXPECT_TRUE(readAll(file) == content) << "the file is " << readAll(file).size() << " bytes";
    EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("song.mp3")});
}

TEST_F(TagsEditorWindowTest, ApplyOnAFileThatCannotBeWrittenSaysItWasNotChanged)
{
    const QString small = path(QStringLiteral("small"));
    // The filesystem is made read-only after the file is written. Apply must then fail with error
    // 70 for every version without changing a byte.
    smalldisk::SmallDisk disk(small, "256k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    const QString file = small + QStringLiteral("/song.mp3");
    const QByteArray content = buildTag(3, {{"TIT2", latin1Text("Old")}}, 100) + fakeAudio(3000) + "TAG" +
                               QByteArray("Old").leftJustified(125, ' ');
    writeAll(file, content);
    ASSERT_TRUE(disk.makeReadOnly());
    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    // Each version writes first what the other does not: ID3v1 alone, ID3v2 alone, both.
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        w->cboID3->setCurrentIndex(version);
        w->cboID3_Click();
        dialogs.chooseFiles({file});
        w->cmdSelectFile_Click();
        ASSERT_EQ(w->txtTitle->text(), QStringLiteral("Old"));
        w->txtTitle->setText(QStringLiteral("New"));
        boxes.shown.clear();
        w->cmdApply_Click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].prompt,
                  QStringLiteral("Permission denied(70)\r\n\r\nThe file '") + file + QStringLiteral("' was not changed."));
        EXPECT_TRUE(readAll(file) == content);
    }
    disk.makeWritable();
}

TEST_F(TagsEditorWindowTest, GenreTextNoEntryHoldsStaysAndOnlyThePlainCommentIsEdited)
{
    // A version 2.4 tag holding a free-text genre and two COMM frames: one with a description, and
    // one with an empty description, which is the comment the window shows.
    writeAll(path(), buildTag(4, {{"TCON", utf8Text(QStringLiteral("Bigbeat"))},
                                  {"COMM", QByteArray("\0engiTunNORM\0 0001", 19)},
                                  {"COMM", QByteArray("\0eng\0mine", 9)}},
                              20) +
                         fakeAudio(1000));
    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    dialogs.chooseFiles({path()});
    w->cmdSelectFile_Click();
    EXPECT_EQ(w->cboGenre->currentText(), QStringLiteral("Bigbeat"));
    EXPECT_EQ(w->txtDescription->toPlainText(), QStringLiteral("mine"));
    w->txtDescription->setPlainText(QStringLiteral("edited"));
    w->cmdApply_Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("Done."));
    EXPECT_EQ(w->cboGenre->currentText(), QStringLiteral("Bigbeat"));

    cMP3ID3v2 back;
    back.MP3File(path());
    EXPECT_EQ(back.Genre(), 255);
    EXPECT_EQ(back.OtherGenreName(), QStringLiteral("Bigbeat"));
    EXPECT_EQ(back.Comment(), QStringLiteral("edited"));
    // Both comments survive the edit; only the one with the empty description changed.
    EXPECT_EQ(back.TagsInFrame(QStringLiteral("COMM")), 2);
    // The untouched frame in full: "COMM", a size of 0x13 (19, the payload length), two zero flag
    // bytes, then the 19 payload bytes, making 29 bytes in all.
    EXPECT_TRUE(readAll(path()).contains(QByteArray("COMM\0\0\0\x13\0\0\0engiTunNORM\0 0001", 29)));
}

// "ID3 v1+v2": a file with only an ID3v1 record whose fields a program filled with zeros and
// stray bytes, and a title typed in the window. Into the new ID3v2 tag go only the record's values
// that are text of their field; what the user typed goes in as typed.
TEST_F(TagsEditorWindowTest, OnlyValidValuesOfTheID3v1RecordGoIntoANewID3v2Tag)
{
    // Each case gives the ID3v1 fields as raw bytes and the ID3v2 frames and values expected after
    // a title-only edit. Empty expected strings mean that field must not be carried over.
    struct Case {
        const char* name;
        QByteArray artist, year, comment;  // the record's fields, padded with zeros
        uint8_t genre;
        const char* typedYear;  // typed into the year box; empty leaves it
        QStringList frames;     // of the ID3v2 tag afterwards, in the order the window sets them
        const char* v2Artist, *v2Year, *v2Comment;
    };
    const std::vector<Case> cases = {
        {"a year of zeros after a digit", "Band", QByteArray("0\0\0\0", 4), "", 255, "", {"TPE1", "TIT2"}, "Band", "", ""},
        {"control characters", QByteArray("\x05\x06", 2), "1999", QByteArray("\x01\x02" "abc\x7F", 6), 255, "",
         {"TIT2", "TYER"}, "", "1999", ""},
        {"a year of three digits and a blank", "Band", "199 ", "nice", 17, "",
         {"TPE1", "TIT2", "COMM", "TCON"}, "Band", "", "nice"},
        {"a year typed by the user", "", QByteArray("0\0\0\0", 4), "", 255, "99", {"TIT2", "TYER"}, "", "99", ""},
        {"every field text", "Band", "1999", "nice", 17, "", {"TPE1", "TIT2", "TYER", "COMM", "TCON"}, "Band", "1999", "nice"},
    };
    FakeFileDialogs dialogs;
    FakeMessageBox boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 3 + 30 + 30 + 30 + 4 + 28 + 2 + 1 = 128 bytes: title "Old", artist, an empty album,
        // year, comment, two zero bytes and the genre byte.
        const QByteArray record = "TAG" + QByteArray("Old").leftJustified(30, '\0') + c.artist.leftJustified(30, '\0') +
                                  QByteArray(30, '\0') + c.year.leftJustified(4, '\0') + c.comment.leftJustified(28, '\0') +
                                  QByteArray(2, '\0') + char(c.genre);
        writeAll(path(), fakeAudio(3000) + record);
        FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
        ASSERT_EQ(w->cboID3->currentText(), QStringLiteral("ID3 v1+v2"));
        dialogs.chooseFiles({path()});
        // click() goes through the buttons' signal connections instead of calling the handlers
        // directly.
        w->cmdSelectFile->click();
        ASSERT_EQ(w->txtTitle->text(), QStringLiteral("Old"));
        w->txtTitle->setText(QStringLiteral("New"));
        if (*c.typedYear)
            w->txtYear->setText(QLatin1String(c.typedYear));
        boxes.shown.clear();
        w->cmdApply->click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("Done."));
        // Unloading between cases makes the next case load a new window with no state from this
        // one.
        g_frmMP3TagsEditor.unload();

        cMP3ID3v2 back;
        back.MP3File(path());
        QStringList frames;
        // Frames are numbered from 1 through FrameCount(), in the order they sit in the tag.
        for (long i = 1; i <= back.FrameCount(); ++i)
            frames << back.Frame(i);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(back.Title(), QStringLiteral("New"));
        EXPECT_EQ(back.Artist(), QLatin1String(c.v2Artist));
        EXPECT_EQ(back.Year(), QLatin1String(c.v2Year));
        EXPECT_EQ(back.Comment(), QLatin1String(c.v2Comment));
        if (c.frames.contains(QStringLiteral("COMM"))) {
            // The expected bytes fix the new comment frame's layout: size 9, counting the encoding
            // byte, three language bytes as given, the empty description's terminating zero and
            // "nice".
            EXPECT_TRUE(readAll(path()).contains(QByteArray("COMM\0\0\0\x09\0\0\0\0nt\0nice", 19))) << "our language";
        }
    }
}

TEST_F(TagsEditorWindowTest, SeveralChosenFilesEditTheFirst)
{
    // When the dialog returns two files, only the first is loaded and shown.
    writeAll(path(QStringLiteral("one.mp3")), buildTag(3, {{"TIT2", latin1Text("First")}}) + fakeAudio(100));
    writeAll(path(QStringLiteral("two.mp3")), fakeAudio(100));
    FakeFileDialogs dialogs;
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    dialogs.chooseFiles({path(QStringLiteral("one.mp3")), path(QStringLiteral("two.mp3"))});
    w->cmdSelectFile_Click();
    EXPECT_EQ(w->sSourceFile->toPlainText(), path(QStringLiteral("one.mp3")));
    EXPECT_EQ(w->txtTitle->text(), QStringLiteral("First"));
}

TEST_F(TagsEditorWindowTest, CloseUnloadsAndTheNextOpeningStartsFresh)
{
    FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
    w->txtTitle->setText(QStringLiteral("typed"));
    // Closing unloads the form. The -> access that follows loads a new instance, whose title box
    // is empty again.
    w->cmdClose_Click();
    EXPECT_FALSE(g_frmMP3TagsEditor.isLoaded());
    EXPECT_TRUE(g_frmMP3TagsEditor->txtTitle->text().isEmpty());
}

// An empty file is no MP3, whichever tags the window writes: each version that writes tags
// refuses it with the same error, and the file stays empty.
TEST_F(TagsEditorWindowTest, AnEmptyFileIsRefusedWhicheverTagsAreWritten)
{
    for (int version : {0, 1, 2}) {
        // The file is recreated empty for each version, so every version starts from the same
        // zero-byte file.
        writeAll(path(), {});
        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
        w->show();
        w->cboID3->setCurrentIndex(version);
        w->cboID3_Click();
        SCOPED_TRACE(w->cboID3->currentText().toStdString());
        dialogs.chooseFiles({path()});
        // Real mouse and key events on the shown window, so the same error must come through the
        // input path as well.
        QTest::mouseClick(w->cmdSelectFile, Qt::LeftButton);
        QTest::keyClicks(w->txtTitle, QStringLiteral("Title"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].prompt, path() + QStringLiteral(" is not a valid MP3 file.(-2147217407)\r\n\r\nThe file '") +
                                             path() + QStringLiteral("' was not changed."));
        // The refusal must leave the file at zero bytes; nothing may be written to it.
        EXPECT_EQ(QFileInfo(path()).size(), 0);
        g_frmMP3TagsEditor.unload();
    }
}

// "ID3 v1+v2" fills the boxes the ID3v2 tag leaves empty from the ID3v1 record. A frame the
// ID3v2 tag holds but the window cannot show (encrypted) is no such gap: an album-only Apply
// keeps it as it is, and writes the ID3v1 record's title or year over it only when typed.
TEST_F(TagsEditorWindowTest, TheId3v1RecordFillsNoFrameTheWindowCannotShow)
{
    // The frame's payload as the test builds it: six bytes, passed to buildTag below with flag
    // value 0x0004.
    const QByteArray sealed("\x90\x11\x22\x33\x44\x55", 6);  // the method, then the data
    // Each of these frames in turn holds the payload that cannot be shown, while the ID3v1 record
    // has values that could fill the matching box.
    for (const char* id : {"TIT2", "TPE1", "TDRC", "TRCK", "TCON"}) {
        SCOPED_TRACE(id);
        // 3 + 30 + 30 + 30 + 4 + 28 + 3 = 128 bytes. The last three are a zero byte, track 1 and
        // genre 0x11.
        const QByteArray v1 = "TAG" + QByteArray("V1 Song").leftJustified(30, '\0') +
                              QByteArray("V1 Artist").leftJustified(30, '\0') + QByteArray("Album").leftJustified(30, '\0') +
                              "2001" + QByteArray(28, '\0') + QByteArray("\0\x01\x11", 3);
        writeAll(path(), buildTag(4, {{"TALB", latin1Text("Album")}, {id, sealed, 0x0004}}, 32) + fakeAudio(3000) + v1);
        FakeFileDialogs dialogs;
        FakeMessageBox boxes;
        FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
        w->show();
        w->cboID3->setCurrentIndex(2);
        w->cboID3_Click();
        dialogs.chooseFiles({path()});
        QTest::mouseClick(w->cmdSelectFile, Qt::LeftButton);
        // Selecting all first makes the typed text replace "Album" instead of being added to it.
        w->txtAlbum->selectAll();
        QTest::keyClicks(w->txtAlbum, QStringLiteral("New album"));
        QTest::mouseClick(w->cmdApply, Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("Done."));
        const QByteArray after = readAll(path());
        // The frame must come back byte for byte: its id, a big-endian size of 6, the two flag
        // bytes as given here and the unchanged payload. No ID3v1 value may be written over it.
        const QByteArray kept = QByteArray(id) + be32(uint32_t(sealed.size())) + QByteArray("\0\x40", 2) + sealed;
        EXPECT_TRUE(after.contains(kept))
            << after.left(120).toHex().constData();
        cMP3ID3v2 back;
        back.MP3File(path());
        EXPECT_EQ(back.Album(), QStringLiteral("New album"));
        g_frmMP3TagsEditor.unload();
    }
}

}  // namespace
