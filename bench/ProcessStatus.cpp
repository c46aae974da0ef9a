/*
 * Reads another process's figures from the Linux /proc text files and directories of its pid. Each
 * function opens its own file, so a process that is gone gives 0 or an empty list rather than an
 * error. StatFields splits the stat line after the command name and is shared by CpuTicks and
 * Children, which both index it as stat field N at element N-3.
 */
#include "ProcessStatus.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The fields of /proc/PID/stat after the command name, which may itself
// hold spaces and parentheses: the last ')' ends it. Field 3 (state) is
// element 0.
std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    std::vector<std::string> fields;
    // rfind, not find, because the command name may itself hold ')'. A missing file leaves line
    // empty, so the result is an empty vector.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos)
        return fields;
    std::istringstream rest(line.substr(end + 1));
    std::string field;
    while (rest >> field)
        fields.push_back(field);
    return fields;
}

} // namespace

long ProcessStatus::ResidentKb(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        // rfind at position 0 is a prefix test; strtol skips the spaces after the label and stops
        // at " kB".
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

int ProcessStatus::SocketCount(pid_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* pDir = opendir(dir.c_str());
    if (pDir == nullptr)
        return 0;
    int count = 0;
    char target[64];
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string path = dir + "/" + pEntry->d_name;
        // readlink writes no terminating NUL, so only 7 bytes are compared, and only when it read
        // some; "." and ".." are not links and fail here.
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n > 0 && std::strncmp(target, "socket:", 7) == 0)
            ++count;
    }
    closedir(pDir);
    return count;
}

long ProcessStatus::CpuTicks(pid_t pid)
{
    const std::vector<std::string> fields = StatFields(pid);
    // utime and stime are fields 14 and 15.
    if (fields.size() < 13)
        return 0;
    // Element 11 is stat field 14 (utime) and element 12 is field 15 (stime).
    return std::strtol(fields[11].c_str(), nullptr, 10) + std::strtol(fields[12].c_str(), nullptr, 10);
}

std::vector<pid_t> ProcessStatus::Children(pid_t pid)
{
    std::vector<pid_t> children;
    DIR* pDir = opendir("/proc");
    if (pDir == nullptr)
        return children;
    while (const dirent* pEntry = readdir(pDir)) {
        char* pEnd = nullptr;
        const long candidate = std::strtol(pEntry->d_name, &pEnd, 10);
        // Skips entries that are not wholly a positive number, such as "self".
        if (candidate <= 0 || *pEnd != '\0')
            continue;
        const std::vector<std::string> fields = StatFields(static_cast<pid_t>(candidate));
        // ppid is field 4.
        if (fields.size() > 1 && std::strtol(fields[1].c_str(), nullptr, 10) == pid)
            children.push_back(static_cast<pid_t>(candidate));
    }
    closedir(pDir);
    return children;
}
