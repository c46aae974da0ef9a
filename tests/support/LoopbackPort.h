#pragma once
// Loopback ports for listeners that another process opens (nginx, a server
// under systemd-socket-activate): the port is free when asked for, and the
// caller starts the listener at once.

class LoopbackPort {
public:
    // A port on 127.0.0.1 that nothing listens on; 0 when none is found.
    static int Free();
};
