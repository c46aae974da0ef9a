#pragma once
// The companion quote server as a child process on an ephemeral loopback
// port, stopped with SIGTERM when this object goes. Only its command line
// and its "listening on" line are relied on. Its request log goes to a
// file when one is named, so that the requests it answered can be counted.

#include "ServerChild.h"

#include <string>

#include <sys/types.h>

class QuoteServerProcess {
public:
    // strExe is the tarvex-quoteserver to run (TARVEX_QUOTESERVER_PATH for
    // the one built with this tree); nSeed fixes its made-up quotes.
    QuoteServerProcess(const std::string& strExe, int nSeed, const std::string& strLogFile = std::string());
    ~QuoteServerProcess();
    QuoteServerProcess(const QuoteServerProcess&) = delete;
    QuoteServerProcess& operator=(const QuoteServerProcess&) = delete;

    // "127.0.0.1:PORT", or "" when the server did not start.
    const std::string& Host() const { return m_strHost; }
    int Port() const { return m_nPort; }
    // The server's process, for what only /proc tells (memory, sockets).
    pid_t Pid() const { return m_child.Pid(); }
    // The requests logged so far; 0 without a log file.
    int RequestCount() const;

private:
    ServerChild m_child;
    int m_nPort = 0;
    std::string m_strHost;
    std::string m_strLogFile;
};
