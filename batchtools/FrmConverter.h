// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include "batchtools/ConverterWindow.h"
#include "foundation/FormRef.h"

#include <memory>

// "Audio Converter": converts every copied row, whole or its range, into a file of its own in
// the chosen format, named by the file-name template and tagged from the row's tag cells. The
// rows run as every converter window's do; the grid is never shown. GUI thread.
class FrmConverter : public ConverterWindow {
    Q_OBJECT
public:
    FrmConverter();

    // The hand-over of the "Audio Converter" command (the template's, plus the total seconds).
    ToolWindow& ConverterHandOver();

    // Output names, tags and format.
    QString ExpandFileNameTemplate(long& row);
    QString CreateID3TagsString(const QString& text);
    void SetID3Tags(long& row);
    void SetDestination() override;

private:
    class Host;
    class HandOverPlus;

    std::unique_ptr<ToolWindow> m_converterHandOver;

public:
    // The run's members under the names this window gives them.
    int16_t& m_bConvertError;
    long& m_ltmrTicks;
    long& m_ltmrItemSecs;
    long& m_ltmrItemSecsDone;
    long& m_ltmrSecsFinished;

protected:
    void UnloadSelf() override;

private:
    void layOut();
};

inline FormRef<FrmConverter> g_frmConverter;

// Makes the "Audio Converter" command open g_frmConverter.
void RegisterConverterWindow();
