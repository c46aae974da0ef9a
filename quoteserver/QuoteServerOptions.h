#pragma once
// The quote server's command line. Parsing reports problems as text and
// prints nothing, so the caller decides where usage and errors go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class QuoteServerOptions {
public:
    enum class Outcome { Run, Help, Bad };

    static const char kUsage[];

    // argv[0] is the program and is skipped. On Bad, error says what is wrong
    // (without the program's name in front).
    Outcome Parse(int argc, const char* const* argv, std::string& error);

    const std::string& BindAddress() const { return m_bindAddress; }
    int Port() const { return m_port; } // 0: any free port
    std::uint64_t Seed() const { return m_seed; }
    const std::string& QuotesFile() const { return m_quotesFile; } // "" for none
    std::size_t MaxConnections() const { return m_maxConnections; }
    // Seconds with no connection before the server exits; 0 for never.
    // Unset when not given: the default depends on how the server started.
    std::optional<unsigned> IdleExit() const { return m_idleExit; }

private:
    std::string m_bindAddress = "127.0.0.1";
    int m_port = 8642;
    std::uint64_t m_seed = 1;
    std::string m_quotesFile;
    std::size_t m_maxConnections = 1024;
    std::optional<unsigned> m_idleExit;
};
