#pragma once
// The HTTP side of the quote server: everything that depends on the HTTP
// library is here, so that the library can be swapped without touching the
// rest. Requests go to a handler (a QuoteService by default); each answered
// one to a QuoteRequestLog.
//
// One thread runs one event loop that holds every connection, so a client
// that is idle, slow or does not read costs a little memory and a
// descriptor, never a thread. The loop is open to other work (Loop()):
// upstream fetches can share it, and a handler may answer later from it.

#include "QuoteHttpLimits.h"
#include "QuoteService.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_set>

namespace boost::asio {
class io_context;
}

class QuoteRequestLog;

class QuoteHttpServer {
public:
    // Gives the reply to a request. Call it once, on the loop's thread, now
    // or later; a connection that has gone in between drops the reply.
    using Answer = std::function<void(QuoteReply reply)>;
    // target: the raw request target of a GET or HEAD, path and query.
    using Handler = std::function<void(const std::string& target, Answer answer)>;

    enum class Ending { Stopped, Idle };

    QuoteHttpServer(QuoteService& service, QuoteRequestLog& log, const QuoteHttpLimits& limits = {});
    QuoteHttpServer(Handler handler, QuoteRequestLog& log, const QuoteHttpLimits& limits = {});
    ~QuoteHttpServer();
    QuoteHttpServer(const QuoteHttpServer&) = delete;
    QuoteHttpServer& operator=(const QuoteHttpServer&) = delete;

    // Binds to address and port (0: a free port). Returns the port bound, or
    // 0 when it cannot listen there, a port in use by another listener
    // included.
    int Bind(const std::string& address, int port);

    // Serves on a socket that already listens (one handed over by the
    // service manager) instead of binding. Returns its port, or 0 when fd is
    // not a listening TCP socket the engine can use.
    int Adopt(int fd);

    // The address listened on, as text ("127.0.0.1", "::1"); "" before Bind
    // or Adopt.
    std::string ListeningAddress() const;

    // After this long with no connection open, Run ends by itself with
    // Ending::Idle. Zero (the default): never. Set before Run.
    void SetIdleExit(std::chrono::milliseconds idle) { m_idleExit = idle; }

    // Serves on the bound socket, on the calling thread, until Stop (or the
    // idle exit) and until the replies in flight have gone or the stop's
    // grace has run out.
    Ending Run();

    // Stops accepting, closes the connections that are not answering, and
    // lets Run end once the rest are done. Safe from any thread, any number
    // of times, before or during Run.
    void Stop();

    boost::asio::io_context& Loop() { return *m_loop; }

    // Open connections, for tests and diagnostics; only on the loop thread
    // or while Run is not running.
    std::size_t ConnectionCount() const { return m_connections.size(); }
    // Of those, the ones waiting for a request: the ones a full house closes.
    std::size_t IdleConnectionCount() const { return m_idle.size(); }

private:
    class Connection;

    void Accept();
    void ResumeAccept();
    void ResumeAcceptSoon();
    void RetryAcceptLater();
    bool EvictOldestIdle();
    void BecameIdle(Connection& connection);
    void BecameBusy(Connection& connection);
    void Forget(Connection& connection);
    void ArmIdleExit();
    void BeginStop();

    struct Machinery;

    std::unique_ptr<boost::asio::io_context> m_loop;
    std::unique_ptr<Machinery> m_machinery;
    Handler m_handler;
    QuoteRequestLog& m_log;
    const QuoteHttpLimits m_limits;
    std::chrono::milliseconds m_idleExit{ 0 };
    std::unordered_set<Connection*> m_connections;
    // Connections waiting for their next request, longest waiting first.
    std::list<Connection*> m_idle;
    bool m_acceptPaused = false;
    bool m_stopping = false;
    bool m_endedIdle = false;
    bool m_tearingDown = false;
};
