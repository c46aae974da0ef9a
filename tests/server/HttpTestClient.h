#pragma once
// A blocking HTTP/1.1 client over loopback for the server's tests: bytes go
// out exactly as given, so that tests can send what no library would, and
// every wait for the server is bounded.

#include <chrono>
#include <map>
#include <optional>
#include <string>

class HttpTestClient {
public:
    struct Reply {
        int status = 0;
        std::string head;                          // status line and fields, as sent
        std::map<std::string, std::string> fields; // names in lower case
        std::string body;

        std::string Field(const std::string& lowerName) const;
    };

    // Connects to 127.0.0.1:port. receiveBuffer > 0 shrinks the socket's
    // receive buffer first, so that a client that does not read holds up the
    // server's writes sooner.
    explicit HttpTestClient(int port, int receiveBuffer = 0);
    ~HttpTestClient();
    HttpTestClient(HttpTestClient&& other) noexcept;
    HttpTestClient& operator=(HttpTestClient&& other) noexcept;
    HttpTestClient(const HttpTestClient&) = delete;
    HttpTestClient& operator=(const HttpTestClient&) = delete;

    bool Connected() const { return m_fd >= 0; }

    // Sends all of bytes; false when the connection failed.
    bool Send(const std::string& bytes);

    // The next reply; nothing when none came whole within timeout. A reply
    // to HEAD has no body whatever its Content-Length says.
    std::optional<Reply> Read(std::chrono::milliseconds timeout = std::chrono::seconds(5), bool toHead = false);

    // True once input is waiting, which is left unread.
    bool WaitReadable(std::chrono::milliseconds timeout);

    // True once the server has closed the connection (end of input or a
    // reset) within timeout; what it sent before is dropped.
    bool WaitClosed(std::chrono::milliseconds timeout);

    void Close();

    // A request for target with the given extra header lines (each ending in
    // "\r\n").
    static std::string Request(const std::string& target, const std::string& method = "GET",
                               const std::string& fields = std::string());

    // One GET on a new connection.
    static std::optional<Reply> Get(int port, const std::string& target,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    // Reads more into m_input; false on end of input, error or timeout.
    bool ReadMore(std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    std::string m_input;
};
