// SPDX-License-Identifier: MIT

#include "AboutDlg.h"

// Ties the box to its template and leaves all messages to CDialog.
CAboutDlg::CAboutDlg() : CDialog(CAboutDlg::IDD) {}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()
