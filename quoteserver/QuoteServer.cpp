/*
 * Runs the server from start to exit. It loads fixed quotes into the market and blocks stop
 * signals before the HTTP engine can start threads. It then listens either on the socket the
 * service manager handed over or on the configured address. After the "listening on" line it runs
 * the engine until a signal or the idle timer ends it, and turns that ending into the exit status.
 */
#include "QuoteServer.h"

#include "QuoteHttpLimits.h"
#include "QuoteHttpServer.h"
#include "QuoteRequestLog.h"
#include "QuoteServerSignals.h"

#include <systemd/sd-daemon.h>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Debian's soft limit of 1024 descriptors would refuse connections before
// the connection limit is reached; the hard limit is there to be used.
void RaiseDescriptorLimit(std::size_t connections)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    // For 1024 connections it wants 1088, leaving 64 descriptors for other files. The soft limit
    // is only raised, never past the hard limit, and a failing call leaves it as it was.
    const rlim_t wanted = static_cast<rlim_t>(connections) + 64;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

constexpr unsigned kActivatedIdleExit = 300;

} // namespace

// m_market is declared before m_service, so it exists when m_service takes it. options is held by
// reference and must outlive the server.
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

    // Constructed before the engine, so any thread the engine starts inherits the blocked signal
    // mask.
    QuoteServerSignals signals;
    QuoteRequestLog log(stderr);
    QuoteHttpLimits limits;
    limits.maxConnections = m_options.MaxConnections();
    RaiseDescriptorLimit(limits.maxConnections);
    QuoteHttpServer engine(m_service, log, limits);

    // Started by the service manager on a socket it listens on: serve
    // there, and leave once nobody has needed the server for a while, since
    // the manager starts it again on the next connection.
    const int handed = sd_listen_fds(1);
    if (handed < 0) {
        std::fprintf(stderr, "tarvex-quoteserver: cannot take the sockets handed over\n");
        return 1;
    }
    std::string address = m_options.BindAddress();
    int port = 0;
    if (handed > 0) {
        const int fd = SD_LISTEN_FDS_START;
        // Anything but exactly one listening TCP socket, of either address family, is refused
        // rather than guessed at.
        if (handed != 1 || sd_is_socket_inet(fd, AF_UNSPEC, SOCK_STREAM, 1, 0) <= 0 || (port = engine.Adopt(fd)) == 0) {
            std::fprintf(stderr, "tarvex-quoteserver: expected one listening TCP socket from the service manager\n");
            return 1;
        }
        address = engine.ListeningAddress();
    } else {
        port = engine.Bind(address, m_options.Port());
        if (port == 0) {
            std::fprintf(stderr, "tarvex-quoteserver: cannot listen on %s port %d\n", address.c_str(),
                         m_options.Port());
            return 1;
        }
    }
    // An explicit --idle-exit wins. Otherwise the limit is 300 seconds under socket activation and
    // 0, meaning never, when the server binds its own socket.
    const unsigned idleExit = m_options.IdleExit().value_or(handed > 0 ? kActivatedIdleExit : 0);
    engine.SetIdleExit(std::chrono::seconds(idleExit));
    // A colon marks an IPv6 address, printed in brackets such as "[::1]:8642". The flush sends the
    // line out at once even when stdout is a pipe.
    const bool v6 = address.find(':') != std::string::npos;
    std::printf("listening on %s%s%s:%d\n", v6 ? "[" : "", address.c_str(), v6 ? "]" : "", port);
    std::fflush(stdout);

    signals.Watch([&engine] { engine.Stop(); });
    const QuoteHttpServer::Ending ending = engine.Run();
    // Finish must follow Run's return: it stops the watcher thread and reports whether a signal
    // caused the end.
    const bool bySignal = signals.Finish();
    if (ending == QuoteHttpServer::Ending::Idle) {
        std::fprintf(stderr, "tarvex-quoteserver: no connection for %u s, exiting\n", idleExit);
        return 0;
    }
    if (!bySignal) {
        std::fprintf(stderr, "tarvex-quoteserver: the server stopped unexpectedly\n");
        return 1;
    }
    std::fprintf(stderr, "tarvex-quoteserver: stopped\n");
    return 0;
}
