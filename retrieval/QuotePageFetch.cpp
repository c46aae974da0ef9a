#include "QuotePageFetch.h"

#include "CStringList.h"
#include "QuoteRequest.h"

#include <vector>

namespace {

constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_DONT_CACHE;

// Closes the request's handle on every way out.
class UrlHandle {
public:
    explicit UrlHandle(HINTERNET h) : m_h(h) {}
    ~UrlHandle()
    {
        if (m_h != nullptr)
            InternetCloseHandle(m_h);
    }
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;
    HINTERNET Get() const { return m_h; }

private:
    HINTERNET m_h;
};

} // namespace

bool QuotePageFetch::Fetch(HINTERNET hInternet, const CString& strHost, const CStringList& tickerList, CString& strPage,
                           CString& strError)
{
    const CString strQuery = QuoteRequest::BuildQuery(tickerList);

    HINTERNET hUrl = nullptr;
    // A host that is not a plain host[:port] could reshape the URL: it is
    // never sent anywhere, and the user hears that no connection was made.
    if (QuoteRequest::IsValidHost(strHost)) {
        const CString strUrl = QuoteRequest::BuildUrl(strHost, strQuery);
        hUrl = InternetOpenUrlA(hInternet, strUrl, strQuery, static_cast<DWORD>(strQuery.GetLength()), kRequestFlags,
                                0);
    }
    if (hUrl == nullptr) {
        strError = kCantConnect;
        return false;
    }
    UrlHandle url(hUrl);

    std::vector<char> buffer(kReadSize);
    DWORD dwRead = 0;
    if (!InternetReadFile(url.Get(), buffer.data(), kReadSize, &dwRead)) {
        strError = kCantRead;
        return false;
    }
    strPage = CString(buffer.data(), static_cast<int>(dwRead));
    return true;
}
