// The program's resources: what a resource script would hold.

#include <iterator>

#include "Afx.h"
#include "Resource.h"
#include "res/mainframe16.xpm"
#include "res/mainframe32.xpm"

namespace {

const AfxControlTemplate kAboutControls[] = {
    {AfxControlKind::Icon, IDC_STATIC, "", IDR_MAINFRAME, SS_ICON, 11, 17, 20, 20},
    {AfxControlKind::StaticText, IDC_STATIC, "Zentrel Version 1.0", 0, SS_LEFT | SS_NOPREFIX, 40, 10, 119, 8},
    {AfxControlKind::StaticText, IDC_STATIC, "Copyright (C) 2026 Zentrel", 0, SS_LEFT, 40, 25, 119, 8},
    {AfxControlKind::PushButton, IDOK, "OK", 0, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 178, 7, 50, 14},
};

const AfxControlTemplate kBuildHtmlControls[] = {
    {AfxControlKind::PushButton, IDC_SELECT_FILE, "Select File", 0, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 7, 7,
     50, 14},
};

const AfxDialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Zentrel", 0, 0, 235, 55, 8, "MS Sans Serif",
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, kAboutControls,
     static_cast<int>(std::size(kAboutControls))},
    {IDD_BUILD_HTML, "Build HTML", 0, 0, 64, 28, 8, "MS Sans Serif",
     DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT, WS_EX_APPWINDOW,
     kBuildHtmlControls, static_cast<int>(std::size(kBuildHtmlControls))},
};

const AfxStringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Zentrel..."},
};

const AfxIconResource kIcons[] = {
    {IDR_MAINFRAME, mainframe32_xpm, mainframe16_xpm},
};

const AfxResourceTable kResources = {
    kDialogs, static_cast<int>(std::size(kDialogs)),
    kStrings, static_cast<int>(std::size(kStrings)),
    kIcons,   static_cast<int>(std::size(kIcons)),
    {"Build HTML", "1.0", "Copyright (C) 2026 Zentrel"},
};

}  // namespace

const AfxResourceTable& AfxGetResourceTable() { return kResources; }
