#pragma once
// What the kernel says about another process, read from /proc: the
// figures a server benchmark needs from the outside, whatever the server.

#include <sys/types.h>

#include <vector>

class ProcessStatus {
public:
    // VmRSS in kilobytes; 0 when the process is gone.
    static long ResidentKb(pid_t pid);
    // Descriptors that are sockets: the listener and every connection.
    static int SocketCount(pid_t pid);
    // utime + stime in clock ticks.
    static long CpuTicks(pid_t pid);
    // The processes whose parent is pid.
    static std::vector<pid_t> Children(pid_t pid);
};
