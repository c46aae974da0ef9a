/*
 * Wraps a CListCtrlModel, which holds the columns and lines, and shows it in a QTreeView that is
 * either built here or handed over by a list view. Text from callers passes through ShownText
 * before it reaches the model. When the text is not UTF-8, its original bytes are kept so that
 * GetItemText can return them unchanged. After each style change, ApplyStyle turns the style bits
 * into header, column visibility, selection mode and delegate settings. When the control is
 * attached to a view, style changes are mirrored both ways, and m_bInSync stops the echo.
 * Selection and focus exist only in the tree's selection model, so the state calls return FALSE or
 * 0 until a tree exists.
 */
#include "CListCtrl.h"

#include "CListCtrlModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstring>

namespace {

// A cell's text for the screen, and its bytes where the text alone would
// not give them back: UTF-8 shows as such; other bytes (a page written
// on a system with a Latin-1 code page) show read as Latin-1.
QString ShownText(const char* psz, std::string* pBytes)
{
    // A null text gives an empty string and leaves *pBytes untouched.
    if (psz == nullptr)
        return QString();
    // fromUtf8 turns invalid sequences into U+FFFD, but valid UTF-8 can also encode U+FFFD itself,
    // so a replacement character alone does not prove bad input.
    QString text = QString::fromUtf8(psz);
    if (!text.contains(QChar::ReplacementCharacter))
        return text;
    // A strict stateless decode tells the two cases apart: hasError is set only when the bytes
    // really are not UTF-8.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString checked = strict(QByteArrayView(psz));
    if (!strict.hasError())
        return checked;
    *pBytes = psz;
    return QString::fromLatin1(psz);
}

// Draws the selection only while the list has the focus, unless the style
// asks for it always (LVS_SHOWSELALWAYS), and repaints when the focus
// comes or goes.
class SelectionDelegate : public QStyledItemDelegate {
public:
    explicit SelectionDelegate(QAbstractItemView* pView) : QStyledItemDelegate(pView), m_pView(pView)
    {
        // The delegate watches the view itself, because a focus change has to trigger a repaint.
        pView->installEventFilter(this);
    }

    void SetShowAlways(bool bShowAlways)
    {
        if (m_bShowAlways == bShowAlways)
            return;
        m_bShowAlways = bShowAlways;
        // initStyleOption reads this flag only at paint time, so the viewport is repainted to show
        // the new setting.
        m_pView->viewport()->update();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the painted state is cleared; the selection model is left as it is, so GetItemState
        // still reports the rows as selected.
        if (!m_bShowAlways && !m_pView->hasFocus())
            option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // The view is watched for its focus only; the base class would take
        // it for an editor and try to commit it.
        if (pWatched != m_pView)
            return QStyledItemDelegate::eventFilter(pWatched, pEvent);
        // With show-always set, the painting does not depend on focus, so no repaint is needed.
        if (!m_bShowAlways && (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::FocusOut))
            m_pView->viewport()->update();
        // Returning false lets the view handle its focus events as usual.
        return false;
    }

private:
    QAbstractItemView* m_pView;
    bool m_bShowAlways = false;
};

} // namespace

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

CListCtrl::CListCtrl() : m_pModel(std::make_unique<CListCtrlModel>()) {}

// m_pTree is a QPointer, so a tree already deleted with its parent reads as null here and is
// skipped.
CListCtrl::~CListCtrl()
{
    // The tree must not keep using the model that goes with this object.
    if (QTreeView* tree = m_pTree.data())
        tree->setModel(nullptr);
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Builds a flat, row-selecting, non-editable, unsorted tree on this control's model; CreateWidget
// and list views both use it.
QTreeView* CListCtrl::CreateTreeWidget(QWidget* pParent)
{
    auto* tree = new QTreeView(pParent);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSortingEnabled(false);
    // With no stretched last section, column widths stay as InsertColumn and SetColumnWidth set
    // them.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    tree->setModel(m_pModel.get());
    // ApplyStyle finds this delegate through dynamic_cast; with any other delegate,
    // LVS_SHOWSELALWAYS has no effect.
    tree->setItemDelegate(new SelectionDelegate(tree));
    return tree;
}

QWidget* CListCtrl::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    QTreeView* tree = CreateTreeWidget(pParent);
    // m_pTree must be set before ApplyStyle, which does nothing without a tree.
    m_pTree = tree;
    ApplyStyle();
    return tree;
}

void CListCtrl::AttachToView(CWnd* pView, QTreeView* pTree, DWORD dwStyle)
{
    m_pTwin = pView;
    m_pTree = pTree;
    SetAliasWidget(pTree);
    // m_bInSync is held around the style change so that OnStyleChanged does not push the view's
    // own style back to it.
    m_bInSync = true;
    SetWindowLong(GWL_STYLE, static_cast<LONG>(dwStyle));
    m_bInSync = false;
    ApplyStyle();
}

void CListCtrl::ViewStyleChanged(DWORD dwNewStyle)
{
    // When m_bInSync is set, the change started in OnStyleChanged of this object, so it is not
    // applied a second time.
    if (m_bInSync)
        return;
    m_bInSync = true;
    SetWindowLong(GWL_STYLE, static_cast<LONG>(dwNewStyle));
    m_bInSync = false;
}

void CListCtrl::OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle)
{
    CWnd::OnStyleChanged(dwOldStyle, dwNewStyle);
    ApplyStyle();
    // The style is passed on to the view only when it did not come from the view.
    if (m_pTwin != nullptr && !m_bInSync) {
        m_bInSync = true;
        m_pTwin->SetWindowLong(GWL_STYLE, static_cast<LONG>(dwNewStyle));
        m_bInSync = false;
    }
}

void CListCtrl::ApplyStyle()
{
    QTreeView* tree = m_pTree.data();
    if (tree == nullptr)
        return;
    const DWORD style = GetStyle();
    // Example: with LVS_ICON, report is false, so the header is hidden and every column from 1 on
    // is hidden.
    const bool report = (style & LVS_TYPEMASK) == LVS_REPORT;
    tree->setHeaderHidden(!report || (style & LVS_NOCOLUMNHEADER) != 0);
    // Header sections are clickable only in report view and only without LVS_NOSORTHEADER.
    tree->header()->setSectionsClickable(report && (style & LVS_NOSORTHEADER) == 0);
    // The other view types show the labels only.
    for (int col = 1; col < GetColumnCount(); ++col) {
        // Only columns whose hidden state is wrong are changed: in report view a hidden column
        // (isColumnHidden true equals report true) is shown again.
        if (tree->isColumnHidden(col) == report)
            tree->setColumnHidden(col, !report);
    }
    if (auto* delegate = dynamic_cast<SelectionDelegate*>(tree->itemDelegate()))
        delegate->SetShowAlways((style & LVS_SHOWSELALWAYS) != 0);
    // LVS_SINGLESEL allows one row at a time; otherwise the view uses ExtendedSelection, which
    // allows several.
    const auto mode = (style & LVS_SINGLESEL) != 0 ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection;
    if (tree->selectionMode() != mode)
        tree->setSelectionMode(mode);
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int)
{
    if (nCol < 0)
        return -1;
    const int count = GetColumnCount();
    // A position past the end appends: with 2 columns, nCol 7 becomes 2.
    if (nCol > count)
        nCol = count;
    CListCtrlModel::Column column;
    std::string headingBytes; // headings are only shown
    column.heading = ShownText(lpszColumnHeading, &headingBytes);
    column.nFormat = nFormat;
    column.nWidth = nWidth;
    m_pModel->InsertColumn(nCol, std::move(column));
    if (QTreeView* tree = m_pTree.data()) {
        // The default width of -1 leaves the header's default section size.
        if (nWidth >= 0)
            tree->header()->resizeSection(nCol, nWidth);
        // ApplyStyle hides the new column again when the view is not in report mode.
        ApplyStyle();
    }
    return nCol;
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return FALSE;
    m_pModel->RemoveColumn(nCol);
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    return m_pModel->columnCount();
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return 0;
    if (QTreeView* tree = m_pTree.data())
        return tree->header()->sectionSize(nCol);
    // Without a tree, this is the width given at insertion, which may be -1.
    return m_pModel->Columns()[static_cast<size_t>(nCol)].nWidth;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    if (nCol < 0 || nCol >= GetColumnCount() || cx < 0)
        return FALSE;
    // Only the header's section size changes; the width stored in the model at insertion stays as
    // it was.
    if (QTreeView* tree = m_pTree.data())
        tree->header()->resizeSection(nCol, cx);
    return TRUE;
}

CString CListCtrl::GetColumnHeading(int nCol) const
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return CString();
    return AfxFromQString(m_pModel->Columns()[static_cast<size_t>(nCol)].heading);
}

int CListCtrl::GetColumnFormat(int nCol) const
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return 0;
    return m_pModel->Columns()[static_cast<size_t>(nCol)].nFormat;
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int, LPARAM lParam)
{
    if (nItem < 0)
        return -1;
    const int count = GetItemCount();
    if (nItem > count)
        nItem = count;
    CListCtrlModel::Line line;
    if ((nMask & LVIF_TEXT) != 0) {
        std::string bytes;
        line.cells.push_back(ShownText(lpszItem, &bytes));
        // line.bytes gets an entry only when the text was not UTF-8; otherwise it stays empty.
        if (!bytes.empty())
            line.bytes.push_back(std::move(bytes));
    }
    if ((nMask & LVIF_PARAM) != 0)
        line.data = lParam;
    // The line must exist in the model before SetItemState can select or focus it; SetItemState's
    // result is ignored, so the state is silently dropped while there is no tree.
    m_pModel->InsertLine(nItem, std::move(line));
    if ((nMask & LVIF_STATE) != 0)
        SetItemState(nItem, nState, nStateMask);
    return nItem;
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return FALSE;
    m_pModel->RemoveLine(nItem);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    m_pModel->RemoveAllLines();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return m_pModel->rowCount();
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int, UINT nState, UINT nStateMask,
                        LPARAM lParam)
{
    // nSubItem has no upper bound: a sub-item beyond the last column is stored by the model but
    // not shown.
    if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0)
        return FALSE;
    if ((nMask & LVIF_TEXT) != 0) {
        std::string bytes;
        const QString text = ShownText(lpszItem, &bytes);
        m_pModel->SetCell(nItem, nSubItem, text, std::move(bytes));
    }
    // Item data and state belong to the whole line, so they are taken only with sub-item 0.
    if ((nMask & LVIF_PARAM) != 0 && nSubItem == 0)
        m_pModel->SetLineData(nItem, lParam);
    if ((nMask & LVIF_STATE) != 0 && nSubItem == 0)
        SetItemState(nItem, nState, nStateMask);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    return SetItem(nItem, nSubItem, LVIF_TEXT, lpszText, 0, 0, 0, 0);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0)
        return CString();
    const CListCtrlModel::Line& line = m_pModel->Lines()[static_cast<size_t>(nItem)];
    const auto index = static_cast<size_t>(nSubItem);
    // The raw bytes come first, so text that was not UTF-8 comes back exactly as it was given; an
    // empty bytes entry means the cell was valid UTF-8.
    if (index < line.bytes.size() && !line.bytes[index].empty())
        return CString(line.bytes[index]);
    if (index >= line.cells.size())
        return CString();
    return AfxFromQString(line.cells[index]);
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const
{
    if (lpszText == nullptr || nLen <= 0)
        return 0;
    const CString text = GetItemText(nItem, nSubItem);
    // At most nLen - 1 bytes are copied and the result is always NUL-terminated; for example,
    // "abcdef" with nLen 4 gives "abc" and returns 3.
    const int n = std::min(text.GetLength(), nLen - 1);
    std::memcpy(lpszText, text.GetString(), static_cast<size_t>(n));
    lpszText[n] = '\0';
    return n;
}

LPARAM CListCtrl::GetItemData(int nItem) const
{
    // An index out of range returns 0, which looks the same as data set to 0.
    if (nItem < 0 || nItem >= GetItemCount())
        return 0;
    return static_cast<LPARAM>(m_pModel->Lines()[static_cast<size_t>(nItem)].data);
}

BOOL CListCtrl::SetItemData(int nItem, LPARAM dwData)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return FALSE;
    m_pModel->SetLineData(nItem, dwData);
    return TRUE;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    QTreeView* tree = m_pTree.data();
    // nItem -1 stands for every line. A column is required because the selection is made through
    // index(item, 0).
    if (tree == nullptr || nItem < -1 || nItem >= GetItemCount() || GetColumnCount() == 0)
        return FALSE;
    QItemSelectionModel* selection = tree->selectionModel();
    auto apply = [&](int item) {
        const QModelIndex index = m_pModel->index(item, 0);
        if ((nMask & LVIS_SELECTED) != 0) {
            // Rows widens the change to the whole row, which is what GetSelectedCount counts.
            selection->select(
                index, ((nState & LVIS_SELECTED) != 0 ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                           | QItemSelectionModel::Rows);
        }
        // Focus can only be set here: clearing LVIS_FOCUSED does nothing, and NoUpdate moves the
        // current row without touching the selection.
        if ((nMask & LVIS_FOCUSED) != 0 && (nState & LVIS_FOCUSED) != 0)
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    };
    if (nItem == -1) { // every line
        for (int item = 0; item < GetItemCount(); ++item)
            apply(item);
    } else {
        apply(nItem);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    QTreeView* tree = m_pTree.data();
    if (tree == nullptr || nItem < 0 || nItem >= GetItemCount() || GetColumnCount() == 0)
        return 0;
    // Only the bits asked for in nMask can be set in the result.
    UINT state = 0;
    if ((nMask & LVIS_SELECTED) != 0 && tree->selectionModel()->isRowSelected(nItem, QModelIndex()))
        state |= LVIS_SELECTED;
    if ((nMask & LVIS_FOCUSED) != 0 && tree->selectionModel()->currentIndex().row() == nItem)
        state |= LVIS_FOCUSED;
    return state;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    const int count = GetItemCount();
    // The search starts after nItem, and -1 or any lower value starts at 0. Example: with nItem 2
    // and rows 1 and 4 selected, LVNI_SELECTED returns 4.
    for (int item = std::max(nItem + 1, 0); item < count; ++item) {
        // Without LVNI_SELECTED or LVNI_FOCUSED (LVNI_ALL), the next line is returned, whatever
        // its state.
        if ((nFlags & (LVNI_SELECTED | LVNI_FOCUSED)) == 0)
            return item;
        UINT wanted = 0;
        if ((nFlags & LVNI_SELECTED) != 0)
            wanted |= LVIS_SELECTED;
        if ((nFlags & LVNI_FOCUSED) != 0)
            wanted |= LVIS_FOCUSED;
        // When both flags are given, the line must have both states.
        if (GetItemState(item, wanted) == wanted)
            return item;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    QTreeView* tree = m_pTree.data();
    if (tree == nullptr || tree->selectionModel() == nullptr)
        return 0;
    // selectedRows counts rows in which every column is selected; rows selected through
    // SetItemState are always selected whole.
    return static_cast<UINT>(tree->selectionModel()->selectedRows().size());
}
