// Dialogs from registered templates and their data exchange.
#include "AfxRes.h"
#include "AfxResources.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CWinApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Template and control ids of the two dialogs registered below; the symbol dialog reuses the rate
// layout with only its edit id changed.
constexpr UINT IDD_RATE = 131;
constexpr UINT IDD_SYMBOL = 130;
constexpr int IDC_RATE = 1001;
constexpr int IDC_SYMBOL = 1000;

// Replaces every registered resource with the application title and two dialog templates. The
// symbol dialog is a copy of the rate dialog with a smaller size and a renumbered edit field, so
// both share the labels and the OK and Cancel buttons.
void RegisterDialogs()
{
    AfxResources& res = AfxResources::Get();
    res.Clear();
    res.AddString(AFX_IDS_APP_TITLE, "Tester");
    AfxDialogTemplate rate;
    rate.caption = "Dialog";
    rate.cx = 208;
    rate.cy = 46;
    rate.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    // Positions and sizes are in dialog units, which LayoutInDialogUnitsAndTabOrder converts to
    // pixels and checks; -1 marks static text that no code addresses.
    rate.items = {
        { AfxDlgItem::Static, -1, "Update rate:", 0, 19, 19, 40, 8, WS_CHILD | WS_VISIBLE | WS_GROUP },
        { AfxDlgItem::Edit, IDC_RATE, "", 0, 66, 16, 40, 14,
          WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL },
        { AfxDlgItem::Static, -1, "minutes", 0, 111, 19, 28, 8, WS_CHILD | WS_VISIBLE | WS_GROUP },
        { AfxDlgItem::Button, IDOK, "OK", 0, 151, 7, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON },
        { AfxDlgItem::Button, IDCANCEL, "Cancel", 0, 151, 24, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP },
    };
    res.AddDialog(IDD_RATE, rate);
    AfxDialogTemplate symbol = rate;
    symbol.cx = 186;
    symbol.cy = 44;
    // items[1] is the edit field; the copy keeps the rate dialog's "Update rate:" and "minutes"
    // labels.
    symbol.items[1].nID = IDC_SYMBOL;
    res.AddDialog(IDD_SYMBOL, symbol);
}

class RateDlg : public CDialog {
public:
    explicit RateDlg(CWnd* pParent = nullptr) : CDialog(IDD_RATE, pParent) {}
    UINT m_nRate = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // DDX_Text fills the field from m_nRate when the dialog opens and parses it back on OK;
        // DDV_MinMaxUInt then refuses anything outside 0 to 1000 with a message and keeps the
        // dialog open.
        DDX_Text(pDX, IDC_RATE, m_nRate);
        DDV_MinMaxUInt(pDX, m_nRate, 0, 1000);
    }
};

class SymbolDlg : public CDialog {
public:
    SymbolDlg() : CDialog(IDD_SYMBOL, nullptr) {}
    CString m_strSymbol;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_SYMBOL, m_strSymbol);
        // The six-character limit both stops typing at six and refuses a longer value on OK, as
        // MaxCharsLimitsTypingAndRefusesLongerValues shows.
        DDV_MaxChars(pDX, m_strSymbol, 6);
    }
};

struct DialogFixture : ::testing::Test {
    CWinApp app;
    // Texts of the message boxes shown during a test, in order.
    std::vector<CString> messages;

    void SetUp() override
    {
        RegisterDialogs();
        // Message boxes are recorded instead of shown, each checked for the exclamation icon, and
        // answered with IDOK so validation carries on without blocking.
        AfxSetMessageBoxHook([this](const CString& text, UINT type) {
            EXPECT_EQ(type & MB_ICONMASK, MB_ICONEXCLAMATION);
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hooks and resources are reset so nothing set up by one test reaches the next.
        AfxSetMessageBoxHook(nullptr);
        CDialog::SetShowHook(nullptr);
        AfxResources::Get().Clear();
    }
    // Both helpers dereference GetDlgItem's result, which is null for an unknown id, so they need
    // an id the template has.
    static QLineEdit* Edit(CDialog* dlg, int id) { return qobject_cast<QLineEdit*>(dlg->GetDlgItem(id)->GetWidget()); }
    static void Press(CDialog* dlg, int id) { qobject_cast<QPushButton*>(dlg->GetDlgItem(id)->GetWidget())->click(); }
};

TEST(ParseUInt, TheUnsignedFieldReading)
{
    struct Case {
        const char* text;
        bool ok;
        UINT value;
    };
    // The cases fix the parsing. Surrounding blanks and a plus sign are accepted, and a minus
    // wraps modulo 2^32, so -5 gives 4294967291. Magnitudes past the range saturate at 4294967295
    // for either sign. Empty, blank, mixed or hex text fails. The last two strings differ by one
    // blank, which moves the x from past the 31st character to within it.
    const Case cases[] = {
        { "15", true, 15u },
        { " 15 ", true, 15u },
        { "\t15\t", true, 15u },
        { "+15", true, 15u },
        { "-5", true, 4294967291u },
        { "0", true, 0u },
        { "4294967295", true, 4294967295u },
        { "4294967296", true, 4294967295u },
        { "99999999999", true, 4294967295u },
        { "-99999999999", true, 4294967295u },
        { "", false, 0u },
        { "   ", false, 0u },
        { "12a", false, 0u },
        { "1 2", false, 0u },
        { "- 5", false, 0u },
        { "0x10", false, 0u },
        // Only the first 31 characters count: what follows is never read.
        { "7                              x", true, 7u },
        { "7                             x", false, 0u },
    };
    // value is compared only when parsing succeeds; what a failed parse leaves in it is not
    // checked.
    for (const Case& c : cases) {
        UINT value = 0;
        EXPECT_EQ(AfxParseUInt(c.text, value) != FALSE, c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST_F(DialogFixture, OkWithAValidNumberStoresIt)
{
    RateDlg dlg;
    dlg.m_nRate = 10;
    // The show hook runs once the dialog is up and DoModal is waiting, so it can inspect the
    // filled field, type a new value and press OK.
    CDialog::SetShowHook([](CDialog* d) {
        QLineEdit* edit = Edit(d, IDC_RATE);
        EXPECT_EQ(edit->text(), "10"); // OnInitDialog filled the field
        EXPECT_TRUE(edit->hasFocus() || QApplication::focusWidget() == nullptr);
        // Blanks around the number are accepted by the parser, so 15 is stored.
        edit->setText(" 15 ");
        Press(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nRate, 15u);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dlg.GetWidget(), nullptr); // the window is gone after DoModal
}

TEST_F(DialogFixture, InvalidInputKeepsTheDialogOpen)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Out-of-range numbers give the range message: -5, which parses to 4294967291, 1001, and the
    // saturated 99999999999. Empty or non-numeric text gives the integer message.
    const Case cases[] = {
        { "-5", "Please enter an integer between 0 and 1000." },
        { "1001", "Please enter an integer between 0 and 1000." },
        { "99999999999", "Please enter an integer between 0 and 1000." },
        { "", "Please enter a positive integer." },
        { "12a", "Please enter a positive integer." },
    };
    for (const Case& c : cases) {
        messages.clear();
        RateDlg dlg;
        dlg.m_nRate = 10;
        bool stillOpen = false;
        bool selected = false;
        // OK must fail, leave the dialog visible and select the whole field; Cancel then ends
        // DoModal so the next case starts fresh.
        CDialog::SetShowHook([&](CDialog* d) {
            QLineEdit* edit = Edit(d, IDC_RATE);
            edit->setText(c.text);
            Press(d, IDOK);
            const QWidget* w = d->GetWidget();
            stillOpen = w != nullptr && w->isVisible();
            // An empty field counts as fully selected, since both texts are then "".
            selected = edit->selectedText() == edit->text();
            Press(d, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.text;
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], c.message) << c.text;
        EXPECT_TRUE(stillOpen) << c.text;
        EXPECT_TRUE(selected) << c.text;
    }
}

TEST_F(DialogFixture, HugeValueShowsAsUnsignedAndFailsTheRange)
{
    RateDlg dlg;
    // The field shows the full unsigned value, not -1; the value lies outside 0 to 1000, so OK
    // refuses it and Cancel ends the dialog.
    dlg.m_nRate = 0xFFFFFFFFu;
    CDialog::SetShowHook([](CDialog* d) {
        EXPECT_EQ(Edit(d, IDC_RATE)->text(), "4294967295");
        Press(d, IDOK);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please enter an integer between 0 and 1000.");
}

TEST_F(DialogFixture, EscapeCancels)
{
    RateDlg dlg;
    // Escape on the dialog ends it as Cancel without any validation.
    CDialog::SetShowHook([](CDialog* d) { QTest::keyClick(d->GetWidget(), Qt::Key_Escape); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogFixture, EnterPressesTheDefaultButton)
{
    RateDlg dlg;
    CDialog::SetShowHook([](CDialog* d) {
        Edit(d, IDC_RATE)->setText("3");
        // Return in the edit presses the default OK button, so the field is parsed and 3 is
        // stored.
        QTest::keyClick(Edit(d, IDC_RATE), Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nRate, 3u);
}

TEST_F(DialogFixture, MaxCharsLimitsTypingAndRefusesLongerValues)
{
    SymbolDlg dlg;
    CDialog::SetShowHook([](CDialog* d) {
        QLineEdit* edit = Edit(d, IDC_SYMBOL);
        // Of the eight keys typed, only six land in the field.
        QTest::keyClicks(edit, "abcdefgh");
        EXPECT_EQ(edit->text(), "abcdef");
        Press(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strSymbol, "abcdef");

    // Characters outside the Basic Multilingual Plane count once each, as
    // the check on OK counts them.
    SymbolDlg wide;
    // The emoji is one code point stored as two UTF-16 units. Eight alternating inserts leave six
    // characters, three faces and three x's, and OK accepts them without a message.
    const QString face = QString::fromUcs4(U"\U0001F600");
    CDialog::SetShowHook([&face](CDialog* d) {
        QLineEdit* edit = Edit(d, IDC_SYMBOL);
        for (int i = 0; i < 8; ++i)
            edit->insert(i % 2 == 0 ? face : QStringLiteral("x"));
        EXPECT_EQ(edit->text(), face + "x" + face + "x" + face + "x");
        Press(d, IDOK);
    });
    EXPECT_EQ(wide.DoModal(), IDOK);
    EXPECT_TRUE(messages.empty());

    // A longer value that got past the limit is refused on OK.
    SymbolDlg dlg2;
    CDialog::SetShowHook([](CDialog* d) {
        QLineEdit* edit = Edit(d, IDC_SYMBOL);
        // Raising the edit's own maximum lets seven characters in, so only the check on OK can
        // refuse them.
        edit->setMaxLength(100);
        edit->setText("abcdefg");
        Press(d, IDOK);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(dlg2.DoModal(), IDCANCEL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please enter no more than 6 characters.");
}

TEST_F(DialogFixture, LayoutInDialogUnitsAndTabOrder)
{
    RateDlg dlg;
    CDialog::SetShowHook([](CDialog* d) {
        QWidget* w = d->GetWidget();
        EXPECT_EQ(w->windowTitle(), "Dialog");
        // Dialog units are derived from an 8-point application font. bx is the average width of
        // the 52 letters, rounded half up, and by is the font height; x units are quarters of bx
        // and y units eighths of by. For example, with bx = 6 the 208-unit width is (1248 + 2) / 4
        // = 312 pixels.
        QFont font = QApplication::font();
        font.setPointSize(8);
        const QFontMetrics fm(font);
        const int bx =
            (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        const int by = fm.height();
        EXPECT_EQ(w->width(), (208 * bx + 2) / 4);
        EXPECT_EQ(w->height(), (46 * by + 4) / 8);
        QWidget* edit = Edit(d, IDC_RATE);
        EXPECT_EQ(edit->x(), (66 * bx + 2) / 4);
        EXPECT_EQ(edit->y(), (16 * by + 4) / 8);
        // Tab order: edit, OK, Cancel.
        auto nextTabStop = [](QWidget* from) {
            // Follows the focus chain to the next widget that takes Tab focus, which skips the
            // statics and wraps from Cancel back to the edit.
            QWidget* next = from->nextInFocusChain();
            while (next != from && (next->focusPolicy() & Qt::TabFocus) == 0)
                next = next->nextInFocusChain();
            return next;
        };
        QWidget* ok = d->GetDlgItem(IDOK)->GetWidget();
        QWidget* cancel = d->GetDlgItem(IDCANCEL)->GetWidget();
        EXPECT_EQ(nextTabStop(edit), ok);
        EXPECT_EQ(nextTabStop(ok), cancel);
        EXPECT_EQ(nextTabStop(cancel), edit);
        EXPECT_TRUE(qobject_cast<QPushButton*>(ok)->isDefault());
        // An id with no control in the template gives null.
        EXPECT_EQ(d->GetDlgItem(12345), nullptr);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogFixture, MissingTemplateFails)
{
    // 4242 has no registered template, so DoModal fails with -1.
    CDialog dlg(4242);
    EXPECT_EQ(dlg.DoModal(), -1);
}

} // namespace
