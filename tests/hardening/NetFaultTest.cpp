// The refresh of a page against servers that misbehave on the wire: each
// case ends within the bounds with the status text of its kind, or with the
// rows its body holds, and a failed refresh leaves the rows the page had.
// (A refused port, a body closed short, a silent server and a reply over
// 64000 bytes are in the app suite; the wire-level forms in the net suite.)

#include "TarvexWorld.h"

#include "LoopbackServer.h"
#include "WinInet.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Every refresh starts from these rows, so a failed refresh must leave exactly them, and no row of
// the new body may appear.
const Table kOldRows = { { "SYMBOL", "LAST" }, { "OLD", "1" } };
// Set as both the connect and the request timeout; the 12 s limits below leave room above it while
// staying far under the 30 s request default.
constexpr DWORD kBoundMs = 2000;

class NetFaultTest : public TarvexWorld {
protected:
    void SetUp() override
    {
        // The base SetUp and Start have to run first, so that ActiveDoc returns a document and
        // app->m_hInternet exists to take the options.
        TarvexWorld::SetUp();
        Start();
        doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        // A local copy, because InternetSetOptionA takes a pointer to the value and its size.
        DWORD ms = kBoundMs;
        ASSERT_TRUE(InternetSetOptionA(app->m_hInternet, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
        ASSERT_TRUE(InternetSetOptionA(app->m_hInternet, INTERNET_OPTION_REQUEST_TIMEOUT, &ms, sizeof ms));
        SetTickers(doc, { "ABC" });
    }

    // One refresh from a page showing kOldRows; how long it took.
    std::chrono::milliseconds Refresh(const LoopbackServer& server)
    {
        // Clears status pane 0 and the recorded beeps, so each case checks only what its own
        // refresh did; the timing covers UpdateQuotes alone, which has finished by the time it
        // returns.
        SetHost(server.Host());
        SetRows(doc, kOldRows);
        Frame()->m_wndStatusBar.SetPaneText(0, "");
        beeps.clear();
        const auto t0 = Clock::now();
        doc->UpdateQuotes();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    }

    // The active document found in SetUp; the fixture does not own it.
    CTarvexDoc* doc = nullptr;
};

std::string Head(const std::string& extra = "")
{
    // The status line only; callers add the rest of the head, so a reply can be cut off before the
    // blank line that ends its headers.
    return "HTTP/1.1 200 OK\r\n" + extra;
}

std::string WithLength(int status, const std::string& body)
{
    // The length is the body's byte count, so a body holding NUL bytes is still framed exactly: a
    // 1000-byte body gives "Content-Length: 1000".
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
           + body;
}

// Splits body into pieces of `piece` bytes, each headed by its length in lowercase hex, with a
// shorter last piece if needed; a 100-byte body in pieces of 40 gives chunks of 28, 28 and 14
// (hex) before the zero chunk. piece must not be 0, or pos never advances.
std::string Chunked(const std::string& body, std::size_t piece)
{
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t pos = 0; pos < body.size(); pos += piece) {
        const std::string part = body.substr(pos, piece);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// The reply head, then a reset.
void ResetAfter(LoopbackServer::Connection& c, const std::string& sent)
{
    std::string head;
    // Reset runs even when no request was read, so the client sees a reset connection rather than
    // an orderly close.
    if (c.ReadRequest(head))
        c.Send(sent);
    c.Reset();
}

TEST_F(NetFaultTest, FailuresKeepTheRowsAndSayWhichStepFailed)
{
    // The page a successful fetch would produce; its "NEW" row must never reach the document.
    const std::string body = QuotePage({ { "SYMBOL", "LAST" }, { "NEW", "2" } });
    struct Case {
        const char* name;
        LoopbackServer::Script script;
        const char* pane;
    };
    // Failures before a complete reply head are expected to show "Can't connect to server", and
    // failures after the head arrived "Can't read from server".
    const Case cases[] = {
        { "reset before any reply", [](LoopbackServer::Connection& c) { ResetAfter(c, ""); },
          "Can't connect to server" },
        { "reset during the headers", [](LoopbackServer::Connection& c) { ResetAfter(c, Head("Content-Len")); },
          "Can't connect to server" },
        { "reset mid-body",
          [&](LoopbackServer::Connection& c) {
              // The head promises 5000 bytes, but the reset comes after half of the page, while
              // the client is still waiting for the rest.
              ResetAfter(c, Head("Content-Length: 5000\r\n\r\n") + body.substr(0, body.size() / 2));
          },
          "Can't read from server" },
        { "reset mid-chunk",
          [&](LoopbackServer::Connection& c) {
              const std::string full = Chunked(body, 40);
              // Dropping the last 20 bytes removes the closing zero chunk, so the reset comes
              // before the chunked body is complete.
              ResetAfter(c, full.substr(0, full.size() - 20));
          },
          "Can't read from server" },
        { "closed without a word",
          [](LoopbackServer::Connection& c) {
              std::string head;
              // The request is read and the script returns without sending a byte.
              c.ReadRequest(head);
          },
          "Can't connect to server" },
        { "headers trickled a byte a second",
          [](LoopbackServer::Connection& c) {
              std::string head;
              // At one byte per second the head cannot finish within the 2 s bound, so the open
              // itself times out.
              if (c.ReadRequest(head))
                  c.Trickle(Head("Content-Length: 10\r\n\r\n0123456789"), 1000);
          },
          "Can't connect to server" },
        { "body trickled a byte a second",
          [&](LoopbackServer::Connection& c) {
              std::string head;
              // The whole head goes out at once, so the open succeeds and it is the body read that
              // runs out of time.
              if (c.ReadRequest(head) && c.Send(Head("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n")))
                  c.Trickle(body, 1000);
          },
          "Can't read from server" },
        { "redirected to a refusing port",
          [this](LoopbackServer::Connection& c) {
              // Captures this to reach the fixture's refusing member, whose port turns the
              // followed redirect into a refused connection.
              std::string head;
              if (c.ReadRequest(head))
                  c.Send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(refusing.Port())
                         + "/cgi-bin/squote.exe\r\nContent-Length: 0\r\n\r\n");
          },
          "Can't connect to server" },
        { "redirected in a loop",
          [](LoopbackServer::Connection& c) {
              std::string head;
              // Every request on the connection gets another redirect to /again, so the loop ends
              // only when a read or send fails.
              while (c.ReadRequest(head)
                     && c.Send("HTTP/1.1 301 Moved\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n")) {
              }
          },
          "Can't connect to server" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so Connections counts only that case's connections.
        LoopbackServer server(c.script);
        const auto took = Refresh(server);
        EXPECT_EQ(Pane(0), c.pane);
        EXPECT_EQ(beeps, std::vector<UINT>{ MB_ICONEXCLAMATION });
        EXPECT_EQ(Rows(doc), kOldRows);
        // The view lists only the data row of kOldRows, not its header row.
        EXPECT_EQ(Snapshot(ActiveView()).lines, (std::vector<Strings>{ { "OLD", "1" } }));
        EXPECT_TRUE(doc->m_strPage.IsEmpty());
        EXPECT_FALSE(doc->m_bBusy);
        // At least one connection shows the failure came from this server's script.
        EXPECT_GE(server.Connections(), 1);
        // The bound is 2 s; what matters is that it is not the 30 s default.
        EXPECT_LT(took, std::chrono::seconds(12));
    }
}

TEST_F(NetFaultTest, BodiesOfEveryFramingAndStatusAreParsed)
{
    const Table rows = { { "SYMBOL", "LAST" }, { "NEW", "2" } };
    const std::string body = QuotePage(rows);
    // NUL bytes at the start, inside a cell, as a whole cell and after the table, plus high bytes
    // in a cell; the expected rows keep them as cell text.
    std::string binary = std::string("\0\x01\xFF", 3) + "<table><tr><td>A" + std::string(1, '\0') + "B</td><td>\x7F\xFE"
                         + "</td></tr><tr><td>" + std::string(3, '\0') + "</td></tr></table>" + std::string(1, '\0');
    struct Case {
        const char* name;
        std::function<std::string(const std::string& head)> reply;
        Table rows;
    };
    const Case cases[] = {
        { "chunked in small pieces", [&](const std::string&) { return Chunked(body, 7); }, rows },
        { "server error with a table", [&](const std::string&) { return WithLength(500, body); }, rows },
        { "redirected once",
          [&](const std::string& head) {
              // rfind with position 0 is a prefix test, so only a request starting "GET /moved "
              // gets the page and every other request is redirected there.
              return head.rfind("GET /moved ", 0) == 0
                         ? WithLength(200, body)
                         : "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n";
          },
          rows },
        // NUL bytes neither end the text nor hide the table behind them.
        { "binary with NUL bytes",
          [&](const std::string&) { return WithLength(200, binary); },
          { { std::string("A\0B", 3), "\x7F\xFE" }, { std::string(3, '\0') } } },
        { "no table at all", [&](const std::string&) { return WithLength(200, std::string(1000, '\0')); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](LoopbackServer::Connection& conn) {
            std::string head;
            // Answers every request on the connection, so the second request of a redirect gets
            // its reply if it comes on the same connection.
            while (conn.ReadRequest(head) && conn.Send(c.reply(head))) {
            }
        });
        Refresh(server);
        EXPECT_EQ(Rows(doc), c.rows);
        EXPECT_TRUE(beeps.empty());
        EXPECT_EQ(Pane(0), "");
        EXPECT_TRUE(doc->m_strPage.IsEmpty());
    }
}

TEST_F(NetFaultTest, TenMegabyteReplyIsParsedOnlyToItsFirst64000Bytes)
{
    std::string body = "<html><body><table>\n";
    // Rows are added until the body reaches 10 MiB; each has a distinct symbol and value, so a
    // mismatch in the oracle comparison shows where it occurred.
    for (int i = 0; body.size() < std::size_t{ 10 } * 1024 * 1024; ++i)
        body += "<tr><td>S" + std::to_string(i) + "</td><td>" + std::to_string(i * 7) + "</td></tr>\n";
    body += "</table></body></html>";

    LoopbackServer server([&](LoopbackServer::Connection& c) {
        // With a 64 KiB send buffer the server can get only a little ahead of what the client
        // reads, so BytesSent tracks what the refresh actually pulled.
        c.SetSendBuffer(64 * 1024);
        std::string head;
        if (c.ReadRequest(head))
            c.Send(WithLength(200, body), 3000);
    });
    const auto took = Refresh(server);

    // A second document parses exactly the first 64000 bytes, a prefix that ends partway through a
    // row, so the comparison uses the parser's own handling of the cut row rather than
    // hand-written rows.
    CTarvexDoc oracle;
    oracle.m_strPage = CString(body.substr(0, 64000));
    oracle.ParsePage();
    const Table rows = Rows(doc);
    EXPECT_EQ(rows, Rows(&oracle));
    // A row such as "<tr><td>S123</td><td>861</td></tr>" plus its newline is about 36 bytes, so
    // 64000 bytes hold about 1770 rows; more than 1000 shows the prefix really was parsed.
    EXPECT_GT(rows.size(), 1000u);
    EXPECT_TRUE(beeps.empty());
    // Nothing near the whole reply was taken in.
    EXPECT_LT(server.BytesSent(), body.size() / 2);
    EXPECT_LT(took, std::chrono::seconds(12));
}

} // namespace
