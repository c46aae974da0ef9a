// The refresh of one quote page against scripted loopback servers: what the
// server receives, and what the page, its views, the status bar and the
// speaker show for each kind of reply.

#include "TarvexWorld.h"

#include "LoopbackServer.h"
#include "WinInet.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

namespace {

// Fixture that starts the app world and keeps its active document and view for every test; tests
// reach the server only through the host setting.
class QuoteRetrievalTest : public TarvexWorld {
protected:
    // TarvexWorld::SetUp has to run before Start(). A null doc or view is a fatal failure here, so
    // gtest skips the test body.
    void SetUp() override
    {
        TarvexWorld::SetUp();
        Start();
        doc = ActiveDoc();
        view = ActiveView();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(view, nullptr);
    }
    // Points the app's host setting at this loopback server's port on 127.0.0.1.
    void Serve(const LoopbackServer& server) { SetHost("127.0.0.1:" + std::to_string(server.Port())); }

    CTarvexDoc* doc = nullptr;
    CTarvexView* view = nullptr;
};

// A header row plus one data row. A refresh that fails or makes no request must leave these rows
// in place.
const Table kOldRows = { { "SYMBOL", "LAST" }, { "OLD", "1" } };

// Skips the request line, then collects each line up to the next CRLF. It stops at the blank line
// that ends the head, or when no CRLF follows. For example, "GET / HTTP/1.1\r\nHost: h\r\n\r\n"
// gives {"Host: h"}, and a head with no CRLF gives an empty list.
Strings HeaderLines(const std::string& head)
{
    Strings lines;
    std::size_t pos = head.find("\r\n"); // past the request line
    while (pos != std::string::npos) {
        // Moves past the CRLF just found. When end equals pos, the line is empty, which is the end
        // of the headers.
        pos += 2;
        const std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos || end == pos)
            break;
        lines.push_back(head.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

TEST_F(QuoteRetrievalTest, RequestAsTheServerSeesIt)
{
    // Every case gets the same minimal page back, because only the request matters here.
    LoopbackServer server(LoopbackServer::Answering(
        [](const std::string&) { return LoopbackServer::Reply(200, QuotePage({ { "SYMBOL" } })); }));
    Serve(server);

    struct Case {
        Strings tickers;
        const char* symbols; // the query after "TICKER=", as sent
    };
    // The tickers are joined with '+', so empty tickers leave empty slots. Reserved bytes, space,
    // '%', CR, LF and non-ASCII bytes are percent-encoded, with space as %20 rather than '+'. Only
    // letters, digits and "-._~" pass through unchanged.
    const Case cases[] = {
        { { "ABC" }, "ABC" },
        { { "ABC", "XYZ" }, "ABC+XYZ" },
        { { "ABC", "", "XYZ" }, "ABC++XYZ" },
        { { "ABC", "" }, "ABC+" },
        { { "" }, "" },
        { { "AT&T", "A B" }, "AT%26T+A%20B" },
        { { "A+B", "C#D", "\xC3\x89" }, "A%2BB+C%23D+%C3%89" },
        { { "A?B=C", "%41", "x/y" }, "A%3FB%3DC+%2541+x%2Fy" },
        { { "A\r\nX-Evil: 1" }, "A%0D%0AX-Evil%3A%201" },
        { { "-._~09az" }, "-._~09az" },
    };
    for (const Case& c : cases) {
        SetTickers(doc, c.tickers);
        // The server keeps every request from earlier cases, so each case checks for exactly one
        // new request.
        const std::size_t before = server.Requests().size();
        doc->UpdateQuotes();
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1) << c.symbols;
        const std::string& head = requests.back();
        EXPECT_EQ(head.compare(0, 4, "GET "), 0) << head;
        EXPECT_EQ(SymbolsOf(head), c.symbols) << head;
        const Strings headers = HeaderLines(head);
        EXPECT_NE(std::find(headers.begin(), headers.end(), "User-Agent: Tarvex"), headers.end()) << head;
        for (const std::string& line : headers) {
            // The query goes along as header text, but never as a header.
            EXPECT_NE(line.find(':'), std::string::npos) << line;
            // The case with CR LF in a ticker must not produce a line beginning with the text that
            // follows the CR LF.
            EXPECT_NE(line.compare(0, 6, "X-Evil"), 0) << head;
            EXPECT_NE(line.compare(0, 6, "SOURCE"), 0) << head;
        }
    }
    // No case is treated as a failure, and every refresh clears the busy flag on its way out.
    EXPECT_TRUE(beeps.empty());
    EXPECT_FALSE(doc->m_bBusy);
}

TEST_F(QuoteRetrievalTest, RefusedConnectionKeepsTheRowsAndItsStatusText)
{
    std::atomic<int> served{ 0 };
    LoopbackServer server(LoopbackServer::Answering([&](const std::string&) {
        // Each reply carries its own number. The first refresh shows 1, and the refresh after the
        // refused attempt shows 2, because the refused attempt never reached this server.
        const int n = ++served;
        return LoopbackServer::Reply(200, QuotePage({ { "SYMBOL", "N" }, { "ABC", std::to_string(n) } }));
    }));
    SetTickers(doc, { "ABC" });
    Serve(server);
    doc->UpdateQuotes();
    const Table rows = Rows(doc);
    ASSERT_EQ(rows, (Table{ { "SYMBOL", "N" }, { "ABC", "1" } }));
    // The list as shown after the first success, compared again after the failure.
    const ListSnapshot shown = Snapshot(view);

    // Switches the host to refusing's port, so the connection attempt fails.
    SetHost("127.0.0.1:" + std::to_string(refusing.Port()));
    doc->UpdateQuotes();
    // A failure beeps exactly once, with the exclamation sound, and puts its text in pane 0.
    EXPECT_EQ(beeps, std::vector<UINT>{ MB_ICONEXCLAMATION });
    EXPECT_EQ(Pane(0), "Can't connect to server");
    EXPECT_EQ(Rows(doc), rows);
    EXPECT_EQ(Snapshot(view), shown);
    EXPECT_FALSE(doc->m_bBusy);
    Idle(); // idle passes leave the message pane alone
    EXPECT_EQ(Pane(0), "Can't connect to server");

    // A later success shows its quotes but leaves the text where it is.
    Serve(server);
    doc->UpdateQuotes();
    EXPECT_EQ(Rows(doc), (Table{ { "SYMBOL", "N" }, { "ABC", "2" } }));
    EXPECT_EQ(Pane(0), "Can't connect to server");
    // The later success adds no beep.
    EXPECT_EQ(beeps.size(), 1u);
}

TEST_F(QuoteRetrievalTest, BodyCutOffMidTransfer)
{
    // Sends headers promising 5000 bytes, then only a short partial table, and returns.
    LoopbackServer server([](LoopbackServer::Connection& connection) {
        std::string head;
        if (connection.ReadRequest(head))
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<table><tr><td>NEW</td><td>2</td>");
    });
    Serve(server);
    SetTickers(doc, { "NEW" });
    SetRows(doc, kOldRows);
    const ListSnapshot shown = Snapshot(view);

    doc->UpdateQuotes();
    // The cut-off read is not retried.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(beeps, std::vector<UINT>{ MB_ICONEXCLAMATION });
    EXPECT_EQ(Pane(0), "Can't read from server");
    EXPECT_EQ(Rows(doc), kOldRows);
    EXPECT_EQ(Snapshot(view), shown);
    // The partial body is not left behind in the document.
    EXPECT_TRUE(doc->m_strPage.IsEmpty());
    EXPECT_FALSE(doc->m_bBusy);
}

TEST_F(QuoteRetrievalTest, OnlyTheFirst64000BytesAreParsed)
{
    // Fixed-size rows, with padding in front of the table chosen so that
    // byte 64000 falls ten bytes into the second cell of row k.
    const auto row = [](int i) {
        char buf[96];
        // In each row, the value cell is 'V', five digits and 30 'Q's, which makes 36 bytes. Every
        // row is 70 bytes long, and the value starts at offset 23.
        std::snprintf(buf, sizeof buf, "<tr><td>S%05d</td><td>V%05dQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ</td></tr>\n", i, i);
        return std::string(buf);
    };
    const std::size_t rowLength = row(0).size();
    const std::size_t valueOffset = row(0).find('V');
    const std::string start = "<html><body><table>\n";
    // With a 20-byte start, want is 64000 - 20 - 23 - 10 = 63947. So k = 913, and the padding is
    // 37 spaces. Row 913 then begins at 37 + 20 + 913 * 70 = 63967, and its value begins at 63990.
    const std::size_t want = 64000 - start.size() - valueOffset - 10;
    const int k = static_cast<int>(want / rowLength);
    const std::string body = std::string(want % rowLength, ' ') + start + [&] {
        std::string rows;
        for (int i = 0; i < 3000; ++i)
            rows += row(i);
        return rows;
    }() + "</table></body></html>";
    // Bytes 63990 to 63999, the last ten bytes inside the limit, are the first ten bytes of row
    // k's value.
    ASSERT_EQ(body.compare(64000 - 10, 10, row(k).substr(valueOffset, 10)), 0);
    // 3000 rows of 70 bytes place most of the body beyond the limit.
    ASSERT_GT(body.size(), 150000u);

    LoopbackServer server(
        LoopbackServer::Answering([&](const std::string&) { return LoopbackServer::Reply(200, body); }));
    Serve(server);
    SetTickers(doc, { "S00000" });
    doc->UpdateQuotes();

    const Table rows = Rows(doc);
    // Rows 0 to k are kept. Row k is cut at the limit, not dropped, and no row after it appears.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(k + 1));
    char symbol[16];
    std::snprintf(symbol, sizeof symbol, "S%05d", k - 1);
    // The row before the cut keeps its whole 36-byte value.
    EXPECT_EQ(rows[k - 1], (Strings{ symbol, row(k - 1).substr(valueOffset, 36) }));
    std::snprintf(symbol, sizeof symbol, "S%05d", k);
    EXPECT_EQ(rows[k], (Strings{ symbol, row(k).substr(valueOffset, 10) }));
    EXPECT_TRUE(beeps.empty());
    // The page buffer is cleared after parsing as well as after failure.
    EXPECT_TRUE(doc->m_strPage.IsEmpty());
}

TEST_F(QuoteRetrievalTest, WhateverBodyArrivesIsParsed)
{
    struct Case {
        const char* name;
        std::string reply;
        Table rows;
    };
    // The status code does not decide anything: a 404 that carries a table is parsed. An empty
    // body or a body without a table clears the rows. A close-delimited HTTP/1.0 body is read to
    // the end. Cells are upper-cased, and tag case is ignored.
    const Case cases[] = {
        { "empty body", LoopbackServer::Reply(200, ""), {} },
        { "no table", LoopbackServer::Reply(200, "<html><body>No quotes today</body></html>"), {} },
        { "error status with a table",
          LoopbackServer::Reply(404, QuotePage({ { "ERROR" }, { "NOT FOUND" } })),
          { { "ERROR" }, { "NOT FOUND" } } },
        { "closed without length",
          "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n<Table><TR><td>Sym</td></tr><tr><td>abc</td></tr></table>",
          { { "SYM" }, { "ABC" } } },
    };
    std::atomic<int> current{ 0 };
    // Serves any number of requests on one connection, choosing the reply by the current index
    // when each request arrives. It stops after a send fails or after a reply that closes the
    // connection.
    LoopbackServer server([&](LoopbackServer::Connection& connection) {
        std::string head;
        while (connection.ReadRequest(head)) {
            const std::string& reply = cases[current.load()].reply;
            if (!connection.Send(reply) || reply.find("Connection: close") != std::string::npos)
                return;
        }
    });
    Serve(server);
    SetTickers(doc, { "ABC" });
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        // Set before the refresh, so the handler picks this case's reply.
        current = i;
        SetRows(doc, kOldRows);
        doc->UpdateQuotes();
        EXPECT_EQ(Rows(doc), c.rows) << c.name;
        // The view's headings are the first row and its lines are the rest; an empty table gives
        // an empty snapshot.
        ListSnapshot expected;
        if (!c.rows.empty()) {
            expected.headings = c.rows[0];
            expected.lines.assign(c.rows.begin() + 1, c.rows.end());
        }
        EXPECT_EQ(Snapshot(view), expected) << c.name;
    }
    // One request per case, with no retries.
    EXPECT_EQ(server.Requests().size(), std::size(cases));
    EXPECT_TRUE(beeps.empty());
}

TEST_F(QuoteRetrievalTest, BusyPageAndEmptyTickerListMakeNoRequest)
{
    LoopbackServer server(LoopbackServer::Answering(
        [](const std::string&) { return LoopbackServer::Reply(200, QuotePage({ { "NEW" } })); }));
    Serve(server);
    SetRows(doc, kOldRows);
    const ListSnapshot shown = Snapshot(view);

    SetTickers(doc, { "ABC" });
    // UpdateQuotes returns at once while the page is busy. It does not clear a flag it did not
    // set, so the test has to reset it.
    doc->m_bBusy = TRUE;
    doc->UpdateQuotes();
    EXPECT_EQ(Rows(doc), kOldRows);
    EXPECT_EQ(Snapshot(view), shown);
    EXPECT_TRUE(doc->m_bBusy);
    doc->m_bBusy = FALSE;

    // An empty ticker list empties the rows and the view without sending a request.
    SetTickers(doc, {});
    doc->UpdateQuotes();
    EXPECT_TRUE(Rows(doc).empty());
    EXPECT_EQ(Snapshot(view), ListSnapshot{});
    EXPECT_FALSE(doc->m_bBusy);

    // Neither call opened a connection, and the empty list is not reported as a connection
    // failure.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(beeps.empty());
    EXPECT_NE(Pane(0), "Can't connect to server");
}

TEST_F(QuoteRetrievalTest, RefreshesOfAPageShareOneConnection)
{
    LoopbackServer server(LoopbackServer::Answering([](const std::string&) {
        return LoopbackServer::Reply(200, QuotePage({ { "SYMBOL" }, { "ABC" } }));
    }));
    Serve(server);
    SetTickers(doc, { "ABC" });
    doc->UpdateQuotes();
    doc->UpdateQuotes();
    EXPECT_EQ(server.Requests().size(), 2u);
    // Both requests travel over a single kept-alive connection.
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(QuoteRetrievalTest, SilentServerEndsWithinTheBounds)
{
    LoopbackServer server([](LoopbackServer::Connection& connection) {
        std::string head;
        // Reads the request, then holds the connection open for 30 seconds without replying.
        if (connection.ReadRequest(head))
            connection.Idle(30000);
    });
    Serve(server);
    DWORD ms = 1000;
    // Lowers the connect and request timeouts on the app's session handle to 1000 ms. That keeps
    // the refresh well inside the 20-second bound checked below.
    ASSERT_TRUE(InternetSetOptionA(app->m_hInternet, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
    ASSERT_TRUE(InternetSetOptionA(app->m_hInternet, INTERNET_OPTION_REQUEST_TIMEOUT, &ms, sizeof ms));
    SetTickers(doc, { "ABC" });
    SetRows(doc, kOldRows);

    const auto t0 = Clock::now();
    doc->UpdateQuotes();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(server.Requests().size(), 1u);
    // A request that times out is reported with the connection text, not the read text.
    EXPECT_EQ(Pane(0), "Can't connect to server");
    EXPECT_EQ(beeps, std::vector<UINT>{ MB_ICONEXCLAMATION });
    EXPECT_EQ(Rows(doc), kOldRows);
    EXPECT_FALSE(doc->m_bBusy);
}

TEST_F(QuoteRetrievalTest, BadServerHostIsNeverContacted)
{
    LoopbackServer server(LoopbackServer::Answering(
        [](const std::string&) { return LoopbackServer::Reply(200, QuotePage({ { "SYMBOL" } })); }));
    const std::string good = "127.0.0.1:" + std::to_string(server.Port());
    // A path, query, fragment, user info, surrounding or embedded space, a second port, another
    // host, and an empty string are all refused before any connection is made.
    const std::string hosts[] = {
        good + "/x?",
        good + "?TICKER=",
        good + "#",
        "user@" + good,
        " " + good,
        good + " ",
        "127.0.0.1 :" + std::to_string(server.Port()),
        good + ":80",
        "evil.example/x?",
        "a b",
        "",
    };
    SetTickers(doc, { "ABC" });
    for (const std::string& host : hosts) {
        SetHost(host);
        // Clears the pane and the beeps on every round, so each host's text and beep belong to
        // that host alone.
        Frame()->m_wndStatusBar.SetPaneText(0, "");
        beeps.clear();
        doc->UpdateQuotes();
        EXPECT_EQ(Pane(0), "Can't connect to server") << '"' << host << '"';
        EXPECT_EQ(beeps.size(), 1u) << '"' << host << '"';
        EXPECT_FALSE(doc->m_bBusy);
    }
    // None of the refused hosts reached this server.
    EXPECT_EQ(server.Connections(), 0);

    // The same server under its plain address answers.
    SetHost(good);
    beeps.clear();
    doc->UpdateQuotes();
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(beeps.empty());
}

} // namespace
