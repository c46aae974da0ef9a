#pragma once
// The prompts of menu items and toolbar buttons (their status tips) shown
// in pane 0 of a frame's status bar, and the idle text back when a prompt
// ends. A frame without a status bar leaves the tips to Qt.

class CFrameWnd;
class QEvent;

class CStatusTipRelay {
public:
    // A QEvent::StatusTip for pFrame's widget: shown in the message pane.
    // True when the frame has a status bar and the tip went there.
    static bool HandleEvent(CFrameWnd& frame, QEvent* pEvent);
    // The message pane back to its idle text (a menu has closed).
    static void ShowIdlePrompt(CFrameWnd& frame);
};
