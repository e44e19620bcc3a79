// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/AudioEngine.h"
#include "foundation/mdlMain.h"
#include "mainwindow/MainStartupWindows.h"
#include "mainwindow/cStatusBar.h"
#include "tags/editor/FrmMP3TagsEditor.h"
#include "tests/itemsgrid/ItemsGridFixture.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/PlainUserPermissions.h"
#include "tests/support/Printers.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using AddFiles = ItemsGridFixture;

// Add Files of many copies of one file, in short slices, while `meanwhile` runs at every turn
// the pass gives the event loop: where the user's clicks and closes land during a long add.
void addCopiesWhile(FrmMain* f, FakeFileDialogs& dialogs, const QString& file, int copies, const std::function<void()>& meanwhile)
{
    // A fixed interval could outlast the whole pass.
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, meanwhile);
    other.start();
    dialogs.chooseFiles(QStringList(copies, file));
    g_frmStat->SetSliceMilliseconds(1);
    f->RunCommand(QStringLiteral("Add Files"));
    other.stop();
}

TEST(AddFilesRules, SupportAudioFileLooksForTheExtensionInTheFilterText)
{
    const std::pair<const char*, bool> cases[] = {
        {"/m/a.wav", true},  {"/m/a.MP3", true},  {"/m/a.acm", true}, {"/m/a.wma", true},  {"/m/noext", true},
        {"/m/a.wa", true},   {"/m/a.audio", true}, {"/m/a.txt", false}, {"/m/a.flac", false}, {"/m/a.ogg", false},
    };
    for (const auto& [name, supported] : cases)
        EXPECT_EQ(FrmStat::SupportAudioFile(QLatin1String(name)), supported) << name;
}

TEST(AddFilesRules, LegalNameDropsTheFirstOfEachCharacterOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a:b:c.wav", "ab:c.wav"},
        {"a?b<c>d\\e/f*g|h.mp3", "abcdefgh.mp3"},
        {"<<x>>.wav", "<x>.wav"},
        {"plain.wav", "plain.wav"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FrmStat::getLegaName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(AddFilesRules, ClosingMessageNamesEveryNamedRefusal)
{
    EXPECT_EQ(AddRefusalsMessage({}), QString());
    // The reader's own sentence after the path, the file it names called "it" so that the path
    // stands once; a reason in every line, also without one.
    const struct {
        const char* detail;
        const char* line;
    } sentences[] = {
        {"The file '/m/x.wav' is truncated.", "Cannot add /m/x.wav: it is truncated."},
        {"The file '/m/x.wav' has 9 channels; files of 1 to 8, 16 or 24 channels can be read.",
         "Cannot add /m/x.wav: it has 9 channels; files of 1 to 8, 16 or 24 channels can be read."},
        {"Cannot open the file '/m/x.wav': Permission denied", "Cannot add /m/x.wav: Cannot open it: Permission denied"},
        {"'/m/x.wav' is not a regular file (a FIFO).", "Cannot add /m/x.wav: it is not a regular file (a FIFO)."},
        {"Damaged beyond repair.", "Cannot add /m/x.wav: Damaged beyond repair."},
        // Another file's name is not this one's.
        {"The file '/m/x.wav.part' is truncated.", "Cannot add /m/x.wav: The file '/m/x.wav.part' is truncated."},
    };
    for (const auto& c : sentences) {
        const QString line = AddRefusalsMessage({{"/m/x.wav", AddRefusal::Unreadable, QString::fromUtf8(c.detail)}});
        EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.detail;
    }
    EXPECT_EQ(AddRefusalsMessage({{"/m/x.wav", AddRefusal::Unreadable, {}}}),
              QStringLiteral("Cannot add /m/x.wav (it cannot be read as audio)"));
    // A path out of reach: the system's reason, as the converter's open words it.
    EXPECT_EQ(AddRefusalsMessage({{"/m/x.wav", AddRefusal::Missing, "Cannot open the file '/m/x.wav': Permission denied"}}),
              QStringLiteral("Cannot add /m/x.wav: Cannot open it: Permission denied"));
    EXPECT_EQ(AddRefusalsMessage({{"/m/x.wav", AddRefusal::Missing, {}}}), QStringLiteral("Cannot add /m/x.wav: it does not exist."));
    // Folders, other types and empty files are passed over without a word, wherever they stand.
    const QList<AddFileRefusal> passedOver{{"/m/d", AddRefusal::Folder, {}},
                                           {"/m/a.txt", AddRefusal::Unsupported, {}},
                                           {"/m/e.wav", AddRefusal::Empty, {}}};
    EXPECT_EQ(AddRefusalsMessage(passedOver), QString());
    QList<AddFileRefusal> many = passedOver;
    many.append({"http://h/a.mp3", AddRefusal::NotLocal, {}});
    for (int i = 1; i <= 1000; ++i)
        many.append({QStringLiteral("/m/t%1.txt").arg(i), AddRefusal::Unsupported, {}});
    for (int i = 1; i <= 23; ++i)
        many.append({QStringLiteral("/m/%1.wav").arg(i), AddRefusal::Unreadable, QStringLiteral("Damaged.")});
    many.append(passedOver);
    // Every one that is named, however many, none cut off.
    const QStringList lines = AddRefusalsMessage(many).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines.first(), QStringLiteral("Cannot add http://h/a.mp3 (not a local file)"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Cannot add /m/1.wav: Damaged."));
    EXPECT_EQ(lines.last(), QStringLiteral("Cannot add /m/23.wav: Damaged."));
}

TEST_F(AddFiles, RowsFromTheRealConverterAndOneMessageForEveryRefusal)
{
    const QString list = makeListOf(QStringLiteral("Songs"), {});
    ProgramOptions.chkCopyID3FromSource = true;
    const QString wav8 = makeWav(QStringLiteral("eight.wav"), 2.5, 8, 22050, 1);
    const QString wav16 = makeWav(QStringLiteral("sixteen.wav"), 3.5, 16);
    const QString wav24 = makeWav(QStringLiteral("twenty-four.wav"), 1.0, 24, 48000);
    const QString cbr = makeMp3(QStringLiteral("cbr.mp3"), 3.0,
                                {"-b", "128", "--add-id3v2", "--tt", "Title CBR", "--ta", "Artist", "--tl", "Album",
                                 "--ty", "2001", "--tn", "7", "--tc", "Note", "--tg", "Rock"});
    const QString vbr = makeMp3(QStringLiteral("vbr.mp3"), 4.0, {"-V", "4"});
    const QString text = makeFile(QStringLiteral("notes.wav"), "this is not audio at all, only text\n");
    const QString empty = makeFile(QStringLiteral("empty.wav"), {});
    const QString folder = path(QStringLiteral("folder.wav"));
    QDir().mkpath(folder);
    const QString vanished = path(QStringLiteral("gone.wav"));
    const QString foreign = makeFile(QStringLiteral("readme.txt"), "text");
    const QString odd = makeWav(QString::fromUtf8("a:b<c:d.wav"), 1.0);
    const QString cyrillic = makeWav(QString::fromUtf8("Песня 音楽 ελληνικά.wav"), 1.0);

    FrmMain* f = openMain();
    ASSERT_EQ(selectedKey(f), list);
    cGrid* g = f->cGrid1;
    FrmStat* stat = g_frmStat.get();
    stat->AddFilesToList({wav8, text, wav16, empty, wav24, folder, cbr, vanished, vbr, foreign, odd, cyrillic}, g, f, false);
    EXPECT_FALSE(g_frmStat.isLoaded() && g_frmStat.loaded() == stat && stat->isVisible());

    EXPECT_EQ(column(g, ItemRow::COL_ITEM_NAME),
              (QStringList{"eight.wav", "sixteen.wav", "twenty-four.wav", "cbr.mp3", "vbr.mp3", "abc:d.wav",
                           QString::fromUtf8("Песня 音楽 ελληνικά.wav")}));
    // Half seconds go to the even second.
    EXPECT_EQ(column(g, ItemRow::COL_TIME),
              (QStringList{"00:00:02", "00:00:04", "00:00:01", "00:00:03", "00:00:04", "00:00:01", "00:00:01"}));
    EXPECT_EQ(column(g, COL_FILE), (QStringList{wav8, wav16, wav24, cbr, vbr, odd, cyrillic}));
    for (long r = 1; r <= g->Rows(); ++r) {
        EXPECT_EQ(g->Cell(r, 1).Icon(), ItemRow::kMarked) << r;
        EXPECT_EQ(g->Cell(r, g->ColumnIndex(ItemRow::COL_TYPE)).Icon(), ItemRow::kTypeAudio) << r;
        EXPECT_EQ(cell(g, r, ItemRow::COL_RANGE), QStringLiteral("All"));
        EXPECT_EQ(cell(g, r, COL_RANGE_ALL), QStringLiteral("1"));
        EXPECT_EQ(cell(g, r, COL_RANGE_START_TIME), QString());
        EXPECT_EQ(cell(g, r, COL_RANGE_LENGTH_TIME), QString());
        const QString file = cell(g, r, COL_FILE);
        EXPECT_EQ(g->Cell(r, g->ColumnIndex(COL_BYTES_SIZE)).Value().toLongLong(), QFileInfo(file).size());
        EXPECT_TRUE(g->Cell(r, g->ColumnIndex(ItemRow::COL_CREATED)).Value().toDateTime().isValid()) << r;
    }
    EXPECT_EQ(cell(g, 2, ItemRow::COL_SIZE), QStringLiteral("603 KB"));
    // The file's own tags, empty where it has none.
    EXPECT_EQ(cell(g, 4, COL_TAG_TITLE), QStringLiteral("Title CBR"));
    EXPECT_EQ(cell(g, 4, COL_TAG_ARTIST), QStringLiteral("Artist"));
    EXPECT_EQ(cell(g, 4, COL_TAG_ALBUM), QStringLiteral("Album"));
    EXPECT_EQ(cell(g, 4, COL_TAG_YEAR), QStringLiteral("2001"));
    EXPECT_EQ(cell(g, 4, COL_TAG_TRACK), QStringLiteral("7"));
    EXPECT_EQ(cell(g, 4, COL_TAG_COMMENT), QStringLiteral("Note"));
    EXPECT_EQ(cell(g, 5, COL_TAG_TITLE), QString());

    ASSERT_EQ(box.shown.size(), 1);
    // Each line names its file once; the empty file, the folder and the text file of another
    // type are passed over without a word.
    EXPECT_EQ(box.shown.first().prompt, QStringList({QStringLiteral("Cannot add ") + text +
                                                         QStringLiteral(": it is not an audio file that can be read."),
                                                     QStringLiteral("Cannot add ") + vanished + QStringLiteral(": it does not exist.")})
                                            .join(QStringLiteral("\r\n")));
    EXPECT_EQ(box.shown.first().style & 0x70, platform::vbInformation);

    // The pass itself does not save; the panels are set by key.
    EXPECT_TRUE(listRecords(list).isEmpty());
    EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties")), QStringLiteral("7 Items."));
    EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Main")), QStringLiteral("Ready."));
    EXPECT_NE(f->cStatusBar1->StatusPanelText(QStringLiteral("Notes")), QStringLiteral("Ready."));
}

// Comments as the lame encoder writes them: in UTF-16, with an empty description of two zero
// bytes and no byte-order mark. Other taggers read their text; so do the adding pass and a
// job's reading of the source, which hands the tags on to the outputs.
TEST_F(AddFiles, TheCommentsLameWritesComeThroughTheAddingPass)
{
    makeListOf(QStringLiteral("Comments"), {});
    ProgramOptions.chkCopyID3FromSource = true;
    const QString longer = QStringLiteral("A comment longer than the thirty characters an ID3v1 record holds");
    const struct {
        const char* name;
        QStringList options;
        QString comment;
    } cases[] = {
        {"plain text", {"--tc", "A LAME comment"}, QStringLiteral("A LAME comment")},
        {"beyond Latin-1", {"--id3v2-utf16", "--tc", QString::fromUtf8("Коммент ☃ 注释")}, QString::fromUtf8("Коммент ☃ 注释")},
        {"Latin-1 letters", {"--tc", QString::fromUtf8("Latin é")}, QString::fromUtf8("Latin é")},
        {"no ID3v1 record to fall back on", {"--id3v2-only", "--tc", longer}, longer},
        // Written with a description the demuxer reads itself.
        {"Latin-1 frames", {"--id3v2-latin1", "--tc", "In Latin-1"}, QStringLiteral("In Latin-1")},
    };
    QStringList files;
    for (const auto& c : cases) {
        const QString wav = makeWav(QStringLiteral("source.wav"), 1.0);
        const QString mp3 = path(QString::fromLatin1(c.name) + QStringLiteral(".mp3"));
        QProcess lame;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // lame reads the text in the locale's encoding
        lame.setProcessEnvironment(env);
        lame.start(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + c.options + QStringList{wav, mp3});
        ASSERT_TRUE(lame.waitForFinished(60000));
        ASSERT_EQ(lame.exitCode(), 0) << lame.readAllStandardError().toStdString();
        files << mp3;
    }

    FrmMain* f = openMain();
    cGrid* g = f->cGrid1;
    g_frmStat->AddFilesToList(files, g, f, false);
    EXPECT_TRUE(box.shown.isEmpty());
    ASSERT_EQ(g->Rows(), long(std::size(cases)));
    for (long r = 1; r <= g->Rows(); ++r) {
        const auto& c = cases[r - 1];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell(g, r, COL_FILE), files.at(r - 1));
        EXPECT_EQ(cell(g, r, COL_TAG_COMMENT), c.comment);
        EXPECT_EQ(cell(g, r, COL_TAG_TITLE), QString());
        QString error;
        const std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(files.at(r - 1), &error);
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(reader->info().tags.comment, c.comment);
    }
}

// A 2.4 title in a group and a recording time to the second, an ID3v1 record behind the audio
// for what the ID3v2 tag leaves empty, and a comment compressed from 4 MiB, more than a value is
// read up to: the grid shows what the tag editor shows of them, and the comment is passed over.
TEST_F(AddFiles, TheGridShowsAnMp3sTagsAsTheTagEditorReadsThem)
{
    makeListOf(QStringLiteral("Tags"), {});
    auto syncsafe = [](qsizetype v) -> QByteArray {
        return QByteArray(1, char((v >> 21) & 0x7f)) + char((v >> 14) & 0x7f) + char((v >> 7) & 0x7f) + char(v & 0x7f);
    };
    auto frame = [&](const char* id, const QByteArray& data, char flags) -> QByteArray {
        return id + syncsafe(data.size()) + char(0) + flags + data;
    };
    const QByteArray comment = qCompress(QByteArray("\0eng\0", 5) + QByteArray(4 << 20, 'x'), 9).mid(4);
    const QByteArray frames = frame("TIT2", QByteArray("\xff\x03Grouped title", 15), 0x40) +
                              frame("TDRC", QByteArray("\0" "2004-05-06T07:08:09", 20), 0) + frame("COMM", comment, 0x08);
    const QByteArray v2 = "ID3" + QByteArray("\4\0\0", 3) + syncsafe(frames.size()) + frames;
    const QByteArray v1 = "TAG" + QByteArray("V1 title").leftJustified(30, '\0') +
                          QByteArray("V1 artist").leftJustified(30, '\0') + QByteArray(30 + 4 + 30, '\0') + char(17);
    const QString plain = makeMp3(QStringLiteral("plain.mp3"), 1.0, {});
    const QString mp3 = makeFile(QStringLiteral("tagged.mp3"), v2 + fixtures::readFile(plain) + v1);

    FrmMain* f = openMain();
    cGrid* g = f->cGrid1;
    g_frmStat->AddFilesToList({mp3}, g, f, false);
    EXPECT_TRUE(box.shown.isEmpty());
    ASSERT_EQ(g->Rows(), 1);
    EXPECT_EQ(cell(g, 1, COL_TAG_TITLE), QStringLiteral("Grouped title"));
    EXPECT_EQ(cell(g, 1, COL_TAG_YEAR), QStringLiteral("2004"));
    EXPECT_EQ(cell(g, 1, COL_TAG_ARTIST), QStringLiteral("V1 artist"));
    EXPECT_EQ(cell(g, 1, COL_TAG_GEN), QStringLiteral("Rock"));
    EXPECT_EQ(cell(g, 1, COL_TAG_COMMENT), QString());
}

// One file, two views: the seven tag cells the adding pass fills for a row and the boxes of the
// tag editor window, which shows the same file under "ID3 v1+v2", hold the same texts: a genre
// referred to by its number with words after it is the list's genre (as the editor shows a
// reference), blanks at the ends of a text are the text's, an ID3v1.0 comment has 30
// characters, a 2.3 frame in a group is read behind its group byte.
TEST_F(AddFiles, TheGridAndTheTagEditorShowAFileAlike)
{
    makeListOf(QStringLiteral("Alike"), {});
    ProgramOptions.chkCopyID3FromSource = true;
    auto frame = [](const char* id, const QByteArray& data, char flags = 0) -> QByteArray {
        const uint32_t n = uint32_t(data.size());
        return id + QByteArray(1, char(n >> 24)) + char(n >> 16) + char(n >> 8) + char(n) + char(0) + flags + data;
    };
    auto tag23 = [](const QByteArray& frames) -> QByteArray {
        const qsizetype n = frames.size();
        return "ID3" + QByteArray("\3\0\0", 3) + char((n >> 21) & 0x7f) + char((n >> 14) & 0x7f) + char((n >> 7) & 0x7f) +
               char(n & 0x7f) + frames;
    };
    auto record10 = [](const QByteArray& title, const QByteArray& comment30, char genre) -> QByteArray {
        return "TAG" + title.leftJustified(30, '\0') + QByteArray(64, '\0') + comment30 + genre;
    };
    const QByteArray audio = fixtures::readFile(makeMp3(QStringLiteral("plain.mp3"), 0.5, {}));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* title;
        const char* artist;
        const char* comment;
        const char* genre;
    } cases[] = {
        {"a genre referred to with words after it",
         tag23(frame("TIT2", QByteArray("\0Song", 5)) + frame("TCON", QByteArray("\0(17)Foo", 8))) + audio, "Song", "", "", "Rock"},
        {"words after a reference to no genre of the list",
         tag23(frame("TCON", QByteArray("\0(255)Own words", 15))) + audio, "", "", "", "Own words"},
        {"a title with blanks at its ends", tag23(frame("TIT2", QByteArray("\0  Blank ends  ", 15))) + audio, "  Blank ends  ", "",
         "", ""},
        {"an ID3v1.0 comment of thirty characters", audio + record10("V1", "A comment of thirty characters", 13), "V1", "",
         "A comment of thirty characters", "Pop"},
        {"a 2.3 artist in a group", tag23(frame("TPE1", QByteArray("\x07\0Grouped", 9), 0x20)) + audio, "", "Grouped", "", ""},
        {"a comment with bytes behind its terminator", tag23(frame("COMM", QByteArray("\0eng\0Text\0junk", 14))) + audio, "",
         "", "Text", ""},
    };
    QStringList files;
    for (const auto& c : cases)
        files << makeFile(QStringLiteral("alike%1.mp3").arg(files.size()), c.bytes);
    FrmMain* f = openMain();
    cGrid* g = f->cGrid1;
    g_frmStat->AddFilesToList(files, g, f, false);
    ASSERT_EQ(g->Rows(), files.size());
    FakeFileDialogs dialogs;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const long row = long(i) + 1;
        EXPECT_EQ(cell(g, row, COL_TAG_TITLE), QLatin1String(c.title));
        EXPECT_EQ(cell(g, row, COL_TAG_ARTIST), QLatin1String(c.artist));
        EXPECT_EQ(cell(g, row, COL_TAG_COMMENT), QLatin1String(c.comment));
        EXPECT_EQ(cell(g, row, COL_TAG_GEN), QLatin1String(c.genre));

        FrmMP3TagsEditor* w = g_frmMP3TagsEditor.get();
        w->show();
        ASSERT_EQ(w->cboID3->currentText(), QStringLiteral("ID3 v1+v2"));
        dialogs.chooseFiles({files[i]});
        QTest::mouseClick(w->cmdSelectFile, Qt::LeftButton);
        EXPECT_EQ(w->txtTitle->text(), cell(g, row, COL_TAG_TITLE));
        EXPECT_EQ(w->txtArtist->text(), cell(g, row, COL_TAG_ARTIST));
        EXPECT_EQ(w->txtAlbum->text(), cell(g, row, COL_TAG_ALBUM));
        EXPECT_EQ(w->txtYear->text(), cell(g, row, COL_TAG_YEAR));
        EXPECT_EQ(w->txtDescription->toPlainText(), cell(g, row, COL_TAG_COMMENT));
        EXPECT_EQ(w->cboGenre->currentText(), cell(g, row, COL_TAG_GEN));
        EXPECT_EQ(w->txtTrackNum->text(), cell(g, row, COL_TAG_TRACK));
        g_frmMP3TagsEditor.unload();
    }
}

TEST_F(AddFiles, ANameThatIsNotUtf8IsRefusedNotMisread)
{
    // A real WAV whose name holds a byte that is not UTF-8: the name the program sees for it
    // names no file, so it is refused, for that reason, rather than read as something else.
    makeListOf(QStringLiteral("L"), {});
    const QByteArray raw = QFile::encodeName(media) + "/bad-\xff-name.wav";
    const fixtures::Pcm pcm;
    const QByteArray wav = fixtures::wavBytes(pcm, fixtures::sine(pcm, pcm.rate));
    FILE* out = std::fopen(raw.constData(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(wav.constData(), 1, size_t(wav.size()), out);
    std::fclose(out);
    const QString seen = QFile::decodeName(raw);
    FrmMain* f = openMain();
    g_frmStat->AddFilesToList({seen}, f->cGrid1, f, false);
    std::remove(raw.constData());  // the temporary folder cannot name it either
    EXPECT_EQ(f->cGrid1->Rows(), 0);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown.first().prompt,
              QStringLiteral("Cannot add ") + seen + QStringLiteral(" (its name is not valid UTF-8: the program cannot name that file)"));
}

TEST_F(AddFiles, DefaultTagsAndSelectionAfterTheNewRows)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 1.0);
    const QString b = makeWav(QStringLiteral("b.wav"), 1.0);
    makeListOf(QStringLiteral("Five"), {a, a, a, a, a});
    ProgramOptions.chkCopyID3FromSource = false;
    ProgramOptions.txtTagAlbum = QStringLiteral("Alb");
    ProgramOptions.txtTagArtist = QStringLiteral("Art");
    ProgramOptions.txtTagComment = QStringLiteral("Com");
    ProgramOptions.txtTagGenre = QStringLiteral("Gen");
    ProgramOptions.txtTagYear = QStringLiteral("1999");
    ProgramOptions.txtTagSong = QStringLiteral("Song");
    ProgramOptions.txtTagTrack = QStringLiteral("3");
    FrmMain* f = openMain();
    ASSERT_EQ(f->cGrid1->Rows(), 5);

    for (const bool last : {true, false}) {
        ProgramOptions.chkSelectTheLastItem = last;
        while (f->cGrid1->Rows() > 5)
            f->cGrid1->RemoveRow(f->cGrid1->Rows());
        g_frmStat->AddFilesToList({a, b}, f->cGrid1, f, false);
        ASSERT_EQ(f->cGrid1->Rows(), 7);
        EXPECT_EQ(f->cGrid1->CurrentRow(), last ? 7 : 1);
        EXPECT_EQ(f->cGrid1->CurrentColumn(), 2);
        EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties")), QStringLiteral("7 Items."));
        EXPECT_EQ(cell(f->cGrid1, 7, COL_TAG_ALBUM), QStringLiteral("Alb"));
        EXPECT_EQ(cell(f->cGrid1, 7, COL_TAG_ARTIST), QStringLiteral("Art"));
        EXPECT_EQ(cell(f->cGrid1, 7, COL_TAG_COMMENT), QStringLiteral("Com"));
        EXPECT_EQ(cell(f->cGrid1, 7, COL_TAG_GEN), QStringLiteral("Gen"));
        EXPECT_EQ(cell(f->cGrid1, 7, COL_TAG_YEAR), QStringLiteral("1999"));
        EXPECT_EQ(cell(f->cGrid1, 7, COL_TAG_TITLE), QStringLiteral("Song"));
        EXPECT_EQ(cell(f->cGrid1, 7, COL_TAG_TRACK), QStringLiteral("3"));
    }
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(AddFiles, NothingAddedToAnEmptyListShowsTheEmptyPicture)
{
    makeListOf(QStringLiteral("Empty"), {});
    FrmMain* f = openMain();
    f->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties"), QStringLiteral("untouched"));
    const QString text = makeFile(QStringLiteral("x.wav"), "nope");
    g_frmStat->AddFilesToList({text}, f->cGrid1, f, false);
    EXPECT_EQ(f->cGrid1->Rows(), 0);
    EXPECT_EQ(f->cGrid1->CurrentRow(), 0);
    EXPECT_FALSE(f->picEmptyMsg->isHidden());
    EXPECT_EQ(f->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties")), QStringLiteral("untouched"));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown.first().prompt.startsWith(QStringLiteral("Cannot add ") + text + QStringLiteral(": ")))
        << box.shown.first().prompt.toStdString();
}

// Every refused file is named with why: "Cannot add" and a path alone leaves the user to guess.
TEST_F(AddFiles, EveryRefusalSaysWhy)
{
    makeListOf(QStringLiteral("L"), {});
    const fixtures::Pcm pcm;
    QByteArray whole = fixtures::wavBytes(pcm, fixtures::sine(pcm, pcm.rate));
    // The data chunk claims a second; the file holds half of it.
    const QString shortData = makeFile(QStringLiteral("b.wav"), whole.left(44 + pcm.rate * pcm.bytesPerFrame() / 2));
    QByteArray odd = whole;
    odd.replace(24, 4, QByteArray("\x01\0\0\0", 4));  // 1 Hz
    const QString oneHertz = makeFile(QStringLiteral("slow.wav"), odd);
    const QString text = makeFile(QStringLiteral("letter.mp3"), QByteArray("Dear reader,\n").repeated(400));
    const QString riffOnly = makeFile(QStringLiteral("header.wav"), whole.left(12));
    const QString nine = makeWav(QStringLiteral("nine.wav"), 0.5, 16, 44100, 9);
    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {shortData, "truncated"},
        {oneHertz, "1 Hz"},
        {text, "not an audio file"},
        {riffOnly, "damaged"},
        {nine, "9 channels"},
    };
    FrmMain* f = openMain();
    QStringList paths;
    for (const auto& c : cases)
        paths << c.path;
    g_frmStat->AddFilesToList(paths, f->cGrid1, f, false);
    EXPECT_EQ(f->cGrid1->Rows(), 0);
    ASSERT_EQ(box.shown.size(), 1);
    const QStringList lines = box.shown.first().prompt.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), std::size(cases)) << box.shown.first().prompt.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString head = QStringLiteral("Cannot add ") + cases[i].path + QStringLiteral(": ");
        EXPECT_TRUE(lines.at(qsizetype(i)).startsWith(head)) << lines.at(qsizetype(i)).toStdString();
        EXPECT_TRUE(lines.at(qsizetype(i)).mid(head.size()).contains(QLatin1String(cases[i].why), Qt::CaseInsensitive))
            << lines.at(qsizetype(i)).toStdString();
        // The reader's sentence does not name the file a second time.
        EXPECT_EQ(lines.at(qsizetype(i)).count(cases[i].path), 1) << lines.at(qsizetype(i)).toStdString();
    }
}

TEST_F(AddFiles, ProgressCountsEveryPath)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 1.0);
    const QString folder = path(QStringLiteral("sub"));
    QDir().mkpath(folder);
    makeListOf(QStringLiteral("L"), {});
    FrmMain* f = openMain();
    FrmStat* stat = g_frmStat.get();
    QList<int> values;
    QObject::connect(stat->cProgressBar1, &QProgressBar::valueChanged, [&](int v) { values << v; });
    stat->AddFilesToList({a, folder, a}, f->cGrid1, f, false);
    EXPECT_EQ(f->cGrid1->Rows(), 2);
    EXPECT_EQ(values.last(), 3);
    EXPECT_EQ(values.first(), 1);
}

TEST_F(AddFiles, CancelStopsALongPassAndKeepsTheRowsSoFar)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 0.5);
    const QString list = makeListOf(QStringLiteral("Long"), {});
    FrmMain* f = openMain();
    FakeFileDialogs dialogs;
    dialogs.chooseFiles(QStringList(2000, a));

    // A timer of the window keeps firing during the pass; once some rows are in, the user
    // presses Cancel in the progress window.
    int ticks = 0;
    bool clicked = false;
    long rowsAtCancel = 0;
    // The timer fires whenever the pass lets events run: a fixed interval could outlast a
    // pass of 2,000 files.
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, [&] {
        ++ticks;
        if (!clicked && ticks >= 5 && f->cGrid1->Rows() > 0 && g_frmStat.isLoaded()) {
            clicked = true;
            rowsAtCancel = f->cGrid1->Rows();
            EXPECT_TRUE(g_frmStat->isVisible());
            EXPECT_EQ(g_frmStat->windowModality(), Qt::WindowModal);
            QTest::mouseClick(g_frmStat->cmdCancel, Qt::LeftButton);
        }
    });
    other.start();
    // Short slices, so the timer gets its turns well before the 2,000 files are in.
    g_frmStat->SetSliceMilliseconds(1);
    f->RunCommand(QStringLiteral("Add Files"));
    other.stop();

    ASSERT_TRUE(clicked);
    // Cancel acted before the next file.
    const long rows = f->cGrid1->Rows();
    EXPECT_EQ(rows, rowsAtCancel);
    EXPECT_LT(rows, 2000);
    // The command saved what was added before the cancel.
    EXPECT_EQ(listFiles(list).size(), rows);
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(AddFiles, ClosingTheMainWindowStopsThePassFirst)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 0.5);
    const QString list = makeListOf(QStringLiteral("Long"), {});
    FrmMain* f = openMain();
    bool asked = false;
    // Asked as soon as some rows are in, whenever the pass lets events run.
    FakeFileDialogs dialogs;
    addCopiesWhile(f, dialogs, a, 3000, [&] {
        if (!asked && f->cGrid1->Rows() > 0 && g_frmStat.isLoaded()) {
            asked = true;
            EXPECT_FALSE(f->close());  // refused for now: the pass stops first
        }
    });
    ASSERT_TRUE(asked);
    const long rows = listFiles(list).size();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 3000);
    QElapsedTimer t;
    t.start();
    while (frmMain.isLoaded() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmMain.isLoaded());
}

// A close of the main window during the pass, answered so that the window stays: the window
// stays with the rows added so far, and the question has said that the close cut the add short
// and how far it came, since the list alone does not show that files are missing from it. It is
// said once: the question says it, no message after it says it again.
TEST_F(AddFiles, ACloseAnsweredToStayTellsOnceHowManyOfTheFilesWereAdded)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 0.2);
    const QString question = QStringLiteral("Are you sure you want to exit '") + g_sAppName + QLatin1Char(' ') + g_sAppVersion +
                             QStringLiteral("' ?");
    const struct {
        const char* what;
        bool askBeforeExit;
        bool unsaved;  // the lists folder is read-only to the user: the rows cannot be saved
        int answer;
    } cases[] = {
        {"the exit question, No", true, false, platform::vbNo},
        {"asked though the options do not ask, No", false, false, platform::vbNo},
        {"the unsaved list's question, Cancel", false, true, platform::vbCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = makeListOf(QStringLiteral("Long"), {});
        std::optional<PlainUserPermissions> asAUser;
        if (c.unsaved) {
            asAUser.emplace();
            ASSERT_TRUE(QFile::setPermissions(listsFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        FrmMain* f = openMain();
        ProgramOptions.chkDisplayMSGWhenExit = c.askBeforeExit;
        box.shown.clear();
        // A save that fails is told first; the exit's question is answered.
        box.answerBy = [&](const platform::MessageBoxRequest& r) -> int {
            return r.prompt.endsWith(question) || r.prompt.contains(QStringLiteral("Cancel: do not exit.")) ? c.answer
                                                                                                          : platform::vbOK;
        };
        bool closed = false;
        FakeFileDialogs dialogs;
        addCopiesWhile(f, dialogs, a, 3000, [&] {
            if (!closed && f->cGrid1->Rows() > 0 && g_frmStat.isLoaded()) {
                closed = true;
                f->close();
            }
        });
        ASSERT_TRUE(closed);
        QTest::qWait(200);
        ASSERT_TRUE(frmMain.isLoaded());
        const long rows = f->cGrid1->Rows();
        EXPECT_GT(rows, 0);
        EXPECT_LT(rows, 3000);
        EXPECT_EQ(listFiles(list).size(), c.unsaved ? 0 : rows);
        const QString cutShort = QStringLiteral("The close stopped the adding of files: %1 of 3000 files were added.").arg(rows);
        QStringList saying;
        for (const platform::MessageBoxRequest& r : box.shown)
            if (r.prompt.contains(cutShort))
                saying << r.prompt;
        ASSERT_EQ(saying.size(), 1) << qPrintable(saying.join(QStringLiteral("\n---\n")));
        EXPECT_TRUE(saying.first().startsWith(cutShort + QStringLiteral("\r\n\r\n"))) << qPrintable(saying.first());
        EXPECT_TRUE(c.unsaved ? saying.first().contains(QStringLiteral("Cancel: do not exit.")) : saying.first().endsWith(question))
            << qPrintable(saying.first());
        // A Cancel is the user's own doing and says nothing more.
        box.shown.clear();
        addCopiesWhile(f, dialogs, a, 3000, [&] {
            if (g_frmStat.isLoaded() && f->cGrid1->Rows() > rows)
                g_frmStat->cmdCancel_Click();
        });
        QTest::qWait(100);
        for (const platform::MessageBoxRequest& r : box.shown)
            EXPECT_FALSE(r.prompt.contains(QStringLiteral("The close"))) << qPrintable(r.prompt);
        EXPECT_TRUE(frmMain.isLoaded());
        box.answerBy = nullptr;
        forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::setPermissions(listsFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(AddFiles, MainWindowGoneDuringThePassEndsItQuietly)
{
    // The progress window is a child of the main window, so both go at once while the pass's
    // own loop is running; neither the pass nor the command may touch them afterwards.
    const QString a = makeWav(QStringLiteral("a.wav"), 0.2);
    makeListOf(QStringLiteral("Long"), {});
    FrmMain* f = openMain();
    const QPointer<cGrid> grid(f->cGrid1);
    FakeFileDialogs dialogs;
    bool unloaded = false;
    QPointer<FrmStat> stat;
    addCopiesWhile(f, dialogs, a, 3000, [&] {
        if (!unloaded && grid && grid->Rows() > 0 && g_frmStat.isLoaded()) {
            unloaded = true;
            stat = g_frmStat.loaded();
            frmMain.unload();
        }
    });
    ASSERT_TRUE(unloaded);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(grid.isNull());
    EXPECT_TRUE(stat.isNull());
    EXPECT_FALSE(g_frmStat.isLoaded());
    EXPECT_FALSE(FrmStat::IsAdding());
}

TEST_F(AddFiles, FilesDroppedWhileAListLoadsComeAfterIt)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 0.2);
    const QString b = makeWav(QStringLiteral("b.wav"), 0.2);
    makeListOf(QStringLiteral("First"), {});
    const QString big = makeListOf(QStringLiteral("Second"), QStringList(1500, a));
    FrmMain* f = openMain();
    f->m_lists->loader().SetSliceMilliseconds(2);
    f->cTreeView1_NodeClick(f->m_lists->NodeByKey(big));
    ASSERT_TRUE(f->m_lists->IsBusy());
    g_frmStat->AddFilesToList({b}, f->cGrid1, f, false);
    EXPECT_FALSE(f->m_lists->IsBusy());
    ASSERT_EQ(f->cGrid1->Rows(), 1501);
    EXPECT_EQ(cell(f->cGrid1, 1501, COL_FILE), b);
    f->SaveGridToFile();
    EXPECT_EQ(listFiles(big).size(), 1501);
}

TEST_F(AddFiles, CommandPassesOverWhatTheDialogCannotGiveAndSaves)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 1.0);
    const QString empty = makeFile(QStringLiteral("e.wav"), {});
    const QString list = makeListOf(QStringLiteral("L"), {});
    FrmMain* f = openMain();
    FakeFileDialogs dialogs;
    dialogs.cancelOpen();
    f->RunCommand(QStringLiteral("Add Files"));
    EXPECT_EQ(f->cGrid1->Rows(), 0);
    EXPECT_FALSE(g_frmStat.isLoaded());
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests.first().title, QStringLiteral("Add audio files"));
    EXPECT_TRUE(dialogs.requests.first().multiSelect);

    dialogs.chooseFiles({a, empty});
    f->RunCommand(QStringLiteral("Add Files"));
    EXPECT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_EQ(listFiles(list), QStringList{a});
    // An empty file is passed over without a word.
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_TRUE(f->m_lists->ListSummary().startsWith(QStringLiteral("1 Items, ")));
}

TEST_F(AddFiles, ThroughTheProgramsStartUp)
{
    const QString a = makeWav(QStringLiteral("start.wav"), 2.0);
    MainStartupWindows windows;
    ASSERT_TRUE(Main(windows, {}));
    ASSERT_TRUE(frmMain.isLoaded());
    FrmMain* f = frmMain.loaded();
    waitIdle(f);
    const QString list = selectedKey(f);
    ASSERT_TRUE(list.endsWith(QStringLiteral(".flst")));
    FakeFileDialogs dialogs;
    dialogs.chooseFiles({a});
    f->RunCommand(QStringLiteral("Add Files"));
    ASSERT_EQ(f->cGrid1->Rows(), 1);
    EXPECT_EQ(cell(f->cGrid1, 1, ItemRow::COL_TIME), QStringLiteral("00:00:02"));
    EXPECT_EQ(listFiles(list), QStringList{a});
}

// A file's seconds are rounded once, the same way, however it came into a list: files of
// 0.5009 s and 0.5007 s (501 ms, rounded up) show and total one second each just after Add
// File(s) and after a restart has loaded the saved list.
TEST_F(AddFiles, AFileShowsTheSameSecondsAfterAddingAsAfterARestartLoadsTheList)
{
    const QStringList files{makeWav(QStringLiteral("a.wav"), 0.5009), makeWav(QStringLiteral("b.wav"), 0.5007),
                            makeWav(QStringLiteral("c.wav"), 1.4), makeWav(QStringLiteral("d.wav"), 2.5)};
    const QString list = makeListOf(QStringLiteral("L"), {});
    auto seen = [](FrmMain* f) -> QString {
        return column(f->cGrid1, ItemRow::COL_TIME).join(QLatin1Char(' ')) + QLatin1Char('|') +
               f->cStatusBar1->StatusPanelText(QStringLiteral("Items List Properties")).section(QStringLiteral(", "), -1);
    };
    FrmMain* f = openMain();
    FakeFileDialogs dialogs;
    dialogs.chooseFiles(files);
    f->RunCommand(QStringLiteral("Add Files"));
    ASSERT_EQ(f->cGrid1->Rows(), 4);
    ASSERT_EQ(listFiles(list), files);
    const QString added = seen(f);
    f->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
    forms::unloadAll();

    f = openMain();
    ASSERT_EQ(selectedKey(f), list);
    ASSERT_EQ(f->cGrid1->Rows(), 4);
    EXPECT_EQ(added.toStdString(), "00:00:01 00:00:01 00:00:01 00:00:02|00:00:05");
    EXPECT_EQ(seen(f).toStdString(), added.toStdString());
}

}  // namespace

namespace {

// Add File(s) through the real file dialog, as a user chooses in its list once the folder's
// `listed` files show: `click` clicked (the first, then the others with Ctrl), or every file
// taken with Ctrl+A when `click` is empty, or `typed` typed into the name box when it is given,
// then Open clicked. Gives the name box as it stood before Open.
QString addThroughTheRealDialog(FrmMain* f, const QString& folder, const QStringList& listed, const QStringList& click,
                                const QString& typed = {})
{
    platform::setFileDialogService(nullptr);  // the real dialog
    QString nameBox;
    bool clicked = false;
    QElapsedTimer waited;
    waited.start();
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || clicked)
            return;
        if (waited.elapsed() > 15000) {
            clicked = true;
            ADD_FAILURE() << "the dialog did not list every file";
            d->reject();
            return;
        }
        if (QDir(d->directory()).absolutePath() != QDir(folder).absolutePath()) {
            d->setDirectory(folder);
            return;
        }
        auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(view && box && buttons);
        QHash<QString, QModelIndex> rows;
        for (const QString& name : listed) {
            const QModelIndexList found =
                view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
            if (found.isEmpty())
                return;  // the folder is still being read
            rows.insert(name, found.first());
        }
        if (!typed.isEmpty()) {
            // The dialog puts the name chosen last into its box once it has read the folder;
            // the user types over it.
            if (box->text().isEmpty() && waited.elapsed() < 2000)
                return;
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, typed);
            if (box->text() != typed)
                return;
            clicked = true;
        } else {
            clicked = true;
            // The click into the list takes the focus from the name box, which the dialog then fills.
            box->clearFocus();
            const QStringList first = click.isEmpty() ? listed.mid(0, 1) : click;
            for (qsizetype i = 0; i < first.size(); ++i)
                QTest::mouseClick(view->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                                  view->visualRect(rows.value(first.at(i))).center());
            if (click.isEmpty())
                QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        }
        nameBox = box->text();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        if (d->isVisible()) {
            ADD_FAILURE() << "Open left the dialog up with " << qPrintable(box->text());
            d->reject();
        }
    });
    user.start();
    f->RunCommand(QStringLiteral("Add Files"));
    user.stop();
    EXPECT_TRUE(clicked) << "the dialog never came up";
    return nameBox;
}

// A close that comes as the chosen files are handed over, before the first of them is added: the
// exit question says that none of them was added, whether or not the options ask before every
// exit, and a Yes leaves the list as it was.
TEST_F(AddFiles, ACloseBeforeAnyChosenFileIsAddedIsToldInTheExitQuestion)
{
    const QString a = makeWav(QStringLiteral("a.wav"), 0.2);
    const QString list = makeListOf(QStringLiteral("Long"), {});
    for (const bool askBeforeExit : {false, true}) {
        SCOPED_TRACE(askBeforeExit ? "asked before every exit" : "not asked before an exit");
        FrmMain* f = openMain();
        ProgramOptions.chkDisplayMSGWhenExit = askBeforeExit;
        box.shown.clear();
        box.answer(platform::vbYes);
        FakeFileDialogs dialogs;
        dialogs.chooseFiles(QStringList(10000, a));
        // Posted now, it is the first thing the event loop handles once the dialog has closed.
        QMetaObject::invokeMethod(f, [f] { f->close(); }, Qt::QueuedConnection);
        f->RunCommand(QStringLiteral("Add Files"));
        ASSERT_TRUE(QTest::qWaitFor([] { return !frmMain.isLoaded(); }, 5000));
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_EQ(box.shown[0].prompt,
                  QStringLiteral("The close stopped the adding of files: 0 of 10000 files were added.\r\n\r\n"
                                 "Are you sure you want to exit '") +
                      g_sAppName + QLatin1Char(' ') + g_sAppVersion + QStringLiteral("' ?"));
        EXPECT_EQ(box.shown[0].style, platform::vbInformation | platform::vbYesNo);
        EXPECT_EQ(listFiles(list), QStringList());
    }
}

// Several files chosen in the real dialog's list: the dialog writes the names into its name box
// between quotes; a name holding a quote, a blank, or the two together as the dialog's own
// separator, is added like any other.
TEST_F(AddFiles, SeveralChosenFilesWithQuotesAndBlanksInTheirNamesAreAdded)
{
    const QStringList names{QStringLiteral("plain.wav"), QStringLiteral("say \"hi\".wav"), QStringLiteral("two words.wav"),
                            QStringLiteral("both\" \"kinds.wav"), QStringLiteral("\"quoted\".wav")};
    for (const QString& name : names)
        makeWav(name, 0.2);
    const QString list = makeListOf(QStringLiteral("Chosen"), {});
    FrmMain* f = openMain();
    const QString nameBox = addThroughTheRealDialog(f, media, names, names);
    EXPECT_TRUE(nameBox.startsWith(QLatin1Char('"')) && nameBox.contains(QStringLiteral("\"say \"hi\".wav\"")))
        << "the dialog did not write the chosen names as the user sees them: " << qPrintable(nameBox);
    QStringList expected;
    for (const QString& name : names)
        expected << path(name);
    QStringList added = listFiles(list);
    added.sort();
    expected.sort();
    EXPECT_EQ(added, expected);
    EXPECT_EQ(f->cGrid1->Rows(), names.size());
    EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(box.shown.value(0).prompt);
}

// What the dialog's name box says is no list of files where a file is named like several of
// them: exactly the files chosen in its list are added, each once, whatever their names hold.
TEST_F(AddFiles, ExactlyTheFilesChosenInTheDialogAreAddedWhateverTheirNamesHold)
{
    const QString pair = QStringLiteral("a.wav\" \"b.wav");
    const QStringList names{QStringLiteral("a.wav"),        QStringLiteral("b.wav"),         QStringLiteral("c.wav"),
                            pair,                           QStringLiteral("c.wav\" \"a.wav"), QStringLiteral("\"a\" \"b\".wav"),
                            QStringLiteral("say \"hi\".wav"), QStringLiteral("two words.wav"), QStringLiteral(" lead.wav"),
                            QStringLiteral("x \"\" y.wav"),  QStringLiteral("\"\".wav"),      QStringLiteral("end\".wav")};
    for (const QString& name : names)
        makeWav(name, 0.2);
    const QString list = makeListOf(QStringLiteral("Chosen"), {});
    FrmMain* f = openMain();
    const struct {
        const char* what;
        QStringList click;  // empty: Ctrl+A over all of them
        QStringList added;
    } cases[] = {
        {"a file named like two others, and a third", {pair, QStringLiteral("c.wav")}, {pair, QStringLiteral("c.wav")}},
        {"every file of the folder", {}, names},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = listFiles(list).size();
        addThroughTheRealDialog(f, media, names, c.click);
        QStringList expected;
        for (const QString& name : c.added)
            expected << path(name);
        QStringList added = listFiles(list).mid(before);
        added.sort();
        expected.sort();
        EXPECT_EQ(added.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(f->cGrid1->Rows(), before + c.added.size());
    }
    EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(box.shown.value(0).prompt);
}

// A name typed into the dialog's name box is that one file, also where the file-type filter
// keeps it out of the list, or nothing: never the files the name holds between its quotes.
TEST_F(AddFiles, ATypedNameAddsThatFileOrNothingButNeverTheFilesItNames)
{
    const QString pair = QStringLiteral("\"a.wav\" \"b.wav\"");  // the filter keeps it out: it ends in a quote
    const QString shownPair = QStringLiteral("a.wav\" \"b.wav");
    const QStringList names{QStringLiteral("a.wav"), QStringLiteral("b.wav"), pair, shownPair};
    for (const QString& name : names)
        makeWav(name, 0.2);
    const QString list = makeListOf(QStringLiteral("Typed"), {});
    FrmMain* f = openMain();
    const struct {
        const char* what;
        QString typed;
        QStringList added;
    } cases[] = {
        {"a name the filter keeps out of the list", pair, {}},
        {"a name the list shows", shownPair, {shownPair}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = listFiles(list).size();
        EXPECT_EQ(addThroughTheRealDialog(f, media, {QStringLiteral("a.wav"), QStringLiteral("b.wav"), shownPair}, {}, c.typed),
                  c.typed);
        QStringList expected;
        for (const QString& name : c.added)
            expected << path(name);
        QStringList added = listFiles(list).mid(before);
        added.sort();
        EXPECT_EQ(added, expected);
    }
    EXPECT_TRUE(box.shown.isEmpty()) << qPrintable(box.shown.value(0).prompt);
}

}  // namespace
