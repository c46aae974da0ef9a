// The HTTP engine in process, with its limits shrunk so that each one acts
// within a test: what it refuses, what it closes, and that it keeps the
// connections a client is owed.

#include "HttpTestClient.h"
#include "QuoteHttpLimits.h"
#include "QuoteHttpServer.h"
#include "QuoteMarket.h"
#include "QuoteRequestLog.h"
#include "QuoteService.h"
#include "WaitFor.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Asks for two tickers; the tests use it as a request the service answers with 200.
const std::string kQuote = "/cgi-bin/squote.exe?SOURCE=msn&format=fraction&tables=table&TICKER=ABC+XYZ";

// Names count symbols S0 to S(count-1) joined by '+', e.g. 3 gives ...TICKER=S0+S1+S2; large
// counts make large replies.
std::string ManySymbols(int count)
{
    std::string target = "/cgi-bin/squote.exe?format=decimal&TICKER=S0";
    for (int i = 1; i < count; ++i)
        target += "+S" + std::to_string(i);
    return target;
}

// The engine on an ephemeral loopback port, run on a thread of its own.
class RunningEngine {
public:
    // Members initialise in declaration order, so the market, service and log exist before the
    // engine that refers to them; a handler, when given, replaces the service as what answers
    // requests.
    explicit RunningEngine(const QuoteHttpLimits& limits, QuoteHttpServer::Handler handler = nullptr)
        : m_logFile(std::fopen("/dev/null", "w")), m_market(3), m_service(m_market), m_log(m_logFile),
          m_engine(handler ? std::make_unique<QuoteHttpServer>(std::move(handler), m_log, limits)
                           : std::make_unique<QuoteHttpServer>(m_service, m_log, limits))
    {
        // Port 0 lets the system choose a free port, and Bind reports the one taken.
        m_port = m_engine->Bind("127.0.0.1", 0);
        // Binding happens before the thread starts, so Port is valid as soon as the constructor
        // returns.
        m_runner = std::thread([this] {
            m_engine->Run();
            // Set once Run returns; the destructor and Ended poll it.
            m_ended = true;
        });
    }

    ~RunningEngine()
    {
        // Stop followed by a bounded wait, because join alone would hang for good if the loop
        // never ended.
        m_engine->Stop();
        if (!WaitFor([this] { return m_ended.load(); }, 15s))
            std::abort(); // a running engine would outlive what it refers to
        m_runner.join();
        // The engine goes before the log file is closed, since the log writes to that file.
        m_engine.reset();
        std::fclose(m_logFile);
    }

    int Port() const { return m_port; }
    QuoteHttpServer& Engine() { return *m_engine; }
    bool Ended() const { return m_ended; }

    // The engine's count of open connections, read on its loop.
    std::size_t Connections()
    {
        return OnLoop([this] { return m_engine->ConnectionCount(); });
    }
    // Those waiting for a request.
    std::size_t IdleConnections()
    {
        return OnLoop([this] { return m_engine->IdleConnectionCount(); });
    }

private:
    std::size_t OnLoop(const std::function<std::size_t()>& read)
    {
        auto promise = std::make_shared<std::promise<std::size_t>>();
        std::future<std::size_t> count = promise->get_future();
        boost::asio::post(m_engine->Loop(), [read, promise] { promise->set_value(read()); });
        // The promise is shared so the posted task can still set it after a timeout; the all-ones
        // result marks a loop that did not answer within 10 s.
        return count.wait_for(10s) == std::future_status::ready ? count.get() : ~std::size_t{ 0 };
    }

    std::FILE* m_logFile;
    QuoteMarket m_market;
    QuoteService m_service;
    QuoteRequestLog m_log;
    std::unique_ptr<QuoteHttpServer> m_engine;
    int m_port = 0;
    std::atomic<bool> m_ended{ false };
    std::thread m_runner;
};

// True only for a 200 reply, so it also shows that the connection still works after whatever came
// before.
bool AnsweredOn(HttpTestClient& client, const std::string& target = kQuote)
{
    if (!client.Send(HttpTestClient::Request(target)))
        return false;
    const auto reply = client.Read();
    return reply && reply->status == 200;
}

} // namespace

TEST(QuoteHttpEngine, TurnsAwayWhatItDoesNotServe)
{
    RunningEngine server{ QuoteHttpLimits{} };
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* name;
        std::string request;
        int status;
        bool closes;
    };
    const std::string host = "Host: 127.0.0.1\r\n";
    // Each case gives the expected status and whether the engine must close afterwards; the 404
    // case shows that a small GET body is read and dropped so that the next request still parses.
    const std::vector<Case> cases = {
        { "head fields too large", "GET / HTTP/1.1\r\n" + host + "X-Pad: " + std::string(20000, 'a') + "\r\n\r\n", 431,
          true },
        { "long target", HttpTestClient::Request("/cgi-bin/squote.exe?TICKER=" + std::string(9000, 'A')), 414, true },
        { "request line beyond the head limit",
          HttpTestClient::Request("/cgi-bin/squote.exe?TICKER=" + std::string(20000, 'A')), 414, true },
        { "POST", HttpTestClient::Request(kQuote, "POST", "Content-Length: 1\r\n") + "x", 405, false },
        { "DELETE", HttpTestClient::Request(kQuote, "DELETE"), 405, false },
        { "small body, dropped", HttpTestClient::Request("/", "GET", "Content-Length: 3\r\n") + "abc", 404, false },
        { "large body", HttpTestClient::Request(kQuote, "GET", "Content-Length: 20000\r\n") + std::string(20000, 'b'),
          413, true },
        { "not HTTP", "HELLO\r\n\r\n", 400, true },
        { "other HTTP version", "GET / HTTP/2.0\r\n" + host + "\r\n", 400, true },
    };
    // A fresh client per case keeps one case's closed or half-read connection from affecting the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestClient client(server.Port());
        ASSERT_TRUE(client.Send(c.request));
        const auto reply = client.Read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        // Only the refusal statuses are compared against the service's refusal page; the 404 case
        // checks its status and fields only.
        if (c.status != 404) {
            EXPECT_EQ(reply->body, QuoteService::Refusal(c.status).body);
        }
        EXPECT_EQ(reply->Field("content-type"), "text/html");
        if (c.status == 405) {
            EXPECT_EQ(reply->Field("allow"), "GET, HEAD");
        }
        // Closing cases must announce the close and then close; the others must answer a normal
        // request on the same connection.
        if (c.closes) {
            EXPECT_EQ(reply->Field("connection"), "close");
            EXPECT_TRUE(client.WaitClosed(5s));
        } else {
            EXPECT_TRUE(AnsweredOn(client)) << "the connection stays usable";
        }
    }
}

TEST(QuoteHttpEngine, KeepsConnectionsAliveAsClientsExpectAndAnswersHead)
{
    QuoteHttpLimits limits;
    // With at most 3 requests per connection, the first reply has 2 left, hence the max=2 expected
    // below.
    limits.maxRequestsPerConnection = 3;
    RunningEngine server{ limits };
    struct Case {
        const char* name;
        std::string request;
        std::string connection; // the Connection field of the reply
        bool closes;
    };
    // HTTP/1.1 stays open by default with no Connection field; HTTP/1.0 closes unless it asks for
    // keep-alive, which the reply then echoes.
    const std::vector<Case> cases = {
        { "HTTP/1.1", HttpTestClient::Request(kQuote), "", false },
        { "HTTP/1.1, close", HttpTestClient::Request(kQuote, "GET", "Connection: close\r\n"), "close", true },
        { "HTTP/1.0", "GET " + kQuote + " HTTP/1.0\r\n\r\n", "close", true },
        { "HTTP/1.0, keep-alive", "GET " + kQuote + " HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "keep-alive",
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestClient client(server.Port());
        ASSERT_TRUE(client.Send(c.request));
        const auto reply = client.Read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->Field("connection"), c.connection);
        // Only replies on connections that stay open carry a Keep-Alive field.
        EXPECT_EQ(reply->Field("keep-alive"), c.closes ? "" : "timeout=5, max=2");
        if (c.closes) {
            EXPECT_TRUE(client.WaitClosed(5s));
        } else {
            EXPECT_TRUE(AnsweredOn(client));
        }
    }

    // HEAD: the head GET would have, and no body; the next reply on the
    // connection starts right after it. The error page's length is fixed,
    // unlike a quote page's.
    HttpTestClient client(server.Port());
    // Both requests go out in one send, so the HEAD reply must start right after the GET's body in
    // the buffered input.
    ASSERT_TRUE(client.Send(HttpTestClient::Request("/nothing") + HttpTestClient::Request("/nothing", "HEAD")));
    const auto get = client.Read();
    // toHead keeps Read from waiting for a body that a HEAD reply does not carry.
    const auto head = client.Read(5s, true);
    ASSERT_TRUE(get && head);
    EXPECT_EQ(head->status, 404);
    // Heads are compared only up to Keep-Alive, since its max falls from 2 to 1 between these two
    // replies.
    const auto withoutKeepAlive = [](const std::string& text) { return text.substr(0, text.find("Keep-Alive:")); };
    EXPECT_EQ(withoutKeepAlive(head->head), withoutKeepAlive(get->head));
    EXPECT_EQ(head->Field("content-length"), std::to_string(get->body.size()));

    // The third request on the connection is its last, pipelined or not.
    ASSERT_TRUE(client.Send(HttpTestClient::Request(kQuote) + HttpTestClient::Request(kQuote)));
    // This is the connection's third request, so its reply closes and the pipelined fourth is
    // never answered.
    const auto last = client.Read();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, 200);
    EXPECT_EQ(last->Field("connection"), "close");
    EXPECT_EQ(last->Field("keep-alive"), "");
    // A one-second wait is enough to show that no fourth reply comes.
    EXPECT_FALSE(client.Read(1s)) << "a fourth reply";
    EXPECT_TRUE(client.WaitClosed(5s));
}

TEST(QuoteHttpEngine, IdleAndSlowClientsAreClosedAtTheirDeadlines)
{
    QuoteHttpLimits limits;
    // A short idle timeout and a longer whole-request deadline let each be seen within seconds.
    limits.idleTimeout = 500ms;
    limits.requestDeadline = 1500ms;
    RunningEngine server{ limits };

    HttpTestClient idle(server.Port());
    // The 10 s is only an outer bound; the engine is expected to close after about 500 ms.
    EXPECT_TRUE(idle.WaitClosed(10s)) << "a new connection that never asks";
    HttpTestClient keptAlive(server.Port());
    EXPECT_TRUE(AnsweredOn(keptAlive));
    EXPECT_TRUE(keptAlive.WaitClosed(10s)) << "a kept-alive connection with no next request";

    // One byte each half second: the deadline counts from the first byte and
    // does not move with the later ones.
    HttpTestClient slow(server.Port());
    const std::string request = HttpTestClient::Request(kQuote);
    const auto start = Clock::now();
    bool closed = false;
    // Each byte is followed by up to 500 ms of waiting for a close, so bytes go out about twice a
    // second and the loop stops once the engine closes.
    for (std::size_t sent = 0; sent < request.size() && !closed; ++sent) {
        if (!slow.Send(request.substr(sent, 1)))
            break;
        closed = slow.WaitClosed(500ms);
    }
    EXPECT_TRUE(closed) << "the whole request went through, one byte at a time";
    // The margin under 1500 ms allows for timing slack; a close near 500 ms would mean the idle
    // timeout had applied instead of the request deadline.
    EXPECT_GE(Clock::now() - start, 1400ms) << "closed before its deadline";

    // The engine still serves a normal client afterwards.
    HttpTestClient other(server.Port());
    EXPECT_TRUE(AnsweredOn(other));
}

TEST(QuoteHttpEngine, FullHouseClosesTheOldestIdleConnectionNeverABusyOne)
{
    QuoteHttpLimits limits;
    // Three connections fill the engine, so a fourth forces the choice this test checks.
    limits.maxConnections = 3;
    RunningEngine server{ limits };
    const std::string halfHead = "GET " + kQuote + " HTTP/1.1\r\n";
    const std::string restOfHead = "Host: 127.0.0.1\r\n\r\n";

    // a and b fall idle in that order; c is in the middle of a request.
    HttpTestClient a(server.Port());
    ASSERT_TRUE(AnsweredOn(a));
    HttpTestClient b(server.Port());
    ASSERT_TRUE(AnsweredOn(b));
    HttpTestClient c(server.Port());
    ASSERT_TRUE(c.Send(halfHead));
    // Waits until the engine counts all three with a and b idle, so that d arrives against that
    // state and not in a race.
    ASSERT_TRUE(WaitFor([&] { return server.Connections() == 3 && server.IdleConnections() == 2; }, 10s));

    HttpTestClient d(server.Port());
    // d is served by closing a, the connection that has been idle longest.
    EXPECT_TRUE(AnsweredOn(d));
    EXPECT_TRUE(a.WaitClosed(5s)) << "the oldest idle connection makes room";
    EXPECT_TRUE(AnsweredOn(b));
    ASSERT_TRUE(c.Send(restOfHead));
    // c completes its half-sent head only now; a reply shows it survived d's arrival.
    const auto cReply = c.Read();
    ASSERT_TRUE(cReply) << "a connection in the middle of a request is never closed for room";
    EXPECT_EQ(cReply->status, 200);

    // With every connection busy, a new one waits until one falls idle.
    for (HttpTestClient* busy : { &b, &c, &d })
        ASSERT_TRUE(busy->Send(halfHead));
    // b, c and d each hold a half-sent head, so none is idle and none can be closed for room.
    ASSERT_TRUE(WaitFor([&] { return server.IdleConnections() == 0; }, 10s));
    HttpTestClient e(server.Port());
    ASSERT_TRUE(e.Send(HttpTestClient::Request(kQuote)));
    // e's request is sent but must stay unanswered while no connection can be freed.
    EXPECT_FALSE(e.Read(500ms)) << "served beyond the limit";
    // Completing b's request lets it fall idle, and the engine then closes it to admit e, as the
    // later WaitClosed on b checks.
    ASSERT_TRUE(b.Send(restOfHead));
    EXPECT_TRUE(b.Read());
    const auto eReply = e.Read(10s);
    ASSERT_TRUE(eReply) << "the waiting connection was not served once there was room";
    EXPECT_EQ(eReply->status, 200);
    EXPECT_TRUE(b.WaitClosed(5s));
    // c and d are still in the middle of a request and are served as usual.
    for (HttpTestClient* busy : { &c, &d }) {
        ASSERT_TRUE(busy->Send(restOfHead));
        EXPECT_TRUE(busy->Read());
    }
}

TEST(QuoteHttpEngine, AClientThatDoesNotReadIsClosedAtTheWriteDeadline)
{
    QuoteHttpLimits limits;
    limits.writeDeadline = 1000ms;
    RunningEngine server{ limits };
    // A 4096-byte receive buffer and no reads make the engine's writes to sink stall quickly.
    HttpTestClient sink(server.Port(), 4096);
    std::string requests;
    // Forty pipelined 500-symbol requests ask for far more reply data than the socket buffers can
    // hold.
    for (int i = 0; i < 40; ++i)
        requests += HttpTestClient::Request(ManySymbols(500));
    ASSERT_TRUE(sink.Send(requests));

    HttpTestClient other(server.Port());
    // Another client must still be served while sink's writes are stuck.
    EXPECT_TRUE(AnsweredOn(other, ManySymbols(50))) << "one stuck writer holds up the rest";
    // With other closed only sink remains, so a count of 0 shows that the write deadline closed
    // it.
    other.Close();
    EXPECT_TRUE(WaitFor([&] { return server.Connections() == 0; }, 15s)) << "the stuck writer still holds on";
}

TEST(QuoteHttpEngine, AnswersGivenLaterGoOutInOrderAndAStopWaitsForThem)
{
    // The handler needs the engine's loop for its timer, but the engine exists only once server is
    // built, so it reads this atomic, set right after.
    std::atomic<QuoteHttpServer*> engine{ nullptr };
    std::atomic<int> asked{ 0 };
    QuoteHttpLimits limits;
    limits.answerDeadline = 1000ms;
    RunningEngine server{ limits, [&](const std::string& target, const QuoteHttpServer::Answer& answer) {
                             // Counts every request handed to the handler, the lost one included.
                             ++asked;
                             // /lost never calls answer, leaving the engine to close the
                             // connection at answerDeadline.
                             if (target == "/lost")
                                 return;
                             // The timer lives as long as its own wait.
                             auto timer = std::make_shared<boost::asio::steady_timer>(engine.load()->Loop(), 300ms);
                             // answer runs on the engine's loop 300 ms after the request, with the
                             // body "later " followed by the target.
                             timer->async_wait([timer, target, answer](const boost::system::error_code&) {
                                 answer({ 200, "later " + target });
                             });
                         } };
    engine = &server.Engine();

    HttpTestClient client(server.Port());
    // Both requests are pipelined; their answers come late yet must go out in request order.
    ASSERT_TRUE(client.Send(HttpTestClient::Request("/one") + HttpTestClient::Request("/two")));
    const auto one = client.Read();
    const auto two = client.Read();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->body, "later /one");
    EXPECT_EQ(two->body, "later /two");

    // A request the handler loses closes its connection at the deadline.
    HttpTestClient lost(server.Port());
    ASSERT_TRUE(lost.Send(HttpTestClient::Request("/lost")));
    // No reply within 10 s, well past the 1000 ms answer deadline.
    EXPECT_FALSE(lost.Read(10s));
    EXPECT_TRUE(lost.WaitClosed(5s));

    // Stopped with an answer owed: it still goes out, and closes.
    ASSERT_TRUE(client.Send(HttpTestClient::Request("/three")));
    // asked reaches 4 after /one, /two, /lost and /three, so /three is with the handler before the
    // stop.
    ASSERT_TRUE(WaitFor([&] { return asked == 4; }, 10s));
    HttpTestClient idle(server.Port());
    // client and idle are the two connections left, so waiting for 2 makes sure idle is counted
    // before Stop.
    ASSERT_TRUE(WaitFor([&] { return server.Connections() == 2; }, 10s));
    // Stop is called from the test thread while the answer to /three is still owed.
    server.Engine().Stop();
    const auto three = client.Read();
    ASSERT_TRUE(three);
    EXPECT_EQ(three->body, "later /three");
    // The owed answer goes out with Connection: close, while the idle connection is closed with no
    // reply.
    EXPECT_EQ(three->Field("connection"), "close");
    EXPECT_TRUE(idle.WaitClosed(5s));
    // Run then returns by itself, so the destructor's later Stop finds it ended.
    EXPECT_TRUE(WaitFor([&] { return server.Ended(); }, 10s));
}
