/*
 * Writes one access-log line per request to a shared stream, holding a mutex for each line and
 * passing method and target through Printable.
 */
#include "QuoteRequestLog.h"

QuoteRequestLog::QuoteRequestLog(std::FILE* out) : m_out(out) {}

void QuoteRequestLog::Write(const std::string& remoteAddress, const std::string& method, const std::string& target,
                            int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fprintf(m_out, "%s %s %s %d\n", remoteAddress.c_str(), Printable(method).c_str(), Printable(target).c_str(),
                 status);
}

std::string QuoteRequestLog::Printable(const std::string& text)
{
    std::string out;
    for (char c : text.substr(0, 200)) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    // A newline becomes the four characters "\x0A"; the "..." marks where the text was cut.
    return text.size() > 200 ? out + "..." : out;
}
