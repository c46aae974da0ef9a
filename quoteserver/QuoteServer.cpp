#include "QuoteServer.h"

#include "QuoteHttpServer.h"
#include "QuoteRequestLog.h"
#include "QuoteServerSignals.h"

#include <cstdio>
#include <fstream>
#include <string>

QuoteServer::QuoteServer(const QuoteServerOptions& options)
    : m_options(options), m_market(options.Seed()), m_service(m_market)
{
}

bool QuoteServer::LoadFixedQuotes()
{
    const std::string& path = m_options.QuotesFile();
    if (path.empty())
        return true;
    std::ifstream in(path);
    std::string error;
    if (!in) {
        std::fprintf(stderr, "tarvex-quoteserver: cannot open %s\n", path.c_str());
        return false;
    }
    if (!m_market.LoadFixedQuotes(in, error)) {
        std::fprintf(stderr, "tarvex-quoteserver: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

int QuoteServer::Run()
{
    if (!LoadFixedQuotes())
        return 1;

    QuoteServerSignals signals;
    QuoteRequestLog log(stderr);
    QuoteHttpServer engine(m_service, log);

    const std::string& address = m_options.BindAddress();
    const int port = engine.Bind(address, m_options.Port());
    if (port == 0) {
        std::fprintf(stderr, "tarvex-quoteserver: cannot listen on %s port %d\n", address.c_str(), m_options.Port());
        return 1;
    }
    const bool v6 = address.find(':') != std::string::npos;
    std::printf("listening on %s%s%s:%d\n", v6 ? "[" : "", address.c_str(), v6 ? "]" : "", port);
    std::fflush(stdout);

    signals.Watch([&engine] { engine.Stop(); });
    engine.Run();
    if (!signals.Finish()) {
        std::fprintf(stderr, "tarvex-quoteserver: the server stopped unexpectedly\n");
        return 1;
    }
    std::fprintf(stderr, "tarvex-quoteserver: stopped\n");
    return 0;
}
