// SPDX-License-Identifier: MIT
// The About box, opened from the main dialog's system menu.
#pragma once

#include "Afx.h"
#include "Resource.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    enum { IDD = IDD_ABOUTBOX };

    DECLARE_MESSAGE_MAP()
};
