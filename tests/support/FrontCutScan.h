#pragma once
// The quote table scan read literally: every step takes its bytes off the
// front of the text with Mid, TrimLeft and one-character appends, so each
// tag and each cell byte copies the rest of the reply. Slow on purpose: it
// is the yardstick the real scanner is checked against by the tests and the
// fuzzer, and measured against by the benchmark. A tag that is never closed
// ends the scan like the end of the text, as the real parser does.

#include "CString.h"

#include <string>
#include <vector>

class CRowList;

class FrontCutScan {
public:
    using Row = std::vector<std::string>;
    using Table = std::vector<Row>;

    // Same contract as CTarvexDoc::ParsePage: rebuilds rowList from
    // strPage and leaves strPage empty.
    static void ParsePage(CString& strPage, CRowList& rowList);
    // The Row table of a reply, as plain strings.
    static Table Parse(const std::string& reply);
    // One call of the cell scanner on strPage, which it cuts from the front.
    static CString GetNextCell(CString& strPage, int* pbMoreRows, int* pbMoreCells);

    // A Row table as plain strings, so that tables compare and print.
    static Table TableOf(const CRowList& rowList);

private:
    // Cuts the text after its first ">"; false (and the text emptied) when
    // there is none.
    static bool SkipTag(CString& strPage);
};
