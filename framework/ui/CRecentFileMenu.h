#pragma once
// The recent-file entries in a frame's menus: a menu item for
// ID_FILE_MRU_FILE1 stands for the whole list (as many places as the
// application's list has). Each listed file shows as "&1 name"; with an
// empty list the item keeps its own text ("Recent File"), grayed.

#include "CString.h"

class CFrameWnd;
class QMenu;

class CRecentFileMenu {
public:
    explicit CRecentFileMenu(CFrameWnd& frame) : m_frame(frame) {}
    CRecentFileMenu(const CRecentFileMenu&) = delete;
    CRecentFileMenu& operator=(const CRecentFileMenu&) = delete;

    // The ID_FILE_MRU_FILE1 item, with its menu text, has just been added
    // to pMenu: the places of the rest of the list follow it, hidden
    // until Update shows the used ones.
    void AddPlaces(QMenu* pMenu, const CString& strItemText);
    // The places' texts and visibility from the application's list.
    void Update();

private:
    CFrameWnd& m_frame;
    // The menu text of the first place while the list is empty.
    CString m_strPlaceholder;
};
