#include "QuoteTableScanner.h"

#include <cstring>

namespace {

bool IsWhiteSpace(char ch)
{
    // The same six bytes CString::TrimLeft drops; nothing at or above 0x80.
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

void EndOfText(int* pbMoreRows, int* pbMoreCells)
{
    *pbMoreRows = 0;
    *pbMoreCells = 0;
}

} // namespace

bool QuoteTableScanner::FindTable(const CString& strPage, std::size_t& nStart)
{
    const int nTable = strPage.Find("<TABLE");
    if (nTable < 0)
        return false;
    // Start right after the "<" so that a start tag never closed leaves its
    // own text (TABLE and its attributes) as the first cell.
    nStart = static_cast<std::size_t>(nTable) + 1;
    const int nGt = strPage.Find('>', static_cast<int>(nStart));
    if (nGt >= 0)
        nStart = static_cast<std::size_t>(nGt) + 1;
    return true;
}

// The literal's length is known here, so the test is a few inline
// byte compares rather than a library call per tag.
template <std::size_t N>
bool QuoteTableScanner::StartsWith(const char (&szLiteral)[N]) const
{
    constexpr std::size_t nLen = N - 1;
    return m_text.size() - m_pos >= nLen && std::memcmp(m_text.data() + m_pos, szLiteral, nLen) == 0;
}

void QuoteTableScanner::SkipWhiteSpace()
{
    while (!AtEnd() && IsWhiteSpace(Peek()))
        ++m_pos;
}

// Moves past the first ">" at or after the position. A tag that is never
// closed, as in a reply cut off inside a tag, runs to the end of the
// text: skipping it ends the scan exactly like the end of the text would,
// instead of standing still on the same "<" for ever.
void QuoteTableScanner::SkipTag()
{
    while (!AtEnd() && Peek() != '>')
        ++m_pos;
    if (!AtEnd())
        ++m_pos;
}

CString QuoteTableScanner::NextCell(int* pbMoreRows, int* pbMoreCells)
{
    CString strCell;

    // Before a cell's text is found every tag is skipped, end tags
    // included: an empty cell does not end its row or the table.
    for (;;) {
        SkipWhiteSpace();
        if (AtEnd()) {
            EndOfText(pbMoreRows, pbMoreCells);
            break;
        }
        if (Peek() == '<') {
            SkipTag();
            continue;
        }
        // Cell texts and tags are a few bytes long: a plain loop beats
        // a library search that has to be set up for each of them.
        const std::size_t nBegin = m_pos;
        while (!AtEnd() && Peek() != '<')
            ++m_pos;
        strCell = CString(m_text.data() + nBegin, static_cast<int>(m_pos - nBegin));
        break;
    }

    // The end tags that close the cell; a start tag is left for the
    // next call.
    for (;;) {
        SkipWhiteSpace();
        if (AtEnd()) {
            EndOfText(pbMoreRows, pbMoreCells);
            break;
        }
        if (Peek() != '<')
            break;
        if (StartsWith("</TR")) {
            SkipTag();
            *pbMoreCells = 0;
            continue; // the end of the table may follow in this call
        }
        if (StartsWith("</TABLE")) {
            SkipTag();
            *pbMoreRows = 0;
            *pbMoreCells = 0;
            break;
        }
        if (StartsWith("</")) {
            SkipTag();
            continue;
        }
        break;
    }
    return strCell;
}
