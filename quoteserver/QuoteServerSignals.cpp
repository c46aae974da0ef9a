#include "QuoteServerSignals.h"

#include <pthread.h>

#include <chrono>

QuoteServerSignals::QuoteServerSignals()
{
    sigemptyset(&m_stopSignals);
    sigaddset(&m_stopSignals, SIGINT);
    sigaddset(&m_stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

QuoteServerSignals::~QuoteServerSignals()
{
    if (m_watcher.joinable())
        Finish();
}

void QuoteServerSignals::Watch(std::function<void()> stop)
{
    m_watcher = std::thread([this, stop = std::move(stop)] {
        int signalNumber = 0;
        sigwait(&m_stopSignals, &signalNumber);
        if (m_finished)
            return;
        m_signalled = true;
        while (!m_finished) {
            stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

bool QuoteServerSignals::Finish()
{
    m_finished = true;
    const bool bySignal = m_signalled;
    if (m_watcher.joinable()) {
        // The watcher still sits in sigwait: a signal sent to it alone ends
        // that wait without touching the rest of the process.
        if (!bySignal)
            // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread): it ends the wait, the thread returns by itself
            pthread_kill(m_watcher.native_handle(), SIGTERM);
        m_watcher.join();
    }
    return bySignal;
}
