#include "QuoteHttpServer.h"

#include "QuoteRequestLog.h"
#include "QuoteService.h"

#include <httplib.h>

QuoteHttpServer::QuoteHttpServer(QuoteService& service, QuoteRequestLog& log)
    : m_server(std::make_unique<httplib::Server>())
{
    httplib::Server& server = *m_server;
    server.set_payload_max_length(8192);
    server.set_read_timeout(5, 0);
    // Back-to-back refreshes of a client's pages share one kept-alive
    // connection (an idle one still closes after the library's 5 s, which
    // also bounds how long a stop waits); small replies leave at once.
    server.set_keep_alive_max_count(100000);
    server.set_tcp_nodelay(true);
    server.set_write_timeout(5, 0);

    server.set_logger([&log](const httplib::Request& req, const httplib::Response& res) {
        log.Write(req.remote_addr, req.method, req.target, res.status);
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(QuoteService::Refusal(res.status).body, "text/html");
    });
    server.Get(".*", [&service](const httplib::Request& req, httplib::Response& res) {
        const QuoteReply reply = service.Get(req.target);
        res.status = reply.status;
        res.set_content(reply.body, "text/html");
    });

    // The library's default shares the port with any other listener
    // (SO_REUSEPORT), which would let a second server start on a port that
    // is in use and split the clients between the two. Reusing the address
    // of a recently closed socket is all that is wanted.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
}

QuoteHttpServer::~QuoteHttpServer() = default;

int QuoteHttpServer::Bind(const std::string& address, int port)
{
    if (port == 0) {
        const int bound = m_server->bind_to_any_port(address);
        return bound < 0 ? 0 : bound;
    }
    return m_server->bind_to_port(address, port) ? port : 0;
}

void QuoteHttpServer::Run()
{
    // Whether the end was asked for is known to whoever called Stop, and
    // that alone decides how the server ends; the library's result adds
    // nothing to it.
    static_cast<void>(m_server->listen_after_bind());
}

void QuoteHttpServer::Stop()
{
    m_server->stop();
}
