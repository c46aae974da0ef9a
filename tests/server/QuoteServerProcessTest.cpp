// Runs the real tarvex-quoteserver executable on an ephemeral loopback port.

#include "HttpTestClient.h"
#include "QuoteMarket.h"
#include "QuoteService.h"
#include "ServerChild.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

// Each pass starts a fresh child and stops it with one signal, so SIGTERM and SIGINT each go
// through the same steps. The steps are a quote page, three refusals on one kept-alive connection,
// an overlong target on a connection of its own, and then the stop with checks of the exit code
// and the log.
TEST(QuoteServerProcess, ServesQuotesOnAnEphemeralPortAndStopsCleanly)
{
    for (int sig : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(sig);
        // Port 0 lets the system pick a free port, and ListeningPort reports the port the child
        // actually bound, which must be above zero.
        ServerChild server = ServerChild::QuoteServer({ "--port", "0", "--seed", "77" });
        const int port = server.ListeningPort();
        ASSERT_GT(port, 0);

        // One kept-alive connection for all, as the program uses it.
        HttpTestClient client(port);
        const std::string target = "/cgi-bin/squote.exe?SOURCE=msn&format=fraction&tables=table&TICKER=ABC+XYZ";
        ASSERT_TRUE(client.Send(HttpTestClient::Request(target)));
        auto res = client.Read();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->Field("content-type"), "text/html");
        // The process serves what the library renders for the same seed.
        QuoteMarket market(77);
        QuoteService service(market);
        // The bodies match only because both markets have served the same requests since seeding,
        // here this one quote request each.
        EXPECT_EQ(res->body, service.Get(target).body);

        // The three targets are the root path, a query with no TICKER, and a ticker that decodes
        // to a newline. They go on the connection that served the quote, so each 4xx reply must
        // leave it usable for the next send.
        for (const char* bad : { "/", "/cgi-bin/squote.exe?SOURCE=msn", "/cgi-bin/squote.exe?TICKER=%0A" }) {
            ASSERT_TRUE(client.Send(HttpTestClient::Request(bad)));
            auto r = client.Read();
            ASSERT_TRUE(r);
            EXPECT_GE(r->status, 400) << bad;
            EXPECT_LT(r->status, 500) << bad;
            EXPECT_EQ(r->body.find("<table"), std::string::npos) << bad;
        }
        // Longer than the server takes.
        auto tooLong = HttpTestClient::Get(port, "/cgi-bin/squote.exe?TICKER=" + std::string(9000, 'A'));
        ASSERT_TRUE(tooLong);
        EXPECT_EQ(tooLong->status, 414);
        EXPECT_EQ(tooLong->body.find("<table"), std::string::npos);

        server.Signal(sig);
        EXPECT_EQ(server.WaitForExit(), 0);
        const std::string log = server.ErrorOutput();
        // Standard error carries the request log, where each line ends in the method, target and
        // status.
        EXPECT_NE(log.find("GET /cgi-bin/squote.exe?SOURCE=msn&format=fraction&tables=table&TICKER=ABC+XYZ 200"),
                  std::string::npos)
            << log;
    }
}

// Exit codes separate the outcomes: 0 for --help with usage on standard output, 2 with usage on
// standard error for each refused option, and 1 for a quotes file that cannot be read after the
// options were accepted.
TEST(QuoteServerProcess, OptionsAreChecked)
{
    {
        ServerChild help = ServerChild::QuoteServer({ "--help" });
        EXPECT_EQ(help.WaitForExit(), 0);
        const std::string usage = help.StandardOutput();
        for (const char* option : { "--seed", "--max-connections", "--idle-exit" })
            EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    const std::vector<std::vector<std::string>> bad = {
        { "--bogus" },       { "--port" }, { "--port", "70000" }, { "--port", "-1" },           { "--port", "12x" },
        { "--seed", "abc" }, { "extra" },  { "--bind", "" },      { "--max-connections", "0" }, { "--idle-exit", "-1" },
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
        ServerChild server = ServerChild::QuoteServer(args);
        EXPECT_EQ(server.WaitForExit(), 2);
        EXPECT_NE(server.ErrorOutput().find("Usage"), std::string::npos);
    }
    ServerChild missingFile = ServerChild::QuoteServer({ "--port", "0", "--quotes", "/nonexistent/quotes.csv" });
    EXPECT_EQ(missingFile.WaitForExit(), 1);
}
