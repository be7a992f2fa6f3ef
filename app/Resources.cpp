// SPDX-License-Identifier: MIT
// The program's resources: what a resource script would hold.

#include <iterator>

#include "Afx.h"
#include "MainframeIcon.h"
#include "Resource.h"
#include "Version.h"

// Keeps the program's dialogs, strings, icons and help texts as constant tables, and hands them
// out together through one function. Each dialog template points to its own array of controls, and
// kResources gathers the templates with the other tables and their lengths. The ids tie the
// entries to the code: a dialog class passes its IDD id to CDialog and later looks up its controls
// by their IDC ids. As each table refers to those above it, the order runs from controls to
// dialogs to kResources.
#define BUILDHTML_COPYRIGHT "Copyright (C) 2026 Zentrel"
// A macro like the notice above, since only literals join at compile time: kResources makes one
// string of the two, while the About box gives each its own line.
#define BUILDHTML_LICENCE "Released under the MIT License."

namespace {

// The licence has a line of its own below the maker's notice.
const AfxControlTemplate kAboutControls[] = {
    {AfxControlKind::Icon, IDC_STATIC, "", IDR_MAINFRAME, SS_ICON, 11, 17, 20, 20},
    {AfxControlKind::StaticText, IDC_STATIC, "Zentrel Version " BUILDHTML_VERSION, 0,
     SS_LEFT | SS_NOPREFIX, 40, 10, 119, 8},
    {AfxControlKind::StaticText, IDC_STATIC, BUILDHTML_COPYRIGHT, 0, SS_LEFT, 40, 25, 119, 8},
    {AfxControlKind::StaticText, IDC_STATIC, BUILDHTML_LICENCE, 0, SS_LEFT, 40, 37, 119, 8},
    {AfxControlKind::PushButton, IDOK, "OK", 0, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 178, 7,
     50, 14},
};

// The button stays where it always was; the window is wide enough for its whole
// caption in a title bar, and for the lines that say what became of a source.
const AfxControlTemplate kBuildHtmlControls[] = {
    {AfxControlKind::PushButton, IDC_SELECT_FILE, "Select File", 0,
     BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 7, 7, 50, 14},
    {AfxControlKind::PushButton, IDC_OPEN_PAGE, "Open Page", 0,
     BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 61, 7, 50, 14},
    {AfxControlKind::StaticText, IDC_RESULT, "Pick a C or C++ source, or drop one here.", 0,
     SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | WS_VISIBLE, 7, 27, 146, 8},
    {AfxControlKind::StaticText, IDC_RESULT_FOLDER, "", 0,
     SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | WS_VISIBLE, 7, 37, 146, 8},
};

// The file name shown here changes while a batch runs: SS_NOPREFIX keeps an ampersand in it from
// being read as a key mark. The button has the id IDCANCEL, so pressing it reaches
// CProgressDlg::OnCancel.
const AfxControlTemplate kProgressControls[] = {
    {AfxControlKind::StaticText, IDC_PROGRESS_TEXT, "", 0,
     SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | WS_VISIBLE, 7, 7, 186, 8},
    {AfxControlKind::ProgressBar, IDC_PROGRESS, "", 0, WS_VISIBLE, 7, 19, 186, 10},
    {AfxControlKind::PushButton, IDCANCEL, "Cancel", 0, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP,
     143, 35, 50, 14},
};

// std::size takes each count from the array itself, so a control added above needs no change here.
// WS_EX_ACCEPTFILES is what lets the main window receive dropped files.
const AfxDialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Zentrel", 0, 0, 235, 55, 8, "MS Sans Serif",
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, kAboutControls,
     static_cast<int>(std::size(kAboutControls))},
    {IDD_BUILD_HTML, "Build HTML", 0, 0, 160, 52, 8, "MS Sans Serif",
     DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
     WS_EX_APPWINDOW | WS_EX_ACCEPTFILES, kBuildHtmlControls,
     static_cast<int>(std::size(kBuildHtmlControls))},
    {IDD_PROGRESS, "Build HTML", 0, 0, 200, 56, 8, "MS Sans Serif",
     DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0,
     kProgressControls, static_cast<int>(std::size(kProgressControls))},
};

// The ampersand marks the entry's access key in the system menu.
const AfxStringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Zentrel..."},
};

// sizeof gives the byte length only while the images are arrays; on a pointer it would give the
// pointer's size.
const AfxIconResource kIcons[] = {
    {IDR_MAINFRAME, kMainframePng32, sizeof kMainframePng32, kMainframePng16,
     sizeof kMainframePng16},
};

// Filled by position, so the entries must keep the order of the struct's members.
const AfxResourceTable kResources = {
    kDialogs,
    static_cast<int>(std::size(kDialogs)),
    kStrings,
    static_cast<int>(std::size(kStrings)),
    kIcons,
    static_cast<int>(std::size(kIcons)),
    {"Build HTML", "buildhtml", BUILDHTML_VERSION, BUILDHTML_COPYRIGHT ". " BUILDHTML_LICENCE,
     "Open the Build HTML window, which writes the syntax-highlighted HTML page of a\n"
     "C or C++ source beside it, named FILE.htm. Each FILE given is converted as the\n"
     "window opens, as if picked with Select File, under the name given (no ending\n"
     "is added); a folder gives the C and C++ sources in it and below it."},
    "Select File picks a C or C++ source and writes its syntax-highlighted HTML page "
    "beside it, named after it with .htm added. Open Page shows that page in the web "
    "browser.\n"
    "\n"
    "Sources and whole folders dropped on the window are converted one after another; a "
    "folder gives the C and C++ sources in it and below it, and pages and mystyles.css are "
    "passed over. A long conversion shows a box "
    "whose Cancel leaves the older page as it was.\n"
    "\n"
    "A page takes its colours from the mystyles.css beside it, which is written there when "
    "there is none.\n"
    "\n"
    "The window's menu (the right mouse button, or Shift+F10) opens the About box. The "
    "manual page, man buildhtml-gui, says more.",
};

}  // namespace

// The one way to the tables from outside, as the unnamed namespace hides them.
const AfxResourceTable& AfxGetResourceTable() {
    return kResources;
}
