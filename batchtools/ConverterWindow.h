// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "batchtools/BatchToolWindow.h"
#include "batchtools/RowRunner.h"

#include <memory>

class QTimer;
class cAudioConverter;

// The window of a tool that makes a file of its own of every copied row, whole or its range,
// through the hosted file converter (cAudioConverter1): the audio converter and the ACM
// converter. The rows run one after the other through the row runner, which the converter's
// events drive; the outputs are named by the file-name template list on the settings tab; a
// time-left estimate ticks once a second. The tool adds its target format, its runner host (the
// tags it writes) and its runner options. GUI thread; the window owns the converter, the runner
// and its host.
class ConverterWindow : public BatchToolWindow {
    Q_OBJECT
public:
    ~ConverterWindow() override;

    // Settings tab: the file-name templates.
    void LoadFileNameFormats();
    void cboFileName_Click();
    void lblSetAsDefaultFileName_Click();

    // The task (the row runner's, under this window's names).
    void ConvertTracks();
    long ConvertTask(long& row);
    void Timer1_Timer();
    void cAudioConverter1_Progress(long percent);
    void cAudioConverter1_Done();
    void cAudioConverter1_Aborted();
    void cAudioConverter1_Error(long code, const QString& text);

    // Puts another converter in place (a test's or a benchmark's); its events are wired as the
    // real one's.
    virtual void UseConverter(std::unique_ptr<cAudioConverter> converter);

    // Controls every converter window has beyond the template's.
    QComboBox* cboFileName = nullptr;
    LinkLabel* lblSetAsDefaultFileName = nullptr;
    QCheckBox* chkOverWrite = nullptr;
    QLabel* lblTimeLeft = nullptr;
    std::unique_ptr<cAudioConverter> cAudioConverter1;

protected:
    // `host` is the tool's side of the run; it may refer to the tool not yet made.
    ConverterWindow(BatchToolSpec spec, std::unique_ptr<RowRunnerHost> host, RowRunnerOptions options = {});

    RowRunner& Runner() { return *m_runner; }

    void StartTask() override;
    void AbortComponent() override;
    void ShutdownComponent() override;

private:
    std::unique_ptr<RowRunnerHost> m_host;
    std::unique_ptr<RowRunner> m_runner;

public:
    QTimer* const Timer1;
    // The run's members every converter window names alike.
    long& g_ltmrItemSecsTotal;
    long& m_lCurrentRow;
};
