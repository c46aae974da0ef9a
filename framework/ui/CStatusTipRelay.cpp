/*
 * Routes Qt status tips into the frame's message pane, or returns false so Qt handles them itself
 * when the frame has no status bar.
 */
#include "CStatusTipRelay.h"

#include "AfxRes.h"
#include "CFrameWnd.h"

#include <QStatusTipEvent>

bool CStatusTipRelay::HandleEvent(CFrameWnd& frame, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::StatusTip || frame.GetMessageBar() == nullptr)
        return false;
    const QString tip = static_cast<QStatusTipEvent*>(pEvent)->tip();
    // An empty tip means a prompt has ended, so the idle text comes back.
    if (tip.isEmpty())
        frame.SetMessageText(AFX_IDS_IDLEMESSAGE);
    else
        frame.SetMessageText(AfxFromQString(tip));
    return true;
}

void CStatusTipRelay::ShowIdlePrompt(CFrameWnd& frame)
{
    if (frame.GetMessageBar() != nullptr)
        frame.SetMessageText(AFX_IDS_IDLEMESSAGE);
}
