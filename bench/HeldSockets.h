#pragma once
// Connections a benchmark holds open against a loopback server without
// finishing a request on them: idle ones (connected, nothing sent) and
// ones that sent part of a request head and stopped. They close with a
// reset, so that thousands of them leave no TIME_WAIT behind to run the
// client ports out over a run.

#include <string>
#include <vector>

class HeldSockets {
public:
    HeldSockets() = default;
    ~HeldSockets();
    HeldSockets(const HeldSockets&) = delete;
    HeldSockets& operator=(const HeldSockets&) = delete;

    // Each returns how many it could open.
    int OpenIdle(int port, int count);
    int OpenHalfHeads(int port, int count, const std::string& target);

    int Count() const { return static_cast<int>(m_fds.size()); }
    // The held connections the server has closed or answered by now.
    int CountEnded() const;
    void CloseAll();

private:
    int Connect(int port);

    std::vector<int> m_fds;
};
