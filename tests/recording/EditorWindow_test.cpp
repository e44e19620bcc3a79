// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The audio editor window over the real editor component: what its "Save As" and "Add
// Selection" write is compared with the samples the window showed as selected; the toolbar's
// and the buttons' abort; the checks before a saved selection is handed to the items list.
#include "batchtools/cProgressBar.h"
#include "components/cAudioEditor.h"
#include "itemsgrid/ItemRow.h"
#include "mainwindow/cToolbar.h"
#include "recording/FrmAudioEditor.h"
#include "recording/RecordingWindows.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/SaveRace.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WavBytes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

using wavbytes::dataChunk;
using wavbytes::noise;

class EditorWindow : public CommandsFixture {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        g_lAppIncEditor = 1;
        RegisterRecordingWindows();
    }
    void TearDown() override
    {
        for (const char* key : {"Audio Analyser", "Audio Recorder", "Text To Speech"})
            ToolWindows::Register(QLatin1String(key), {});
        CommandsFixture::TearDown();
        g_lAppIncEditor = 0;
    }
    // A PCM file of noise; its data bytes are kept in `data`.
    QString writeWav(const QString& name, int rate, int channels, int bits, double seconds, QByteArray* data)
    {
        const qint64 frames = static_cast<qint64>(rate * seconds);
        *data = noise(frames * channels * bits / 8, static_cast<uint32_t>(rate + channels + bits));
        const QString path = QDir(media).filePath(name);
        EXPECT_TRUE(soundfx::writeFile(path, soundfx::wavHeader(rate, channels, bits, data->size()) + *data));
        return path;
    }
    // Loads the file as the "Audio Analyser" command does and waits for its facts.
    FrmAudioEditor* openEditor(const QString& path)
    {
        FrmAudioEditor* e = g_frmAudioEditor.get();
        QSignalSpy info(e->cAudioEditor1, &cAudioEditor::FileInfo);
        e->txtWavFile(path);
        e->LoadEditorFile(path);
        EXPECT_TRUE(info.wait(5000)) << qPrintable(path);
        return e;
    }
    // The same, and waits until the outline is read whole. The outline is read on its own
    // thread and ends with a full bar; a test that then changes the file would otherwise meet
    // the outline's own error for a file changed while it was read.
    FrmAudioEditor* openEditorOutlined(const QString& path)
    {
        QSignalSpy bar(g_frmAudioEditor.get()->cAudioEditor1, &cAudioEditor::Progress);
        FrmAudioEditor* e = openEditor(path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bar.isEmpty() && bar.last().at(0).toInt() == 100; }, 5000)) << qPrintable(path);
        return e;
    }
    static void clickTool(FrmAudioEditor* e, const char* key)
    {
        const long index = e->tlbrList->ButtonIndex(QLatin1String(key));
        ASSERT_GT(index, 0) << key;
        e->tlbrList->Click(index);
    }
    QString out(const QString& name) const { return QDir(media).filePath(name); }
};

TEST_F(EditorWindow, SaveAsWritesExactlyTheSelectionShown)
{
    struct Format {
        const char* name;
        int rate, channels, bits;
    } formats[] = {{"8-bit mono", 8000, 1, 8}, {"16-bit stereo", 44100, 2, 16}, {"24-bit stereo", 48000, 2, 24}};
    enum class Sel { Untouched, Drag1500To4000, OneSample };
    int n = 0;
    for (const Format& f : formats) {
        for (const Sel sel : {Sel::Untouched, Sel::Drag1500To4000, Sel::OneSample}) {
            ++n;
            const QString what = QString::fromLatin1(f.name) + QStringLiteral(" case %1").arg(static_cast<int>(sel));
            const int block = f.channels * f.bits / 8;
            QByteArray data;
            // 2.5 s untouched: the half second past the last whole one must be saved too.
            const double seconds = sel == Sel::Untouched ? 2.5 : 4.5;
            const QString path = writeWav(QStringLiteral("src%1.wav").arg(n), f.rate, f.channels, f.bits, seconds, &data);
            FrmAudioEditor* e = openEditor(path);
            qint64 from = 0, to = data.size() / block;
            if (sel == Sel::Untouched) {
                EXPECT_EQ(e->lblTimeEnd->text(), QStringLiteral("2000 ms [0:00:02]")) << qPrintable(what);
                EXPECT_EQ(e->lblNumOfSamples->text(), QString::number(to)) << qPrintable(what);
            } else {
                if (sel == Sel::Drag1500To4000) {
                    from = f.rate * 3 / 2;
                    to = f.rate * 4;
                } else {
                    from = f.rate + 7;
                    to = from + 1;
                }
                QSignalSpy changed(e->cAudioEditor1, &cAudioEditor::SelectionChanged);
                e->cAudioEditor1->Select(from, to);
                ASSERT_TRUE(changed.wait(2000)) << qPrintable(what);
                EXPECT_EQ(e->lblSamplesStart->text(), QString::number(from)) << qPrintable(what);
                EXPECT_EQ(e->lblSamplesEnd->text(), QString::number(to)) << qPrintable(what);
            }
            if (sel == Sel::Drag1500To4000) {
                EXPECT_EQ(e->lblTimeStart->text(), QStringLiteral("1500 ms [0:00:02]"));
                EXPECT_EQ(e->lblTimeEnd->text(), QStringLiteral("4000 ms [0:00:04]"));
                EXPECT_EQ(e->lblSelectedTime->text(), QStringLiteral("2500 ms [0:00:02]"));
            }
            const QString saved = out(QStringLiteral("saved%1.wav").arg(n));
            dialogs.saveAs(saved);
            QSignalSpy done(e->cAudioEditor1, &cAudioEditor::Done);
            clickTool(e, "Save Selection");
            // Complete when the save returns; the buttons wait for Done.
            ASSERT_TRUE(QFileInfo::exists(saved)) << qPrintable(what);
            EXPECT_FALSE(e->cmdAddSelection->isEnabled());
            EXPECT_FALSE(e->tlbrList->ButtonEnabled(QStringLiteral("Save Selection")));
            ASSERT_TRUE(done.wait(2000)) << qPrintable(what);
            EXPECT_TRUE(e->cmdAddSelection->isEnabled());
            EXPECT_TRUE(e->tlbrList->ButtonEnabled(QStringLiteral("Save Selection")));
            const auto got = dataChunk(saved);
            ASSERT_TRUE(got) << qPrintable(what);
            EXPECT_EQ(got->size(), (to - from) * block) << qPrintable(what);
            EXPECT_TRUE(*got == data.mid(from * block, (to - from) * block)) << qPrintable(what);
            // The file shown is never written.
            EXPECT_EQ(dataChunk(path), data) << qPrintable(what);
            e->cmdExit_Click();
        }
    }
    ASSERT_FALSE(dialogs.requests.isEmpty());
    EXPECT_EQ(dialogs.requests.last().title, QStringLiteral("Save Selection As"));
}

// Save As onto a disk that fills: the user is told why, the bar no longer shows a finish, and
// both save controls work again; nothing half-written is left.
TEST_F(EditorWindow, SaveAsOntoAFullDiskSaysWhyAndGivesTheControlsBack)
{
    const QString small = out(QStringLiteral("small"));
    const smalldisk::SmallDisk disk(small, "64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();

    QByteArray data;
    const QString source = writeWav(QStringLiteral("big.wav"), 44100, 2, 16, 2.5, &data);
    // The outline's own load ends with a full bar too; let it finish first, or its 100 lands
    // after the failed save and hides what the save did to the bar.
    FrmAudioEditor* e = openEditorOutlined(source);
    e->prgCurrnet->Value(100);  // as a save before this one left it
    const QString target = small + QStringLiteral("/cut.wav");
    dialogs.saveAs(target);
    QSignalSpy failed(e->cAudioEditor1, &cAudioEditor::Error);
    clickTool(e, "Save Selection");
    ASSERT_TRUE(failed.wait(3000));
    ASSERT_EQ(box.shown.size(), 1);
    const QString prompt = box.shown.first().prompt;
    EXPECT_TRUE(prompt.contains(target)) << qPrintable(prompt);
    EXPECT_TRUE(prompt.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << qPrintable(prompt);
    EXPECT_TRUE(e->tlbrList->ButtonEnabled(QStringLiteral("Save Selection")));
    EXPECT_TRUE(e->cmdAddSelection->isEnabled());
    EXPECT_EQ(e->prgCurrnet->Value(), 0);
    EXPECT_TRUE(QDir(small).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The controls really work again: the next save, to a disk with room, succeeds.
    box.shown.clear();
    const QString roomy = out(QStringLiteral("roomy.wav"));
    dialogs.saveAs(roomy);
    QSignalSpy done(e->cAudioEditor1, &cAudioEditor::Done);
    clickTool(e, "Save Selection");
    ASSERT_TRUE(done.wait(3000));
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_EQ(dataChunk(roomy), data);
    e->cmdExit_Click();
}

TEST_F(EditorWindow, AddSelectionChecksAndHandsOnTheFileJustSaved)
{
    const QString list = makeList(QStringLiteral("Edits"), makeWavs(1), {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    QByteArray data;
    const QString source = writeWav(QStringLiteral("shown.wav"), 8000, 1, 8, 1.5, &data);

    // A cancelled dialog ends it quietly.
    FrmAudioEditor* e = openEditor(source);
    dialogs.cancelSave();
    e->cmdAddSelection_Click();
    EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(box.shown.value(0).prompt);
    EXPECT_TRUE(e->cmdAddSelection->isEnabled());
    EXPECT_TRUE(g_frmAudioEditor.isLoaded());

    // The save fails although the file shown is there: its own error is shown, nothing is
    // added and the window stays open.
    const QString nowhere = QDir(media).filePath(QStringLiteral("no-folder/cut.wav"));
    dialogs.saveAs(nowhere);
    QSignalSpy failed(e->cAudioEditor1, &cAudioEditor::Error);
    e->cmdAddSelection_Click();
    ASSERT_TRUE(failed.wait(2000));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.first().prompt.contains(nowhere)) << qPrintable(box.shown.first().prompt);
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_TRUE(g_frmAudioEditor.isLoaded());
    EXPECT_TRUE(e->cmdAddSelection->isEnabled());

    // A good save: that file becomes the new row and the window closes once the save is done.
    box.shown.clear();
    const QString cut = out(QStringLiteral("cut.wav"));
    dialogs.saveAs(cut);
    e->cmdAddSelection_Click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_frmAudioEditor.isLoaded(); }, 3000));
    EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(box.shown.value(0).prompt);
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(cell(f->cGrid1, 2, COL_FILE), cut);
    EXPECT_EQ(dataChunk(cut), data);
}

// "Save As" over the file the editor shows: the file becomes the selection, and the editor and
// the items list show it as it now is, so the next selection is one of the file as it stands.
// A selection the file no longer holds (written over behind the editor's back) saves nothing
// and says so, naming the file; it never gives an empty file.
TEST_F(EditorWindow, SaveAsOverTheFileShownShowsItAnewAndNeverSavesLessThanSelected)
{
    QByteArray data;
    const QString shown = writeWav(QStringLiteral("ten.wav"), 44100, 2, 16, 10.0, &data);
    const int block = 4;
    const QString list = makeList(QStringLiteral("Takes"), {shown}, {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_EQ(cell(f->cGrid1, 1, ItemRow::COL_TIME), QStringLiteral("00:00:10"));

    FrmAudioEditor* e = openEditor(shown);
    ASSERT_EQ(e->lblNumOfSamples->text(), QStringLiteral("441000"));
    QSignalSpy changed(e->cAudioEditor1, &cAudioEditor::SelectionChanged);
    e->cAudioEditor1->Select(66150, 176400);  // 1.5 s to 4 s
    ASSERT_TRUE(changed.wait(2000));
    QSignalSpy info(e->cAudioEditor1, &cAudioEditor::FileInfo);
    QSignalSpy bar(e->cAudioEditor1, &cAudioEditor::Progress);
    dialogs.saveAs(shown);
    box.answer(platform::vbYes);
    clickTool(e, "Save Selection");
    ASSERT_TRUE(info.wait(3000)) << qPrintable(box.shown.value(box.shown.size() - 1).prompt);
    // The save fills the bar, and so does the outline of the file shown anew. The outline is
    // read on its own thread; the file is replaced further down, and a replacement while the
    // outline is still read is rightly an error of its own, which is not the one asked about.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count_if(bar.begin(), bar.end(), [](const QList<QVariant>& a) { return a.at(0).toInt() == 100; }) >= 2; },
        5000));
    // The save's question, and nothing else.
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt, saverace::question(QStringLiteral("ten.wav")));
    box.shown.clear();
    const QByteArray kept = data.mid(66150 * block, 110250 * block);
    EXPECT_EQ(dataChunk(shown), kept);
    // The facts, the whole-file selection and the items list's row are the 2.5 s file's.
    EXPECT_EQ(e->lblNumOfSamples->text(), QStringLiteral("110250"));
    EXPECT_EQ(e->lblSamplesEnd->text(), QStringLiteral("110250"));
    EXPECT_EQ(e->lblLength->text(), QStringLiteral("0:00:02"));
    EXPECT_EQ(cell(f->cGrid1, 1, ItemRow::COL_TIME), QStringLiteral("00:00:02"));
    EXPECT_EQ(f->cGrid1->Cell(1, f->cGrid1->ColumnIndex(COL_BYTES_SIZE)).Value().toLongLong(), QFileInfo(shown).size());

    // A drag to the far right ends at the new end, and that selection is saved whole.
    changed.clear();
    e->cAudioEditor1->Select(88200, 441000);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(e->lblSamplesEnd->text(), QStringLiteral("110250"));
    const QString tail = out(QStringLiteral("tail.wav"));
    dialogs.saveAs(tail);
    QSignalSpy done(e->cAudioEditor1, &cAudioEditor::Done);
    clickTool(e, "Save Selection");
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(dataChunk(tail), kept.mid(88200 * block));

    // The file shown is written over by another program; a selection past its new end is
    // refused, naming the file, and no file is made.
    changed.clear();
    e->cAudioEditor1->Select(88200, 100000);
    ASSERT_TRUE(changed.wait(2000));
    const QString replacement = out(QStringLiteral("one second.wav"));
    ASSERT_TRUE(soundfx::writeFile(replacement, soundfx::wavHeader(44100, 2, 16, 44100 * block) + kept.left(44100 * block)));
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(shown).constData()), 0);
    const QString late = out(QStringLiteral("late.wav"));
    dialogs.saveAs(late);
    QSignalSpy failed(e->cAudioEditor1, &cAudioEditor::Error);
    clickTool(e, "Save Selection");
    ASSERT_TRUE(failed.wait(2000));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.first().prompt.contains(shown)) << qPrintable(box.shown.first().prompt);
    EXPECT_TRUE(box.shown.first().prompt.contains(late)) << qPrintable(box.shown.first().prompt);
    EXPECT_FALSE(QFileInfo::exists(late));
    EXPECT_TRUE(e->cmdAddSelection->isEnabled());
    EXPECT_TRUE(e->tlbrList->ButtonEnabled(QStringLiteral("Save Selection")));
    e->cmdExit_Click();
}

// The save's question names what stands at the chosen name. Another program that points the
// name at another file while it is open (a link turned, a file replaced by a link) has that
// file asked about anew: No leaves every file as it was, Yes replaces the file then named.
TEST_F(EditorWindow, AYesToTheSaveQuestionCountsOnlyForTheFileItNamed)
{
    QByteArray data;
    const QString source = writeWav(QStringLiteral("source.wav"), 44100, 2, 16, 1.0, &data);
    struct Case {
        const char* what;
        bool linkAtFirst;  // else a plain file stands at the name
        int secondAnswer;
    } cases[] = {{"a link turned to another file", true, platform::vbNo},
                 {"a file replaced by a link", false, platform::vbYes}};
    for (const Case& c : cases) {
        const QString target = out(QStringLiteral("target.wav")), mine = out(QStringLiteral("mine.wav")),
                      other = out(QStringLiteral("other.wav"));
        ASSERT_TRUE(saverace::standAt(target, mine, other, c.linkAtFirst)) << c.what;
        FrmAudioEditor* e = openEditor(source);
        box.shown.clear();
        saverace::retargetWhileAsked(box, target, other);
        box.answer(platform::vbYes);
        box.answer(c.secondAnswer);
        dialogs.saveAs(target);
        QSignalSpy done(e->cAudioEditor1, &cAudioEditor::Done);
        clickTool(e, "Save Selection");
        if (c.secondAnswer == platform::vbYes) {
            ASSERT_TRUE(done.wait(3000)) << c.what;
        }
        box.whileShown = nullptr;
        ASSERT_EQ(box.shown.size(), 2) << c.what;
        EXPECT_EQ(box.shown.at(0).prompt, c.linkAtFirst ? saverace::question(QStringLiteral("target.wav"), mine)
                                                        : saverace::question(QStringLiteral("target.wav")))
            << c.what;
        EXPECT_EQ(box.shown.at(1).prompt, saverace::question(QStringLiteral("target.wav"), other)) << c.what;
        EXPECT_EQ(saverace::bytesOf(mine), QByteArray("mine: kept")) << c.what;
        if (c.secondAnswer == platform::vbYes)
            EXPECT_EQ(dataChunk(other), data) << c.what;
        else
            EXPECT_EQ(saverace::bytesOf(other), QByteArray("other!")) << c.what;
        EXPECT_TRUE(QFileInfo(target).isSymLink()) << c.what;
        EXPECT_TRUE(e->tlbrList->ButtonEnabled(QStringLiteral("Save Selection"))) << c.what;
        e->cmdExit_Click();
    }
}

// "Save As" onto a name the save would refuse (a link that leads nowhere, a named pipe, a link
// to one): the refusal is said in place of the question whether to replace it, the dialog stays
// up for another name, and what stands at the refused name is left as it is.
TEST_F(EditorWindow, ANameTheSaveWouldRefuseIsRefusedInPlaceOfTheQuestion)
{
    QByteArray data;
    const QString source = writeWav(QStringLiteral("source.wav"), 8000, 1, 16, 1.0, &data);
    const QString nowhere = out(QStringLiteral("nowhere.wav")), dangling = out(QStringLiteral("dangling.wav"));
    const QString pipe = out(QStringLiteral("pipe.wav")), toPipe = out(QStringLiteral("to-pipe.wav"));
    ASSERT_TRUE(QFile::link(nowhere, dangling));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(pipe, toPipe));
    const struct {
        QString name;
        QString said;
    } cases[] = {
        {dangling, QStringLiteral("The output file '") + dangling + QStringLiteral("' is a symbolic link to '") + nowhere +
                       QStringLiteral("', which does not exist: it is not replaced.")},
        {pipe, QStringLiteral("The output file '") + pipe + QStringLiteral("' is a named pipe: it is not replaced.")},
        {toPipe, QStringLiteral("The output file '") + toPipe + QStringLiteral("' is a symbolic link to '") + pipe +
                     QStringLiteral("', a named pipe: it is not replaced.")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        FrmAudioEditor* e = openEditor(source);
        box.shown.clear();
        const QString other = out(QStringLiteral("other-%1.wav").arg(++n));
        dialogs.saveAs(c.name);
        dialogs.saveAs(other);
        QSignalSpy done(e->cAudioEditor1, &cAudioEditor::Done);
        clickTool(e, "Save Selection");
        ASSERT_TRUE(done.wait(3000));
        ASSERT_EQ(prompts(), QStringList{c.said});
        EXPECT_EQ(box.shown.first().style, platform::vbExclamation | platform::vbOKOnly);
        EXPECT_EQ(box.shown.first().title, QStringLiteral("Save Selection As"));
        EXPECT_EQ(dataChunk(other), data) << "saved under the name given next";
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        EXPECT_EQ(QFile::symLinkTarget(dangling), nowhere);
        EXPECT_EQ(QFile::symLinkTarget(toPipe), pipe);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        e->cmdExit_Click();
    }
}

// A program that writes the file shown in place, as long as it was, and then puts its
// modification time back leaves size, inode and that time as they were: the change time still
// tells, and the save refuses, naming the file, rather than write samples the user never saw.
TEST_F(EditorWindow, AFileWrittenOverWithItsTimePutBackIsNotSavedFrom)
{
    QByteArray data;
    const QString shown = writeWav(QStringLiteral("retimed.wav"), 8000, 1, 16, 2.0, &data);
    FrmAudioEditor* e = openEditorOutlined(shown);
    QSignalSpy changed(e->cAudioEditor1, &cAudioEditor::SelectionChanged);
    e->cAudioEditor1->Select(1000, 9000);
    ASSERT_TRUE(changed.wait(2000));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(shown).constData(), &before), 0);
    QTest::qWait(30);  // past the file system's clock step
    const QByteArray other = noise(data.size(), 4242);
    {
        QFile f(shown);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(44));
        ASSERT_EQ(f.write(other), other.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(shown).constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(shown).constData(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    const QString piece = out(QStringLiteral("piece.wav"));
    dialogs.saveAs(piece);
    QSignalSpy failed(e->cAudioEditor1, &cAudioEditor::Error);
    clickTool(e, "Save Selection");
    ASSERT_TRUE(failed.wait(2000));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.first().prompt.contains(shown) && box.shown.first().prompt.contains(QStringLiteral("written over")))
        << qPrintable(box.shown.first().prompt);
    EXPECT_FALSE(QFileInfo::exists(piece));
    EXPECT_EQ(dataChunk(shown), other);
    e->cmdExit_Click();
}

// "Add Selection" onto a file that is there already, on a disk too small for the selection:
// the save fails and leaves the older file standing. That file is not what the user selected,
// so nothing reaches the items list and the editor stays open for another try.
TEST_F(EditorWindow, AddSelectionAddsNothingWhenItsSaveFailsOverAnOlderFile)
{
    const QString small = out(QStringLiteral("small"));
    const smalldisk::SmallDisk disk(small, "64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();

    const QString list = makeList(QStringLiteral("Edits"), makeWavs(1), {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    QByteArray data;
    const QString source = writeWav(QStringLiteral("shown.wav"), 44100, 2, 16, 2.5, &data);
    const QString target = small + QStringLiteral("/cut.wav");
    const QByteArray older = soundfx::wavHeader(8000, 1, 8, 4000) + noise(4000, 7);
    ASSERT_TRUE(soundfx::writeFile(target, older));

    FrmAudioEditor* e = openEditor(source);
    dialogs.saveAs(target);
    box.answer(platform::vbYes);  // replace cut.wav
    QSignalSpy failed(e->cAudioEditor1, &cAudioEditor::Error);
    e->cmdAddSelection->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty() || !g_frmAudioEditor.isLoaded(); }, 3000));
    QTest::qWait(100);  // anything the failure set off has run
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_NE(cell(f->cGrid1, f->cGrid1->Rows(), COL_FILE).toStdString(), target.toStdString());
    ASSERT_TRUE(g_frmAudioEditor.isLoaded());
    ASSERT_EQ(failed.size(), 1);
    ASSERT_EQ(box.shown.size(), 2);
    EXPECT_EQ(box.shown.first().prompt, saverace::question(QStringLiteral("cut.wav")));
    EXPECT_TRUE(box.shown.last().prompt.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << qPrintable(box.shown.last().prompt);
    EXPECT_TRUE(e->cmdAddSelection->isEnabled());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == older);

    // The window still works: the same add to a disk with room hands on the new file.
    box.shown.clear();
    const QString roomy = out(QStringLiteral("roomy.wav"));
    dialogs.saveAs(roomy);
    e->cmdAddSelection->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_frmAudioEditor.isLoaded(); }, 3000));
    EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(box.shown.value(0).prompt);
    ASSERT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(cell(f->cGrid1, 2, COL_FILE), roomy);
    EXPECT_EQ(dataChunk(roomy), data);
}

// A single click in the wave selects no samples (Samples Start = Samples End). "Save As" and
// "Add Selection" refuse it with a message before a name is even asked, so no file is written:
// not a new one, and above all not the file shown, which the dialog would offer to replace.
// A selection dragged afterwards is saved with the name the dialog still holds ready.
TEST_F(EditorWindow, AClickSelectsNothingAndNothingIsSavedOrAdded)
{
    const QString list = makeList(QStringLiteral("Edits"), makeWavs(1), {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    const int block = 4;
    struct Case {
        const char* name;
        bool addSelection;  // else the toolbar's "Save As"
        bool overShown;     // the name chosen is the file shown
    } cases[] = {
        {"Save As, new file", false, false},
        {"Save As, the file shown", false, true},
        {"Add Selection, new file", true, false},
        {"Add Selection, the file shown", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        box.shown.clear();
        const long rows = f->cGrid1->Rows();
        QByteArray data;
        const QString shown = writeWav(QStringLiteral("shown%1.wav").arg(n), 44100, 2, 16, 3.0, &data);
        const QString target = c.overShown ? shown : out(QStringLiteral("cut%1.wav").arg(n));
        FrmAudioEditor* e = openEditor(shown);
        e->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e)) << c.name;
        QWidget* wave = e->cAudioEditor1;
        const int y = wave->height() / 2;
        const auto press = [&] {
            if (c.addSelection)
                QTest::mouseClick(e->cmdAddSelection, Qt::LeftButton);
            else
                QTest::mouseClick(e->tlbrList->Button(e->tlbrList->ButtonIndex(QStringLiteral("Save Selection"))),
                                  Qt::LeftButton);
        };

        QSignalSpy changed(e->cAudioEditor1, &cAudioEditor::SelectionChanged);
        QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(wave->width() / 3, y));
        ASSERT_TRUE(changed.wait(2000)) << c.name;
        ASSERT_EQ(e->lblSamplesStart->text(), e->lblSamplesEnd->text()) << c.name;
        ASSERT_NE(e->lblSamplesStart->text(), QStringLiteral("0")) << c.name;
        EXPECT_TRUE(e->lblSelectedTime->text().startsWith(QStringLiteral("0 ms"))) << c.name;

        dialogs.saveAs(target);  // what the user would choose, were a name asked
        const qsizetype asked = dialogs.requests.size();
        QSignalSpy errors(e->cAudioEditor1, &cAudioEditor::Error);
        press();
        QTest::qWait(100);  // anything a save would set off has run
        ASSERT_EQ(box.shown.size(), 1) << c.name;
        EXPECT_TRUE(box.shown.first().prompt.startsWith(QStringLiteral("The selection is empty"))) << c.name;
        EXPECT_TRUE(box.shown.first().prompt.contains(e->lblSamplesStart->text())) << c.name;
        EXPECT_EQ(dialogs.requests.size(), asked) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name;
        EXPECT_EQ(dataChunk(shown), data) << c.name;
        if (!c.overShown) {
            EXPECT_FALSE(QFileInfo::exists(target)) << c.name;
        }
        EXPECT_EQ(f->cGrid1->Rows(), rows) << c.name;
        ASSERT_TRUE(g_frmAudioEditor.isLoaded()) << c.name;
        EXPECT_TRUE(e->cmdAddSelection->isEnabled()) << c.name;
        EXPECT_TRUE(e->tlbrList->ButtonEnabled(QStringLiteral("Save Selection"))) << c.name;

        // A drag selects samples; the same button now saves them under the name held ready.
        box.shown.clear();
        changed.clear();
        QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(wave->width() / 4, y));
        QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(wave->width() / 2, y));
        ASSERT_TRUE(changed.wait(2000)) << c.name;
        const qint64 from = e->lblSamplesStart->text().toLongLong(), to = e->lblSamplesEnd->text().toLongLong();
        ASSERT_LT(from, to) << c.name;
        QSignalSpy done(e->cAudioEditor1, &cAudioEditor::Done);
        const bool stands = QFileInfo::exists(target);
        if (stands)
            box.answer(platform::vbYes);  // the save's question about the file there
        press();
        if (c.addSelection)
            ASSERT_TRUE(QTest::qWaitFor([] { return !g_frmAudioEditor.isLoaded(); }, 3000)) << c.name;
        else
            ASSERT_TRUE(done.wait(3000)) << c.name;
        EXPECT_EQ(dialogs.requests.size(), asked + 1) << c.name;
        // Nothing but the save's question, where a file stood at the name.
        ASSERT_EQ(box.shown.size(), stands ? 1 : 0) << c.name << qPrintable(box.shown.value(0).prompt);
        if (stands) {
            EXPECT_EQ(box.shown.first().prompt, saverace::question(QFileInfo(target).fileName())) << c.name;
        }
        EXPECT_EQ(dataChunk(target), data.mid(from * block, (to - from) * block)) << c.name;
        if (c.addSelection) {
            ASSERT_EQ(f->cGrid1->Rows(), rows + 1) << c.name;
            EXPECT_EQ(cell(f->cGrid1, rows + 1, COL_FILE), target) << c.name;
        } else {
            e->cmdExit_Click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EditorWindow, ToolbarAbortAbortsLikeTheButtonAndExitAbortsFirst)
{
    // An hour of silence as a sparse file: its outline takes long enough to be aborted.
    const QString hour = out(QStringLiteral("hour.wav"));
    {
        QFile f(hour);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const qint64 bytes = qint64(44100) * 4 * 3600;
        f.write(soundfx::wavHeader(44100, 2, 16, bytes));
        ASSERT_TRUE(f.resize(44 + bytes));
    }
    for (const char* how : {"toolbar", "button"}) {
        FrmAudioEditor* e = openEditor(hour);
        EXPECT_EQ(e->lblLength->text(), QStringLiteral("1:00:00")) << how;
        QSignalSpy aborted(e->cAudioEditor1, &cAudioEditor::Aborted);
        e->tlbrList->ButtonEnabled(QStringLiteral("Play"), false);  // as after a play
        if (QLatin1String(how) == QLatin1String("toolbar"))
            clickTool(e, "Abort");
        else
            e->cmdAbort->click();
        ASSERT_TRUE(aborted.wait(3000)) << how;
        EXPECT_TRUE(e->tlbrList->ButtonEnabled(QStringLiteral("Play"))) << how;
        EXPECT_TRUE(g_frmAudioEditor.isLoaded()) << how;
        e->cmdExit_Click();
        EXPECT_FALSE(g_frmAudioEditor.isLoaded()) << how;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Exit while the outline builds: aborted and closed, with nothing left running.
    FrmAudioEditor* e = openEditor(hour);
    const QPointer<cAudioEditor> component(e->cAudioEditor1);
    e->cmdExit->click();
    EXPECT_FALSE(g_frmAudioEditor.isLoaded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(component);
}

}  // namespace
