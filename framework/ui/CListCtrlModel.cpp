/*
 * Table model behind CListCtrl, holding columns and lines in plain vectors: each line is a row,
 * and there are no children. Column and line insertions and removals are announced at once through
 * the begin/end notifications, and each of them first flushes any pending cell change. SetCell
 * only marks the model dirty and starts a zero-delay timer, so many cell edits in one turn of the
 * event loop end in a single dataChanged over the whole table. Cells beyond the last column are
 * stored but never returned by data().
 */
#include "CListCtrlModel.h"

#include "AfxWin.h"

#include <QTimer>

CListCtrlModel::CListCtrlModel() = default;
CListCtrlModel::~CListCtrlModel() = default;

int CListCtrlModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children, which keeps the model a flat list.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int CListCtrlModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

static Qt::Alignment AlignmentOf(int nFormat)
{
    // Any format other than right or center is left-aligned; every cell is centered vertically.
    switch (nFormat & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant CListCtrlModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        const Line& line = m_lines[static_cast<size_t>(index.row())];
        const size_t col = static_cast<size_t>(index.column());
        // A line may hold fewer cells than there are columns; a missing cell shows as empty.
        return col < line.cells.size() ? line.cells[col] : QString();
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(m_columns[static_cast<size_t>(index.column())].nFormat));
    return {};
}

QVariant CListCtrlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column& column = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(column.nFormat));
    return {};
}

Qt::ItemFlags CListCtrlModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CListCtrlModel::InsertColumn(int nCol, Column column)
{
    // The pending dataChanged is sent while row and column indexes still mean what they meant when
    // the cells were edited; after the insert they would point elsewhere.
    Flush();
    beginInsertColumns(QModelIndex(), nCol, nCol);
    m_columns.insert(m_columns.begin() + nCol, std::move(column));
    endInsertColumns();
}

void CListCtrlModel::RemoveColumn(int nCol)
{
    Flush();
    beginRemoveColumns(QModelIndex(), nCol, nCol);
    m_columns.erase(m_columns.begin() + nCol);
    // Sub-items follow their columns.
    for (Line& line : m_lines) {
        // Lines with no cell at nCol are left as they are.
        if (static_cast<size_t>(nCol) < line.cells.size())
            line.cells.erase(line.cells.begin() + nCol);
        if (static_cast<size_t>(nCol) < line.bytes.size())
            line.bytes.erase(line.bytes.begin() + nCol);
    }
    endRemoveColumns();
}

void CListCtrlModel::InsertLine(int nItem, Line line)
{
    Flush();
    beginInsertRows(QModelIndex(), nItem, nItem);
    m_lines.insert(m_lines.begin() + nItem, std::move(line));
    endInsertRows();
}

void CListCtrlModel::RemoveLine(int nItem)
{
    Flush();
    beginRemoveRows(QModelIndex(), nItem, nItem);
    m_lines.erase(m_lines.begin() + nItem);
    endRemoveRows();
}

void CListCtrlModel::RemoveAllLines()
{
    // A flush timer that is still pending then finds nothing dirty and emits nothing.
    m_bDirty = false; // nothing left to announce
    if (m_lines.empty())
        return;
    // Removing rows (not a reset) keeps the columns and their widths.
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_lines.size()) - 1);
    m_lines.clear();
    endRemoveRows();
}

void CListCtrlModel::SetCell(int nItem, int nSubItem, const QString& text, std::string bytes)
{
    Line& line = m_lines[static_cast<size_t>(nItem)];
    const auto index = static_cast<size_t>(nSubItem);
    // Missing cells are padded with empty strings: setting sub-item 3 on a line with 1 cell gives
    // 4 cells, with cells 1 and 2 empty.
    if (line.cells.size() <= index)
        line.cells.resize(index + 1);
    line.cells[index] = text;
    // The bytes vector grows only for non-empty bytes, but an existing slot is always overwritten,
    // so old raw bytes cannot hide newer UTF-8 text.
    if (!bytes.empty() || index < line.bytes.size()) {
        if (line.bytes.size() <= index)
            line.bytes.resize(index + 1);
        line.bytes[index] = std::move(bytes);
    }
    // A sub-item beyond the last column is not shown, so nothing needs repainting.
    if (nSubItem < columnCount())
        ScheduleFlush();
}

void CListCtrlModel::SetLineData(int nItem, long long data)
{
    // Line data is never shown, so no change is announced.
    m_lines[static_cast<size_t>(nItem)].data = data;
}

void CListCtrlModel::ScheduleFlush()
{
    m_bDirty = true;
    if (m_bFlushScheduled)
        return;
    m_bFlushScheduled = true;
    // Because the model is the timer's context object, the call is dropped if the model is
    // destroyed before the timer fires.
    QTimer::singleShot(0, this, [this] {
        m_bFlushScheduled = false;
        Flush();
    });
}

void CListCtrlModel::Flush()
{
    if (!m_bDirty)
        return;
    m_bDirty = false;
    // One signal covers every cell for the display role: 1000 SetCell calls in one turn of the
    // event loop give a single repaint.
    if (!m_lines.empty() && !m_columns.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), { Qt::DisplayRole });
}
