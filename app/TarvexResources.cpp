/*
 * Builds the program's resources as data and registers them with the framework's shared
 * AfxResources store when Register runs: two menus, one accelerator table, the toolbar, strings,
 * three dialog templates and two icons. Small builders make the menu popups, so the frame menu and
 * the page menu share File, View, Setup and Help, and the page menu adds Edit and Window. The
 * file-scope kVersion record supplies the About box's notice lines and is what Version returns.
 */
#include "TarvexResources.h"

#include "AfxResources.h"
#include "AfxWin.h"
#include "Resource.h"
#include "TarvexVersion.h"

#include <QIcon>

namespace {

using M = AfxMenuItem;

// Style shared by all three dialog templates: a modal popup with a caption and a system menu.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Control styles for the templates: labels, single-line edit boxes that scroll sideways, and
// buttons reachable by Tab.
constexpr DWORD kStatic = WS_CHILD | WS_VISIBLE | WS_GROUP;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Fields in TarvexVersionInfo order: file version, description, internal name, original file name,
// product name, product version, an empty company name, then the three About notices.
const TarvexVersionInfo kVersion = {
    kTarvexFileVersion,
    "TARVEX MFC Application",
    "TARVEX",
    "TARVEX.EXE",
    "TARVEX Application",
    kTarvexFileVersion,
    "",
    { "A stock-quote monitor for the desktop", "Quotes come from the quote server you set",
      "Free software under the MIT licence" },
};

// documentOpen adds Close, Save and Save As, which only the page menu needs; e.g. false gives six
// entries (New, Open, separator, Recent File, separator, Exit) and true gives nine.
M FilePopup(bool documentOpen)
{
    std::vector<M> items = {
        M::MakeItem("&New\tCtrl+N", ID_FILE_NEW),
        M::MakeItem("&Open...\tCtrl+O", ID_FILE_OPEN),
    };
    if (documentOpen) {
        items.push_back(M::MakeItem("&Close", ID_FILE_CLOSE));
        items.push_back(M::MakeItem("&Save\tCtrl+S", ID_FILE_SAVE));
        items.push_back(M::MakeItem("Save &As...", ID_FILE_SAVE_AS));
    }
    items.push_back(M::MakeSeparator());
    items.push_back(M::MakeItem("Recent File", ID_FILE_MRU_FILE1, M::Grayed));
    items.push_back(M::MakeSeparator());
    items.push_back(M::MakeItem("E&xit", ID_APP_EXIT));
    return M::MakePopup("&File", std::move(items));
}

// Each call builds a fresh popup, so every menu that uses it gets its own copy.
M ViewPopup()
{
    return M::MakePopup("&View", {
                                     M::MakeItem("&Toolbar", ID_VIEW_TOOLBAR),
                                     M::MakeItem("&Status Bar", ID_VIEW_STATUS_BAR),
                                 });
}

M SetupPopup()
{
    return M::MakePopup("&Setup", { M::MakeItem("&Update Rate ...", ID_SETUP_UPDATE_RATE) });
}

M HelpPopup()
{
    return M::MakePopup("&Help", {
                                     M::MakeItem("&Help ...", ID_HELP_CONTENTS),
                                     M::MakeItem("&About Tarvex...", ID_APP_ABOUT),
                                 });
}

// IDR_MAINFRAME is the menu used with no page open, and IDR_TARVEXTYPE is the page type's menu:
// the same popups, with Edit after File and Window before Help.
void RegisterMenus(AfxResources& res)
{
    res.AddMenu(IDR_MAINFRAME, { FilePopup(false), ViewPopup(), SetupPopup(), HelpPopup() });
    res.AddMenu(IDR_TARVEXTYPE, {
                                    FilePopup(true),
                                    M::MakePopup("&Edit",
                                                 {
                                                     M::MakeItem("&Add...\tCtrl+A", ID_EDIT_ADD),
                                                     M::MakeItem("&Delete\tCtrl+D", ID_EDIT_DELETE),
                                                     M::MakeSeparator(),
                                                     M::MakeItem("&Update", ID_EDIT_UPDATE),
                                                 }),
                                    ViewPopup(),
                                    SetupPopup(),
                                    M::MakePopup("&Window",
                                                 {
                                                     M::MakeItem("&New Window", ID_WINDOW_NEW),
                                                     M::MakeItem("&Cascade", ID_WINDOW_CASCADE),
                                                     M::MakeItem("&Tile", ID_WINDOW_TILE_HORZ),
                                                     M::MakeItem("&Arrange Icons", ID_WINDOW_ARRANGE),
                                                 }),
                                    HelpPopup(),
                                });
}

// Copy, paste, cut and undo each have two keys, the Ctrl letter and the older Ins, Del or
// Backspace chord.
void RegisterAccelerators(AfxResources& res)
{
    // One table serves both menus. Ctrl+D is shown in the Edit menu but has
    // no entry here, so it does nothing.
    res.AddAccelerators(IDR_MAINFRAME, {
                                           { "Ctrl+A", ID_EDIT_ADD },
                                           { "Ctrl+C", ID_EDIT_COPY },
                                           { "Ctrl+N", ID_FILE_NEW },
                                           { "Ctrl+O", ID_FILE_OPEN },
                                           { "Ctrl+S", ID_FILE_SAVE },
                                           { "Ctrl+V", ID_EDIT_PASTE },
                                           { "Alt+Backspace", ID_EDIT_UNDO },
                                           { "Shift+Del", ID_EDIT_CUT },
                                           { "F6", ID_NEXT_PANE },
                                           { "Shift+F6", ID_PREV_PANE },
                                           { "Ctrl+Ins", ID_EDIT_COPY },
                                           { "Shift+Ins", ID_EDIT_PASTE },
                                           { "Ctrl+X", ID_EDIT_CUT },
                                           { "Ctrl+Z", ID_EDIT_UNDO },
                                       });
}

// cx and cy give the size of each button image, 16 by 15 pixels.
void RegisterToolBar(AfxResources& res)
{
    AfxToolBarResource bar;
    bar.cx = 16;
    bar.cy = 15;
    bar.buttons = { ID_FILE_NEW,    ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR,
                    ID_EDIT_UPDATE, ID_SEPARATOR, ID_EDIT_ADD,  ID_EDIT_DELETE };
    bar.imagePath = ":/tarvex/toolbar.png";
    res.AddToolBar(IDR_MAINFRAME, std::move(bar));
}

// A command's string is its status-bar prompt, then after the newline its tooltip. The page type's
// string holds newline-separated fields: an empty window title, document name, new-file name,
// filter text, extension .QUO, registry type id and type name.
void RegisterStrings(AfxResources& res)
{
    res.AddString(IDR_MAINFRAME, "Tarvex");
    res.AddString(IDR_TARVEXTYPE, "\nTarvex\nTarvex\nTarvex Files (*.quo)\n.QUO\nTarvex.Document\nTarvex Document");
    res.AddString(ID_EDIT_ADD, "Add a security\nAdd Symbol");
    res.AddString(ID_EDIT_UPDATE, "Update quotes\nUpdate Quotes");
    res.AddString(ID_SETUP_UPDATE_RATE, "Change the time between quote retrievals\nUpdate Rate");
    res.AddString(ID_EDIT_DELETE, "Remove the selected symbols from quote page\nDelete Symbol");
    res.AddString(ID_HELP_CONTENTS, "Bring up Tarvex hypertext help\nHelp");
    res.AddString(AFX_IDS_APP_TITLE, "Tarvex");
    res.AddString(AFX_IDS_IDLEMESSAGE, "Ready");
    // Forty-six spaces set the width of the blank status-bar pane.
    res.AddString(ID_INDICATOR_TEXT, CString(' ', 46));
}

// Sizes and positions are in dialog units. Each item gives its kind, control id, text, an image
// resource id (only the icon uses one), x, y, width, height and style.
void RegisterDialogs(AfxResources& res)
{
    AfxDialogTemplate about;
    about.caption = "About Tarvex";
    about.cx = 217;
    about.cy = 55;
    about.style = kDialogStyle;
    // The three notice lines are listed out of order, yet they read in index order on screen, by
    // y: 19, 28, 37, under the version line at 10.
    about.items = {
        { AfxDlgItem::Icon, IDC_STATIC, "", IDR_MAINFRAME, 11, 17, 18, 20, WS_CHILD | WS_VISIBLE | SS_ICON },
        { AfxDlgItem::Static, IDC_STATIC, kTarvexAboutVersion, 0, 43, 10, 119, 8, kStatic | SS_NOPREFIX },
        { AfxDlgItem::Static, IDC_STATIC, kVersion.aboutNotice[1], 0, 43, 28, 137, 8, kStatic },
        { AfxDlgItem::Button, IDOK, "OK", 0, 178, 7, 32, 14, kButton | WS_GROUP | BS_DEFPUSHBUTTON },
        { AfxDlgItem::Static, IDC_STATIC, kVersion.aboutNotice[0], 0, 43, 19, 137, 8, kStatic },
        { AfxDlgItem::Static, IDC_STATIC, kVersion.aboutNotice[2], 0, 43, 37, 74, 8, kStatic },
    };
    res.AddDialog(IDD_ABOUTBOX, std::move(about));

    AfxDialogTemplate addSymbol;
    addSymbol.caption = "Dialog";
    addSymbol.cx = 186;
    addSymbol.cy = 44;
    addSymbol.style = kDialogStyle;
    // IDC_SYMBOL and IDD_ADD_SYMBOL are page ids from TarvexIds.h, and the edit box next to the
    // label takes the ticker.
    addSymbol.items = {
        { AfxDlgItem::Static, IDC_STATIC, "Ticker symbol:", 0, 15, 18, 46, 8, kStatic },
        { AfxDlgItem::Edit, static_cast<int>(IDC_SYMBOL), "", 0, 65, 15, 40, 14, kEdit },
        { AfxDlgItem::Button, IDOK, "OK", 0, 129, 7, 50, 14, kButton | BS_DEFPUSHBUTTON },
        { AfxDlgItem::Button, IDCANCEL, "Cancel", 0, 129, 23, 50, 14, kButton },
    };
    res.AddDialog(IDD_ADD_SYMBOL, std::move(addSymbol));

    AfxDialogTemplate updateRate;
    updateRate.caption = "Dialog";
    updateRate.cx = 208;
    updateRate.cy = 46;
    updateRate.style = kDialogStyle;
    // The edit box IDC_UPDATE_RATE holds the rate that CUpdateRateDlg exchanges, and the "minutes"
    // label after it gives the unit.
    updateRate.items = {
        { AfxDlgItem::Static, IDC_STATIC, "Update rate:", 0, 19, 19, 40, 8, kStatic },
        { AfxDlgItem::Edit, static_cast<int>(IDC_UPDATE_RATE), "", 0, 66, 16, 40, 14, kEdit },
        { AfxDlgItem::Static, IDC_STATIC, "minutes", 0, 111, 19, 28, 8, kStatic },
        { AfxDlgItem::Button, IDOK, "OK", 0, 151, 7, 50, 14, kButton | BS_DEFPUSHBUTTON },
        { AfxDlgItem::Button, IDCANCEL, "Cancel", 0, 151, 24, 50, 14, kButton },
    };
    res.AddDialog(IDD_UPDATE_RATE, std::move(updateRate));
}

// One icon with 16, 32 and 48 pixel images; e.g. base "tarvex" reads :/tarvex/tarvex-16.png,
// -32.png and -48.png.
QIcon LoadIcon(const char* base)
{
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addFile(QStringLiteral(":/tarvex/%1-%2.png").arg(QLatin1String(base)).arg(size), QSize(size, size));
    return icon;
}

} // namespace

void TarvexResources::Register()
{
    // The images are compiled into the static library; make sure they are
    // registered with Qt even though nothing else references them.
    Q_INIT_RESOURCE(tarvex);

    // The resource images are registered above before LoadIcon reads them below, and every table
    // goes into one shared store under the ids the frame and page type load.
    AfxResources& res = AfxResources::Get();
    RegisterMenus(res);
    RegisterAccelerators(res);
    RegisterToolBar(res);
    RegisterStrings(res);
    RegisterDialogs(res);
    res.AddIcon(IDR_MAINFRAME, LoadIcon("tarvex"));
    res.AddIcon(IDR_TARVEXTYPE, LoadIcon("tarvex-document"));
}

// A reference to the file-scope record, valid for the whole run.
const TarvexVersionInfo& TarvexResources::Version()
{
    return kVersion;
}
