/*
 * Scans the first HTML table in a reply into rows of cell strings. ParsePage uppercases the text
 * and cuts everything through the first "<TABLE" tag. It then calls GetNextCell over and over;
 * each call takes one cell off the front of the text and clears flags that end the current row or
 * the whole scan. Parse and TableOf wrap this for tests, turning the CRowList into plain string
 * vectors.
 */
#include "FrontCutScan.h"

#include "CRowList.h"
#include "CStringList.h"

#include <memory>

bool FrontCutScan::SkipTag(CString& strPage)
{
    // With no '>' the text is emptied, so the caller's next TrimLeft sees the end of input.
    const int nGt = strPage.Find(">");
    if (nGt < 0) {
        strPage.Empty();
        return false;
    }
    strPage = strPage.Mid(nGt + 1);
    return true;
}

CString FrontCutScan::GetNextCell(CString& strPage, int* pbMoreRows, int* pbMoreCells)
{
    CString strCell;
    // Skips whitespace and opening tags, then copies bytes up to the next '<'; for example
    // "<TR><TD>12.5</TD>" yields "12.5", and trailing spaces before the '<' stay in the cell.
    for (;;) {
        strPage.TrimLeft();
        if (strPage.GetLength() == 0) {
            *pbMoreRows = *pbMoreCells = 0;
            break;
        }
        if (strPage.GetAt(0) == '<') {
            if (!SkipTag(strPage)) {
                *pbMoreRows = *pbMoreCells = 0;
                break;
            }
            continue;
        }
        while (strPage.GetLength() > 0 && strPage.GetAt(0) != '<') {
            strCell += strPage.GetAt(0);
            strPage = strPage.Mid(1);
        }
        break;
    }
    // Consumes the closing tags after the cell. "</TR" clears only pbMoreCells and keeps going,
    // "</TABLE" clears both flags, and other "</" tags are skipped. An opening tag or text stops
    // the loop and is left for the next call.
    for (;;) {
        strPage.TrimLeft();
        if (strPage.GetLength() == 0) {
            *pbMoreRows = *pbMoreCells = 0;
            break;
        }
        if (strPage.GetAt(0) != '<')
            break;
        // These literals are uppercase only; they match because ParsePage uppercased the whole
        // page first.
        if (strPage.Left(4).Compare("</TR") == 0) {
            if (!SkipTag(strPage)) {
                *pbMoreRows = *pbMoreCells = 0;
                break;
            }
            *pbMoreCells = 0;
            continue;
        }
        if (strPage.Left(7).Compare("</TABLE") == 0) {
            SkipTag(strPage);
            *pbMoreRows = *pbMoreCells = 0;
            break;
        }
        if (strPage.Left(2).Compare("</") == 0) {
            if (!SkipTag(strPage)) {
                *pbMoreRows = *pbMoreCells = 0;
                break;
            }
            continue;
        }
        break;
    }
    return strCell;
}

void FrontCutScan::ParsePage(CString& strPage, CRowList& rowList)
{
    // Cell text comes back uppercased as well.
    strPage.MakeUpper();
    const int nTable = strPage.Find("<TABLE");
    if (nTable < 0) {
        // Without a table the result is an empty row list and an empty text, the same end state as
        // a full scan.
        rowList.DeleteAll();
        strPage.Empty();
        return;
    }
    // The +1 drops the '<', so the following Find lands on the '>' that closes the table tag.
    strPage = strPage.Mid(nTable + 1);
    strPage = strPage.Mid(strPage.Find(">") + 1);
    rowList.DeleteAll();
    int bMoreRows = 1;
    // Every row holds at least one cell, and that cell is empty when the text runs out before any
    // cell text.
    while (bMoreRows) {
        auto pRow = std::make_unique<CStringList>(10);
        int bMoreCells = 1;
        while (bMoreCells)
            pRow->AddTail(GetNextCell(strPage, &bMoreRows, &bMoreCells));
        // The unique_ptr frees the row if AddTail throws; it is released only after the list holds
        // the pointer.
        rowList.AddTail(pRow.get());
        static_cast<void>(pRow.release()); // the list owns the row now
    }
    strPage.Empty();
}

FrontCutScan::Table FrontCutScan::Parse(const std::string& reply)
{
    CString page(reply);
    CRowList rowList;
    ParsePage(page, rowList);
    return TableOf(rowList);
}

FrontCutScan::Table FrontCutScan::TableOf(const CRowList& rowList)
{
    Table table;
    // GetNext returns the current element and advances pos, so pos turns null after the last row.
    for (POSITION pos = rowList.GetHeadPosition(); pos != nullptr;) {
        const CStringList* pRow = rowList.GetNext(pos);
        Row row;
        for (POSITION cell = pRow->GetHeadPosition(); cell != nullptr;)
            row.push_back(pRow->GetNext(cell).str());
        table.push_back(row);
    }
    return table;
}
