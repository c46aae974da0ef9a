// The pieces that main wires together: options, the request log and the
// HTTP engine, in process.

#include "HttpTestClient.h"
#include "QuoteHttpServer.h"
#include "QuoteMarket.h"
#include "QuoteRequestLog.h"
#include "QuoteServerOptions.h"
#include "QuoteService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Outcome = QuoteServerOptions::Outcome;

// Builds argv the way main receives it: the program name first, then the arguments, then a null
// entry that argc leaves out, so { "--port", "0" } gives argc 3. The pointers stay valid because
// args is a copy owned here for the whole call.
QuoteServerOptions::Outcome Parse(QuoteServerOptions& options, std::vector<std::string> args, std::string& error)
{
    std::vector<const char*> argv = { "tarvex-quoteserver" };
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    return options.Parse(static_cast<int>(argv.size()) - 1, argv.data(), error);
}

// A log that writes to memory; Text() once the writing is done.
class MemoryLog {
public:
    // open_memstream writes into a buffer that grows as needed. m_data and m_size are brought up
    // to date only by fflush or fclose, so the destructor runs fclose before free.
    MemoryLog() : m_file(open_memstream(&m_data, &m_size)) {}
    ~MemoryLog()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
        std::free(m_data);
    }
    std::FILE* File() { return m_file; }
    // Flushes first, so the pointer and size cover everything written so far.
    std::string Text()
    {
        std::fflush(m_file);
        return std::string(m_data, m_size);
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

} // namespace

// Every argument gets a trailing space, so { "a" } gives "a " and no arguments give an empty
// label.
std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
        text += arg + " ";
    return text;
}

TEST(QuoteServerOptions, ValuesGivenAndDefaults)
{
    struct Case {
        std::vector<std::string> args;
        std::string bindAddress;
        int port;
        std::uint64_t seed;
        std::string quotesFile;
        std::size_t maxConnections;
        std::optional<unsigned> idleExit;
    };
    // The rows cover the defaults, the largest seed that fits in 64 bits, a later --port
    // overriding an earlier one, and an --option=value form split at the first '=' so that a=b.csv
    // stays whole. They also cover both ends of the connection and idle-time ranges. IdleExit
    // stays empty unless --idle-exit is given.
    const std::vector<Case> cases = {
        { {}, "127.0.0.1", 8642, 1, "", 1024, std::nullopt },
        { { "--bind", "::1", "--port=0", "--seed", "18446744073709551615", "--quotes", "q.csv" },
          "::1",
          0,
          18446744073709551615ull,
          "q.csv",
          1024,
          std::nullopt },
        { { "--port", "65535", "--port=80", "--quotes=a=b.csv" }, "127.0.0.1", 80, 1, "a=b.csv", 1024, std::nullopt },
        { { "--max-connections", "1", "--idle-exit", "0" }, "127.0.0.1", 8642, 1, "", 1, 0u },
        { { "--max-connections=1000000", "--idle-exit=31622400" }, "127.0.0.1", 8642, 1, "", 1000000, 31622400u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        QuoteServerOptions options;
        std::string error;
        ASSERT_EQ(Parse(options, c.args, error), Outcome::Run) << error;
        EXPECT_EQ(options.BindAddress(), c.bindAddress);
        EXPECT_EQ(options.Port(), c.port);
        EXPECT_EQ(options.Seed(), c.seed);
        EXPECT_EQ(options.QuotesFile(), c.quotesFile);
        EXPECT_EQ(options.MaxConnections(), c.maxConnections);
        EXPECT_EQ(options.IdleExit(), c.idleExit);
    }
}

TEST(QuoteServerOptions, HelpAndRefusals)
{
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        std::string error;
    };
    // Arguments are taken left to right, so --help returns Help before a later bad option is
    // looked at, while a bad option before it is reported. Ports take plain digits only, from 0 to
    // 65535, and 18446744073709551616 is one past the largest 64-bit seed.
    const std::vector<Case> cases = {
        { { "--help" }, Outcome::Help, "" },
        // --help wins over a bad option only when it comes first.
        { { "--help", "--bogus" }, Outcome::Help, "" },
        { { "--bogus", "--help" }, Outcome::Bad, "unknown option '--bogus'" },
        { { "--help=yes" }, Outcome::Bad, "unknown option '--help=yes'" },
        { { "extra" }, Outcome::Bad, "unknown option 'extra'" },
        { { "--port" }, Outcome::Bad, "--port needs a value" },
        { { "--port", "70000" }, Outcome::Bad, "bad port '70000'" },
        { { "--port=-1" }, Outcome::Bad, "bad port '-1'" },
        { { "--port", "+1" }, Outcome::Bad, "bad port '+1'" },
        { { "--port", "12x" }, Outcome::Bad, "bad port '12x'" },
        { { "--seed", "18446744073709551616" }, Outcome::Bad, "bad seed '18446744073709551616'" },
        { { "--seed=" }, Outcome::Bad, "bad seed ''" },
        { { "--bind=" }, Outcome::Bad, "--bind needs an address" },
        { { "--max-connections", "0" }, Outcome::Bad, "bad connection count '0'" },
        { { "--max-connections=1000001" }, Outcome::Bad, "bad connection count '1000001'" },
        { { "--max-connections" }, Outcome::Bad, "--max-connections needs a value" },
        { { "--idle-exit", "5s" }, Outcome::Bad, "bad idle time '5s'" },
        { { "--idle-exit=31622401" }, Outcome::Bad, "bad idle time '31622401'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        QuoteServerOptions options;
        std::string error;
        EXPECT_EQ(Parse(options, c.args, error), c.outcome);
        EXPECT_EQ(error, c.error);
    }
}

TEST(QuoteRequestLog, RequestTextCannotForgeOrFloodLines)
{
    // Percent escapes stay as typed, and only raw bytes are escaped. Control bytes and 0x7F become
    // \xHH in upper-case hex, while the UTF-8 bytes C3 A9 pass through. Text over 200 bytes keeps
    // its first 200 and gains "...", so 5000 'A's give 203 characters.
    EXPECT_EQ(QuoteRequestLog::Printable("/a?b=c+d%0A"), "/a?b=c+d%0A");
    EXPECT_EQ(QuoteRequestLog::Printable("x\r\n127.0.0.1 GET / 200"), "x\\x0D\\x0A127.0.0.1 GET / 200");
    EXPECT_EQ(QuoteRequestLog::Printable(std::string("\x00\x1F\x7F\xC3\xA9", 5)), "\\x00\\x1F\\x7F\xC3\xA9");
    EXPECT_EQ(QuoteRequestLog::Printable(std::string(200, 'A')), std::string(200, 'A'));
    EXPECT_EQ(QuoteRequestLog::Printable(std::string(5000, 'A')), std::string(200, 'A') + "...");

    MemoryLog memory;
    {
        QuoteRequestLog log(memory.File());
        log.Write("127.0.0.1", "GET", "/x\ny", 200);
        log.Write("::1", "BREW\t", "/", 404);
    }
    EXPECT_EQ(memory.Text(), "127.0.0.1 GET /x\\x0Ay 200\n::1 BREW\\x09 / 404\n");
}

TEST(QuoteHttpServer, ServesTheServiceLogsAndKeepsItsPortToItself)
{
    QuoteMarket market(4);
    QuoteService service(market);
    MemoryLog memory;
    QuoteRequestLog log(memory.File());
    QuoteHttpServer engine(service, log);
    // Bind returns the bound port, or 0 when it cannot bind, as the second server shows when it is
    // refused the port the first one holds.
    const int port = engine.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    {
        QuoteHttpServer second(service, log);
        EXPECT_EQ(second.Bind("127.0.0.1", port), 0) << "a second server shares the port";
    }

    std::atomic<bool> ended{ false };
    // Run blocks until Stop, so it goes on its own thread, and ended turns true only once Run
    // returns.
    std::thread runner([&] {
        engine.Run();
        ended = true;
    });
    const std::string target = "/cgi-bin/squote.exe?format=fraction&TICKER=ABC+X%20Y";
    {
        HttpTestClient client(port);
        ASSERT_TRUE(client.Send(HttpTestClient::Request(target)));
        auto res = client.Read();
        ASSERT_TRUE(res);
        QuoteMarket sameMarket(4);
        QuoteService sameService(sameMarket);
        const QuoteReply expected = sameService.Get(target);
        EXPECT_EQ(res->status, expected.status);
        EXPECT_EQ(res->body, expected.body);
        EXPECT_EQ(res->Field("content-type"), "text/html");

        // Turned away by the engine itself: the page still has no table.
        ASSERT_TRUE(client.Send(HttpTestClient::Request(target, "POST", "Content-Length: 1\r\n") + "x"));
        auto post = client.Read();
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 405);
        EXPECT_EQ(post->Field("allow"), "GET, HEAD");
        EXPECT_EQ(post->body, QuoteService::Refusal(405).body);
        EXPECT_EQ(post->body.find("<table"), std::string::npos);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stop is sent again every 20 ms for up to ten seconds, so a Stop that arrives before Run is
    // waiting cannot leave the test hanging.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        engine.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ended) << "Stop did not end Run";
    // Aborting instead of returning keeps the engine from running on after service, log and
    // memory, which live on this stack, are destroyed. A join alone would wait forever.
    if (!ended)
        std::abort(); // a running engine would outlive what it refers to
    runner.join();
    const std::string text = memory.Text();
    EXPECT_NE(text.find("127.0.0.1 GET " + target + " 200\n"), std::string::npos) << text;
    // Requests that the engine turns away are logged too, with the status they got.
    EXPECT_NE(text.find("127.0.0.1 POST " + target + " 405\n"), std::string::npos) << text;
}
