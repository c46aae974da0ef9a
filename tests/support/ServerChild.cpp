/*
 * Runs a program as a child process, with standard output on a close-on-exec pipe and standard
 * error in a file, then lets tests read its first output line, wait for its exit, signal it and
 * count its descriptors. The constructor forks and execs. FirstLine and ListeningPort read the
 * pipe under a deadline. WaitForExit reaps the child and records that it did, so Signal and the
 * destructor leave a reaped pid alone. The destructor kills and reaps a child not yet reaped,
 * closes the pipe and removes an error file it created itself.
 */
#include "ServerChild.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

using Clock = std::chrono::steady_clock;

#ifdef TARVEX_QUOTESERVER_PATH
ServerChild ServerChild::QuoteServer(const std::vector<std::string>& options)
{
    std::vector<std::string> argv = { TARVEX_QUOTESERVER_PATH };
    argv.insert(argv.end(), options.begin(), options.end());
    return ServerChild(argv);
}
#endif

// A failed open or pipe returns with m_pid and m_out still -1, so FirstLine then gives "",
// WaitForExit gives -1 and the destructor has nothing to kill or close.
ServerChild::ServerChild(const std::vector<std::string>& argv, const std::string& errorPath)
{
    int err = -1;
    if (errorPath.empty()) {
        char errorName[] = "/tmp/tarvex-server-test-XXXXXX";
        // mkostemp rewrites the XXXXXX of errorName in place, so m_errorFile names the file really
        // created; it is owned, and unlinked later, only when creation succeeded.
        err = mkostemp(errorName, O_CLOEXEC);
        m_errorFile = errorName;
        m_bOwnsErrorFile = err >= 0;
    } else {
        err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_errorFile = errorPath;
    }
    int out[2];
    if (err < 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(err);
        return;
    }
    // Built before the fork: the child of a process with threads may not
    // allocate (another thread could have held the heap's lock).
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    args.reserve(copy.size() + 1);
    for (std::string& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        // In the child, stdout goes to the pipe's write end and stderr to the error file; the
        // original descriptors close at exec through O_CLOEXEC, and exit code 127 reports that
        // execv failed.
        dup2(out[1], 1);
        dup2(err, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent keeps only the read end; closing its copy of the write end lets reads see end of
    // file once the child has exited.
    close(out[1]);
    close(err);
    m_out = out[0];
}

ServerChild::~ServerChild()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        close(m_out);
    if (m_bOwnsErrorFile)
        unlink(m_errorFile.c_str());
}

// The moved-from object is left with pid -1, descriptor -1 and no owned file, so its destructor
// neither kills the child, closes the pipe nor unlinks the file.
ServerChild::ServerChild(ServerChild&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_out(std::exchange(other.m_out, -1)),
      m_errorFile(std::exchange(other.m_errorFile, std::string())),
      m_bOwnsErrorFile(std::exchange(other.m_bOwnsErrorFile, false)), m_reaped(other.m_reaped)
{
}

std::string ServerChild::FirstLine(int timeoutMs)
{
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // One byte per read, so nothing after the first newline is taken from the pipe and
    // StandardOutput still gets the rest; end of file, a read error or the deadline before a
    // newline all give "".
    while (m_out >= 0 && Clock::now() < deadline) {
        pollfd p{ m_out, POLLIN, 0 };
        if (poll(&p, 1, 50) <= 0)
            continue;
        char c = 0;
        if (read(m_out, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return std::string();
}

int ServerChild::ListeningPort(int timeoutMs)
{
    const std::string line = FirstLine(timeoutMs);
    std::smatch m;
    // regex_match needs the whole line to match, so any extra text before or after the address
    // gives 0.
    if (!std::regex_match(line, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)")))
        return 0;
    return std::stoi(m[1]);
}

int ServerChild::WaitForExit(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pid > 0 && Clock::now() < deadline) {
        int status = 0;
        // Polled with WNOHANG every 20 ms. A death by signal is reported as 128 plus its number,
        // e.g. SIGTERM (15) gives 143.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string ServerChild::ErrorOutput() const
{
    std::ifstream in(m_errorFile);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ServerChild::StandardOutput()
{
    std::string text;
    char buf[4096];
    // Non-blocking, so the loop ends at the first empty read instead of waiting on a child that is
    // still running.
    fcntl(m_out, F_SETFL, O_NONBLOCK);
    ssize_t n = 0;
    while ((n = read(m_out, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

void ServerChild::Signal(int sig)
{
    if (m_pid > 0 && !m_reaped)
        kill(m_pid, sig);
}

int ServerChild::OpenDescriptors() const
{
    // Counts the entries of the child's /proc fd directory, leaving out "." and ".."; -1 when the
    // directory cannot be opened, as for pid -1.
    DIR* dir = opendir(("/proc/" + std::to_string(m_pid) + "/fd").c_str());
    if (dir == nullptr)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    return count;
}
