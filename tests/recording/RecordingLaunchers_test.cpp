// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// "Audio Analyser" and the speech window's "Add to Items List" through the main window, with
// the real converter, editor and speech engine (and a fake converter where an abort or an
// error must be forced).
#include "components/cAudioConverter.h"
#include "components/cAudioEditor.h"
#include "recording/FrmAudioEditor.h"
#include "recording/FrmAudioEditorProc.h"
#include "recording/FrmWaveTTS.h"
#include "recording/RecordingWindows.h"
#include "settings/OutputFormatOptions.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/recording/FakeConverter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SaveRace.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// Fixture for launching the analyser and the speech window. It sets both feature flags, registers
// the recording windows and starts from default output options. Its watcher timer drives windows
// that a blocking RunCommand leaves open.
class RecordingLaunchers : public CommandsFixture {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        // Both flags are set before the base fixture's windows are used, and TearDown sets them
        // back to 0 only after the base teardown has run.
        g_lAppIncEditor = 1;
        g_lAppIncTTS = 1;
        // TearDown registers all three tool-window names with an empty entry again, so a later
        // test does not reach these windows.
        RegisterRecordingWindows();
        // The options of a fresh installation.
        OutputFormatOptions = OutputFormatOptionsData{};
        OutputFormatOptions.cboSamplesWAV = 44100;
        OutputFormatOptions.cboBitrateWAV = 16;
        OutputFormatOptions.cboChannelsWAV = 1;
        OutputFormatOptions.cboMP3Bitrate = 128;
        OutputFormatOptions.cboMP3Samplerate = 44100;
        OutputFormatOptions.cboMP3Mode = 1;
        OutputFormatOptions.cboMP3Quality = 5;
    }
    void TearDown() override
    {
        // The timer goes first. Its step lambdas hold references to locals of the test body, which
        // are already gone, and any further event processing during teardown would otherwise run
        // them.
        watcher.reset();
        // Clearing the factory makes the next test use the real converter again.
        FrmAudioEditorProc::converterFactory = nullptr;
        for (const char* key : {"Audio Analyser", "Audio Recorder", "Text To Speech"})
            ToolWindows::Register(QLatin1String(key), {});
        CommandsFixture::TearDown();
        g_lAppIncEditor = 0;
        g_lAppIncTTS = 0;
    }
    // Runs `step` every 20 ms while a command's modal windows are open.
    void watch(std::function<void()> step)
    {
        // Assigning a new timer destroys the old one and its connection, so only the latest step
        // ever runs.
        watcher = std::make_unique<QTimer>();
        watcher->setInterval(20);
        // There is no context object, so the connection lives exactly as long as the timer. The
        // step runs only when an event loop turns, such as the modal loops inside RunCommand.
        QObject::connect(watcher.get(), &QTimer::timeout, step);
        watcher->start();
    }
    QString mp3Of(const QString& wav)
    {
        // The output always goes to the media folder under the input's complete base name. For
        // example, "speech.wav" gives media/speech.mp3, whatever folder the input is in.
        const QString out = QDir(media).filePath(QFileInfo(wav).completeBaseName() + QStringLiteral(".mp3"));
        std::unique_ptr<cAudioConverter> c = CreateAudioConverter();
        // The spies are made before Start so that a Done or Error emitted during Start is still
        // caught.
        QSignalSpy done(c.get(), &cAudioConverter::Done);
        QSignalSpy failed(c.get(), &cAudioConverter::Error);
        c->OutputFormat(3);
        c->SetMp3Format(BuildMp3FormatRecord());
        c->InputFile(wav);
        c->OutputFile(out);
        c->Start();
        // This waits up to 20 s. On failure the message shows the second argument of the first
        // Error signal, if there was one. The path is returned either way, so a failed conversion
        // shows later as a missing file.
        EXPECT_TRUE(done.wait(20000)) << (failed.isEmpty() ? std::string() : failed.at(0).at(1).toString().toStdString());
        return out;
    }
    // The analyser converts a non-WAV item into this file in the program folder. The tests check
    // both that the editor opens it and that it is gone after an abort or error.
    QString tmpEditor() const { return QDir(platform::programFolder()).filePath(QStringLiteral("tmpeditor.wav")); }
    void useFakeConverter(FakeConverter::Answer answer)
    {
        // The answer is captured by value. Every converter built until the factory is cleared
        // behaves the same way.
        FrmAudioEditorProc::converterFactory = [answer] { return std::make_unique<FakeConverter>(answer); };
    }

    // `shown` counts how often the editor was seen and closed. The other fields hold what the last
    // one showed.
    struct EditorSeen {
        int shown = 0;
        QString caption, wavFile, rate, channels;
    };
    // Records what the editor shows once its file facts are in (or after a while), then exits.
    void closeEditorWhenSeen(EditorSeen& seen, int* ticks)
    {
        // The step does nothing until the editor is both loaded and on the screen.
        FrmAudioEditor* e = g_frmAudioEditor.loaded();
        if (!e || !e->isVisible())
            return;
        // This waits for the sample-rate label to be filled, but for at most 25 ticks (25 × 20 ms
        // = 500 ms). After that it records whatever is shown, so a label that is never filled
        // cannot hang the test.
        if (e->lblInfoSamples->text().isEmpty() && ++*ticks < 25)
            return;
        *ticks = 0;
        ++seen.shown;
        seen.caption = e->windowTitle();
        seen.wavFile = e->txtWavFileBox->text();
        seen.rate = e->lblInfoSamples->text();
        seen.channels = e->lblInfoChannels->text();
        // Closing the editor ends the modal loop, which lets RunCommand return to the test.
        e->cmdExit_Click();
    }
    std::unique_ptr<QTimer> watcher;
};

TEST_F(RecordingLaunchers, AnalyserConvertsAnMp3ItemAndShowsTheConvertedAudio)
{
    const QString mp3 = mp3Of(makeWav(QStringLiteral("speech.wav"), 1.0));
    const QString list = makeList(QStringLiteral("Talks"), {makeWav(QStringLiteral("other.wav")), mp3},
                                  {QStringLiteral("1"), QStringLiteral("0")});
    FrmMain* f = openMain();
    openList(f, list);
    f->cGrid1->CurrentRow(2);  // row 1 is marked, row 2 is edited
    EditorSeen seen;
    int ticks = 0;
    watch([&] { closeEditorWhenSeen(seen, &ticks); });
    const int refreshes = preview.refreshes;
    // This blocks until the command's windows have closed; the watcher is what closes the editor.
    f->RunCommand(QStringLiteral("Audio Analyser"));
    ASSERT_EQ(seen.shown, 1);
    // The caption comes from row 2, the edited row, although only row 1 is marked.
    EXPECT_EQ(seen.caption, cell(f->cGrid1, 2, ItemRow::COL_ITEM_NAME));
    EXPECT_EQ(seen.wavFile, tmpEditor());
    EXPECT_EQ(seen.rate, QStringLiteral("44100"));
    EXPECT_EQ(seen.channels, QStringLiteral("2"));
    // The check is loose. About a second at 44100 Hz is well over 44100 bytes, while an empty file
    // or a bare 44-byte header fails it.
    EXPECT_TRUE(QFileInfo(tmpEditor()).size() > 44100);
    // The command refreshes the preview exactly once.
    EXPECT_EQ(preview.refreshes, refreshes + 1);
    // Any busy cursor shown during the command must be back to the arrow afterwards.
    EXPECT_EQ(f->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(RecordingLaunchers, AnalyserOpensAWavItemItselfInAnyCase)
{
    // The mixed-case extension checks that the WAV test ignores case, which is why no temporary
    // conversion is made.
    const QString wav = makeWav(QStringLiteral("Take.WaV"), 0.5);
    const QString list = makeList(QStringLiteral("Takes"), {wav}, {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    EditorSeen seen;
    int ticks = 0;
    watch([&] { closeEditorWhenSeen(seen, &ticks); });
    f->RunCommand(QStringLiteral("Audio Analyser"));
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.wavFile, wav);
    EXPECT_EQ(seen.rate, QStringLiteral("44100"));
    EXPECT_FALSE(QFileInfo::exists(tmpEditor()));
}

TEST_F(RecordingLaunchers, AnalyserWithNothingMarkedOnlySays)
{
    const QString list = makeList(QStringLiteral("Takes"), makeWavs(2), {QStringLiteral("0"), QStringLiteral("0")});
    FrmMain* f = openMain();
    openList(f, list);
    f->RunCommand(QStringLiteral("Audio Analyser"));
    // The prompt is compared exactly, including the 29 trailing spaces.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Mark the item to edit.") + QString(29, u' ')});
    EXPECT_FALSE(g_frmAudioEditor.isLoaded());
}

TEST_F(RecordingLaunchers, AbortedOrFailedConversionNeverShowsAnEarlierItemsAudio)
{
    const QString mp3 = mp3Of(makeWav(QStringLiteral("speech.wav"), 1.0));
    const QString list = makeList(QStringLiteral("Talks"), {mp3}, {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    EditorSeen seen;
    int ticks = 0;

    // An earlier item's conversion is still in the program folder.
    QFile::copy(makeWav(QStringLiteral("earlier.wav"), 2.0), tmpEditor());

    // Abort: no editor.
    useFakeConverter(FakeConverter::Answer::Wait);
    // Abort is clicked at every tick while the preparing window is visible. That window closes on
    // the first click, so the command ends there.
    watch([&] {
        if (FrmAudioEditorProc* p = g_frmAudioEditorProc.loaded(); p && p->isVisible())
            p->cmdAbort->click();
        closeEditorWhenSeen(seen, &ticks);
    });
    f->RunCommand(QStringLiteral("Audio Analyser"));
    EXPECT_EQ(seen.shown, 0);
    // This flag is set after an abort but is false after an error (checked further down), which
    // tells the two endings apart.
    EXPECT_TRUE(f->g_bAbortedAudioEditor);
    EXPECT_FALSE(QFileInfo::exists(tmpEditor()));
    EXPECT_EQ(f->cursor().shape(), Qt::ArrowCursor);

    // An error: the window shows it until closed; no editor opens on a file that was never made.
    QFile::copy(QDir(media).filePath(QStringLiteral("earlier.wav")), tmpEditor());
    useFakeConverter(FakeConverter::Answer::Error);
    QString errorShown;
    // The window is closed only once its label shows the error, which ends in "(2)". The text is
    // recorded for the check below.
    watch([&] {
        if (FrmAudioEditorProc* p = g_frmAudioEditorProc.loaded(); p && p->isVisible() &&
                                                                  p->lblCurrentTrack->text().endsWith(QStringLiteral("(2)"))) {
            errorShown = p->lblCurrentTrack->text();
            p->close();
        }
        closeEditorWhenSeen(seen, &ticks);
    });
    f->RunCommand(QStringLiteral("Audio Analyser"));
    EXPECT_EQ(errorShown, QStringLiteral("Cannot read the file(2)"));
    EXPECT_EQ(seen.shown, 0);
    EXPECT_FALSE(f->g_bAbortedAudioEditor);
    EXPECT_FALSE(QFileInfo::exists(tmpEditor()));

    // The next launch converts and shows the item.
    FrmAudioEditorProc::converterFactory = nullptr;
    // The record is reset; `ticks` was already set back to 0 by the last recording of the editor.
    seen = EditorSeen();
    watch([&] { closeEditorWhenSeen(seen, &ticks); });
    f->RunCommand(QStringLiteral("Audio Analyser"));
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.rate, QStringLiteral("44100"));
}

// An item the converter cannot decode: its error shows in "Preparing Audio Analyzer", and the
// window's own ways out (its Abort button, the Escape key, its close box) end the command
// there. The editor never opens on the temporary file that was not made, so nothing names it.
TEST_F(RecordingLaunchers, AnUndecodableItemEndsAtItsErrorWithoutTheEditor)
{
    // Listed while it was whole, then damaged: its bytes are no audio any more.
    const QString broken = mp3Of(makeWav(QStringLiteral("broken.wav"), 1.0));
    const QString list = makeList(QStringLiteral("Broken"), {broken}, {QStringLiteral("1")});
    FrmMain* f = openMain();
    openList(f, list);
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray junk;
        // The bytes are (i·7919+13) mod 251, for example 13 and then 151. The pattern covers the
        // whole file and is written from offset 0, so the name and length stay the same but the
        // content is no longer audio.
        for (qint64 i = 0; i < file.size(); ++i)
            junk.append(static_cast<char>((i * 7919 + 13) % 251));
        file.write(junk);
    }
    enum class Way { AbortButton, EscapeKey, CloseBox };
    for (const Way way : {Way::AbortButton, Way::EscapeKey, Way::CloseBox}) {
        // The way's number (0, 1 or 2) labels each failure message.
        const int n = static_cast<int>(way);
        EditorSeen seen;
        int ticks = 0;
        QString errorShown;
        bool editorVisible = false;
        watch([&] {
            // The empty-text guard applies the way out only once. The label leaving "Preparing..."
            // marks that the error is on the screen.
            if (FrmAudioEditorProc* p = g_frmAudioEditorProc.loaded(); p && p->isVisible() && errorShown.isEmpty() &&
                                                                      p->lblCurrentTrack->text() != QStringLiteral("Preparing...")) {
                errorShown = p->lblCurrentTrack->text();
                // Abort is pressed with a real mouse click, not through the slot, so the button's
                // own wiring is exercised.
                if (way == Way::AbortButton)
                    QTest::mouseClick(p->cmdAbort, Qt::LeftButton);
                else if (way == Way::EscapeKey)
                    QTest::keyClick(p->focusWidget() ? p->focusWidget() : static_cast<QWidget*>(p), Qt::Key_Escape);
                else
                    p->close();
            }
            // This catches the editor being on the screen at any tick, even a tick where
            // closeEditorWhenSeen has not yet recorded it.
            if (FrmAudioEditor* e = g_frmAudioEditor.loaded(); e && e->isVisible())
                editorVisible = true;
            closeEditorWhenSeen(seen, &ticks);
        });
        f->RunCommand(QStringLiteral("Audio Analyser"));
        // Stopped here because the lambda references this iteration's locals, which end with the
        // loop body.
        watcher.reset();
        EXPECT_FALSE(errorShown.isEmpty()) << n;
        // The label reading "Done." would mean the conversion succeeded after all.
        EXPECT_NE(errorShown, QStringLiteral("Done.")) << n;
        EXPECT_FALSE(g_frmAudioEditorProc.isLoaded()) << n;
        EXPECT_EQ(seen.shown, 0) << n;
        EXPECT_FALSE(editorVisible) << n;
        EXPECT_FALSE(f->g_bAbortedAudioEditor) << n;
        EXPECT_TRUE(prompts().isEmpty()) << n << qPrintable(prompts().join(QLatin1Char('|')));
        EXPECT_FALSE(QFileInfo::exists(tmpEditor())) << n;
        EXPECT_EQ(f->cursor().shape(), Qt::ArrowCursor) << n;
    }
}

// Fixture with a list of two marked WAV items already open in the main window, which the speech
// window adds to.
class SpeechAdd : public RecordingLaunchers {
protected:
    void SetUp() override
    {
        RecordingLaunchers::SetUp();
        list = makeList(QStringLiteral("Speech"), makeWavs(2), {QStringLiteral("1"), QStringLiteral("1")});
        main = openMain();
        openList(main, list);
        // A fatal failure in SetUp makes googletest skip the test body.
        ASSERT_EQ(main->cGrid1->Rows(), 2);
    }
    // Each call selects the MP3 target before returning the window, because file names and
    // extensions follow the target.
    FrmWaveTTS* speechWindow()
    {
        FrmWaveTTS* w = g_frmWaveTTS.get();
        const int mp3 = w->cboTargetFormatList->findText(QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)"));
        EXPECT_GE(mp3, 0);
        w->cboTargetFormatList->setCurrentIndex(mp3);
        return w;
    }
    // The list file saved on disk is counted, not the grid, so these checks show that the save
    // really happened.
    int recordsOnDisk() const
    {
        return ParseItemsListText(ReadItemsListFile(list).text).size();
    }
    // The clock is frozen at 12:34:56 on 2024-12-31, using a month-first date. This gives the
    // names TTS_12-34-56_12-31-2024.
    FakeClock clock{QDateTime(QDate(2024, 12, 31), QTime(12, 34, 56)), QStringLiteral("MM/dd/yyyy")};
    QString list;
    FrmMain* main = nullptr;
};

TEST_F(SpeechAdd, AddToItemsListWritesTheTimedFileAddsItSavesAndCloses)
{
    const QString expected = QDir(platform::programFolder()).filePath(QStringLiteral("TTS_12-34-56_12-31-2024.mp3"));
    speechWindow()->cmdAdd_Click();
    // Gives queued work after Add, such as the conversion and the save, time to finish.
    QTest::qWait(50);
    EXPECT_TRUE(QFileInfo(expected).size() > 1000);
    ASSERT_EQ(main->cGrid1->Rows(), 3);
    EXPECT_EQ(cell(main->cGrid1, 3, COL_FILE), expected);
    EXPECT_EQ(recordsOnDisk(), 3);
    EXPECT_FALSE(g_frmWaveTTS.isLoaded());

    // The same second again: the first file stays, the second gets a name of its own.
    const QByteArray first = [&] { QFile f(expected); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    FrmWaveTTS* w = speechWindow();
    w->txtSpeak->setPlainText(QStringLiteral("Another text."));
    w->cmdAdd_Click();
    QTest::qWait(50);
    // The second add in the same second leaves the first file's bytes untouched and gets the "_2"
    // suffix instead.
    EXPECT_EQ([&] { QFile f(expected); f.open(QIODevice::ReadOnly); return f.readAll(); }(), first);
    ASSERT_EQ(main->cGrid1->Rows(), 4);
    EXPECT_EQ(cell(main->cGrid1, 4, COL_FILE),
              QDir(platform::programFolder()).filePath(QStringLiteral("TTS_12-34-56_12-31-2024_2.mp3")));
}

TEST_F(SpeechAdd, PictureBesideAddToItemsListIsTheAddPicture)
{
    // Icons are compared as 16×16 images, since two icons can only be compared by their pixels.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage add = picture(main->imgMenu.Icon(2)), remove = picture(main->imgMenu.Icon(3));
    ASSERT_FALSE(add.isNull());
    ASSERT_NE(add, remove) << "the add and remove pictures cannot be told apart";
    FrmWaveTTS* w = speechWindow();
    // The picture on the fourth tools button must be the main menu's add picture (image 2).
    EXPECT_EQ(picture(w->cmdToolsIcon[3]->icon()), add);
}

TEST_F(SpeechAdd, AbortedConversionAddsNothingAndLosesNothing)
{
    useFakeConverter(FakeConverter::Answer::Aborted);
    speechWindow()->cmdAdd_Click();
    QTest::qWait(50);
    EXPECT_EQ(main->cGrid1->Rows(), 2);
    EXPECT_EQ(recordsOnDisk(), 2);
    // An abort leaves no half-made output file under the timed name.
    EXPECT_FALSE(QFileInfo::exists(QDir(platform::programFolder()).filePath(QStringLiteral("TTS_12-34-56_12-31-2024.mp3"))));
    EXPECT_FALSE(g_frmWaveTTS.isLoaded());
}

TEST_F(SpeechAdd, FailedRenderingLeavesNoEarlierFileToConvert)
{
    const QString tmp = QDir(platform::programFolder()).filePath(QStringLiteral("tmptts.wav"));
    // A stale rendering from before is put where the speech window renders to.
    QFile::copy(makeWav(QStringLiteral("old.wav")), tmp);
    // The window deletes its converter when it closes, before the checks below.
    struct Seen {
        QStringList calls;
        bool inputExistedAtStart = false;
    };
    std::optional<Seen> seen;
    bool made = false;
    // The factory writes to `made` and `seen` by reference, and these locals outlive the window's
    // converter.
    FrmAudioEditorProc::converterFactory = [&seen, &made] {
        auto c = std::make_unique<FakeConverter>(FakeConverter::Answer::Error);
        made = true;
        // This copies what the converter saw at the moment it is destroyed, because the window
        // deletes it on close, before the checks run.
        c->onDestroyed = [&seen](const FakeConverter& gone) {
            seen = Seen{gone.calls, gone.inputExistedAtStart};
        };
        return c;
    };
    // The preparing window is closed once its label leaves "Preparing...", which here means the
    // error is shown.
    watch([] {
        if (FrmAudioEditorProc* p = g_frmAudioEditorProc.loaded(); p && p->isVisible() &&
                                                                  p->lblCurrentTrack->text() != QStringLiteral("Preparing..."))
            p->close();
    });
    FrmWaveTTS* w = speechWindow();
    // The text is emptied so the rendering fails and tmptts.wav is never written.
    w->txtSpeak->clear();  // nothing to say: the rendering fails
    dialogs.saveAs(QDir(media).filePath(QStringLiteral("saved.mp3")));
    w->cmdSaveAs_Click();
    ASSERT_TRUE(made);
    ASSERT_TRUE(seen) << "the closed window still holds its converter";
    EXPECT_TRUE(seen->calls.contains(QStringLiteral("InputFile ") + tmp));
    // The stale file must be gone before the converter starts, so a failed rendering can never
    // convert an earlier one.
    EXPECT_FALSE(seen->inputExistedAtStart);
    // A failed Save As leaves the speech window open.
    EXPECT_TRUE(g_frmWaveTTS.isLoaded());
    // The dialog offered the target's extension.
    ASSERT_FALSE(dialogs.requests.isEmpty());
    EXPECT_EQ(dialogs.requests.last().title, QStringLiteral("Save As"));
    EXPECT_TRUE(dialogs.requests.last().filter.contains(QStringLiteral("*.mp3")));
}

// Save As over a link names the file the link leads to. Another program that turns the link
// to another file while the question is open has that file asked about anew; No converts
// nothing, and both files stay as they were.
TEST_F(SpeechAdd, SaveAsReplacesOnlyTheFileItsQuestionNamed)
{
    const QString target = QDir(media).filePath(QStringLiteral("target.mp3")), mine = QDir(media).filePath(QStringLiteral("mine.mp3")),
                  other = QDir(media).filePath(QStringLiteral("other.mp3"));
    // "target.mp3" is set up as a link to "mine.mp3", with "other.mp3" beside it.
    ASSERT_TRUE(saverace::standAt(target, mine, other, true));
    watch([] {
        if (FrmAudioEditorProc* p = g_frmAudioEditorProc.loaded(); p && p->isVisible() &&
                                                                  p->lblCurrentTrack->text() != QStringLiteral("Preparing..."))
            p->close();
    });
    FrmWaveTTS* w = speechWindow();
    // While the first question is open, the helper turns the link so that it points to
    // "other.mp3".
    saverace::retargetWhileAsked(box, target, other);
    box.answer(platform::vbYes);
    box.answer(platform::vbNo);
    dialogs.saveAs(target);
    w->cmdSaveAs_Click();
    // The hook is cleared before anything else can show a box.
    box.whileShown = nullptr;
    ASSERT_EQ(box.shown.size(), 2) << prompts().join(QStringLiteral("\n----\n")).toStdString();
    // Each question names the file the link leads to at the time it is asked: first "mine", then
    // "other".
    EXPECT_EQ(box.shown.at(0).prompt, saverace::question(QStringLiteral("target.mp3"), mine));
    EXPECT_EQ(box.shown.at(1).prompt, saverace::question(QStringLiteral("target.mp3"), other));
    EXPECT_EQ(box.shown.at(1).title, QStringLiteral("Save As"));
    EXPECT_EQ(saverace::bytesOf(mine), QByteArray("mine: kept"));
    EXPECT_EQ(saverace::bytesOf(other), QByteArray("other!"));
    EXPECT_FALSE(g_frmAudioEditorProc.isLoaded());
    EXPECT_TRUE(g_frmWaveTTS.isLoaded());
}

// The extension is taken from the target's leading letters, lowercased, not from the file that was
// made. For example, a .wav made for "ACM - …" is named .acm.
TEST(SpeechNames, ListNameTakesTheTargetLettersAndNeverReplacesAFile)
{
    const QString folder = testenv::root() + QStringLiteral("/names");
    QDir().mkpath(folder);
    struct Case {
        const char* made;
        const char* target;
        const char* name;
    } cases[] = {
        {"TTS_12-34-56_12-31-2024.mp3", "MP3 - MPEG-1 Audio Layer 3 (*.mp3)", "TTS_12-34-56_12-31-2024.mp3"},
        {"TTS_12-34-56_12-31-2024.wav", "ACM - Waveform ACM Codecs (*.wav)", "TTS_12-34-56_12-31-2024.acm"},
        {"TTS_01-02-03_01-02-2025.wma", "WMA - Windows Media Audio files (*.wma)", "TTS_01-02-03_01-02-2025.wma"},
    };
    // None of these names exist in the folder, so each is returned unchanged apart from its
    // extension.
    for (const Case& c : cases)
        EXPECT_EQ(SpeechListFileName(QLatin1String(c.made), QLatin1String(c.target), folder), QLatin1String(c.name));
    // The temporary QFile closes as soon as the statement ends, leaving an empty file in the
    // folder.
    QFile(folder + QStringLiteral("/TTS_1.mp3")).open(QIODevice::WriteOnly);
    QFile(folder + QStringLiteral("/TTS_1_2.mp3")).open(QIODevice::WriteOnly);
    // With TTS_1.mp3 and TTS_1_2.mp3 both present, the next free suffix is _3.
    EXPECT_EQ(SpeechListFileName(QStringLiteral("TTS_1.mp3"), QStringLiteral("MP3"), folder), QStringLiteral("TTS_1_3.mp3"));
}

}  // namespace
