#include "CTarvexDoc.h"

#include "CAddSymbolDlg.h"
#include "CArchive.h"
#include "CFrameWnd.h"
#include "CWinApp.h"
#include "QuotePageFetch.h"
#include "QuoteRequest.h"
#include "QuoteSource.h"
#include "QuoteTableScanner.h"
#include "TarvexIds.h"

#include <memory>

namespace {

// Holds the busy flag for the length of one refresh, and lets it go on
// every way out, an exception included.
class BusyScope {
public:
    explicit BusyScope(BOOL& bBusy) : m_bBusy(bBusy) { m_bBusy = TRUE; }
    ~BusyScope() { m_bBusy = FALSE; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BOOL& m_bBusy;
};

void ReportFailure(const CString& strText)
{
    MessageBeep(MB_ICONEXCLAMATION);
    // Without a main frame (a page refreshed before the window exists, or
    // after it is gone) the beep is all the user gets.
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        pFrame->SetMessageText(strText);
}

} // namespace

IMPLEMENT_DYNCREATE(CTarvexDoc, CDocument)

BEGIN_MESSAGE_MAP(CTarvexDoc, CDocument)
    ON_COMMAND(ID_EDIT_ADD, OnEditAdd)
END_MESSAGE_MAP()

CTarvexDoc::CTarvexDoc() : m_bBusy(FALSE) {}

CTarvexDoc::~CTarvexDoc() = default;

void CTarvexDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_tickerList.Serialize(ar);
        return;
    }
    // A file that breaks off halfway must not leave the symbols read so far
    // behind: the page would look opened with part of its list. Drop what
    // this load appended and let the failure go on to the caller.
    const POSITION lastBefore = m_tickerList.GetTailPosition();
    try {
        m_tickerList.Serialize(ar);
    } catch (...) {
        if (lastBefore == nullptr) {
            m_tickerList.RemoveAll();
        } else {
            while (m_tickerList.GetTailPosition() != lastBefore)
                m_tickerList.RemoveTail();
        }
        throw;
    }
}

BOOL CTarvexDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    return TRUE;
}

void CTarvexDoc::OnEditAdd()
{
    CAddSymbolDlg dlg(AfxGetMainWnd());
    if (dlg.DoModal() != IDOK)
        return;

    // Symbols are kept upper-cased and trimmed: Delete Symbol finds them by
    // comparing with the first cell of a line, which the parser upper-cases.
    dlg.m_strSymbol.MakeUpper();
    dlg.m_strSymbol.TrimLeft();
    dlg.m_strSymbol.TrimRight();
    // An empty symbol would get a line without its symbol cell, whose
    // values stand under the wrong headings and which Delete never finds.
    if (dlg.m_strSymbol.IsEmpty())
        return;
    m_tickerList.AddTail(dlg.m_strSymbol);
    // The page's file no longer holds what the page shows.
    SetModifiedFlag(TRUE);
    UpdateQuotes();
}

// The refresh of one quote page: one request to the quote server for all
// of the page's symbols, one read of the reply, and the parse of its table.
void CTarvexDoc::UpdateQuotes()
{
    if (m_bBusy)
        return;
    BusyScope busy(m_bBusy);

    if (m_tickerList.IsEmpty()) {
        m_rowList.DeleteAll();
        UpdateAllViews(nullptr, 0, nullptr);
        return;
    }

    auto* pSource = dynamic_cast<QuoteSource*>(AfxGetApp());
    const HINTERNET hInternet = pSource != nullptr ? pSource->GetInternetSession() : nullptr;
    const CString strHost = pSource != nullptr ? pSource->GetQuoteServerHost() : CString(QuoteRequest::kDefaultHost);

    CString strError;
    if (!QuotePageFetch::Fetch(hInternet, strHost, m_tickerList, m_strPage, strError)) {
        ReportFailure(strError);
        return;
    }
    ParsePage();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CTarvexDoc::ParsePage()
{
    m_strPage.MakeUpper();

    std::size_t nStart = 0;
    if (!QuoteTableScanner::FindTable(m_strPage, nStart)) {
        m_rowList.DeleteAll();
        m_strPage.Empty();
        return;
    }

    m_rowList.DeleteAll();

    QuoteTableScanner scanner(m_strPage.str(), nStart);
    try {
        int bMoreRows = 1;
        while (bMoreRows) {
            // Held by the unique_ptr until the Row table owns it, so a row
            // under construction is not lost when memory runs out.
            auto pRow = std::make_unique<CStringList>(10);
            int bMoreCells = 1;
            while (bMoreCells)
                pRow->AddTail(scanner.NextCell(&bMoreRows, &bMoreCells));
            m_rowList.AddTail(pRow.get());
            static_cast<void>(pRow.release());
        }
    } catch (...) {
        // Leave the part not yet consumed, as cutting the front would have.
        try {
            m_strPage = m_strPage.Mid(static_cast<int>(scanner.Position()));
        } catch (...) {
        }
        throw;
    }

    m_strPage.Empty();
}

// Kept for callers that take cells off the front of a text one at a time;
// the same scanner as ParsePage, so the two cannot read a table apart.
CString CTarvexDoc::GetNextCell(CString& strPage, int* pbMoreRows, int* pbMoreCells)
{
    QuoteTableScanner scanner(strPage.str(), 0);
    CString strCell = scanner.NextCell(pbMoreRows, pbMoreCells);
    strPage = strPage.Mid(static_cast<int>(scanner.Position()));
    return strCell;
}
