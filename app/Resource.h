// SPDX-License-Identifier: MIT
// Resource ids of the program.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_BUILD_HTML 102
#define IDD_PROGRESS 103
#define IDR_MAINFRAME 128
#define IDC_SELECT_FILE 1000
#define IDC_OPEN_PAGE 1001
#define IDC_RESULT 1002
#define IDC_RESULT_FOLDER 1003
#define IDC_PROGRESS_TEXT 1004
#define IDC_PROGRESS 1005

// The About entry of the system menu. System command ids keep their low four
// bits clear.
#define IDM_ABOUTBOX 0x0010
