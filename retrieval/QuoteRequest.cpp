/*
 * Turns a list of ticker symbols into the query of a quote request, checks a host entered by the
 * user, and joins host, script path and query into an http URL. BuildQuery starts from
 * kQueryPrefix and hands each symbol to AppendEncodedSymbol, which percent-encodes it. IsValidHost
 * is a separate check: BuildUrl does not call it and appends the host exactly as given.
 */
#include "QuoteRequest.h"

#include "CStringList.h"

namespace {

// The unreserved characters of RFC 3986 are copied into the query as they are; every other byte is
// percent-encoded.
bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

bool IsHostNameChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The value must be 1 to 5 digits, which also keeps it far below unsigned overflow (at most
// 99999), and must lie in 1..65535. So "080" passes as 80, while "0", "65536" and "+80" fail.
bool IsValidPort(const std::string& port)
{
    if (port.empty() || port.size() > 5)
        return false;
    unsigned value = 0;
    for (unsigned char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

} // namespace

namespace QuoteRequest {

// Each byte that is not unreserved becomes '%' and two upper-case hex digits. For example "BRK.B"
// stays as it is, "A&B" becomes "A%26B", and the byte 0xC9 becomes "%C9".
void AppendEncodedSymbol(CString& query, const CString& symbol)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : symbol.str()) {
        if (IsUnreserved(c)) {
            query += static_cast<char>(c);
        } else {
            query += '%';
            query += kHex[c >> 4];
            query += kHex[c & 0x0F];
        }
    }
}

// GetNext moves pos past the symbol it returns, so pos is null just after the last symbol and '+'
// lands only between symbols. {"ABC","XYZ"} gives the prefix plus "ABC+XYZ"; an empty list gives
// the prefix alone.
CString BuildQuery(const CStringList& tickerList)
{
    CString query(kQueryPrefix);
    POSITION pos = tickerList.GetHeadPosition();
    while (pos != nullptr) {
        AppendEncodedSymbol(query, tickerList.GetNext(pos));
        if (pos != nullptr)
            query += '+';
    }
    return query;
}

bool IsValidHost(const CString& host)
{
    const std::string& s = host.str();
    if (s.empty())
        return false;
    std::string::size_type hostEnd;
    // A bracketed literal needs ']' at index 3 or later, so at least two characters sit inside.
    // "[::1]" passes; "[]" and "[:]" fail. Inside, only hex digits, ':' and '.' are allowed.
    if (s[0] == '[') {
        hostEnd = s.find(']');
        if (hostEnd == std::string::npos || hostEnd < 3)
            return false;
        for (std::string::size_type i = 1; i < hostEnd; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.')
                return false;
        }
        // This step moves past ']' so that the port check below looks at the byte right after the
        // bracket.
        ++hostEnd;
    } else {
        // A plain name runs up to the first ':'. It must be 1 to 253 characters of letters,
        // digits, '-' and '.', and must not start with '-' or '.'.
        hostEnd = s.find(':');
        if (hostEnd == std::string::npos)
            hostEnd = s.size();
        if (hostEnd == 0 || hostEnd > 253)
            return false;
        for (std::string::size_type i = 0; i < hostEnd; ++i) {
            if (!IsHostNameChar(static_cast<unsigned char>(s[i])))
                return false;
        }
        if (s[0] == '-' || s[0] == '.')
            return false;
    }
    if (hostEnd == s.size())
        return true;
    // "example.com:8080" passes, because s[11] is ':' and "8080" is a valid port. "[::1]x" fails,
    // and so does "host:" with its empty port.
    return s[hostEnd] == ':' && IsValidPort(s.substr(hostEnd + 1));
}

CString BuildUrl(const CString& host, const CString& query)
{
    CString url("http://");
    url += host;
    url += kScriptPath;
    url += '?';
    url += query;
    return url;
}

} // namespace QuoteRequest
