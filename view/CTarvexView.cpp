/*
 * Shows a document's rows in a report-style list and lets the user delete the selected symbols.
 * OnUpdate rebuilds the whole control from m_rowList, using its first entry as column headings and
 * the rest as rows. OnEditDelete removes each selected row's first-cell text from m_tickerList,
 * marks the document modified and calls UpdateQuotes. The delete command is enabled only while at
 * least one row is selected.
 */
#include "CTarvexView.h"

#include "CCmdUI.h"
#include "CTarvexDoc.h"
#include "TarvexIds.h"

IMPLEMENT_DYNCREATE(CTarvexView, CListView)

BEGIN_MESSAGE_MAP(CTarvexView, CListView)
    ON_COMMAND(ID_EDIT_DELETE, CTarvexView::OnEditDelete)
    ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, CTarvexView::OnUpdateEditDelete)
END_MESSAGE_MAP()

CTarvexView::CTarvexView() = default;

CTarvexView::~CTarvexView() = default;

CTarvexDoc* CTarvexView::GetDocument() const
{
    return static_cast<CTarvexDoc*>(CListView::GetDocument());
}

BOOL CTarvexView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CListView::PreCreateWindow(cs);
}

void CTarvexView::OnDraw(CDC*)
{
    GetDocument();
}

void CTarvexView::OnUpdate(CView*, LPARAM, CObject*)
{
    CTarvexDoc* pDoc = GetDocument();
    CListCtrl& list = GetListCtrl();

    // Report mode is set on every update, so the columns show whatever style the control was
    // created with.
    list.SetWindowLong(GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(list.GetWindowLong(GWL_STYLE)) | LVS_REPORT));

    list.DeleteAllItems();
    // DeleteColumn(0) fails once no column is left, which ends the loop.
    while (list.DeleteColumn(0)) {
    }
    // Show the emptied list before it fills again.
    UpdateWindow();

    if (pDoc == nullptr)
        return;
    POSITION pos = pDoc->m_rowList.GetHeadPosition();
    if (pos == nullptr)
        return;

    const CStringList* pHeadings = pDoc->m_rowList.GetNext(pos);
    int nColumn = 0;
    for (POSITION cell = pHeadings->GetHeadPosition(); cell != nullptr; ++nColumn)
        list.InsertColumn(nColumn, pHeadings->GetNext(cell), LVCFMT_RIGHT, kColumnWidth, -1);

    for (int nLine = 0; pos != nullptr; ++nLine) {
        const CStringList* pRow = pDoc->m_rowList.GetNext(pos);
        // The item starts with empty text; SetItem then fills every cell, subitem 0 included, so
        // the first cell becomes the item's label.
        list.InsertItem(nLine, "");
        int nSubItem = 0;
        for (POSITION cell = pRow->GetHeadPosition(); cell != nullptr; ++nSubItem)
            list.SetItem(nLine, nSubItem, LVIF_TEXT, pRow->GetNext(cell), 0, 0, 0, 0);
    }
    // And the filled list at once: at a short update rate the next
    // refresh could otherwise empty it before a deferred paint came.
    UpdateWindow();
}

void CTarvexView::OnEditDelete()
{
    CTarvexDoc* pDoc = GetDocument();
    CListCtrl& list = GetListCtrl();

    int nItem = -1;
    // Starting from -1 finds the first selected item; the list itself is not changed here, so the
    // indices stay valid.
    while ((nItem = list.GetNextItem(nItem, LVNI_SELECTED)) != -1) {
        CString strSymbol = list.GetItemText(nItem, 0);
        // Trimming lets padded cell text match the stored symbol exactly.
        strSymbol.TrimLeft();
        strSymbol.TrimRight();
        POSITION found = pDoc->m_tickerList.Find(strSymbol);
        if (found != nullptr) {
            pDoc->m_tickerList.RemoveAt(found);
            pDoc->SetModifiedFlag(TRUE);
        }
    }
    // The quotes are refreshed even when no symbol was removed.
    pDoc->UpdateQuotes();
}

void CTarvexView::OnUpdateEditDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetListCtrl().GetSelectedCount() != 0);
}
