/*
 * Runs a scripted server: Run, on its own thread, accepts one connection at a time and runs the
 * script on it synchronously, so a second client waits in the backlog until the script returns.
 * Every wait in Run and in the Connection methods polls in short slices and checks Stopping
 * between them. That is how the destructor's m_stop reaches a script that is blocked sending.
 * Request heads are recorded under m_mutex, and the counters are atomics read from the test
 * thread.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

// Upper bound on each poll, so a stop is seen within about 50 ms.
constexpr int kSliceMs = 50;

using Clock = std::chrono::steady_clock;

// The wait for the next poll: 0 once the deadline has passed, otherwise what remains capped at one
// slice; 120 ms left gives 50, and 30 ms gives 30.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left < kSliceMs ? left : kSliceMs);
}

} // namespace

int LoopbackServer::BindLoopbackSocket(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel choose an ephemeral port; getsockname then reads back which one.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        throw std::runtime_error("bind failed");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

LoopbackServer::Connection::Connection(int fd, LoopbackServer& server) : m_fd(fd), m_server(server) {}

bool LoopbackServer::Connection::ReadRequest(std::string& head, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Bytes after the blank line stay in m_pending, so a second request sent right behind the
        // first is read by the next call.
        const std::size_t end = m_pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            head = m_pending.substr(0, end + 4);
            m_pending.erase(0, end + 4);
            m_server.Record(head);
            return true;
        }
        // A head that never ends stops the read once 64 KiB are buffered.
        if (m_server.Stopping() || m_pending.size() > 65536)
            return false;
        const int wait = MsLeft(deadline);
        if (wait == 0)
            return false;
        pollfd p{ m_fd, POLLIN, 0 };
        // A poll that times out loops back, and the deadline check then ends the read.
        if (poll(&p, 1, wait) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        // recv returns 0 when the peer closed, and a negative value on error.
        if (n <= 0)
            return false;
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

bool LoopbackServer::Connection::Send(const std::string& data, int timeoutMs)
{
    std::size_t done = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < data.size()) {
        if (m_server.Stopping())
            return false;
        const int wait = MsLeft(deadline);
        if (wait == 0)
            return false;
        pollfd p{ m_fd, POLLOUT, 0 };
        if (poll(&p, 1, wait) <= 0)
            continue;
        if ((p.revents & (POLLERR | POLLHUP)) != 0)
            return false;
        // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE in the test program;
        // MSG_DONTWAIT keeps a full buffer from blocking past the stop check.
        const ssize_t n = ::send(m_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
        m_server.m_bytesSent += static_cast<std::size_t>(n);
        // The deadline restarts after each progress, so timeoutMs limits a stall, not the whole
        // send.
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    return true;
}

void LoopbackServer::Connection::Idle(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_server.Stopping()) {
        const int wait = MsLeft(deadline);
        if (wait == 0)
            return;
        pollfd p{ m_fd, POLLIN, 0 };
        if (poll(&p, 1, wait) <= 0)
            continue;
        char buf[4096];
        // Whatever arrives is read and discarded; only end of stream, an error, the stop flag or
        // the deadline ends the wait.
        if (recv(m_fd, buf, sizeof buf, 0) <= 0)
            return;
    }
}

bool LoopbackServer::Connection::Trickle(const std::string& data, int gapMs)
{
    for (char c : data) {
        // Each byte goes through Send with its default timeout, so a peer that stops reading fails
        // the trickle after 5 s.
        if (!Send(std::string(1, c)))
            return false;
        const auto until = Clock::now() + std::chrono::milliseconds(gapMs);
        while (Clock::now() < until) {
            if (m_server.Stopping())
                return false;
            // A peer that gave up shows as a readable end of stream.
            pollfd p{ m_fd, POLLIN, 0 };
            if (poll(&p, 1, kSliceMs) > 0) {
                char probe;
                // MSG_PEEK leaves request bytes in place; only a recv of 0, end of stream, ends
                // the trickle.
                if (recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                    return false;
            }
        }
    }
    return true;
}

void LoopbackServer::Connection::Reset()
{
    // A zero linger time turns the close into a reset.
    linger l{ 1, 0 };
    // The reset happens when Run closes the descriptor after the script returns.
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void LoopbackServer::Connection::SetSendBuffer(int bytes)
{
    setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

LoopbackServer::LoopbackServer(Script script) : m_script(std::move(script))
{
    m_listenFd = BindLoopbackSocket(m_port);
    if (listen(m_listenFd, 16) != 0) {
        close(m_listenFd);
        throw std::runtime_error("listen failed");
    }
    // The thread starts last, so Run sees the listening descriptor already in place.
    m_thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer()
{
    m_stop = true;
    // The join comes before the close, so the thread never polls a closed descriptor.
    m_thread.join();
    close(m_listenFd);
}

LoopbackServer::Script LoopbackServer::Answering(const Responder& respond)
{
    return [respond](Connection& connection) {
        std::string head;
        // Answers until ReadRequest fails: peer closed, 5 s without a request, or the server
        // stopping.
        while (connection.ReadRequest(head)) {
            if (!connection.Send(respond(head)))
                return;
        }
    };
}

std::string LoopbackServer::Host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string LoopbackServer::Url(const std::string& pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
}

std::vector<std::string> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LoopbackServer::Record(const std::string& head)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(head);
}

void LoopbackServer::Run()
{
    while (!m_stop) {
        pollfd p{ m_listenFd, POLLIN, 0 };
        if (poll(&p, 1, kSliceMs) <= 0)
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        Connection connection(fd, *this);
        // A script that throws must not take the whole test program down
        // from this thread.
        try {
            // The connection is handled on this thread, so nothing else is accepted until the
            // script returns.
            m_script(connection);
        } catch (...) {
        }
        // The descriptor closes only here; Reset and SetSendBuffer act on this socket until then.
        close(fd);
    }
}

std::string LoopbackServer::Reply(int status, const std::string& body, const std::string& extraHeaders)
{
    // Each header in extraHeaders must end with "\r\n", because the blank line follows at once;
    // Reply(200, "ok") gives "HTTP/1.1 200 Whatever\r\nContent-Length: 2\r\n\r\nok".
    return "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"
           + extraHeaders + "\r\n" + body;
}
