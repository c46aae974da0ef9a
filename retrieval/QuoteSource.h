#pragma once
// Where the quotes of a refresh come from: the Internet session the
// requests share and the quote server's host. The application object
// provides it; a page finds it through the framework's application pointer,
// so the page knows nothing of the application above it.

#include "CString.h"
#include "WinInet.h"

class QuoteSource {
public:
    // The root handle of every quote request; NULL when it could not be
    // opened, and then every refresh reports that it cannot connect.
    virtual HINTERNET GetInternetSession() = 0;
    // The quote server's host and optional port, as the user set it.
    virtual CString GetQuoteServerHost() = 0;

protected:
    QuoteSource() = default;
    QuoteSource(const QuoteSource&) = default;
    QuoteSource& operator=(const QuoteSource&) = default;
    ~QuoteSource() = default;
};
