// SPDX-License-Identifier: MIT
// The box that shows how a long conversion gets on, with Cancel.
#pragma once

#include <atomic>

#include "Afx.h"
#include "Resource.h"

class CProgressDlg : public CDialog {
public:
    // Cancel, Escape and the close box set cancel; the box stays up until its
    // owner destroys it.
    CProgressDlg(CWnd* parent, std::atomic<bool>* cancel);

    enum { IDD = IDD_PROGRESS };

    // Shows what is being converted and how far it has got, from 0 to 1.
    void Show(const char* text, double part);

protected:
    void OnCancel() override;

private:
    std::atomic<bool>* m_cancel;

    DECLARE_MESSAGE_MAP()
};
