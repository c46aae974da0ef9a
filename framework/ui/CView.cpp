/*
 * Implements the base view. It provides a focusable widget that paints through OnDraw, attaches to
 * the document named by the creation context, and detaches on destruction, which can hand a
 * document with no views left back to its template. Commands go to the view first and then to its
 * document.
 */
#include "CView.h"

#include "CDC.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CFrameWnd.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// The widget of a plain view: it paints through the view's OnDraw.
class CViewWidget : public QWidget {
public:
    // StrongFocus lets a click or the Tab key give the view keyboard focus.
    CViewWidget(CView* pView, QWidget* pParent) : QWidget(pParent), m_pView(pView) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The CDC wraps this local painter and lives only for this one paint.
        CDC dc(&painter);
        m_pView->OnDraw(&dc);
    }

private:
    CView* m_pView;
};

} // namespace

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView()
{
    // The frame's active-view pointer is cleared first, so the frame never keeps a pointer to a
    // deleted view.
    if (CFrameWnd* pFrame = GetParentFrame()) {
        if (pFrame->GetActiveView() == this)
            pFrame->SetActiveView(nullptr, FALSE);
    }
    DetachFromDocument();
}

void CView::DetachFromDocument()
{
    CDocument* pDoc = m_pDocument;
    if (pDoc == nullptr)
        return;
    pDoc->RemoveView(this);
    m_pDocument = nullptr;
    // A document that the template made lives as long as it has a view.
    if (pDoc->GetViewCount() == 0) {
        if (CDocTemplate* pTemplate = pDoc->GetDocTemplate())
            pTemplate->OnLastViewRemoved(pDoc);
    }
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

QWidget* CView::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    return new CViewWidget(this, pParent);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // The m_pDocument check keeps a view that is already attached from being added to a second
    // document's view list.
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr && m_pDocument == nullptr) {
        pContext->m_pCurrentDoc->AddView(this);
        m_pDocument = pContext->m_pCurrentDoc;
    }
    return 0;
}

void CView::PostNcDestroy()
{
    // Runs after the window is gone; with m_bAutoDelete cleared, whoever owns the view deletes it
    // instead.
    if (m_bAutoDelete)
        delete this;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnDraw(CDC*) {}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::GetCommandRoute(std::vector<CCmdTarget*>& route)
{
    route.push_back(this);
    if (m_pDocument != nullptr)
        m_pDocument->GetCommandRoute(route);
}
