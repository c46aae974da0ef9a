/*
 * Builds a modal dialog from a resource template and runs it. DoModal creates the window, and
 * CreateWidget lays out the template's controls, each wrapped in a CWnd kept in m_controls.
 * OnInitDialog then fills them through UpdateData(FALSE), the first tab-stop field takes the
 * focus, and the dialog runs until EndDialog records a result. Buttons reach OnCommand as
 * WM_COMMAND with their id, where IDOK leads to OnOK (save, validate, close) and IDCANCEL to
 * OnCancel.
 */
#include "CDialog.h"

#include "AfxResources.h"
#include "CDataExchange.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

std::function<void(CDialog*)>& ShowHook()
{
    // One hook serves every dialog, and it stays empty until SetShowHook sets it.
    static std::function<void(CDialog*)> hook;
    return hook;
}

} // namespace

// The dialog widget: Escape, the close button and Enter come back to the
// CDialog as OnCancel and OnOK.
class CDialogWidget : public QDialog {
public:
    CDialogWidget(CDialog* pOwner, QWidget* pParent) : QDialog(pParent), m_pOwner(pOwner) {}

    // Neither override closes the widget itself. It closes only when OnCancel or OnOK reaches
    // EndDialog, so a failed validation keeps it open.
    void reject() override
    {
        AfxRunGuarded([this] { m_pOwner->OnCancel(); });
    }
    void accept() override
    {
        AfxRunGuarded([this] { m_pOwner->OnOK(); });
    }

private:
    CDialog* m_pOwner;
};

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    DestroyChildWindows();
}

void CDialog::SetShowHook(std::function<void(CDialog*)> hook)
{
    ShowHook() = std::move(hook);
}

QWidget* CDialog::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    auto* dialog = new CDialogWidget(this, pParent);
    BuildControls(dialog);
    return dialog;
}

void CDialog::BuildControls(QDialog* pDialog)
{
    const AfxDialogTemplate* tpl = AfxResources::Get().FindDialog(m_nIDHelp);
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    if (tpl != nullptr && tpl->nPointSize > 0)
        font.setPointSize(tpl->nPointSize);
    pDialog->setFont(font);
    const QFontMetrics metrics(font);
    // The average width over the letters, as the dialog units count it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // This is the rounded average letter width. If the 52 letters measure 364 pixels, 364/26 is 14
    // and (14+1)/2 gives 7. Both units are kept at least 1 so that mapping never collapses to
    // zero.
    m_baseUnitX = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
    m_baseUnitY = std::max(1, metrics.height());
    if (tpl == nullptr)
        return;

    pDialog->setWindowTitle(AfxToQString(tpl->caption));
    RECT size{ 0, 0, tpl->cx, tpl->cy };
    MapDialogRect(&size);
    // The template's size is in dialog units, and the window is fixed at the mapped size.
    pDialog->setFixedSize(size.right, size.bottom);

    QWidget* previousFocusable = nullptr;
    QLabel* pendingBuddy = nullptr;
    int grownRight = 0;
    for (const AfxDlgItem& item : tpl->items) {
        QWidget* w = nullptr;
        switch (item.kind) {
        case AfxDlgItem::Static: {
            auto* label = new QLabel(pDialog);
            label->setTextFormat(Qt::PlainText);
            label->setText(AfxToQString(item.text));
            // A label with an unescaped "&" stays plain text until a later field takes it as its
            // buddy.
            if ((item.style & SS_NOPREFIX) == 0 && item.text.Find('&') >= 0)
                pendingBuddy = label; // the next field takes the mnemonic
            const DWORD align = item.style & 0x3u;
            label->setAlignment((align == SS_CENTER  ? Qt::AlignHCenter
                                 : align == SS_RIGHT ? Qt::AlignRight
                                                     : Qt::AlignLeft)
                                | Qt::AlignTop);
            label->setWordWrap(true);
            label->setFocusPolicy(Qt::NoFocus);
            w = label;
            break;
        }
        case AfxDlgItem::Icon: {
            auto* label = new QLabel(pDialog);
            const QIcon icon = AfxResources::Get().FindIcon(item.nIconID);
            RECT r{ item.x, item.y, item.x + item.cx, item.y + item.cy };
            MapDialogRect(&r);
            if (!icon.isNull())
                label->setPixmap(icon.pixmap(QSize(32, 32)));
            label->setFocusPolicy(Qt::NoFocus);
            w = label;
            break;
        }
        case AfxDlgItem::Edit: {
            auto* edit = new QLineEdit(pDialog);
            edit->setText(AfxToQString(item.text));
            edit->setFrame((item.style & WS_BORDER) != 0);
            if ((item.style & ES_PASSWORD) != 0)
                edit->setEchoMode(QLineEdit::Password);
            edit->setReadOnly((item.style & ES_READONLY) != 0);
            w = edit;
            break;
        }
        case AfxDlgItem::Button: {
            auto* button = new QPushButton(AfxToQString(item.text), pDialog);
            // The low four style bits hold the button type, and only the default push button is
            // made the Enter default.
            const bool isDefault = (item.style & 0xFu) == BS_DEFPUSHBUTTON;
            button->setAutoDefault(isDefault);
            button->setDefault(isDefault);
            const int id = item.nID;
            QObject::connect(button, &QPushButton::clicked, SignalContext(), [this, id] {
                // A click goes through the window's message dispatch, so a message map entry, or
                // OnCommand's IDOK and IDCANCEL handling, decides what it does.
                AfxRunGuarded([this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0); });
            });
            w = button;
            break;
        }
        }
        RECT r{ item.x, item.y, item.x + item.cx, item.y + item.cy };
        MapDialogRect(&r);
        int width = r.right - r.left;
        const int height = r.bottom - r.top;
        // Example: a one-line label mapped to 40 pixels whose text measures 55 widens to 57, and
        // grownRight follows its new right edge.
        if (item.kind == AfxDlgItem::Static && height < 2 * metrics.lineSpacing()) {
            // A one-line text in a font wider than the one its rectangle
            // was measured for would wrap into a line that is cut off: the
            // rectangle grows to the right instead, and the dialog with it.
            QString shown = static_cast<QLabel*>(w)->text();
            if ((item.style & SS_NOPREFIX) == 0)
                shown.remove(u'&');
            width = std::max(width, metrics.horizontalAdvance(shown) + 2);
            grownRight = std::max(grownRight, r.left + width);
        }
        w->setGeometry(r.left, r.top, width, height);
        if (item.kind == AfxDlgItem::Edit || item.kind == AfxDlgItem::Button) {
            // Only tab-stop fields join the tab chain, in template order; the other fields can
            // still be clicked into.
            w->setFocusPolicy((item.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
            if ((item.style & WS_TABSTOP) != 0) {
                if (previousFocusable != nullptr)
                    QWidget::setTabOrder(previousFocusable, w);
                previousFocusable = w;
            }
            // A pending label binds only to the next Edit or Button, so a Static or Icon in
            // between does not take it.
            if (pendingBuddy != nullptr) {
                pendingBuddy->setTextFormat(Qt::AutoText);
                pendingBuddy->setBuddy(w);
                pendingBuddy = nullptr;
            }
        }
        auto control = std::make_unique<CWnd>();
        control->AttachControl(w, this, static_cast<UINT>(item.nID), item.style | WS_CHILD | WS_VISIBLE);
        m_controls.push_back(std::move(control));
    }
    // A widened text keeps the margin that the template's right edge had.
    RECT margin{ 0, 0, 7, 0 };
    MapDialogRect(&margin);
    // With a base unit of 7, the 7-unit margin maps to (49+2)/4 = 12 pixels. The dialog widens
    // only when a grown label plus that margin passes the template's width.
    if (grownRight + margin.right > size.right)
        pDialog->setFixedSize(grownRight + margin.right, size.bottom);
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    const int bx = m_baseUnitX > 0 ? m_baseUnitX : 1;
    const int by = m_baseUnitY > 0 ? m_baseUnitY : 1;
    // Horizontal units are quarters of the base width and vertical units eighths of the height,
    // rounded to nearest. With bx 7, x 100 gives (700+2)/4 = 175; with by 16, y 50 gives (800+4)/8
    // = 100.
    auto mapX = [bx](LONG v) { return static_cast<LONG>((static_cast<long long>(v) * bx + 2) / 4); };
    auto mapY = [by](LONG v) { return static_cast<LONG>((static_cast<long long>(v) * by + 4) / 8); };
    lpRect->left = mapX(lpRect->left);
    lpRect->right = mapX(lpRect->right);
    lpRect->top = mapY(lpRect->top);
    lpRect->bottom = mapY(lpRect->bottom);
}

INT_PTR CDialog::DoModal()
{
    // Without a template, or when the window cannot be created, the result is -1.
    if (AfxResources::Get().FindDialog(m_nIDHelp) == nullptr)
        return -1;
    CWnd* pParent = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    // The controls are cleared before CreateEx builds them again, and the result is reset so that
    // a second DoModal starts fresh.
    m_controls.clear();
    m_nModalResult = -1;
    if (!CreateEx(0, nullptr, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, rectDefault, pParent, 0))
        return -1;
    auto* dialog = static_cast<QDialog*>(GetWidget());
    dialog->setWindowModality(Qt::ApplicationModal);

    BOOL focusDefault = TRUE;
    // When OnInitDialog returns FALSE, the default focus below is skipped.
    AfxRunGuarded([&] { focusDefault = OnInitDialog(); });
    if (focusDefault) {
        // The first field in tab order gets the focus.
        for (const auto& control : m_controls) {
            QWidget* w = control->GetWidget();
            if (w != nullptr && w->focusPolicy() == Qt::StrongFocus) {
                w->setFocus(Qt::TabFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(w))
                    edit->selectAll();
                break;
            }
        }
    }
    // If OnInitDialog already called EndDialog, the dialog never runs and its result stands.
    if (m_nModalResult == -1) {
        if (ShowHook()) {
            // The call is queued so the hook runs from inside exec's loop. The hook is read again
            // at that point, since it may have been cleared in the meantime.
            QMetaObject::invokeMethod(
                dialog,
                [this] {
                    if (ShowHook())
                        ShowHook()(this);
                },
                Qt::QueuedConnection);
        }
        dialog->exec();
    }
    // A loop that ended without EndDialog reports IDCANCEL.
    const int result = m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
    DestroyWindow();
    m_controls.clear();
    return result;
}

void CDialog::EndDialog(int nResult)
{
    // The result is recorded first, so DoModal sees it even when there is no widget to end.
    m_nModalResult = nResult;
    if (auto* dialog = qobject_cast<QDialog*>(GetWidget()))
        dialog->QDialog::done(nResult);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // On a failed exchange the dialog stays open, with the bad field focused by Fail.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchange::Failure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

CWnd* CDialog::GetDlgItem(int nID) const
{
    for (const auto& control : m_controls) {
        // Returns the first control with the id whose widget still exists. It returns nullptr when
        // there is none, which the DDX_ functions treat as nothing to exchange.
        if (static_cast<int>(control->GetDlgCtrlID()) == nID && control->GetWidget() != nullptr)
            return control.get();
    }
    return nullptr;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl == nullptr || pWndCtrl->GetWidget() == nullptr)
        return;
    pWndCtrl->GetWidget()->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(pWndCtrl->GetWidget()))
        edit->selectAll();
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    // A map entry for the id comes first, as for any command.
    if (FindMessageEntry(WM_COMMAND, CN_COMMAND, nID) != nullptr)
        return CWnd::OnCommand(wParam, lParam);
    if (nID == static_cast<UINT>(IDOK)) {
        OnOK();
        return TRUE;
    }
    if (nID == static_cast<UINT>(IDCANCEL)) {
        OnCancel();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}
