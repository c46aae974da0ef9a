// A whole MDI program on the framework: resources registered as data, an
// application object, a main frame with toolbar and status bar, a document
// type with list views. Each test builds and tears down its own program.
#include "AfxRes.h"
#include "AfxResources.h"
#include "CCmdRecord.h"
#include "CCommandLineInfo.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CListView.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CMultiDocTemplate.h"
#include "CStatusBar.h"
#include "CToolBar.h"
#include "CWinApp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// IDR_MAIN keys the main frame's title, menu, accelerators and toolbar; IDR_PAGETYPE keys the page
// document's strings and menu.
constexpr UINT IDR_MAIN = 128;
constexpr UINT IDR_PAGETYPE = 129;
constexpr UINT ID_FRAME_CMD = 32800;  // main frame
constexpr UINT ID_DOC_CMD = 32801;    // document
constexpr UINT ID_VIEW_CMD = 32802;   // view, enabled while a line is selected
constexpr UINT ID_NOBODY_CMD = 32803; // nothing handles it
// Its string of 46 blanks sets the width of status-bar pane 1, as StatusBarPanesAndPrompts checks.
constexpr UINT ID_INDICATOR_TEST = 59142;

// Filled by hooks and by handlers that have no object at hand; FrameFixture::SetUp clears them
// before every test.
std::vector<CString> g_messages;
std::vector<UINT> g_messageTypes;
int g_beeps = 0;
int g_viewCommands = 0;
int g_docCommands = 0;

// Registers every resource afresh. The page-type string splits at its newlines into fields. The
// first field, the window title, is empty, so GetDocString reports FALSE for it. Later fields give
// the document name "Page", the filter name and extension, and the type name "Tester Page", which
// DocumentStringFields reads.
void RegisterResources()
{
    AfxResources& res = AfxResources::Get();
    res.Clear();
    res.AddString(AFX_IDS_APP_TITLE, "Tester");
    res.AddString(IDR_MAIN, "Tester");
    res.AddString(IDR_PAGETYPE, "\nPage\nPage\nPage Files (*.pg)\n.PG\nTester.Page\nTester Page");
    // Each command string holds the status prompt before the newline and the tooltip after it, as
    // CommandStatesComeFromTheRoute checks.
    res.AddString(ID_FRAME_CMD, "Do a frame thing\nFrame Thing");
    res.AddString(ID_DOC_CMD, "Do a document thing\nDocument Thing");
    res.AddString(ID_VIEW_CMD, "Do a view thing\nView Thing");
    res.AddString(ID_NOBODY_CMD, "Nobody does this\nNobody");
    res.AddString(ID_INDICATOR_TEST, CString(' ', 46));

    using M = AfxMenuItem;
    // One View popup serves both menus, so the toolbar and status bar toggles are there with or
    // without a page.
    const M viewMenu = M::MakePopup(
        "&View", { M::MakeItem("&Toolbar", ID_VIEW_TOOLBAR), M::MakeItem("&Status Bar", ID_VIEW_STATUS_BAR) });
    // Main menu while no page is active; the page menu below replaces it while one is, as
    // MenusFollowTheActiveChild checks.
    res.AddMenu(IDR_MAIN, { M::MakePopup("&File", { M::MakeItem("&New\tCtrl+N", ID_FILE_NEW), M::MakeSeparator(),
                                                    M::MakeItem("Recent File", ID_FILE_MRU_FILE1, M::Grayed),
                                                    M::MakeItem("E&xit", ID_APP_EXIT) }),
                            viewMenu });
    res.AddMenu(
        IDR_PAGETYPE,
        { M::MakePopup("&File", { M::MakeItem("&New\tCtrl+N", ID_FILE_NEW), M::MakeItem("E&xit", ID_APP_EXIT) }),
          M::MakePopup("&Edit",
                       { M::MakeItem("&Document\tCtrl+D", ID_DOC_CMD), M::MakeItem("&View\tCtrl+J", ID_VIEW_CMD),
                         M::MakeItem("&Nobody\tCtrl+K", ID_NOBODY_CMD), M::MakeItem("&Frame", ID_FRAME_CMD) }),
          viewMenu,
          M::MakePopup("&Window",
                       { M::MakeItem("&New Window", ID_WINDOW_NEW), M::MakeItem("&Cascade", ID_WINDOW_CASCADE),
                         M::MakeItem("&Tile", ID_WINDOW_TILE_HORZ),
                         M::MakeItem("&Arrange Icons", ID_WINDOW_ARRANGE) }) });
    // No accelerator for the document command: its key only shows in the menu.
    res.AddAccelerators(IDR_MAIN, { { "Ctrl+N", ID_FILE_NEW },
                                    { "Ctrl+J", ID_VIEW_CMD },
                                    { "Ctrl+K", ID_NOBODY_CMD },
                                    { "Ctrl+Ins", ID_FRAME_CMD } });
    // One 16x15 image per non-separator button: four buttons, four images side by side;
    // ToolbarButtonsFromTheResource shows a strip with too few images is refused.
    QImage strip(16 * 4, 15, QImage::Format_RGB32);
    strip.fill(Qt::gray);
    res.AddToolBar(IDR_MAIN,
                   { 16, 15, { ID_FILE_NEW, ID_SEPARATOR, ID_FRAME_CMD, ID_DOC_CMD, ID_VIEW_CMD }, CString(), strip });
}

class PageDoc : public CDocument {
    DECLARE_DYNCREATE(PageDoc)
public:
    // The document is the only handler of ID_DOC_CMD, so that command is enabled only while a
    // page's document is in the route.
    void OnDocCmd() { ++g_docCommands; }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(PageDoc, CDocument)
BEGIN_MESSAGE_MAP(PageDoc, CDocument)
    ON_COMMAND(ID_DOC_CMD, OnDocCmd)
END_MESSAGE_MAP()

class PageView : public CListView {
    DECLARE_DYNCREATE(PageView)
public:
    void OnInitialUpdate() override
    {
        // Counted so a test can check that a new page gets exactly one initial update.
        ++m_nInitialUpdates;
        CListView::OnInitialUpdate();
    }
    void OnViewCmd() { ++g_viewCommands; }
    // Enables the view command only while a line is selected.
    // ShortcutOfADisabledCommandDoesNothing shows the command is refused while this disables it,
    // even when its record was forced to enabled.
    void OnUpdateViewCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(GetListCtrl().GetSelectedCount() != 0); }
    int m_nInitialUpdates = 0;
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(PageView, CListView)
BEGIN_MESSAGE_MAP(PageView, CListView)
    ON_COMMAND(ID_VIEW_CMD, OnViewCmd)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CMD, OnUpdateViewCmd)
END_MESSAGE_MAP()

class PageFrame : public CMDIChildWnd {
    // A plain child frame, made dynamically creatable so the document template can build it for
    // each window.
    DECLARE_DYNCREATE(PageFrame)
};
IMPLEMENT_DYNCREATE(PageFrame, CMDIChildWnd)

class TestMainFrame : public CMDIFrameWnd {
public:
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CString m_strPaneText;
    int m_nFrameCommands = 0;

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // Any failure returns -1, so LoadFrame fails too, which FailingCreationLeavesNoFrame
        // relies on.
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // Pane 0 (ID_SEPARATOR) is the stretching message pane; pane 1 takes its width from
        // ID_INDICATOR_TEST's string.
        static const UINT indicators[] = { ID_SEPARATOR, ID_INDICATOR_TEST };
        if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR)
            || !m_wndToolBar.LoadToolBar(IDR_MAIN))
            return -1;
        if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)
            || !m_wndStatusBar.SetIndicators(indicators, 2))
            return -1;
        m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        return 0;
    }
    void OnFrameCmd() { ++m_nFrameCommands; }
    void OnUpdateIndicatorText(CCmdUI* pCmdUI)
    {
        // Pane 1's text is copied from m_strPaneText on each idle pass, so a new value shows only
        // after one.
        pCmdUI->Enable(TRUE);
        pCmdUI->SetText(m_strPaneText);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_FRAME_CMD, OnFrameCmd)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_TEST, OnUpdateIndicatorText)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
    int m_nIdlePasses = 0;
    // Counts the passes so tests can tell a resting program from one that keeps waking itself.
    BOOL OnIdle(LONG lCount) override
    {
        ++m_nIdlePasses;
        return CWinApp::OnIdle(lCount);
    }
    BOOL InitInstance() override
    {
        // The template ties the page document, frame and view classes together and belongs to the
        // application, which destroys it in TearDown's reset.
        AddDocTemplate(new CMultiDocTemplate(IDR_PAGETYPE, RUNTIME_CLASS(PageDoc), RUNTIME_CLASS(PageFrame),
                                             RUNTIME_CLASS(PageView)));
        auto* pFrame = new TestMainFrame;
        // FWS_ADDTOTITLE puts the active document's title into the frame's, e.g. "Tester - Page2".
        if (!pFrame->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
            return FALSE;
        m_pMainWnd = pFrame;
        pFrame->ShowWindow(SW_SHOW);
        pFrame->UpdateWindow();
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// File New is routed to the application, which makes a page from its single template.
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

struct FrameFixture : ::testing::Test {
    std::unique_ptr<TestApp> app;
    TestMainFrame* frame = nullptr;

    void SetUp() override
    {
        // Resources and hooks are in place before the application is built, so no test blocks on a
        // real message box or beep.
        RegisterResources();
        g_messages.clear();
        g_messageTypes.clear();
        g_beeps = 0;
        g_viewCommands = 0;
        g_docCommands = 0;
        AfxSetMessageBoxHook([](const CString& text, UINT type) {
            g_messages.push_back(text);
            g_messageTypes.push_back(type);
            return IDOK;
        });
        AfxSetMessageBeepHook([](UINT) { ++g_beeps; });
        app = std::make_unique<TestApp>();
        app->m_pszProfileName = "frametest.ini";
        ASSERT_TRUE(app->InitInstance());
        frame = static_cast<TestMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
    }

    void TearDown() override
    {
        app.reset(); // destroys the main window, documents and templates
        // Once destroyed, no application may remain current.
        EXPECT_EQ(AfxGetApp(), nullptr);
        AfxSetMessageBoxHook(nullptr);
        AfxSetMessageBeepHook(nullptr);
        AfxResources::Get().Clear();
    }

    CDocTemplate* Template()
    {
        // The first and only template, added by InitInstance.
        POSITION pos = app->GetFirstDocTemplatePosition();
        return app->GetNextDocTemplate(pos);
    }
    // Sent synchronously with the id in the low word and notification code 0, as a menu choice is,
    // so the handler has run when this returns.
    void Command(UINT nID) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0); }
    QStringList MenuTitles()
    {
        QStringList titles;
        // Top-level titles as the menu bar now shows them, mnemonics included.
        for (QAction* a : frame->GetMenuBar()->actions())
            titles << a->text();
        return titles;
    }
    QString Title() { return frame->GetWidget()->windowTitle(); }
    CCmdRecord* Record(UINT nID) { return frame->GetCommandRecord(nID, FALSE); }
    // Counts the sub-windows still in the area; AClosedPageLeavesTheAreaAtOnceAndItsWidgetLater
    // shows a closed page leaves this list at once.
    int SubWindowCount() { return static_cast<int>(frame->GetMdiArea()->subWindowList().size()); }
    // A single idle pass with count 0; command states, panes and window titles are brought up to
    // date only on these passes.
    void Idle() { app->OnIdle(0); }
};

TEST_F(FrameFixture, NewPagesGetRunningNumbersAndShowInTitles)
{
    EXPECT_EQ(Title(), "Tester");
    // Each New names its page after the type with a running number, Page1 then Page2, and the
    // frame's title follows the active one.
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    ASSERT_EQ(Template()->GetDocumentCount(), 2);
    POSITION pos = Template()->GetFirstDocPosition();
    EXPECT_EQ(Template()->GetNextDoc(pos)->GetTitle(), "Page1");
    EXPECT_EQ(Template()->GetNextDoc(pos)->GetTitle(), "Page2");
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(Title(), "Tester - Page2");
    EXPECT_EQ(frame->MDIGetActive()->GetWidget()->windowTitle(), "Page2");
    auto* view = static_cast<PageView*>(frame->MDIGetActive()->GetActiveView());
    EXPECT_EQ(view->m_nInitialUpdates, 1);
    EXPECT_EQ(view->GetDocument()->GetDocTemplate(), Template());
}

TEST_F(FrameFixture, DocumentStringFields)
{
    CString field;
    // The page-type string starts with an empty field, so windowTitle is reported as missing.
    EXPECT_FALSE(Template()->GetDocString(field, CDocTemplate::windowTitle));
    EXPECT_TRUE(Template()->GetDocString(field, CDocTemplate::docName));
    EXPECT_EQ(field, "Page");
    EXPECT_TRUE(Template()->GetDocString(field, CDocTemplate::filterName));
    EXPECT_EQ(field, "Page Files (*.pg)");
    EXPECT_TRUE(Template()->GetDocString(field, CDocTemplate::filterExt));
    EXPECT_EQ(field, ".PG");
    EXPECT_TRUE(Template()->GetDocString(field, CDocTemplate::regFileTypeName));
    EXPECT_EQ(field, "Tester Page");
}

TEST_F(FrameFixture, MenusFollowTheActiveChild)
{
    const QStringList mainMenu{ "&File", "&View" };
    const QStringList pageMenu{ "&File", "&Edit", "&View", "&Window" };
    EXPECT_EQ(MenuTitles(), mainMenu);
    Command(ID_FILE_NEW);
    EXPECT_EQ(MenuTitles(), pageMenu);
    // Closing the only page destroys its document and brings back the main menu and the bare
    // title.
    frame->MDIGetActive()->SendMessage(WM_CLOSE);
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(MenuTitles(), mainMenu);
    EXPECT_EQ(Title(), "Tester");
    EXPECT_EQ(Template()->GetDocumentCount(), 0);
}

TEST_F(FrameFixture, CommandStatesComeFromTheRoute)
{
    // Command states are computed only on an idle pass, so every check below follows one.
    Idle();
    // No page: only what the frame and the application handle is enabled.
    EXPECT_TRUE(Record(ID_FILE_NEW)->IsEnabled());
    EXPECT_TRUE(Record(ID_FRAME_CMD)->IsEnabled());
    EXPECT_FALSE(Record(ID_DOC_CMD)->IsEnabled());
    EXPECT_FALSE(Record(ID_VIEW_CMD)->IsEnabled());
    EXPECT_FALSE(Record(ID_NOBODY_CMD)->IsEnabled());
    EXPECT_FALSE(Record(ID_FILE_MRU_FILE1)->IsEnabled()); // empty recent-file list
    EXPECT_TRUE(Record(ID_VIEW_TOOLBAR)->IsEnabled());
    // The toolbar shows, so its toggle is checked (1).
    EXPECT_EQ(Record(ID_VIEW_TOOLBAR)->GetCheck(), 1);

    Command(ID_FILE_NEW);
    Idle();
    EXPECT_TRUE(Record(ID_DOC_CMD)->IsEnabled());
    // The view handler is in the route, but its update handler disables the command with no line
    // selected.
    EXPECT_FALSE(Record(ID_VIEW_CMD)->IsEnabled()); // nothing selected
    // Nobody handles ID_NOBODY_CMD, so it stays disabled with a page too.
    EXPECT_FALSE(Record(ID_NOBODY_CMD)->IsEnabled());
    EXPECT_TRUE(Record(ID_WINDOW_NEW)->IsEnabled());

    // Menu item and toolbar button are one action.
    QToolBar* bar = qobject_cast<QToolBar*>(frame->m_wndToolBar.GetWidget());
    EXPECT_TRUE(bar->actions().contains(Record(ID_DOC_CMD)->GetAction()));
    // The tooltip and the status tip are the two parts of the command string.
    EXPECT_EQ(Record(ID_DOC_CMD)->GetAction()->toolTip(), "Document Thing");
    EXPECT_EQ(Record(ID_DOC_CMD)->GetAction()->statusTip(), "Do a document thing");
}

TEST_F(FrameFixture, ShortcutOfADisabledCommandDoesNothing)
{
    QWidget* mw = frame->GetWidget();
    Command(ID_FILE_NEW);
    // Key clicks reach the shortcuts only in an active window, hence the wait.
    mw->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mw));
    auto* view = static_cast<PageView*>(frame->MDIGetActive()->GetActiveView());
    CListCtrl& list = view->GetListCtrl();
    // A column and a line give the view something that can be selected later.
    list.InsertColumn(0, "A", LVCFMT_RIGHT, 80);
    list.InsertItem(0, "x");

    Idle();
    // Nothing is selected, so Ctrl+J runs nothing.
    QTest::keyClick(mw, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(g_viewCommands, 0);
    // Even a stale enabled state does not let it through.
    Record(ID_VIEW_CMD)->SetEnabled(TRUE);
    // The handler still does not run: the command is refused while the view's update handler
    // disables it.
    Command(ID_VIEW_CMD);
    EXPECT_EQ(g_viewCommands, 0);

    // Selecting the line and an idle pass enable the command, so the same shortcut now runs it
    // once.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Idle();
    QTest::keyClick(mw, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(g_viewCommands, 1);
    // An accelerator for a command nobody handles, and a key the menu
    // only shows, do nothing.
    QTest::keyClick(mw, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(mw, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(g_docCommands, 0);
    // Ctrl+Ins has an accelerator for the frame command, so the frame handler runs exactly once.
    QTest::keyClick(mw, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(frame->m_nFrameCommands, 1);
}

// Runs a real event loop (one that waits for events) for ms milliseconds.
void RunLoop(int ms)
{
    // Unlike Idle(), the loop itself decides when idle passes run, so this exercises the program's
    // own scheduling.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST_F(FrameFixture, IdlePassRunsWhenTheLoopWaitsAndThenRests)
{
    Command(ID_FILE_NEW);
    // Disabled by hand; only an idle pass that the loop starts by itself can enable it again
    // within the 50 ms.
    Record(ID_DOC_CMD)->SetEnabled(FALSE);
    RunLoop(50);
    EXPECT_TRUE(Record(ID_DOC_CMD)->IsEnabled());
    // m_strPaneText is still empty, so pane 1 is updated to "".
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), "");
    // Once everything shows its state, an idle program makes no work for
    // itself: a few passes at most, not a spinning loop.
    app->m_nIdlePasses = 0;
    RunLoop(200);
    // In 200 ms of waiting there must be at least one idle pass and at most five.
    EXPECT_LE(app->m_nIdlePasses, 5);
    EXPECT_GE(app->m_nIdlePasses, 1);
}

TEST_F(FrameFixture, NewWindowNumbersTheWindowsOfADocument)
{
    Command(ID_FILE_NEW);
    CDocument* doc = frame->GetActiveDocument();
    // A second window on the same document gives two sub-windows and two views, but still one
    // document.
    Command(ID_WINDOW_NEW);
    EXPECT_EQ(SubWindowCount(), 2);
    EXPECT_EQ(doc->GetViewCount(), 2);
    Idle();
    QStringList titles;
    for (QMdiSubWindow* sub : frame->GetMdiArea()->subWindowList(QMdiArea::CreationOrder))
        titles << sub->windowTitle();
    // With two windows each title gets its number after a colon; once one closes, the other drops
    // it on the next idle pass.
    EXPECT_EQ(titles, (QStringList{ "Page1:1", "Page1:2" }));
    EXPECT_EQ(Title(), "Tester - Page1");

    // Closing one window keeps the document; closing the last closes it.
    frame->MDIGetActive()->SendMessage(WM_CLOSE);
    EXPECT_EQ(Template()->GetDocumentCount(), 1);
    EXPECT_EQ(doc->GetViewCount(), 1);
    Idle();
    EXPECT_EQ(frame->MDIGetActive()->GetWidget()->windowTitle(), "Page1");
    // Closing through the sub-window itself, as its close button does, ends the last view and with
    // it the document.
    frame->MDIGetActive()->GetSubWindow()->close();
    EXPECT_EQ(Template()->GetDocumentCount(), 0);
    EXPECT_EQ(SubWindowCount(), 0);
}

TEST_F(FrameFixture, WindowCommandsArrangeChildren)
{
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    Command(ID_WINDOW_TILE_HORZ);
    const QList<QMdiSubWindow*> subs = frame->GetMdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    // Tiled windows do not overlap; cascaded ones start at different points.
    EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
    Command(ID_WINDOW_CASCADE);
    EXPECT_NE(subs[0]->pos(), subs[1]->pos());
    Command(ID_WINDOW_ARRANGE); // nothing minimized: nothing moves, no failure
}

TEST_F(FrameFixture, CtrlF6GoesToTheNextPageAndCtrlF4ClosesTheActiveOne)
{
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    QWidget* top = frame->GetWidget();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    auto activeTitle = [this] {
        return Template()->GetDocumentCount() == 0 ? QString() : frame->MDIGetActive()->GetWidget()->windowTitle();
    };
    Idle();
    EXPECT_EQ(activeTitle(), "Page2");
    // Ctrl+F6 moves to the other page and Ctrl+Shift+F6 moves back.
    QTest::keyClick(top, Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(activeTitle(), "Page1");
    QTest::keyClick(top, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(activeTitle(), "Page2");
    // Ctrl+F4 closes the active page's document. The third press, with no page left, must leave
    // the main window alone.
    QTest::keyClick(top, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Template()->GetDocumentCount(), 1);
    EXPECT_EQ(activeTitle(), "Page1");
    QTest::keyClick(top, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Template()->GetDocumentCount(), 0);
    QTest::keyClick(top, Qt::Key_F4, Qt::ControlModifier); // nothing left: nothing happens
    EXPECT_NE(app->m_pMainWnd, nullptr);
}

TEST_F(FrameFixture, TileStacksThePagesEachAsWideAsTheArea)
{
    for (int i = 0; i < 3; ++i)
        Command(ID_FILE_NEW);
    // Tile first restores the maximized page, then stacks all three full width in creation order.
    // Each page is about a third of the height, so a 600-pixel area gives pages about 200 high.
    frame->MDIGetActive()->MDIMaximize();
    Command(ID_WINDOW_TILE_HORZ);
    const QRect room = frame->GetMdiArea()->viewport()->rect();
    int top = 0;
    for (QMdiSubWindow* sub : frame->GetMdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_EQ(sub->x(), 0);
        EXPECT_EQ(sub->width(), room.width());
        EXPECT_EQ(sub->y(), top);
        EXPECT_NEAR(sub->height(), room.height() / 3.0, 1);
        // The next page must start one pixel below this one's bottom, so together the pages cover
        // the area with no gap.
        top = sub->geometry().bottom() + 1;
    }
    EXPECT_EQ(top, room.height());
}

// The Window menu as it opens: its items' texts and check marks.
struct WindowMenu {
    QMenu* menu = nullptr;
    // Separators come out as "-" and checked items with " [x]", e.g. "&3 Page2:2 [x]" for the
    // active window.
    QStringList Texts() const
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? " [x]" : ""));
        return texts;
    }
    QAction* Find(const QString& text) const
    {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }
};

TEST_F(FrameFixture, WindowMenuListsThePagesAndActivatesTheOneChosen)
{
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    Command(ID_WINDOW_NEW); // a second window on Page2
    WindowMenu window;
    // Finds the Window popup by its title in the page menu.
    for (QAction* a : frame->GetMenuBar()->actions()) {
        if (a->text() == "&Window")
            window.menu = a->menu();
    }
    ASSERT_NE(window.menu, nullptr);
    Idle(); // the windows' titles
    // The window list is built when the menu is about to show, so the test emits that signal
    // itself.
    emit window.menu->aboutToShow();
    // Windows are numbered &1 onward in creation order, and the active one is checked.
    EXPECT_EQ(window.Texts(), (QStringList{ "&New Window", "&Cascade", "&Tile", "&Arrange Icons", "-", "&1 Page1",
                                            "&2 Page2:1", "&3 Page2:2 [x]" }));
    window.Find("&1 Page1")->trigger();
    EXPECT_EQ(frame->MDIGetActive()->GetWidget()->windowTitle(), "Page1");
    // Opened again, the list is rebuilt, not added to.
    emit window.menu->aboutToShow();
    // mid(4) skips the four Window commands.
    EXPECT_EQ(window.Texts().mid(4), (QStringList{ "-", "&1 Page1 [x]", "&2 Page2:1", "&3 Page2:2" }));

    // Past nine, the rest are reached through a list.
    for (int i = 0; i < 8; ++i)
        Command(ID_FILE_NEW);
    Idle();
    emit window.menu->aboutToShow();
    const QStringList texts = window.Texts();
    // The list now has eleven windows: Page1, Page2:1, Page2:2 and Page3 to Page10. The menu holds
    // four commands, a separator, the first nine windows and More Windows, so texts[13], the ninth
    // window, is Page8.
    ASSERT_EQ(texts.size(), 4 + 1 + 9 + 1);
    EXPECT_EQ(texts[13], "&9 Page8");
    EXPECT_EQ(texts.last(), "&More Windows...");
    // The list comes after the menu has closed: answer it once it shows.
    int listed = 0;
    QTimer answer;
    // The timer polls every 10 ms until the modal list dialog is active, then answers it once and
    // stops.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&listed, &answer] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        auto* list = dialog != nullptr ? dialog->findChild<QListView*>() : nullptr;
        if (list == nullptr)
            return;
        answer.stop();
        // The list shows all 11 windows; row 1 picks the second one, Page2:1.
        listed = list->model()->rowCount();
        list->setCurrentIndex(list->model()->index(1, 0));
        dialog->accept();
    });
    answer.start();
    window.Find("&More Windows...")->trigger();
    // Gives the loop time for the dialog to open and for the timer to answer it.
    RunLoop(200);
    EXPECT_EQ(listed, 11);
    EXPECT_EQ(frame->MDIGetActive()->GetWidget()->windowTitle(), "Page2:1");
}

TEST_F(FrameFixture, ToolbarAndStatusBarToggleWithCheckMarks)
{
    QWidget* toolbar = frame->m_wndToolBar.GetWidget();
    QWidget* statusbar = frame->m_wndStatusBar.GetWidget();
    ASSERT_TRUE(toolbar->isVisible());
    // Each toggle flips visibility and, after an idle pass, the check mark; the command stays
    // enabled while the bar is hidden.
    Command(ID_VIEW_TOOLBAR);
    Idle();
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(Record(ID_VIEW_TOOLBAR)->GetCheck(), 0);
    EXPECT_TRUE(Record(ID_VIEW_TOOLBAR)->IsEnabled());
    Command(ID_VIEW_TOOLBAR);
    Idle();
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(Record(ID_VIEW_TOOLBAR)->GetCheck(), 1);

    Command(ID_VIEW_STATUS_BAR);
    Idle();
    EXPECT_FALSE(statusbar->isVisible());
    EXPECT_EQ(Record(ID_VIEW_STATUS_BAR)->GetCheck(), 0);
}

TEST_F(FrameFixture, ToolbarButtonsFromTheResource)
{
    CToolBar& bar = frame->m_wndToolBar;
    ASSERT_EQ(bar.GetCount(), 5);
    EXPECT_EQ(bar.GetItemID(0), ID_FILE_NEW);
    EXPECT_EQ(bar.GetItemID(1), ID_SEPARATOR);
    // Indexes count the separator, so ID_VIEW_CMD, the fifth entry, is at 4.
    EXPECT_EQ(bar.CommandToIndex(ID_VIEW_CMD), 4);
    EXPECT_EQ(bar.GetBarStyle() & 0x34u, 0x34u);
    auto* tb = qobject_cast<QToolBar*>(bar.GetWidget());
    EXPECT_EQ(tb->iconSize(), QSize(16, 15));
    EXPECT_FALSE(Record(ID_FRAME_CMD)->GetAction()->icon().isNull());
    // A strip with too few images is refused.
    AfxToolBarResource small{ 16, 15, { ID_FILE_NEW, ID_FRAME_CMD }, CString(), QImage(16, 15, QImage::Format_RGB32) };
    AfxResources::Get().AddToolBar(999, small);
    EXPECT_FALSE(bar.LoadToolBar(999));
    EXPECT_FALSE(bar.LoadToolBar(1000)); // no such resource
}

TEST_F(FrameFixture, StatusBarPanesAndPrompts)
{
    CStatusBar& bar = frame->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 2);
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    bar.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(id, ID_INDICATOR_TEST);
    const QFontMetrics metrics(bar.GetPaneLabel(1)->font());
    // The pane is exactly as wide as 46 blanks in its own font; the label may be wider.
    EXPECT_EQ(width, metrics.horizontalAdvance(QString(46, u' ')));
    EXPECT_GE(bar.GetPaneLabel(1)->width(), width);
    bar.GetPaneInfo(0, id, style, width);
    EXPECT_EQ(id, ID_SEPARATOR);
    // Pane 0 stretches to take the room left.
    EXPECT_NE(style & SBPS_STRETCH, 0u);

    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    frame->m_strPaneText = "pane one";
    Idle();
    EXPECT_EQ(bar.GetPaneText(1), "pane one");

    // Text set by hand survives idle passes; an index past the two panes fails.
    EXPECT_TRUE(bar.SetPaneText(0, "Can't reach it", TRUE));
    EXPECT_EQ(bar.GetPaneLabel(0)->text(), "Can't reach it");
    Idle();
    EXPECT_EQ(bar.GetPaneText(0), "Can't reach it"); // idle passes leave it
    EXPECT_FALSE(bar.SetPaneText(5, "x", TRUE));

    // Hovering a button or menu item shows its prompt; leaving brings "Ready".
    QStatusTipEvent hover(Record(ID_FRAME_CMD)->GetAction()->statusTip());
    QApplication::sendEvent(frame->GetWidget(), &hover);
    EXPECT_EQ(bar.GetPaneText(0), "Do a frame thing");
    // An empty status tip brings back "Ready".
    QStatusTipEvent leave{ QString() };
    QApplication::sendEvent(frame->GetWidget(), &leave);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    // SetMessageText shows a command's prompt looked up by its id.
    frame->SetMessageText(ID_DOC_CMD);
    EXPECT_EQ(bar.GetPaneText(0), "Do a document thing");
}

TEST_F(FrameFixture, AppExitClosesTheMainWindow)
{
    Command(ID_FILE_NEW);
    // Exit closes every document and the main window and clears both main-window pointers.
    Command(ID_APP_EXIT);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(Template()->GetDocumentCount(), 0);
}

// Deletes what waits for deletion, as the event loop does between events.
void FlushDeferredDeletes()
{
    // Runs pending deleteLater requests now, which the test uses to show deletion was deferred
    // until this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FrameFixture, ExitChosenInTheMenuLeavesTheMenuWholeUntilItsClickIsDone)
{
    // The menu belongs to the frame that the command destroys, and Qt is
    // still inside the menu's mouse handler when the command runs.
    Command(ID_FILE_NEW);
    QMenu* file = frame->GetMenuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    // The QPointer turns null once the menu is deleted.
    const QPointer<QMenu> guard(file);
    file->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QAction* exit = nullptr;
    for (QAction* a : file->actions()) {
        if (a->text().startsWith("E&xit"))
            exit = a;
    }
    ASSERT_NE(exit, nullptr);
    // The click runs Exit from inside the open menu's mouse handler.
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exit).center());
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(Template()->GetDocumentCount(), 0);
    // Deleted once the loop is back in charge, not before.
    EXPECT_FALSE(guard.isNull());
    FlushDeferredDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FrameFixture, AClosedPageLeavesTheAreaAtOnceAndItsWidgetLater)
{
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    const QPointer<QMdiSubWindow> sub = frame->MDIGetActive()->GetSubWindow();
    // As the page's own close button does, from inside the window's handler.
    sub->close();
    EXPECT_EQ(SubWindowCount(), 1);
    EXPECT_EQ(Template()->GetDocumentCount(), 1);
    QMdiSubWindow* lingering = sub.data();
    ASSERT_NE(lingering, nullptr);
    EXPECT_FALSE(lingering->isVisible());
    // The framework no longer maps the lingering widget to a window, while Qt deletes it only
    // later.
    EXPECT_EQ(CWnd::FromWidget(sub), nullptr);
    EXPECT_NE(frame->MDIGetActive(), nullptr);
    FlushDeferredDeletes();
    EXPECT_TRUE(sub.isNull());
}

TEST_F(FrameFixture, AMaximizedPageShowsInTheTitleAndTheProgramRests)
{
    Command(ID_FILE_NEW);
    RunLoop(50);
    frame->MDIGetActive()->MDIMaximize();
    RunLoop(50);
    // The area adds the page's title to the frame's while it is maximized.
    EXPECT_EQ(Title(), "Tester - [Page1]");
    // Each change of the title wakes the loop for another idle pass on a
    // real desktop: the passes must leave the title alone from here on.
    struct TitleChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Counts title changes on the frame without consuming the events.
            count += e->type() == QEvent::WindowTitleChange ? 1 : 0;
            return false;
        }
    } changes;
    frame->GetWidget()->installEventFilter(&changes);
    // Five direct idle passes must not change the title, or each change would wake the loop for
    // yet another pass.
    for (int i = 0; i < 5; ++i)
        Idle();
    frame->GetWidget()->removeEventFilter(&changes);
    EXPECT_EQ(changes.count, 0);
    app->m_nIdlePasses = 0;
    RunLoop(200);
    // The loop then settles to at most five passes in 200 ms.
    EXPECT_LE(app->m_nIdlePasses, 5);
    EXPECT_EQ(Title(), "Tester - [Page1]");
    frame->MDIGetActive()->MDIRestore();
    RunLoop(50);
    // Restored, the brackets go and the plain form returns.
    EXPECT_EQ(Title(), "Tester - Page1");
}

TEST_F(FrameFixture, NewPagesOpenInsideTheArea)
{
    // Main windows of several sizes, each with more pages than one
    // cascade holds, opened by New and by New Window.
    for (const QSize size : { QSize(1000, 680), QSize(640, 400), QSize(420, 330) }) {
        frame->GetWidget()->resize(size);
        RunLoop(20);
        for (int i = 0; i < 14; ++i)
            Command(i % 3 == 2 ? ID_WINDOW_NEW : ID_FILE_NEW);
        RunLoop(20);
        const QRect room = frame->GetMdiArea()->viewport()->rect();
        for (QMdiSubWindow* sub : frame->GetMdiArea()->subWindowList())
            EXPECT_TRUE(room.contains(sub->geometry())) << size.width() << "x" << size.height();
        // Closes every page before trying the next size.
        app->CloseAllDocuments(FALSE);
    }
}

TEST_F(FrameFixture, FileThatDoesNotOpenShowsTheDocumentsMessageAndNoPage)
{
    // A missing file gives null, one exclamation message containing "was not found", and no page.
    EXPECT_EQ(app->OpenDocumentFile("/nonexistent-dir/missing.pg"), nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].Find("was not found"), -1) << g_messages[0].GetString();
    EXPECT_EQ(g_messageTypes[0] & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(Template()->GetDocumentCount(), 0);
    EXPECT_EQ(SubWindowCount(), 0);
}

TEST_F(FrameFixture, OpeningAnOpenFileActivatesIt)
{
    // An empty file is enough to open as a page document.
    const QString path = QDir::tempPath() + "/frametest-open.pg";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CDocument* first = app->OpenDocumentFile(path.toUtf8().constData());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), "frametest-open.pg");
    Command(ID_FILE_NEW);
    // The same path again returns the document already open and activates it, rather than adding a
    // third.
    EXPECT_EQ(app->OpenDocumentFile(path.toUtf8().constData()), first);
    EXPECT_EQ(Template()->GetDocumentCount(), 2);
    EXPECT_EQ(frame->GetActiveDocument(), first);
    EXPECT_EQ(app->GetRecentFileList().size(), 0u); // no recent-file list loaded
    QFile::remove(path);
}

TEST_F(FrameFixture, MessageBoxAndBeepHooks)
{
    // The hook answers IDOK whatever the buttons, and receives the type unchanged.
    EXPECT_EQ(AfxMessageBox("Hello", MB_OKCANCEL | MB_ICONSTOP), IDOK);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Hello");
    EXPECT_EQ(g_messageTypes[0], MB_OKCANCEL | MB_ICONSTOP);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(g_beeps, 1);
    CString text;
    // The two placeholders are filled in order, giving the same text the rate dialog's range check
    // shows.
    AfxFormatString2(text, AFX_IDP_PARSE_INT_RANGE, "0", "1000");
    EXPECT_EQ(text, "Please enter an integer between 0 and 1000.");
}

TEST_F(FrameFixture, HandlerExceptionsStayInsideTheLoop)
{
    // The exception is caught and reported as the message "Command failed." instead of leaving the
    // loop.
    AfxRunGuarded([] { throw std::runtime_error("boom"); });
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Command failed.");
}

TEST_F(FrameFixture, CommandLineForms)
{
    struct Case {
        std::vector<CString> args;
        CCommandLineInfo::Command command;
        const char* file;
    };
    // No argument means a new page, and a lone path opens that file. /p prints the file, and /pt
    // prints it with the file as its first argument. /dde alone names no file.
    const Case cases[] = {
        { {}, CCommandLineInfo::FileNew, "" },
        { { "/home/u/a.pg" }, CCommandLineInfo::FileOpen, "/home/u/a.pg" },
        { { "b.pg" }, CCommandLineInfo::FileOpen, "b.pg" },
        { { "/p", "c.pg" }, CCommandLineInfo::FilePrint, "c.pg" },
        { { "/pt", "c.pg", "printer" }, CCommandLineInfo::FilePrintTo, "c.pg" },
        { { "/dde" }, CCommandLineInfo::FileDDE, "" },
    };
    for (const Case& c : cases) {
        // m_argv holds only the arguments after the program name, as the cases show.
        app->m_argv = c.args;
        CCommandLineInfo info;
        app->ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_strFileName, c.file);
    }
    app->m_argv.clear();
    CCommandLineInfo info;
    app->ParseCommandLine(info);
    // FileNew from an empty command line makes one page; an unopenable FileOpen returns FALSE
    // after one message.
    EXPECT_TRUE(app->ProcessShellCommand(info));
    EXPECT_EQ(Template()->GetDocumentCount(), 1);
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = "/nonexistent-dir/missing.pg";
    EXPECT_FALSE(app->ProcessShellCommand(info));
    EXPECT_EQ(g_messages.size(), 1u);
}

TEST(FrameLifetime, ProgramsComeAndGoManyTimes)
{
    // Three whole programs in a row, each with freshly registered resources, must leave nothing
    // behind that stops the next one.
    for (int round = 0; round < 3; ++round) {
        RegisterResources();
        auto app = std::make_unique<TestApp>();
        ASSERT_TRUE(app->InitInstance());
        // The bare id serves as wParam, since its high word, the notification code, is already 0.
        app->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_NEW);
        app->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_NEW);
        // qWait gives the event loop a turn before the program is destroyed.
        QTest::qWait(1);
        app.reset();
    }
    AfxResources::Get().Clear();
}

TEST(FrameLifetime, FailingCreationLeavesNoFrame)
{
    RegisterResources();
    CWinApp app;
    AfxResources::Get().AddToolBar(IDR_MAIN, AfxToolBarResource{}); // no image: LoadToolBar fails
    AfxResources::Get().AddToolBar(IDR_MAIN, { 16, 15, { ID_FILE_NEW }, CString(), QImage() });
    auto* pFrame = new TestMainFrame;
    EXPECT_FALSE(pFrame->LoadFrame(IDR_MAIN)); // the frame deleted itself
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    AfxResources::Get().Clear();
}

} // namespace
