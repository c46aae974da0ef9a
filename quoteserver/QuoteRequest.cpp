/*
 * Reads the raw query string of a quote request into a QuoteRequest. Parse splits the query on '&'
 * and matches keys without regard to case. It percent-decodes keys, format and SOURCE at once, but
 * keeps TICKER raw until it has been split on '+', so an encoded plus stays inside one symbol. The
 * limits on count, length and control bytes are checked before a symbol is kept.
 */
#include "QuoteRequest.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only ASCII letters are folded, and both strings must end together, so "TICKERS" does not match
// "TICKER".
bool EqualsNoCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// Always yields at least one part: "" gives one empty string, and "a&&b" gives "a", "", "b".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

std::string QuoteRequest::PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // The decoded byte is not scanned again, so "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool QuoteRequest::Parse(const std::string& rawQuery, QuoteRequest& request, std::string& error)
{
    // Clears whatever the caller's object held, so a failed parse never leaves symbols from an
    // earlier request.
    request = QuoteRequest();
    bool haveTicker = false;
    std::string ticker;
    for (const std::string& pair : Split(rawQuery, '&')) {
        const std::size_t eq = pair.find('=');
        const std::string key = PercentDecode(pair.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        // The first of repeated parameters counts.
        if (EqualsNoCase(key, "TICKER") && !haveTicker) {
            haveTicker = true;
            ticker = value;
        } else if (EqualsNoCase(key, "format")) {
            // Only an exact, case-sensitive "fraction" picks eighths. A later format or SOURCE
            // overwrites an earlier one.
            request.m_fraction = PercentDecode(value) == "fraction";
        } else if (EqualsNoCase(key, "SOURCE")) {
            request.m_source = PercentDecode(value);
        }
    }
    // An empty query fails here. "TICKER" with no "=" or with an empty value passes and yields one
    // empty symbol.
    if (!haveTicker) {
        error = "The request names no TICKER.";
        return false;
    }
    // Counting separators first keeps a huge list from being split at all.
    std::size_t count = 1;
    for (char c : ticker)
        count += c == '+' ? 1 : 0;
    if (count > kMaxSymbols) {
        error = "The request asks for more than " + std::to_string(kMaxSymbols) + " symbols.";
        return false;
    }
    for (const std::string& raw : Split(ticker, '+')) {
        std::string symbol = PercentDecode(raw);
        if (symbol.size() > kMaxSymbolLength) {
            error = "A symbol is longer than " + std::to_string(kMaxSymbolLength) + " bytes.";
            return false;
        }
        for (char c : symbol) {
            const unsigned char b = static_cast<unsigned char>(c);
            // Bytes of 0x80 and above pass, so UTF-8 symbols are kept.
            if (b < 0x20 || b == 0x7F) {
                error = "A symbol holds a control character.";
                return false;
            }
        }
        request.m_symbols.push_back(std::move(symbol));
    }
    return true;
}
