/*
 * Passes the watched widget's events to its frame until Orphan clears the link and schedules
 * deletion.
 */
#include "CFrameEventFilter.h"

#include "CFrameWnd.h"

void CFrameEventFilter::Orphan()
{
    m_pFrame = nullptr;
    deleteLater();
}

bool CFrameEventFilter::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    return m_pFrame != nullptr && m_pFrame->FilterEvent(pWatched, pEvent);
}
