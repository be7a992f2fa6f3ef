// The main window: one "Select File" button that converts a source to its page.
#pragma once

#include "Afx.h"
#include "Resource.h"

class CBuildHtmlDlg : public CDialog {
public:
    explicit CBuildHtmlDlg(CWnd* parent = nullptr);

    enum { IDD = IDD_BUILD_HTML };

protected:
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam);
    // Draws the icon in the middle of the window while it is minimised.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    // Asks for a source file and writes its page beside it, or says why not.
    void OnSelectFile();

    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()
};
