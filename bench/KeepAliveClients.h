#pragma once
// Many HTTP clients on one libcurl multi handle, each asking the same URL
// again as soon as it has its answer, over connections kept alive between
// requests. A load generator for the server benchmarks: one thread, so
// that it takes one of the machine's cores, not all of them.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class KeepAliveClients {
public:
    struct Tally {
        long answered = 0; // 200 with a body
        long failed = 0;
        int silentClients = 0; // clients that got no answer at all
        double seconds = 0;
    };

    // timeout bounds each request, so that a server that never answers
    // ends a run instead of holding it.
    KeepAliveClients(const std::string& url, int clients, std::chrono::milliseconds timeout);
    ~KeepAliveClients();
    KeepAliveClients(const KeepAliveClients&) = delete;
    KeepAliveClients& operator=(const KeepAliveClients&) = delete;

    // Every client asks once, all at once; afterwards their connections stay
    // open and idle in the multi handle's cache until this object goes.
    Tally AskOnce();
    // Every client asks again and again for duration; requests still in
    // flight then are dropped, and their connections with them.
    Tally RunFor(std::chrono::milliseconds duration);

private:
    struct Client {
        CURL* pEasy = nullptr;
        std::size_t nBytes = 0;
        long nAnswers = 0;
        bool bActive = false;
    };

    static std::size_t OnBody(char* pData, std::size_t nSize, std::size_t nCount, void* pClient);
    void Start(Client& client);
    // Runs the transfers until none is active, or until deadline when
    // bRepeat asks each client to start again once answered.
    Tally Run(std::chrono::steady_clock::time_point deadline, bool bRepeat);

    CURLM* m_pMulti = nullptr;
    std::vector<Client> m_clients;
};
