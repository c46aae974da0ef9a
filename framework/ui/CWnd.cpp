/*
 * Wraps a QWidget in a window object with styles, an ID, a parent window, timers and a message
 * map. CreateEx fills a CREATESTRUCT, lets PreCreateWindow change it, builds the widget with
 * CreateWidget and registers it in CWndMap through AttachWidget, then sends WM_CREATE through
 * WindowProc. A window ends in one of two ways, with the same steps: DestroyWindow, called by
 * code, or OnWidgetDestroyed, when Qt deletes the widget itself. Each sends WM_DESTROY once, stops
 * the timers and calls PostNcDestroy, which may delete the object. Style bits live in m_dwStyle,
 * and only WS_DISABLED and WS_VISIBLE are passed on to the widget.
 */
#include "CWnd.h"

#include "CCmdUI.h"
#include "CWndMap.h"
#include "CWndTimerHost.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <vector>

// The window system picks the place and size.
const RECT rectDefault = { INT32_MIN, INT32_MIN, 0, 0 };

namespace {

// A window's widget may be destroyed from inside one of its own event
// handlers (a menu's click that closes the frame owning the menu, a page's
// close button): Qt is still in that handler's code and would touch the
// freed widget on the way out. The widget is hidden at once and deleted
// when control is back in the event loop, as Qt does for its own closed
// windows.
void DisposeWidget(QWidget* pWidget)
{
    if (pWidget == nullptr)
        return;
    pWidget->hide();
    pWidget->deleteLater();
}

} // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // The derived parts are gone already: no WM_DESTROY any more, but the
    // child windows and the widget must not outlive the object.
    KillAllTimers();
    // The host is told its owner is gone so that it no longer calls back into this object; while
    // it is still dispatching a timer, it cannot be deleted here and is deleted later instead.
    if (m_pTimerHost) {
        m_pTimerHost->m_pOwner = nullptr;
        if (m_pTimerHost->m_bDispatching)
            m_pTimerHost.release()->deleteLater();
    }
    DestroyChildWindows();
    // The widget pointer is taken first because DetachWidget clears m_pWidget.
    QWidget* w = m_pWidget.data();
    DetachWidget();
    DisposeWidget(w);
}

void CWnd::DestroyChildWindows()
{
    if (QWidget* w = m_pWidget.data()) {
        // DirectChildWindows gives guarded pointers, so a child that an earlier sibling's
        // DestroyWindow already removed reads as null and is skipped.
        for (const QPointer<QWidget>& child : CWndMap::DirectChildWindows(w)) {
            if (child) {
                if (CWnd* pChild = FromWidget(child))
                    pChild->DestroyWindow();
            }
        }
    }
}

std::vector<CWnd*> CWnd::GetChildWindows() const
{
    std::vector<CWnd*> result;
    if (QWidget* w = m_pWidget.data()) {
        for (const QPointer<QWidget>& child : CWndMap::DirectChildWindows(w)) {
            if (CWnd* pChild = FromWidget(child))
                result.push_back(pChild);
        }
    }
    return result;
}

CWnd* CWnd::FromWidget(const QWidget* pWidget)
{
    // Null for any widget that no window has registered through AttachWidget.
    return CWndMap::Find(pWidget);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID lpCreateParams)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpCreateParams);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // A window is created only once; a second call while the widget lives fails without calling
    // PostNcDestroy.
    if (m_pWidget)
        return FALSE;
    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = rect.left;
    cs.y = rect.top;
    if (rect.left != INT32_MIN) { // rectDefault: size and place left to Qt
        // The span is computed in 64 bits and clamped so that it cannot overflow: left 10, right 5
        // gives 0, and left -2000000000, right 2000000000 gives INT_MAX instead of a wrapped
        // value.
        cs.cx = static_cast<int>(std::clamp<long long>(static_cast<long long>(rect.right) - rect.left, 0, INT_MAX));
        cs.cy = static_cast<int>(std::clamp<long long>(static_cast<long long>(rect.bottom) - rect.top, 0, INT_MAX));
    }
    cs.pParentWnd = pParentWnd;
    cs.hMenu = nID;
    cs.lpCreateParams = lpParam;
    // On every failure the object ends as after DestroyWindow: windows
    // that delete themselves are gone.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }

    // The members are taken from cs after PreCreateWindow, which may have changed any of them;
    // m_bDestroySent is reset so that a window created again gets its WM_DESTROY again.
    m_dwStyle = static_cast<DWORD>(cs.style);
    m_dwExStyle = cs.dwExStyle;
    m_nID = static_cast<UINT>(cs.hMenu);
    m_pParentWnd = cs.pParentWnd;
    m_bDestroySent = false;

    QWidget* parentWidget = m_pParentWnd != nullptr ? m_pParentWnd->GetWidget() : nullptr;
    QWidget* w = CreateWidget(cs, parentWidget);
    if (w == nullptr) {
        PostNcDestroy();
        return FALSE;
    }
    // Attached before SetWindowText, which writes into the widget only when one exists.
    AttachWidget(w);
    if (cs.lpszName != nullptr)
        SetWindowText(cs.lpszName);
    // The geometry is set only for a real position and a positive size; with a zero-sized rect Qt
    // keeps its own size.
    if (cs.x != INT32_MIN && cs.cx > 0 && cs.cy > 0)
        w->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    if ((m_dwStyle & WS_DISABLED) != 0)
        w->setEnabled(false);
    // The parent hears of the child before WM_CREATE, so it knows about the child even when
    // creation then fails.
    if (m_pParentWnd != nullptr)
        m_pParentWnd->OnChildCreated(this);

    if (WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // Creation failed: the window goes as if destroyed; frames and
        // views delete themselves in PostNcDestroy.
        DestroyWindow();
        return FALSE;
    }
    // A Qt child widget added after its parent was shown stays hidden until shown, while one added
    // earlier becomes visible with its parent, so both cases follow WS_VISIBLE explicitly; a
    // top-level widget stays hidden unless WS_VISIBLE is set.
    if ((m_dwStyle & WS_CHILD) != 0) {
        if ((m_dwStyle & WS_VISIBLE) == 0)
            w->hide();
        else if (w->isHidden())
            w->show();
    } else if ((m_dwStyle & WS_VISIBLE) != 0) {
        w->show();
    }
    return TRUE;
}

BOOL CWnd::AttachControl(QWidget* pWidget, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    // Fails when this window already has a widget, when there is no widget, or when the widget
    // already belongs to another window; no WM_CREATE is sent and the style is not applied to the
    // widget.
    if (m_pWidget || pWidget == nullptr || FromWidget(pWidget) != nullptr)
        return FALSE;
    m_pParentWnd = pParentWnd;
    m_nID = nID;
    m_dwStyle = dwStyle;
    m_bDestroySent = false;
    AttachWidget(pWidget);
    return TRUE;
}

QWidget* CWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent)
{
    const bool child = (static_cast<DWORD>(cs.style) & WS_CHILD) != 0;
    // The default widget is a plain QWidget, a top-level window unless WS_CHILD is set.
    return new QWidget(pParent, child ? Qt::Widget : Qt::Window);
}

void CWnd::OnChildCreated(CWnd*) {}

void CWnd::AttachWidget(QWidget* pWidget)
{
    m_pWidget = pWidget;
    CWndMap::Add(pWidget, this);
    // The connection is kept so that DetachWidget can cut it; it fires only when Qt deletes the
    // widget while it is still attached, for instance with its parent.
    m_destroyedConnection = QObject::connect(pWidget, &QObject::destroyed, [this, pWidget]() {
        CWndMap::Remove(pWidget);
        OnWidgetDestroyed();
    });
}

QObject* CWnd::SignalContext()
{
    // Created on first use; connections made with it as their context end when DetachWidget resets
    // it.
    if (!m_pSignalContext)
        m_pSignalContext = std::make_unique<QObject>();
    return m_pSignalContext.get();
}

void CWnd::DetachWidget()
{
    QObject::disconnect(m_destroyedConnection);
    // The widget may live on for a moment (DisposeWidget): whatever it
    // signals from now on must not reach this object.
    m_pSignalContext.reset();
    CWndMap::RemoveWindow(this);
    m_pWidget = nullptr;
}

void CWnd::SendDestroyToTree()
{
    // The flag keeps a window from getting WM_DESTROY twice, for instance from DestroyWindow and
    // then from OnWidgetDestroyed. Each window is told before its children.
    if (!m_bDestroySent) {
        m_bDestroySent = true;
        WindowProc(WM_DESTROY, 0, 0);
    }
    if (QWidget* w = m_pWidget.data()) {
        for (const QPointer<QWidget>& child : CWndMap::DirectChildWindows(w)) {
            if (child) {
                if (CWnd* pChild = FromWidget(child))
                    pChild->SendDestroyToTree();
            }
        }
    }
}

BOOL CWnd::DestroyWindow()
{
    // FALSE for a window never created or already destroyed.
    if (!m_pWidget)
        return FALSE;
    SendDestroyToTree();
    // Children go first, while this window is still whole, so that what
    // they tell their parent on the way out reaches a live object.
    DestroyChildWindows();
    KillAllTimers();
    QWidget* w = m_pWidget.data();
    DetachWidget();
    DisposeWidget(w);
    // Nothing after this line may touch a member.
    PostNcDestroy(); // may delete this
    return TRUE;
}

void CWnd::OnWidgetDestroyed()
{
    // Qt deleted the widget (its parent went away): finish the window's
    // life the same way DestroyWindow would.
    QObject::disconnect(m_destroyedConnection);
    m_pWidget = nullptr;
    if (!m_bDestroySent) {
        m_bDestroySent = true;
        WindowProc(WM_DESTROY, 0, 0);
    }
    KillAllTimers();
    PostNcDestroy(); // may delete this
}

void CWnd::PostNcDestroy() {}

CFrameWnd* CWnd::GetParentFrame() const
{
    // Follows the parents recorded at creation, not Qt's parents, and skips this window itself.
    for (CWnd* p = m_pParentWnd; p != nullptr; p = p->m_pParentWnd) {
        if (CFrameWnd* pFrame = p->AsFrameWnd())
            return pFrame;
    }
    return nullptr;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    QWidget* w = GetWidget();
    if (w == nullptr)
        return FALSE;
    // The previous visibility is returned; on a child widget, minimising and maximising only show
    // it. SW_SHOWMAXIMIZED on a child, for instance, just calls show().
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    const bool topLevel = w->isWindow();
    switch (nCmdShow) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMAXIMIZED: topLevel ? w->showMaximized() : w->show(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: topLevel ? w->showMinimized() : w->show(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: topLevel ? w->showNormal() : w->show(); break;
    default: w->show(); break;
    }
    if (nCmdShow == SW_HIDE)
        m_dwStyle &= ~WS_VISIBLE;
    else
        m_dwStyle |= WS_VISIBLE;
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    const QWidget* w = GetWidget();
    return w != nullptr && w->isVisible() ? TRUE : FALSE;
}

void CWnd::UpdateWindow()
{
    QWidget* w = GetWidget();
    // Paints at once, and only when visible; a hidden widget is left alone.
    if (w == nullptr || !w->isVisible())
        return;
    // An item view lays out rows and header sections later, in a turn of
    // the event loop; painting now must show what it holds now.
    if (auto* items = qobject_cast<QAbstractItemView*>(w))
        items->doItemsLayout();
    // The children (a scroll area's viewport) are painted with it.
    w->repaint();
}

// The argument is ignored. A scroll area draws its content in its viewport, which update() on the
// area does not reach.
void CWnd::Invalidate(BOOL)
{
    if (QWidget* w = GetWidget()) {
        w->update();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            area->viewport()->update();
    }
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    // The previous state comes from the style bit, not from the widget; the bit is kept even when
    // there is no widget.
    const BOOL wasDisabled = (m_dwStyle & WS_DISABLED) != 0 ? TRUE : FALSE;
    if (bEnable)
        m_dwStyle &= ~WS_DISABLED;
    else
        m_dwStyle |= WS_DISABLED;
    if (QWidget* w = GetWidget())
        w->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    // The widget also reads as disabled while any of its Qt parents is disabled.
    if (QWidget* w = GetWidget())
        return w->isEnabled() ? TRUE : FALSE;
    return (m_dwStyle & WS_DISABLED) == 0 ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus()
{
    CWnd* pOld = nullptr;
    // The previous focus is null when the focused widget belongs to no window, such as a widget
    // inside a control.
    if (QWidget* focus = QApplication::focusWidget())
        pOld = FromWidget(focus);
    if (QWidget* w = GetWidget())
        w->setFocus(Qt::OtherFocusReason);
    return pOld;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL)
{
    if (QWidget* w = GetWidget())
        w->setGeometry(x, y, nWidth, nHeight);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    *lpRect = RECT{};
    if (QWidget* w = GetWidget()) {
        lpRect->right = w->width();
        lpRect->bottom = w->height();
    }
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    *lpRect = RECT{};
    if (QWidget* w = GetWidget()) {
        const QRect g = w->frameGeometry();
        // Screen coordinates: a top-level widget's rect includes its frame, and a child's rect is
        // its own size placed at its mapped origin.
        const QPoint topLeft = w->isWindow() ? g.topLeft() : w->mapToGlobal(QPoint(0, 0));
        lpRect->left = topLeft.x();
        lpRect->top = topLeft.y();
        lpRect->right = topLeft.x() + g.width();
        lpRect->bottom = topLeft.y() + g.height();
    }
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    if (QWidget* w = GetWidget())
        w->setAcceptDrops(bAccept != FALSE);
}

void CWnd::SetWindowText(LPCSTR lpszString)
{
    // The text is always kept so that GetWindowText has it without a widget; with one, the text
    // lands in the field, button or label text, else in the window title.
    m_strText = lpszString;
    QWidget* w = GetWidget();
    if (w == nullptr)
        return;
    const QString text = AfxToQString(lpszString);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else
        w->setWindowTitle(text);
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = GetWindowText();
}

CString CWnd::GetWindowText() const
{
    // With a widget, the text is read from it so that the user's edits show; m_strText serves only
    // without one.
    QWidget* w = GetWidget();
    if (w == nullptr)
        return m_strText;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return AfxFromQString(edit->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return AfxFromQString(button->text());
    if (auto* label = qobject_cast<QLabel*>(w))
        return AfxFromQString(label->text());
    return AfxFromQString(w->windowTitle());
}

int CWnd::GetWindowTextLength() const
{
    return GetWindowText().GetLength();
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT)
{
    // FALSE and no hook when nothing changes: style WS_CHILD|WS_DISABLED with WS_DISABLED removed
    // changes, and the widget is enabled in OnStyleChanged.
    const DWORD old = m_dwStyle;
    const DWORD now = (old & ~dwRemove) | dwAdd;
    if (now == old)
        return FALSE;
    m_dwStyle = now;
    OnStyleChanged(old, now);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT)
{
    // The extended style has no hook, so nothing of it reaches the widget.
    const DWORD old = m_dwExStyle;
    m_dwExStyle = (old & ~dwRemove) | dwAdd;
    return m_dwExStyle != old ? TRUE : FALSE;
}

LONG CWnd::GetWindowLong(int nIndex) const
{
    switch (nIndex) {
    case GWL_STYLE: return static_cast<LONG>(m_dwStyle);
    case GWL_EXSTYLE: return static_cast<LONG>(m_dwExStyle);
    case GWL_ID: return static_cast<LONG>(m_nID);
    // An unknown index reads as 0.
    default: return 0;
    }
}

LONG CWnd::SetWindowLong(int nIndex, LONG dwNewLong)
{
    const LONG old = GetWindowLong(nIndex);
    switch (nIndex) {
    case GWL_STYLE: {
        const DWORD oldStyle = m_dwStyle;
        m_dwStyle = static_cast<DWORD>(dwNewLong);
        if (oldStyle != m_dwStyle)
            OnStyleChanged(oldStyle, m_dwStyle);
        break;
    }
    case GWL_EXSTYLE: m_dwExStyle = static_cast<DWORD>(dwNewLong); break;
    case GWL_ID: m_nID = static_cast<UINT>(dwNewLong); break;
    // An unknown index changes nothing and returns 0.
    default: return 0;
    }
    return old;
}

void CWnd::OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle)
{
    QWidget* w = GetWidget();
    if (w == nullptr)
        return;
    // Only WS_DISABLED is passed on here; a change of WS_VISIBLE does not show or hide the widget.
    if (((dwOldStyle ^ dwNewStyle) & WS_DISABLED) != 0)
        w->setEnabled((dwNewStyle & WS_DISABLED) == 0);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*)(CWnd*, UINT, UINT_PTR, DWORD))
{
    // Needs a widget and a nonzero ID; the callback argument is ignored, since a timer always
    // arrives as WM_TIMER through WindowProc.
    if (GetWidget() == nullptr || nIDEvent == 0)
        return 0;
    if (!m_pTimerHost)
        m_pTimerHost = std::make_unique<CWndTimerHost>(this);
    m_pTimerHost->Set(nIDEvent, nElapse);
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return m_pTimerHost && m_pTimerHost->Kill(nIDEvent) ? TRUE : FALSE;
}

long long CWnd::GetTimerRemaining(UINT_PTR nIDEvent) const
{
    // -1 when no timer has ever been set on this window.
    return m_pTimerHost ? m_pTimerHost->Remaining(nIDEvent) : -1;
}

void CWnd::KillAllTimers()
{
    if (m_pTimerHost)
        m_pTimerHost->KillAll();
}

void CWnd::FireTimer(UINT_PTR nIDEvent)
{
    AfxRunGuarded([this, nIDEvent] { WindowProc(WM_TIMER, static_cast<WPARAM>(nIDEvent), 0); });
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_COMMAND goes through command routing; any other message goes to the message map first,
    // then to DefWindowProc.
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam) ? 1 : 0;
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0))
        return DispatchEntry(*e, wParam, lParam, nullptr);
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM)
{
    // WM_CLOSE is the only message with a default action here.
    if (message == WM_CLOSE)
        DestroyWindow();
    return 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    // wParam 0x00010080 gives ID 0x80 and code 1. Only codes 0 and 1 get the update check, and a
    // command with no update handler leaves m_bEnableChanged unset and runs.
    if (nCode == 0 || nCode == 1) {
        // Menus and accelerators: a command whose update handler disables
        // it does not run, whatever state its element last showed.
        CCmdUI state;
        state.m_nID = nID;
        RouteCommand(nID, CN_UPDATE_COMMAND_UI, &state);
        if (state.m_bEnableChanged && !state.m_bEnabled)
            return TRUE;
    }
    return RouteCommand(nID, CN_COMMAND, nullptr);
}

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // Returning 0 lets creation go on; CreateEx fails when WM_CREATE yields -1.
    return 0;
}

void CWnd::OnDestroy() {}

void CWnd::OnTimer(UINT_PTR) {}

void CWnd::OnClose()
{
    // The same outcome as WM_CLOSE reaching DefWindowProc.
    DestroyWindow();
}
