/*
 * Opens TCP connections to a loopback port and keeps their descriptors in m_fds until CloseAll,
 * which the destructor also runs. Connect makes each one and sets a zero linger. OpenIdle and
 * OpenHalfHeads count their successes, and CountEnded peeks each socket without blocking to see
 * whether the server has closed or answered it.
 */
#include "HeldSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

HeldSockets::~HeldSockets()
{
    CloseAll();
}

int HeldSockets::Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Linger on with a zero timeout: close sends a reset instead of a normal shutdown.
    const linger resetOnClose{ 1, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
    m_fds.push_back(fd);
    return fd;
}

int HeldSockets::OpenIdle(int port, int count)
{
    int opened = 0;
    for (int n = 0; n < count; ++n) {
        if (Connect(port) >= 0)
            ++opened;
    }
    return opened;
}

int HeldSockets::OpenHalfHeads(int port, int count, const std::string& target)
{
    // The request line and one header, without the blank line that would
    // end the head.
    const std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: held";
    int opened = 0;
    for (int n = 0; n < count; ++n) {
        const int fd = Connect(port);
        if (fd >= 0 && send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size()))
            ++opened;
    }
    return opened;
}

int HeldSockets::CountEnded() const
{
    int ended = 0;
    for (const int fd : m_fds) {
        char ch = 0;
        const ssize_t n = recv(fd, &ch, 1, MSG_PEEK | MSG_DONTWAIT);
        // Only "would block" means the connection is still open and silent; data, end of stream
        // (0) or any other error counts as ended.
        if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            ++ended;
    }
    return ended;
}

void HeldSockets::CloseAll()
{
    for (const int fd : m_fds)
        close(fd);
    m_fds.clear();
}
