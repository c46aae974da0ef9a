#pragma once
// The HTTP side of the quote server: everything that depends on the HTTP
// library is here, so that the library can be swapped without touching the
// rest. Requests go to a QuoteService; each answered one to a QuoteRequestLog.

#include <memory>
#include <string>

namespace httplib {
class Server;
}

class QuoteRequestLog;
class QuoteService;

class QuoteHttpServer {
public:
    QuoteHttpServer(QuoteService& service, QuoteRequestLog& log);
    ~QuoteHttpServer();
    QuoteHttpServer(const QuoteHttpServer&) = delete;
    QuoteHttpServer& operator=(const QuoteHttpServer&) = delete;

    // Binds to address and port (0: a free port). Returns the port bound, or
    // 0 when it cannot listen there, a port in use by another listener
    // included.
    int Bind(const std::string& address, int port);

    // Serves on the bound port until Stop. Worker threads start here, so they
    // inherit the signal mask of the calling thread.
    void Run();

    // Ends Run from another thread. Does nothing until Run's loop has
    // started; callers that may race with the start repeat it.
    void Stop();

private:
    std::unique_ptr<httplib::Server> m_server;
};
