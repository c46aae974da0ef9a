#include "CHelpOpener.h"

#include "AfxRes.h"
#include "AfxWin.h"
#include "CDesktopOpener.h"

#include <QFileInfo>

#include <unistd.h>

#include <climits>

void CHelpOpener::Open(const CString& strHelpFilePath)
{
    CString path = strHelpFilePath;
    if (path.IsEmpty()) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) {
            path = CString(buffer, static_cast<int>(n));
            const int slash = path.ReverseFind('/');
            const int dot = path.ReverseFind('.');
            if (dot > slash)
                path = path.Left(dot);
            path += ".hlp";
        }
    }
    const QString file = AfxToQString(path);
    // The opener's verdict comes later (it exits non-zero when nothing on
    // the machine takes the file); the message then comes from the loop.
    const auto failed = [] { AfxRunGuarded([] { AfxMessageBox(AFX_IDP_FAILED_TO_LAUNCH_HELP, MB_ICONEXCLAMATION); }); };
    if (path.IsEmpty() || !QFileInfo::exists(file) || !CDesktopOpener::Open(file, failed))
        failed();
}
