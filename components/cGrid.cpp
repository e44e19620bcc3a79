// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cGrid.h"

#include "components/cImageList.h"
#include "foundation/Twips.h"
#include "platform/Clock.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QUrl>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// cGridModel

namespace {

// The most of a cell's text that is painted. Eliding lays the whole text out first: a value of
// megabytes (a comment copied from a source's tags) would hold the window up for minutes, while
// no cell is wide enough to show more than this. A longer text is cut here and ends in an
// ellipsis; the cell keeps it whole, and a copy of the cell takes it whole (readableText).
constexpr qsizetype kLongestShownText = 4096;

// Text read from a file keeps each byte that was not UTF-8 as a lone surrogate U+DC80..U+DCFF
// (so that it can be written back as it was). On screen such a byte shows as its Latin-1
// character, which is what the 8-bit lists it comes from mostly meant.
QString readableText(QString text)
{
    // Each code unit in U+DC80..U+DCFF that does not follow a high surrogate is a lone low
    // surrogate and becomes the byte it keeps: U+DCE9 turns into U+00E9 (é). One that follows a
    // high surrogate is the second half of a real pair and stays as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(text.at(i - 1).unicode())))
            text[i] = QChar(char16_t(u - 0xDC00));
    }
    return text;
}

QString shownText(QString text)
{
    // A text of 10000 units is shown as its first 4096 and an ellipsis, 4097 units. When unit 4095
    // (zero-based) is a high surrogate, the cut falls one unit earlier so that no half pair is
    // left before the ellipsis.
    if (text.size() > kLongestShownText) {
        const qsizetype cut = QChar::isHighSurrogate(text.at(kLongestShownText - 1).unicode()) ? kLongestShownText - 1
                                                                                              : kLongestShownText;
        text = text.left(cut) + QChar(0x2026);
    }
    return readableText(std::move(text));
}

}  // namespace

cGridModel::cGridModel(QObject* parent) : QAbstractTableModel(parent) {}

long cGridModel::AddColumn(const QString& key, const QString& header, int width, bool visible)
{
    // Columns are counted from 1, so the new column's index is one past the current count. Outside
    // a batch the view is told of exactly that one column; inside, the flag makes EndBatch reset
    // the view instead.
    const long index = Columns() + 1;
    if (!InBatch())
        beginInsertColumns({}, index - 1, index - 1);
    m_columns.push_back(Column{key, header, width, visible});
    // The first column of a key wins, as a lookup that stops at the first match would.
    if (!m_columnByKey.contains(key))
        m_columnByKey.insert(key, index);
    if (!InBatch()) {
        // m_viewColumns is the count the view has been told of. It may only change between begin
        // and end of an announcement, or in a reset.
        m_viewColumns = Columns();
        endInsertColumns();
    } else {
        m_batchDirty = true;
    }
    return index;
}

// Returns 0 for a key no column has. With duplicate keys it returns the first column added under
// that key.
long cGridModel::ColumnIndex(const QString& key) const { return m_columnByKey.value(key, 0); }

void cGridModel::SetColumnWidth(long col, int width)
{
    // Only the stored width changes. The view's column follows when cGrid::applyColumn runs for
    // it.
    if (col >= 1 && col <= Columns())
        m_columns[static_cast<size_t>(col - 1)].width = width;
}

void cGridModel::SetColumnIconShown(long col, IconShown shown)
{
    if (col < 1 || col > Columns())
        return;
    // iconShown maps the stored icon to the one painted. Only the decoration of the rows the view
    // already counts is refreshed.
    m_columns[static_cast<size_t>(col - 1)].iconShown = shown;
    if (!InBatch() && m_viewRows > 0)
        emit dataChanged(index(0, static_cast<int>(col - 1)), index(static_cast<int>(m_viewRows - 1), static_cast<int>(col - 1)),
                         {Qt::DecorationRole});
}

long cGridModel::ShownIcon(long row, long col) const
{
    if (row < 1 || row > Rows())
        return kNoIcon;  // a row the view still counts during a batch shows nothing
    const Cell* c = cellForRead(row, col);
    const long stored = c ? c->icon : kNoIcon;
    const Column* k = column(col);
    // The mapping also gets kNoIcon for a cell that has none, so a column can show an icon on
    // cells that were never given one.
    return k && k->iconShown ? k->iconShown(stored) : stored;
}

const cGridModel::Column* cGridModel::column(long col) const
{
    // Returns nullptr for 0 or any column past the last. Callers index columns from 1.
    return col >= 1 && col <= Columns() ? &m_columns[static_cast<size_t>(col - 1)] : nullptr;
}

bool cGridModel::RemoveRow(long row)
{
    if (row < 1 || row > Rows())
        return false;
    // A row appended during a batch is unknown to the view. Removing it, or any row while
    // batching, is left to the reset at EndBatch.
    const bool announce = !InBatch() && row <= m_viewRows;
    if (announce)
        beginRemoveRows({}, static_cast<int>(row - 1), static_cast<int>(row - 1));
    m_rows.erase(m_rows.begin() + (row - 1));
    if (m_hotRow == row)
        m_hotRow = 0;
    if (announce) {
        m_viewRows = Rows();
        endRemoveRows();
    } else {
        m_batchDirty = true;
    }
    return true;
}

void cGridModel::Clear()
{
    if (!InBatch())
        beginResetModel();
    m_rows.clear();
    // Releases the rows' storage as well, not only their contents.
    m_rows.shrink_to_fit();
    m_hotRow = 0;
    if (!InBatch()) {
        m_viewRows = 0;
        endResetModel();
    } else {
        m_batchDirty = true;
    }
}

long cGridModel::RowData(long row) const
{
    // Gives 0 for a row out of range, the same as a row whose stored data is 0.
    return row >= 1 && row <= Rows() ? m_rows[static_cast<size_t>(row - 1)].data : 0;
}

void cGridModel::SetRowData(long row, long data)
{
    if (row >= 1 && row <= Rows())
        m_rows[static_cast<size_t>(row - 1)].data = data;
}

const cGridModel::Cell* cGridModel::cellForRead(long row, long col) const
{
    if (row < 1 || row > Rows() || col < 1 || col > Columns())
        return nullptr;
    const Row& r = m_rows[static_cast<size_t>(row - 1)];
    // A row stores cells only up to the highest column written to it. A column past that reads as
    // no cell: empty text, no icon, the default font.
    return static_cast<size_t>(col) <= r.cells.size() ? &r.cells[static_cast<size_t>(col - 1)] : nullptr;
}

cGridModel::Cell* cGridModel::cellForWrite(long row, long col)
{
    // A row of Rows() + 1 appends exactly one row. Any row further out is refused, so rows can
    // only grow one at a time.
    if (col < 1 || col > Columns() || row < 1 || row > Rows() + 1)
        return nullptr;
    if (row == Rows() + 1) {
        const bool announce = !InBatch();
        if (announce)
            beginInsertRows({}, static_cast<int>(row - 1), static_cast<int>(row - 1));
        // Every column of a new row is usually written: one allocation for all its cells.
        m_rows.emplace_back().cells.reserve(static_cast<size_t>(Columns()));
        if (announce) {
            m_viewRows = Rows();
            endInsertRows();
        } else {
            m_batchDirty = true;
        }
    }
    Row& r = m_rows[static_cast<size_t>(row - 1)];
    // Writing column 3 of a row that holds one cell creates cells 2 and 3, with cell 2 left at its
    // defaults.
    if (r.cells.size() < static_cast<size_t>(col))
        r.cells.resize(static_cast<size_t>(col));
    return &r.cells[static_cast<size_t>(col - 1)];
}

QVariant cGridModel::Value(long row, long col) const
{
    const Cell* c = cellForRead(row, col);
    return c ? c->value : QVariant();
}

QString cGridModel::ValueText(const QVariant& value)
{
    // Qt would write a date-time in ISO form; the user reads it in the desktop's own formats.
    if (value.typeId() == QMetaType::QDateTime) {
        // The date-time text is built from the desktop clock's short date format, a space, and its
        // time format.
        const platform::ClockService& clock = platform::clock();
        // Without the formats' direction marks, which would reorder the date and the time
        // around them ("125:24:01 2026/12/ AM").
        return platform::PlainDateText(
            value.toDateTime().toString(clock.shortDateFormat() + QLatin1Char(' ') + clock.timeFormat()));
    }
    return value.toString();
}

QString cGridModel::Text(long row, long col) const
{
    const Cell* c = cellForRead(row, col);
    return c ? ValueText(c->value) : QString();
}

long cGridModel::Icon(long row, long col) const
{
    const Cell* c = cellForRead(row, col);
    return c ? c->icon : kNoIcon;
}

QFont cGridModel::Font(long row, long col) const
{
    const Cell* c = cellForRead(row, col);
    // A cell's font is an index into m_fonts. A missing cell or a negative index means the default
    // font.
    return c && c->font >= 0 ? m_fonts[static_cast<size_t>(c->font)] : m_defaultFont;
}

bool cGridModel::SetValue(long row, long col, const QVariant& value)
{
    // May append a row, through cellForWrite, when row is Rows() + 1.
    Cell* c = cellForWrite(row, col);
    if (!c)
        return false;
    c->value = value;
    changed(row, col);
    return true;
}

bool cGridModel::SetIcon(long row, long col, long icon)
{
    Cell* c = cellForWrite(row, col);
    if (!c)
        return false;
    c->icon = static_cast<int>(icon);
    changed(row, col);
    return true;
}

int cGridModel::fontIndex(const QFont& font)
{
    // Rows share a handful of fonts (regular, bold): keep each once and store its index.
    const QString key = font.key();
    // Fonts are told apart by QFont::key(), so equal fonts share one index. m_fonts only grows;
    // Clear keeps it.
    if (const auto it = m_fontByKey.constFind(key); it != m_fontByKey.constEnd())
        return it.value();
    m_fonts.push_back(font);
    const int index = static_cast<int>(m_fonts.size() - 1);
    m_fontByKey.insert(key, index);
    return index;
}

bool cGridModel::SetFont(long row, long col, const QFont& font)
{
    // This check comes before cellForWrite, which would otherwise append row Rows() + 1.
    if (row < 1 || row > Rows())  // a font alone never appends a row
        return false;
    Cell* c = cellForWrite(row, col);
    if (!c)
        return false;
    c->font = fontIndex(font);
    changed(row, col);
    return true;
}

void cGridModel::SetImageList(const cImageList* images)
{
    m_images = images;
    // A new image list can change every decoration, so every cell the view counts is refreshed, or
    // the whole view at EndBatch.
    if (InBatch())
        m_batchCellsDirty = true;
    else if (m_viewRows > 0)
        emit dataChanged(index(0, 0), index(static_cast<int>(m_viewRows - 1), static_cast<int>(m_viewColumns - 1)));
}

void cGridModel::SetHotTrack(bool on)
{
    m_hotTrack = on;
    // Switching hot tracking off also takes the highlight off the row that had it.
    if (!on)
        SetHotRow(0);
}

void cGridModel::SetHotRow(long row)
{
    if (row == m_hotRow)
        return;
    const long old = m_hotRow;
    m_hotRow = row;
    if (InBatch())
        return;
    // Both rows are repainted, the one losing the highlight and the one gaining it. Moving from
    // row 3 to row 5 sends two dataChanged, one spanning each row. 0, or a row the view does not
    // count, sends nothing.
    for (long r : {old, row})
        if (r >= 1 && r <= m_viewRows && m_viewColumns > 0)
            emit dataChanged(index(static_cast<int>(r - 1), 0), index(static_cast<int>(r - 1), static_cast<int>(m_viewColumns - 1)));
}

void cGridModel::changed(long row, long col)
{
    if (InBatch()) {
        m_batchCellsDirty = true;
        return;
    }
    // Outside a batch, only a cell the view already counts is announced. A cell of a row appended
    // in the same call was counted by endInsertRows before this.
    if (row <= m_viewRows && col <= m_viewColumns) {
        const QModelIndex i = index(static_cast<int>(row - 1), static_cast<int>(col - 1));
        emit dataChanged(i, i);
    }
}

void cGridModel::BeginBatch() { ++m_batch; }

void cGridModel::EndBatch()
{
    // Batches nest: only the outermost EndBatch acts. An EndBatch without a BeginBatch does
    // nothing.
    if (m_batch == 0 || --m_batch > 0)
        return;
    // A change of rows or columns during the batch resets the view, which takes the model's counts
    // at once. Changed cells alone need one dataChanged over the whole view.
    if (m_batchDirty) {
        beginResetModel();
        m_viewRows = Rows();
        m_viewColumns = Columns();
        m_batchDirty = false;
        m_batchCellsDirty = false;
        endResetModel();
    } else if (m_batchCellsDirty) {
        m_batchCellsDirty = false;
        if (m_viewRows > 0 && m_viewColumns > 0)
            emit dataChanged(index(0, 0), index(static_cast<int>(m_viewRows - 1), static_cast<int>(m_viewColumns - 1)));
    }
}

int cGridModel::rowCount(const QModelIndex& parent) const
{
    // The view sees m_viewRows, not Rows(). During a batch it keeps the counts of its last
    // announcement.
    return parent.isValid() ? 0 : static_cast<int>(m_viewRows);
}

int cGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_viewColumns);
}

QVariant cGridModel::data(const QModelIndex& index, int role) const
{
    // The model's own members count from 1; Qt's indexes count from 0.
    const long row = index.row() + 1;
    const long col = index.column() + 1;
    const Cell* c = cellForRead(row, col);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Tooltip and cell show the same cut, readable text.
        return c ? shownText(ValueText(c->value)) : QString();
    case Qt::DecorationRole: {
        const long icon = ShownIcon(row, col);
        if (icon >= 0 && m_images)
            return m_images->Icon(icon);
        return {};
    }
    case Qt::FontRole:
        return c && c->font >= 0 ? m_fonts[static_cast<size_t>(c->font)] : m_defaultFont;
    case Qt::ForegroundRole:
        return m_foreColor.isValid() ? QVariant(m_foreColor) : QVariant();
    case Qt::BackgroundRole:
        // With hot tracking on, the row under the mouse gets a light blue background in every
        // column.
        if (m_hotTrack && row == m_hotRow)
            return QColor(229, 241, 251);
        return {};
    case Qt::TextAlignmentRole:
        // A cell that shows an icon and has no text centres the icon; every other cell is left
        // aligned and vertically centred.
        if (ShownIcon(row, col) >= 0 && (!c || c->value.toString().isEmpty()))
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant cGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column* c = column(section + 1);
    return c ? c->header : QString();
}

Qt::ItemFlags cGridModel::flags(const QModelIndex& index) const
{
    // Cells can be selected but not edited or dragged.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// Only URL lists are offered for drops; cGrid's drag handlers then take only local files.
QStringList cGridModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

Qt::DropActions cGridModel::supportedDropActions() const { return Qt::CopyAction; }

// ---------------------------------------------------------------------------------------------
// cGridCell

QString cGridCell::Text() const { return m_grid->model().Text(m_row, m_col); }
// Writes go through the model, so setting a cell of row Rows() + 1 appends that row.
void cGridCell::Text(const QString& text) const { m_grid->model().SetValue(m_row, m_col, text); }
QVariant cGridCell::Value() const { return m_grid->model().Value(m_row, m_col); }
void cGridCell::Value(const QVariant& value) const { m_grid->model().SetValue(m_row, m_col, value); }
long cGridCell::Icon() const { return m_grid->model().Icon(m_row, m_col); }
void cGridCell::Icon(long icon) const { m_grid->model().SetIcon(m_row, m_col, icon); }
QFont cGridCell::Font() const { return m_grid->model().Font(m_row, m_col); }
void cGridCell::Font(const QFont& font) const { m_grid->model().SetFont(m_row, m_col, font); }
// Asks the view's selection, which counts only the rows the view has been told of.
bool cGridCell::Selected() const { return m_grid->RowSelected(m_row); }

// ---------------------------------------------------------------------------------------------
// cGrid

namespace {

int buttonCode(Qt::MouseButton b)
{
    // Codes 1, 2 and 4 can be combined as bits; any other button gives 0.
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int shiftCode(Qt::KeyboardModifiers m)
{
    // Shift is 1, Ctrl 2 and Alt 4, so Shift+Ctrl gives 3.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    // No data, or data without URLs, gives an empty list. Links that are not local files are left
    // out.
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

}  // namespace

cGrid::cGrid(QWidget* parent) : QTableView(parent)
{
    m_model.SetDefaultFont(font());
    setModel(&m_model);
    verticalHeader()->hide();
    // Rows keep the height set by RowHeight instead of following their contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    // Lets a current row the user moves to become m_currentRow, raising SelChange.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &cGrid::onViewCurrentChanged);
    // HeaderClick counts columns from 1, as the rest of the grid does.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) { emit HeaderClick(section + 1); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        // Widening or narrowing any column but the last changes the room left, so the last column
        // is fitted again.
        if (section < m_model.columnCount() - 1)
            fitLastColumnToView();
    });
    // A reset drops the view's column widths, hidden columns and selection, so all three are set
    // again from the model.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        for (long c = 1; c <= m_model.Columns(); ++c)
            applyColumn(c);
        syncSelectionToView();
    });
}

long cGrid::AddColumn(const QString& key, const QString& header, long, long, int width, bool visible)
{
    // The two unnamed arguments are not used.
    const long col = m_model.AddColumn(key, header, width, visible);
    applyColumn(col);
    return col;
}

void cGrid::applyColumn(long col)
{
    const cGridModel::Column* c = m_model.column(col);
    // A column added during a batch is not yet known to the view. The reset at EndBatch applies
    // it.
    if (!c || col > m_model.columnCount())
        return;
    const int section = static_cast<int>(col - 1);
    // A negative width keeps whatever width the view gives the column.
    if (c->width >= 0)
        setColumnWidth(section, c->width);
    setColumnHidden(section, !c->visible);
    if (m_lastColumnFills)
        fitLastColumnToView();
}

void cGrid::LastColumnFillsView(bool on)
{
    m_lastColumnFills = on;
    // While the last column fills the view there is never anything to scroll to sideways.
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (on)
        fitLastColumnToView();
    else
        for (long c = 1; c <= m_model.Columns(); ++c)
            applyColumn(c);
}

void cGrid::fitLastColumnToView()
{
    // Before the grid is first shown its view has no size yet: the designed width stands.
    const int last = m_model.columnCount() - 1;
    if (!m_lastColumnFills || last < 0 || !isVisible())
        return;
    int others = 0;
    for (int section = 0; section < last; ++section)
        if (!isColumnHidden(section))
            others += columnWidth(section);
    // The last column takes what the visible columns before it leave, and never less than the
    // header's smallest section. A viewport of 500 with visible columns of 120 and 180 gives it
    // 200.
    const int room = std::max(viewport()->width() - others, horizontalHeader()->minimumSectionSize());
    if (columnWidth(last) != room)
        setColumnWidth(last, room);
    // Content can no longer be wider than the view, so any sideways offset left over is undone.
    horizontalScrollBar()->setValue(0);
}

bool cGrid::viewportEvent(QEvent* event)
{
    const bool handled = QTableView::viewportEvent(event);
    // The view narrows when the vertical scroll bar appears, not only when the grid is resized.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        fitLastColumnToView();
    return handled;
}

bool cGrid::SetCell(long row, long col, const std::optional<QVariant>& value, long, std::optional<long> icon)
{
    // Refuses the same cells the model's cellForWrite would, before anything is written.
    if (col < 1 || col > Columns() || row < 1 || row > Rows() + 1)
        return false;
    bool ok = true;
    if (value)
        ok = m_model.SetValue(row, col, *value);
    else if (row == Rows() + 1)
        ok = m_model.SetValue(row, col, QVariant());  // appends the row with an empty cell
    // The icon is set only when the value part succeeded.
    if (ok && icon)
        ok = m_model.SetIcon(row, col, *icon);
    return ok;
}

void cGrid::CurrentRow(long row)
{
    // A row out of range leaves the current row as it was.
    if (row < 1 || row > Rows())
        return;
    const bool changed = row != m_currentRow;
    m_currentRow = row;
    // Synced even when unchanged, so the view follows a selection the user changed since.
    syncSelectionToView();
    if (changed)
        emit SelChange();
}

void cGrid::CurrentColumn(long col)
{
    // Only stored; the next sync of the selection or click of the mouse uses it.
    if (col >= 1 && col <= Columns())
        m_currentColumn = col;
}

bool cGrid::RowSelected(long row) const
{
    // Counts the view's rows, so a row appended during a batch is never selected.
    if (row < 1 || row > m_model.rowCount())
        return false;
    return selectionModel()->isRowSelected(static_cast<int>(row - 1), {});
}

void cGrid::syncSelectionToView()
{
    // Nothing to select when there is no current row, it is past the view's rows, or there are no
    // columns.
    if (m_currentRow < 1 || m_currentRow > m_model.rowCount() || m_model.columnCount() == 0)
        return;
    // Guards onViewCurrentChanged: a current row set from code raises SelChange once, from
    // CurrentRow, not a second time from the view.
    m_syncing = true;
    // Falls back to the first column when the current column is unset or out of the view.
    const int col = m_currentColumn >= 1 && m_currentColumn <= m_model.columnCount() ? static_cast<int>(m_currentColumn - 1) : 0;
    const QModelIndex index = m_model.index(static_cast<int>(m_currentRow - 1), col);
    // Replaces any multiple selection with the current row alone.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // While painting is off the view is not scrolled; Redraw(true) scrolls once it is on again.
    if (m_redraw)
        scrollTo(index);
    m_syncing = false;
}

void cGrid::onViewCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    // Ignores the change syncSelectionToView makes itself, and a current index cleared by the
    // view.
    if (m_syncing || !current.isValid())
        return;
    const long row = current.row() + 1;
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit SelChange();
}

void cGrid::RemoveRow(long row)
{
    if (!m_model.RemoveRow(row))
        return;
    const long before = m_currentRow;
    // The current row keeps pointing at the same row. Removing row 2 while row 5 is current makes
    // it row 4.
    if (row < m_currentRow)
        --m_currentRow;
    // Removing the current row leaves the same number, now on the next row, unless it was the
    // last. Current 5 of 5, removing 5, makes it 4. With no rows left it becomes 0.
    if (m_currentRow > Rows())
        m_currentRow = Rows();
    syncSelectionToView();
    // SelChange comes only when the number changed; removing the current row 3 of 6 raises none.
    if (before != m_currentRow)
        emit SelChange();
}

void cGrid::Clear()
{
    const long before = m_currentRow;
    m_model.Clear();
    m_currentRow = 0;
    // No selection sync is needed: there are no rows to select.
    if (before != 0)
        emit SelChange();
}

void cGrid::Redraw(bool on)
{
    // A repeated call does nothing, so BeginBatch and EndBatch stay paired, one batch while
    // painting is off.
    if (on == m_redraw)
        return;
    if (on) {
        m_redraw = true;
        m_frozen = QPixmap();
        // Ends the batch: a reset when rows or columns changed, else one refresh of every cell.
        m_model.EndBatch();
        // A batch that kept the rows keeps the user's selection; only a current row set while
        // painting was off (or a view that was reset) needs the view to follow.
        const QModelIndex shown = selectionModel()->currentIndex();
        if (!shown.isValid() || shown.row() + 1 != m_currentRow)
            syncSelectionToView();
        else
            scrollTo(shown);
        viewport()->update();
    } else {
        // Suspending paint events alone would leave the area to whatever the window system
        // has there (black on most); the last picture stays up instead, taken while the rows
        // are still those it shows.
        if (isVisible())
            m_frozen = viewport()->grab();
        m_redraw = false;
        // Model changes made from here until Redraw(true) reach the view at once, when painting
        // resumes.
        m_model.BeginBatch();
    }
}

void cGrid::paintEvent(QPaintEvent* event)
{
    // While painting is off, the background is drawn under the kept picture, so any area the
    // picture does not cover is plain.
    if (m_redraw) {
        QTableView::paintEvent(event);
        return;
    }
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().brush(QPalette::Base));
    if (!m_frozen.isNull())
        p.drawPixmap(0, 0, m_frozen);
}

void cGrid::FitColumnToText(long col, const QString& text, bool bold)
{
    if (col < 1 || col > Columns())
        return;
    // The width is measured as the style would lay out an item holding this text, in the default
    // font or its bold form.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.font = m_model.DefaultFont();
    option.font.setBold(bold);
    option.fontMetrics = QFontMetrics(option.font);
    int width = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
    if (showGrid())
        width += 1;  // the cell line takes a pixel of the column
    const int section = static_cast<int>(col - 1);
    const cGridModel::Column* c = m_model.column(col);
    // Columns only ever widen here: the text's width must beat both the view's width and the
    // stored one.
    if (width > std::max(columnWidth(section), c->width)) {
        m_model.SetColumnWidth(col, width);
        applyColumn(col);
    }
}

void cGrid::RowHeight(int height)
{
    // A height of 0 or less is ignored.
    if (height <= 0)
        return;
    m_rowHeight = height;
    // The header's smallest section size is lowered to the height when needed, else a low height
    // would not take effect.
    verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

void cGrid::ImageList(const cImageList* images)
{
    m_model.SetImageList(images);
    // Cells are as tall and wide as the list's images. Taking the list away keeps the icon size it
    // had.
    if (images)
        setIconSize(images->ImageSize());
}

void cGrid::BackColor(const QColor& color)
{
    // Kept so that taking away a back picture returns to this colour.
    m_backColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void cGrid::BackPicture(const QPixmap& picture)
{
    QPalette p = palette();
    if (picture.isNull())
        p.setBrush(QPalette::Base, m_backColor.isValid() ? m_backColor : QGuiApplication::palette().color(QPalette::Base));
    else
        p.setBrush(QPalette::Base, QBrush(picture));
    setPalette(p);
}

void cGrid::HotTrack(bool on)
{
    m_hotTrack = on;
    // Mouse tracking is needed for mouseMoveEvent to arrive without a button held.
    setMouseTracking(on);
    m_model.SetHotTrack(on);
}

void cGrid::FullRowSelect(bool on)
{
    // On: a click selects the whole row. Off: a click selects the single cell.
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void cGrid::MultiSelect(bool on)
{
    // On: Ctrl and Shift clicks extend the selection. Off: one item at a time.
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void cGrid::HeaderVisible(bool on) { horizontalHeader()->setVisible(on); }

void cGrid::Editable(bool) { setEditTriggers(QAbstractItemView::NoEditTriggers); }

void cGrid::ColumnReorder(bool on) { horizontalHeader()->setSectionsMovable(on); }

void cGrid::ForeColor(const QColor& color) { m_model.SetForeColor(color); }

void cGrid::keyPressEvent(QKeyEvent* event)
{
    // The view would copy the painted text, which a long cell has cut short: the clipboard gets
    // the cell's whole text.
    if (event->matches(QKeySequence::Copy)) {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            QGuiApplication::clipboard()->setText(readableText(m_model.Text(current.row() + 1, current.column() + 1)));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void cGrid::mousePressEvent(QMouseEvent* event)
{
    // The column is stored before the base class moves the current index, so any
    // syncSelectionToView that follows keeps the clicked column.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        m_currentColumn = index.column() + 1;
    QTableView::mousePressEvent(event);
}

void cGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QPointF p = event->position();
    // Raised after the base class has handled the release. The position is in twips, from the
    // view's pixels.
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), PixelsToTwips(qRound(p.x())),
                 PixelsToTwips(qRound(p.y())));
}

void cGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a left double click on a cell raises DblClick, with row and column counted from 1.
    if (index.isValid() && event->button() == Qt::LeftButton)
        emit DblClick(index.row() + 1, index.column() + 1);
}

void cGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_hotTrack) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // Off every row, the highlight goes.
        m_model.SetHotRow(index.isValid() ? index.row() + 1 : 0);
    }
    QTableView::mouseMoveEvent(event);
}

void cGrid::leaveEvent(QEvent* event)
{
    // The mouse left the grid, so no row stays highlighted.
    m_model.SetHotRow(0);
    QTableView::leaveEvent(event);
}

void cGrid::dragEnterEvent(QDragEnterEvent* event)
{
    // Only data holding at least one local file is accepted.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void cGrid::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked again while moving, instead of leaving the base class to judge the drop by the
    // model.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void cGrid::dropEvent(QDropEvent* event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    // The base class is not called, so the model never receives the drop; the files go out through
    // the signal only.
    event->acceptProposedAction();
    const QPointF p = event->position();
    // Reports the drop as a left button with the keyboard modifiers held, at a position in twips.
    emit OLEDragDrop(files, 1, buttonCode(Qt::LeftButton), shiftCode(event->modifiers()), PixelsToTwips(qRound(p.x())),
                     PixelsToTwips(qRound(p.y())));
}
