/*
 * Tests the HTTP client layer on its own, against a LoopbackServer whose script runs once per
 * connection, through the calls the program uses: open a root handle, open a URL through it, read
 * the body with InternetReadFile. The helpers close handles at scope end, build bodies whose bytes
 * show their own position, and read a body to its end. The cases cover the default and the set
 * timeouts, invalid handles, body framings and short bodies, redirects, header text, URL encoding,
 * a proxy from the environment, connection reuse and how far ahead a large reply is fetched. Each
 * test opens its own root, and closing a root ends the URL handles opened through it.
 */
#include "WinInet.h"

#include "LoopbackServer.h"
#include "RefusingPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reload and no caching make every open reach the server, so each test counts exactly the requests
// it made; connection reuse under these flags is what InternetConnections checks.
const DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_DONT_CACHE;

// Closes a handle at the end of a test, whatever happens in between.
class Handle {
public:
    // Owns at most one handle; copying is deleted so that two objects never close the same handle.
    explicit Handle(HINTERNET h = nullptr) : m_h(h) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HINTERNET Get() const { return m_h; }
    // Gives up ownership without closing, for a caller that closes the handle itself.
    HINTERNET Release()
    {
        HINTERNET h = m_h;
        m_h = nullptr;
        return h;
    }
    // Closes the current handle first, then takes the new one; Reset() with no argument just
    // closes, which the tests use to end a request before reading the server's log.
    void Reset(HINTERNET h = nullptr)
    {
        if (m_h != nullptr)
            InternetCloseHandle(m_h);
        m_h = h;
    }
    // Explicit, so ASSERT_TRUE(file) reads as "the open succeeded" without letting a Handle turn
    // into an integer.
    explicit operator bool() const { return m_h != nullptr; }

private:
    HINTERNET m_h;
};

// The agent string "Tarvex" is what InternetOpen expects in the User-Agent header, and the
// preconfigured access type is what lets ProxyFromTheEnvironmentIsUsed pick up http_proxy.
HINTERNET OpenRoot()
{
    return InternetOpenA("Tarvex", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
}

// Headers and their length go through unchanged; SendsTheAgentAndOnlyHeaderLinesOfTheHeaderText
// passes an explicit length and also (DWORD)-1 for text that ends at its NUL.
HINTERNET OpenUrl(HINTERNET root, const std::string& url, const char* headers = nullptr, DWORD headersLength = 0)
{
    return InternetOpenUrlA(root, url.c_str(), headers, headersLength, kFlags, 0);
}

// ASSERT inside a void helper only returns from the helper, so a failed set is reported but the
// calling test carries on.
void SetRequestTimeout(HINTERNET root, DWORD ms)
{
    ASSERT_TRUE(InternetSetOptionA(root, INTERNET_OPTION_REQUEST_TIMEOUT, &ms, sizeof ms));
}

// Each byte depends on its index: ('a' + (7i + i/26) mod 26), so i=0 gives 'a', i=1 gives 'h' and
// i=26 gives 'b'. The i/26 term shifts each run of 26 so the sequence only repeats after 676
// bytes, which makes a piece returned out of order or twice show up as a mismatch.
std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

// Reads the whole body in reads of `chunk` bytes; false when a read fails.
bool ReadAll(HINTERNET file, std::string& body, DWORD chunk = 64000)
{
    body.clear();
    std::vector<char> buffer(chunk);
    for (int guard = 0; guard < 100000; ++guard) {
        // Preset to nonzero so that a successful read that leaves n untouched is not mistaken for
        // the zero count that marks the end of the body.
        DWORD n = 12345;
        if (!InternetReadFile(file, buffer.data(), chunk, &n))
            return false;
        if (n == 0)
            return true;
        // A count larger than the buffer cannot be genuine, so it is treated as a failed read
        // rather than appended.
        if (n > chunk)
            return false;
        body.append(buffer.data(), n);
    }
    // Reached only after 100000 reads that each returned data; a body that never ends counts as a
    // failure instead of looping forever.
    return false;
}

std::string HeaderPart(const std::string& head)
{
    // Drops the request line, so searches for header text cannot match the same words in the URL's
    // query; a head with no CRLF gives an empty string.
    const std::size_t lineEnd = head.find("\r\n");
    return lineEnd == std::string::npos ? std::string() : head.substr(lineEnd + 2);
}

} // namespace

TEST(InternetHandles, DefaultBoundsAreTheDocumentedOnes)
{
    Handle root(OpenRoot());
    ASSERT_TRUE(root);
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_TRUE(InternetQueryOptionA(root.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &value, &size));
    EXPECT_EQ(value, 10000u);
    EXPECT_EQ(value, INTERNET_DEFAULT_CONNECT_TIMEOUT_MS);
    ASSERT_TRUE(InternetQueryOptionA(root.Get(), INTERNET_OPTION_REQUEST_TIMEOUT, &value, &size));
    EXPECT_EQ(value, 30000u);
    EXPECT_EQ(value, INTERNET_DEFAULT_REQUEST_TIMEOUT_MS);

    // A bound cannot be switched off.
    DWORD zero = 0;
    // A zero timeout is refused and the 30000 ms value stays in place.
    EXPECT_FALSE(InternetSetOptionA(root.Get(), INTERNET_OPTION_REQUEST_TIMEOUT, &zero, sizeof zero));
    ASSERT_TRUE(InternetQueryOptionA(root.Get(), INTERNET_OPTION_REQUEST_TIMEOUT, &value, &size));
    EXPECT_EQ(value, 30000u);
}

TEST(InternetHandles, InvalidHandlesAreRefusedNotUsed)
{
    EXPECT_FALSE(InternetCloseHandle(nullptr));
    DWORD n = 7;
    char buffer[16];
    // On failure the count is set to 0, overwriting the 7 it held.
    EXPECT_FALSE(InternetReadFile(nullptr, buffer, sizeof buffer, &n));
    EXPECT_EQ(n, 0u);

    HINTERNET root = OpenRoot();
    ASSERT_NE(root, nullptr);
    // A root handle is not something to read from.
    EXPECT_FALSE(InternetReadFile(root, buffer, sizeof buffer, &n));
    EXPECT_TRUE(InternetCloseHandle(root));
    // The first close ends the handle, so the second close, and the opens that follow, see an
    // invalid handle and fail.
    EXPECT_FALSE(InternetCloseHandle(root));
    EXPECT_EQ(InternetOpenUrlA(root, "http://127.0.0.1:1/", nullptr, 0, kFlags, 0), nullptr);
    EXPECT_EQ(InternetOpenUrlA(nullptr, "http://127.0.0.1:1/", nullptr, 0, kFlags, 0), nullptr);
    // Even these failures leave an error text behind.
    EXPECT_STRNE(InternetGetLastErrorText(), "");
}

TEST(InternetRead, BodyReadInPiecesOfAnySize)
{
    const std::string body = Pattern(1000);
    LoopbackServer server(
        LoopbackServer::Answering([&](const std::string&) { return LoopbackServer::Reply(200, body); }));
    Handle root(OpenRoot());
    Handle file(OpenUrl(root.Get(), server.Url("/q")));
    ASSERT_TRUE(file) << InternetGetLastErrorText();

    std::string got;
    char buffer[600];
    // Reads of 1, 7, 100 and 600 bytes take 708; the last read of 600 gets only the 292 that
    // remain, so the 1000-byte body arrives whole and in order.
    for (DWORD size : { 1u, 7u, 100u, 600u, 600u }) {
        DWORD n = 0;
        ASSERT_TRUE(InternetReadFile(file.Get(), buffer, size, &n));
        got.append(buffer, n);
    }
    EXPECT_EQ(got, body);
    DWORD n = 99;
    // After the end, a read succeeds with a count of 0, and so does a read into a zero-size
    // buffer.
    EXPECT_TRUE(InternetReadFile(file.Get(), buffer, sizeof buffer, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(InternetReadFile(file.Get(), buffer, 0, &n));
    EXPECT_EQ(n, 0u);
}

TEST(InternetRead, OneReadOf64000GivesExactlyTheFirst64000Bytes)
{
    const std::string body = Pattern(150000);
    LoopbackServer server(
        LoopbackServer::Answering([&](const std::string&) { return LoopbackServer::Reply(200, body); }));
    Handle root(OpenRoot());
    Handle file(OpenUrl(root.Get(), server.Url("/q")));
    ASSERT_TRUE(file) << InternetGetLastErrorText();
    std::vector<char> buffer(64000);
    DWORD n = 0;
    ASSERT_TRUE(InternetReadFile(file.Get(), buffer.data(), 64000, &n));
    // One 64000-byte request returns all 64000, not whatever happened to have arrived first.
    ASSERT_EQ(n, 64000u);
    EXPECT_EQ(std::string(buffer.data(), n), body.substr(0, 64000));
    // The rest is still there, in order, for whoever asks.
    std::string rest;
    // The remaining 86000 bytes come in 5000-byte reads and must follow on exactly from byte
    // 64000.
    ASSERT_TRUE(ReadAll(file.Get(), rest, 5000));
    EXPECT_EQ(rest, body.substr(64000));
}

TEST(InternetRead, BodyFramingsAndStatusesAllReadTheSame)
{
    const std::string text = Pattern(3000);
    struct Case {
        const char* name;
        std::string reply;
        std::string body;
    };
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Three chunks of 1000 bytes, each headed "3e8", then the closing zero chunk.
    for (std::size_t pos = 0; pos < text.size(); pos += 1000) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", std::min<std::size_t>(1000, text.size() - pos));
        chunked += size + text.substr(pos, 1000) + "\r\n";
    }
    chunked += "0\r\n\r\n";
    // Status codes 204, 404 and 500 change nothing about reading: a body is returned if there is
    // one, and an HTTP/1.0 reply without a length ends where the server closes.
    const std::vector<Case> cases = {
        { "empty body", LoopbackServer::Reply(200, ""), "" },
        { "no content", "HTTP/1.1 204 No Content\r\n\r\n", "" },
        { "chunked", chunked, text },
        { "not found page", LoopbackServer::Reply(404, "<html>no such page</html>"), "<html>no such page</html>" },
        { "server error page", LoopbackServer::Reply(500, text), text },
        { "ended by close", "HTTP/1.0 200 OK\r\n\r\n" + text, text },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](LoopbackServer::Connection& connection) {
            std::string head;
            if (connection.ReadRequest(head))
                connection.Send(c.reply);
        });
        Handle root(OpenRoot());
        Handle file(OpenUrl(root.Get(), server.Url("/q")));
        ASSERT_TRUE(file) << InternetGetLastErrorText();
        std::string body;
        EXPECT_TRUE(ReadAll(file.Get(), body));
        EXPECT_EQ(body, c.body);
    }
}

TEST(InternetRead, BodyCutOffByTheServerFails)
{
    const std::string text = Pattern(1000);
    // Each reply promises more than it sends: a 5000-byte length with only 1000 bytes, a
    // 0x100-byte chunk holding only "abc", and a 5000-byte length with no body at all.
    const std::vector<std::string> replies = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + text,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" + text + "\r\n100\r\nabc",
        "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n",
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply.substr(0, 60));
        LoopbackServer server([&](LoopbackServer::Connection& connection) {
            std::string head;
            if (connection.ReadRequest(head))
                connection.Send(reply);
        });
        Handle root(OpenRoot());
        Handle file(OpenUrl(root.Get(), server.Url("/q")));
        ASSERT_TRUE(file) << "the reply's headers did arrive: " << InternetGetLastErrorText();
        std::vector<char> buffer(64000);
        DWORD n = 0;
        // The headers were complete, so the open succeeded; the read of 64000 must then fail
        // instead of returning the part that arrived.
        EXPECT_FALSE(InternetReadFile(file.Get(), buffer.data(), 64000, &n));
        EXPECT_STRNE(InternetGetLastErrorText(), "");
    }
}

TEST(InternetOpen, RedirectsAreFollowedUpToFive)
{
    LoopbackServer server(LoopbackServer::Answering([](const std::string& head) {
        if (head.rfind("GET /final ", 0) == 0)
            return LoopbackServer::Reply(200, "arrived");
        if (head.rfind("GET /hop", 0) == 0) {
            // "GET /hop" is eight characters, so head[8] is the digit of the hop: /hop3 redirects
            // to /hop4, and /hop5 to /final.
            const int hop = head[8] - '0';
            const std::string next = hop >= 5 ? "/final" : "/hop" + std::to_string(hop + 1);
            return LoopbackServer::Reply(302, "moved", "Location: " + next + "\r\n");
        }
        // Every other path, /loop included, redirects to /loop itself.
        return LoopbackServer::Reply(301, "loop", "Location: /loop\r\n");
    }));
    Handle root(OpenRoot());
    {
        // /hop1 .. /hop5 then /final: five redirects.
        Handle file(OpenUrl(root.Get(), server.Url("/hop1")));
        ASSERT_TRUE(file) << InternetGetLastErrorText();
        std::string body;
        ASSERT_TRUE(ReadAll(file.Get(), body));
        EXPECT_EQ(body, "arrived");
    }
    {
        // A redirect loop ends in failure, not in an endless request.
        Handle file(OpenUrl(root.Get(), server.Url("/loop")));
        EXPECT_FALSE(file);
    }
}

TEST(InternetOpen, FailsWithoutAServerOrAUsableUrl)
{
    RefusingPort refusing;
    Handle root(OpenRoot());
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/cgi-bin/squote.exe";
    // A refused port, an empty string, malformed URLs, schemes other than http and an address with
    // no scheme all fail at the open, each leaving an error text.
    const std::vector<std::string> urls = {
        refused,
        "",
        "not a url",
        "http://",
        "http:///path",
        "ftp://127.0.0.1/file",
        "file:///etc/passwd",
        "127.0.0.1:8642/cgi-bin/squote.exe",
        "gopher://127.0.0.1/",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Handle file(OpenUrl(root.Get(), url));
        EXPECT_FALSE(file);
        EXPECT_STRNE(InternetGetLastErrorText(), "");
    }
    EXPECT_EQ(InternetOpenUrlA(root.Get(), nullptr, nullptr, 0, kFlags, 0), nullptr);
}

TEST(InternetOpen, ServerThatNeverAnswersFailsWithinTheBound)
{
    LoopbackServer server([](LoopbackServer::Connection& connection) {
        std::string head;
        if (connection.ReadRequest(head))
            connection.Idle(20000);
    });
    Handle root(OpenRoot());
    // The server reads the request and then stays silent for 20 s; the 1200 ms request bound has
    // to end the open well before that.
    SetRequestTimeout(root.Get(), 1200);
    const auto start = std::chrono::steady_clock::now();
    Handle file(OpenUrl(root.Get(), server.Url("/q")));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(file);
    // Generous: only shows the bound is the one set, not the 30 s default.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(InternetRead, BodyThatStallsOrTricklesFailsWithinTheBound)
{
    for (bool trickle : { false, true }) {
        SCOPED_TRACE(trickle ? "trickle" : "stall");
        LoopbackServer server([&](LoopbackServer::Connection& connection) {
            std::string head;
            if (!connection.ReadRequest(head))
                return;
            if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789"))
                return;
            if (!trickle) {
                connection.Idle(20000);
                return;
            }
            // Each byte arrives 200 ms after the one before, far inside the 1500 ms bound, yet the
            // read must still fail in under 10 s, so the bound holds for the read as a whole and
            // not only for silences. Stopping lets the loop end early once the server is shutting
            // down.
            for (int i = 0; i < 100 && !server.Stopping(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (!connection.Send("x"))
                    return;
            }
        });
        Handle root(OpenRoot());
        SetRequestTimeout(root.Get(), 1500);
        Handle file(OpenUrl(root.Get(), server.Url("/q")));
        ASSERT_TRUE(file) << InternetGetLastErrorText();
        std::vector<char> buffer(64000);
        DWORD n = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(InternetReadFile(file.Get(), buffer.data(), 64000, &n));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

TEST(InternetOpen, SendsTheAgentAndOnlyHeaderLinesOfTheHeaderText)
{
    LoopbackServer server(
        LoopbackServer::Answering([](const std::string&) { return LoopbackServer::Reply(200, "ok"); }));
    Handle root(OpenRoot());
    // The program passes its query string as header text, with its length.
    const std::string query = "SOURCE=msn&format=fraction&tables=table&TICKER=ABC+XYZ";
    const std::string url = server.Url("/cgi-bin/squote.exe?" + query);
    Handle first(OpenUrl(root.Get(), url, query.c_str(), static_cast<DWORD>(query.size())));
    ASSERT_TRUE(first) << InternetGetLastErrorText();
    first.Reset();

    // Text with a length of -1 is read up to its NUL. Lines without a colon, with a space in the
    // name or with a control byte are dropped; lines ended by a bare LF count, an empty value is
    // kept and the value of X-Last is trimmed.
    const char* text = "X-Quote-Test: yes\r\nnot a header line\r\nBad Name: no\r\n"
                       "X-Control: a\x01z\nX-Empty:\nX-Last:   two words  ";
    Handle second(OpenUrl(root.Get(), server.Url("/two"), text, static_cast<DWORD>(-1)));
    ASSERT_TRUE(second) << InternetGetLastErrorText();
    second.Reset();

    // The length counts: what lies beyond it is not looked at.
    const char* cut = "X-Kept: 1\r\nX-Beyond: 2";
    // "X-Kept: 1" is exactly nine characters, so the length ends the text just before its CRLF and
    // X-Beyond is never seen.
    Handle third(OpenUrl(root.Get(), server.Url("/three"), cut, 9));
    ASSERT_TRUE(third) << InternetGetLastErrorText();
    third.Reset();

    const std::vector<std::string> heads = server.Requests();
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0].rfind("GET /cgi-bin/squote.exe?" + query + " HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("\r\nUser-Agent: Tarvex\r\n"), std::string::npos) << heads[0];
    EXPECT_EQ(HeaderPart(heads[0]).find("SOURCE="), std::string::npos) << heads[0];
    // RELOAD keeps caches on the way out of it as well.
    EXPECT_NE(heads[0].find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << heads[0];

    const std::string h = HeaderPart(heads[1]);
    EXPECT_NE(h.find("X-Quote-Test: yes\r\n"), std::string::npos) << h;
    EXPECT_NE(h.find("X-Empty:"), std::string::npos) << h;
    EXPECT_NE(h.find("X-Last: two words\r\n"), std::string::npos) << h;
    EXPECT_EQ(h.find("not a header line"), std::string::npos) << h;
    EXPECT_EQ(h.find("Bad Name"), std::string::npos) << h;
    EXPECT_EQ(h.find("X-Control"), std::string::npos) << h;

    EXPECT_NE(heads[2].find("X-Kept: 1\r\n"), std::string::npos) << heads[2];
    EXPECT_EQ(heads[2].find("X-Beyond"), std::string::npos) << heads[2];
}

TEST(InternetOpen, BytesAUrlCannotHoldAreSentEncoded)
{
    LoopbackServer server(
        LoopbackServer::Answering([](const std::string&) { return LoopbackServer::Reply(200, "ok"); }));
    Handle root(OpenRoot());
    Handle file(OpenUrl(root.Get(), server.Url("/cgi-bin/squote.exe?TICKER=A B+C&D+\xC9T")));
    ASSERT_TRUE(file) << InternetGetLastErrorText();
    file.Reset();
    const std::vector<std::string> heads = server.Requests();
    ASSERT_EQ(heads.size(), 1u);
    // The space becomes %20 and the byte 0xC9 becomes %C9, while + and & pass through unchanged.
    EXPECT_EQ(heads[0].rfind("GET /cgi-bin/squote.exe?TICKER=A%20B+C&D+%C9T HTTP/1.1\r\n", 0), 0u) << heads[0];
}

TEST(InternetOpen, ProxyFromTheEnvironmentIsUsed)
{
    LoopbackServer proxy(
        LoopbackServer::Answering([](const std::string&) { return LoopbackServer::Reply(200, "via proxy"); }));
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    // The variable is set only for the opens and is unset before any assertion can return early;
    // quotes.example is never contacted directly, since the proxy answers for it.
    ASSERT_EQ(setenv("http_proxy", proxyUrl.c_str(), 1), 0);
    Handle root(OpenRoot());
    Handle file(OpenUrl(root.Get(), "http://quotes.example/cgi-bin/squote.exe?TICKER=ABC"));
    unsetenv("http_proxy");
    ASSERT_TRUE(file) << InternetGetLastErrorText();
    std::string body;
    ASSERT_TRUE(ReadAll(file.Get(), body));
    EXPECT_EQ(body, "via proxy");
    const std::vector<std::string> heads = proxy.Requests();
    ASSERT_EQ(heads.size(), 1u);
    // A request to a proxy carries the full URL in its request line, not just the path.
    EXPECT_EQ(heads[0].rfind("GET http://quotes.example/cgi-bin/squote.exe?TICKER=ABC HTTP/1.1\r\n", 0), 0u)
        << heads[0];
}

TEST(InternetConnections, ReadRepliesShareOneConnectionAndHalfReadOnesDoNot)
{
    const std::string big = Pattern(200000);
    LoopbackServer server(LoopbackServer::Answering([&](const std::string& head) {
        if (head.rfind("GET /big ", 0) == 0)
            return LoopbackServer::Reply(200, big);
        // Answers with its own path: "GET /one HTTP/1.1" gives "/one", the text between the fourth
        // character and the next space.
        return LoopbackServer::Reply(200, head.substr(4, head.find(' ', 4) - 4));
    }));
    Handle root(OpenRoot());
    for (const char* path : { "/one", "/two" }) {
        Handle file(OpenUrl(root.Get(), server.Url(path)));
        ASSERT_TRUE(file) << InternetGetLastErrorText();
        std::string body;
        ASSERT_TRUE(ReadAll(file.Get(), body));
        EXPECT_EQ(body, path);
    }
    // Two replies read to their end leave the connection free, so both requests use the same one.
    EXPECT_EQ(server.Connections(), 1);

    {
        // Left half-read: the next request must not find the rest of this
        // reply in front of its own.
        Handle file(OpenUrl(root.Get(), server.Url("/big")));
        ASSERT_TRUE(file) << InternetGetLastErrorText();
        std::vector<char> buffer(1000);
        DWORD n = 0;
        // Only 1000 of the 200000 bytes are read before the handle is closed at the end of the
        // block.
        ASSERT_TRUE(InternetReadFile(file.Get(), buffer.data(), 1000, &n));
        EXPECT_EQ(n, 1000u);
    }
    Handle file(OpenUrl(root.Get(), server.Url("/three")));
    ASSERT_TRUE(file) << InternetGetLastErrorText();
    std::string body;
    ASSERT_TRUE(ReadAll(file.Get(), body));
    EXPECT_EQ(body, "/three");
    // /three has to get its own body, not the rest of /big, and it arrives on a second connection.
    EXPECT_EQ(server.Connections(), 2);
}

TEST(InternetConnections, HugeReplyIsNotFetchedBeyondWhatIsRead)
{
    const std::size_t total = std::size_t{ 10 } * 1024 * 1024;
    std::atomic<bool> sentAll{ false };
    LoopbackServer server([&](LoopbackServer::Connection& connection) {
        connection.SetSendBuffer(64 * 1024);
        std::string head;
        if (!connection.ReadRequest(head))
            return;
        const std::string block = Pattern(65536);
        if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n"))
            return;
        // 10 MiB in 65536-byte blocks is 160 sends; with a 64 KiB send buffer they can get only a
        // little ahead of what the client reads.
        for (std::size_t sent = 0; sent < total; sent += block.size()) {
            if (!connection.Send(block, 3000))
                return;
        }
        sentAll = true;
    });
    Handle root(OpenRoot());
    Handle file(OpenUrl(root.Get(), server.Url("/huge")));
    ASSERT_TRUE(file) << InternetGetLastErrorText();
    std::vector<char> buffer(64000);
    DWORD n = 0;
    ASSERT_TRUE(InternetReadFile(file.Get(), buffer.data(), 64000, &n));
    ASSERT_EQ(n, 64000u);
    EXPECT_EQ(std::string(buffer.data(), 100), Pattern(65536).substr(0, 100));
    // Give a layer that kept reading ahead the time to show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Less than 5 MiB sent shows the client did not go on fetching past the 64000 bytes asked for.
    EXPECT_LT(server.BytesSent(), total / 2);
    file.Reset();
    // Closing the handle ends the transfer, so the server never reaches the end of its 160 blocks.
    EXPECT_FALSE(sentAll.load());
}

TEST(InternetHandles, ClosingTheRootClosesItsUrlHandles)
{
    LoopbackServer server(
        LoopbackServer::Answering([](const std::string&) { return LoopbackServer::Reply(200, Pattern(100000)); }));
    HINTERNET root = OpenRoot();
    ASSERT_NE(root, nullptr);
    HINTERNET file = OpenUrl(root, server.Url("/q"));
    ASSERT_NE(file, nullptr) << InternetGetLastErrorText();
    EXPECT_TRUE(InternetCloseHandle(root));
    char buffer[100];
    DWORD n = 0;
    // Closing the root also ended the URL handle opened through it, so reading from it and closing
    // it both fail.
    EXPECT_FALSE(InternetReadFile(file, buffer, sizeof buffer, &n));
    EXPECT_FALSE(InternetCloseHandle(file));
}
