#pragma once
// A frame's keyboard shortcuts from an accelerator table resource: each
// key becomes a shortcut of its command's record, so it works in the
// whole frame whichever menu is shown, and only while the command is
// enabled.

#include "AfxTypes.h"

class CFrameWnd;

class CFrameAccelerators {
public:
    // Gives the records of frame the keys of table nIDResource (several
    // keys for one command all work); nothing when there is no table.
    static void Load(CFrameWnd& frame, UINT nIDResource);
};
