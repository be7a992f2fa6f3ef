// SPDX-License-Identifier: MIT
// The types, messages and flags the program's dialogs are written with.
#pragma once

#include <cstdint>

using UINT = unsigned int;
using BOOL = int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using LPCTSTR = const char*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// An icon from the program's resources; shared, never freed by its users.
struct AfxIcon;
using HICON = AfxIcon*;
using HCURSOR = HICON;

// A paint device: a CDC in this layer.
class CDC;
using HDC = CDC*;

// The files of one drop on a window, for DragQueryFile; DragFinish frees it.
struct AfxDrop;
using HDROP = AfxDrop*;

constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
    return (low & 0xFFFF) | ((high & 0xFFFF) << 16);
}
constexpr unsigned LOWORD(WPARAM w) {
    return w & 0xFFFF;
}
constexpr unsigned HIWORD(WPARAM w) {
    return (w >> 16) & 0xFFFF;
}

// Messages.
constexpr UINT WM_SETTEXT = 0x000C;  // lParam: the text
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ICONERASEBKGND = 0x0027;  // wParam: the paint device
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETICON = 0x0080;  // wParam: ICON_BIG or ICON_SMALL, lParam: the icon
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;      // wParam: the timer's id
constexpr UINT WM_DROPFILES = 0x0233;  // wParam: the HDROP
// The first message id a program may give its own messages.
constexpr UINT WM_APP = 0x8000;

// Messages of a progress bar control.
constexpr UINT PBM_SETPOS = 0x0402;      // wParam: the position
constexpr UINT PBM_SETRANGE32 = 0x0406;  // wParam: the low end, lParam: the high end

constexpr UINT BN_CLICKED = 0;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// System commands; the low four bits of a system command id are the system's own.
constexpr UINT SC_CLOSE = 0xF060;

// Command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;
constexpr UINT ID_HELP = 0xE146;

// Message box styles: the buttons in the low four bits, the icon in the next four.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_ICONWARNING = 0x30;

// Menu item flags.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;

// System metrics.
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

// Window and dialog styles, as dialog templates give them.
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;
constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_EX_ACCEPTFILES = 0x00000010u;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000u;
constexpr uint32_t DS_MODALFRAME = 0x80u;
constexpr uint32_t DS_SETFONT = 0x40u;
constexpr uint32_t BS_PUSHBUTTON = 0x0u;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1u;
constexpr uint32_t SS_LEFT = 0x0u;
constexpr uint32_t SS_ICON = 0x3u;
constexpr uint32_t SS_NOPREFIX = 0x80u;
// A text too long for its control loses characters from its middle.
constexpr uint32_t SS_PATHELLIPSIS = 0x8000u;
