#pragma once
// SIGINT and SIGTERM stop the quote server. They are taken by one thread
// with sigwait rather than by a handler, so stopping may do more than a
// handler could (the HTTP engine's stop waits for replies in flight). Every
// other thread must inherit the blocked mask: construct this before any of
// them start.

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

class QuoteServerSignals {
public:
    // Blocks the stop signals in the calling thread and ignores SIGPIPE (a
    // client that hangs up must not end the server). The mask is left as it
    // is afterwards: unblocking would let a second Ctrl-C kill the process
    // on its way out.
    QuoteServerSignals();
    ~QuoteServerSignals();
    QuoteServerSignals(const QuoteServerSignals&) = delete;
    QuoteServerSignals& operator=(const QuoteServerSignals&) = delete;

    // Starts the thread that waits for a stop signal, then calls stop again
    // and again until Finish: a stop asked for before the server loop runs
    // may do nothing.
    void Watch(std::function<void()> stop);

    // Called once the server loop has ended. True when a stop signal ended
    // it, false when it ended on its own.
    bool Finish();

private:
    sigset_t m_stopSignals;
    std::thread m_watcher;
    std::atomic<bool> m_signalled{ false };
    std::atomic<bool> m_finished{ false };
};
