/*
 * Implements a frame window on a QMainWindow. Menus, accelerators and command records are built
 * from resources under the frame's id. Views and control bars are placed as they report themselves
 * as children. Commands run from the active view through the frame to the application, and each
 * idle pass refreshes every record, bar and the title. Qt close, drag and status-tip events arrive
 * through an event filter and become frame messages. Teardown sets m_bDestroying so idle updates
 * stop, destroys children while the frame is whole, and detaches the filter, which deletes itself
 * later.
 */
#include "CFrameWnd.h"

#include "AfxResources.h"
#include "CCmdRecord.h"
#include "CControlBar.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CFileDropTarget.h"
#include "CFrameAccelerators.h"
#include "CFrameEventFilter.h"
#include "CFrameMenuBuilder.h"
#include "CStatusBar.h"
#include "CStatusTipRelay.h"
#include "CWinApp.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolbar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateViewToolbar)
    ON_COMMAND(ID_VIEW_STATUS_BAR, OnViewStatusBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateViewStatusBar)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : m_recentFileMenu(*this) {}

CFrameWnd::~CFrameWnd()
{
    // Set first, so an idle pass during the destruction of children skips this frame.
    m_bDestroying = true;
    // Views and bars go while this is still a whole frame.
    DestroyChildWindows();
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pMainWnd == this)
            app->OnMainWindowDestroyed(this);
    }
    // The filter is taken off the widget before Orphan, so no later event reaches it. Orphan
    // defers its deletion because this destructor may run inside FilterEvent.
    if (QWidget* w = GetWidget()) {
        if (m_pEventFilter != nullptr)
            w->removeEventFilter(m_pEventFilter);
    }
    if (m_pEventFilter != nullptr)
        m_pEventFilter->Orphan();
}

QMainWindow* CFrameWnd::GetMainWindow() const
{
    return qobject_cast<QMainWindow*>(GetWidget());
}

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent)
{
    // A top-level window unless the style has WS_CHILD, in which case Qt::Widget lets it be
    // embedded. The filter is installed at creation, so close requests are caught from the start.
    auto* w = new QMainWindow(pParent, Qt::Window);
    if ((static_cast<DWORD>(cs.style) & WS_CHILD) != 0)
        w->setWindowFlags(Qt::Widget);
    InstallFrameFilter(w);
    return w;
}

void CFrameWnd::InstallFrameFilter(QWidget* pWidget)
{
    // One filter per frame, made on first use; every widget passed here shares it.
    if (m_pEventFilter == nullptr)
        m_pEventFilter = new CFrameEventFilter(this);
    pWidget->installEventFilter(m_pEventFilter);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // The string may be a whole document string; only the part before the first newline is the
    // title. For example, "Editor\nDoc\n..." gives "Editor".
    m_nIDHelp = nIDResource;
    CString title;
    AfxLoadString(nIDResource, title);
    const int nl = title.Find('\n');
    m_strTitle = nl < 0 ? title : title.Left(nl);

    if (!CreateEx(0, nullptr, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, 0, pContext))
        return FALSE; // the frame is gone

    QWidget* w = GetWidget();
    // The icon, menu and accelerators are looked up under the same id, and each is simply left out
    // when missing.
    const QIcon icon = AfxResources::Get().FindIcon(nIDResource);
    if (!icon.isNull())
        w->setWindowIcon(icon);
    // Only when a menu exists, so m_nIDMenuShown and the menu bar stay untouched otherwise.
    if (AfxResources::Get().FindMenu(nIDResource) != nullptr)
        SetMenuResource(nIDResource);
    LoadAccelTable(nIDResource);
    // The title is set once here; later changes come from each idle pass.
    OnUpdateFrameTitle(TRUE);
    if (CWinApp* app = AfxGetApp())
        app->EnsureIdleHook();
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // lpCreateParams carries the CCreateContext given to CreateEx. Returning -1 fails the whole
    // creation when the view cannot be made.
    auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A view is made only when the context names one, by factory or by run-time class; no context
    // gives a frame with no view.
    if (pContext != nullptr && (pContext->m_pfnCreateView || pContext->m_pNewViewClass != nullptr)) {
        if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr)
            return FALSE;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CView* pView = nullptr;
    // The factory takes precedence over the run-time class. An object that is not a CView gives
    // nullptr and fails the view's creation.
    if (pContext->m_pfnCreateView)
        pView = pContext->m_pfnCreateView();
    else if (pContext->m_pNewViewClass != nullptr)
        pView = dynamic_cast<CView*>(pContext->m_pNewViewClass->CreateObject());
    if (pView == nullptr)
        return nullptr;
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr; // the view deleted itself
    return pView;
}

void CFrameWnd::OnChildCreated(CWnd* pChild)
{
    // The first view becomes active without notification. Each view placed becomes the central
    // widget, so with several views the last one placed fills the frame. Bars are listed and
    // attached.
    if (auto* pView = dynamic_cast<CView*>(pChild)) {
        PlaceView(pView);
        if (m_pViewActive == nullptr)
            SetActiveView(pView, FALSE);
    } else if (auto* pBar = dynamic_cast<CControlBar*>(pChild)) {
        AddControlBar(pBar);
    }
}

void CFrameWnd::PlaceView(CView* pView)
{
    if (QMainWindow* mw = GetMainWindow())
        mw->setCentralWidget(pView->GetWidget());
}

BOOL CFrameWnd::DestroyWindow()
{
    // OnDestroy sets the flag too, covering destruction that does not come through here.
    m_bDestroying = true;
    return CWnd::DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    m_bDestroying = true;
    CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy()
{
    // The application drops its main-window pointer before a self-deleting frame frees itself.
    // With m_bAutoDelete false, deletion is left to the owner.
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pMainWnd == this)
            app->OnMainWindowDestroyed(this);
    }
    if (m_bAutoDelete)
        delete this;
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    // Closing the main window closes every document. A Cancel in any save prompt keeps everything
    // open; otherwise all documents close before the window goes.
    if (app != nullptr && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        DestroyWindow();
        return;
    }
    // A frame that shows the last view of a document closes the document.
    CDocument* pDoc = GetActiveDocument();
    // Only template documents are closed this way, and every view is checked for another frame.
    // For example, with views in two frames, closing one frame only destroys it. Closing the last
    // frame asks about saving, then CloseDocument destroys this frame along with the document.
    if (pDoc != nullptr && pDoc->GetDocTemplate() != nullptr) {
        bool otherFrame = false;
        POSITION pos = pDoc->GetFirstViewPosition();
        while (pos != nullptr) {
            CView* pView = pDoc->GetNextView(pos);
            if (pView->GetParentFrame() != this)
                otherFrame = true;
        }
        if (!otherFrame) {
            // Its unsaved changes are the user's to keep or drop first.
            if (!pDoc->SaveModified())
                return;
            pDoc->GetDocTemplate()->CloseDocument(pDoc);
            return;
        }
    }
    DestroyWindow();
}

bool CFrameWnd::FilterEvent(QObject* pWatched, QEvent* pEvent)
{
    // Only events of the frame's own widget are handled; other watched objects' events pass on.
    if (pWatched != GetWidget())
        return false;
    switch (pEvent->type()) {
    case QEvent::Close:
        // The frame decides; it destroys its window itself when it closes.
        pEvent->ignore();
        // Ignoring the event keeps Qt from closing the widget itself. OnClose may refuse (Cancel
        // in a save prompt) or destroy the window.
        AfxRunGuarded([this] { SendMessage(WM_CLOSE); });
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    // The return value decides whether Qt stops the event here.
    case QEvent::Drop: return CFileDropTarget::HandleEvent(GetWidget(), pEvent);
    case QEvent::StatusTip: return CStatusTipRelay::HandleEvent(*this, pEvent);
    default: return false;
    }
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    // The same view means nothing happens, not even notification. The new view is stored before
    // the handlers run, so they already see it as active. With bNotify FALSE only the pointer
    // changes.
    if (pViewNew == pViewOld)
        return;
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (pViewOld != nullptr)
            pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
        if (pViewNew != nullptr) {
            pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
            if (QWidget* w = pViewNew->GetWidget())
                w->setFocus(Qt::OtherFocusReason);
        }
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    // This is the active frame's active view's document, or nullptr when any link in that chain is
    // missing.
    CFrameWnd* pFrame = GetActiveFrame();
    CView* pView = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    return pView != nullptr ? pView->GetDocument() : nullptr;
}

std::vector<CView*> CFrameWnd::GetViews() const
{
    std::vector<CView*> views;
    // Views are taken from the child windows in their order; bars and other children are left out.
    for (CWnd* pChild : GetChildWindows()) {
        if (auto* pView = dynamic_cast<CView*>(pChild))
            views.push_back(pView);
    }
    return views;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    QWidget* w = GetWidget();
    if (w == nullptr)
        return;
    // -1 means a plain show. The window is then raised and activated so it comes to the front.
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    w->raise();
    w->activateWindow();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible)
{
    // If no view is active yet, the first becomes active quietly. Every view then gets
    // OnInitialUpdate before the frame is shown, and the title is refreshed last so it names the
    // document.
    const std::vector<CView*> views = GetViews();
    if (m_pViewActive == nullptr && !views.empty())
        SetActiveView(views.front(), FALSE);
    for (CView* pView : views)
        pView->OnInitialUpdate();
    if (bMakeVisible)
        ActivateFrame();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Without FWS_ADDTOTITLE the title is never changed here. bAddToTitle FALSE, or no active
    // document, gives the bare frame title.
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* pDoc = bAddToTitle ? GetActiveDocument() : nullptr;
    const CString name = pDoc != nullptr ? TitleOf(pDoc) : CString();
    UpdateFrameTitleForDocument(pDoc != nullptr ? name.GetString() : nullptr);
}

// For example, a modified "Doc1" gives "Doc1*".
CString CFrameWnd::TitleOf(CDocument* pDoc)
{
    // Unsaved changes show as desktop programs show them.
    return pDoc->GetTitle() + (pDoc->IsModified() ? "*" : "");
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName)
{
    CString title;
    // An empty name counts as none. With m_strTitle "Editor" and name "Doc1*", FWS_PREFIXTITLE
    // gives "Doc1* - Editor"; otherwise the result is "Editor - Doc1*".
    if (lpszDocName != nullptr && *lpszDocName != '\0') {
        if ((GetStyle() & FWS_PREFIXTITLE) != 0)
            title = CString(lpszDocName) + " - " + m_strTitle;
        else
            title = m_strTitle + " - " + lpszDocName;
    } else {
        title = m_strTitle;
    }
    // Compared with what this frame last asked for, not with the window's
    // text: while a document window is maximized, the MDI area adds that
    // window's title to the frame's by itself, and setting ours again on
    // every idle pass would only provoke it again, without end.
    if (m_titleShown == title)
        return;
    m_titleShown = title;
    SetWindowText(title);
}

void CFrameWnd::EnableDocking(DWORD)
{
    // Qt's main window docks toolbars at any edge by itself.
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, LPCRECT)
{
    // The docking edge and rectangle are ignored: the bar is only attached to the main window, and
    // only when the widget is one.
    if (pBar != nullptr && GetMainWindow() != nullptr)
        pBar->AttachToFrame(GetMainWindow());
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (pBar == nullptr)
        return;
    // The last argument is ignored; the bar is shown or hidden at once.
    pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    // Returns the first listed bar whose control id matches, or nullptr when none does.
    for (CControlBar* pBar : m_listControlBars) {
        if (pBar->GetDlgCtrlID() == nID)
            return pBar;
    }
    return nullptr;
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // A bar reported twice is listed only once. It is attached only when the widget is a
    // QMainWindow.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) == m_listControlBars.end())
        m_listControlBars.push_back(pBar);
    if (QMainWindow* mw = GetMainWindow())
        pBar->AttachToFrame(mw);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    // This only takes the bar off the list; nothing is detached from the window here.
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), pBar),
                            m_listControlBars.end());
}

CStatusBar* CFrameWnd::GetMessageBar() const
{
    // A bar of another kind under the status bar's id gives nullptr, and SetMessageText then does
    // nothing.
    return dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
}

void CFrameWnd::SetMessageText(LPCSTR lpszText)
{
    if (CStatusBar* pBar = GetMessageBar())
        pBar->SetPaneText(0, lpszText, TRUE);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString text;
    // For example, "Opens a file\nOpen" puts only "Opens a file" in the pane.
    AfxLoadString(nID, text);
    // A command string: only the prompt goes to the pane.
    const int nl = text.Find('\n');
    SetMessageText(nl < 0 ? text : text.Left(nl));
}

// An MDI child frame has no bars of its own, yet it is first on the
// command route: its View menu's bar items stand for the bars of the frame
// it lives in, which would otherwise never be reached.
static CControlBar* FindControlBarOutwards(const CFrameWnd* pFrame, UINT nID)
{
    // Starts at this frame and climbs the parent frames; the nearest frame holding the bar wins.
    for (const CFrameWnd* f = pFrame; f != nullptr; f = f->GetParentFrame()) {
        if (CControlBar* pBar = f->GetControlBar(nID))
            return pBar;
    }
    return nullptr;
}

void CFrameWnd::OnViewToolbar()
{
    // A visible bar is hidden and a hidden one shown; with no such bar on the way out, nothing
    // happens.
    if (CControlBar* pBar = FindControlBarOutwards(this, AFX_IDW_TOOLBAR))
        ShowControlBar(pBar, pBar->IsWindowVisible() ? FALSE : TRUE, FALSE);
}

void CFrameWnd::OnViewStatusBar()
{
    if (CControlBar* pBar = FindControlBarOutwards(this, AFX_IDW_STATUS_BAR))
        ShowControlBar(pBar, pBar->IsWindowVisible() ? FALSE : TRUE, FALSE);
}

void CFrameWnd::OnUpdateViewToolbar(CCmdUI* pCmdUI)
{
    OnUpdateControlBarMenu(pCmdUI);
}

void CFrameWnd::OnUpdateViewStatusBar(CCmdUI* pCmdUI)
{
    OnUpdateControlBarMenu(pCmdUI);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    // The bar ids equal the command ids (AFX_IDW_TOOLBAR == ID_VIEW_TOOLBAR).
    CControlBar* pBar = FindControlBarOutwards(this, pCmdUI->m_nID);
    // No bar on the way out disables the item. Otherwise it is enabled and its check follows the
    // bar's visibility.
    if (pBar == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(pBar->IsWindowVisible() ? 1 : 0);
}

void CFrameWnd::GetActiveRoute(std::vector<CCmdTarget*>& route)
{
    // Route order: the active view's own route first, then this frame. GetCommandRoute adds the
    // application last.
    if (CView* pView = GetActiveView())
        pView->GetCommandRoute(route);
    route.push_back(this);
}

void CFrameWnd::GetCommandRoute(std::vector<CCmdTarget*>& route)
{
    GetActiveRoute(route);
    if (CWinApp* app = AfxGetApp())
        route.push_back(app);
}

CCmdRecord* CFrameWnd::GetCommandRecord(UINT nID, BOOL bCreate)
{
    // Records are cached per id and made on first request. Separators never get one, and bCreate
    // FALSE only looks up. A new record takes its command string from the string resource of the
    // same id, when there is one.
    if (nID == ID_SEPARATOR)
        return nullptr;
    auto it = m_records.find(nID);
    if (it != m_records.end())
        return it->second.get();
    if (!bCreate)
        return nullptr;
    auto record = std::make_unique<CCmdRecord>(nID);
    CString text;
    if (AfxLoadString(nID, text))
        record->SetCommandString(text);
    QAction* action = record->GetAction();
    // Accelerators work in the whole frame, whichever menu is shown.
    if (QWidget* w = GetWidget())
        w->addAction(action);
    // Triggering the action from a menu, a toolbar or a shortcut becomes a WM_COMMAND. With the
    // action as the connection's context, the connection ends when the action is destroyed.
    QObject::connect(action, &QAction::triggered, action, [this, nID] { OnUserCommand(nID); });
    CCmdRecord* result = record.get();
    // The map owns the record; the returned pointer stays valid while the map holds it.
    m_records.emplace(nID, std::move(record));
    return result;
}

void CFrameWnd::OnUserCommand(UINT nID)
{
    // The id goes in the low word of wParam with a notification code of 0, as for a menu command.
    AfxRunGuarded([this, nID] { SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0); });
}

void CFrameWnd::UpdateCommandRecord(CCmdRecord* pRecord)
{
    CCmdRecord::CmdUI ui(pRecord);
    ui.DoUpdate(this, TRUE);
    // DoUpdate leaves Enable uncalled only when a command handler exists
    // on the route (an update handler that set a check mark alone).
    if (!ui.m_bEnableChanged)
        pRecord->SetEnabled(TRUE);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Skipped once destruction has begun, or when there is no widget. Each pass updates every
    // record, the recent-file entries, each bar's items and then the title.
    if (m_bDestroying || GetWidget() == nullptr)
        return;
    for (auto& entry : m_records)
        UpdateCommandRecord(entry.second.get());
    UpdateRecentFileMenu();
    for (CControlBar* pBar : m_listControlBars)
        pBar->OnUpdateCmdUI(this, FALSE);
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::UpdateRecentFileMenu()
{
    m_recentFileMenu.Update();
}

std::vector<QMenu*> CFrameWnd::BuildMenu(UINT nIDResource)
{
    return CFrameMenuBuilder::Build(*this, nIDResource);
}

void CFrameWnd::OnMenuAboutToShow(QMenu*) {}

QMenuBar* CFrameWnd::GetMenuBar() const
{
    QMainWindow* mw = GetMainWindow();
    return mw != nullptr ? mw->menuBar() : nullptr;
}

void CFrameWnd::SetMenuResource(UINT nIDResource)
{
    QMainWindow* mw = GetMainWindow();
    if (mw == nullptr)
        return;
    // Each menu set is built once per resource id and kept, so switching back reuses the same
    // QMenus. Id 0 empties the menu bar.
    if (nIDResource != 0 && m_menus.find(nIDResource) == m_menus.end())
        m_menus[nIDResource] = BuildMenu(nIDResource);
    m_nIDMenuShown = nIDResource;
    if (nIDResource == 0)
        ShowMenuSet({});
    else
        ShowMenuSet(m_menus[nIDResource]);
}

void CFrameWnd::ShowMenuSet(const std::vector<QMenu*>& menus)
{
    QMenuBar* bar = GetMenuBar();
    if (bar == nullptr)
        return;
    // clear only takes the menus off the bar. They stay children of the frame's widget, so cached
    // sets survive switching.
    bar->clear();
    for (QMenu* menu : menus)
        bar->addMenu(menu);
}

void CFrameWnd::LoadAccelTable(UINT nIDResource)
{
    CFrameAccelerators::Load(*this, nIDResource);
}
