#pragma once
// One run of the quote server: the market with its fixed quotes, the HTTP
// engine on the chosen address, until a stop signal. Speaks to the user on
// standard output (the "listening on" line) and standard error.

#include "QuoteMarket.h"
#include "QuoteServerOptions.h"
#include "QuoteService.h"

class QuoteServer {
public:
    explicit QuoteServer(const QuoteServerOptions& options);

    // The process's exit status: 0 after a stop signal or the idle exit, 1
    // when the server cannot start or stops on its own.
    int Run();

private:
    bool LoadFixedQuotes();

    const QuoteServerOptions& m_options;
    QuoteMarket m_market;
    QuoteService m_service;
};
