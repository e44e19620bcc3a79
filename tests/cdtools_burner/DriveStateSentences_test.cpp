// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// One sentence for each state of a drive, wherever it is said: the audio CD burner's "Disk State"
// (the very sentence its burn ends with), the MP3 CD maker's refusal with either engine before a
// row is prepared, and `cd-driver drives`; and no room shown for audio where none can be burned.
#include "batchtools/cProgressBar.h"
#include "cdtools/BurnerDrivePanel.h"
#include "tests/cdtools_burner/BurnerWindowFixture.h"
#include "tests/components_cd/BurnFixtures.h"
#include "tests/support/DiscImages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

class DriveStateSentences : public BurnerWindowTest {
protected:
    // What the audio CD burner shows of the drive, and the sentence its burn ends with.
    struct AudioBurnerSays {
        QString state, size, capacity, burn;
    };
    AudioBurnerSays audioBurner(const QString& drive)
    {
        FrmCDBurner* w = openAudioBurner({drive});
        AudioBurnerSays says{w->DrivePanel->lblState->text(), w->DrivePanel->lblDiskSize->text(), w->DrivePanel->lblDiskCapacity->text(), {}};
        w->cmdConvert->click();
        EXPECT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled(); }));
        // "Error:" & text & "(" & code & ")"
        static const QRegularExpression error(QStringLiteral("^Error:(.*)\\(\\d+\\)$"));
        says.burn = error.match(w->lblCurrentTrack->text()).captured(1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return says;
    }
    // The MP3 CD maker's log of a Burn clicked with that engine, its files copied as they are;
    // "Burn CD?" is answered Cancel, so nothing is burned.
    QStringList mp3Maker(const QString& drive, int engine)
    {
        FrmDataBurner3* w = openMp3Maker({drive});
        w->cmbEngine->setCurrentIndex(engine);
        w->chkDoNotConvertSource->setChecked(true);
        box.shown.clear();
        box.answer(platform::vbCancel);
        w->cmdConvert->click();
        EXPECT_TRUE(burnfixtures::waitUntil([&] { return w->cmdConvert->isEnabled() && w->cmdExit->isEnabled(); }));
        QStringList lines;
        for (QString line : w->txtLog->toPlainText().split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            // After the time stamp's three colons.
            int at = -1;
            for (int colon = 0; colon < 3 && (at = int(line.indexOf(QLatin1Char(':'), at + 1))) >= 0; ++colon) {
            }
            if (at >= 0)
                lines << line.mid(at + 1);
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return lines;
    }
};

TEST_F(DriveStateSentences, EachStateIsOneSentenceInEveryTool)
{
    const QString full = QDir(sourceFolder).filePath(QStringLiteral("full.img"));
    ASSERT_TRUE(fixtures::writeFile(full, "the user's own bytes"));
    const QString empty = QDir(sourceFolder).filePath(QStringLiteral("empty.img"));
    ASSERT_TRUE(fixtures::writeFile(empty, QByteArray()));
    const QString dangling = QDir(sourceFolder).filePath(QStringLiteral("dangling.img"));
    const QString nowhere = QDir(sourceFolder).filePath(QStringLiteral("gone/new.img"));
    ASSERT_TRUE(QFile::link(nowhere, dangling));
    const QString blankIso = QDir(sourceFolder).filePath(QStringLiteral("data.iso"));
    const QString writtenIso = discimages::WriteIso(sourceFolder, QStringLiteral("written"), 20);
    const QString inGone = QDir(sourceFolder).filePath(QStringLiteral("gone/p.img"));
    const QString inGoneSays = QStringLiteral("The drive 'D: %1' holds no disc and cannot be written: its folder '%2' does not exist.")
                                   .arg(inGone, QFileInfo(inGone).path());
    const QString notEmpty = QStringLiteral("The disc in the drive 'D: %1' is not empty.");
    const QString dataOnly = QStringLiteral("The drive 'D: %1' writes data discs only; audio cannot be burned to it.");
    // "": the state lets the burn of that kind start.
    const struct {
        const char* what;
        QString drive;
        QString audio;      // the audio burner's Disk State; "libburn": libburn's own refusal
        QStringList first;  // the MP3 maker's log lines with the first engine after "Preparing ..."
        QString second;     // the second engine's refusal
        QString drives;     // `cd-driver drives`'s reason
    } states[] = {
        {"a plain file holding bytes", full, notEmpty.arg(full), {notEmpty.arg(full), QStringLiteral("Aborted.")}, notEmpty.arg(full),
         notEmpty.arg(full)},
        {"a link that leads nowhere", dangling,
         QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which does not exist.").arg(dangling, nowhere),
         {QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which does not exist.").arg(dangling, nowhere),
          QStringLiteral("Aborted.")},
         QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which does not exist.").arg(dangling, nowhere),
         QStringLiteral("The drive 'D: %1' cannot be used: '%1' is a symbolic link to '%2', which does not exist.").arg(dangling, nowhere)},
        {"an empty plain file", empty, QStringLiteral("libburn"),
         {QStringLiteral("The disc in the drive 'D: %1' is not a CD.").arg(empty), QStringLiteral("Aborted.")}, {},
         QStringLiteral("The disc in the drive 'D: %1' is blank: it holds no tracks.").arg(empty)},
        // Blank, as an empty plain file is: the burners write it.
        {"a blank data image", blankIso, dataOnly.arg(QStringLiteral("data.iso")), {}, {},
         QStringLiteral("The disc in the drive 'D: data.iso' is blank: it holds no tracks.")},
        // Its file could be made nowhere: no tool calls it blank, none leaves it out.
        {"a plain file in a folder that does not exist", inGone, inGoneSays, {inGoneSays, QStringLiteral("Aborted.")}, inGoneSays, inGoneSays},
        // Another disc would do: the first engine asks for one, in its own words.
        {"a written data image", writtenIso, dataOnly.arg(QStringLiteral("written.iso")),
         {QStringLiteral("The CD drive 'D:' is not empty."), QStringLiteral("Aborted.")}, notEmpty.arg(QStringLiteral("written.iso")), {}},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.what);
        const AudioBurnerSays audio = audioBurner(s.drive);
        EXPECT_EQ(audio.state, audio.burn);
        if (s.audio == QLatin1String("libburn"))
            EXPECT_TRUE(audio.state.startsWith(QStringLiteral("The drive 'D: %1' refuses the burn: ").arg(s.drive))) << audio.state.toStdString();
        else
            EXPECT_EQ(audio.state, s.audio);
        // Not one of these takes audio: no room for it, whatever room the disc has.
        EXPECT_EQ(audio.size, QStringLiteral("0"));
        EXPECT_EQ(audio.capacity, QStringLiteral("0 Min"));

        for (const int engine : {0, 1}) {
            SCOPED_TRACE(engine);
            const QStringList log = mp3Maker(s.drive, engine);
            const QString refusal = engine == 0 ? s.first.value(0) : s.second;
            if (refusal.isEmpty()) {
                EXPECT_TRUE(log.contains(QStringLiteral("Destination format: MP3"))) << log.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(box.shown.value(0).prompt, QStringLiteral("Burn CD?") + QString(46, u' '));
                continue;
            }
            ASSERT_GE(log.size(), 1);
            EXPECT_EQ(log.mid(1), engine == 0 ? s.first : (QStringList{s.second, QStringLiteral("Aborted.")}));
            const QString shown = refusal.startsWith(QStringLiteral("The CD drive")) ? QStringLiteral("Please insert an empty media into drive: D:")
                                                                                      : refusal;
            EXPECT_EQ(box.shown.value(0).prompt, shown);
        }

        const burnfixtures::DriverRun drives = burnfixtures::cdDriver({s.drive}, {QStringLiteral("drives")});
        const QStringList fields = drives.out.trimmed().split(QLatin1Char('\t'));
        EXPECT_EQ(fields.value(3), s.drives) << drives.out.toStdString();
    }
    EXPECT_TRUE(fixtures::readFile(full) == "the user's own bytes");
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(blankIso));
}

}  // namespace
