#include "CWndTimerHost.h"

#include "AfxWin.h"
#include "CWnd.h"

#include <QTimerEvent>

#include <algorithm>

void CWndTimerHost::Set(UINT_PTR nIDEvent, UINT nElapse)
{
    Kill(nIDEvent);
    Timer& t = m_timers[nIDEvent];
    t.nElapse = nElapse;
    t.nGeneration = ++m_nGeneration;
    t.deadline = Clock::now() + std::chrono::milliseconds(nElapse);
    Arm(t);
}

bool CWndTimerHost::Kill(UINT_PTR nIDEvent)
{
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return false;
    if (it->second.nQtId != 0)
        killTimer(it->second.nQtId);
    m_timers.erase(it);
    return true;
}

void CWndTimerHost::KillAll()
{
    for (auto& entry : m_timers) {
        if (entry.second.nQtId != 0)
            killTimer(entry.second.nQtId);
    }
    m_timers.clear();
}

long long CWndTimerHost::Remaining(UINT_PTR nIDEvent) const
{
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return -1;
    if (it->second.nElapse == 0)
        return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.deadline - Clock::now());
    return std::max<long long>(0, left.count());
}

void CWndTimerHost::timerEvent(QTimerEvent* e)
{
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [e](const auto& entry) { return entry.second.nQtId == e->timerId(); });
    if (it == m_timers.end()) {
        killTimer(e->timerId());
        return;
    }
    const UINT_PTR nIDEvent = it->first;
    Timer& t = it->second;
    if (t.nElapse != 0) {
        killTimer(t.nQtId);
        t.nQtId = 0;
        if (Clock::now() + std::chrono::milliseconds(1) < t.deadline) {
            Arm(t); // a step on the way to a long deadline
            return;
        }
    }
    if (AfxIsReportShown()) {
        // Not while a failure report is on screen: the timer waits and
        // fires once the report has closed.
        if (t.nQtId != 0) {
            killTimer(t.nQtId);
            t.nQtId = 0;
        }
        const unsigned long long held = t.nGeneration;
        AfxCallAfterReports(this, [this, nIDEvent, held] { Release(nIDEvent, held); });
        return;
    }
    const unsigned long long generation = t.nGeneration;
    // The handler may kill or reset this timer, destroy the window or
    // delete the CWnd (which then leaves this host to deleteLater).
    m_bDispatching = true;
    if (m_pOwner != nullptr)
        m_pOwner->FireTimer(nIDEvent);
    m_bDispatching = false;
    if (m_pOwner == nullptr)
        return;
    it = m_timers.find(nIDEvent);
    if (it != m_timers.end() && it->second.nGeneration == generation && it->second.nElapse != 0) {
        it->second.deadline = Clock::now() + std::chrono::milliseconds(it->second.nElapse);
        Arm(it->second);
    }
}

void CWndTimerHost::Release(UINT_PTR nIDEvent, unsigned long long generation)
{
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end() || it->second.nGeneration != generation || it->second.nQtId != 0)
        return;
    it->second.deadline = Clock::now();
    Arm(it->second);
}

void CWndTimerHost::Arm(Timer& t)
{
    // Like the window timers this layer stands in for, none fires
    // sooner than a few milliseconds after it was armed: a 0 ms timer
    // that re-arms itself then still leaves the event loop its turns
    // to paint, instead of starving every deferred repaint.
    long long wait = kMinElapse;
    if (t.nElapse > kMinElapse) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now());
        wait = std::clamp<long long>(left.count(), 0, kMaxStep);
    }
    t.nQtId = startTimer(static_cast<int>(wait), Qt::PreciseTimer);
}
