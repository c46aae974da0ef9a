#include "CMDIChildWnd.h"

#include "AfxResources.h"
#include "CDocument.h"
#include "CMDIFrameWnd.h"
#include "CWinApp.h"

#include <QAction>
#include <QKeySequence>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>

#include <algorithm>

IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

CMDIChildWnd::~CMDIChildWnd()
{
    m_bDestroying = true;
    DestroyChildWindows();
    if (m_pMDIFrame != nullptr)
        m_pMDIFrame->OnChildDestroyed(this);
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (pParentWnd == nullptr)
        pParentWnd = AfxGetMainWnd();
    m_pMDIFrame = dynamic_cast<CMDIFrameWnd*>(pParentWnd);
    if (m_pMDIFrame == nullptr || m_pMDIFrame->GetMdiArea() == nullptr) {
        m_pMDIFrame = nullptr;
        PostNcDestroy();
        return FALSE;
    }
    m_nIDHelp = nIDResource;
    m_nIDMenuShared = AfxResources::Get().FindMenu(nIDResource) != nullptr ? nIDResource : 0;
    // A document type's string is its document string; its first field
    // (the window title) is the frame's title.
    CString title;
    AfxLoadString(nIDResource, title);
    const int nl = title.Find('\n');
    m_strTitle = nl < 0 ? title : title.Left(nl);

    // Created hidden; InitialUpdateFrame shows it.
    const DWORD style = (dwDefaultStyle | WS_CHILD) & ~WS_VISIBLE;
    if (!CreateEx(0, nullptr, m_strTitle, style, rectDefault, pParentWnd, 0, pContext))
        return FALSE;
    const QIcon icon = AfxResources::Get().FindIcon(nIDResource);
    if (!icon.isNull())
        GetWidget()->setWindowIcon(icon);
    return TRUE;
}

QWidget* CMDIChildWnd::CreateWidget(const CREATESTRUCT& cs, QWidget*)
{
    QMdiArea* area = m_pMDIFrame != nullptr ? m_pMDIFrame->GetMdiArea() : nullptr;
    if (area == nullptr)
        return nullptr;
    auto* sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    area->addSubWindow(sub);
    // The frame's Ctrl+F4 closes the active window whatever has the focus;
    // the same key on the window's own menu would make it ambiguous, so
    // there it stays as a hint only.
    if (QMenu* menu = sub->systemMenu()) {
        for (QAction* action : menu->actions()) {
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) {
                action->setShortcuts({});
                action->setText(action->text() + QStringLiteral("\tCtrl+F4"));
            }
        }
    }
    if (cs.lpszName != nullptr)
        sub->setWindowTitle(AfxToQString(cs.lpszName));
    InstallFrameFilter(sub);
    return sub;
}

QMdiSubWindow* CMDIChildWnd::GetSubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(GetWidget());
}

void CMDIChildWnd::PlaceView(CView* pView)
{
    if (QMdiSubWindow* sub = GetSubWindow())
        sub->setWidget(pView->GetWidget());
}

BOOL CMDIChildWnd::DestroyWindow()
{
    // Taken out of the area before the frame object goes (PostNcDestroy
    // deletes it), so the area's window list and arrangement never see a
    // window that is only waiting to be deleted.
    const QPointer<QMdiSubWindow> sub = GetSubWindow();
    const QPointer<QMdiArea> area = sub ? sub->mdiArea() : nullptr;
    const BOOL result = CFrameWnd::DestroyWindow(); // may delete this
    if (sub && area)
        area->removeSubWindow(sub);
    return result;
}

void CMDIChildWnd::PlaceInArea()
{
    QMdiSubWindow* sub = GetSubWindow();
    QMdiArea* area = sub != nullptr ? sub->mdiArea() : nullptr;
    if (area == nullptr)
        return;
    // Before the main window first shows, its layout has not given the
    // area its size yet.
    if (QWidget* top = area->window(); !top->isVisible() && top->layout() != nullptr)
        top->layout()->activate();
    // The area's own rectangle: its viewport follows only once it shows.
    const QSize room = area->contentsRect().size();
    // Wide enough for a table of several columns, never beyond the area.
    const QSize size = QSize(740, 300).boundedTo(
        QSize(qMax(room.width() * 9 / 10, 160), qMax(room.height() * 2 / 3, 100)));
    sub->resize(size);
    // The windows already shown cascade from the top left corner, one
    // title bar further each time; where the next step would leave the
    // area, the cascade begins again at the corner.
    const int step = qMax(sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub), 20);
    int shown = 0;
    for (QMdiSubWindow* other : area->subWindowList()) {
        if (other != sub && other->isVisible())
            ++shown;
    }
    const int nSlots = qMax(1, qMin((room.width() - sub->width()) / step, (room.height() - sub->height()) / step) + 1);
    const int offset = (shown % nSlots) * step;
    sub->move(offset, offset);
}

void CMDIChildWnd::OnDestroy()
{
    CFrameWnd::OnDestroy();
    if (m_pMDIFrame != nullptr) {
        m_pMDIFrame->OnChildDestroyed(this);
    }
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame != nullptr)
        m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    if (QMdiSubWindow* sub = GetSubWindow())
        sub->showMaximized();
}

void CMDIChildWnd::MDIRestore()
{
    if (QMdiSubWindow* sub = GetSubWindow())
        sub->showNormal();
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    QMdiSubWindow* sub = GetSubWindow();
    if (sub == nullptr)
        return;
    // A new window opens maximized when the active one is.
    BOOL maximized = FALSE;
    if (nCmdShow == -1 && m_pMDIFrame != nullptr) {
        CMDIChildWnd* pActive = m_pMDIFrame->MDIGetActive(&maximized);
        if (pActive == this)
            maximized = FALSE;
    }
    if (!m_bPlaced && nCmdShow != SW_HIDE) {
        m_bPlaced = true;
        PlaceInArea();
    }
    if (nCmdShow == SW_SHOWMAXIMIZED || maximized)
        sub->showMaximized();
    else if (nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE)
        sub->showMinimized();
    else if (nCmdShow != SW_HIDE)
        sub->show();
    ModifyStyle(0, WS_VISIBLE);
    MDIActivate();
    if (CView* pView = GetActiveView()) {
        if (QWidget* w = pView->GetWidget())
            w->setFocus(Qt::OtherFocusReason);
    }
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) == 0) {
        if (GetWindowText() != m_strTitle)
            SetWindowText(m_strTitle);
        return;
    }
    CDocument* pDoc = GetActiveDocument();
    if (!bAddToTitle || pDoc == nullptr)
        return;
    CString title = pDoc->GetTitle();
    // Number the windows of a document that has more than one.
    std::vector<CFrameWnd*> frames;
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr;) {
        CFrameWnd* pFrame = pDoc->GetNextView(pos)->GetParentFrame();
        if (pFrame != nullptr && std::find(frames.begin(), frames.end(), pFrame) == frames.end())
            frames.push_back(pFrame);
    }
    if (frames.size() > 1) {
        const auto index = std::find(frames.begin(), frames.end(), this) - frames.begin();
        CString suffix;
        suffix.Format(":%d", static_cast<int>(index) + 1);
        title += suffix;
    }
    // Unsaved changes marked after the window's number ("tech.quo:2*").
    if (pDoc->IsModified())
        title += "*";
    if (GetWindowText() != title)
        SetWindowText(title);
}

void CMDIChildWnd::GetCommandRoute(std::vector<CCmdTarget*>& route)
{
    GetActiveRoute(route);
    if (m_pMDIFrame != nullptr)
        m_pMDIFrame->GetActiveRoute(route);
    if (CWinApp* app = AfxGetApp())
        route.push_back(app);
}
