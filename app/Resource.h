// Resource ids of the program.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_BUILD_HTML 102
#define IDR_MAINFRAME 128
#define IDC_SELECT_FILE 1000

// The About entry of the system menu. System command ids keep their low four
// bits clear.
#define IDM_ABOUTBOX 0x0010
