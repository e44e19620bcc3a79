// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "itemsgrid/ItemInfo.h"

#include "components/cAudioConverter.h"
#include "components/cGrid.h"
#include "foundation/mdlFunctions.h"
#include "itemsgrid/ItemRow.h"

#include <QScrollBar>

// Reads the sample rate, bits and channel count of a file through the converter, then closes the
// source again. An empty path or a nonzero OpenSource result returns the facts untouched, so
// readable is never set and the text helpers below give empty strings.
AudioFacts ProbeAudioFacts(cAudioConverter& converter, const QString& path)
{
    AudioFacts f;
    if (path.isEmpty() || converter.OpenSource(path) != 0) {
        // The source is closed on the failed path too, so the converter is left with nothing open
        // either way.
        converter.CloseSource();
        return f;
    }
    f.readable = true;
    f.sampleRate = converter.SourceSampleRate();
    f.bits = converter.SourceBits();
    f.channels = converter.SourceChannels();
    converter.CloseSource();
    return f;
}

QString SamplesText(const AudioFacts& facts) { return facts.readable ? QString::number(facts.sampleRate) : QString(); }
QString BitsText(const AudioFacts& facts) { return facts.readable ? QString::number(facts.bits) : QString(); }

QString ChannelsText(const AudioFacts& facts)
{
    if (!facts.readable)
        return {};
    // Only a count of exactly 1 reads MONO; any other count, 2 or 6 alike, reads STEREO.
    return facts.channels == 1 ? QStringLiteral("MONO") : QStringLiteral("STEREO");
}

QString FormatText(const QString& path) { return GetExtFromName(path).toUpper(); }

bool FillItemInfoGrid(cGrid& items, cGrid& info, cAudioConverter& converter)
{
    info.Clear();
    // An empty items grid leaves the pane cleared and returns false; otherwise the pane gets all
    // nine rows.
    if (items.Rows() == 0)
        return false;
    // Painting stays off across the eighteen SetCell calls and comes back on after the loop.
    info.Redraw(false);
    const long row = items.CurrentRow();
    auto cellText = [&](const QString& key) {
        const long col = items.ColumnIndex(key);
        // A missing column or a current row outside 1..Rows gives an empty value instead of a cell
        // read.
        return col > 0 && row >= 1 && row <= items.Rows() ? items.Cell(row, col).Text() : QString();
    };
    const QString path = cellText(COL_FILE);
    const AudioFacts facts = ProbeAudioFacts(converter, path);

    const QString rows[9][2] = {
        {QStringLiteral("File Name"), cellText(ItemRow::COL_ITEM_NAME)},
        {QStringLiteral("Total Time"), cellText(ItemRow::COL_TIME)},
        {QStringLiteral("File Size"), cellText(ItemRow::COL_SIZE)},
        {QStringLiteral("Created"), cellText(ItemRow::COL_CREATED)},
        {QStringLiteral("Format"), FormatText(path)},
        {QStringLiteral("Samples"), SamplesText(facts)},
        {QStringLiteral("Bitrate"), BitsText(facts)},
        {QStringLiteral("Channels"), ChannelsText(facts)},
        {QStringLiteral("Item"), row >= 1 ? QString::number(row) : QString()},
    };
    // Pane row i+1 gets the label in column 1 and the value in column 2, so row 6 is Samples.
    for (long i = 0; i < 9; ++i) {
        info.SetCell(i + 1, 1, rows[i][0]);
        info.SetCell(i + 1, 2, rows[i][1]);
    }
    info.Redraw(true);
    // The pane shows the names from their first letter whatever a value's width made of it
    // before: it cannot be scrolled sideways by hand.
    info.horizontalScrollBar()->setValue(0);
    return true;
}
