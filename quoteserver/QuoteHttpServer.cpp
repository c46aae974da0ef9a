#include "QuoteHttpServer.h"

#include "QuoteRequestLog.h"

// GCC 12 finds a possible null dereference in Asio's scheduler once it is
// inlined here; the system-header exemption does not reach warnings that
// come from inlining, and the pointer is never null there.
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <fcntl.h>
#include <sys/socket.h>

#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// How long a closing connection may go on reading what its client still
// sends. Closing with unread input makes the kernel reset the connection,
// and a reset can destroy the last reply before the client has read it.
constexpr std::chrono::milliseconds kCloseLinger{ 2000 };
// A full descriptor table or a lack of memory repeats on every accept: wait
// this long before the next try rather than spin.
constexpr std::chrono::milliseconds kAcceptRetry{ 100 };

// The method and target of a request line the parser gave up on, for the
// log and to tell a long target from long header fields.
void ReadRequestLine(std::string_view data, std::string& method, std::string& target)
{
    const std::size_t lineEnd = data.find_first_of("\r\n");
    const std::string_view line = data.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    method = std::string(line.substr(0, space));
    if (space == std::string_view::npos)
        return;
    const std::string_view rest = line.substr(space + 1);
    target = std::string(rest.substr(0, rest.find(' ')));
}

bool IsParseError(const error_code& ec)
{
    return ec.category() == http::make_error_code(http::error::bad_target).category();
}

} // namespace

struct QuoteHttpServer::Machinery {
    explicit Machinery(asio::io_context& loop) : acceptor(loop), acceptRetry(loop), idleExit(loop), stopGrace(loop) {}

    tcp::acceptor acceptor;
    // Accepted while every connection was busy, served once there is room.
    std::optional<tcp::socket> waiting;
    asio::steady_timer acceptRetry;
    asio::steady_timer idleExit;
    asio::steady_timer stopGrace;
};

// One client connection. Its state decides what a stop or a full house may
// do to it: only a connection waiting for a request may be closed to make
// room, and one that owes a reply keeps it until the stop's grace ends.
class QuoteHttpServer::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(QuoteHttpServer& server, tcp::socket socket, std::string remoteAddress)
        : m_server(server), m_socket(std::move(socket)), m_deadline(m_socket.get_executor()),
          m_buffer(server.m_limits.maxHeadBytes + server.m_limits.maxBodyBytes + 4096),
          m_remoteAddress(std::move(remoteAddress))
    {
    }

    ~Connection()
    {
        // A handler that dropped its Answer unanswered lets the connection
        // go without a Close; the server must still stop counting it.
        if (m_state != State::Closed && !m_server.m_tearingDown) {
            m_state = State::Closed;
            m_server.Forget(*this);
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    static void Open(QuoteHttpServer& server, tcp::socket socket)
    {
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const tcp::endpoint remote = socket.remote_endpoint(ignored);
        auto connection = std::make_shared<Connection>(server, std::move(socket), remote.address().to_string());
        server.m_connections.insert(connection.get());
        server.m_machinery->idleExit.cancel();
        connection->WaitForRequest();
    }

    // A stop closes what has no reply owed; the rest see m_stopping.
    void OnStop()
    {
        if (m_state == State::Idle || m_state == State::Reading)
            Close();
    }

    void Close()
    {
        if (m_state == State::Closed)
            return;
        m_state = State::Closed;
        error_code ignored;
        m_socket.close(ignored);
        m_deadline.cancel();
        m_server.Forget(*this);
    }

    std::list<Connection*>::iterator m_idleEntry;
    bool m_listedIdle = false;

private:
    enum class State { Idle, Reading, Answering, Writing, Lingering, Closed };

    const QuoteHttpLimits& Limits() const { return m_server.m_limits; }

    void ArmDeadline(std::chrono::milliseconds after)
    {
        const unsigned turn = ++m_deadlineTurn;
        m_deadline.expires_after(after);
        m_deadline.async_wait([self = shared_from_this(), turn](const error_code& ec) {
            if (!ec && turn == self->m_deadlineTurn)
                self->Close();
        });
    }

    void WaitForRequest()
    {
        if (m_buffer.size() > 0) {
            ReadRequest();
            return;
        }
        m_state = State::Idle;
        m_server.BecameIdle(*this);
        ArmDeadline(Limits().idleTimeout);
        m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const error_code& ec) {
            if (self->m_state != State::Idle)
                return;
            if (ec) {
                self->Close();
                return;
            }
            self->m_server.BecameBusy(*self);
            self->ReadRequest();
        });
    }

    void ReadRequest()
    {
        m_state = State::Reading;
        // The deadline counts from the first byte of the request: bytes
        // trickled one at a time do not renew it.
        ArmDeadline(Limits().requestDeadline);
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(Limits().maxHeadBytes));
        m_parser->body_limit(Limits().maxBodyBytes);
        http::async_read(m_socket, m_buffer, *m_parser,
                         [self = shared_from_this()](const error_code& ec, std::size_t) { self->OnRequest(ec); });
    }

    void OnRequest(const error_code& ec)
    {
        if (m_state != State::Reading)
            return;
        if (ec) {
            // The parser takes the request line as soon as it is whole; until
            // then it is still in the buffer.
            std::string method(m_parser->get().method_string());
            std::string target(m_parser->get().target());
            const bool lineRead = !target.empty();
            if (!lineRead) {
                const auto* data = static_cast<const char*>(m_buffer.data().data());
                ReadRequestLine(std::string_view(data, m_buffer.size()), method, target);
            }
            if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
                Refuse(!lineRead || target.size() > Limits().maxTargetBytes ? 414 : 431, method, target);
            else if (ec == http::error::body_limit)
                Refuse(413, method, target);
            else if (IsParseError(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message)
                Refuse(400, method, target);
            else
                Close(); // gone, or reset, before a whole request
            return;
        }

        const http::request<http::string_body>& request = m_parser->get();
        const std::string method(request.method_string());
        const std::string target(request.target());
        if (request.version() / 10 != 1) {
            Refuse(400, method, target);
            return;
        }
        if (target.size() > Limits().maxTargetBytes) {
            Refuse(414, method, target);
            return;
        }
        const bool head = request.method() == http::verb::head;
        const bool allowed = head || request.method() == http::verb::get;
        const bool keepAlive = request.keep_alive();
        const unsigned version = request.version();
        ++m_requests;
        m_parser.reset();
        if (!allowed) {
            const QuoteReply refusal = QuoteService::Refusal(405);
            m_server.m_log.Write(m_remoteAddress, method, target, refusal.status);
            Send(refusal, false, keepAlive, version, "Allow: GET, HEAD\r\n");
            return;
        }

        m_state = State::Answering;
        ArmDeadline(Limits().answerDeadline);
        const unsigned ticket = m_requests;
        QuoteHttpServer::Answer answer = [self = shared_from_this(), ticket, method, target, head, keepAlive,
                                          version](QuoteReply reply) {
            if (self->m_state != State::Answering || self->m_requests != ticket)
                return;
            self->m_server.m_log.Write(self->m_remoteAddress, method, target, reply.status);
            self->Send(reply, head, keepAlive, version, nullptr);
        };
        try {
            m_server.m_handler(target, answer);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tarvex-quoteserver: answering %s: %s\n", QuoteRequestLog::Printable(target).c_str(),
                         e.what());
            answer(QuoteService::Refusal(500));
        }
    }

    // A request the engine turns away before the handler. The input after it
    // cannot be trusted to start a request, so the connection ends with it.
    void Refuse(int status, const std::string& method, const std::string& target)
    {
        const QuoteReply refusal = QuoteService::Refusal(status);
        m_server.m_log.Write(m_remoteAddress, method, target, refusal.status);
        ++m_requests;
        Send(refusal, false, false, 11, nullptr);
    }

    void Send(const QuoteReply& reply, bool head, bool keepAlive, unsigned version, const char* extraField)
    {
        m_closeAfterWrite = !keepAlive || m_server.m_stopping || m_requests >= Limits().maxRequestsPerConnection;
        const auto status = http::int_to_status(static_cast<unsigned>(reply.status));
        // Fields in the order the server has always sent them.
        m_head = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(http::obsolete_reason(status)) + "\r\n";
        if (extraField != nullptr)
            m_head += extraField;
        if (m_closeAfterWrite)
            m_head += "Connection: close\r\n";
        else if (version == 10)
            m_head += "Connection: keep-alive\r\n";
        m_head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        m_head += "Content-Type: text/html\r\n";
        if (!m_closeAfterWrite) {
            const auto timeout = (Limits().idleTimeout.count() + 999) / 1000;
            m_head += "Keep-Alive: timeout=" + std::to_string(timeout)
                      + ", max=" + std::to_string(Limits().maxRequestsPerConnection - m_requests) + "\r\n";
        }
        m_head += "\r\n";
        m_body = head ? std::string() : reply.body;

        m_state = State::Writing;
        ArmDeadline(Limits().writeDeadline);
        const std::array<asio::const_buffer, 2> buffers = { asio::buffer(m_head), asio::buffer(m_body) };
        asio::async_write(m_socket, buffers,
                          [self = shared_from_this()](const error_code& ec, std::size_t) { self->OnWritten(ec); });
    }

    void OnWritten(const error_code& ec)
    {
        if (m_state != State::Writing)
            return;
        m_head.clear();
        m_body.clear();
        m_body.shrink_to_fit();
        if (ec) {
            Close();
            return;
        }
        if (m_closeAfterWrite || m_server.m_stopping) {
            Linger();
            return;
        }
        WaitForRequest();
    }

    void Linger()
    {
        m_state = State::Lingering;
        error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        ArmDeadline(kCloseLinger);
        Drain();
    }

    void Drain()
    {
        m_buffer.clear();
        m_socket.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](const error_code& ec, std::size_t) {
                                     if (self->m_state != State::Lingering)
                                         return;
                                     if (ec)
                                         self->Close();
                                     else
                                         self->Drain();
                                 });
    }

    QuoteHttpServer& m_server;
    tcp::socket m_socket;
    asio::steady_timer m_deadline;
    boost::beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::string m_remoteAddress;
    std::string m_head;
    std::string m_body;
    State m_state = State::Idle;
    unsigned m_requests = 0;
    unsigned m_deadlineTurn = 0;
    bool m_closeAfterWrite = false;
};

QuoteHttpServer::QuoteHttpServer(QuoteService& service, QuoteRequestLog& log, const QuoteHttpLimits& limits)
    : QuoteHttpServer([&service](const std::string& target, const Answer& answer) { answer(service.Get(target)); }, log,
                      limits)
{
}

QuoteHttpServer::QuoteHttpServer(Handler handler, QuoteRequestLog& log, const QuoteHttpLimits& limits)
    : m_loop(std::make_unique<asio::io_context>(1)), m_machinery(std::make_unique<Machinery>(*m_loop)),
      m_handler(std::move(handler)), m_log(log), m_limits(limits)
{
}

QuoteHttpServer::~QuoteHttpServer()
{
    // Connections live in the loop's pending handlers; destroying the loop
    // destroys them, and they must not report back to a server half gone.
    // The acceptor and timers belong to the loop and go before it.
    m_tearingDown = true;
    m_machinery.reset();
    m_loop.reset();
}

int QuoteHttpServer::Bind(const std::string& address, int port)
{
    tcp::acceptor& acceptor = m_machinery->acceptor;
    error_code ec;
    tcp::resolver resolver(*m_loop);
    const auto endpoints = resolver.resolve(address, std::to_string(port),
                                            tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || endpoints.empty())
        return 0;
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    // Only SO_REUSEADDR, to take over the address of a recently closed
    // socket: sharing the port with a live listener (SO_REUSEPORT) would let
    // a second server start on a port in use and split the clients.
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    const tcp::endpoint local = ec ? tcp::endpoint() : acceptor.local_endpoint(ec);
    if (ec) {
        error_code ignored;
        acceptor.close(ignored);
        return 0;
    }
    return local.port();
}

int QuoteHttpServer::Adopt(int fd)
{
    int listening = 0;
    socklen_t length = sizeof listening;
    sockaddr_storage address{};
    socklen_t addressLength = sizeof address;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening == 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0)
        return 0;
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6)
        return 0;
    // Handed-over descriptors come without close-on-exec.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    error_code ec;
    m_machinery->acceptor.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec)
        return 0;
    const tcp::endpoint local = m_machinery->acceptor.local_endpoint(ec);
    return ec ? 0 : local.port();
}

std::string QuoteHttpServer::ListeningAddress() const
{
    error_code ec;
    const tcp::endpoint local = m_machinery->acceptor.local_endpoint(ec);
    return ec ? std::string() : local.address().to_string();
}

QuoteHttpServer::Ending QuoteHttpServer::Run()
{
    if (!m_machinery->acceptor.is_open())
        return Ending::Stopped;
    Accept();
    ArmIdleExit();
    for (;;) {
        try {
            m_loop->run();
            break;
        } catch (const std::exception& e) {
            // Whatever threw has lost its connection with its handler; the
            // others go on.
            std::fprintf(stderr, "tarvex-quoteserver: %s\n", e.what());
        }
    }
    return m_endedIdle ? Ending::Idle : Ending::Stopped;
}

void QuoteHttpServer::Stop()
{
    asio::post(*m_loop, [this] { BeginStop(); });
}

void QuoteHttpServer::Accept()
{
    tcp::acceptor& acceptor = m_machinery->acceptor;
    if (m_stopping || m_acceptPaused || !acceptor.is_open())
        return;
    acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || m_stopping)
            return;
        if (ec) {
            const bool outOfResources = ec == asio::error::no_descriptors || ec.value() == ENFILE
                                        || ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
            if (outOfResources && EvictOldestIdle())
                Accept();
            else
                RetryAcceptLater();
            return;
        }
        if (m_connections.size() >= m_limits.maxConnections && !EvictOldestIdle()) {
            // Every connection is in the middle of a request. This one waits
            // for room, and the ones after it in the listen backlog.
            m_machinery->waiting.emplace(std::move(socket));
            m_acceptPaused = true;
            return;
        }
        Connection::Open(*this, std::move(socket));
        Accept();
    });
}

void QuoteHttpServer::ResumeAccept()
{
    if (!m_acceptPaused || m_stopping)
        return;
    if (m_connections.size() >= m_limits.maxConnections && !EvictOldestIdle())
        return;
    m_acceptPaused = false;
    std::optional<tcp::socket>& waiting = m_machinery->waiting;
    if (waiting) {
        tcp::socket socket = std::move(*waiting);
        waiting.reset();
        Connection::Open(*this, std::move(socket));
    }
    Accept();
}

void QuoteHttpServer::RetryAcceptLater()
{
    m_machinery->acceptRetry.expires_after(kAcceptRetry);
    m_machinery->acceptRetry.async_wait([this](const error_code& ec) {
        if (!ec)
            Accept();
    });
}

bool QuoteHttpServer::EvictOldestIdle()
{
    if (m_idle.empty())
        return false;
    m_idle.front()->Close();
    return true;
}

void QuoteHttpServer::BecameIdle(Connection& connection)
{
    if (!connection.m_listedIdle) {
        connection.m_idleEntry = m_idle.insert(m_idle.end(), &connection);
        connection.m_listedIdle = true;
    }
    ResumeAcceptSoon();
}

void QuoteHttpServer::ResumeAcceptSoon()
{
    // Posted: the connection that made room is in the middle of its own
    // bookkeeping, and may be the one the waiting connection evicts.
    if (m_acceptPaused)
        asio::post(*m_loop, [this] { ResumeAccept(); });
}

void QuoteHttpServer::BecameBusy(Connection& connection)
{
    if (connection.m_listedIdle) {
        m_idle.erase(connection.m_idleEntry);
        connection.m_listedIdle = false;
    }
}

void QuoteHttpServer::Forget(Connection& connection)
{
    BecameBusy(connection);
    m_connections.erase(&connection);
    if (m_stopping) {
        if (m_connections.empty())
            m_machinery->stopGrace.cancel();
        return;
    }
    ResumeAcceptSoon();
    if (m_connections.empty())
        ArmIdleExit();
}

void QuoteHttpServer::ArmIdleExit()
{
    if (m_idleExit.count() <= 0 || m_stopping || !m_connections.empty())
        return;
    m_machinery->idleExit.expires_after(m_idleExit);
    m_machinery->idleExit.async_wait([this](const error_code& ec) {
        if (ec || !m_connections.empty() || m_stopping)
            return;
        m_endedIdle = true;
        BeginStop();
    });
}

void QuoteHttpServer::BeginStop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    error_code ignored;
    m_machinery->acceptor.close(ignored);
    m_machinery->waiting.reset();
    m_machinery->acceptRetry.cancel();
    m_machinery->idleExit.cancel();
    const std::vector<Connection*> open(m_connections.begin(), m_connections.end());
    for (Connection* connection : open)
        connection->OnStop();
    if (m_connections.empty())
        return;
    m_machinery->stopGrace.expires_after(m_limits.stopGrace);
    m_machinery->stopGrace.async_wait([this](const error_code& ec) {
        if (ec)
            return;
        const std::vector<Connection*> rest(m_connections.begin(), m_connections.end());
        for (Connection* connection : rest)
            connection->Close();
    });
}
