#pragma once
// nginx from the system, as the reference of an event-driven server: one
// worker serving one static file at the quote server's path, on a free
// loopback port, with a configuration of its own in a temporary folder of
// its own. It runs as nobody when this process is root, and stops with this
// object, which removes the folder.

#include <sys/types.h>

#include <string>

class NginxProcess {
public:
    // target: the path it answers (any query); reply: the body it serves.
    NginxProcess(const std::string& target, const std::string& reply);
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // 0 when it did not start.
    int Port() const { return m_nPort; }
    // What it wrote to its error log (why it did not start).
    std::string ErrorLog() const;
    pid_t MasterPid() const { return m_master; }
    pid_t WorkerPid() const { return m_worker; }

private:
    pid_t m_master = -1;
    pid_t m_worker = -1;
    int m_nPort = 0;
    std::string m_dir;
};
