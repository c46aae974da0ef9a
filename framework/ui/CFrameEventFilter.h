#pragma once
// Turns the frame widget's close requests into WM_CLOSE and status tips
// (menu and toolbar prompts) into the frame's message pane, by handing
// the frame widget's events to CFrameWnd::FilterEvent.

#include <QObject>

class CFrameWnd;
class QEvent;

class CFrameEventFilter : public QObject {
public:
    explicit CFrameEventFilter(CFrameWnd* pFrame) : m_pFrame(pFrame) {}

    // The frame may go from inside FilterEvent (its close): this filter
    // then goes after the event, not while Qt is still calling it.
    void Orphan();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CFrameWnd* m_pFrame;
};
