// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "batchtools/ConverterWindow.h"

#include "batchtools/FileNameFormats.h"
#include "batchtools/RunnerWindowParts.h"
#include "components/cAudioConverter.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

// The base builds TabSettings first, so the overwrite box can live on it. The two controls and the
// host are made before the runner, which takes them. Timer1 and the two references then bind to
// the runner's own members, so the window's names read and write the run's state.
ConverterWindow::ConverterWindow(BatchToolSpec spec, std::unique_ptr<RowRunnerHost> host, RowRunnerOptions options)
    : BatchToolWindow(std::move(spec)),
      chkOverWrite(new QCheckBox(QStringLiteral("Overwrite existing files"), TabSettings)),
      lblTimeLeft(new QLabel(QStringLiteral("Time Left: 00:00:00"), this)),
      m_host(std::move(host)),
      m_runner(std::make_unique<RowRunner>(*m_host, RunnerControlsOf(*this, lblTimeLeft, chkOverWrite), std::move(options))),
      Timer1(&m_runner->Timer1),
      g_ltmrItemSecsTotal(m_runner->g_ltmrItemSecsTotal),
      m_lCurrentRow(m_runner->m_lCurrentRow)
{
    chkOverWrite->setObjectName(QStringLiteral("chkOverWrite"));
    lblTimeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
}

ConverterWindow::~ConverterWindow()
{
    // The converter is released before the unique_ptr deletes it.
    if (cAudioConverter1)
        cAudioConverter1->Release();
}

void ConverterWindow::UseConverter(std::unique_ptr<cAudioConverter> converter)
{
    // The old converter is released before it is replaced, and deleting it also drops its
    // connections. A null converter leaves the window with none and nothing wired.
    if (cAudioConverter1)
        cAudioConverter1->Release();
    cAudioConverter1 = std::move(converter);
    if (!cAudioConverter1)
        return;
    cAudioConverter* c = cAudioConverter1.get();
    // Each connection has the window as context, so it ends with the window. Every event goes on
    // to the row runner.
    connect(c, &cAudioConverter::Progress, this, [this](int percent) { cAudioConverter1_Progress(percent); });
    connect(c, &cAudioConverter::Note, this, [this](const QString& text) { m_runner->Note(text); });
    connect(c, &cAudioConverter::Done, this, [this] { cAudioConverter1_Done(); });
    connect(c, &cAudioConverter::Aborted, this, [this] { cAudioConverter1_Aborted(); });
    connect(c, &cAudioConverter::Error, this,
            [this](long code, const QString& text) { cAudioConverter1_Error(code, text); });
}

void ConverterWindow::LoadFileNameFormats() { FileNameFormats::Load(cboFileName); }
void ConverterWindow::cboFileName_Click() { FileNameFormats::Chosen(cboFileName, lblSetAsDefaultFileName); }
void ConverterWindow::lblSetAsDefaultFileName_Click()
{
    FileNameFormats::SetAsDefault(cboFileName, lblSetAsDefaultFileName);
}

// This runs at the end of cmdConvert_Click and hands over to the runner, which the converter's
// events drive from then on.
void ConverterWindow::StartTask() { m_runner->Start(); }
void ConverterWindow::ConvertTracks() { m_runner->ConvertTracks(); }
long ConverterWindow::ConvertTask(long& row) { return m_runner->ConvertTask(row); }
void ConverterWindow::Timer1_Timer() { m_runner->Timer1_Timer(); }
void ConverterWindow::cAudioConverter1_Progress(long percent) { m_runner->Progress(percent); }
void ConverterWindow::cAudioConverter1_Done() { m_runner->Done(); }
void ConverterWindow::cAudioConverter1_Aborted() { m_runner->Aborted(); }
void ConverterWindow::cAudioConverter1_Error(long code, const QString& text) { m_runner->Error(code, text); }

void ConverterWindow::AbortComponent()
{
    // The time-left timer stops with the abort; the converter's Aborted event still follows and
    // reaches the runner.
    cAudioConverter1->Abort();
    m_runner->Timer1.stop();
}

void ConverterWindow::ShutdownComponent()
{
    // This releases the converter but keeps the object; the pointer is left in place.
    if (cAudioConverter1)
        cAudioConverter1->Release();
}
