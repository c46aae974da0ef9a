// The main window as the user meets it: menus, toolbar and keys in both
// menu states, the Update Rate dialog, the refresh schedule, the quote list
// and the Add and Delete commands.

#include "TarvexWorld.h"

#include "CCmdRecord.h"
#include "CDialog.h"
#include "CDocTemplate.h"
#include "CListCtrl.h"
#include "CMDIChildWnd.h"
#include "CStatusBar.h"
#include "CToolBar.h"
#include "LoopbackServer.h"
#include "QuoteServerProcess.h"

#include "Resource.h"
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <ostream>

namespace {

// Fixture helpers that read the main frame's command records, menu bar, title and toolbar, the
// fields of dialogs, and the requests a loopback server has received.
class MainWindowTest : public TarvexWorld {
protected:
    CCmdRecord* Record(UINT nID) { return Frame()->GetCommandRecord(nID, FALSE); }
    // Top-level menu texts in menu-bar order, with their '&' mnemonics kept, so they compare
    // directly with the page menu and main menu lists of the tests.
    Strings MenuTitles()
    {
        Strings titles;
        for (QAction* a : Frame()->GetMenuBar()->actions())
            titles.push_back(a->text().toStdString());
        return titles;
    }
    std::string Title() { return Frame()->GetWidget()->windowTitle().toStdString(); }
    // Null when the frame has no bar with this id or the bar is not a CToolBar.
    CToolBar* ToolBar() { return dynamic_cast<CToolBar*>(Frame()->GetControlBar(AFX_IDW_TOOLBAR)); }
    // Null when the dialog has no item with this id or the item's widget is not a QLineEdit.
    static QLineEdit* Edit(CDialog* d, UINT nID)
    {
        CWnd* pItem = d->GetDlgItem(static_cast<int>(nID));
        return pItem != nullptr ? qobject_cast<QLineEdit*>(pItem->GetWidget()) : nullptr;
    }
    // An OnOK whose input is refused leaves the dialog visible, so this is how the tests tell
    // refused input from accepted input.
    static bool IsOpen(CDialog* d)
    {
        QWidget* w = d->GetWidget();
        return w != nullptr && w->isVisible();
    }
    // Milliseconds until the refresh timer fires, checked against the
    // interval it was armed with.
    void ExpectArmedWith(UINT ms)
    {
        const long long left = Frame()->GetTimerRemaining(CMainFrame::kTimerEvent);
        EXPECT_LE(left, static_cast<long long>(ms));
        // The lower bound allows for up to 10 s passing since the timer was armed. It is clamped
        // at 0, so an interval of 0 demands exactly 0 left. Armed with 600000, any value from
        // 590000 to 600000 passes.
        EXPECT_GE(left, std::max(0LL, static_cast<long long>(ms) - 10000)) << "armed with " << ms;
    }
    void Serve(const LoopbackServer& server) { SetHost("127.0.0.1:" + std::to_string(server.Port())); }
    // Every request is answered 200 with a table of only a SYMBOL heading. Refreshes therefore
    // succeed without quote rows, and the tests look only at what was requested.
    static LoopbackServer::Script EmptyQuotes()
    {
        return LoopbackServer::Answering(
            [](const std::string&) { return LoopbackServer::Reply(200, QuotePage({ { "SYMBOL" } })); });
    }
    // Gives one entry per request from index from on, as SymbolsOf reads it, for example
    // "XYZ+ABC". Passing the count taken before an action keeps only the requests that action
    // caused.
    static Strings SymbolsRequested(const LoopbackServer& server, std::size_t from = 0)
    {
        Strings out;
        const std::vector<std::string> requests = server.Requests();
        for (std::size_t i = from; i < requests.size(); ++i)
            out.push_back(SymbolsOf(requests[i]));
        return out;
    }
    // Outlives the program's connections to it (TearDown closes them), so
    // that it stops at once instead of waiting for them.
    std::unique_ptr<QuoteServerProcess> companion;

    // Two pages, "P1" on Tarvex1 and "P2" on Tarvex2.
    void TwoPages()
    {
        // A second page next to the one Start leaves; the size check relies on there being exactly
        // one before.
        Command(ID_FILE_NEW);
        const std::vector<CTarvexDoc*> docs = Docs();
        ASSERT_EQ(docs.size(), 2u);
        SetTickers(docs[0], { "P1" });
        SetTickers(docs[1], { "P2" });
    }
};

// A heading row and two quote rows. The second quote row is one cell short, and the list shows it
// with an empty CHANGE.
const Table kExample = { { "SYMBOL", "LAST", "CHANGE" }, { "ABCD", "12 1/4", "+1/8" }, { "WXYZ", "7 3/8" } };

TEST_F(MainWindowTest, CommandsMenusAndToolbarInBothStates)
{
    Start();
    struct Case {
        UINT nID;
        bool withPage;
        bool withoutPage;
    };
    // withPage and withoutPage are the expected enabled states with a page open and after the last
    // page has closed. Delete is off in both here because nothing is selected yet.
    const Case cases[] = {
        { ID_FILE_NEW, true, true },          { ID_FILE_OPEN, true, true },       { ID_FILE_CLOSE, true, false },
        { ID_FILE_SAVE, true, false },        { ID_FILE_SAVE_AS, true, false },   { ID_FILE_MRU_FILE1, false, false },
        { ID_APP_EXIT, true, true },          { ID_VIEW_TOOLBAR, true, true },    { ID_VIEW_STATUS_BAR, true, true },
        { ID_EDIT_ADD, true, false },         { ID_EDIT_DELETE, false, false },   { ID_EDIT_UPDATE, true, true },
        { ID_SETUP_UPDATE_RATE, true, true }, { ID_WINDOW_NEW, true, false },     { ID_WINDOW_CASCADE, true, false },
        { ID_WINDOW_TILE_HORZ, true, false }, { ID_WINDOW_ARRANGE, true, false }, { ID_HELP_CONTENTS, true, true },
        { ID_APP_ABOUT, true, true },         { ID_EDIT_COPY, false, false },     { ID_EDIT_PASTE, false, false },
        { ID_EDIT_CUT, false, false },        { ID_EDIT_UNDO, false, false },
    };
    // Idle runs before the records are read, as everywhere in this fixture where enabled states or
    // checks are tested.
    const auto expectStates = [&](bool withPage) {
        Idle();
        for (const Case& c : cases) {
            CCmdRecord* pRecord = Record(c.nID);
            ASSERT_NE(pRecord, nullptr) << c.nID;
            EXPECT_EQ(pRecord->IsEnabled() != FALSE, withPage ? c.withPage : c.withoutPage)
                << "command " << c.nID << (withPage ? " with" : " without") << " a page";
        }
    };

    const Strings pageMenu = { "&File", "&Edit", "&View", "&Setup", "&Window", "&Help" };
    const Strings mainMenu = { "&File", "&View", "&Setup", "&Help" };

    expectStates(true);
    EXPECT_EQ(MenuTitles(), pageMenu);
    // The title is the application name plus the active page's title; page numbers go on counting
    // after a close, as Tarvex2 below shows.
    EXPECT_EQ(Title(), "Tarvex - Tarvex1");

    // The toolbar's buttons are the commands' own actions.
    CToolBar* pBar = ToolBar();
    ASSERT_NE(pBar, nullptr);
    const std::vector<UINT> buttons = { ID_FILE_NEW,    ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR,
                                        ID_EDIT_UPDATE, ID_SEPARATOR, ID_EDIT_ADD,  ID_EDIT_DELETE };
    // Eight slots, two of them separators. Separators have no command record, so the action check
    // skips them.
    ASSERT_EQ(pBar->GetCount(), static_cast<int>(buttons.size()));
    auto* pToolBar = qobject_cast<QToolBar*>(pBar->GetWidget());
    for (int i = 0; i < pBar->GetCount(); ++i) {
        EXPECT_EQ(pBar->GetItemID(i), buttons[i]) << i;
        if (buttons[i] != ID_SEPARATOR) {
            // The button is the command record's own QAction, so the record's enabled state and
            // the button's cannot differ.
            EXPECT_TRUE(pToolBar->actions().contains(Record(buttons[i])->GetAction())) << buttons[i];
        }
    }

    // Delete follows the selection of the active view.
    SetRows(ActiveDoc(), kExample);
    // Selecting a line enables Delete on both the record and its action, and an empty selection
    // disables the action again.
    Select(ActiveView(), { 1 });
    Idle();
    EXPECT_TRUE(Record(ID_EDIT_DELETE)->IsEnabled());
    EXPECT_TRUE(Record(ID_EDIT_DELETE)->GetAction()->isEnabled());
    Select(ActiveView(), {});
    Idle();
    EXPECT_FALSE(Record(ID_EDIT_DELETE)->GetAction()->isEnabled());

    // View > Toolbar works on the main window's bar while a page is active.
    ASSERT_TRUE(pBar->IsWindowVisible());
    // Each toggle flips the bar's visibility and the menu check; the status bar's check stays 1
    // throughout.
    Command(ID_VIEW_TOOLBAR);
    Idle();
    EXPECT_FALSE(pBar->IsWindowVisible());
    EXPECT_EQ(Record(ID_VIEW_TOOLBAR)->GetCheck(), 0);
    Command(ID_VIEW_TOOLBAR);
    Idle();
    EXPECT_TRUE(pBar->IsWindowVisible());
    EXPECT_EQ(Record(ID_VIEW_TOOLBAR)->GetCheck(), 1);
    EXPECT_EQ(Record(ID_VIEW_STATUS_BAR)->GetCheck(), 1);

    // Closing the only page leaves the main menu, without Edit and Window, and the bare title.
    Command(ID_FILE_CLOSE);
    ASSERT_TRUE(Docs().empty());
    expectStates(false);
    EXPECT_EQ(MenuTitles(), mainMenu);
    EXPECT_EQ(Title(), "Tarvex");

    Command(ID_FILE_NEW);
    Idle();
    EXPECT_EQ(MenuTitles(), pageMenu);
    EXPECT_EQ(Title(), "Tarvex - Tarvex2");
}

TEST_F(MainWindowTest, KeysCtrlDAndCtrlAWithoutAPage)
{
    Start();
    QWidget* mw = Frame()->GetWidget();
    mw->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mw));
    int dialogs = 0;
    // Every dialog is counted and cancelled at once, so the Ctrl+A that opens Add Symbol cannot
    // block the test.
    CDialog::SetShowHook([&](CDialog* d) {
        ++dialogs;
        d->OnCancel();
    });
    SetTickers(ActiveDoc(), { "ABCD", "WXYZ" });
    SetRows(ActiveDoc(), kExample);
    Select(ActiveView(), { 0 });
    Idle();

    // Keys go where the user types: the list, which has the focus.
    QWidget* list = ActiveView()->GetListCtrl().GetTreeView();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    // A refresh would beep: the host refuses connections.
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    // The tickers are unchanged and there was no beep, so Ctrl+D neither deleted the selected
    // symbol nor started a refresh.
    EXPECT_EQ(Tickers(ActiveDoc()), (Strings{ "ABCD", "WXYZ" }));
    EXPECT_TRUE(beeps.empty());

    // Ctrl+A is Add Symbol, not the list's select-all.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    // The selection is still one line, so the list's own select-all did not run.
    EXPECT_EQ(ActiveView()->GetListCtrl().GetSelectedCount(), 1u);

    Command(ID_FILE_CLOSE);
    Idle();
    // With no page open the keys go to the main window: no dialog, no beep and no message follow.
    QTest::keyClick(mw, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(mw, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(beeps.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, UpdateButtonPromptAndTooltip)
{
    Start();
    Idle();
    CCmdRecord* pRecord = Record(ID_EDIT_UPDATE);
    ASSERT_NE(pRecord, nullptr);
    // The status-bar prompt and the tooltip differ only in case, which shows that each is read
    // from its own source.
    EXPECT_EQ(pRecord->GetPrompt(), "Update quotes");
    EXPECT_EQ(pRecord->GetToolTip(), "Update Quotes");

    CToolBar* pBar = ToolBar();
    ASSERT_NE(pBar, nullptr);
    auto* pToolBar = qobject_cast<QToolBar*>(pBar->GetWidget());
    ASSERT_NE(pToolBar, nullptr);
    QWidget* button = pToolBar->widgetForAction(pRecord->GetAction());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Update Quotes");
    const QPointF at(2, 2);
    // A synthetic enter event stands for the mouse hovering the button; it puts the prompt into
    // pane 0.
    QEnterEvent enter(at, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(Pane(0), "Update quotes");
}

TEST_F(MainWindowTest, UpdateRateDialog)
{
    LoopbackServer server(EmptyQuotes());
    Serve(server);
    Start();
    TwoPages();
    const char* const kRange = "Please enter an integer between 0 and 1000.";
    const char* const kPositive = "Please enter a positive integer.";
    struct Case {
        const char* typed;   // nullptr: the field is left as it opened
        bool ok;             // OK, else Cancel
        const char* message; // after OK; the dialog stays open and is cancelled
        UINT stored;         // the rate afterwards
    };
    // Values from 0 to 1000 are accepted, with blanks around them trimmed. Negative, too large and
    // overflowing numbers get the range message; empty text and trailing letters get the
    // positive-integer message; Cancel keeps 10.
    const Case cases[] = {
        { " 15 ", true, nullptr, 15 },       { nullptr, true, nullptr, 10 }, { "0", true, nullptr, 0 },
        { "1000", true, nullptr, 1000 },     { "-5", true, kRange, 10 },     { "1001", true, kRange, 10 },
        { "99999999999", true, kRange, 10 }, { "", true, kPositive, 10 },    { "12a", true, kPositive, 10 },
        { "20", false, nullptr, 10 },
    };
    for (const Case& c : cases) {
        const std::string name = c.typed != nullptr ? std::string("\"") + c.typed + '"' : "unchanged";
        // Every case starts from the state a fresh start leaves.
        app->WriteProfileString("Update", "Period", nullptr);
        Frame()->m_nUpdatePeriod = 10;
        Frame()->KillTimer(Frame()->m_nTimerId);
        messages.clear();
        const std::size_t before = server.Requests().size();

        std::string caption, shown;
        bool stayedOpen = false;
        // The hook records the caption and the text the field opened with, types the case's text,
        // and presses OK or Cancel. When OK leaves the dialog open, it cancels so that Command
        // returns.
        CDialog::SetShowHook([&](CDialog* d) {
            caption = d->GetWidget()->windowTitle().toStdString();
            QLineEdit* edit = Edit(d, IDC_UPDATE_RATE);
            ASSERT_NE(edit, nullptr);
            shown = edit->text().toStdString();
            if (c.typed != nullptr)
                edit->setText(c.typed);
            if (!c.ok) {
                d->OnCancel();
                return;
            }
            d->OnOK();
            stayedOpen = IsOpen(d);
            if (stayedOpen)
                d->OnCancel();
        });
        Command(ID_SETUP_UPDATE_RATE);

        EXPECT_EQ(caption, "Dialog") << name;
        // The field opens with 10 because m_nUpdatePeriod was reset to 10, even though the profile
        // key is absent.
        EXPECT_EQ(shown, "10") << name;
        EXPECT_EQ(Frame()->m_nUpdatePeriod, c.stored) << name;
        if (c.message != nullptr) {
            EXPECT_TRUE(stayedOpen) << name;
            EXPECT_EQ(messages, Strings{ c.message }) << name;
        } else {
            EXPECT_TRUE(messages.empty()) << name;
        }
        // Input counts as accepted only when OK was pressed and no validation message appeared.
        const bool accepted = c.ok && c.message == nullptr;
        if (accepted) {
            // Written, re-armed and every page refreshed at once, oldest first.
            EXPECT_EQ(ReadProfile("Update", "Period"), std::to_string(c.stored)) << name;
            ExpectArmedWith(CMainFrame::IntervalForPeriod(c.stored));
            EXPECT_EQ(SymbolsRequested(server, before), (Strings{ "P1", "P2" })) << name;
        } else {
            // After a refused or cancelled entry nothing is written, the timer stays killed (-1)
            // and no request is made.
            EXPECT_EQ(ReadProfile("Update", "Period"), "<none>") << name;
            EXPECT_EQ(Frame()->GetTimerRemaining(CMainFrame::kTimerEvent), -1) << name;
            EXPECT_EQ(server.Requests().size(), before) << name;
        }
    }
    EXPECT_TRUE(beeps.empty());
}

TEST_F(MainWindowTest, FirstPassAfterHalfASecondThenAtTheRate)
{
    LoopbackServer server(EmptyQuotes());
    Serve(server);
    const auto t0 = Clock::now();
    // Start(true) arms kTimerEvent to fall due within 500 ms.
    Start(true);
    SetTickers(ActiveDoc(), { "ABC" });
    EXPECT_EQ(Frame()->m_nTimerId, CMainFrame::kTimerEvent);
    const long long first = Frame()->GetTimerRemaining(CMainFrame::kTimerEvent);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 500);

    ASSERT_TRUE(RunUntil([&] { return !server.Requests().empty(); }, 10000));
    // The first request arrives no sooner than 400 ms after start, which leaves slack below the
    // 500 ms first due time.
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(400));
    // The pass has ended: the next one is ten minutes (the default) away.
    ExpectArmedWith(600000);
    EXPECT_EQ(SymbolsRequested(server), Strings{ "ABC" });

    Idle();
    // Pane 1 is empty after a successful pass. It is the ID_INDICATOR_TEXT pane, and it has a
    // width.
    EXPECT_EQ(Pane(1), "");
    UINT nID = 0, nStyle = 0;
    int cxWidth = 0;
    Frame()->m_wndStatusBar.GetPaneInfo(1, nID, nStyle, cxWidth);
    EXPECT_EQ(nID, ID_INDICATOR_TEXT);
    EXPECT_GT(cxWidth, 0);
}

TEST_F(MainWindowTest, APassThatThrowsDoesNotStopTheSchedule)
{
    // The host refuses, so the pass beeps; a beep that throws stands for any
    // failure that ends a pass by an exception (memory running out).
    Start(true);
    SetTickers(ActiveDoc(), { "ABC" });
    // No server is set, so the pass beeps, and this hook turns the beep into an exception thrown
    // out of SendMessage.
    AfxSetMessageBeepHook([](UINT) { throw std::runtime_error("no memory"); });
    try {
        Frame()->SendMessage(WM_TIMER, CMainFrame::kTimerEvent, 0);
    } catch (const std::runtime_error&) {
        // Sent directly, the window procedure passes it on; from the event
        // loop the framework would catch it and report "Command failed.".
    }
    AfxSetMessageBeepHook([this](UINT uType) { beeps.push_back(uType); });
    // Even after the throw, the timer is re-armed at the default ten minutes and the page is no
    // longer busy.
    ExpectArmedWith(600000);
    EXPECT_FALSE(ActiveDoc()->m_bBusy);
}

TEST_F(MainWindowTest, FailureReportsDoNotStackAndTheScheduleResumesAfterThem)
{
    // At rate 0 the timer falls due again while the "Command failed." box
    // of the last pass is still open: the next pass waits for the box.
    Start(true);
    SetTickers(ActiveDoc(), { "ABC" });
    // An interval of 0 makes the timer fall due again as soon as the event loop turns.
    Frame()->m_nUpdatePeriod = 0;
    Frame()->SetTimer(CMainFrame::kTimerEvent, 0, nullptr);
    AfxSetMessageBeepHook([](UINT) { throw std::runtime_error("no memory"); });
    int depth = 0;
    int deepest = 0;
    int reports = 0;
    // depth counts nested report boxes while each one spins its own loop for 100 ms. deepest
    // staying 1 shows that no second box opened inside the first, and reports reaching 3 shows
    // that the passes went on after each box.
    AfxSetMessageBoxHook([&](const CString&, UINT) {
        ++reports;
        deepest = std::max(deepest, ++depth);
        QEventLoop box; // as a modal box runs its own loop
        QTimer::singleShot(100, &box, &QEventLoop::quit);
        box.exec();
        --depth;
        return IDOK;
    });
    const bool resumed = QTest::qWaitFor([&] { return reports >= 3; }, 10000);
    // The timer is stopped and the fixture's recording hooks are put back before the checks, so no
    // further pass throws or opens a nested loop.
    Frame()->KillTimer(CMainFrame::kTimerEvent);
    AfxSetMessageBeepHook([this](UINT uType) { beeps.push_back(uType); });
    AfxSetMessageBoxHook([this](const CString& text, UINT) {
        messages.push_back(text.str());
        return IDOK;
    });
    EXPECT_TRUE(resumed) << reports;
    EXPECT_EQ(deepest, 1);
}

TEST_F(MainWindowTest, PassesGoInPageOrderWhateverIsActive)
{
    LoopbackServer server(EmptyQuotes());
    Serve(server);
    Start();
    TwoPages();
    Command(ID_FILE_NEW);
    SetTickers(Docs()[2], { "P3" });
    // Make the middle page the active one.
    Frame()->MDIActivate(Views(Docs()[1])[0]->GetParentFrame());
    ASSERT_EQ(ActiveDoc(), Docs()[1]);

    Command(ID_EDIT_UPDATE);
    // A manual update and a timer pass both request the pages in creation order. The second check
    // starts at request 3 so that it skips the first three.
    EXPECT_EQ(SymbolsRequested(server), (Strings{ "P1", "P2", "P3" }));
    Frame()->SendMessage(WM_TIMER, CMainFrame::kTimerEvent, 0);
    EXPECT_EQ(SymbolsRequested(server, 3), (Strings{ "P1", "P2", "P3" }));
    ExpectArmedWith(600000);
}

// profile is the stored text of the Period key; minutes and intervalMs are the period and the
// timer interval expected from it.
struct RateCase {
    const char* profile; // nullptr: no key
    UINT minutes;
    UINT intervalMs;
};

// GoogleTest prints this instead of the struct's bytes when a parameter is named in a failure.
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << "profile " << (c.profile != nullptr ? c.profile : "(none)");
}

class ScheduleTest : public MainWindowTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ScheduleTest, ProfileRateArmsTheTimerAndShowsInTheDialog)
{
    const RateCase& c = GetParam();
    if (c.profile != nullptr)
        WriteProfile("Update", "Period", c.profile);
    Start(true);
    EXPECT_EQ(Frame()->m_nUpdatePeriod, c.minutes);
    // Whatever the stored rate, the first pass falls due within 500 ms.
    EXPECT_LE(Frame()->GetTimerRemaining(CMainFrame::kTimerEvent), 500);

    // With no page open a pass does nothing, and the schedule goes on.
    Command(ID_FILE_CLOSE);
    ASSERT_TRUE(Docs().empty());
    // With no page a pass sends nothing and beeps nothing, yet the timer is re-armed at the rate's
    // interval.
    Frame()->SendMessage(WM_TIMER, CMainFrame::kTimerEvent, 0);
    ExpectArmedWith(c.intervalMs);
    EXPECT_TRUE(beeps.empty());

    std::string shown;
    // The hook reads the field and presses OK, cancelling when the dialog refuses the value and
    // stays open.
    CDialog::SetShowHook([&](CDialog* d) {
        shown = Edit(d, IDC_UPDATE_RATE)->text().toStdString();
        d->OnOK();
        if (IsOpen(d))
            d->OnCancel();
    });
    Command(ID_SETUP_UPDATE_RATE);
    EXPECT_EQ(shown, std::to_string(c.minutes));
    // A stored rate above 1000 is shown in the field, but OK refuses it with one message.
    EXPECT_EQ(messages.size(), c.minutes > 1000 ? 1u : 0u);
}

// The cases cover no key (default 10 minutes), 0, the dialog's upper limit, and a rate whose
// millisecond interval wraps around 32 bits.
INSTANTIATE_TEST_SUITE_P(Rates, ScheduleTest,
                         ::testing::Values(RateCase{ nullptr, 10, 600000 }, RateCase{ "0", 0, 0 },
                                           RateCase{ "1000", 1000, 60000000 },
                                           // 71583 x 60000 = 2^32 + 12704
                                           RateCase{ "71583", 71583, 12704 }));

TEST_F(MainWindowTest, ListFollowsTheRowTable)
{
    Start();
    CTarvexView* view = ActiveView();
    EXPECT_EQ(Snapshot(view), ListSnapshot{}); // a page not yet refreshed
    struct Case {
        const char* name;
        Table rows;
        ListSnapshot shown;
    };
    // The first row gives the headings and the column count. Longer rows are cut to that count and
    // shorter ones padded with "". A table of headings only shows no lines, an empty table shows
    // nothing, and a first row without cells gives no columns, so the next row becomes a line with
    // no cells.
    const Case cases[] = {
        { "worked example",
          kExample,
          { { "SYMBOL", "LAST", "CHANGE" }, { { "ABCD", "12 1/4", "+1/8" }, { "WXYZ", "7 3/8", "" } } } },
        { "same table again",
          kExample,
          { { "SYMBOL", "LAST", "CHANGE" }, { { "ABCD", "12 1/4", "+1/8" }, { "WXYZ", "7 3/8", "" } } } },
        { "narrower first row, long and short rows",
          { { "A", "B" }, { "1", "2", "3" }, { "X" } },
          { { "A", "B" }, { { "1", "2" }, { "X", "" } } } },
        { "headings only", { { "A", "B", "C" } }, { { "A", "B", "C" }, {} } },
        { "empty table", {}, {} },
        { "first row without cells", { {}, { "X" } }, { {}, { {} } } },
    };
    // After each rebuild the list is still in report view, with every column right-justified and
    // kColumnWidth wide.
    for (const Case& c : cases) {
        SetRows(ActiveDoc(), c.rows);
        EXPECT_EQ(Snapshot(view), c.shown) << c.name;
        CListCtrl& list = view->GetListCtrl();
        EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, LVS_REPORT) << c.name;
        for (int col = 0; col < list.GetColumnCount(); ++col) {
            EXPECT_EQ(list.GetColumnFormat(col) & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT) << c.name;
            EXPECT_EQ(list.GetColumnWidth(col), CTarvexView::kColumnWidth) << c.name;
        }
    }
}

// Counts the paints of an item view's viewport and the lines it had.
class PaintRecorder : public QObject {
public:
    // Filters the viewport's events, recording the model's row count at each paint (-1 when there
    // is no model). Returning false lets the paint go ahead.
    explicit PaintRecorder(QTreeView* tree) : m_tree(tree) { tree->viewport()->installEventFilter(this); }
    std::vector<int> lines;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            lines.push_back(m_tree->model() != nullptr ? m_tree->model()->rowCount() : -1);
        return false;
    }

private:
    QTreeView* m_tree;
};

TEST_F(MainWindowTest, EveryRebuildReachesTheScreenBeforeTheNextCanStart)
{
    // At update rate 0 one refresh follows another; a list painted only
    // by a later turn of the loop could be emptied again before it shows.
    Start();
    CTarvexView* view = ActiveView();
    auto* tree = qobject_cast<QTreeView*>(view->GetWidget());
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree->window()));
    // The recorder is attached only after the window is exposed, so it counts just the paints
    // caused by SetRows. A first paint with 0 lines and a last with 2 show that both the emptied
    // list and the rebuilt one were painted within that call.
    PaintRecorder paints(tree);
    SetRows(ActiveDoc(), kExample); // no turn of the loop in between
    ASSERT_FALSE(paints.lines.empty());
    EXPECT_EQ(paints.lines.front(), 0);
    EXPECT_EQ(paints.lines.back(), 2);
}

TEST_F(MainWindowTest, TwoViewsShareLinesButNotSelections)
{
    Start();
    Command(ID_WINDOW_NEW);
    CTarvexDoc* doc = Docs()[0];
    const std::vector<CTarvexView*> views = Views(doc);
    ASSERT_EQ(views.size(), 2u);
    SetRows(doc, kExample);
    EXPECT_EQ(Snapshot(views[0]), Snapshot(views[1]));
    EXPECT_EQ(Snapshot(views[0]).lines.size(), 2u);

    Select(views[0], { 0 });
    Select(views[1], { 1 });
    // A changed width and different selections in each view; the next SetRows clears both
    // selections and resets the width to kColumnWidth.
    views[0]->GetListCtrl().SetColumnWidth(0, 200);
    EXPECT_EQ(views[0]->GetListCtrl().GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(views[1]->GetListCtrl().GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(views[0]->GetListCtrl().GetSelectedCount(), 1u);

    SetRows(doc, kExample);
    for (CTarvexView* view : views) {
        EXPECT_EQ(view->GetListCtrl().GetSelectedCount(), 0u);
        EXPECT_EQ(view->GetListCtrl().GetColumnWidth(0), CTarvexView::kColumnWidth);
    }
    EXPECT_EQ(Snapshot(views[0]), Snapshot(views[1]));
}

TEST_F(MainWindowTest, AddSymbol)
{
    LoopbackServer server(EmptyQuotes());
    Serve(server);
    Start();
    CTarvexDoc* doc = ActiveDoc();
    struct Case {
        const char* typed;
        bool ok;
        Strings tickers;
        const char* symbols; // of the refresh; nullptr: none
    };
    // Typed text is trimmed and upper-cased, and duplicates are added again. "abcdefg" keeps six
    // letters, because the field takes no seventh keystroke. Blank text adds nothing and sends no
    // request, and Cancel changes nothing.
    const Case cases[] = {
        { " abc ", true, { "XYZ", "ABC" }, "XYZ+ABC" },
        { "Xyz", true, { "XYZ", "XYZ" }, "XYZ+XYZ" },
        // Nothing to add: no symbol, no request.
        { "", true, { "XYZ" }, nullptr },
        { "  ", true, { "XYZ" }, nullptr },
        { "abcdefg", true, { "XYZ", "ABCDEF" }, "XYZ+ABCDEF" },
        { "abc", false, { "XYZ" }, nullptr },
    };
    for (const Case& c : cases) {
        SetTickers(doc, { "XYZ" });
        doc->SetModifiedFlag(FALSE);
        const std::size_t before = server.Requests().size();
        std::string caption, typed;
        CDialog::SetShowHook([&](CDialog* d) {
            caption = d->GetWidget()->windowTitle().toStdString();
            QLineEdit* edit = Edit(d, IDC_SYMBOL);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->text().isEmpty());
            // Typing key by key, rather than setText, lets the field's length limit act as it does
            // for the user.
            QTest::keyClicks(edit, c.typed);
            typed = edit->text().toStdString();
            if (c.ok)
                d->OnOK();
            else
                d->OnCancel();
        });
        Command(ID_EDIT_ADD);
        EXPECT_EQ(caption, "Dialog") << c.typed;
        EXPECT_LE(typed.size(), 6u) << c.typed;
        EXPECT_EQ(Tickers(doc), c.tickers) << c.typed;
        // A symbol added is a change the page's file does not have yet.
        EXPECT_EQ(doc->IsModified() != FALSE, c.tickers.size() > 1) << c.typed;
        if (c.symbols != nullptr)
            EXPECT_EQ(SymbolsRequested(server, before), Strings{ c.symbols }) << c.typed;
        else
            EXPECT_EQ(server.Requests().size(), before) << c.typed;
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(beeps.empty());
}

TEST_F(MainWindowTest, DeleteSymbol)
{
    LoopbackServer server(EmptyQuotes());
    Serve(server);
    Start();
    CTarvexDoc* doc = ActiveDoc();
    CTarvexView* view = ActiveView();
    struct Case {
        const char* name;
        Strings tickers;
        Strings labels; // the lines' first cells
        std::vector<int> selected;
        Strings after;
    };
    // A selected line's first cell names the ticker to remove; the label is trimmed but compared
    // case-sensitively. One line labelled A removes only the first A, while two selected A lines
    // remove both. A label matching no ticker removes nothing, but a request is still sent.
    const Case cases[] = {
        { "one line", { "ABCD", "WXYZ", "EFGH" }, { "ABCD", "WXYZ" }, { 1 }, { "ABCD", "EFGH" } },
        { "every line", { "ABCD", "WXYZ", "EFGH" }, { "ABCD", "WXYZ" }, { 0, 1 }, { "EFGH" } },
        { "order kept", { "A", "B", "C", "D", "E" }, { "B", "D" }, { 0, 1 }, { "A", "C", "E" } },
        { "first of two equal entries", { "A", "B", "A" }, { "A", "B" }, { 0 }, { "B", "A" } },
        { "two lines with one label", { "A", "B", "A" }, { "A", "B", "A" }, { 0, 2 }, { "B" } },
        { "blanks around the label", { "ABC", "DEF" }, { " ABC\t" }, { 0 }, { "DEF" } },
        { "case differs", { "ABC" }, { "abc" }, { 0 }, { "ABC" } },
        { "no line for the symbol", { "ABC", "XYZ" }, { "QQQ" }, { 0 }, { "ABC", "XYZ" } },
        // A symbol saved on a system with a Latin-1 code page.
        { "bytes that are not UTF-8", { "CAF\xC9", "DEF" }, { "CAF\xC9" }, { 0 }, { "DEF" } },
        { "nothing selected", { "ABC", "DEF" }, { "ABC", "DEF" }, {}, { "ABC", "DEF" } },
    };
    for (const Case& c : cases) {
        SetTickers(doc, c.tickers);
        doc->SetModifiedFlag(FALSE);
        Table rows = { { "SYMBOL" } };
        for (const std::string& label : c.labels)
            rows.push_back({ label });
        SetRows(doc, rows);
        Select(view, c.selected);
        Idle();
        const std::size_t before = server.Requests().size();
        EXPECT_EQ(Record(ID_EDIT_DELETE)->IsEnabled() != FALSE, !c.selected.empty()) << c.name;
        Command(ID_EDIT_DELETE);
        // Disabled, the command sends nothing. OnEditDelete called directly still refreshes with
        // the unchanged list.
        if (c.selected.empty()) {
            // The command is disabled; run directly it still refreshes.
            EXPECT_EQ(server.Requests().size(), before) << c.name;
            view->OnEditDelete();
        }
        EXPECT_EQ(Tickers(doc), c.after) << c.name;
        EXPECT_EQ(doc->IsModified() != FALSE, c.after != c.tickers) << c.name;
        std::string symbols;
        // The expected query joins the remaining tickers with '+', the way BuildQuery does.
        for (std::size_t i = 0; i < c.after.size(); ++i)
            symbols += (i > 0 ? "+" : "") + c.after[i];
        EXPECT_EQ(SymbolsRequested(server, before), Strings{ symbols }) << c.name;
    }

    // The last symbol gone: no request, and the list is empty.
    SetTickers(doc, { "ABC" });
    SetRows(doc, { { "SYMBOL" }, { "ABC" } });
    Select(view, { 0 });
    Idle();
    const std::size_t before = server.Requests().size();
    Command(ID_EDIT_DELETE);
    EXPECT_TRUE(Tickers(doc).empty());
    EXPECT_EQ(server.Requests().size(), before);
    EXPECT_EQ(Snapshot(view), ListSnapshot{});
    EXPECT_TRUE(beeps.empty());
}

TEST_F(MainWindowTest, AddAndDeleteAgainstTheCompanionServer)
{
    companion = std::make_unique<QuoteServerProcess>(TARVEX_QUOTESERVER_PATH, 7);
    ASSERT_FALSE(companion->Host().empty());
    SetHost(companion->Host());
    Start();
    CTarvexDoc* doc = ActiveDoc();
    CTarvexView* view = ActiveView();
    // First cell of each line, or "" for a line without cells.
    const auto labels = [&] {
        Strings out;
        for (const Strings& line : Snapshot(view).lines)
            out.push_back(line.empty() ? "" : line[0]);
        return out;
    };
    SetTickers(doc, { "ABC", "XYZ" });
    // Against the companion server a manual update fills one line per ticker, labelled with the
    // ticker, in list order.
    Command(ID_EDIT_UPDATE);
    EXPECT_EQ(labels(), (Strings{ "ABC", "XYZ" }));
    EXPECT_GE(Snapshot(view).headings.size(), 2u);

    CDialog::SetShowHook([](CDialog* d) {
        // The lower-case "msft" is added as MSFT, and the refresh that follows shows its line.
        QTest::keyClicks(Edit(d, IDC_SYMBOL), "msft");
        d->OnOK();
    });
    Command(ID_EDIT_ADD);
    EXPECT_EQ(Tickers(doc), (Strings{ "ABC", "XYZ", "MSFT" }));
    EXPECT_EQ(labels(), (Strings{ "ABC", "XYZ", "MSFT" }));

    Select(view, { 0 });
    Idle();
    Command(ID_EDIT_DELETE);
    EXPECT_EQ(Tickers(doc), (Strings{ "XYZ", "MSFT" }));
    EXPECT_EQ(labels(), (Strings{ "XYZ", "MSFT" }));
    EXPECT_TRUE(beeps.empty());
    EXPECT_TRUE(messages.empty());
}

} // namespace
