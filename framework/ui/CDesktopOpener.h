#pragma once
// Opens a file in the program the desktop associates with it, through
// xdg-open, and tells when that failed: the opener is missing, cannot be
// started, or gives up (it exits non-zero when no program takes the file).
// The opener is watched without blocking; one still running after the
// watch ends (a browser started in its foreground) counts as success and
// is left running when this program exits.

#include <QString>

#include <functional>

class CDesktopOpener {
public:
    // Starts the opener on pathName. onFailure runs on the event loop,
    // at most once, never from inside this call. Returns false (and
    // calls nothing) only when no event loop object exists.
    static bool Open(const QString& pathName, const std::function<void()>& onFailure);

    // How long an opener is watched for an exit, in milliseconds.
    static int s_nWatchMs;
};
