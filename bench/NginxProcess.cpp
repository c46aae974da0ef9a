/*
 * Starts a private nginx that serves the string reply at path target on a free loopback port, and
 * on destruction stops it and deletes its directory. The constructor writes a temporary directory,
 * the file and a config, forks and execs nginx, then polls for up to 10 s until the master has a
 * child and the port accepts. Only then are m_worker and m_nPort set; any failure returns early
 * without them. ErrorLog gathers nginx's stderr and error log for reporting.
 */
#include "NginxProcess.h"

#include "LoopbackPort.h"
#include "ProcessStatus.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Identity the child switches to when the benchmark runs as root; the served paths are chowned to
// it.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Probe: a successful connect means nginx is listening, and the connection is closed at once.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

NginxProcess::NginxProcess(const std::string& target, const std::string& reply)
{
    // Directly in /tmp: nobody must reach it.
    char szDir[] = "/tmp/tarvex-bench-nginx-XXXXXX";
    // mkdtemp replaces the X's with a unique name and creates the directory with mode 0700.
    if (mkdtemp(szDir) == nullptr)
        return;
    m_dir = szDir;
    const std::string& dir = m_dir;
    const int port = LoopbackPort::Free();
    if (port == 0)
        return;
    // Every path nginx would otherwise take from its build (temporary
    // files, pid file) points into dir, so that it needs nothing of the
    // system's nginx setup and no root.
    mkdir((dir + "/root").c_str(), 0755);
    const std::string file = dir + "/root" + target;
    // Creates only the file's own parent directory; e.g. target /q/a.html gives
    // <dir>/root/q/a.html and makes <dir>/root/q.
    mkdir(file.substr(0, file.rfind('/')).c_str(), 0755);
    std::ofstream(file, std::ios::binary) << reply;
    {
        std::ofstream conf(dir + "/nginx.conf");
        // The limits match the quote server's where both have one: idle
        // keep-alive 5 s, a head within 10 s, 1000 requests a connection.
        conf << "daemon off;\n"
                "worker_processes 1;\n"
                "pid "
             << dir << "/nginx.pid;\n"
             << "error_log " << dir << "/error.log error;\n"
             << "events { worker_connections 4096; }\n"
                "http {\n"
                "    access_log off;\n"
                "    default_type text/html;\n"
                "    keepalive_timeout 5s;\n"
                "    keepalive_requests 1000;\n"
                "    client_header_timeout 10s;\n"
                "    client_body_temp_path "
             << dir << "/body;\n"
             << "    proxy_temp_path " << dir << "/proxy;\n"
             << "    fastcgi_temp_path " << dir << "/fastcgi;\n"
             << "    uwsgi_temp_path " << dir << "/uwsgi;\n"
             << "    scgi_temp_path " << dir << "/scgi;\n"
             << "    server {\n"
                "        listen 127.0.0.1:"
             << port << ";\n"
             << "        root " << dir << "/root;\n"
             << "    }\n"
                "}\n";
    }
    const bool bRoot = geteuid() == 0;
    if (bRoot) {
        for (const std::string& path : { dir, dir + "/root", file.substr(0, file.rfind('/')), file })
            chown(path.c_str(), kNobody, kNoGroup);
    }
    // Everything the child needs is built before the fork: the child of a
    // process with threads may not allocate.
    const std::string logPath = dir + "/stderr.log";
    std::vector<std::string> args = { "nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log" };
    // argv points into the strings of args, which must stay alive until execvp.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    m_master = fork();
    if (m_master == 0) {
        const int fdLog = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdLog >= 0) {
            dup2(fdLog, 1);
            dup2(fdLog, 2);
        }
        // Groups first, then the gid, then the uid, because after setuid the process can no longer
        // change its groups. Exit code 126 marks a failed drop, 127 a failed exec.
        if (bRoot && (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0))
            _exit(126);
        execvp("nginx", argv.data());
        _exit(127);
    }
    if (m_master < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // A master that has already exited means nginx failed to start; it is reaped and m_master
        // cleared, so the destructor signals nothing.
        if (waitpid(m_master, nullptr, WNOHANG) == m_master) {
            m_master = -1;
            return;
        }
        const std::vector<pid_t> children = ProcessStatus::Children(m_master);
        // Ready once the master has forked a worker and the port accepts a connect; the first
        // child is taken as the worker.
        if (!children.empty() && Accepts(port)) {
            m_worker = children.front();
            m_nPort = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

NginxProcess::~NginxProcess()
{
    // SIGTERM stops nginx and its workers, and waitpid reaps the master before the directory is
    // removed.
    if (m_master > 0) {
        kill(m_master, SIGTERM);
        waitpid(m_master, nullptr, 0);
    }
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir);
}

std::string NginxProcess::ErrorLog() const
{
    std::ostringstream text;
    // stderr.log first, then error.log; a missing file adds nothing.
    for (const char* pszName : { "/stderr.log", "/error.log" }) {
        std::ifstream file(m_dir + pszName);
        if (file)
            text << file.rdbuf();
    }
    return text.str();
}
