#pragma once
// Runs the window timers of one CWnd on Qt timers. Intervals beyond what
// one Qt timer takes (an int of milliseconds) are reached in steps towards
// a deadline, so the full 32-bit range works and nothing polls.

#include "AfxTypes.h"

#include <QObject>

#include <chrono>
#include <map>

class CWnd;
class QTimerEvent;

class CWndTimerHost : public QObject {
public:
    explicit CWndTimerHost(CWnd* pOwner) : m_pOwner(pOwner) {}

    void Set(UINT_PTR nIDEvent, UINT nElapse);
    bool Kill(UINT_PTR nIDEvent);
    void KillAll();
    long long Remaining(UINT_PTR nIDEvent) const;

    CWnd* m_pOwner;
    bool m_bDispatching = false;

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    using Clock = std::chrono::steady_clock;

    struct Timer {
        UINT nElapse = 0;
        int nQtId = 0;
        unsigned long long nGeneration = 0;
        Clock::time_point deadline;
    };

    // A timer held back during a report fires now, unless it was killed or
    // set anew meanwhile.
    void Release(UINT_PTR nIDEvent, unsigned long long generation);
    void Arm(Timer& t);

    // One step of a long interval; well inside an int of milliseconds.
    static constexpr long long kMaxStep = 24LL * 60 * 60 * 1000;
    static constexpr long long kMinElapse = 10;

    std::map<UINT_PTR, Timer> m_timers;
    unsigned long long m_nGeneration = 0;
};
