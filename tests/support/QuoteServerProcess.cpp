#include "QuoteServerProcess.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>

QuoteServerProcess::QuoteServerProcess(const std::string& strExe, int nSeed, const std::string& strLogFile)
    // One line per request: without a log file nobody reads them.
    : m_child({ strExe, "--port", "0", "--seed", std::to_string(nSeed) },
              strLogFile.empty() ? std::string("/dev/null") : strLogFile),
      m_strLogFile(strLogFile)
{
    m_nPort = m_child.ListeningPort();
    if (m_nPort > 0)
        m_strHost = "127.0.0.1:" + std::to_string(m_nPort);
}

QuoteServerProcess::~QuoteServerProcess()
{
    // A server that does not end on SIGTERM is killed with the child.
    m_child.Signal(SIGTERM);
    m_child.WaitForExit(10000);
    if (!m_strLogFile.empty())
        unlink(m_strLogFile.c_str());
}

int QuoteServerProcess::RequestCount() const
{
    std::ifstream log(m_strLogFile);
    int nLines = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find(" GET ") != std::string::npos)
            ++nLines;
    }
    return nLines;
}
