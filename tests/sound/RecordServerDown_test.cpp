// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The sound server stops while the recorder is open with an input chosen: Record says that the
// server cannot be reached, not that the input is gone (choosing another would not help), and
// records nothing. A file of its own: the server does not come back for this process.
#include "foundation/mdlMain.h"
#include "recording/FrmMicRecorder.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/sound/RecorderStartup.h"
#include "tests/support/PulseServer.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

class RecordServerDown : public CommandsFixture {
protected:
    void TearDown() override
    {
        CommandsFixture::TearDown();
        g_lAppIncMicRec = 0;
    }
};

TEST_F(RecordServerDown, RecordSaysTheSoundServerCannotBeReached)
{
    QString error;
    PulseServer* server = PulseServer::Shared(&error);
    ASSERT_TRUE(server) << qPrintable(error);
    const QString dir = server->folder() + QStringLiteral("/down");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString take = dir + QStringLiteral("/take.wav");

    QString chosen;
    int listedAfterStop = -1;
    bool recordEnabled = false;
    ASSERT_TRUE(withRecorder([&](FrmMicRecorder* w) {
        PulseServer::waitUntil([&] { return w->cboDevices->currentIndex() >= 0; }, 5000);
        chosen = w->cboDevices->currentData(Qt::UserRole + 1).toString();
        server->kill();
        PulseServer::waitUntil([&] { return w->cWave1->GetDeviceCount(cWave::KindInput) == 0; }, 5000);
        w->txtAudioFile->setText(take);
        w->cmdRecord->click();
        listedAfterStop = w->cboDevices->count();
        recordEnabled = w->cmdRecord->isEnabled();
    }));
    ASSERT_FALSE(chosen.isEmpty()) << "no input was chosen before the server stopped";
    EXPECT_EQ(listedAfterStop, 0);
    EXPECT_TRUE(recordEnabled);
    const QStringList said = prompts();
    ASSERT_EQ(said.size(), 1) << qPrintable(said.join(QLatin1Char('|')));
    EXPECT_TRUE(said.first().startsWith(QStringLiteral("The sound server is not reachable (")) &&
                said.first().contains(QLatin1Char('\'') + chosen + QLatin1Char('\'')))
        << qPrintable(said.first());
    EXPECT_FALSE(said.first().contains(QStringLiteral("is gone"))) << qPrintable(said.first());
    EXPECT_EQ(box.shown.first().style & 0x70, platform::vbExclamation);
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
