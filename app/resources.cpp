// The program's resources. The status-bar prompts of the commands are left
// out: the main window has no status bar, so none would ever be shown.
#include "app/resources.h"

#include <iterator>

#include "app/icons/telvane.xpm"
#include "framework/messages.h"

namespace {

// The tables are laid out by hand as telvane.rc's are, an entry a line and
// each table's pairs of list and size side by side: the formatter leaves them.
// clang-format off

constexpr StringResource kStrings[] = {
    {IDR_MAINFRAME,
     "Telvane Windows Application\nTelvan\nTelvan Document\n\n\nTelvan.Document\nTelvan Document"},
    {AFX_IDS_APP_TITLE, "Personal Profile Conversion"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
};

// The text after the tab is only shown; the key itself works through kAccelerators, so a changed
// shortcut has to be changed in both tables. Ctrl+N, for instance, is written here and bound to
// ID_FILE_NEW there.
constexpr MenuItem kFileMenu[] = {
    {"&New\tCtrl+N", ID_FILE_NEW, MF_STRING, nullptr, 0},
    {"&Open...\tCtrl+O", ID_FILE_OPEN, MF_STRING, nullptr, 0},
    {"&Save\tCtrl+S", ID_FILE_SAVE, MF_STRING, nullptr, 0},
    {"Save &As...", ID_FILE_SAVE_AS, MF_STRING, nullptr, 0},
    {"", 0, MF_SEPARATOR, nullptr, 0},
    {"Recent File", ID_FILE_MRU_FILE1, MF_GRAYED, nullptr, 0},
    {"", 0, MF_SEPARATOR, nullptr, 0},
    {"E&xit", ID_APP_EXIT, MF_STRING, nullptr, 0},
};

constexpr MenuItem kEditMenu[] = {
    {"&Undo\tCtrl+Z", ID_EDIT_UNDO, MF_STRING, nullptr, 0},
    {"", 0, MF_SEPARATOR, nullptr, 0},
    {"Cu&t\tCtrl+X", ID_EDIT_CUT, MF_STRING, nullptr, 0},
    {"&Copy\tCtrl+C", ID_EDIT_COPY, MF_STRING, nullptr, 0},
    {"&Paste\tCtrl+V", ID_EDIT_PASTE, MF_STRING, nullptr, 0},
};

constexpr MenuItem kHelpMenu[] = {
    {"", ID_APP_ABOUT, MF_STRING, nullptr, 0},
};

// The submenus have to be defined before this table, because std::size needs the complete array.
// The count follows when an entry is added or removed; for kFileMenu it is 8, separators included.
constexpr MenuItem kMainMenu[] = {
    {"", 0, MF_POPUP, kFileMenu, std::size(kFileMenu)},
    {"", 0, MF_POPUP, kEditMenu, std::size(kEditMenu)},
    {"", 0, MF_POPUP, kHelpMenu, std::size(kHelpMenu)},
};

constexpr MenuResource kMenus[] = {
    {IDR_MAINFRAME, kMainMenu, std::size(kMainMenu)},
};

// With FVIRTKEY the second field is a virtual-key code, which for a letter equals its capital, so
// 'N' must not become 'n'. Undo, cut, copy and paste have two entries apiece: undo answers to
// Ctrl+Z and to Alt+Backspace.
constexpr AcceleratorEntry kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};

constexpr AcceleratorResource kAcceleratorTables[] = {
    {IDR_MAINFRAME, kAccelerators, std::size(kAccelerators)},
};

// The last field of the icon control names the IDR_MAINFRAME entry of kIcons. The button needs
// IDOK, the command on which CDialog ends DoModal.
constexpr DialogControl kAboutControls[] = {
    {"STATIC", nullptr, IDC_STATIC, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0,
     IDR_MAINFRAME},
    {"STATIC", "Telvane Application Version 1", IDC_STATIC,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0, 0, 0, 0},
    {"BUTTON", "OK", IDOK,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 0, 0, 0},
};

constexpr DialogControl kWaitControls[] = {
    {"STATIC", "Please wait, conversion of personal profile in progress...",
     IDC_WAITTEXT, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 10, 45, 235, 11},
};

// CSourceWaitDlg sets this text once the window exists, finding the control by IDC_SOURCEWAITTEXT.
// At 8 vertical dialog units a line, the height of 56 has room for 7 lines, where the 11 in
// kWaitControls hold one.
constexpr DialogControl kSourceWaitControls[] = {
    {"STATIC", "", IDC_SOURCEWAITTEXT, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 10, 30, 235, 56},
};

// The two wait windows need WS_VISIBLE because their constructors call Create and never
// ShowWindow; the about box is shown by DoModal. DS_SETFONT is what makes the point size and
// typeface count.
constexpr DialogResource kDialogs[] = {
    {IDD_ABOUTBOX, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     0, 0, 0, 0, "About Telvane", 8, "MS Sans Serif", kAboutControls,
     std::size(kAboutControls)},
    {IDD_WAITDLG,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     0, 0, 253, 114, "Personal Profile Conversion", 8, "MS Sans Serif", kWaitControls,
     std::size(kWaitControls)},
    {IDD_SOURCEWAITDLG,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     0, 0, 253, 114, "Personal Profile Conversion", 8, "MS Sans Serif", kSourceWaitControls,
     std::size(kSourceWaitControls)},
};

constexpr VersionStringEntry kVersionStrings[] = {
    {"CompanyName", "Telvane"},
    {"FileDescription", "Personal Conversion"},
    {"FileVersion", "1.0.001"},
    {"InternalName", "telvane"},
    {"LegalCopyright", ""},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "telvane.exe"},
    {"ProductName", "Telvane"},
    {"ProductVersion", "1.0.001"},
};

// The version stands here twice as four numbers and twice in kVersionStrings as text, so a new
// version has to be entered in all four places.
constexpr VersionResource kVersion = {
    VS_VERSION_INFO,
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    0,  // a release: no debug, pre-release or private build
    VOS_NT_WINDOWS32,
    VFT_APP,
    0x0409,
    1252,
    kVersionStrings,
    std::size(kVersionStrings),
};

// The program icon, the same picture as telvane.rc's (drawn from the same
// XPM file): the desktop presentation's windows show it.
constexpr IconResource kIcons[] = {
    {IDR_MAINFRAME, telvane_xpm},
};

// Each list is paired with its own std::size, so a new entry in a list needs no change here. The
// version is a single object and goes in by address.
constexpr ResourceTable kTable = {
    kStrings,    std::size(kStrings),
    kMenus,      std::size(kMenus),
    kAcceleratorTables, std::size(kAcceleratorTables),
    kDialogs,    std::size(kDialogs),
    &kVersion,
    kIcons,      std::size(kIcons),
};
// clang-format on

}  // namespace

// The table and all it points to have static storage, so the address main() passes on stays valid
// for the whole run.
const ResourceTable& TelvaneResources() { return kTable; }
