// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "recording/FrmAudioEditorProc.h"

#include "batchtools/cProgressBar.h"
#include "foundation/mdlModes.h"
#include "mainwindow/FrmMain.h"
#include "settings/OutputFormatOptions.h"
#include "settings/ProgramOptions.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/recording/FakeConverter.h"
#include "tests/support/FakeClock.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Fixture for the conversion window. Each test starts and ends with the convert-to flag off and
// the target empty, and every converter the window asks for is a FakeConverter built with the
// fixture's current answer.
class ConversionWindow : public CommandsFixture {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        FrmAudioEditorProc::g_bConvertTo = false;
        FrmAudioEditorProc::g_sConvertToTarget.clear();
        // The factory captures this, so an answer set before a window loads reaches the converter
        // made for it. fake is repointed at each converter made but is not cleared when that
        // converter is destroyed, so tests that look after a close copy its calls in onDestroyed.
        FrmAudioEditorProc::converterFactory = [this] {
            auto c = std::make_unique<FakeConverter>(answer);
            fake = c.get();
            return c;
        };
    }
    void TearDown() override
    {
        // Clearing the factory and both statics keeps one test's converter and target from
        // reaching the next test.
        FrmAudioEditorProc::converterFactory = nullptr;
        FrmAudioEditorProc::g_bConvertTo = false;
        FrmAudioEditorProc::g_sConvertToTarget.clear();
        CommandsFixture::TearDown();
    }
    // Loads the window and runs one conversion through its timer.
    QPointer<FrmAudioEditorProc> convert()
    {
        QPointer<FrmAudioEditorProc> w = g_frmAudioEditorProc.get();
        // The spy is made anew on each call, so done counts only this conversion's ConversionDone.
        done = std::make_unique<QSignalSpy>(w.data(), &FrmAudioEditorProc::ConversionDone);
        w->ConvertFile(QStringLiteral("/in/song.mp3"), QStringLiteral("/out/tmpeditor.wav"));
        // The converter already exists once the window is loaded, yet ConvertFile must leave it
        // uncalled. The work starts from the window's timer, which needs the event loop that the
        // wait below runs.
        EXPECT_TRUE(fake->calls.isEmpty()) << "started before the timer";
        QTest::qWait(50);
        return w;
    }
    // Wait leaves the fake running with no ending, so a test that wants Done, Aborted or Error
    // sets this before convert().
    FakeConverter::Answer answer = FakeConverter::Answer::Wait;
    FakeConverter* fake = nullptr;
    std::unique_ptr<QSignalSpy> done;  // ConversionDone of the last convert()
};

// SetDestination picks the output format from the target text, ignoring case. Targets whose
// letters name no format make no converter call at all.
TEST_F(ConversionWindow, TargetTextSelectsFormatByItsFirstThreeLetters)
{
    // "MPEG Layer 3" starts with "MPE", which names no format, so its list is empty, as is the
    // empty target's. Lower-case "mp3" still gives format 3.
    struct Case {
        const char* target;
        QStringList calls;
    } cases[] = {
        {"WAV - Waveform Audio Format (*.wav)", {"OutputFormat 1", "SetWavFormat"}},
        {"ACM - Waveform ACM Codecs (*.wav)", {"OutputFormat 2", "SetAcmFormat GSM 6.10|8,000 kHz, Mono"}},
        {"mp3 in lower case", {"OutputFormat 3", "SetMp3Format"}},
        {"WMA - Windows Media Audio files (*.wma)", {"OutputFormat 4", "SetWmaFormat"}},
        {"OGG - Ogg Media Format (*.ogg)", {"OutputFormat 5", "SetOggFormat"}},
        {"APE - Monkey 's Audio (*.ape)", {"OutputFormat 6", "SetApeLevel 3"}},
        {"MPEG Layer 3", {}},
        {"", {}},
    };
    // These three options feed the ACM and APE cases: the tag and format joined by '|' give
    // "SetAcmFormat GSM 6.10|8,000 kHz, Mono", and the level gives "SetApeLevel 3".
    OutputFormatOptions.cboTags = QStringLiteral("GSM 6.10");
    OutputFormatOptions.cboFormats = QStringLiteral("8,000 kHz, Mono");
    OutputFormatOptions.cboAPELevel = 3;
    FrmAudioEditorProc* w = g_frmAudioEditorProc.get();
    for (const Case& c : cases) {
        // Cleared per case, so each expectation sees only the calls of that one SetDestination.
        fake->calls.clear();
        FrmAudioEditorProc::g_sConvertToTarget = QLatin1String(c.target);
        w->SetDestination();
        EXPECT_EQ(fake->calls, c.calls) << c.target;
    }
    // Only the first three letters count, ignoring case: "Mp3" gives 3, and "MPEG" gives 0 as
    // "MPE" is no format.
    EXPECT_EQ(ConversionDestinationCode(QStringLiteral("Mp3")), 3);
    EXPECT_EQ(ConversionDestinationCode(QStringLiteral("MPEG")), 0);
}

// With g_bConvertTo false the target is ignored. The call order is WAV format, no tag calls, then
// input, output and Start.
TEST_F(ConversionWindow, WithoutConvertToItIsWavWithoutTagsWhateverTheTarget)
{
    FrmAudioEditorProc::g_sConvertToTarget = QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)");
    convert();
    EXPECT_EQ(fake->calls, (QStringList{"OutputFormat 1", "SetWavFormat", "InputFile /in/song.mp3",
                                        "OutputFile /out/tmpeditor.wav", "Start"}));
}

TEST_F(ConversionWindow, ConvertToSetsTheFormatThenTheDefaultTags)
{
    // FakeClock fixes the current time and the date format, so [DATE], [TIME] and [YEAR] expand to
    // the fixed values in the expected calls.
    FakeClock clock(QDateTime(QDate(2024, 12, 31), QTime(12, 34, 56)), QStringLiteral("MM/dd/yyyy"));
    // Placeholders match only in upper case: [track_num] passes through unchanged while
    // [TRACK_NUM] becomes 1. An empty comment still gives a TagComment call, and [PROG_NAME] takes
    // g_sAppName.
    ProgramOptions.txtTagAlbum = QStringLiteral("[PROG_NAME] [DATE]");
    ProgramOptions.txtTagArtist = QStringLiteral("[track_num]");
    ProgramOptions.txtTagComment = QString();
    ProgramOptions.txtTagGenre = QStringLiteral("Speech");
    ProgramOptions.txtTagSong = QStringLiteral("At [TIME]");
    ProgramOptions.txtTagTrack = QStringLiteral("[TRACK_NUM]");
    ProgramOptions.txtTagYear = QStringLiteral("[YEAR]");
    FrmAudioEditorProc::g_sConvertToTarget = QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)");
    FrmAudioEditorProc::g_bConvertTo = true;
    g_sAppName = QStringLiteral("Quillmere");
    convert();
    // Format calls come first, then the seven tags in album, artist, comment, genre, title, track,
    // year order, then input, output and Start.
    EXPECT_EQ(fake->calls,
              (QStringList{"OutputFormat 3", "SetMp3Format", "TagAlbum Quillmere 12/31/2024", "TagArtist [track_num]",
                           "TagComment ", "TagGenre Speech", "TagTitle At 12:34:56", "TagTrack 1", "TagYear 2024",
                           "InputFile /in/song.mp3", "OutputFile /out/tmpeditor.wav", "Start"}));
}

TEST_F(ConversionWindow, EveryEndingResetsConvertToAndKeepsTheTarget)
{
    // A main window is needed because the conversion window reports an abort through
    // frmMain->g_bAbortedAudioEditor.
    makeList(QStringLiteral("Songs"), makeWavs(1));
    openMain();
    frmMain->g_bAbortedAudioEditor = false;
    struct Case {
        FakeConverter::Answer answer;
        bool staysOpen;
        QString label;
        bool aborted;
    } cases[] = {
        {FakeConverter::Answer::Done, false, QStringLiteral("Done."), false},
        {FakeConverter::Answer::Aborted, false, QStringLiteral("Aborted."), true},
        {FakeConverter::Answer::Error, true, QStringLiteral("Cannot read the file(2)"), false},
    };
    // Done and Aborted close the window. Error keeps it open, showing the message with its code
    // appended, as in "(2)". Only Done emits ConversionDone.
    for (const Case& c : cases) {
        answer = c.answer;
        frmMain->g_bAbortedAudioEditor = false;
        // Set anew on each pass, because the previous ending cleared g_bConvertTo.
        FrmAudioEditorProc::g_bConvertTo = true;
        FrmAudioEditorProc::g_sConvertToTarget = QStringLiteral("OGG");
        QPointer<FrmAudioEditorProc> w = convert();
        // The second wait gives the fake's answer time to arrive and the window time to react to
        // it.
        QTest::qWait(50);
        EXPECT_FALSE(FrmAudioEditorProc::g_bConvertTo);
        EXPECT_EQ(FrmAudioEditorProc::g_sConvertToTarget, QStringLiteral("OGG"));
        EXPECT_EQ(g_frmAudioEditorProc.isLoaded(), c.staysOpen);
        EXPECT_EQ(frmMain->g_bAbortedAudioEditor, c.aborted);
        EXPECT_EQ(done->count(), c.answer == FakeConverter::Answer::Done ? 1 : 0);
        // Only the error case leaves a window to inspect.
        if (c.staysOpen) {
            EXPECT_EQ(w->lblCurrentTrack->text(), c.label);
            // Closing it releases the converter and sets no flag.
            w->close();
            QTest::qWait(30);
            EXPECT_FALSE(g_frmAudioEditorProc.isLoaded());
            EXPECT_FALSE(frmMain->g_bAbortedAudioEditor);
        }
    }
}

// After an error nothing runs any more: the window's Abort button and the Escape key, the ways
// out the window shows, close it, as its close box does. While a conversion runs they abort it.
TEST_F(ConversionWindow, AbortAndEscapeCloseTheWindowAfterAnErrorAndAbortWhileConverting)
{
    makeList(QStringLiteral("Songs"), makeWavs(1));
    openMain();
    enum class Way { AbortButton, EscapeKey };
    // Both ways run through the same two scenes: pressing after an error, and pressing while a
    // conversion runs.
    for (const Way way : {Way::AbortButton, Way::EscapeKey}) {
        const char* what = way == Way::AbortButton ? "Abort button" : "Escape key";
        const auto press = [way](FrmAudioEditorProc* w) {
            if (way == Way::AbortButton) {
                QTest::mouseClick(w->cmdAbort, Qt::LeftButton);
            } else {
                // The window is activated and the key sent to its focused widget, or to the window
                // itself when nothing has focus, so Escape reaches the window's handling.
                w->activateWindow();
                QTest::keyClick(w->focusWidget() ? w->focusWidget() : static_cast<QWidget*>(w), Qt::Key_Escape);
            }
        };

        // An error: the window stays showing it, then closes at once without asking the
        // converter anything more.
        answer = FakeConverter::Answer::Error;
        frmMain->g_bAbortedAudioEditor = false;
        QPointer<FrmAudioEditorProc> w = convert();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << what;
        ASSERT_TRUE(g_frmAudioEditorProc.isLoaded()) << what;
        EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Cannot read the file(2)")) << what;
        QStringList calls;  // the converter goes with the window
        // The fake is destroyed with the window, so its calls are copied out here. The wait below
        // ends only once the window is unloaded and that copy is made.
        fake->onDestroyed = [&calls](const FakeConverter& c) { calls = c.calls; };
        press(w);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !g_frmAudioEditorProc.isLoaded() && !calls.isEmpty(); }, 2000)) << what;
        EXPECT_EQ(done->count(), 0) << what;
        EXPECT_FALSE(frmMain->g_bAbortedAudioEditor) << what;
        // The conversion had started, yet leaving after the error asks the converter for no Abort.
        EXPECT_TRUE(calls.contains(QStringLiteral("Start"))) << what;
        EXPECT_FALSE(calls.contains(QStringLiteral("Abort"))) << what;

        // A conversion that runs is aborted, and its Aborted closes the window.
        answer = FakeConverter::Answer::Wait;
        w = convert();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << what;
        calls.clear();
        // Set on the new fake, since convert() made a fresh converter with the Wait answer.
        fake->onDestroyed = [&calls](const FakeConverter& c) { calls = c.calls; };
        press(w);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !g_frmAudioEditorProc.isLoaded() && !calls.isEmpty(); }, 2000)) << what;
        EXPECT_TRUE(calls.contains(QStringLiteral("Abort"))) << what;
        EXPECT_TRUE(frmMain->g_bAbortedAudioEditor) << what;
        EXPECT_EQ(done->count(), 0) << what;
    }
}

// The error text is drawn whole: every line of it inside the label, the label inside the
// window, and the bar and the button below it, not under it.
TEST_F(ConversionWindow, ErrorTextFitsWhole)
{
    // The long path makes every text but the first wider than the label, so only word wrap can fit
    // them.
    const QString longPath = QStringLiteral("/home/somebody/.local/share/Quillmere/a-rather-long-folder-name/tmptts.wav");
    const QString texts[] = {
        QStringLiteral("Cannot read the file"),
        QStringLiteral("The file '") + longPath + QStringLiteral("' cannot be read: it is not audio the program knows."),
        QStringLiteral("Cannot write the file '") + longPath + QStringLiteral("': No space left on device; ") +
            QStringLiteral("what was written is removed and the file that stood there is kept as it was."),
    };
    for (const QString& text : texts) {
        QPointer<FrmAudioEditorProc> w = convert();
        // The error handler appends the code in parentheses: code 3 turns text into text + "(3)".
        w->cAudioConverter1_Error(3, text);
        QLabel* l = w->lblCurrentTrack;
        const QString shown = text + QStringLiteral("(3)");
        ASSERT_EQ(l->text(), shown);
        const QFontMetrics fm(l->font());
        // Laid out at the label's width with room to grow downward, this gives the size the
        // wrapped text needs, which must fit within the label.
        const QRect needed = fm.boundingRect(QRect(0, 0, l->width(), 100000), Qt::TextWordWrap, shown);
        EXPECT_TRUE(l->wordWrap() || fm.horizontalAdvance(shown) <= l->width()) << qPrintable(text);
        EXPECT_LE(needed.width(), l->width()) << qPrintable(text);
        EXPECT_LE(needed.height(), l->height()) << qPrintable(text);
        EXPECT_TRUE(w->rect().contains(l->geometry())) << qPrintable(text);
        EXPECT_TRUE(w->rect().contains(w->cmdAbort->geometry())) << qPrintable(text);
        // Each control's top edge must lie at or below the bottom of the control above it: bar
        // under label, button under bar.
        EXPECT_GE(w->prgCurrnet->y(), l->geometry().bottom()) << qPrintable(text);
        EXPECT_GE(w->cmdAbort->y(), w->prgCurrnet->geometry().bottom()) << qPrintable(text);
        // Closed and waited on, so the next pass loads a fresh window.
        w->close();
        QTest::qWait(20);
    }
}

// Progress of zero or below leaves the bar at its last value, 40. The label and title still read
// as preparing.
TEST_F(ConversionWindow, ProgressOfZeroLeavesTheBar)
{
    QPointer<FrmAudioEditorProc> w = convert();
    w->cAudioConverter1_Progress(40);
    w->cAudioConverter1_Progress(0);
    w->cAudioConverter1_Progress(-3);
    EXPECT_EQ(w->prgCurrnet->Value(), 40);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Preparing..."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Preparing Audio Analyzer"));
}

}  // namespace
