// The list control and the list view: operations, return values, view
// type from the style, and painting.
#include "CListCtrl.h"
#include "CListView.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh top-level parent and a child list control that fills it. Tree() exposes
// the Qt tree view the control draws into, so tests can compare the control's answers with what
// the view actually holds.
struct ListFixture : ::testing::Test {
    CWnd parent;
    CListCtrl list;
    void SetUp() override
    {
        // ASSERT here ends the test when creation fails, so no test body runs against a control
        // without a window.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "list", WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 400, 300), &parent, 1));
    }
    QTreeView* Tree() { return list.GetTreeView(); }
};

TEST_F(ListFixture, ColumnsAndLinesWithTheirResults)
{
    EXPECT_EQ(list.InsertColumn(0, "SYMBOL", LVCFMT_RIGHT, 80, -1), 0);
    EXPECT_EQ(list.InsertColumn(1, "LAST", LVCFMT_RIGHT, 80, -1), 1);
    // With only two columns, index 7 appends and returns 2. The negative index on the next line is
    // refused with -1, and the count stays at 3.
    EXPECT_EQ(list.InsertColumn(7, "CHANGE", LVCFMT_RIGHT, 80, -1), 2); // past the end: appended
    EXPECT_EQ(list.InsertColumn(-1, "X", LVCFMT_RIGHT, 80, -1), -1);
    EXPECT_EQ(list.GetColumnCount(), 3);

    EXPECT_EQ(list.InsertItem(0, ""), 0);
    EXPECT_EQ(list.InsertItem(1, ""), 1);
    EXPECT_EQ(list.InsertItem(9, ""), 2);
    EXPECT_EQ(list.InsertItem(-1, ""), -1);
    EXPECT_EQ(list.GetItemCount(), 3);

    EXPECT_TRUE(list.SetItem(0, 0, LVIF_TEXT, "ABCD", 0, 0, 0, 0));
    EXPECT_TRUE(list.SetItem(0, 1, LVIF_TEXT, "12 1/4", 0, 0, 0, 0));
    EXPECT_TRUE(list.SetItem(0, 2, LVIF_TEXT, "+1/8", 0, 0, 0, 0));
    EXPECT_TRUE(list.SetItem(1, 0, LVIF_TEXT, "WXYZ", 0, 0, 0, 0));
    EXPECT_TRUE(list.SetItem(1, 3, LVIF_TEXT, "extra", 0, 0, 0, 0)); // beyond the columns
    EXPECT_FALSE(list.SetItem(3, 0, LVIF_TEXT, "nope", 0, 0, 0, 0));
    EXPECT_TRUE(list.SetItemText(2, 0, "EFGH"));

    EXPECT_EQ(list.GetItemText(0, 1), "12 1/4");
    EXPECT_EQ(list.GetItemText(1, 2), "");
    EXPECT_EQ(list.GetItemText(1, 3), "extra"); // kept, not shown
    // The model's column count stays at 3, so text stored beyond the columns is readable through
    // GetItemText but is not shown.
    EXPECT_EQ(Tree()->model()->columnCount(), 3);
    EXPECT_EQ(Tree()->model()->index(0, 1).data().toString(), "12 1/4");
    // Both a cell that was never set and a line that is out of range read back as an empty string.
    EXPECT_EQ(list.GetItemText(5, 0), "");

    // Deleting column 0 until nothing is left.
    int deleted = 0;
    // The loop stops only because DeleteColumn returns false once no column is left. Three columns
    // give three successful calls.
    while (list.DeleteColumn(0))
        ++deleted;
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    // With no lines left, a search starting at -1 finds nothing and returns -1.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
}

TEST_F(ListFixture, CellsGiveBackTheirBytesAndShowReadably)
{
    // Each case pairs the raw bytes handed in with the text the view should show. GetItemText must
    // return the exact bytes even when the shown text differs from them.
    struct Case {
        const char* name;
        const char* bytes;
        QString shown;
    };
    const Case cases[] = {
        { "ASCII", "IBM", QStringLiteral("IBM") },
        { "UTF-8", "CAF\xC3\x89", QStringLiteral("CAF\u00C9") },
        { "Latin-1", "CAF\xC9", QStringLiteral("CAF\u00C9") },
        { "a stray byte among ASCII",
          "A\xFF"
          "B",
          QStringLiteral("A\u00FF"
                         "B") },
        { "UTF-8 that holds a replacement character", "X\xEF\xBF\xBD", QStringLiteral("X\uFFFD") },
    };
    list.InsertColumn(0, "SYMBOL", LVCFMT_RIGHT, 80, -1);
    list.InsertColumn(1, "LAST", LVCFMT_RIGHT, 80, -1);
    for (const Case& c : cases) {
        // Through InsertItem and through SetItemText, in either column.
        const int line = list.InsertItem(list.GetItemCount(), c.bytes);
        list.SetItemText(line, 1, c.bytes);
        for (int col = 0; col < 2; ++col) {
            // Column 0 got its text through InsertItem and column 1 through SetItemText, so both
            // storage paths are checked.
            EXPECT_EQ(list.GetItemText(line, col), c.bytes) << c.name << " " << col;
            EXPECT_EQ(Tree()->model()->index(line, col).data().toString(), c.shown) << c.name << " " << col;
        }
        // A later UTF-8 text replaces the kept bytes.
        list.SetItemText(line, 1, "OK");
        EXPECT_EQ(list.GetItemText(line, 1), "OK") << c.name;
    }
    // Removing a column takes its kept bytes along.
    list.SetItemText(2, 1, "\xE9t\xE9");
    list.DeleteColumn(0);
    EXPECT_EQ(list.GetItemText(2, 0), "\xE9t\xE9");
}

TEST_F(ListFixture, ReportStyleShowsRightAlignedColumnsUnderAHeader)
{
    // No view type was given at creation, so the control starts as an icon view.
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, LVS_ICON);
    list.InsertColumn(0, "SYMBOL", LVCFMT_RIGHT, 80);
    list.InsertColumn(1, "LAST", LVCFMT_RIGHT, 80);
    EXPECT_TRUE(Tree()->isHeaderHidden());
    // In icon view the header is hidden and only the first column stays visible.
    EXPECT_TRUE(Tree()->isColumnHidden(1)); // icon view: labels only

    // Adding LVS_REPORT through SetWindowLong must switch the view at once, without any extra
    // call.
    list.SetWindowLong(GWL_STYLE, list.GetWindowLong(GWL_STYLE) | static_cast<LONG>(LVS_REPORT));
    EXPECT_FALSE(Tree()->isHeaderHidden());
    EXPECT_FALSE(Tree()->isColumnHidden(1));
    EXPECT_EQ(list.GetColumnWidth(0), 80);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    // LVCFMT_RIGHT shows up as Qt::AlignRight both in the header and in each cell.
    const auto align = Tree()->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(align & Qt::AlignRight);
    list.InsertItem(0, "A");
    const auto cellAlign = Tree()->model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(cellAlign & Qt::AlignRight);
    // Interactive mode lets the user drag column widths, which the next step relies on.
    EXPECT_EQ(Tree()->header()->sectionResizeMode(0), QHeaderView::Interactive);

    // The user's width stays through line changes, not through new columns.
    Tree()->header()->resizeSection(0, 150);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetColumnWidth(0), 150);
}

TEST_F(ListFixture, SeveralLinesCanBeSelected)
{
    // ModifyStyle(0, ...) only adds bits, so the other style bits stay as they were.
    list.ModifyStyle(0, LVS_REPORT);
    list.InsertColumn(0, "S", LVCFMT_RIGHT, 80);
    for (int i = 0; i < 5; ++i)
        list.SetItemText(list.InsertItem(i, ""), 0, QString::number(i).toUtf8().constData());
    // Without LVS_SINGLESEL the view allows more than one line to be selected.
    EXPECT_EQ(Tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list.GetSelectedCount(), 0u);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    // GetNextItem searches strictly after the given index: from -1 it finds 1, from 1 it finds 3,
    // and from 3 it finds nothing.
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), 3);
    EXPECT_EQ(list.GetNextItem(3, LVNI_SELECTED), -1);
    // LVNI_ALL ignores selection and returns the first line.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_ALL), 0);
    // A rebuild loses the selection.
    list.DeleteAllItems();
    list.InsertItem(0, "");
    EXPECT_EQ(list.GetSelectedCount(), 0u);
}

TEST_F(ListFixture, SelectionShowsWithoutTheFocusOnlyWhenTheStyleAsks)
{
    // The window must be shown and active, or the tree could never take focus and the wait below
    // would time out.
    parent.ShowWindow(SW_SHOW);
    QWidget* top = parent.GetWidget();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    QTreeView* tree = Tree();
    ASSERT_NE(tree, nullptr);
    list.ModifyStyle(0, LVS_REPORT);
    list.InsertColumn(0, "S", LVCFMT_LEFT, 200);
    list.InsertItem(0, "");
    list.InsertItem(1, "");
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The selected line's colour, and an unselected line's for reference.
    auto shade = [tree](int line) {
        const QRect row = tree->visualRect(tree->model()->index(line, 0));
        return tree->viewport()->grab().toImage().pixel(row.left() + 100, row.center().y());
    };
    // The variable is static because a lambda without captures is needed to convert to a
    // QtMessageHandler. Clearing it drops messages left over from earlier runs.
    static QStringList warnings;
    warnings.clear();
    // Every Qt message is collected while the focus changes. The previous handler is restored
    // before the check, so later output is not swallowed.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->hasFocus(); }));
    EXPECT_NE(shade(0), shade(1)) << "a focused list shows its selection";
    tree->clearFocus();
    qInstallMessageHandler(previous);
    // Watching the focus must not look like an editor to the view.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(shade(0), shade(1)) << "without the focus the selection hides";
    list.ModifyStyle(0, LVS_SHOWSELALWAYS);
    EXPECT_NE(shade(0), shade(1)) << "unless the style shows it always";
    // Hiding the selection changes only the drawing; one line is still selected.
    EXPECT_EQ(list.GetSelectedCount(), 1u);
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so counting does not stop the viewport from
        // painting.
        return false;
    }
};

TEST_F(ListFixture, LargeRebuildPaintsOnceAndUpdateWindowPaintsAtOnce)
{
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.GetWidget()));
    list.ModifyStyle(0, LVS_REPORT);
    PaintCounter counter;
    // Item painting happens on the viewport, not on the tree widget, so the filter goes there.
    Tree()->viewport()->installEventFilter(&counter);

    for (int col = 0; col < 9; ++col)
        list.InsertColumn(col, "H", LVCFMT_RIGHT, 80);
    // 3000 lines times 9 columns makes 27000 SetItem calls with no event loop running between
    // them.
    for (int line = 0; line < 3000; ++line) {
        list.InsertItem(line, "");
        for (int col = 0; col < 9; ++col)
            list.SetItem(line, col, LVIF_TEXT, "12 1/4", 0, 0, 0, 0);
    }
    EXPECT_EQ(counter.paints, 0); // nothing painted call by call
    QTest::qWait(50);
    // After 50 ms of event loop, at most 3 paints show that the updates were merged instead of
    // painting once per change.
    EXPECT_LE(counter.paints, 3);
    EXPECT_EQ(Tree()->model()->rowCount(), 3000);

    counter.paints = 0;
    list.DeleteAllItems();
    while (list.DeleteColumn(0)) {
    }
    // UpdateWindow must paint synchronously, so the count is checked with no event loop run in
    // between.
    list.UpdateWindow();
    EXPECT_GE(counter.paints, 1); // painted before returning
    Tree()->viewport()->removeEventFilter(&counter);
}

class QuoteView : public CListView {
public:
    // The view lives on the stack, so auto-delete is turned off; DestroyWindow must not free the
    // object.
    QuoteView() { m_bAutoDelete = FALSE; }
};

TEST(ListView, TheViewIsItsListControl)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
    QuoteView view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 300, 200), &parent, 0xE900));
    CListCtrl& list = view.GetListCtrl();
    // The view's widget is the list's tree view itself, not a wrapper around it.
    EXPECT_EQ(list.GetTreeView(), view.GetWidget());
    EXPECT_EQ(view.GetStyle() & LVS_TYPEMASK, LVS_ICON);
    EXPECT_TRUE(list.GetTreeView()->isHeaderHidden());

    // The style read and written on the view is the list's, and the
    // other way round.
    view.SetWindowLong(GWL_STYLE, view.GetWindowLong(GWL_STYLE) | static_cast<LONG>(LVS_REPORT));
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_FALSE(list.GetTreeView()->isHeaderHidden());
    // A style bit set through the list is seen through the view, and it switches the tree to
    // single selection.
    list.ModifyStyle(0, LVS_SINGLESEL);
    EXPECT_NE(view.GetStyle() & LVS_SINGLESEL, 0u);
    EXPECT_EQ(list.GetTreeView()->selectionMode(), QAbstractItemView::SingleSelection);

    list.InsertColumn(0, "A", LVCFMT_RIGHT, 80);
    EXPECT_EQ(list.InsertItem(0, "x"), 0);
    view.UpdateWindow();
    view.DestroyWindow();
    // After DestroyWindow the view has no widget, but the object itself stays usable.
    EXPECT_EQ(view.GetWidget(), nullptr);
}

} // namespace
