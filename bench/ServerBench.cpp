// The companion quote server under load, next to nginx serving a static
// copy of the same reply: the latency of a 50-symbol request while a
// thousand connections are held open, the throughput of 50 keep-alive
// clients, and the resident memory a thousand idle connections cost.
// TARVEX_BENCH_OLD_SERVER names another tarvex-quoteserver (an earlier
// engine) to measure beside them.

#include "HeldSockets.h"
#include "KeepAliveClients.h"
#include "NginxProcess.h"
#include "ProcessStatus.h"
#include "QuoteServerProcess.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSymbols = 50;
constexpr int kRequests = 1000;
// The held set stays within the quote server's 1024 connections with the
// measuring client's one: beyond that it would close the oldest idle
// connection, and the benchmark would measure its evictions instead.
constexpr int kHalfHeads = 300;
constexpr int kIdleHeld = 1023 - kHalfHeads;
constexpr int kIdleForMemory = 1000;
constexpr int kClients = 50;
constexpr milliseconds kRunFor{ 1000 };
// A bounded wait for an answer, so that a server that does not answer
// (the earlier engine behind held connections) ends the run.
constexpr milliseconds kRequestTimeout{ 2000 };
constexpr int kMaxFailures = 5;
// The server closes a half-sent head after 10 s and an idle connection
// after 5 s; a measurement that runs longer is reported, not trusted.
constexpr milliseconds kHeldWithin{ 5000 };

const char kTarget[] = "/cgi-bin/squote.exe";

struct Target {
    std::string name;
    int port = 0;
    pid_t holder = -1;            // the process that holds the connections
    int quietSockets = 0;         // its sockets with no client: the listener
    std::vector<pid_t> processes; // all of it, for its memory
};

std::string g_query;
// Every answered request's time of every repetition, per latency case: a
// p99 of 1000 requests is the tenth slowest, which one preemption on a
// shared machine can move; over all repetitions it is the hundredth.
std::map<std::string, std::vector<double>> g_pooled;

double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    const auto rank = static_cast<std::size_t>(p * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

std::string Url(const Target& target)
{
    return "http://127.0.0.1:" + std::to_string(target.port) + kTarget + g_query;
}

long ResidentKb(const Target& target)
{
    long kb = 0;
    for (const pid_t pid : target.processes)
        kb += ProcessStatus::ResidentKb(pid);
    return kb;
}

long CpuTicks(const Target& target)
{
    long ticks = 0;
    for (const pid_t pid : target.processes)
        ticks += ProcessStatus::CpuTicks(pid);
    return ticks;
}

// Until the server holds at least (or, bAtMost, at most) count sockets.
bool WaitForSockets(const Target& target, int count, bool bAtMost, milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        const int now = ProcessStatus::SocketCount(target.holder);
        if (bAtMost ? now <= count : now >= count)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

// A measurement starts once the server has let go of the connections of
// the one before, so that none starts beyond its connection bound.
bool Quiet(benchmark::State& state, const Target& target)
{
    if (WaitForSockets(target, target.quietSockets, true, milliseconds(15000)))
        return true;
    state.SkipWithError("the server did not let go of the connections of the last measurement");
    return false;
}

std::size_t Discard(char* /*pData*/, std::size_t nSize, std::size_t nCount, void* pBytes)
{
    *static_cast<std::size_t*>(pBytes) += nSize * nCount;
    return nSize * nCount;
}

std::size_t Collect(char* pData, std::size_t nSize, std::size_t nCount, void* pText)
{
    static_cast<std::string*>(pText)->append(pData, nSize * nCount);
    return nSize * nCount;
}

std::string Fetch(const std::string& url)
{
    std::string text;
    CURL* pEasy = curl_easy_init();
    curl_easy_setopt(pEasy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(pEasy, CURLOPT_PROXY, "");
    curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, &text);
    long status = 0;
    if (curl_easy_perform(pEasy) != CURLE_OK || curl_easy_getinfo(pEasy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK
        || status != 200)
        text.clear();
    curl_easy_cleanup(pEasy);
    return text;
}

// 1. One keep-alive client (a reused easy handle, as the program's refresh
// uses) asks kRequests times in a row; with bHeld, while kIdleHeld idle
// connections and kHalfHeads half-sent heads are held open, all opened and
// taken by the server before the first request.
void BM_Latency(benchmark::State& state, const Target& target, bool bHeld)
{
    for (auto _ : state) {
        if (!Quiet(state, target))
            break;
        HeldSockets held;
        const Clock::time_point heldSince = Clock::now();
        int heldTaken = 0;
        if (bHeld) {
            const int opened = held.OpenIdle(target.port, kIdleHeld)
                               + held.OpenHalfHeads(target.port, kHalfHeads, kTarget + g_query);
            // A server that does not take them all in time is measured as it
            // is; the count says so.
            WaitForSockets(target, target.quietSockets + opened, false, milliseconds(3000));
            heldTaken = ProcessStatus::SocketCount(target.holder) - target.quietSockets;
        }
        CURL* pEasy = curl_easy_init();
        std::size_t nBytes = 0;
        const std::string url = Url(target);
        curl_easy_setopt(pEasy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(pEasy, CURLOPT_PROXY, "");
        curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, &nBytes);
        curl_easy_setopt(pEasy, CURLOPT_TIMEOUT_MS, static_cast<long>(kRequestTimeout.count()));
        std::vector<double> times;
        times.reserve(kRequests);
        int failed = 0;
        const Clock::time_point start = Clock::now();
        for (int n = 0; n < kRequests && failed < kMaxFailures; ++n) {
            nBytes = 0;
            const Clock::time_point t0 = Clock::now();
            const CURLcode result = curl_easy_perform(pEasy);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            long status = 0;
            curl_easy_getinfo(pEasy, CURLINFO_RESPONSE_CODE, &status);
            if (result == CURLE_OK && status == 200 && nBytes > 0)
                times.push_back(ms);
            else
                ++failed;
        }
        const Clock::time_point end = Clock::now();
        long connects = 0;
        curl_easy_getinfo(pEasy, CURLINFO_NUM_CONNECTS, &connects);
        const int heldEnded = held.CountEnded();
        const double heldSeconds = std::chrono::duration<double>(end - heldSince).count();
        curl_easy_cleanup(pEasy);
        held.CloseAll();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        std::vector<double>& pooled = g_pooled["Latency/" + target.name + (bHeld ? "/held" : "/quiet")];
        pooled.insert(pooled.end(), times.begin(), times.end());
        std::sort(times.begin(), times.end());
        state.counters["p50_ms"] = Percentile(times, 0.50);
        state.counters["p99_ms"] = Percentile(times, 0.99);
        state.counters["max_ms"] = times.empty() ? 0.0 : times.back();
        state.counters["answered"] = static_cast<double>(times.size());
        state.counters["failed"] = failed;
        if (bHeld) {
            state.counters["held"] = held.Count() == 0 ? kIdleHeld + kHalfHeads : held.Count();
            state.counters["held_taken"] = heldTaken;
            state.counters["held_ended"] = heldEnded;
            state.counters["held_s"] = heldSeconds;
            if (heldSeconds * 1000 > static_cast<double>(kHeldWithin.count()))
                state.counters["held_too_long"] = 1;
        }
    }
}

// 2. kClients keep-alive clients, each asking again as soon as answered,
// for kRunFor; after a first round that opens their connections.
void BM_Throughput(benchmark::State& state, const Target& target)
{
    for (auto _ : state) {
        if (!Quiet(state, target))
            break;
        KeepAliveClients clients(Url(target), kClients, kRequestTimeout);
        clients.AskOnce();
        const long ticks = CpuTicks(target);
        const KeepAliveClients::Tally tally = clients.RunFor(kRunFor);
        const long serverTicks = CpuTicks(target) - ticks;
        state.SetIterationTime(tally.seconds);
        state.counters["requests_per_s"] = static_cast<double>(tally.answered) / tally.seconds;
        state.counters["failed"] = static_cast<double>(tally.failed);
        state.counters["silent_clients"] = tally.silentClients;
        state.counters["server_cpu_us_per_request"] = tally.answered == 0
                                                          ? 0.0
                                                          : static_cast<double>(serverTicks) * 1e6
                                                                / static_cast<double>(sysconf(_SC_CLK_TCK))
                                                                / static_cast<double>(tally.answered);
    }
}

// 2b. The same load from ab (apache2-utils), a lighter client in C, for a
// second view: the libcurl clients spend about as much CPU per request as
// the quote server, and on two cores that caps what either can show.
void BM_ThroughputAb(benchmark::State& state, const Target& target)
{
    for (auto _ : state) {
        if (!Quiet(state, target))
            break;
        const long ticks = CpuTicks(target);
        const std::string command = "ab -q -k -c " + std::to_string(kClients) + " -t "
                                    + std::to_string(kRunFor.count() / 1000) + " -n 100000000 '" + Url(target)
                                    + "' 2>&1";
        FILE* pPipe = popen(command.c_str(), "r");
        if (pPipe == nullptr) {
            state.SkipWithError("ab did not start");
            break;
        }
        double rate = 0;
        double complete = 0;
        double seconds = 0;
        char line[512];
        while (std::fgets(line, sizeof line, pPipe) != nullptr) {
            std::sscanf(line, "Requests per second: %lf", &rate);
            std::sscanf(line, "Complete requests: %lf", &complete);
            std::sscanf(line, "Time taken for tests: %lf", &seconds);
        }
        const long serverTicks = CpuTicks(target) - ticks;
        if (pclose(pPipe) != 0 || rate == 0 || seconds == 0) {
            state.SkipWithError("ab failed (is apache2-utils installed?)");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["requests_per_s"] = rate;
        state.counters["server_cpu_us_per_request"] = static_cast<double>(serverTicks) * 1e6
                                                      / static_cast<double>(sysconf(_SC_CLK_TCK)) / complete;
    }
}

// Starts a fresh server of one kind, fills in target, and returns what
// keeps it running (nullptr when it did not start).
using Launcher = std::function<std::shared_ptr<void>(Target& target)>;

// 3. Resident memory of a freshly started server that has answered once,
// then with kIdleForMemory idle connections: connected and silent, then
// (as a client like the program leaves them) kept alive after one request
// each. A fresh server each time, so that what earlier measurements left
// in its heap does not hide what the connections cost.
void BM_Memory(benchmark::State& state, const Launcher& launch)
{
    for (auto _ : state) {
        Target target;
        const std::shared_ptr<void> pRunning = launch(target);
        if (!pRunning || Fetch(Url(target)).empty()) {
            state.SkipWithError("the server did not start");
            break;
        }
        std::this_thread::sleep_for(milliseconds(300));
        target.quietSockets = ProcessStatus::SocketCount(target.holder);
        const Clock::time_point start = Clock::now();
        const long base = ResidentKb(target);
        long silent = 0;
        int idleTaken = 0;
        {
            HeldSockets held;
            const int opened = held.OpenIdle(target.port, kIdleForMemory);
            WaitForSockets(target, target.quietSockets + opened, false, milliseconds(3000));
            std::this_thread::sleep_for(milliseconds(200));
            silent = ResidentKb(target);
            idleTaken = ProcessStatus::SocketCount(target.holder) - target.quietSockets;
        }
        if (!Quiet(state, target))
            break;
        long kept = 0;
        long keptAnswered = 0;
        {
            KeepAliveClients clients(Url(target), kIdleForMemory, kRequestTimeout);
            keptAnswered = clients.AskOnce().answered;
            std::this_thread::sleep_for(milliseconds(200));
            kept = ResidentKb(target);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rss_base_mb"] = static_cast<double>(base) / 1024;
        state.counters["rss_idle_mb"] = static_cast<double>(silent) / 1024;
        state.counters["rss_kept_mb"] = static_cast<double>(kept) / 1024;
        state.counters["idle_taken"] = idleTaken;
        state.counters["kept_answered"] = static_cast<double>(keptAnswered);
    }
}

void Register(const Target& target, const Launcher& launch)
{
    auto once = [](benchmark::internal::Benchmark* pBenchmark) {
        pBenchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    once(benchmark::RegisterBenchmark(("Latency/" + target.name + "/quiet").c_str(), BM_Latency, target, false));
    once(benchmark::RegisterBenchmark(("Latency/" + target.name + "/held").c_str(), BM_Latency, target, true));
    once(benchmark::RegisterBenchmark(("Throughput/" + target.name + "/50").c_str(), BM_Throughput, target));
    once(benchmark::RegisterBenchmark(("ThroughputAb/" + target.name + "/50").c_str(), BM_ThroughputAb, target));
    once(benchmark::RegisterBenchmark(("Memory/" + target.name + "/idle1000").c_str(), BM_Memory, launch));
}

void RaiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The servers are started from here and inherit the limit: a thousand
    // connections need more descriptors than the usual soft 1024.
    RaiseFileLimit();
    curl_global_init(CURL_GLOBAL_DEFAULT);

    g_query = "?SOURCE=msn&format=fraction&tables=table&TICKER=";
    for (int n = 0; n < kSymbols; ++n) {
        std::string symbol;
        for (int k = n + 26 * 26; k > 0; k /= 26)
            symbol += static_cast<char>('A' + k % 26);
        g_query += (n == 0 ? "" : "+") + symbol;
    }

    QuoteServerProcess server(TARVEX_QUOTESERVER_PATH, 1);
    if (server.Host().empty()) {
        std::fprintf(stderr, "the quote server did not start (%s)\n", TARVEX_QUOTESERVER_PATH);
        return 1;
    }
    Target serverTarget{ "server", server.Port(), server.Pid(), 0, { server.Pid() } };
    const std::string reply = Fetch(Url(serverTarget));
    if (reply.empty()) {
        std::fprintf(stderr, "the quote server did not answer\n");
        return 1;
    }

    NginxProcess nginx(kTarget, reply);
    if (nginx.Port() == 0) {
        std::fprintf(stderr, "nginx did not start:\n%s\n", nginx.ErrorLog().c_str());
        return 1;
    }
    Target nginxTarget{ "nginx", nginx.Port(), nginx.WorkerPid(), 0, { nginx.MasterPid(), nginx.WorkerPid() } };
    if (Fetch(Url(nginxTarget)) != reply) {
        std::fprintf(stderr, "nginx does not serve the saved reply\n");
        return 1;
    }

    std::unique_ptr<QuoteServerProcess> pOld;
    Target oldTarget;
    if (const char* pszOld = std::getenv("TARVEX_BENCH_OLD_SERVER"); pszOld != nullptr && *pszOld != '\0') {
        pOld = std::make_unique<QuoteServerProcess>(pszOld, 1);
        if (pOld->Host().empty()) {
            std::fprintf(stderr, "the earlier quote server did not start (%s)\n", pszOld);
            return 1;
        }
        oldTarget = Target{ "old", pOld->Port(), pOld->Pid(), 0, { pOld->Pid() } };
    }
    std::printf("reply: %zu bytes for %d symbols; held: %d idle + %d half-sent heads; %d clients\n", reply.size(),
                kSymbols, kIdleHeld, kHalfHeads, kClients);
    std::fflush(stdout);

    // What each holds with no client, once the first requests' connections
    // are gone.
    std::this_thread::sleep_for(milliseconds(500));
    for (Target* pTarget : { &serverTarget, &nginxTarget, &oldTarget }) {
        if (pTarget->holder > 0)
            pTarget->quietSockets = ProcessStatus::SocketCount(pTarget->holder);
    }
    const Launcher launchServer = [](Target& target) -> std::shared_ptr<void> {
        auto pServer = std::make_shared<QuoteServerProcess>(TARVEX_QUOTESERVER_PATH, 1);
        if (pServer->Host().empty())
            return nullptr;
        target = Target{ "server", pServer->Port(), pServer->Pid(), 0, { pServer->Pid() } };
        return pServer;
    };
    const Launcher launchNginx = [&reply](Target& target) -> std::shared_ptr<void> {
        auto pNginx = std::make_shared<NginxProcess>(kTarget, reply);
        if (pNginx->Port() == 0)
            return nullptr;
        target =
            Target{ "nginx", pNginx->Port(), pNginx->WorkerPid(), 0, { pNginx->MasterPid(), pNginx->WorkerPid() } };
        return pNginx;
    };
    Register(serverTarget, launchServer);
    Register(nginxTarget, launchNginx);
    if (pOld) {
        const std::string oldExe = std::getenv("TARVEX_BENCH_OLD_SERVER");
        Register(oldTarget, [oldExe](Target& target) -> std::shared_ptr<void> {
            auto pServer = std::make_shared<QuoteServerProcess>(oldExe, 1);
            if (pServer->Host().empty())
                return nullptr;
            target = Target{ "old", pServer->Port(), pServer->Pid(), 0, { pServer->Pid() } };
            return pServer;
        });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& [name, times] : g_pooled) {
        std::sort(times.begin(), times.end());
        std::printf("pooled %s: %zu requests, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", name.c_str(), times.size(),
                    Percentile(times, 0.50), Percentile(times, 0.99), times.empty() ? 0.0 : times.back());
    }
    curl_global_cleanup();
    return 0;
}
