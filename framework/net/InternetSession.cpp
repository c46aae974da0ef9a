/*
 * Builds and tears down the root object that every request of one root shares. Create checks its
 * arguments, copies the agent and proxy settings and opens the curl multi handle, recording a
 * reason through InternetLastError whenever it returns null. Requests join with Attach and leave
 * with Detach, and the destructor orphans and deletes any still listed before cleaning up the
 * multi handle. Wait and Drive form the pump: Wait blocks on the multi handle's sockets, and Drive
 * advances the transfers and hands each finished one to the InternetRequest stored as its private
 * pointer.
 */
#include "InternetSession.h"

#include "InternetLastError.h"
#include "InternetRequest.h"

#include <algorithm>
#include <new>

namespace {

// The function-local static runs curl_global_init on the first call only. A failure is remembered
// too, so every later Create fails the same way without retrying.
bool CurlReady() noexcept
{
    // Once per process, thread-safe; never undone, as other code in the
    // process may use libcurl too.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Upper bound for either timeout option, in milliseconds: 600000 ms is ten minutes.
constexpr DWORD kMaxTimeoutMs = 600000;

} // namespace

InternetSession* InternetSession::Create(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass) noexcept
{
    if (!CurlReady()) {
        InternetLastError::Set("the HTTP library could not be initialised");
        return nullptr;
    }
    // Only the three named access types pass; any other value, for example 2, is refused before
    // anything is allocated.
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT
        && accessType != INTERNET_OPEN_TYPE_PROXY) {
        InternetLastError::Set("unknown access type");
        return nullptr;
    }
    // An empty proxy string is refused like a null one. For the other access types, proxy and
    // proxyBypass are ignored and the fields stay empty.
    if (accessType == INTERNET_OPEN_TYPE_PROXY && (proxy == nullptr || *proxy == '\0')) {
        InternetLastError::Set("no proxy given");
        return nullptr;
    }
    InternetSession* session = nullptr;
    // Everything here that can throw (the object, the string copies, the reserve) sits inside this
    // try, so Create keeps its noexcept promise. A partly filled session is deleted before
    // returning.
    try {
        session = new InternetSession();
        session->m_agent = agent != nullptr ? agent : "";
        session->m_accessType = accessType;
        if (accessType == INTERNET_OPEN_TYPE_PROXY) {
            session->m_proxy = proxy;
            session->m_proxyBypass = proxyBypass != nullptr ? proxyBypass : "";
        }
        session->m_requests.reserve(4);
    } catch (const std::bad_alloc&) {
        delete session;
        InternetLastError::Set("out of memory");
        return nullptr;
    }
    // The multi handle is opened outside the try because curl_multi_init reports failure with null
    // rather than by throwing. Deleting the session then runs the destructor, which skips the
    // cleanup since m_multi is null.
    session->m_multi = curl_multi_init();
    if (session->m_multi == nullptr) {
        delete session;
        InternetLastError::Set("the HTTP library could not be initialised");
        return nullptr;
    }
    // A successful Create leaves no stale error text from an earlier failed call.
    InternetLastError::Clear();
    return session;
}

InternetSession::~InternetSession()
{
    // Closing the root closes what was opened with it, like the platform
    // this layer stands in for.
    std::vector<InternetRequest*> requests;
    // The list is moved into a local first, so m_requests is already empty while the requests are
    // orphaned and deleted. Any Detach made during that work finds nothing to erase and cannot
    // disturb the loop.
    requests.swap(m_requests);
    for (InternetRequest* request : requests) {
        // Requests are deleted before curl_multi_cleanup below, so none outlives the multi handle
        // its transfer ran in.
        request->Orphan();
        delete request;
    }
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
}

bool InternetSession::SetOption(DWORD option, DWORD value) noexcept
{
    // The range check comes before the option lookup, so value 0 is refused even for a known
    // option. For example, 30000 for INTERNET_OPTION_REQUEST_TIMEOUT is stored, while 600001 is
    // refused.
    if (value == 0 || value > kMaxTimeoutMs)
        return false;
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: m_connectTimeoutMs = value; return true;
    case INTERNET_OPTION_REQUEST_TIMEOUT: m_requestTimeoutMs = value; return true;
    default: return false;
    }
}

bool InternetSession::QueryOption(DWORD option, DWORD& value) const noexcept
{
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: value = m_connectTimeoutMs; return true;
    case INTERNET_OPTION_REQUEST_TIMEOUT: value = m_requestTimeoutMs; return true;
    default: return false;
    }
}

bool InternetSession::Drive() noexcept
{
    int running = 0;
    const CURLMcode rc = curl_multi_perform(m_multi, &running);
    int left = 0;
    // Every queued message is drained, and only CURLMSG_DONE messages are acted on. The owning
    // request is found through the easy handle's CURLINFO_PRIVATE pointer, and a handle without
    // one is skipped.
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        void* owner = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner != nullptr)
            static_cast<InternetRequest*>(owner)->Finish(msg->data.result);
    }
    // The result reflects only curl_multi_perform; finished transfers are still handed their
    // result when it failed.
    return rc == CURLM_OK;
}

void InternetSession::Wait(int timeoutMs) noexcept
{
    // No extra descriptors are polled; the call returns early once any transfer socket is ready,
    // and its return code is ignored.
    curl_multi_poll(m_multi, nullptr, 0, timeoutMs, nullptr);
}

void InternetSession::Attach(InternetRequest* request)
{
    m_requests.push_back(request);
}

void InternetSession::Detach(InternetRequest* request) noexcept
{
    // Erase-remove drops every copy of the pointer; an unknown pointer leaves the list unchanged.
    m_requests.erase(std::remove(m_requests.begin(), m_requests.end(), request), m_requests.end());
}
