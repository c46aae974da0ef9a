#pragma once
// What one client may take of the quote server: the bounds that keep it
// answering while idle, slow or careless clients hold connections. The
// defaults suit the served program; tests shrink them to see each bound act.

#include <chrono>
#include <cstddef>

struct QuoteHttpLimits {
    // Open connections. A new one beyond this closes the connection that has
    // waited longest for its next request; with none waiting, new ones stay
    // in the listen backlog until one closes or falls idle.
    std::size_t maxConnections = 1024;
    // A kept-alive connection (or a new one) with no request started.
    std::chrono::milliseconds idleTimeout{ 5000 };
    // A whole request, head and any body, from its first byte: a client
    // that trickles bytes cannot keep a connection for ever.
    std::chrono::milliseconds requestDeadline{ 10000 };
    // The handler's answer. Past it the connection closes unanswered, so a
    // handler that loses a request cannot hold its connection for ever.
    std::chrono::milliseconds answerDeadline{ 10000 };
    // A whole reply; a client that does not read loses its connection then.
    std::chrono::milliseconds writeDeadline{ 10000 };
    // Replies in flight at a stop may finish within this; the rest close.
    std::chrono::milliseconds stopGrace{ 2000 };
    // The request head, request line included (431 beyond it).
    std::size_t maxHeadBytes = 16384;
    // The request target (414 beyond it), as the server has always taken.
    std::size_t maxTargetBytes = 8192;
    // Requests have no use for a body; a small one is read and dropped so
    // the connection stays usable, a larger one is refused (413).
    std::size_t maxBodyBytes = 8192;
    // Requests on one connection; the last reply says Connection: close.
    unsigned maxRequestsPerConnection = 1000;
};
