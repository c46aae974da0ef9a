#pragma once
// The quote table reader: one forward scan over the upper-cased reply that
// knows only where the table starts ("<TABLE"), where a row ends ("</TR")
// and where the table ends ("</TABLE"). Every other tag is skipped and every
// run of text between tags becomes a cell.
//
// The scan walks a position through the text instead of cutting its front
// after every tag, so a full 64000-byte reply costs one pass, not one copy
// of the remainder per tag.

#include "CString.h"

#include <cstddef>
#include <string>

class QuoteTableScanner {
public:
    // Scans text (upper-cased by the caller) from pos; text must outlive
    // the scanner.
    QuoteTableScanner(const std::string& text, std::size_t pos) : m_text(text), m_pos(pos) {}

    // Where the first table's cells begin in the upper-cased strPage: just
    // past the ">" of its start tag, or just past its "<" when the tag is
    // never closed, so that the tag's own text becomes the first cell.
    // False when there is no table.
    static bool FindTable(const CString& strPage, std::size_t& nStart);

    std::size_t Position() const { return m_pos; }

    // The next cell's text. Sets *pbMoreCells to 0 at the end of a row, and
    // both flags to 0 at the end of the table or of the text; never sets
    // either to 1.
    CString NextCell(int* pbMoreRows, int* pbMoreCells);

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }

    template <std::size_t N>
    bool StartsWith(const char (&szLiteral)[N]) const;
    void SkipWhiteSpace();
    void SkipTag();

    const std::string& m_text;
    std::size_t m_pos;
};
