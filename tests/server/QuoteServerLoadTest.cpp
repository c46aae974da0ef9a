// The real tarvex-quoteserver under the clients that starved its earlier
// engine: idle ones, half-sent requests, clients that never read, storms of
// short connections. After each, a normal request is answered promptly and
// the server is back to the descriptors it started with.

#include "HttpTestClient.h"
#include "LoopbackPort.h"
#include "ServerChild.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Debian's soft limit of 1024 descriptors is too few to hold 1,000
// connections and more besides.
void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string Symbols(int count)
{
    std::string target = "/cgi-bin/squote.exe?SOURCE=msn&format=fraction&tables=table&TICKER=S0";
    for (int i = 1; i < count; ++i)
        target += "+S" + std::to_string(i);
    return target;
}

// Rows of quotes for the symbols Symbols asks for.
std::size_t Rows(const std::string& page)
{
    std::size_t rows = 0;
    const std::string start = "<tr><td>S";
    for (std::size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
        if (std::isdigit(static_cast<unsigned char>(page[at + start.size()])))
            ++rows;
    }
    return rows;
}

} // namespace

TEST(QuoteServerLoad, KeepsAnsweringWhateverTheOtherClientsHold)
{
    RaiseDescriptorLimit();
    ServerChild server = ServerChild::QuoteServer({ "--port", "0", "--seed", "9" });
    const int port = server.ListeningPort();
    ASSERT_GT(port, 0);
    // Before any connection: a closing one would hold a descriptor a while.
    const int baseline = server.OpenDescriptors();
    ASSERT_GT(baseline, 0);

    const std::string halfHead = "GET " + Symbols(3) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::string bigRequests;
    for (int i = 0; i < 20; ++i)
        bigRequests += HttpTestClient::Request(Symbols(500));

    struct Scenario {
        const char* name;
        std::function<void(std::vector<HttpTestClient>&)> hold;
    };
    const std::vector<Scenario> scenarios = {
        { "1,000 idle connections",
          [&](std::vector<HttpTestClient>& held) {
              for (int i = 0; i < 1000; ++i)
                  held.emplace_back(port);
          } },
        { "300 half-sent heads",
          [&](std::vector<HttpTestClient>& held) {
              for (int i = 0; i < 300; ++i) {
                  held.emplace_back(port);
                  held.back().Send(halfHead);
              }
          } },
        { "1,000 idle connections and 300 half-sent heads, beyond the connection limit",
          [&](std::vector<HttpTestClient>& held) {
              for (int i = 0; i < 1000; ++i)
                  held.emplace_back(port);
              for (int i = 0; i < 300; ++i) {
                  held.emplace_back(port);
                  held.back().Send(halfHead);
              }
          } },
        { "100 clients that never read their big replies",
          [&](std::vector<HttpTestClient>& held) {
              for (int i = 0; i < 100; ++i) {
                  held.emplace_back(port, 4096);
                  held.back().Send(bigRequests);
              }
              // Rendering their pages takes the server a while, under a
              // sanitizer above all; the question is what it does once
              // every one of its writes is stuck.
              for (HttpTestClient& client : held)
                  EXPECT_TRUE(client.WaitReadable(30s));
          } },
        { "a storm of 5,000 short connections",
          [&](std::vector<HttpTestClient>&) {
              for (int round = 0; round < 10; ++round) {
                  std::vector<HttpTestClient> burst;
                  for (int i = 0; i < 500; ++i) {
                      burst.emplace_back(port);
                      if (i % 3 == 1)
                          burst.back().Send(halfHead);
                      else if (i % 3 == 2)
                          burst.back().Send(HttpTestClient::Request(Symbols(5)));
                  }
              }
          } },
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        {
            std::vector<HttpTestClient> held;
            held.reserve(1300);
            scenario.hold(held);
            for (const HttpTestClient& client : held)
                ASSERT_TRUE(client.Connected());
            for (int i = 0; i < 5; ++i) {
                const auto start = Clock::now();
                const auto reply = HttpTestClient::Get(port, Symbols(50), 2s);
                ASSERT_TRUE(reply) << "no answer within 2 s";
                EXPECT_EQ(reply->status, 200);
                EXPECT_EQ(Rows(reply->body), 50u);
                EXPECT_LT(Clock::now() - start, 2s);
            }
        }
        EXPECT_EQ(server.WaitForExit(0), -1) << "the server has gone";
        EXPECT_TRUE(WaitFor([&] { return server.OpenDescriptors() == baseline; }, 15s))
            << server.OpenDescriptors() << " descriptors open, " << baseline << " at the start";
    }
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(), 0);
}

TEST(QuoteServerLoad, StopFinishesRepliesInFlightWithinItsGrace)
{
    ServerChild server = ServerChild::QuoteServer({ "--port", "0" });
    const int port = server.ListeningPort();
    ASSERT_GT(port, 0);
    // Megabytes of replies to clients that have not read yet: writes are
    // under way when the stop comes. One client reads afterwards, the other
    // never does.
    std::string requests;
    for (int i = 0; i < 40; ++i)
        requests += HttpTestClient::Request(Symbols(500));
    HttpTestClient reader(port, 4096);
    HttpTestClient sink(port, 4096);
    ASSERT_TRUE(reader.Send(requests));
    ASSERT_TRUE(sink.Send(requests));
    HttpTestClient idle(port);
    ASSERT_TRUE(HttpTestClient::Get(port, Symbols(1)));

    server.Signal(SIGTERM);
    const auto signalled = Clock::now();
    int replies = 0;
    while (const auto reply = reader.Read(5s)) {
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(Rows(reply->body), 500u);
        ++replies;
    }
    EXPECT_GE(replies, 1) << "the reply in flight was cut";
    EXPECT_LT(replies, 40) << "requests after the stop were answered";
    EXPECT_TRUE(reader.WaitClosed(5s));
    EXPECT_TRUE(idle.WaitClosed(5s));
    EXPECT_EQ(server.WaitForExit(10000), 0);
    // The grace is 2 s; the rest is room for a loaded machine.
    EXPECT_LT(Clock::now() - signalled, 8s);
    EXPECT_NE(server.ErrorOutput().find("stopped"), std::string::npos);
}

TEST(QuoteServerLoad, ServesASocketHandedOverAndLeavesWhenIdle)
{
    const int port = LoopbackPort::Free();
    ASSERT_GT(port, 0);
    // --port 1 would fail to bind: a handed-over socket makes it moot.
    ServerChild server({ "/usr/bin/systemd-socket-activate", "-l", "127.0.0.1:" + std::to_string(port),
                         TARVEX_QUOTESERVER, "--port", "1", "--seed", "4", "--idle-exit", "2" });
    ASSERT_TRUE(WaitFor([&] { return server.ErrorOutput().find("Listening on") != std::string::npos; }, 10s));
    // The server starts with the first connection, which waits for it.
    const auto reply = HttpTestClient::Get(port, Symbols(50), 10s);
    ASSERT_TRUE(reply) << server.ErrorOutput();
    EXPECT_EQ(server.FirstLine(), "listening on 127.0.0.1:" + std::to_string(port)) << server.ErrorOutput();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(Rows(reply->body), 50u);

    // An open connection keeps it; with none left it goes by itself.
    HttpTestClient client(port);
    ASSERT_TRUE(client.Send(HttpTestClient::Request(Symbols(1))));
    ASSERT_TRUE(client.Read());
    EXPECT_EQ(server.WaitForExit(1000), -1);
    client.Close();
    EXPECT_EQ(server.WaitForExit(20000), 0) << server.ErrorOutput();
}
