// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/FrmTurnOff.h"

#include "foundation/Twips.h"
#include "foundation/WindowLinks.h"
#include "foundation/mdlModes.h"
#include "foundation/mdlShutDown.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

QFont tahoma(double points, bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace

FrmTurnOff::FrmTurnOff()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  // Topmost from the start: re-creating a shown modal dialog to raise it would end
                  // its modal loop.
                  | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Turn Off Computer"));
    setFixedSize(TwipsToPixels(5235), TwipsToPixels(1560));
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Image1->move(TwipsToPixels(240), TwipsToPixels(240));
    lblStatus = new QLabel(QStringLiteral("Computer will shutdown in"), this);
    lblSecToShutDown = new QLabel(this);
    lblSecToShutDown->setFont(tahoma(8.25, true));
    lblSecToShutDown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblSeconds = new QLabel(QStringLiteral("Seconds"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setGeometry(TwipsToPixels(1560), TwipsToPixels(840), TwipsToPixels(1695), TwipsToPixels(375));
    cmdTurnOffNow = new QPushButton(QStringLiteral("Shutdown Now"), this);
    cmdTurnOffNow->setGeometry(TwipsToPixels(3360), TwipsToPixels(840), TwipsToPixels(1695), TwipsToPixels(375));
    lblApplInfo = new QLabel(this);
    lblApplInfo->setFont(tahoma(6.75, false));
    lblApplInfo->move(TwipsToPixels(120), TwipsToPixels(1320));
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &FrmTurnOff::Timer1_Timer);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmTurnOff::cmdCancel_Click);
    connect(cmdTurnOffNow, &QPushButton::clicked, this, &FrmTurnOff::cmdTurnOffNow_Click);

    ShowSeconds(0);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Form_Load();
}

void FrmTurnOff::ShowSeconds(long seconds)
{
    lblSecToShutDown->setText(QString::number(seconds));
    // The three labels read as one sentence. The desktop's fonts are wider than the ones the
    // places were made for, so each label follows the one before it, a blank apart, and the
    // number never covers "in". Its box is as wide as the count's first (widest) number and
    // right-aligned, so "Seconds" stays where it is while the count goes down.
    m_widestSeconds = std::max(m_widestSeconds, seconds);
    const int left = TwipsToPixels(1200), top = TwipsToPixels(240);
    lblStatus->adjustSize();
    lblStatus->move(left, top);
    const QFontMetrics statusMetrics(lblStatus->font());
    const QFontMetrics numberMetrics(lblSecToShutDown->font());
    const int blank = statusMetrics.horizontalAdvance(QLatin1Char(' '));
    const int numberLeft = std::max(TwipsToPixels(3120), lblStatus->geometry().right() + 1 + blank);
    const int numberWidth = std::max(TwipsToPixels(540) - (numberLeft - TwipsToPixels(3120)),
                                     numberMetrics.horizontalAdvance(QString::number(m_widestSeconds)) + 2);
    // On one baseline with the words around it.
    const int numberTop = top + statusMetrics.ascent() - numberMetrics.ascent();
    lblSecToShutDown->setGeometry(numberLeft, numberTop, numberWidth, numberMetrics.height());
    lblSeconds->adjustSize();
    lblSeconds->move(std::max(TwipsToPixels(3720), lblSecToShutDown->geometry().right() + 1 + blank), top);
    const int wanted = lblSeconds->geometry().right() + 1 + TwipsToPixels(240);
    if (wanted > width()) {
        // Grown about its middle, so a centred window stays centred.
        const int grown = wanted - width();
        setFixedWidth(wanted);
        move(x() - grown / 2, y());
    }
}

void FrmTurnOff::Form_Load()
{
    lblApplInfo->setText(g_sAppName + QLatin1Char(' ') + g_sAppVersion);
    lblApplInfo->adjustSize();
}

void FrmTurnOff::StartShutDown(long lSeconds)
{
    lSecondsLeft = lSeconds;
    ShowSeconds(lSeconds);
    Timer1->start();
    Timer1_Timer();
}

void FrmTurnOff::Timer1_Timer()
{
    ShowSeconds(lSecondsLeft);
    if (lSecondsLeft > 0) {
        --lSecondsLeft;
    } else {
        Timer1->stop();
        ShutDown();
    }
}

void FrmTurnOff::cmdTurnOffNow_Click()
{
    Timer1->stop();
    lSecondsLeft = 0;
    ShowSeconds(0);
    ShutDown();
}

void FrmTurnOff::cmdCancel_Click()
{
    Timer1->stop();
    g_frmTurnOff.unload();
}

void FrmTurnOff::ShutDown()
{
    Timer1->stop();
    ClearShutDownError();
    // The answer may wait for the user at a password prompt: the window goes now, and the
    // answer is acted on when it comes.
    ShutdownSystem(EWX_SHUTDOWN, [](bool accepted) {
        if (accepted) {
            if (g_unloadMainLink)
                g_unloadMainLink();
            return;
        }
        // Ending the program as if the computer were going down would leave the user with a
        // running machine and no word why.
        const std::optional<NumberedError> error = ShutDownError();
        const QString text = error ? error->description() + QStringLiteral(" (") + QString::number(error->number()) + QLatin1Char(')')
                                   : QStringLiteral("ShutdownSystem failed: ");
        platform::MsgBox(text, platform::vbExclamation | platform::vbOKOnly);
    });
    g_frmTurnOff.unload();
}

void FrmTurnOff::closeEvent(QCloseEvent* event)
{
    event->accept();
    Timer1->stop();
    g_frmTurnOff.unload();
}

void FrmTurnOff::reject()
{
    cmdCancel_Click();
}
