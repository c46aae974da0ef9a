/*
 * Drives one blocking loopback TCP connection for tests: the constructor connects, Send writes raw
 * bytes until all are out, and Read buffers input in m_input until a whole reply head plus its
 * Content-Length body is there. Read then parses that reply and removes exactly its bytes, so
 * pipelined replies stay queued in m_input for the next Read. ReadMore is the one place Read waits
 * for input, bounded by a deadline shared across the whole Read call. WaitReadable and WaitClosed
 * watch the socket without parsing, and the static Request and Get build and run a one-shot GET.
 */
#include "HttpTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

using Clock = std::chrono::steady_clock;

std::string HttpTestClient::Reply::Field(const std::string& lowerName) const
{
    // An absent name yields an empty string, so callers cannot tell a missing field from an empty
    // one.
    const auto it = fields.find(lowerName);
    return it == fields.end() ? std::string() : it->second;
}

HttpTestClient::HttpTestClient(int port, int receiveBuffer)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On socket failure m_fd stays negative, so Connected() reports false and Send and Read fail
    // at once.
    if (m_fd < 0)
        return;
    // Bounds connect and send alike, should the server stop taking either.
    timeval limit{ 10, 0 };
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Applied before connect, since the receive buffer size affects the window set up when the
    // connection is made.
    if (receiveBuffer > 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect closes the socket and leaves the object unconnected rather than throwing.
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Close();
}

HttpTestClient::~HttpTestClient()
{
    Close();
}

// The moved-from object gets -1 so its destructor does not close the descriptor now owned here.
HttpTestClient::HttpTestClient(HttpTestClient&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_input(std::move(other.m_input))
{
}

HttpTestClient& HttpTestClient::operator=(HttpTestClient&& other) noexcept
{
    // Without the self-move check, Close would shut the very descriptor about to be kept.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_input = std::move(other.m_input);
    }
    return *this;
}

void HttpTestClient::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    // Resetting to -1 lets Close run twice harmlessly, as when the destructor follows an explicit
    // Close.
    m_fd = -1;
}

bool HttpTestClient::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the test process; partial sends advance sent and loop.
        const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero or any other error, including a send timeout from SO_SNDTIMEO, gives false; bytes
        // already sent stay sent.
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return m_fd >= 0;
}

bool HttpTestClient::ReadMore(Clock::time_point deadline)
{
    for (;;) {
        // The time left is recomputed on each pass, so EINTR retries do not stretch the overall
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (m_fd < 0 || left <= 0)
            return false;
        pollfd p{ m_fd, POLLIN, 0 };
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // One recv appends whatever is available, at most 64 KiB; callers loop until enough is
        // buffered.
        char buffer[65536];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed; data already buffered stays in m_input.
        if (n <= 0)
            return false;
        m_input.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

std::optional<HttpTestClient::Reply> HttpTestClient::Read(std::chrono::milliseconds timeout, bool toHead)
{
    // One deadline covers both the wait for the head and the wait for the body.
    const auto deadline = Clock::now() + timeout;
    std::size_t headEnd = 0;
    // Data left over from earlier pipelined replies may already hold a full head, in which case no
    // read happens.
    while ((headEnd = m_input.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadMore(deadline))
            return std::nullopt;
    }
    Reply reply;
    reply.head = m_input.substr(0, headEnd + 4);
    // Only HTTP/1.1 status lines parse; anything else returns nothing and leaves m_input
    // untouched.
    if (reply.head.rfind("HTTP/1.1 ", 0) != 0)
        return std::nullopt;
    // The status digits begin right after the 9-character prefix, e.g. "HTTP/1.1 404 Not Found"
    // gives 404.
    reply.status = std::atoi(reply.head.c_str() + 9);
    // Skips the status line; field lines run up to headEnd, the start of the closing blank line.
    std::size_t lineStart = reply.head.find("\r\n") + 2;
    while (lineStart < headEnd) {
        const std::size_t lineEnd = reply.head.find("\r\n", lineStart);
        const std::string line = reply.head.substr(lineStart, lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
        // Only leading spaces are trimmed, and a repeated name keeps its last value.
        reply.fields[name] = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
        lineStart = lineEnd + 2;
    }
    // A missing or unparsable Content-Length reads as 0, so the body is empty; with toHead the
    // advertised length is ignored.
    const std::size_t length = toHead ? 0 : std::strtoul(reply.Field("content-length").c_str(), nullptr, 10);
    while (m_input.size() < headEnd + 4 + length) {
        if (!ReadMore(deadline))
            return std::nullopt;
    }
    reply.body = m_input.substr(headEnd + 4, length);
    // Consumes exactly this reply and leaves any following pipelined bytes for the next Read.
    m_input.erase(0, headEnd + 4 + length);
    return reply;
}

bool HttpTestClient::WaitReadable(std::chrono::milliseconds timeout)
{
    // Bytes already buffered count as readable without polling.
    if (!m_input.empty())
        return true;
    pollfd p{ m_fd, POLLIN, 0 };
    return m_fd >= 0 && poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

bool HttpTestClient::WaitClosed(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (m_fd < 0)
            return true;
        pollfd p{ m_fd, POLLIN, 0 };
        // Short 20 ms polls keep the deadline checked; a poll timeout just loops.
        if (poll(&p, 1, 20) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        // Data is read and thrown away; only end of input or a hard error such as a reset counts
        // as closed.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

std::string HttpTestClient::Request(const std::string& target, const std::string& method, const std::string& fields)
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

std::optional<HttpTestClient::Reply> HttpTestClient::Get(int port, const std::string& target,
                                                         std::chrono::milliseconds timeout)
{
    // The connection lasts only for this call and closes when client goes out of scope.
    HttpTestClient client(port);
    if (!client.Send(Request(target, "GET", "Connection: close\r\n")))
        return std::nullopt;
    return client.Read(timeout);
}
