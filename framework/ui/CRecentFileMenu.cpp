/*
 * Lays out and refreshes the recent-file places of a frame's menus, one command record per place,
 * with consecutive ids from ID_FILE_MRU_FILE1. AddPlaces appends the places after the first one,
 * hidden. Update then sets each place's text and visibility from the application's list.
 */
#include "CRecentFileMenu.h"

#include "AfxRes.h"
#include "CCmdRecord.h"
#include "CFrameWnd.h"
#include "CRecentFileList.h"
#include "CWinApp.h"

#include <QAction>
#include <QMenu>

void CRecentFileMenu::AddPlaces(QMenu* pMenu, const CString& strItemText)
{
    // Only the first call's text is kept as the placeholder.
    if (m_strPlaceholder.IsEmpty())
        m_strPlaceholder = strItemText;
    CWinApp* app = AfxGetApp();
    const CRecentFileList* pList = app != nullptr ? app->GetRecentFiles() : nullptr;
    // Without an application or a list, only the first place exists and nothing is appended.
    const UINT nPlaces = pList != nullptr ? pList->GetMaxSize() : 1;
    for (UINT i = 1; i < nPlaces; ++i) {
        CCmdRecord* more = m_frame.GetCommandRecord(ID_FILE_MRU_FILE1 + i);
        more->GetAction()->setVisible(false);
        pMenu->addAction(more->GetAction());
    }
}

void CRecentFileMenu::Update()
{
    CWinApp* app = AfxGetApp();
    const CRecentFileList* pList = app != nullptr ? app->GetRecentFiles() : nullptr;
    const int nCount = pList != nullptr ? pList->GetSize() : 0;
    // Stops at the first id that has no record. The first place always stays visible and shows the
    // placeholder when the list is empty; places past the list's end are hidden.
    for (UINT i = 0; i < CWinApp::kMaxRecentFiles; ++i) {
        CCmdRecord* pRecord = m_frame.GetCommandRecord(ID_FILE_MRU_FILE1 + i, FALSE);
        if (pRecord == nullptr)
            break;
        const int nIndex = static_cast<int>(i);
        const bool bListed = nIndex < nCount;
        if (bListed)
            pRecord->SetText(pList->GetMenuText(nIndex));
        else if (i == 0)
            pRecord->SetText(m_strPlaceholder);
        // Only real changes touch the action (idle passes must stay quiet).
        QAction* action = pRecord->GetAction();
        const bool bVisible = bListed || i == 0;
        if (action->isVisible() != bVisible)
            action->setVisible(bVisible);
    }
}
