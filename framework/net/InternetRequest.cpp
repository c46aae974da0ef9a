/*
 * Runs one HTTP(S) GET per request on the session's curl multi handle. Open encodes and checks the
 * URL, filters the caller's header lines, attaches a new request to the session, configures and
 * adds its easy handle, then drives the multi handle until the final reply's headers are in. Read
 * points the write callback at the caller's buffer, hands over bytes kept aside first, then
 * resumes, drives and waits until the buffer is full, the transfer ends or the deadline passes.
 * The header callback tracks each header block's status to tell interim replies and followed
 * redirects from the final one. Failures leave a reason in InternetLastError; successes clear it.
 */
#include "InternetRequest.h"

#include "InternetLastError.h"
#include "InternetSession.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Given to CURLOPT_MAXREDIRS, so a sixth redirect ends the transfer with an error instead of being
// followed.
constexpr long kMaxRedirects = 5;
// libcurl enforces the request bound itself; this margin only guards our
// own loops should it ever fail to.
constexpr std::chrono::milliseconds kDeadlineMargin{ 1000 };
// Caps each single wait, so the deadline is checked again at least this often: with 3 s left, the
// loop waits 250 ms at a time.
constexpr long kLongestWaitMs = 250;

// Token characters of an HTTP header name: digits, ASCII letters and the listed symbols.
bool IsTokenChar(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // strchr also finds the string's own terminator, so without the '\0' test a NUL byte would
    // count as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// Folds only A..Z to lower case on both sides; other bytes must match exactly, and a text shorter
// than the prefix never matches.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(prefix[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
            return false;
    }
    return true;
}

// Strips only spaces and tabs from both ends; a value made only of them becomes empty.
std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

// The caller's URL as it may go on the wire: bytes that a URL cannot hold as
// they are (a symbol with a space, say) are percent-encoded. The rest,
// reserved characters included, keeps the meaning the caller gave it.
std::string WireUrl(const char* url)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = url; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Control bytes, space, DEL and every byte of 0x80 or above are escaped, so "a b" becomes
        // "a%20b" and UTF-8 "é" (C3 A9) becomes "%C3%A9"; '%' is not escaped, so escapes already
        // in the URL pass unchanged.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// True only for an http or https scheme, in any letter case, with a non-empty host. Throws
// std::bad_alloc when no parse handle can be had, which Open catches.
bool IsHttpUrl(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        throw std::bad_alloc();
    bool ok = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
            const std::string s = scheme;
            // "HTTPS" passes; "httpx" fails on its fifth letter and "htt" on the prefix test.
            ok = StartsWithNoCase(s, "http") && (s.size() == 4 || (s.size() == 5 && (s[4] == 's' || s[4] == 'S')));
            curl_free(scheme);
        }
        char* host = nullptr;
        // The else also covers a scheme that failed already, so ok stays false, and a URL from
        // which no host can be read.
        if (ok && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            ok = host != nullptr && *host != '\0';
            curl_free(host);
        } else {
            ok = false;
        }
    }
    // Reached on every path, failed parses included, so the parse handle is always released.
    curl_url_cleanup(parsed);
    return ok;
}

// The lines of the additional header text that are header lines (a token,
// a colon, a value without control bytes); other lines are dropped, since
// sending them would corrupt the request.
std::vector<std::string> HeaderLinesOf(LPCSTR headers, DWORD headersLength)
{
    std::vector<std::string> lines;
    if (headers == nullptr || headersLength == 0)
        return lines;
    // A length of (DWORD)-1 means NUL-terminated text; any other length is taken as given, and a
    // NUL inside it later fails the control-byte test.
    const std::size_t length = headersLength == static_cast<DWORD>(-1) ? std::strlen(headers)
                                                                       : static_cast<std::size_t>(headersLength);
    const std::string text(headers, length);
    std::size_t pos = 0;
    // The <= lets a last line without a newline be read; after a trailing newline the loop sees
    // one empty line, which the colon test drops. "A: 1\r\nB: 2" yields two lines.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        bool valid = true;
        // The name must be all token characters, so "Bad Name: x" is dropped for its space.
        for (std::size_t i = 0; i < colon && valid; ++i)
            valid = IsTokenChar(static_cast<unsigned char>(line[i]));
        const std::string value = Trimmed(line.substr(colon + 1));
        for (char ch : value) {
            const unsigned char c = static_cast<unsigned char>(ch);
            // Only one CR is stripped from the end, so "X: a\r\r" leaves a CR in the value and the
            // line is dropped.
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                valid = false;
        }
        if (!valid)
            continue;
        // libcurl reads "Name:" with nothing after it as "drop this header";
        // "Name;" is its way of sending it with an empty value.
        lines.push_back(value.empty() ? line.substr(0, colon) + ";" : line.substr(0, colon) + ": " + value);
    }
    return lines;
}

bool HasHeader(const std::vector<std::string>& lines, const char* name)
{
    const std::string colon = std::string(name) + ":";
    const std::string semicolon = std::string(name) + ";";
    for (const std::string& line : lines) {
        if (StartsWithNoCase(line, colon.c_str()) || StartsWithNoCase(line, semicolon.c_str()))
            return true;
    }
    return false;
}

} // namespace

InternetRequest::InternetRequest(InternetSession& session) : m_session(&session)
{
    // With room for one callback's worth reserved, TakeBody's assign normally needs no allocation,
    // and the clear in DrainAside keeps that capacity. A failure to reserve throws inside Open's
    // try.
    m_aside.reserve(kMaxAside);
}

InternetRequest* InternetRequest::Open(InternetSession& session, LPCSTR url, LPCSTR headers, DWORD headersLength,
                                       DWORD flags, DWORD_PTR context) noexcept
{
    // The context value is accepted and not used.
    static_cast<void>(context);
    if (url == nullptr) {
        InternetLastError::Set("no URL");
        return nullptr;
    }
    // Until release, any early return destroys the request, and its destructor detaches it from
    // the session and takes its transfer out of the multi handle.
    std::unique_ptr<InternetRequest> request;
    try {
        const std::string target = WireUrl(url);
        if (!IsHttpUrl(target)) {
            InternetLastError::Set("malformed or unsupported URL");
            return nullptr;
        }
        std::vector<std::string> lines = HeaderLinesOf(headers, headersLength);
        if ((flags & INTERNET_FLAG_RELOAD) != 0) {
            // Also keep caches on the way (a proxy) from answering for the
            // server.
            if (!HasHeader(lines, "Cache-Control"))
                lines.emplace_back("Cache-Control: no-cache");
            if (!HasHeader(lines, "Pragma"))
                lines.emplace_back("Pragma: no-cache");
        }
        request.reset(new InternetRequest(session));
        // Attached before Start, so the session knows the request whatever Start does; the
        // destructor's Orphan undoes this on every failure path.
        session.Attach(request.get());
        // Start has recorded its own reason; a std::bad_alloc it throws while building the header
        // list lands in the catch below.
        if (!request->Start(target, lines))
            return nullptr;
    } catch (const std::bad_alloc&) {
        InternetLastError::Set("out of memory");
        return nullptr;
    }
    if (!request->WaitForHeaders())
        return nullptr;
    InternetLastError::Clear();
    return request.release();
}

// Orphan comes first, so the easy handle is out of the multi handle and the session no longer
// lists this request before the handle and header list are freed.
InternetRequest::~InternetRequest()
{
    Orphan();
    if (m_easy != nullptr)
        curl_easy_cleanup(m_easy);
    if (m_headers != nullptr)
        curl_slist_free_all(m_headers);
}

void InternetRequest::Orphan() noexcept
{
    // A second call returns here, so the root may orphan a request and then delete it without the
    // destructor detaching it twice.
    if (m_session == nullptr)
        return;
    if (m_inMulti) {
        // Taking an unfinished transfer out closes its connection rather
        // than leaving a half-read reply on it for the next request.
        curl_multi_remove_handle(m_session->Multi(), m_easy);
        m_inMulti = false;
    }
    m_session->Detach(this);
    m_session = nullptr;
}

bool InternetRequest::Start(const std::string& url, const std::vector<std::string>& headerLines)
{
    for (const std::string& line : headerLines) {
        // The list grows one line at a time; on a failed append m_headers still holds the lines so
        // far, and the destructor frees them.
        curl_slist* extended = curl_slist_append(m_headers, line.c_str());
        if (extended == nullptr)
            throw std::bad_alloc();
        m_headers = extended;
    }
    m_easy = curl_easy_init();
    if (m_easy == nullptr) {
        InternetLastError::Set("the HTTP library could not start a request");
        return false;
    }
    const InternetSession& s = *m_session;
    CURL* e = m_easy;
    // libcurl writes its own failure message into this buffer; RecordFailure prefers it to a
    // generic text.
    bool ok = curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK;
    // Restricting both the first request and every redirect target to http and https keeps a
    // redirect from switching to another scheme.
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    // HTTP/1.1 only: its flow control is the socket's, so a paused transfer
    // really stops reading, where a multiplexed stream would be buffered.
    ok = ok && curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
    // Without signals, libcurl's timeouts do not rely on signal handlers, which matters when other
    // threads are running.
    ok = ok && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.ConnectTimeoutMs())) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(s.RequestTimeoutMs())) == CURLE_OK;
    // CONNECT replies from a proxy stay away from the header callback, so TakeHeaderLine sees only
    // the server's header blocks.
    ok = ok && curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headers) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &InternetRequest::OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEDATA, this) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &InternetRequest::OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HEADERDATA, this) == CURLE_OK;
    // Code holding only the easy handle can recover this request through CURLINFO_PRIVATE.
    ok = ok && curl_easy_setopt(e, CURLOPT_PRIVATE, this) == CURLE_OK;
    if (ok && !s.Agent().empty())
        ok = curl_easy_setopt(e, CURLOPT_USERAGENT, s.Agent().c_str()) == CURLE_OK;
    // With INTERNET_OPEN_TYPE_PRECONFIG no proxy option is set at all, which
    // leaves libcurl reading the proxy environment variables itself.
    if (ok && s.AccessType() == INTERNET_OPEN_TYPE_DIRECT)
        ok = curl_easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK;
    if (ok && s.AccessType() == INTERNET_OPEN_TYPE_PROXY) {
        ok = curl_easy_setopt(e, CURLOPT_PROXY, s.Proxy().c_str()) == CURLE_OK;
        if (ok && !s.ProxyBypass().empty())
            ok = curl_easy_setopt(e, CURLOPT_NOPROXY, s.ProxyBypass().c_str()) == CURLE_OK;
    }
    if (!ok) {
        InternetLastError::Set("the HTTP library refused the request's settings");
        return false;
    }
    // With a 30000 ms request timeout the deadline lies 31 s ahead, so libcurl's own timeout
    // normally fires first.
    m_deadline = Clock::now() + std::chrono::milliseconds(s.RequestTimeoutMs()) + kDeadlineMargin;
    if (curl_multi_add_handle(m_session->Multi(), e) != CURLM_OK) {
        InternetLastError::Set("the HTTP library could not start a request");
        return false;
    }
    // Set only after the add succeeded, so Orphan removes only a handle that is really in the
    // multi handle.
    m_inMulti = true;
    return true;
}

void InternetRequest::RecordFailure(const char* fallback) noexcept
{
    // Reasons in order of precedence: our timeout, libcurl's message, the text for the transfer's
    // result, and last the caller's fallback.
    if (m_timedOut)
        InternetLastError::Set("timed out");
    else if (m_errorText[0] != '\0')
        InternetLastError::Set(m_errorText);
    else if (m_finished && m_result != CURLE_OK)
        InternetLastError::Set(curl_easy_strerror(m_result));
    else
        InternetLastError::Set(fallback);
}

bool InternetRequest::WaitForProgress()
{
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    // m_timedOut stays set, so once the deadline is seen to pass, every later wait fails at once.
    if (m_timedOut || remaining.count() <= 0) {
        m_timedOut = true;
        return false;
    }
    // With 1800 ms left this waits 250 ms; with 120 ms left it waits 120 ms, so the int cast never
    // overflows.
    m_session->Wait(static_cast<int>(std::min<long long>(remaining.count(), kLongestWaitMs)));
    return true;
}

bool InternetRequest::WaitForHeaders()
{
    for (;;) {
        // A false from Drive means the multi handle itself failed, not just this transfer.
        if (!m_session->Drive()) {
            RecordFailure("the HTTP library failed");
            return false;
        }
        if (m_headersDone)
            return true;
        if (m_finished) {
            // A transfer that ended successfully without a final header block being noticed still
            // counts as having headers.
            if (m_result == CURLE_OK) {
                m_headersDone = true;
                return true;
            }
            RecordFailure("the request failed");
            return false;
        }
        if (!WaitForProgress()) {
            RecordFailure("timed out");
            return false;
        }
    }
}

bool InternetRequest::Read(char* buffer, std::size_t toRead, std::size_t& bytesRead) noexcept
{
    bytesRead = 0;
    // Orphan has cleared the session: the root was closed first, so there is nothing left to
    // drive.
    if (m_session == nullptr) {
        InternetLastError::Set("the request's root handle was closed");
        return false;
    }
    m_dest = buffer;
    m_destSize = toRead;
    m_destFilled = 0;
    // Bytes kept aside from earlier go out first and may fill the buffer without any driving at
    // all.
    DrainAside();
    bool failed = false;
    while (m_destFilled < m_destSize && !m_finished) {
        if (m_paused) {
            // Resuming may deliver the held-back piece straight into the buffer, so the loop
            // checks its state again before driving.
            Resume();
            continue;
        }
        if (!m_session->Drive()) {
            failed = true;
            break;
        }
        // After a drive that filled the buffer, finished the transfer or paused it, waiting would
        // only add delay.
        if (m_destFilled >= m_destSize || m_finished || m_paused)
            continue;
        if (!WaitForProgress()) {
            failed = true;
            break;
        }
    }
    const std::size_t filled = m_destFilled;
    // Clearing the destination makes callbacks between Reads, driven for other requests, keep
    // their whole piece aside.
    m_dest = nullptr;
    m_destSize = 0;
    m_destFilled = 0;
    // A short read is success when the transfer ended well: asking for 4096 with 100 bytes left
    // gives true and 100, and at the end 0. Ending in error gives false with bytesRead left at 0.
    if (failed || (filled < toRead && m_result != CURLE_OK)) {
        RecordFailure("the transfer failed");
        return false;
    }
    bytesRead = filled;
    InternetLastError::Clear();
    return true;
}

void InternetRequest::Finish(CURLcode result) noexcept
{
    // Both waiting loops end once m_finished is set.
    m_finished = true;
    m_result = result;
}

void InternetRequest::DrainAside() noexcept
{
    const std::size_t available = m_aside.size() - m_asideStart;
    // With 10000 bytes aside and 4096 of room, 4096 are copied and 5904 stay, starting at offset
    // 4096.
    const std::size_t n = std::min(available, m_destSize - m_destFilled);
    if (n > 0) {
        std::memcpy(m_dest + m_destFilled, m_aside.data() + m_asideStart, n);
        m_destFilled += n;
        m_asideStart += n;
    }
    // Once all is handed over, the aside buffer is reset, so TakeBody sees nothing waiting and
    // stops pausing.
    if (m_asideStart == m_aside.size()) {
        m_aside.clear();
        m_asideStart = 0;
    }
}

void InternetRequest::Resume() noexcept
{
    // Cleared before the call, since the callback run inside it may pause the transfer again.
    m_paused = false;
    // libcurl may hand over the bytes it held back from inside this call.
    curl_easy_pause(m_easy, CURLPAUSE_CONT);
}

std::size_t InternetRequest::TakeBody(const char* data, std::size_t size) noexcept
{
    // A new piece is never added to bytes still waiting, so the aside buffer holds at most one
    // callback's piece.
    if (m_asideStart < m_aside.size()) {
        // Something is waiting already: let libcurl hold this piece and stop
        // reading until the caller asks for more.
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Any body byte means the reply's headers are over, even if the blank line was not noticed.
    m_headersDone = true;
    std::size_t n = 0;
    if (m_dest != nullptr) {
        n = std::min(size, m_destSize - m_destFilled);
        std::memcpy(m_dest + m_destFilled, data, n);
        m_destFilled += n;
    }
    if (n < size) {
        try {
            // The aside buffer was empty, as checked above, so the overflow replaces it from
            // offset 0.
            m_aside.assign(data + n, data + size);
            m_asideStart = 0;
        } catch (const std::bad_alloc&) {
            return 0; // libcurl ends the transfer with a write error
        }
    }
    return size;
}

void InternetRequest::TakeHeaderLine(const char* data, std::size_t size) noexcept
{
    // Skips the version, then the spaces, then reads up to three digits: "HTTP/1.1 301 Moved"
    // gives 301. A line without digits gives 0, which later counts as a final reply.
    if (size >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        // A status line begins a new header block (interim, redirect or
        // final reply).
        m_blockStatus = 0;
        m_blockHasLocation = false;
        std::size_t i = 5;
        while (i < size && data[i] != ' ')
            ++i;
        while (i < size && data[i] == ' ')
            ++i;
        long status = 0;
        for (int digits = 0; digits < 3 && i < size && data[i] >= '0' && data[i] <= '9'; ++digits, ++i)
            status = status * 10 + (data[i] - '0');
        m_blockStatus = status;
        return;
    }
    if ((size == 2 && data[0] == '\r' && data[1] == '\n') || (size == 1 && data[0] == '\n')) {
        // End of a header block. It is the reply's own unless it is an
        // interim reply or a redirect that libcurl is about to follow.
        const bool interim = m_blockStatus >= 100 && m_blockStatus < 200;
        // A 3xx without a Location header is not followed, so a 304 reply's headers are the final
        // ones.
        const bool redirect = m_blockStatus >= 300 && m_blockStatus < 400 && m_blockHasLocation;
        if (!interim && !redirect)
            m_headersDone = true;
        return;
    }
    static const char location[] = "location:";
    const std::size_t n = sizeof(location) - 1;
    // Only "Location:" with at least one byte after the colon can match, and only a non-blank
    // value marks the block as redirecting.
    if (size > n) {
        bool match = true;
        for (std::size_t i = 0; i < n && match; ++i) {
            const char c = data[i];
            match = (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == location[i];
        }
        if (match) {
            for (std::size_t i = n; i < size; ++i) {
                if (data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '\n')
                    m_blockHasLocation = true;
            }
        }
    }
}

std::size_t InternetRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self)
{
    // The piece's length is size times count.
    return static_cast<InternetRequest*>(self)->TakeBody(data, size * count);
}

std::size_t InternetRequest::OnHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    static_cast<InternetRequest*>(self)->TakeHeaderLine(data, size * count);
    // Always reports the whole line as taken, so header parsing never stops the transfer.
    return size * count;
}
