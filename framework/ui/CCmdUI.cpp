/*
 * Keeps the last enable and check values and forwards each call to a virtual hook that a subclass
 * applies to its widget. DoUpdate clears m_bEnableChanged, routes an update request along the
 * target's command route, and disables the element if nothing enabled it and no command handler is
 * on the route.
 */
#include "CCmdUI.h"

#include "CCmdTarget.h"

void CCmdUI::Enable(BOOL bOn)
{
    // This flag is how DoUpdate learns whether any handler touched the enabled state.
    m_bEnableChanged = TRUE;
    m_bEnabled = bOn ? TRUE : FALSE;
    OnEnable(m_bEnabled);
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
    OnSetCheck(nCheck);
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    OnSetText(lpszText);
}

void CCmdUI::OnEnable(BOOL) {}

void CCmdUI::OnSetCheck(int) {}

void CCmdUI::OnSetText(LPCSTR) {}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // Cleared before routing, so that an earlier update does not count as a handler's answer.
    m_bEnableChanged = FALSE;
    if (pTarget == nullptr) {
        if (bDisableIfNoHndler)
            Enable(FALSE);
        return FALSE;
    }
    BOOL handled = pTarget->RouteCommand(m_nID, CN_UPDATE_COMMAND_UI, this);
    // Example: an update handler that only calls SetCheck(1) leaves the flag FALSE. The element is
    // then disabled unless some target on the route has a command handler for m_nID.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        // An update handler that only sets a check mark leaves the element
        // enabled as long as something on the route runs the command.
        std::vector<CCmdTarget*> route;
        pTarget->GetCommandRoute(route);
        bool runnable = false;
        for (CCmdTarget* t : route) {
            if (t != nullptr && t->FindMessageEntry(WM_COMMAND, CN_COMMAND, m_nID) != nullptr) {
                runnable = true;
                break;
            }
        }
        if (!runnable)
            Enable(FALSE);
    }
    return handled;
}
