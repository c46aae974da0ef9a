#pragma once
// One quote request and one read of its reply: the network half of a
// page's refresh. It reports what went wrong in the words the status bar
// shows; the page decides how to tell the user.

#include "CString.h"
#include "WinInet.h"

class CStringList;

class QuotePageFetch {
public:
    // The most of a reply one refresh reads; a longer reply is cut here.
    static constexpr DWORD kReadSize = 64000;

    static constexpr const char* kCantConnect = "Can't connect to server";
    static constexpr const char* kCantRead = "Can't read from server";

    // Asks strHost for the quotes of tickerList over hInternet and puts the
    // first kReadSize bytes of the reply, whatever its status, into
    // strPage. On failure returns false with kCantConnect or kCantRead in
    // strError and strPage untouched. A host that is not a plain
    // host[:port] is never contacted.
    static bool Fetch(HINTERNET hInternet, const CString& strHost, const CStringList& tickerList, CString& strPage,
                      CString& strError);
};
