/*
 * Parses the command line into option fields that start with the defaults shown in kUsage. An
 * argument that begins with "--" is split at its first '=' when it has one; otherwise its value is
 * taken from the next argument. Numbers go through ParseNumber with an upper bound for each
 * option. The first bad argument ends parsing with Bad and a message, and --help ends it with
 * Help, so any arguments after either are never read.
 */
#include "QuoteServerOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value)
{
    // Requiring a leading digit rejects what strtoull would otherwise accept, such as leading
    // spaces, "+5" or "-1", which would wrap to a huge value.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    // The whole text must be digits. "80x" fails on *end, a value past 64 bits fails on errno, and
    // "65536" for a port fails on max.
    return errno == 0 && *end == '\0' && value <= max;
}

} // namespace

const char QuoteServerOptions::kUsage[] = "Usage: tarvex-quoteserver [options]\n"
                                          "Serves simulated stock quotes at /cgi-bin/squote.exe?...&TICKER=SYM1+SYM2.\n"
                                          "\n"
                                          "  --bind ADDR     address to listen on (default 127.0.0.1, loopback only)\n"
                                          "  --port N        port to listen on (default 8642; 0 picks a free one)\n"
                                          "  --seed N        seed of the simulated market (default 1); the same seed\n"
                                          "                  and the same requests give the same quotes\n"
                                          "  --quotes FILE   fixed quotes for some symbols, CSV lines of\n"
                                          "                  symbol,last[,change[,open[,high[,low[,volume[,time]]]]]]\n"
                                          "                  (prices as 12.25 or 12 1/4, time as H:MM)\n"
                                          "  --max-connections N\n"
                                          "                  connections open at once (default 1024); beyond it\n"
                                          "                  the one idle the longest is closed\n"
                                          "  --idle-exit SECONDS\n"
                                          "                  exit after this long with no connection (0: never;\n"
                                          "                  default 300 when started by socket activation,\n"
                                          "                  never otherwise)\n"
                                          "  --help          show this text\n"
                                          "\n"
                                          "The first line on standard output is \"listening on ADDR:PORT\". One line\n"
                                          "per request goes to standard error. SIGINT or SIGTERM stops the server.\n"
                                          "Given a listening socket by the service manager (LISTEN_FDS), the server\n"
                                          "serves on it and ignores --bind and --port.\n";

QuoteServerOptions::Outcome QuoteServerOptions::Parse(int argc, const char* const* argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        const std::size_t eq = arg.find('=');
        // Only "--name=value" is split, at the first '=', so "--bind=a=b" keeps "a=b" as the
        // value.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // "--help=x" is not help: it falls through to the unknown-option error, which quotes the
        // whole argument.
        if (arg == "--help" && !hasValue)
            return Outcome::Help;
        if (arg != "--bind" && arg != "--port" && arg != "--seed" && arg != "--quotes" && arg != "--max-connections"
            && arg != "--idle-exit") {
            error = std::string("unknown option '") + argv[i] + "'";
            return Outcome::Bad;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return Outcome::Bad;
            }
            // The next argument is taken as it is, even one starting with "--", so "--bind --port"
            // sets the address to "--port".
            value = argv[++i];
        }
        unsigned long long n = 0;
        if (arg == "--bind") {
            if (value.empty()) {
                error = "--bind needs an address";
                return Outcome::Bad;
            }
            m_bindAddress = value;
        } else if (arg == "--port") {
            if (!ParseNumber(value.c_str(), 65535, n)) {
                error = "bad port '" + value + "'";
                return Outcome::Bad;
            }
            m_port = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!ParseNumber(value.c_str(), ~0ull, n)) {
                error = "bad seed '" + value + "'";
                return Outcome::Bad;
            }
            m_seed = n;
        } else if (arg == "--max-connections") {
            // Zero connections would accept nothing, so the range is 1 to 1000000.
            if (!ParseNumber(value.c_str(), 1000000, n) || n == 0) {
                error = "bad connection count '" + value + "'";
                return Outcome::Bad;
            }
            m_maxConnections = static_cast<std::size_t>(n);
        } else if (arg == "--idle-exit") {
            // A year at most, which also keeps it clear of overflow in
            // milliseconds.
            if (!ParseNumber(value.c_str(), 366ull * 24 * 3600, n)) {
                error = "bad idle time '" + value + "'";
                return Outcome::Bad;
            }
            m_idleExit = static_cast<unsigned>(n);
        } else {
            // Only --quotes reaches here. An empty value leaves QuotesFile empty, which means no
            // file, and a repeated option overwrites the earlier value.
            m_quotesFile = value;
        }
    }
    return Outcome::Run;
}
