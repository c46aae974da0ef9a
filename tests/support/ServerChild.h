#pragma once
// A program run for a test or a benchmark, the quote server as a rule:
// standard output in a pipe (for its "listening on" line), standard error in
// a file, so that a long request log never blocks it. Killed when this object
// goes, if it has not ended by then.

#include <sys/types.h>

#include <string>
#include <vector>

class ServerChild {
public:
    // The quote server built with this tree (TARVEX_QUOTESERVER_PATH), with
    // these options.
    static ServerChild QuoteServer(const std::vector<std::string>& options);

    // argv[0] is the program's path. Standard error goes to errorPath (kept
    // afterwards), or to a file of its own that goes with this object.
    explicit ServerChild(const std::vector<std::string>& argv, const std::string& errorPath = std::string());
    ~ServerChild();
    ServerChild(ServerChild&& other) noexcept;
    ServerChild& operator=(ServerChild&&) = delete;
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    pid_t Pid() const { return m_pid; }

    // The first line on standard output, or "" if none came in time.
    std::string FirstLine(int timeoutMs = 10000);
    // The port of a "listening on 127.0.0.1:PORT" first line, or 0.
    int ListeningPort(int timeoutMs = 10000);

    // The exit status, or -1 when it did not end in time.
    int WaitForExit(int timeoutMs = 10000);

    // What the process has written to standard error so far.
    std::string ErrorOutput() const;
    // The rest of standard output, once the process has ended.
    std::string StandardOutput();

    void Signal(int sig);

    // Descriptors the process has open, or -1 when it cannot be told.
    int OpenDescriptors() const;

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_errorFile;
    bool m_bOwnsErrorFile = false;
    bool m_reaped = false;
};
