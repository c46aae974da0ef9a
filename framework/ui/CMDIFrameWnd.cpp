/*
 * Runs the main window of a multiple-document program: a QMainWindow whose central widget is a
 * QMdiArea holding the child frames, with m_pActiveChild as its own record of which child is
 * active. Activation reaches it from the area's subWindowActivated signal, from MDIActivate and
 * from children that report activation or their end. Apart from teardown, each of these ends in
 * SetActiveChild, which tells the old and new views and then refreshes the menu and title. Tiling,
 * icon arrangement and the Window menu's list all read the children from the area in creation
 * order. m_bDestroying, set by the destructor, stops activation changes and menu and title updates
 * while the children go.
 */
#include "CMDIFrameWnd.h"

#include "AfxResources.h"
#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CMDIChildWnd.h"
#include "CWinApp.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDialog>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
    ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
    ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTileHorz)
    ON_COMMAND(ID_WINDOW_ARRANGE, OnWindowArrange)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd()
{
    // Set before the children are destroyed, so that their OnChildDestroyed calls and the area's
    // activation signals during teardown neither pick another child nor rebuild the menu and
    // title.
    m_bDestroying = true;
    DestroyChildWindows();
    // The children are gone by now, so the pointer must not keep naming one of them.
    m_pActiveChild = nullptr;
}

QWidget* CMDIFrameWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* pParent)
{
    QWidget* w = CFrameWnd::CreateWidget(cs, pParent);
    auto* mw = qobject_cast<QMainWindow*>(w);
    // The area is parented to the main window and made its central widget; GetMdiArea finds it
    // again only through centralWidget, so replacing the central widget would hide the area from
    // every method here.
    auto* area = new QMdiArea(mw);
    area->setObjectName(QStringLiteral("mdiClient"));
    mw->setCentralWidget(area);
    // Every activation change the area reports, including a change to no window, goes through
    // OnSubWindowActivated.
    QObject::connect(area, &QMdiArea::subWindowActivated, SignalContext(),
                     [this](QMdiSubWindow* pWindow) { OnSubWindowActivated(pWindow); });
    // The keys of every multiple-document window: Ctrl+F4 closes the
    // active document window, Ctrl+F6 and Ctrl+Shift+F6 go to the next
    // and the previous one. They work whichever child has the focus.
    const auto key = [this, mw](const char* keys, void (CMDIFrameWnd::*pfn)()) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), mw);
        // WindowShortcut lets the key fire while any widget inside the main window has the focus,
        // not only the area.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, SignalContext(),
                         [this, pfn] { AfxRunGuarded([this, pfn] { (this->*pfn)(); }); });
    };
    key("Ctrl+F4", &CMDIFrameWnd::MDICloseActive);
    key("Ctrl+F6", &CMDIFrameWnd::MDINext);
    key("Ctrl+Shift+F6", &CMDIFrameWnd::MDIPrev);
    // Without a size of its own the window opens roomy enough for a few
    // documents side by side, but never larger than the screen.
    if (cs.cx <= 0 || cs.cy <= 0) {
        // Example: with an available screen of 1280x720, nine tenths is 1152x648, so the window
        // opens at 1000x648.
        QSize size(1000, 680);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize() * 9 / 10);
        mw->resize(size);
    }
    return w;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // The client area is the QMdiArea made with the window.
    return GetMdiArea() != nullptr ? TRUE : FALSE;
}

QMdiArea* CMDIFrameWnd::GetMdiArea() const
{
    QMainWindow* mw = GetMainWindow();
    return mw != nullptr ? qobject_cast<QMdiArea*>(mw->centralWidget()) : nullptr;
}

// *pbMaximized is FALSE when there is no active child or it has no sub-window.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (pbMaximized != nullptr) {
        QMdiSubWindow* sub = m_pActiveChild != nullptr ? m_pActiveChild->GetSubWindow() : nullptr;
        *pbMaximized = sub != nullptr && sub->isMaximized() ? TRUE : FALSE;
    }
    return m_pActiveChild;
}

// Anything that is not a CMDIChildWnd, nullptr included, leaves no child active. If activating the
// sub-window makes the area's signal record the child first, the SetActiveChild call below finds
// it unchanged and returns.
void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    auto* pChild = dynamic_cast<CMDIChildWnd*>(pWndActivate);
    if (pChild != nullptr) {
        if (QMdiSubWindow* sub = pChild->GetSubWindow()) {
            if (QMdiArea* area = GetMdiArea())
                area->setActiveSubWindow(sub);
        }
    }
    SetActiveChild(pChild);
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* pWindow)
{
    if (m_bDestroying)
        return;
    // The area reports no active window whenever the application loses
    // the focus; the current window still counts as the active child.
    QMdiArea* area = GetMdiArea();
    if (pWindow == nullptr && area != nullptr)
        pWindow = area->currentSubWindow();
    // Still no window, yet the recorded child is still in the area: it stays active, so the menu
    // and title do not flip whenever the application loses the focus.
    if (pWindow == nullptr && m_pActiveChild != nullptr && m_pActiveChild->GetSubWindow() != nullptr && area != nullptr
        && area->subWindowList().contains(m_pActiveChild->GetSubWindow()))
        return;
    // A sub-window that maps to no CMDIChildWnd counts as no active child.
    SetActiveChild(pWindow != nullptr ? dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(pWindow)) : nullptr);
}

void CMDIFrameWnd::OnChildActivated(CMDIChildWnd* pChild)
{
    SetActiveChild(pChild);
}

void CMDIFrameWnd::SetActiveChild(CMDIChildWnd* pChild)
{
    CMDIChildWnd* pOld = m_pActiveChild;
    // Returning on an unchanged child keeps the views from being told twice about the same
    // activation.
    if (pChild == pOld)
        return;
    m_pActiveChild = pChild;
    CView* pOldView = pOld != nullptr ? pOld->GetActiveView() : nullptr;
    CView* pNewView = pChild != nullptr ? pChild->GetActiveView() : nullptr;
    // The old view is deactivated before the new one is activated, and both calls receive the same
    // new and old pair.
    if (pOldView != nullptr)
        pOldView->OnActivateView(FALSE, pNewView, pOldView);
    if (pNewView != nullptr)
        pNewView->OnActivateView(TRUE, pNewView, pOldView);
    if (!m_bDestroying) {
        OnUpdateFrameMenu();
        OnUpdateFrameTitle(TRUE);
    }
}

void CMDIFrameWnd::OnChildDestroyed(CMDIChildWnd* pChild)
{
    // Only the end of the active child changes anything; other children just leave the area.
    if (m_pActiveChild != pChild)
        return;
    if (m_bDestroying) {
        m_pActiveChild = nullptr;
        return;
    }
    // The most recently active of the other children takes over.
    CMDIChildWnd* pNext = nullptr;
    if (QMdiArea* area = GetMdiArea()) {
        // The area lists windows from least to most recently activated, so walking it backwards
        // finds the most recent first. The dying child is skipped because its sub-window may still
        // be listed. Example: history A, B, C with C closing gives B.
        const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = windows.rbegin(); it != windows.rend() && pNext == nullptr; ++it) {
            auto* candidate = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(*it));
            if (candidate != nullptr && candidate != pChild)
                pNext = candidate;
        }
    }
    if (pNext != nullptr)
        MDIActivate(pNext);
    else
        SetActiveChild(nullptr);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    // With no active child the main frame itself is the active frame.
    return m_pActiveChild != nullptr ? static_cast<CFrameWnd*>(m_pActiveChild) : this;
}

void CMDIFrameWnd::GetCommandRoute(std::vector<CCmdTarget*>& route)
{
    if (m_pActiveChild != nullptr)
        m_pActiveChild->GetActiveRoute(route);
    CFrameWnd::GetActiveRoute(route);
    if (CWinApp* app = AfxGetApp())
        route.push_back(app);
}

void CMDIFrameWnd::OnUpdateFrameMenu()
{
    // m_nIDHelp serves as the frame's own menu ID. The child's menu is used only where it has one
    // and it exists; otherwise the frame's own, and 0 when that is missing too.
    UINT nID = m_nIDHelp;
    if (m_pActiveChild != nullptr && m_pActiveChild->m_nIDMenuShared != 0)
        nID = m_pActiveChild->m_nIDMenuShared;
    if (AfxResources::Get().FindMenu(nID) == nullptr)
        nID = AfxResources::Get().FindMenu(m_nIDHelp) != nullptr ? m_nIDHelp : 0;
    // The menu bar is rebuilt only when the wanted menu differs from the one shown.
    if (nID != m_nIDMenuShown)
        SetMenuResource(nID);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* pChild = MDIGetActive(&maximized);
    CDocument* pDoc = pChild != nullptr ? pChild->GetActiveDocument() : nullptr;
    // A maximized child shows its own title in the frame's.
    if (bAddToTitle && pDoc != nullptr && !maximized)
        UpdateFrameTitleForDocument(TitleOf(pDoc));
    else
        UpdateFrameTitleForDocument(nullptr);
}

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    // The frame's widget may already be gone while idle processing still runs.
    if (m_bDestroying || GetWidget() == nullptr)
        return;
    CFrameWnd::OnIdleUpdateCmdUI();
    if (QMdiArea* area = GetMdiArea()) {
        // Each child's title is refreshed on every idle pass, since its ":n" suffix and "*" change
        // with views and modification, not only with activation.
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (auto* pChild = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)))
                pChild->OnUpdateFrameTitle(TRUE);
        }
    }
}

void CMDIFrameWnd::OnWindowNew()
{
    // Opens another frame on the active child's document; with no active child, or a document
    // without a template, nothing happens.
    CMDIChildWnd* pChild = MDIGetActive();
    CDocument* pDoc = pChild != nullptr ? pChild->GetActiveDocument() : nullptr;
    CDocTemplate* pTemplate = pDoc != nullptr ? pDoc->GetDocTemplate() : nullptr;
    if (pTemplate == nullptr)
        return;
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, pChild);
    if (pFrame == nullptr) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_ICONEXCLAMATION);
        return;
    }
    pTemplate->InitialUpdateFrame(pFrame, pDoc);
}

void CMDIFrameWnd::MDICascade()
{
    if (QMdiArea* area = GetMdiArea())
        area->cascadeSubWindows();
}

void CMDIFrameWnd::MDITile()
{
    QMdiArea* area = GetMdiArea();
    if (area == nullptr)
        return;
    // One above the other, each as wide as the area; minimized windows
    // keep their place.
    std::vector<QMdiSubWindow*> windows;
    for (CMDIChildWnd* pChild : ChildrenInOpeningOrder()) {
        QMdiSubWindow* sub = pChild->GetSubWindow();
        if (sub != nullptr && sub->isVisible() && !sub->isMinimized())
            windows.push_back(sub);
    }
    if (windows.empty())
        return;
    // The viewport's rectangle is the part of the area that windows can occupy.
    const QRect room = area->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[static_cast<size_t>(i)];
        // A maximized window is restored first so that it takes its strip instead of staying
        // maximized.
        if (sub->isMaximized())
            sub->showNormal();
        // Integer division spreads the rounding: a height of 500 in three strips gives tops 0,
        // 166, 333 and bottoms 166, 333, 500, so the strips meet and the last one ends at the
        // bottom.
        const int top = room.height() * i / n;
        const int bottom = room.height() * (i + 1) / n;
        sub->setGeometry(0, top, room.width(), bottom - top);
    }
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::ChildrenInOpeningOrder() const
{
    std::vector<CMDIChildWnd*> children;
    if (QMdiArea* area = GetMdiArea()) {
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
            // A sub-window that maps to no CMDIChildWnd is left out; a child being destroyed is
            // absent because its DestroyWindow takes its sub-window out of the area.
            if (auto* pChild = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)))
                children.push_back(pChild);
        }
    }
    return children;
}

namespace {

// Marks the actions of the window list, so that the next opening of the
// menu can take them out again.
const char* const kWindowListProperty = "tarvexWindowList";
// The list gives its entries the mnemonics &1 to &9; beyond that count one entry opens a dialog
// with every window.
constexpr int kListedWindows = 9;

// The Window menu is recognised by its content: any action whose data holds one of the four window
// command IDs.
bool IsWindowMenu(const QMenu* pMenu)
{
    for (const QAction* a : pMenu->actions()) {
        const UINT nID = a->data().toUInt();
        if (nID == ID_WINDOW_NEW || nID == ID_WINDOW_CASCADE || nID == ID_WINDOW_TILE_HORZ || nID == ID_WINDOW_ARRANGE)
            return true;
    }
    return false;
}

} // namespace

void CMDIFrameWnd::OnMenuAboutToShow(QMenu* pMenu)
{
    CFrameWnd::OnMenuAboutToShow(pMenu);
    if (pMenu == nullptr || !IsWindowMenu(pMenu))
        return;
    // Entries from the previous opening are taken out first, so the list is rebuilt and never
    // doubled.
    for (QAction* a : pMenu->actions()) {
        if (a->property(kWindowListProperty).toBool()) {
            pMenu->removeAction(a);
            a->deleteLater(); // the menu may be in one of its handlers
        }
    }
    const std::vector<CMDIChildWnd*> children = ChildrenInOpeningOrder();
    // With no children not even the separator is added.
    if (children.empty())
        return;
    auto add = [pMenu](QAction* a) {
        a->setProperty(kWindowListProperty, true);
        pMenu->addAction(a);
        return a;
    };
    // The separator is marked too, so the next opening removes it with the entries.
    add(new QAction(pMenu))->setSeparator(true);
    const int nListed = std::min(static_cast<int>(children.size()), kListedWindows);
    for (int i = 0; i < nListed; ++i) {
        CMDIChildWnd* pChild = children[static_cast<size_t>(i)];
        QString title = pChild->GetWidget()->windowTitle();
        // Doubling each ampersand makes a title show it literally instead of taking it as a
        // mnemonic.
        title.replace(u'&', QStringLiteral("&&"));
        QAction* a = add(new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title), pMenu));
        a->setCheckable(true);
        a->setChecked(pChild == m_pActiveChild);
        // A QPointer to the sub-window rather than the frame pointer: if the window closes while
        // the menu is open, the pointer becomes null and the entry does nothing.
        const QPointer<QWidget> sub = pChild->GetSubWindow();
        QObject::connect(a, &QAction::triggered, SignalContext(), [this, sub] {
            if (auto* pWindow = sub ? dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)) : nullptr)
                MDIActivate(pWindow);
        });
    }
    if (static_cast<int>(children.size()) > kListedWindows) {
        QAction* more = add(new QAction(AfxToQString(AfxLoadString(AFX_IDS_MORE_WINDOWS)), pMenu));
        // After the menu has closed: the list is a dialog of its own.
        QObject::connect(more, &QAction::triggered, SignalContext(), [this] {
            QMetaObject::invokeMethod(
                SignalContext(), [this] { AfxRunGuarded([this] { ChooseFromMoreWindows(); }); }, Qt::QueuedConnection);
        });
    }
}

void CMDIFrameWnd::ChooseFromMoreWindows()
{
    std::vector<QPointer<QWidget>> windows;
    QStringList titles;
    // The row of the active child, preselected in the dialog; 0 when none is active.
    int current = 0;
    for (CMDIChildWnd* pChild : ChildrenInOpeningOrder()) {
        if (pChild == m_pActiveChild)
            current = static_cast<int>(titles.size());
        windows.emplace_back(pChild->GetSubWindow());
        titles << pChild->GetWidget()->windowTitle();
    }
    // Its caption and its label, one string.
    const QStringList texts = AfxToQString(AfxLoadString(AFX_IDS_SELECT_WINDOW)).split(u'\n');
    QInputDialog dialog(GetWidget());
    dialog.setWindowTitle(texts.value(0));
    dialog.setLabelText(texts.value(1));
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems, true);
    dialog.setComboBoxItems(titles);
    dialog.setTextValue(titles.value(current));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // By position: two documents may carry the same title.
    const QListView* list = dialog.findChild<QListView*>();
    // The list's current row is used first; matching the typed text is the fallback, and it finds
    // the first window with that title.
    const auto index = list != nullptr && list->currentIndex().isValid() ? list->currentIndex().row()
                                                                         : titles.indexOf(dialog.textValue());
    if (index < 0)
        return;
    // The window may have closed while the dialog was open; the QPointer is then null and nothing
    // is activated.
    const QPointer<QWidget>& sub = windows[static_cast<size_t>(index)];
    if (auto* pChild = sub ? dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)) : nullptr)
        MDIActivate(pChild);
}

void CMDIFrameWnd::MDIIconArrange()
{
    QMdiArea* area = GetMdiArea();
    if (area == nullptr)
        return;
    // Minimized windows in a row along the bottom edge, left to right.
    const QRect client = area->viewport()->rect();
    int x = 0;
    // bottom() is the last pixel row, height minus one, hence the "+ 1" when a window is placed.
    int y = client.bottom();
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // Example: in an 800x600 viewport, 160x30 windows go to y 570 at x 0, 160 and so on; a
        // sixth window would pass 800, so it starts a new row at (0, 540).
        if (x > 0 && x + size.width() > client.width()) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height() + 1);
        x += size.width();
    }
}

void CMDIFrameWnd::MDINext()
{
    if (QMdiArea* area = GetMdiArea())
        area->activateNextSubWindow();
}

void CMDIFrameWnd::MDIPrev()
{
    if (QMdiArea* area = GetMdiArea())
        area->activatePreviousSubWindow();
}

void CMDIFrameWnd::MDICloseActive()
{
    // As its own close button would: the frame decides (and may ask to save).
    if (m_pActiveChild != nullptr)
        m_pActiveChild->SendMessage(WM_CLOSE);
}

void CMDIFrameWnd::OnWindowCascade()
{
    MDICascade();
}

void CMDIFrameWnd::OnWindowTileHorz()
{
    MDITile();
}

void CMDIFrameWnd::OnWindowArrange()
{
    MDIIconArrange();
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI)
{
    // All four window commands, Window New included, are enabled only while a child is active.
    pCmdUI->Enable(MDIGetActive() != nullptr ? TRUE : FALSE);
}
