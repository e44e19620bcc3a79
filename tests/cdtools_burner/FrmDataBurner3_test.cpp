// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/cProgressBar.h"
#include "cdtools/DataBurnerRules.h"
#include "cdtools/FrmDataBurner3.h"
#include "commands/ToolWindows.h"
#include "components/cAudioConverter.h"
#include "components/cAudioDataBurner.h"
#include "components/cBurner.h"
#include "components/cd/Burning.h"
#include "components/cd/Disc.h"
#include "foundation/AppSettings.h"
#include "mainwindow/cSysTray.h"
#include "settings/OutputFormatOptions.h"
#include "settings/controls/LinkLabel.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/itemsgrid/ItemWindowFixture.h"
#include "tests/support/DiscImages.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/OrdinaryUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

// Pins the reading of the stored engine and the expansion of the file-name template.
TEST(DataBurnerRules, StoredEngineTextsAndNameTemplates)
{
    // Only "1" and "1.4" give the second engine. Empty, non-numeric, negative and out-of-range
    // texts, as well as 0.5 and 1.5, all give 0.
    const std::pair<const char*, int> stored[] = {{"", 0}, {"0", 0}, {"1", 1}, {"abc", 0}, {"-1", 0}, {"7", 0}, {"1.4", 1}, {"0.5", 0}, {"1.5", 0}};
    for (const auto& [text, index] : stored)
        EXPECT_EQ(DataBurner::EngineIndexFromStored(QLatin1String(text)), index) << text;

    // A fixed clock, so the date and time tags expand to known text.
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 5, 9));
    // Row number, source path and item name: the three cells the template reads.
    const DataBurner::RowNameCells row{3, QStringLiteral("/music/song.wav"), QStringLiteral("My Song.WAV")};
    const QString mp3 = QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)");
    struct Case {
        const char* nameTemplate;
        bool copy;
        const char* want;
    };
    // [file_name] is the path's base name. [dest_extension] comes from the "(*.mp3)" of the format
    // text, or in copy mode from the file's own extension. [123] is the row number and [item_name]
    // the whole item name. [date] uses the given format, and [time] separates its parts with '-'.
    const Case cases[] = {
        {"[file_name].[dest_extension]", false, "song.mp3"},
        {"[file_name].[dest_extension]", true, "song.wav"},  // copied unchanged: its own extension
        {"[123]-[item_name].[convert_extension]", false, "3-My Song.WAV.mp3"},
        {"[file_name].[source_extension]", false, "song.wav"},
        {"[date] [time]", false, "05.03.2024 14-05-09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataBurner::ExpandName(QLatin1String(c.nameTemplate), row, mp3, c.copy, now, QStringLiteral("dd/MM/yyyy").replace('/', '.')),
                  QLatin1String(c.want))
            << c.nameTemplate;
    // A format text with no "(*.ext)" leaves the tag as written. The date format may be empty when
    // no date tag is used.
    EXPECT_EQ(DataBurner::ExpandName(QStringLiteral("x.[dest_extension]"), row, QStringLiteral("Odd format"), false, now, {}),
              QStringLiteral("x.[dest_extension]"));
}

// A second engine that answers from a list of devices given out of order and records the
// burn set-up; the test raises its events.
class FakeBurner final : public cBurner {
public:
    long DeviceCount() const override { return long(devices.size()); }
    // QList::value gives an empty pair for an index out of range, so an unknown device has an
    // empty path and name.
    QString DevicePath(long i) const override { return devices.value(int(i)).first; }
    QString DeviceName(long i) const override { return devices.value(int(i)).second; }
    void NewImage() override { calls << QStringLiteral("NewImage"); }
    // The bool arrives in the text as 0 or 1.
    void UseISO(bool on) override { calls << QStringLiteral("ISO %1").arg(on); }
    void UseJoliet(bool on) override { calls << QStringLiteral("Joliet %1").arg(on); }
    void UseUDF(bool on) override { calls << QStringLiteral("UDF %1").arg(on); }
    void VolumeName(const QString& n) override { calls << QStringLiteral("Volume ") + n; }
    bool AddFile(const QString& path) override
    {
        // Only the file name is kept, so the expected calls do not depend on where the burn folder
        // is.
        calls << QStringLiteral("AddFile ") + QFileInfo(path).fileName();
        return true;
    }
    // The device index the window chose, as the window numbered it.
    void BurnDisc(long index) override { calls << QStringLiteral("BurnDisc %1").arg(index); }
    void CancelBurn() override {}
    void Shutdown() override {}
    // Each pair is a path and a name; the window shows them as "path - name".
    QList<std::pair<QString, QString>> devices;
    QStringList calls;
};

// Fixture for the data burner. End actions are off, and the output formats are reset, with MP3
// fixed at 128 kbps, 44100 Hz and quality 5. Drive lists are set through QUILLMERE_DRIVES, and
// tray balloons are gathered.
class FrmDataBurner3Test : public ItemWindowTest {
protected:
    void SetUp() override
    {
        ItemWindowTest::SetUp();
        ProgramOptions.chkNoticeApp = false;
        ProgramOptions.chkOpenDestFolder = false;
        ProgramOptions.chkPlaySound = false;
        ProgramOptions.chkTurnOffComputer = false;
        // Reset to defaults first, so settings from earlier tests do not carry over.
        OutputFormatOptions = OutputFormatOptionsData{};
        OutputFormatOptions.cboMP3Bitrate = 128;
        OutputFormatOptions.cboMP3Samplerate = 44100;
        OutputFormatOptions.cboMP3Quality = 5;
        OutputFormatOptions.cboMP3Mode = 1;
        OutputFormatOptions.chkMP3VBRTag = -1;
        OutputFormatOptions.cboWMACodecs = 0;
        OutputFormatOptions.cboWMAFormat = 2;  // 128 kbps, 44 kHz, stereo
        RegisterDataBurnerWindow();
    }
    void TearDown() override
    {
        ItemWindowTest::TearDown();
        qputenv("QUILLMERE_DRIVES", "");
        // Puts the mastering-library hook back to -1, the value most cases of the engine test use,
        // after any test that set it.
        cd::SetMasteringLibrariesStartForTests(-1);
    }
    // Entries are joined with ':'. The first entry is the drive D:.
    void useDrives(const QStringList& entries) { qputenv("QUILLMERE_DRIVES", entries.join(QLatin1Char(':')).toUtf8()); }
    QString image(const QString& name) const { return QDir(sourceFolder).filePath(name); }

    // Sources whose names test the disc's file systems: blanks, a letter outside ASCII, and a
    // name past the 31 characters of ISO 9660 level 2.
    QStringList sources()
    {
        const QStringList names{QStringLiteral("with some blanks.wav"), QStringLiteral("été.wav"),
                                QStringLiteral("a name well past thirty-one characters.wav")};
        QStringList files;
        for (int i = 0; i < names.size(); ++i)
            files << makeWav(names.at(i), fixtures::Pcm{}, 1);
        return files;
    }
    // Loads the maker by its command key and sets the title, caption, target format and CD name
    // before the rows are copied in. The CD name "My_Songs" is what later reaches the disc as its
    // volume name.
    FrmDataBurner3* open(const QStringList& files, const QString& key = QStringLiteral("MP3 CD Maker"))
    {
        makeListOf(QStringLiteral("My Songs"), files);
        FrmMain* f = openMain();
        QObject::connect(f->cSysTray1, &cSysTray::BalloonShown, f->cSysTray1,
                         [this](const QString& text, const QString&) { balloons << text; });
        ToolWindow* h = ToolWindows::Load(key);
        // The CD name as set here is handed to the second engine unchanged; the ISO volume id
        // later reads MY_SONGS.
        h->lblTitle(key);
        h->Caption(key);
        h->cboTargetFormat_Text(QStringLiteral("MP3 - MPEG-1 Audio Layer 3 (*.mp3)"));
        h->txtCDName(QStringLiteral("My_Songs"));
        f->CopyGridRows(*f->cGrid1, *h->Grid(), true);
        return g_frmDataBurner3.get();
    }
    // Same reduction as the audio burner's: everything up to and including the third colon is
    // dropped, and trailing empty lines are removed.
    static QStringList logLines(FrmDataBurner3* w)
    {
        QStringList out;
        for (QString line : w->txtLog->toPlainText().split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            const int first = int(line.indexOf(QLatin1Char(':')));
            const int second = first < 0 ? -1 : int(line.indexOf(QLatin1Char(':'), first + 1));
            const int third = second < 0 ? -1 : int(line.indexOf(QLatin1Char(':'), second + 1));
            out << (third < 0 ? line : line.mid(third + 1));
        }
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
    QStringList prompts() const
    {
        QStringList out;
        for (const platform::MessageBoxRequest& r : box.shown)
            out << r.prompt;
        return out;
    }
    // Idle only when both Convert and Exit are back on. Convert alone is on again behind the burn
    // question, before the burn itself runs.
    bool waitIdle(FrmDataBurner3* w)
    {
        return burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); });
    }

    QStringList balloons;
};

// Each round stores an engine, makes a fresh window, and checks which engine it comes up with and
// what follows from that. If the second engine's libraries fail to start, the first engine is used
// and the question about the missing library is asked. Closing stores the engine actually in use.
TEST_F(FrmDataBurner3Test, LoadsTheStoredEngineAndFallsBackWhenTheSecondDoesNotStart)
{
    useDrives({image(QStringLiteral("disc.iso")), image(QStringLiteral("audio.cue"))});
    struct Case {
        const char* stored;  // nullptr: nothing stored
        int libraries;
        int index;
        bool question;
        const char* firstDrive;
    };
    // Nothing stored, "abc" and "-1" all give engine 0. "1" gives engine 1 and its "path - name"
    // drive text. "1" with a failed library start (0) falls back to 0 and asks once.
    const Case cases[] = {
        {nullptr, -1, 0, false, "D: disc.iso"},
        {"1", -1, 1, false, "D: - disc.iso"},
        {"1", 0, 0, true, "D: disc.iso"},
        {"abc", -1, 0, false, "D: disc.iso"},
        {"-1", -1, 0, false, "D: disc.iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        if (c.stored)
            SaveSetting(g_sAppName, QStringLiteral("BurnerEngine"), QStringLiteral("cmbEngine"), QLatin1String(c.stored));
        cd::SetMasteringLibrariesStartForTests(c.libraries);
        box.shown.clear();
        // get() loads a new window each round, since the last one was closed and deleted.
        FrmDataBurner3* w = g_frmDataBurner3.get();
        EXPECT_EQ(w->cmbEngine->currentIndex(), c.index);
        // The Joliet box is only visible with the second engine.
        EXPECT_EQ(w->chkJOLIET->isVisibleTo(w), c.index == 1);
        EXPECT_TRUE(w->chkJOLIET->isChecked());
        EXPECT_TRUE(w->chkISO->isChecked());
        EXPECT_FALSE(w->chkUDF->isChecked());
        EXPECT_EQ(w->cboDrv->currentText(), QLatin1String(c.firstDrive));
        // Engine 0 lists one speed; the second engine lists none.
        EXPECT_EQ(w->cboSpeed->count(), c.index == 0 ? 1 : 0);
        EXPECT_EQ(prompts(), c.question ? QStringList{DataBurner::MissingLibraryQuestion()} : QStringList());
        w->close();
        EXPECT_FALSE(g_frmDataBurner3.isLoaded());
        // The fallback is what gets stored, so "1" with failed libraries is written back as "0".
        EXPECT_EQ(GetSetting(g_sAppName, QStringLiteral("BurnerEngine"), QStringLiteral("cmbEngine")), QString::number(c.index));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Yes to the question opens the notes on burning.
    cd::SetMasteringLibrariesStartForTests(0);
    FrmDataBurner3* w = g_frmDataBurner3.get();
    box.answer(platform::vbYes);
    w->cmbEngine->setCurrentIndex(1);
    EXPECT_EQ(w->cmbEngine->currentIndex(), 0);
    EXPECT_EQ(shell.opened, QStringList{platform::programFolder() + QStringLiteral("/Burning.html")});
}

// Copy mode with each engine. The source files go onto the disc unchanged and under their own
// extension, whatever the target format says. The volume gets its name, and the prepared copies
// stay until close when temp files are not erased.
TEST_F(FrmDataBurner3Test, CopyModeBurnsTheFilesUnderTheirOwnExtensionWithEitherEngine)
{
    const QStringList files = sources();
    for (int engine = 0; engine < 2; ++engine) {
        SCOPED_TRACE(engine);
        const QString iso = image(QStringLiteral("engine%1.iso").arg(engine));
        useDrives({iso});
        FrmDataBurner3* w = open(files);
        w->cmbEngine->setCurrentIndex(engine);
        w->chkDoNotConvertSource->setChecked(true);
        // Setting the box does not run the window's handler, so the handler is called by hand to
        // disable the format.
        w->chkDoNotConvertSource_Click();
        EXPECT_FALSE(w->cboTargetFormat->isEnabled());
        w->cboFileName->setEditText(QStringLiteral("[file_name].[dest_extension]"));
        w->chkEraseTempfiles->setChecked(false);
        w->cmdConvert_Click();
        ASSERT_TRUE(waitIdle(w));
        ASSERT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << logLines(w).join(QLatin1Char('\n')).toStdString();
        // The burn question is padded with 46 spaces.
        EXPECT_TRUE(prompts().contains(QStringLiteral("Burn CD?") + QString(46, u' ')));
        // The log still names the target format, even though nothing is converted.
        EXPECT_TRUE(logLines(w).contains(QStringLiteral("Destination format: MP3")));
        QStringList want{QStringLiteral("with some blanks.wav"), QStringLiteral("été.wav"),
                         QStringLiteral("a name well past thirty-one characters.wav")};
        // Sorted, because the disc's root lists names in its own order.
        want.sort();
        EXPECT_EQ(burnfixtures::isoRootNames(iso), want);
        const QString out = image(QStringLiteral("out%1").arg(engine));
        ASSERT_TRUE(burnfixtures::extractIso(iso, out));
        for (const QString& f : files)
            EXPECT_TRUE(fixtures::readFile(out + QLatin1Char('/') + QFileInfo(f).fileName()) == fixtures::readFile(f));
        const QString info = burnfixtures::isoInfo(iso);
        EXPECT_TRUE(info.contains(QStringLiteral("Volume id: MY_SONGS"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Joliet"))) << info.toStdString();
        // Only the first engine's application and publisher ids are checked.
        if (engine == 0) {
            EXPECT_TRUE(info.contains(QStringLiteral("Application id: QUILLMERE"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Publisher id: QUILLMERE"))) << info.toStdString();
        }
        // Without "Erase Temp files" the prepared files stay until the window closes.
        EXPECT_EQ(QDir(DataBurner::BurnTempFolder()).entryList(QDir::Files).size(), 3);
        w->close();
        // Closing the window empties the burn folder.
        EXPECT_TRUE(QDir(DataBurner::BurnTempFolder()).entryList(QDir::Files).isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box.shown.clear();
    }
}

// Names are fixed when a row is prepared, not when the burn runs. A clock moved on by the burn
// question must not change them.
TEST_F(FrmDataBurner3Test, EachRowKeepsTheNameItWasPreparedUnder)
{
    const QStringList files = sources();
    const QString iso = image(QStringLiteral("timed.iso"));
    useDrives({iso});
    FrmDataBurner3* w = open(files);
    w->chkDoNotConvertSource->setChecked(true);
    // The time tag and the row number; copy mode keeps the .wav extension.
    w->cboFileName->setEditText(QStringLiteral("[time] [123].[dest_extension]"));
    // The clock moves on while the user looks at the burn question.
    struct Clocked : FakeMessageBox {
        explicit Clocked(FakeClock& c) : FakeMessageBox(platform::vbOK), clock(c) {}
        int show(const platform::MessageBoxRequest& r, QWidget* parent) override
        {
            // Each box shown moves the fake clock 61 seconds before answering OK.
            clock.advance(61000);
            return FakeMessageBox::show(r, parent);
        }
        FakeClock& clock;
    } clockedBox(clock);
    w->cmdConvert_Click();
    ASSERT_TRUE(waitIdle(w));
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << logLines(w).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logLines(w).filter(QStringLiteral("Couldn't add")).isEmpty());
    // All three names carry the same time, the one from preparation; only the row numbers differ.
    EXPECT_EQ(burnfixtures::isoRootNames(iso),
              (QStringList{QStringLiteral("14-05-09 1.wav"), QStringLiteral("14-05-09 2.wav"), QStringLiteral("14-05-09 3.wav")}));
}

// With the first engine, a drive that already holds a disc is refused before any row is prepared.
// A box asks for an empty disc, and the image is left as it was.
TEST_F(FrmDataBurner3Test, AWrittenDiscStopsTheFirstEngineBeforeAnythingIsPrepared)
{
    const QString written = discimages::WriteIso(sourceFolder, QStringLiteral("written"), 20);
    const QByteArray before = fixtures::readFile(written);
    useDrives({written});
    FrmDataBurner3* w = open(sources());
    w->cmdConvert_Click();
    // The only box shown is the request for an empty disc in D:.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Please insert an empty media into drive: D:")});
    EXPECT_EQ(logLines(w), (QStringList{QStringLiteral("Preparing to burn: 3 tracks."), QStringLiteral("The CD drive 'D:' is not empty."),
                                        QStringLiteral("Aborted.")}));
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    // The image must be left byte for byte as it was.
    EXPECT_TRUE(fixtures::readFile(written) == before);
}

// Drives that can take no disc at all: both engines give the drive's one sentence before
// anything is prepared and without asking for an empty disc; nothing is made where the drive
// keeps its image.
TEST_F(FrmDataBurner3Test, EitherEngineSaysWhyADriveCannotWrite)
{
    const QStringList files = sources();
    // A folder sits where the image file should be.
    ASSERT_TRUE(QDir().mkpath(image(QStringLiteral("a folder.iso"))));
    // A symbolic link whose target, in a folder that does not exist, is never made.
    ASSERT_TRUE(QFile::link(image(QStringLiteral("nowhere/else.iso")), image(QStringLiteral("dangling.iso"))));
    const struct {
        const char* what;
        QByteArray path;
        const char* says;
    } drives[] = {
        {"a folder that does not exist", QFile::encodeName(image(QStringLiteral("gone/disc.iso"))), "does not exist"},
        {"a folder in the image's place", QFile::encodeName(image(QStringLiteral("a folder.iso"))), "is a folder"},
        {"a link that leads nowhere", QFile::encodeName(image(QStringLiteral("dangling.iso"))), "which does not exist"},
        {"a name that is not UTF-8", QFile::encodeName(sourceFolder) + "/caf\xe9.iso", "not valid UTF-8"},
    };
    for (const auto& d : drives)
        for (const int engine : {0, 1}) {
            SCOPED_TRACE(d.what);
            SCOPED_TRACE(engine);
            qputenv("QUILLMERE_DRIVES", d.path);
            cd::Drive drive;
            // The drive is found, but opening its disc must fail and give the sentence each engine
            // is expected to repeat.
            ASSERT_TRUE(cd::FindDrive(QStringLiteral("D:"), &drive));
            QString sentence;
            ASSERT_FALSE(cd::Disc::open(drive, &sentence));
            EXPECT_TRUE(sentence.contains(QLatin1String(d.says))) << sentence.toStdString();
            // Listing taken before the burn, so anything left beside the drive shows up.
            const QStringList before = QDir(sourceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            box.shown.clear();
            FrmDataBurner3* w = open(files);
            w->cmbEngine->setCurrentIndex(engine);
            w->chkDoNotConvertSource->setChecked(true);
            w->cmdConvert_Click();
            ASSERT_TRUE(waitIdle(w));
            EXPECT_EQ(w->lblCurrentTrack->text().contains(sentence), true) << w->lblCurrentTrack->text().toStdString();
            EXPECT_FALSE(logLines(w).join(QLatin1Char('\n')).contains(QStringLiteral("is not empty")));
            EXPECT_TRUE(prompts().filter(QStringLiteral("Please insert")).isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
            // Exactly three lines: the start, the drive's sentence, and "Aborted.".
            EXPECT_EQ(logLines(w), (QStringList{QStringLiteral("Preparing to burn: 3 tracks."), sentence, QStringLiteral("Aborted.")}));
            EXPECT_EQ(prompts(), QStringList{sentence});
            // Nothing was prepared, so the burn folder is empty.
            EXPECT_TRUE(QDir(DataBurner::BurnTempFolder()).entryList(QDir::Files).isEmpty());
            EXPECT_FALSE(logLines(w).contains(QStringLiteral("Done.")));
            EXPECT_EQ(QDir(sourceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// The writer's check comes before a row is converted, with either engine and whatever the drive
// is: the burn's own sentence in the log, the status and a box, then "Aborted."; no row is
// converted (nothing is made in the burn folder) and the burn is not offered.
TEST_F(FrmDataBurner3Test, TheWriterIsCheckedBeforeARowIsConverted)
{
    const QStringList files = sources();
    const QString written = discimages::WriteIso(sourceFolder, QStringLiteral("written"), 20);
    const QString audio = image(QStringLiteral("audio.cue"));
    const QString dangling = image(QStringLiteral("dangling.img"));
    const QString nowhere = image(QStringLiteral("nowhere/new.img"));
    // A link that leads into a folder that does not exist.
    ASSERT_TRUE(QFile::link(nowhere, dangling));
    const QString full = image(QStringLiteral("full.img"));
    // A plain file already holding bytes counts as a disc that is not empty.
    ASSERT_TRUE(fixtures::writeFile(full, "the user's own bytes"));
    const QString empty = image(QStringLiteral("empty.img"));
    // An empty plain file is read as no CD at all.
    ASSERT_TRUE(fixtures::writeFile(empty, QByteArray()));
    // Plain-file drives are named by their full path, and the image drive by its file name; each
    // case fills in its own.
    const QString notEmpty = QStringLiteral("The disc in the drive 'D: %1' is not empty.");
    const QString audioOnly = QStringLiteral("The drive 'D: audio.cue' writes audio discs only; data cannot be burned to it.");
    const struct {
        const char* what;
        int engine;
        QString drive;
        QString says;
    } cases[] = {
        {"a link that leads nowhere", 1, dangling,
         QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which does not exist.").arg(dangling, nowhere)},
        {"an audio image drive", 0, audio, audioOnly},
        {"an audio image drive", 1, audio, audioOnly},
        {"a plain file holding bytes", 0, full, notEmpty.arg(full)},
        {"a plain file holding bytes", 1, full, notEmpty.arg(full)},
        {"an empty plain file, which is no CD", 0, empty, QStringLiteral("The disc in the drive 'D: %1' is not a CD.").arg(empty)},
        {"an image drive holding a disc", 1, written, notEmpty.arg(QStringLiteral("written.iso"))},
    };
    // One listing for all cases; the folder must end with the same entries.
    const QStringList before = QDir(sourceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.engine);
        useDrives({c.drive});
        box.shown.clear();
        FrmDataBurner3* w = open(files);
        w->cmbEngine->setCurrentIndex(c.engine);
        ASSERT_FALSE(w->chkDoNotConvertSource->isChecked());
        // The real button is clicked, so the click runs the same handler a user's click would.
        w->cmdConvert->click();
        ASSERT_TRUE(waitIdle(w));
        EXPECT_EQ(logLines(w), (QStringList{QStringLiteral("Preparing to burn: 3 tracks."), c.says, QStringLiteral("Aborted.")}));
        EXPECT_EQ(w->lblCurrentTrack->text(), c.says);
        EXPECT_EQ(prompts(), QStringList{c.says});
        // Not even a folder or a hidden file may appear in the burn folder.
        EXPECT_EQ(QDir(DataBurner::BurnTempFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(QDir(sourceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    // The user's files keep their bytes and their empty length.
    EXPECT_TRUE(fixtures::readFile(full) == "the user's own bytes");
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

// A plain-file drive with nothing at its name yet is a file the burn makes in the drive's folder.
// Where that folder is missing, or is one of root's the user may enter but not write to, both
// makers say so with either engine, as a user who runs the program meets it, before a single row
// is converted: nothing reaches the burn folder and the burn is not offered.
TEST_F(FrmDataBurner3Test, APlainFileDriveWhoseFolderTakesNoFileIsRefusedBeforeARowIsConverted)
{
    const QStringList files = sources();
    QTemporaryDir places;
    // 0755: the owner may write; everyone else may only read and enter.
    const QFileDevice::Permissions rwxr_xr_x = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther;
    const QString systems = places.filePath(QStringLiteral("root's"));
    // The temporary folder is opened to other users so that an ordinary user can reach the folder
    // inside it.
    ASSERT_TRUE(QFile::setPermissions(places.path(), rwxr_xr_x));
    ASSERT_TRUE(QDir().mkpath(systems));
    // The folder the image would go in: the test's own user may write here, the ordinary user may
    // not.
    ASSERT_TRUE(QFile::setPermissions(systems, rwxr_xr_x));
    const QString locked = systems + QStringLiteral("/p.img");
    // Its folder "gone" is never created.
    const QString missing = places.filePath(QStringLiteral("gone/p.img"));
    // %1 is the drive's path, and %2 the reason the folder takes no file.
    const QString cannotBeWritten = QStringLiteral("The drive 'D: %1' holds no disc and cannot be written: %2.");
    const struct {
        const char* what;
        QString drive;
        QString says;
    } drives[] = {
        {"a folder the user may not write to", locked,
         cannotBeWritten.arg(locked, QStringLiteral("its folder '%1' cannot be written to (Permission denied)").arg(systems))},
        {"a folder that does not exist", missing,
         cannotBeWritten.arg(missing, QStringLiteral("its folder '%1' does not exist").arg(QFileInfo(missing).path()))},
    };
    const struct {
        const char* key;
        const char* format;
    } makers[] = {{"MP3 CD Maker", "MP3 - MPEG-1 Audio Layer 3 (*.mp3)"}, {"WMA CD Maker", "WMA - Windows Media Audio files (*.wma)"}};
    for (const auto& d : drives)
        for (const auto& m : makers)
            for (const int engine : {0, 1}) {
                SCOPED_TRACE(d.what);
                SCOPED_TRACE(m.key);
                SCOPED_TRACE(engine);
                useDrives({d.drive});
                box.shown.clear();
                // Each maker is loaded under its own key and then set to its own format.
                FrmDataBurner3* w = open(files, QLatin1String(m.key));
                w->cboTargetFormat->setCurrentIndex(w->cboTargetFormat->findText(QLatin1String(m.format)));
                w->cmbEngine->setCurrentIndex(engine);
                ASSERT_FALSE(w->chkDoNotConvertSource->isChecked());
                // The drive box must hold D: before the burn runs.
                ASSERT_EQ(w->cboDrv->currentText().left(2), QStringLiteral("D:"));
                {
                    const OrdinaryUser user;
                    // The check needs an unprivileged user; without one the test is skipped.
                    if (!user.active())
                        GTEST_SKIP() << "no ordinary user to run as";
                    w->cmdConvert->click();
                    // The click and the wait run as that user; the scope ends before the checks.
                    ASSERT_TRUE(waitIdle(w));
                }
                EXPECT_EQ(logLines(w), (QStringList{QStringLiteral("Preparing to burn: 3 tracks."), d.says, QStringLiteral("Aborted.")}));
                EXPECT_EQ(w->lblCurrentTrack->text(), d.says);
                EXPECT_EQ(prompts(), QStringList{d.says});
                EXPECT_EQ(QDir(DataBurner::BurnTempFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
                w->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
    // Nothing was created in the locked folder.
    EXPECT_EQ(QDir(systems).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    // The missing folder was not created either.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing).path()));
}

// A drive that took a disc while the burn question was up: either engine's burn refuses it in
// one error, and the prepared files stay for another try.
TEST_F(FrmDataBurner3Test, BurnRefusalsComeBackAsOneErrorAndKeepThePreparedFiles)
{
    const QStringList files = sources();
    struct Case {
        int engine;
        bool udfOnly;
    };
    const Case cases[] = {{0, false}, {1, false}, {1, true}};
    for (const Case& c : cases) {
        // Traces 0, 1 and 2 for the three cases.
        SCOPED_TRACE(c.engine + c.udfOnly);
        const QString iso = image(QStringLiteral("taken%1%2.iso").arg(c.engine).arg(c.udfOnly));
        useDrives({iso});
        FrmDataBurner3* w = open(files);
        w->cmbEngine->setCurrentIndex(c.engine);
        w->chkDoNotConvertSource->setChecked(true);
        if (c.udfOnly) {
            w->chkISO->setChecked(false);
            w->chkJOLIET->setChecked(false);
            w->chkUDF->setChecked(true);
        }
        // While the "Burn CD?" box is open, bytes are written at the image's name, as if a disc
        // had been put in.
        box.whileShown = [&](const platform::MessageBoxRequest& r) {
            if (r.prompt.startsWith(QStringLiteral("Burn CD?")))
                fixtures::writeFile(iso, "a disc put in meanwhile");
        };
        w->cmdConvert_Click();
        ASSERT_TRUE(waitIdle(w));
        const QString says = QStringLiteral("The disc in the drive 'D: %1' is not empty.").arg(QFileInfo(iso).fileName());
        // startsWith, since the second engine adds its code after the sentence.
        EXPECT_TRUE(w->lblCurrentTrack->text().startsWith(says)) << w->lblCurrentTrack->text().toStdString();
        // The caption says so too, not the "Ready." of before the burn question.
        EXPECT_EQ(w->windowTitle(), w->lblCurrentTrack->text());
        EXPECT_EQ(logLines(w).filter(says).size(), 1);
        EXPECT_FALSE(logLines(w).contains(QStringLiteral("Done.")));
        // The three prepared files are kept for another try.
        EXPECT_EQ(QDir(DataBurner::BurnTempFolder()).entryList(QDir::Files).size(), 3);
        // The image that arrived meanwhile keeps its bytes.
        EXPECT_TRUE(fixtures::readFile(iso) == "a disc put in meanwhile");
        // The link to open the door is back on.
        EXPECT_TRUE(w->lblOpenCDDoor->isEnabled());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A burn that fails once every sector is written (a file took the image's name meanwhile, which
// is never written over) ends with either engine as every failed burn does: its sentence as the
// status and the caption, and both bars empty, however far the burn had reported filling them.
TEST_F(FrmDataBurner3Test, ABurnThatFailsAtItsEndLeavesNoFullBarsAndSaysWhyInTheCaption)
{
    QStringList files;
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        files << makeWav(QLatin1String(name), fixtures::Pcm{}, 10);  // long enough to be caught writing
    for (const int engine : {0, 1}) {
        SCOPED_TRACE(engine);
        const QString iso = image(QStringLiteral("late%1.iso").arg(engine));
        useDrives({iso});
        FrmDataBurner3* w = open(files);
        w->cmbEngine->setCurrentIndex(engine);
        w->chkDoNotConvertSource->setChecked(true);
        // Someone's file at the image's name as soon as the image is being written beside it.
        std::atomic<bool> done{false}, taken{false};
        // Keeps listing the folder until a hidden file starting with ".late" and the engine number
        // appears beside the drive. It then writes its own file at the image's name, once. It
        // stops when that is done or when the burn is over.
        std::thread other([&] {
            while (!done && !taken)
                for (const QString& name : QDir(sourceFolder).entryList(QDir::Files | QDir::Hidden))
                    if (name.startsWith(QStringLiteral(".late%1").arg(engine)) && !taken) {
                        fixtures::writeFile(iso, "someone's own");
                        taken = true;
                    }
        });
        w->cmdConvert_Click();
        // Waits for idle before stopping the thread, so the thread has the whole burn to find the
        // file.
        const bool idle = waitIdle(w);
        done = true;
        other.join();
        ASSERT_TRUE(idle);
        // If the thread never saw the file being written, the failure under test did not happen.
        ASSERT_TRUE(taken);
        const QString says = QStringLiteral("The disc image cannot be put in place: %1 already exists.").arg(iso);
        // The second engine adds " (3)" to the same sentence.
        EXPECT_EQ(w->lblCurrentTrack->text(), engine == 0 ? says : says + QStringLiteral(" (3)"));
        EXPECT_EQ(w->windowTitle(), w->lblCurrentTrack->text());
        EXPECT_EQ(w->prgCurrnet->Value(), 0);
        EXPECT_EQ(w->prgTotal->Value(), 0);
        EXPECT_FALSE(logLines(w).contains(QStringLiteral("Done.")));
        // The other file at the image's name keeps its bytes.
        EXPECT_TRUE(fixtures::readFile(iso) == "someone's own");
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Once the disc is being written, Abort asks nothing and stops nothing: the burn finishes with
// "Done.", no "Aborted." balloon, and an image in place. The erase link says "Done." even when the
// burn folder is already gone.
TEST_F(FrmDataBurner3Test, AbortDuringABurnAsksNothingAndTheEraseLinkAlwaysSaysDone)
{
    const QString iso = image(QStringLiteral("disc.iso"));
    useDrives({iso});
    const fixtures::Pcm cd{44100, 2, 16};
    QStringList files;
    // Sixty seconds of CD audio, so the burn is long enough to try an abort while it runs.
    files << makeWav(QStringLiteral("big.wav"), cd, 60);
    FrmDataBurner3* w = open(files);
    w->chkDoNotConvertSource->setChecked(true);
    bool triedAbort = false;
    // When the burn starts, Abort is tried; no box may be added.
    QObject::connect(w->cAudioDataBurner1.get(), &cAudioDataBurner::BurnStarting, w, [&] {
        triedAbort = true;
        const qsizetype shown = box.shown.size();
        w->cmdAbort_Click();
        EXPECT_EQ(box.shown.size(), shown);
    });
    w->cmdConvert_Click();
    ASSERT_TRUE(waitIdle(w));
    EXPECT_TRUE(triedAbort);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done."));
    EXPECT_FALSE(balloons.contains(QStringLiteral("Aborted.")));
    EXPECT_TRUE(QFile::exists(iso));

    // The whole burn folder is removed before the erase link is clicked.
    QDir(DataBurner::BurnTempFolder()).removeRecursively();
    box.shown.clear();
    w->lblErasetempfilesnow_Click();
    // The answer is padded with 28 spaces.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Done.") + QString(28, u' ')});
}

}  // namespace

namespace {

// The second engine with a scripted device list. The window numbers the devices by their sorted
// texts and hands the chosen index to the burn. The file systems are set up by first switching all
// three off and then on as ticked. Each event the engine raises is then checked in the buttons,
// the status and the log.
TEST_F(FrmDataBurner3Test, TheSecondEngineHandsTheSortedPositionAndReportsItsEvents)
{
    useDrives({image(QStringLiteral("disc.iso"))});
    const QStringList files = sources();
    FrmDataBurner3* w = open(files);
    auto fake = std::make_unique<FakeBurner>();
    FakeBurner* b = fake.get();
    // The fake numbers its devices in the order of their texts, as the real one does.
    b->devices = {{QStringLiteral("E:"), QStringLiteral("alpha")}, {QStringLiteral("F:"), QStringLiteral("beta")}};
    // The real converter and first engine, with the fake as the second engine.
    w->UseComponents(CreateAudioConverter(), CreateAudioDataBurner(), std::move(fake));
    w->cmbEngine->setCurrentIndex(1);
    ASSERT_EQ(w->cboDrv->count(), 2);
    // Drives are shown as "path - name".
    EXPECT_EQ(w->cboDrv->itemText(0), QStringLiteral("E: - alpha"));
    EXPECT_EQ(w->cboDrv->currentIndex(), 0);
    // The second device is chosen, so the burn is handed index 1.
    w->cboDrv->setCurrentIndex(1);
    w->chkDoNotConvertSource->setChecked(true);
    // UDF on and ISO off; Joliet is still ticked from loading, so the setup turns Joliet and UDF
    // back on.
    w->chkUDF->setChecked(true);
    w->chkISO->setChecked(false);
    w->cboFileName->setEditText(QStringLiteral("[123].[dest_extension]"));
    // The fake records everything synchronously, so the calls are complete once the click returns.
    w->cmdConvert_Click();
    EXPECT_EQ(b->calls, (QStringList{QStringLiteral("NewImage"), QStringLiteral("ISO 0"), QStringLiteral("Joliet 0"), QStringLiteral("UDF 0"),
                                     QStringLiteral("Joliet 1"), QStringLiteral("UDF 1"), QStringLiteral("Volume My_Songs"),
                                     QStringLiteral("AddFile 1.wav"), QStringLiteral("AddFile 2.wav"), QStringLiteral("AddFile 3.wav"),
                                     QStringLiteral("BurnDisc 1")}));
    // Preparing: the buttons and the door links are off, Abort on.
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    EXPECT_FALSE(w->lblOpenCDDoor->isEnabled());
    EXPECT_TRUE(w->cmdAbort->isEnabled());
    Q_EMIT b->BurnerInitializing();
    // Twelve files and one folder, reported as two log lines.
    Q_EMIT b->BurnerFileCount(12, 1);
    Q_EMIT b->StartBurning();
    // Once writing has started, Abort is switched off.
    EXPECT_FALSE(w->cmdAbort->isEnabled());
    Q_EMIT b->BurnerProgress(40);
    // Progress is shown as a percentage in the status.
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("40%"));
    // The error's two texts are shown as "second (first)", and the window is back to idle.
    Q_EMIT b->BurnerError(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_TRUE(w->cmdConvert->isEnabled());
    EXPECT_TRUE(w->lblOpenCDDoor->isEnabled());
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("B (A)"));
    const QStringList log = logLines(w);
    EXPECT_EQ(log.mid(log.size() - 5), (QStringList{QStringLiteral("BurnerInitializing..."), QStringLiteral("12 files to burn."),
                                                    QStringLiteral("1 dirs to burn."), QStringLiteral("StartBurning..."),
                                                    QStringLiteral("B (A)")}));
    EXPECT_FALSE(log.contains(QStringLiteral("Done.")));
}

}  // namespace

namespace {

// Answers the burn question itself and notes the window's state behind it; every other box
// goes to the fixture's scripted one, which it puts back when it goes.
struct BurnQuestionWatch : platform::MessageBoxService {
    // The watch takes over the message box service while it lives. Prompts other than the burn
    // question go to the fixture's scripted box. The burn question is added to that box's list as
    // well, so prompts() still sees it.
    BurnQuestionWatch(FakeMessageBox& inner, FrmDataBurner3* window, int burnAnswer) : box(inner), w(window), answerToBurn(burnAnswer)
    {
        platform::setMessageBoxService(this);
    }
    // Puts the fixture's box back as the service, so later boxes are still answered by it.
    ~BurnQuestionWatch() override { platform::setMessageBoxService(&box); }
    int show(const platform::MessageBoxRequest& r, QWidget* parent) override
    {
        // The burn question is recognised by the start of its prompt.
        if (!r.prompt.startsWith(QStringLiteral("Burn CD?")))
            return box.show(r, parent);
        box.shown.append(r);
        ++asked;
        // Notes, at the moment of the question, the two bars, the caption, whether Timer1 runs,
        // and whether Convert is enabled.
        atQuestion = QStringList{QString::number(w->prgCurrnet->Value()), QString::number(w->prgTotal->Value()), w->windowTitle(),
                                 w->Timer1->isActive() ? QStringLiteral("timer on") : QStringLiteral("timer off"),
                                 w->cmdConvert->isEnabled() ? QStringLiteral("idle") : QStringLiteral("busy")};
        return answerToBurn;
    }
    // The fixture's box, which answers everything else and keeps the list of all prompts.
    FakeMessageBox& box;
    FrmDataBurner3* w;
    int answerToBurn;
    int asked = 0;
    QStringList atQuestion;
};

// Conversion mode with the real converter, for each engine and both makers. Every row is converted
// into the burn folder, the burn question comes once, and only one "Done." closes the whole burn.
// The disc holds exactly the converted files, and each decodes to one second of audio.
TEST_F(FrmDataBurner3Test, ConversionModeBurnsWhatTheConverterWroteWithEitherEngine)
{
    const QStringList files = sources();
    struct Case {
        int engine;
        const char* key;
        const char* format;
        const char* code;
    };
    const Case cases[] = {
        {0, "MP3 CD Maker", "MP3 - MPEG-1 Audio Layer 3 (*.mp3)", "MP3"},
        {1, "MP3 CD Maker", "MP3 - MPEG-1 Audio Layer 3 (*.mp3)", "MP3"},
        {1, "WMA CD Maker", "WMA - Windows Media Audio files (*.wma)", "WMA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " engine " + std::to_string(c.engine));
        const QString iso = image(QStringLiteral("converted%1%2.iso").arg(c.engine).arg(QLatin1String(c.code)));
        useDrives({iso});
        FrmDataBurner3* w = open(files, QLatin1String(c.key));
        // The format is chosen by its text in the box.
        w->cboTargetFormat->setCurrentIndex(w->cboTargetFormat->findText(QLatin1String(c.format)));
        w->cmbEngine->setCurrentIndex(c.engine);
        ASSERT_FALSE(w->chkDoNotConvertSource->isChecked());
        EXPECT_TRUE(w->cboTargetFormat->isEnabled());
        w->cboFileName->setEditText(QStringLiteral("[file_name].[dest_extension]"));
        // Temp files are kept, so each burned file can be compared with its copy in the burn
        // folder.
        w->chkEraseTempfiles->setChecked(false);
        w->cmdConvert_Click();
        ASSERT_TRUE(waitIdle(w));
        const QStringList log = logLines(w);
        ASSERT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompts().filter(QStringLiteral("Burn CD?")).size(), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("Destination format: ") + QLatin1String(c.code)));
        for (const QString& f : files)
            EXPECT_TRUE(log.contains(QStringLiteral("Start to convert: ") + QFileInfo(f).fileName() + QStringLiteral("...")));
        // The rows end without a "Done." of their own: the only one closes the burn.
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^Done\\.$"))).size(), 1);
        // At Done the task has ended: both bars full, whatever the burn reported last, and no
        // time left.
        EXPECT_EQ(w->prgCurrnet->Value(), w->prgCurrnet->Max());
        EXPECT_EQ(w->prgTotal->Value(), w->prgTotal->Max());
        // The estimate reads zero once the burn is done.
        EXPECT_EQ(w->lblTimeLeft->text(), QStringLiteral("Time Left: 00:00:00"));

        const QString ext = QString::fromLatin1(c.code).toLower();
        QStringList want;
        for (const QString& f : files)
            want << QFileInfo(f).completeBaseName() + QLatin1Char('.') + ext;
        want.sort();
        EXPECT_EQ(burnfixtures::isoRootNames(iso), want);
        const QString out = image(QStringLiteral("out-%1-%2").arg(c.engine).arg(ext));
        ASSERT_TRUE(burnfixtures::extractIso(iso, out));
        // One second of the default fixture PCM in bytes, the length of each source.
        const qsizetype sourceBytes = fixtures::Pcm{}.rate * fixtures::Pcm{}.bytesPerFrame();
        for (const QString& name : want) {
            SCOPED_TRACE(name.toStdString());
            const QByteArray burned = fixtures::readFile(out + QLatin1Char('/') + name);
            ASSERT_FALSE(burned.isEmpty());
            // Byte for byte what the converter wrote into the burn folder.
            EXPECT_TRUE(burned == fixtures::readFile(DataBurner::BurnTempFolder() + name));
            const QByteArray decoded = burnfixtures::decodeForCd(out + QLatin1Char('/') + name);
            if (ext == QLatin1String("mp3")) {
                // The MP3 must decode to exactly the source's length.
                EXPECT_EQ(decoded.size(), sourceBytes);
            } else {  // the format keeps no count of its samples: whole frames of 2048 at most
                EXPECT_LE(std::abs(decoded.size() - sourceBytes), 2048 * 4);
            }
        }
        const QString info = burnfixtures::isoInfo(iso);
        EXPECT_TRUE(info.contains(QStringLiteral("Volume id: MY_SONGS"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Joliet"))) << info.toStdString();
        if (c.engine == 0) {
            EXPECT_TRUE(info.contains(QStringLiteral("Application id: QUILLMERE"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Publisher id: QUILLMERE"))) << info.toStdString();
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box.shown.clear();
    }
}

// The conversion stage runs every row, even after one fails, before the burn question is asked
// once. The watch answers Cancel, so nothing is burned.
TEST_F(FrmDataBurner3Test, TheConversionStageRunsEveryRowThenAsksToBurnOnce)
{
    const QString iso = image(QStringLiteral("disc.iso"));
    useDrives({iso});
    const QStringList files = sources();
    FrmDataBurner3* w = open(files);
    // Cancel to the burn question; every other box goes to the fixture's box.
    BurnQuestionWatch watch(box, w, platform::vbCancel);
    auto owned = std::make_unique<FakeConverter>();
    FakeConverter* c = owned.get();
    // One scripted result per row: the second row fails with code 7.
    c->script = {FakeConverter::done(), FakeConverter::error(7, QStringLiteral("bad")), FakeConverter::done()};
    w->UseComponents(std::move(owned), CreateAudioDataBurner(), CreateBurner());
    // The title tag of row 2 is expanded with its track number.
    w->cGrid1->Cell(2, w->cGrid1->ColumnIndex(COL_TAG_TITLE)).Text(QStringLiteral("Track [TRACK_NUM]"));
    // Rows are named by their number, so the outputs are 1.mp3 to 3.mp3 in the burn folder.
    w->cboFileName->setEditText(QStringLiteral("[123].[dest_extension]"));
    w->cmdConvert_Click();
    // Waits for both the question and the return to idle.
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return watch.asked > 0 && w->cmdConvert->isEnabled(); }));

    ASSERT_EQ(c->started.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c->started.at(i).input, files.at(i));
        // BurnTempFolder() ends with a separator, so the name follows it directly.
        EXPECT_EQ(c->started.at(i).output, DataBurner::BurnTempFolder() + QString::number(i + 1) + QStringLiteral(".mp3"));
    }
    EXPECT_EQ(c->started.at(1).title, QStringLiteral("Track 2"));
    // The converter first gets the output format and then the MP3 settings.
    EXPECT_EQ(c->calls.mid(0, 2), (QStringList{QStringLiteral("OutputFormat 3"), QStringLiteral("SetMp3Format")}));
    // The failed row logs its error right after its start line, and the next row still starts.
    EXPECT_EQ(logLines(w), (QStringList{QStringLiteral("Preparing to burn: 3 tracks."), QStringLiteral("Destination format: MP3"),
                                        QStringLiteral("Start to convert: with some blanks.wav..."),
                                        QStringLiteral("Start to convert: été.wav..."), QStringLiteral("Error: bad(7)"),
                                        QStringLiteral("Start to convert: a name well past thirty-one characters.wav...")}));
    // Behind the question: the row bar full, the total bar empty, the caption "Ready.", the
    // estimate stopped, the buttons back.
    EXPECT_EQ(watch.asked, 1);
    EXPECT_EQ(watch.atQuestion, (QStringList{QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("Ready."),
                                             QStringLiteral("timer off"), QStringLiteral("idle")}));
    // Cancel: nothing burned, no balloon; the failed row keeps the computer on at the end.
    EXPECT_TRUE(balloons.isEmpty());
    EXPECT_FALSE(QFile::exists(iso));
    // The failed row leaves m_bJobError at -1.
    EXPECT_EQ(w->m_bJobError, -1);
    // The count reaches 3 of 3, the failed row included.
    EXPECT_EQ(w->lblFilesToConvert->text(), QStringLiteral("Files: 3/3"));
    EXPECT_TRUE(w->cmdExit->isEnabled());
}

// During conversion, No to the abort question leaves the converter running, and Yes stops it.
// After that nothing is offered, the first row is the only one started, and the window reports
// "Aborted." everywhere.
TEST_F(FrmDataBurner3Test, AbortStopsTheConversionAndNothingIsOffered)
{
    useDrives({image(QStringLiteral("disc.iso"))});
    FrmDataBurner3* w = open(sources());
    auto owned = std::make_unique<FakeConverter>();
    FakeConverter* c = owned.get();
    // Holds the first row in conversion until it is stopped.
    c->script = {FakeConverter::hold()};
    w->UseComponents(std::move(owned), CreateAudioDataBurner(), CreateBurner());
    w->cmdConvert_Click();
    ASSERT_TRUE(burnfixtures::waitUntil([&] { return c->holding; }));
    // The time-left timer runs while a row is converted.
    EXPECT_TRUE(w->Timer1->isActive());
    box.answer(platform::vbNo);
    w->cmdAbort_Click();
    // After No, the converter is never asked to abort.
    EXPECT_FALSE(c->calls.contains(QStringLiteral("Abort")));
    EXPECT_FALSE(w->cmdConvert->isEnabled());
    box.answer(platform::vbYes);
    w->cmdAbort_Click();
    ASSERT_TRUE(waitIdle(w));
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("Abort operation?") + QString(38, u' '), QStringLiteral("Abort operation?") + QString(38, u' ')}));
    // Only the held first row was ever started.
    EXPECT_EQ(c->started.size(), 1);
    EXPECT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Aborted."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Aborted."));
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Aborted.")});
    EXPECT_EQ(logLines(w).last(), QStringLiteral("Aborted."));
    EXPECT_FALSE(w->Timer1->isActive());
    // The busy cursor is gone again.
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
}

// Two rows that expand to the same name. Before the second is converted, the window asks whether
// to overwrite. Yes converts it again and goes on to the burn question. No skips it and Cancel
// aborts; both end without the question.
TEST_F(FrmDataBurner3Test, TwoRowsUnderOneNameAskBeforeTheSecondIsConverted)
{
    const QStringList files{makeWav(QStringLiteral("a.wav"), fixtures::Pcm{}, 1), makeWav(QStringLiteral("b.wav"), fixtures::Pcm{}, 1)};
    struct Case {
        int answer;
        bool burnAsked;
        const char* lastLine;
    };
    const Case cases[] = {
        {platform::vbYes, true, "Overwrite it..."},
        {platform::vbNo, false, "File already exists."},
        {platform::vbCancel, false, "Aborted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        useDrives({image(QStringLiteral("same.iso"))});
        FrmDataBurner3* w = open(files);
        BurnQuestionWatch watch(box, w, platform::vbCancel);
        // This answer is for the overwrite question; the burn question is answered by the watch.
        box.answer(c.answer);
        w->cboFileName->setEditText(QStringLiteral("same.[dest_extension]"));
        w->cmdConvert_Click();
        // Waits for idle with at least one box shown.
        ASSERT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && !box.shown.isEmpty(); }));
        const QString path = DataBurner::BurnTempFolder() + QStringLiteral("same.mp3");
        ASSERT_FALSE(box.shown.isEmpty());
        // The path is quoted and followed by two CR LF pairs before the question.
        EXPECT_EQ(box.shown.first().prompt, QStringLiteral("The file: '") + path + QStringLiteral("' already exists.\r\n\r\nOverwrite it?"));
        EXPECT_EQ(watch.asked, c.burnAsked ? 1 : 0);
        const QStringList log = logLines(w);
        // Both rows log their start line in every case.
        EXPECT_EQ(log.filter(QStringLiteral("Start to convert: ")).size(), 2);
        EXPECT_EQ(log.last(), QLatin1String(c.lastLine));
        // The first row's file is there whatever the answer.
        EXPECT_TRUE(QFile::exists(path));
        // A skipped last row or a Cancel ends the stage as aborted, without the burn question.
        EXPECT_EQ(w->lblCurrentTrack->text(), c.burnAsked ? QStringLiteral("Ready.") : QStringLiteral("Aborted."));
        // Every open() listens to the tray once more, so a balloon is seen once per opening.
        QStringList seen = balloons;
        seen.removeDuplicates();
        EXPECT_EQ(seen, c.burnAsked ? QStringList() : QStringList{QStringLiteral("Aborted.")});
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cleared for the next opening.
        balloons.clear();
        box.shown.clear();
    }
}

// Two album folders that each hold "01.wav" prepare one file of that name: the answer to the
// overwrite question decides whose it is (Yes the second row's, No the first's), and the disc is
// then written with it, in either mode and with either engine.
TEST_F(FrmDataBurner3Test, TwoRowsOfOneNameAreBurnedWithTheFileTheAnswerKept)
{
    // Both folders exist before their files are written.
    for (const char* album : {"first album", "second album"})
        ASSERT_TRUE(QDir().mkpath(QDir(sourceFolder).filePath(QLatin1String(album))));
    // One, two and three seconds long, so the rows can be told apart by length.
    const QStringList files{makeWav(QStringLiteral("first album/01.wav"), fixtures::Pcm{}, 1),
                            makeWav(QStringLiteral("second album/01.wav"), fixtures::Pcm{}, 2),
                            makeWav(QStringLiteral("second album/02.wav"), fixtures::Pcm{}, 3)};
    struct Case {
        bool copy;
        int engine;
        int answer;
        int keptRow;  // whose file the disc holds as "01"
    };
    // Copy and conversion mode, each with both engines across the cases: Yes keeps the second
    // row's "01", No keeps the first's.
    const Case cases[] = {
        {true, 0, platform::vbYes, 1}, {true, 1, platform::vbNo, 0}, {false, 1, platform::vbYes, 1}, {false, 0, platform::vbNo, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copy) + " engine " + std::to_string(c.engine) + " answer " + std::to_string(c.answer));
        const QString iso = image(QStringLiteral("albums%1.iso").arg(++n));
        useDrives({iso});
        FrmDataBurner3* w = open(files);
        w->cmbEngine->setCurrentIndex(c.engine);
        w->chkDoNotConvertSource->setChecked(c.copy);
        w->cboFileName->setEditText(QStringLiteral("[file_name].[dest_extension]"));
        w->chkEraseTempfiles->setChecked(false);
        box.answer(c.answer);  // the overwrite question; "Burn CD?" gets OK
        w->cmdConvert_Click();
        ASSERT_TRUE(waitIdle(w));
        const QStringList log = logLines(w);
        ASSERT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << log.join(QLatin1Char('\n')).toStdString();
        const QStringList asked = prompts();
        // At least the overwrite question and then the burn question.
        ASSERT_GE(asked.size(), 2) << asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(asked.at(0).endsWith(c.copy ? QStringLiteral("Overwtie it?") : QStringLiteral("Overwrite it?"))) << asked.at(0).toStdString();
        EXPECT_TRUE(asked.at(1).startsWith(QStringLiteral("Burn CD?")));
        const QString ext = c.copy ? QStringLiteral("wav") : QStringLiteral("mp3");
        // Only "01" and "02" reach the disc; the two rows of one name become one file.
        EXPECT_EQ(burnfixtures::jolietNames(iso), (QStringList{QStringLiteral("01.") + ext, QStringLiteral("02.") + ext}));
        const QString out = image(QStringLiteral("albums-out%1").arg(n));
        ASSERT_TRUE(burnfixtures::extractIso(iso, out));
        const QString burned = out + QStringLiteral("/01.") + ext;
        // In copy mode the kept file matches the chosen row's source byte for byte.
        if (c.copy)
            EXPECT_TRUE(fixtures::readFile(burned) == fixtures::readFile(files.at(c.keptRow)));
        else  // the rows' lengths tell them apart: 1 s and 2 s
            EXPECT_EQ(burnfixtures::decodeForCd(burned).size(), fixtures::Pcm{}.rate * fixtures::Pcm{}.bytesPerFrame() * (c.keptRow + 1));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box.shown.clear();
    }
}

// A program ended by a signal while the maker burns takes the prepared copies with it, as it
// takes the burn's part file. The window runs in a child of this test (gtest re-runs the test
// there) that signals itself once the burn has started; the child works in this process's
// program folder, found through the environment, so what it leaves is seen here.
TEST_F(FrmDataBurner3Test, ASignalDuringABurnLeavesNoPreparedFile)
{
    // The child re-runs the test in a fresh process, not a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child sees the variable the parent sets below; the parent sees it empty.
    const bool child = !qEnvironmentVariableIsEmpty("QM_DATABURNER_DATA");
    if (!child)
        qputenv("QM_DATABURNER_DATA", qgetenv("XDG_DATA_HOME"));
    // Both processes then use the same data folder, so the child's program folder is the parent's.
    qputenv("XDG_DATA_HOME", qgetenv("QM_DATABURNER_DATA"));
    listsFolder = QDir(platform::programFolder()).filePath(QStringLiteral("Main"));
    sourceFolder = QDir(platform::programFolder()).filePath(QStringLiteral("Sources"));
    // The lists, sources and output path are rebuilt from that shared program folder.
    ProgramOptions.txtToPath = listsFolder + QLatin1Char('/');
    const QStringList files = sources();
    // Each of the three signals gets its own child and its own image.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const QString iso = image(QStringLiteral("killed%1.iso").arg(sig));
        useDrives({iso});
        FrmDataBurner3* w = open(files);
        w->cmbEngine->setCurrentIndex(0);
        w->chkDoNotConvertSource->setChecked(true);
        // The child exits with status 3 if not all three copies were prepared when the burn
        // starts, and with 4 if the burn never starts within a minute. It exits with 0 if its own
        // signal did not end it. Only death by that very signal passes.
        EXPECT_EXIT(
            {
                QObject::connect(w->cAudioDataBurner1.get(), &cAudioDataBurner::BurnStarting, w, [sig] {
                    if (QDir(DataBurner::BurnTempFolder()).entryList(QDir::Files).size() != 3)
                        std::_Exit(3);  // nothing prepared: nothing would be proved
                    ::kill(::getpid(), sig);
                    QTest::qWait(30000);
                    std::_Exit(0);
                });
                w->cmdConvert_Click();
                QTest::qWait(60000);
                std::_Exit(4);
            },
            testing::KilledBySignal(sig), "");
        EXPECT_EQ(QDir(DataBurner::BurnTempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
        // The copies are gone, but the burn folder itself is kept.
        EXPECT_TRUE(QFileInfo(DataBurner::BurnTempFolder()).isDir());
        // Nor is an image or a part file of one left beside the drive.
        EXPECT_EQ(QDir(sourceFolder).entryList({QStringLiteral("*killed*")}, QDir::Files | QDir::Hidden), QStringList());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Cleared so later tests do not run as a child.
    qunsetenv("QM_DATABURNER_DATA");
}

// Every row's conversion failed: either engine's burn of no file ends in one error, names what
// it could not take (the first engine) and makes no image.
TEST_F(FrmDataBurner3Test, NothingPreparedEndsTheBurnInOneErrorAndWritesNothing)
{
    const QString blank = image(QStringLiteral("blank.iso"));
    for (const int engine : {0, 1}) {
        SCOPED_TRACE(engine);
        useDrives({blank});
        FrmDataBurner3* w = open(sources());
        auto owned = std::make_unique<FakeConverter>();
        // All three rows fail with code 5.
        owned->script = {FakeConverter::error(5, QStringLiteral("no")), FakeConverter::error(5, QStringLiteral("no")),
                         FakeConverter::error(5, QStringLiteral("no"))};
        w->UseComponents(std::move(owned), CreateAudioDataBurner(), CreateBurner());
        w->cmbEngine->setCurrentIndex(engine);
        // Any end event from either engine counts: errors and finishes alike.
        int ends = 0;
        QObject::connect(w->cAudioDataBurner1.get(), &cAudioDataBurner::BurnError, w, [&] { ++ends; });
        QObject::connect(w->cAudioDataBurner1.get(), &cAudioDataBurner::Finished, w, [&] { ++ends; });
        QObject::connect(w->cBurner1.get(), &cBurner::BurnerError, w, [&] { ++ends; });
        QObject::connect(w->cBurner1.get(), &cBurner::BurnerEnd, w, [&] { ++ends; });
        w->cmdConvert_Click();
        ASSERT_TRUE(burnfixtures::waitUntil([&] { return ends > 0 && w->cmdConvert->isEnabled(); }));
        // Exactly one end event, whichever engine ran.
        EXPECT_EQ(ends, 1);
        const QStringList log = logLines(w);
        EXPECT_TRUE(w->lblCurrentTrack->text().contains(QStringLiteral("no files"))) << w->lblCurrentTrack->text().toStdString();
        EXPECT_EQ(log.filter(QStringLiteral("no files")).size(), 1) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Done.")));
        // One error line per row.
        EXPECT_EQ(log.filter(QStringLiteral("Error: no(5)")).size(), 3);
        // The first engine names every file it could not take.
        EXPECT_EQ(prompts().filter(QStringLiteral("Couldn't add the file ")).size(), engine == 0 ? 3 : 0) << prompts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(w->cmdExit->isEnabled());
        // No image is made at the drive's path.
        EXPECT_FALSE(QFile::exists(blank));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box.shown.clear();
    }
}

// Each engine, and the second also with UDF, logs every name the disc cannot hold as given. Those
// names, and the names left alone, must be exactly the disc's Joliet tree, and with UDF also its
// UDF root.
TEST_F(FrmDataBurner3Test, TheLogSaysTheNamesTheDiscHoldsWithEitherEngineAndUdf)
{
    // A name Joliet cuts, two that its cut makes equal, one of characters beyond UCS-2.
    const QString name = QStringLiteral("Mix Grüße 2024 - A Very Long Album Title - 01 - A Song Title With Many Characters "
                                        "And Then Some More Words.wav");
    const QString twin = QStringLiteral("Various Artists - The Very Long Compilation Title - Disc 1 - 07 - A Song Title That Goes On To ");
    const QStringList names{name, twin + QStringLiteral("Part A.wav"), twin + QStringLiteral("Part B.wav"),
                            QString::fromUcs4(U"\U0001F3B5").repeated(60) + QStringLiteral(" song.wav")};
    ASSERT_GT(name.size(), 104);
    QStringList files;
    for (const QString& n : names)
        files << makeWav(n, fixtures::Pcm{}, 1);
    struct Case {
        int engine;
        bool udf;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{1, true}}) {
        SCOPED_TRACE(c.engine + c.udf);
        const QString iso = image(QStringLiteral("long%1%2.iso").arg(c.engine).arg(c.udf));
        useDrives({iso});
        FrmDataBurner3* w = open(files);
        w->cmbEngine->setCurrentIndex(c.engine);
        w->chkUDF->setChecked(c.udf);
        w->chkDoNotConvertSource->setChecked(true);
        w->chkDoNotConvertSource_Click();
        w->cboFileName->setEditText(QStringLiteral("[file_name].[dest_extension]"));
        w->cmdConvert_Click();
        ASSERT_TRUE(waitIdle(w));
        const QStringList log = logLines(w);
        ASSERT_EQ(w->lblCurrentTrack->text(), QStringLiteral("Done.")) << log.join(QLatin1Char('\n')).toStdString();
        // Every name the log says the disc holds, and every name it leaves alone, is in the
        // disc's Joliet tree, and nothing else.
        static const QRegularExpression notice(QStringLiteral("^The name '(.*)' (is longer than the (\\d+) characters|holds)[^\n]*?: "
                                                              "(?:readers of Joliet names see '(.*)'; readers of Rock Ridge names see it "
                                                              "whole|the disc holds it as '(.*)')\\.$"));
        QMap<QString, QString> said;
        for (const QString& line : log) {
            const QRegularExpressionMatch m = notice.match(line);
            if (!m.hasMatch())
                continue;
            // Only one of the two alternatives matches, so the other group is empty.
            const QString held = m.captured(4).isEmpty() ? m.captured(5) : m.captured(4);
            said.insert(m.captured(1), held);
            if (!m.captured(3).isEmpty()) {
                // The stated limit must equal the length of the cut name.
                EXPECT_EQ(m.captured(3).toInt(), held.size()) << line.toStdString();
            }
        }
        QStringList told;
        // A name the log does not mention is expected on the disc whole.
        for (const QString& n : names)
            told << said.value(n, n);
        told.sort();
        // Every name is expected to be mentioned in the log.
        EXPECT_EQ(said.size(), names.size()) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(burnfixtures::jolietNames(iso).join(QLatin1Char('\n')).toStdString(), told.join(QLatin1Char('\n')).toStdString())
            << log.join(QLatin1Char('\n')).toStdString();
        // Each of the 60 characters becomes one underscore.
        EXPECT_EQ(said.value(names[3]).toStdString(), std::string(60, '_') + " song.wav");
        if (c.udf) {
            EXPECT_EQ(QStringList(burnfixtures::udfRootFiles(iso).keys()).join(QLatin1Char('\n')).toStdString(),
                      told.join(QLatin1Char('\n')).toStdString());
        } else {
            // Without UDF, the Rock Ridge tree keeps every name, so only the count is compared.
            EXPECT_EQ(burnfixtures::isoRootNames(iso).size(), names.size());  // Rock Ridge, whole
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box.shown.clear();
    }
}

}  // namespace
