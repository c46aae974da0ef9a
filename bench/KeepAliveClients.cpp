/*
 * Drives a fixed set of libcurl easy handles on one multi handle from the calling thread. Each
 * Client holds its easy handle, the byte count of its current answer, its answer count and whether
 * it is in the multi handle. AskOnce and RunFor both go through Run, which starts every client,
 * pumps curl until no client is active or the deadline passes, and then removes whatever is still
 * running.
 */
#include "KeepAliveClients.h"

#include <algorithm>

KeepAliveClients::KeepAliveClients(const std::string& url, int clients, std::chrono::milliseconds timeout)
    : m_pMulti(curl_multi_init()), m_clients(static_cast<std::size_t>(clients))
{
    // Room in the cache for every client's connection, so that none is
    // closed for lack of it.
    curl_multi_setopt(m_pMulti, CURLMOPT_MAXCONNECTS, static_cast<long>(clients) + 16);
    // Each Client's address goes to curl as write data and private data, so completions map back
    // to it; m_clients must not be resized after this loop.
    for (Client& client : m_clients) {
        client.pEasy = curl_easy_init();
        curl_easy_setopt(client.pEasy, CURLOPT_URL, url.c_str());
        // An empty proxy means no proxy, whatever the environment sets.
        curl_easy_setopt(client.pEasy, CURLOPT_PROXY, "");
        curl_easy_setopt(client.pEasy, CURLOPT_WRITEFUNCTION, &KeepAliveClients::OnBody);
        curl_easy_setopt(client.pEasy, CURLOPT_WRITEDATA, &client);
        curl_easy_setopt(client.pEasy, CURLOPT_PRIVATE, &client);
        curl_easy_setopt(client.pEasy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    }
}

KeepAliveClients::~KeepAliveClients()
{
    for (Client& client : m_clients) {
        if (client.bActive)
            curl_multi_remove_handle(m_pMulti, client.pEasy);
        curl_easy_cleanup(client.pEasy);
    }
    curl_multi_cleanup(m_pMulti);
}

std::size_t KeepAliveClients::OnBody(char* /*pData*/, std::size_t nSize, std::size_t nCount, void* pClient)
{
    static_cast<Client*>(pClient)->nBytes += nSize * nCount;
    return nSize * nCount;
}

// nBytes is reset so that Run judges only this request's body; bActive is false when the add
// fails, so the client is then not counted as in flight.
void KeepAliveClients::Start(Client& client)
{
    client.nBytes = 0;
    client.bActive = curl_multi_add_handle(m_pMulti, client.pEasy) == CURLM_OK;
}

KeepAliveClients::Tally KeepAliveClients::AskOnce()
{
    return Run(std::chrono::steady_clock::time_point::max(), false);
}

KeepAliveClients::Tally KeepAliveClients::RunFor(std::chrono::milliseconds duration)
{
    return Run(std::chrono::steady_clock::now() + duration, true);
}

KeepAliveClients::Tally KeepAliveClients::Run(std::chrono::steady_clock::time_point deadline, bool bRepeat)
{
    using Clock = std::chrono::steady_clock;
    Tally tally;
    for (Client& client : m_clients) {
        client.nAnswers = 0;
        Start(client);
    }
    const Clock::time_point start = Clock::now();
    int active = static_cast<int>(m_clients.size());
    while (active > 0 && Clock::now() < deadline) {
        int running = 0;
        curl_multi_perform(m_pMulti, &running);
        int queued = 0;
        while (CURLMsg* pMessage = curl_multi_info_read(m_pMulti, &queued)) {
            if (pMessage->msg != CURLMSG_DONE)
                continue;
            Client* pClient = nullptr;
            curl_easy_getinfo(pMessage->easy_handle, CURLINFO_PRIVATE, &pClient);
            long status = 0;
            curl_easy_getinfo(pMessage->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            // An answer counts only with no transfer error, status 200 and a nonempty body; e.g. a
            // 200 with an empty body counts as failed.
            if (pMessage->data.result == CURLE_OK && status == 200 && pClient->nBytes > 0) {
                ++tally.answered;
                ++pClient->nAnswers;
            } else {
                ++tally.failed;
            }
            curl_multi_remove_handle(m_pMulti, pClient->pEasy);
            pClient->bActive = false;
            --active;
            // A client restarts only before the deadline, and one that cannot be added again stays
            // idle.
            if (bRepeat && Clock::now() < deadline) {
                Start(*pClient);
                if (pClient->bActive)
                    ++active;
            }
        }
        // Waits up to 10 ms for socket activity instead of spinning.
        if (active > 0)
            curl_multi_poll(m_pMulti, nullptr, 0, 10, nullptr);
    }
    tally.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Requests still in flight at the deadline are removed without being counted.
    for (Client& client : m_clients) {
        if (client.bActive) {
            curl_multi_remove_handle(m_pMulti, client.pEasy);
            client.bActive = false;
        }
    }
    tally.silentClients = static_cast<int>(
        std::count_if(m_clients.begin(), m_clients.end(), [](const Client& client) { return client.nAnswers == 0; }));
    return tally;
}
