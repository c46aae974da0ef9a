/*
 * Implements the message box, the bell, %1/%2 string formatting and guarded execution of
 * callbacks. AfxMessageBox either hands the text and type to a hook installed by
 * AfxSetMessageBoxHook or builds a QMessageBox: it maps the MB_ type, icon and default-button bits
 * to Qt buttons, then maps the pressed button back to IDOK..IDNO. AfxRunGuarded catches
 * exceptions, logs them to stderr and shows a report through AfxMessageBox. While reports are
 * open, g_nReportsShown counts them, and AfxCallAfterReports parks callbacks in Waiting() until
 * the last report closes. Text crosses to Qt as UTF-8.
 */
#include "AfxWin.h"

#include "AfxRes.h"
#include "AfxResources.h"
#include "CWinApp.h"
#include "CWnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

namespace {

// Function-local statics, built on first use; each hook stays empty until set, and an empty hook
// means the Qt behaviour.
AfxMessageBoxHook& MessageBoxHook()
{
    static AfxMessageBoxHook hook;
    return hook;
}

AfxMessageBeepHook& MessageBeepHook()
{
    static AfxMessageBeepHook hook;
    return hook;
}

// One pass, so a %2 inside the first argument stays as it is.
QString ReplacePlaceholders(const QString& text, const char* a1, const char* a2)
{
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        // Only "%1" and "%2" are placeholders; "%3" or a trailing "%" is copied as is, and so is a
        // placeholder whose argument is null. Example: "Open %1" with a1 "x%2" gives "Open x%2",
        // because the scan moves on through the template, not through the inserted text.
        if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
            const char* arg = text[i + 1] == u'1' ? a1 : a2;
            if (arg != nullptr) {
                result += AfxToQString(arg);
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

} // namespace

QString AfxToQString(const char* psz)
{
    return psz == nullptr ? QString() : QString::fromUtf8(psz);
}

CString AfxFromQString(const QString& s)
{
    return CString(s.toUtf8().toStdString());
}

void AfxSetMessageBoxHook(AfxMessageBoxHook hook)
{
    MessageBoxHook() = std::move(hook);
}

void AfxSetMessageBeepHook(AfxMessageBeepHook hook)
{
    MessageBeepHook() = std::move(hook);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    const CString text(lpszText);
    // With a hook, no caption or parent is looked up and the hook's return value is passed back
    // unchanged.
    if (MessageBoxHook())
        return MessageBoxHook()(text, nType);

    // The caption is the application's name, else the AFX_IDS_APP_TITLE string (the program's or
    // the built-in one).
    CString caption;
    if (CWinApp* app = AfxGetApp())
        caption = app->m_pszAppName;
    if (caption.IsEmpty())
        AfxLoadString(AFX_IDS_APP_TITLE, caption);

    // The parent may stay null, and then the box has no owner window.
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr) {
        if (CWnd* main = AfxGetMainWnd())
            parent = main->GetWidget();
    }
    QMessageBox box(parent);
    box.setWindowTitle(AfxToQString(caption));
    box.setText(AfxToQString(text));
    // Only the icon bits count; any value other than the four listed leaves the box without an
    // icon.
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        QMessageBox::StandardButton qt;
        int id;
    };
    static const Button kOk[] = { { QMessageBox::Ok, IDOK } };
    static const Button kOkCancel[] = { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
    static const Button kAbortRetryIgnore[] = { { QMessageBox::Abort, IDABORT },
                                                { QMessageBox::Retry, IDRETRY },
                                                { QMessageBox::Ignore, IDIGNORE } };
    static const Button kYesNoCancel[] = { { QMessageBox::Yes, IDYES },
                                           { QMessageBox::No, IDNO },
                                           { QMessageBox::Cancel, IDCANCEL } };
    static const Button kYesNo[] = { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
    static const Button kRetryCancel[] = { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } };
    const Button* first = kOk;
    size_t count = 1;
    // MB_OK and any unlisted type value keep the single OK button.
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        first = kOkCancel;
        count = 2;
        break;
    case MB_ABORTRETRYIGNORE:
        first = kAbortRetryIgnore;
        count = 3;
        break;
    case MB_YESNOCANCEL:
        first = kYesNoCancel;
        count = 3;
        break;
    case MB_YESNO:
        first = kYesNo;
        count = 2;
        break;
    case MB_RETRYCANCEL:
        first = kRetryCancel;
        count = 2;
        break;
    default: break;
    }
    QMessageBox::StandardButtons set;
    for (size_t i = 0; i < count; ++i)
        set |= first[i].qt;
    box.setStandardButtons(set);
    // The default is an index into the chosen set, taken from bits 8 to 11: MB_YESNOCANCEL | 0x100
    // gives index 1, making No the default. An index of count or more sets nothing, and Qt picks
    // the default.
    const size_t defIndex = (nType & MB_DEFMASK) >> 8;
    if (defIndex < count)
        box.setDefaultButton(first[defIndex].qt);
    const int result = box.exec();
    // exec returns the StandardButton pressed, so it is matched against the set to find the dialog
    // result.
    for (size_t i = 0; i < count; ++i) {
        if (first[i].qt == result)
            return first[i].id;
    }
    // Closed without a button: what Escape would give.
    for (size_t i = 0; i < count; ++i) {
        if (first[i].id == IDCANCEL || first[i].id == IDNO)
            return first[i].id;
    }
    return IDOK;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    // An unknown id leaves the text empty, and the box is still shown.
    AfxLoadString(nIDPrompt, text);
    return AfxMessageBox(text, nType, nIDHelp);
}

BOOL MessageBeep(UINT uType)
{
    // uType reaches only the hook. Both paths return TRUE.
    if (MessageBeepHook()) {
        MessageBeepHook()(uType);
        return TRUE;
    }
    QApplication::beep();
    return TRUE;
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1)
{
    // The template goes to QString and back so that the placeholder scan works on characters, not
    // UTF-8 bytes.
    rString = AfxFromQString(ReplacePlaceholders(AfxToQString(AfxLoadString(nIDS)), lpsz1, nullptr));
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2)
{
    rString = AfxFromQString(ReplacePlaceholders(AfxToQString(AfxLoadString(nIDS)), lpsz1, lpsz2));
}

namespace {

// Counts report boxes open at once; it goes above one when code run from a box's loop fails and
// reports again.
int g_nReportsShown = 0;

struct WaitingForReports {
    QPointer<QObject> context;
    std::function<void()> fn;
};

std::vector<WaitingForReports>& Waiting()
{
    static std::vector<WaitingForReports> waiting;
    return waiting;
}

void Report(UINT nIDPrompt)
{
    // The count rises before the box opens, so code run from the box's own loop sees
    // AfxIsReportShown as TRUE.
    ++g_nReportsShown;
    AfxMessageBox(nIDPrompt, MB_ICONEXCLAMATION);
    // Only the outermost report, on bringing the count back to zero, releases the waiting
    // callbacks.
    if (--g_nReportsShown > 0)
        return;
    std::vector<WaitingForReports> waiting;
    // Swapping empties the shared list first, so anything queued from here on starts a fresh list.
    // The QPointer turns null for a deleted context, and that callback is dropped.
    waiting.swap(Waiting());
    for (WaitingForReports& w : waiting) {
        if (w.context)
            QMetaObject::invokeMethod(w.context, std::move(w.fn), Qt::QueuedConnection);
    }
}

} // namespace

void AfxRunGuarded(const std::function<void()>& fn)
{
    UINT nReport = 0;
    try {
        fn();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "out of memory\n");
        nReport = AFX_IDP_FAILED_MEMORY_ALLOC;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unhandled exception: %s\n", e.what());
        nReport = AFX_IDP_COMMAND_FAILURE;
    } catch (...) {
        std::fprintf(stderr, "unhandled exception\n");
        nReport = AFX_IDP_COMMAND_FAILURE;
    }
    // Shown outside the handler, so that the exception object is gone
    // before the box's loop runs.
    if (nReport != 0)
        Report(nReport);
}

BOOL AfxIsReportShown()
{
    return g_nReportsShown > 0 ? TRUE : FALSE;
}

void AfxCallAfterReports(QObject* context, std::function<void()> fn)
{
    if (g_nReportsShown == 0) {
        // Even with no report open, fn is posted to the event loop and never runs inside this
        // call.
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
        return;
    }
    Waiting().push_back({ context, std::move(fn) });
}
