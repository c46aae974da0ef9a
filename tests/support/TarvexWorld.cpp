/*
 * Helpers for tests that drive the whole program. They find the active document and views through
 * the main frame, run the Qt event loop until a condition holds, put rows into a document and read
 * back what its list control shows, and build or take apart quote HTTP traffic. SetRows and Rows
 * go through the document's m_rowList, while Snapshot and Select go through a view's list control.
 * PrintTo lets gtest print a ListSnapshot in failure messages.
 */
#include "TarvexWorld.h"

#include "AfxWin.h"
#include "CListCtrl.h"
#include "CMDIChildWnd.h"
#include "CStatusBar.h"
#include "CStringList.h"
#include "FrontCutScan.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <ostream>

void PrintTo(const ListSnapshot& s, std::ostream* os)
{
    *os << "headings {";
    for (const std::string& h : s.headings)
        *os << '"' << h << "\" ";
    *os << "} lines {";
    for (const Strings& line : s.lines) {
        *os << " [";
        for (const std::string& c : line)
            *os << '"' << c << "\" ";
        *os << "]";
    }
    *os << " }";
}

CString TarvexWorld::ProfileName() const
{
    return "tarvex-test.ini";
}

// Returns early after a fatal failure in the base start, so the check on m_hInternet runs only on
// a started program.
void TarvexWorld::Start(bool bKeepSchedule)
{
    ProgramFixture::Start(bKeepSchedule);
    if (HasFatalFailure())
        return;
    ASSERT_NE(app->m_hInternet, nullptr);
}

CTarvexDoc* TarvexWorld::ActiveDoc() const
{
    // dynamic_cast gives null when there is no active document or it is not a CTarvexDoc.
    return dynamic_cast<CTarvexDoc*>(Frame()->GetActiveDocument());
}

CTarvexView* TarvexWorld::ActiveView() const
{
    CMDIChildWnd* pChild = Frame()->MDIGetActive();
    // Null when no child window is active, or when its view is not a CTarvexView.
    return pChild != nullptr ? dynamic_cast<CTarvexView*>(pChild->GetActiveView()) : nullptr;
}

std::vector<CTarvexView*> TarvexWorld::Views(CTarvexDoc* pDoc) const
{
    std::vector<CTarvexView*> views;
    // GetNextView advances pos to the next view; a view of another class is pushed as null by the
    // dynamic_cast.
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr;)
        views.push_back(dynamic_cast<CTarvexView*>(pDoc->GetNextView(pos)));
    return views;
}

bool TarvexWorld::RunUntil(const std::function<bool()>& pred, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // pred is checked before the first wait, so a condition that already holds returns at once.
    // Each wait runs a nested loop for 20 ms, so the program's timers and posted events are
    // processed between checks.
    while (!pred()) {
        if (Clock::now() >= deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void TarvexWorld::SetRows(CTarvexDoc* pDoc, const Table& rows)
{
    pDoc->m_rowList.DeleteAll();
    for (const Strings& row : rows) {
        // The row is held by unique_ptr until release hands it to m_rowList, so it is not leaked
        // if adding a cell throws.
        auto pRow = std::make_unique<CStringList>(10);
        for (const std::string& cell : row)
            pRow->AddTail(CString(cell));
        pDoc->m_rowList.AddTail(pRow.release());
    }
    // No sending view and hint 0, so every view of the document refreshes from the new table.
    pDoc->UpdateAllViews(nullptr, 0, nullptr);
}

Table TarvexWorld::Rows(const CTarvexDoc* pDoc)
{
    return FrontCutScan::TableOf(pDoc->m_rowList);
}

ListSnapshot TarvexWorld::Snapshot(CTarvexView* pView)
{
    ListSnapshot s;
    CListCtrl& list = pView->GetListCtrl();
    const int nColumns = list.GetColumnCount();
    // The column count is taken once and every line gets exactly that many cells; with no columns
    // each line comes out empty.
    for (int c = 0; c < nColumns; ++c)
        s.headings.push_back(list.GetColumnHeading(c).str());
    for (int n = 0; n < list.GetItemCount(); ++n) {
        Strings line;
        for (int c = 0; c < nColumns; ++c)
            line.push_back(list.GetItemText(n, c).str());
        s.lines.push_back(line);
    }
    return s;
}

void TarvexWorld::Select(CTarvexView* pView, const std::vector<int>& lines)
{
    CListCtrl& list = pView->GetListCtrl();
    // Every line is deselected first, so afterwards only the given lines are selected; the given
    // indexes are not checked against the item count.
    for (int n = 0; n < list.GetItemCount(); ++n)
        list.SetItemState(n, 0, LVIS_SELECTED);
    for (int n : lines)
        list.SetItemState(n, LVIS_SELECTED, LVIS_SELECTED);
}

std::string TarvexWorld::Pane(int nIndex) const
{
    return Frame()->m_wndStatusBar.GetPaneText(nIndex).str();
}

std::string QuotePage(const Table& rows)
{
    // The first row becomes <th> header cells and every later row <td>, e.g. rows
    // {{"Sym","Last"},{"X","1"}} give one header row and one data row.
    std::string html = "<html><head><title>Quotes</title></head><body>\n<table border=1>\n";
    bool first = true;
    for (const Strings& row : rows) {
        html += "<tr>";
        for (const std::string& cell : row)
            html += (first ? "<th>" : "<td>") + cell + (first ? "</th>" : "</td>");
        html += "</tr>\n";
        first = false;
    }
    return html + "</table>\n</body></html>\n";
}

std::string RequestTarget(const std::string& head)
{
    // The target lies between the first and the second space, e.g. "GET /a?b HTTP/1.0" gives
    // "/a?b"; a head with fewer than two spaces gives "".
    const std::size_t sp = head.find(' ');
    const std::size_t sp2 = head.find(' ', sp + 1);
    if (sp == std::string::npos || sp2 == std::string::npos)
        return std::string();
    return head.substr(sp + 1, sp2 - sp - 1);
}

std::string SymbolsOf(const std::string& head)
{
    std::string target = RequestTarget(head);
    const std::string expected = "/cgi-bin/squote.exe?SOURCE=msn&format=fraction&tables=table&TICKER=";
    // A target shorter than the prefix also fails this comparison, and so comes back whole.
    if (target.compare(0, expected.size(), expected) != 0)
        return target;
    return target.substr(expected.size());
}
