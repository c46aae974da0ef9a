#pragma once
// Opens the program's help file with the desktop's default handler, by
// path, and tells the user "Failed to launch help." when there is no such
// file or no handler starts.

#include "CString.h"

class CHelpOpener {
public:
    // strHelpFilePath empty: the executable's path with ".hlp" in place
    // of its extension. The failure box may come later, from the event
    // loop (the opener's verdict is not known at once).
    static void Open(const CString& strHelpFilePath);
};
