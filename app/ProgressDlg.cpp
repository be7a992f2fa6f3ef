// SPDX-License-Identifier: MIT

#include "ProgressDlg.h"

#include <algorithm>

namespace {

// Shows progress on a bar and turns a cancel into a shared flag; the box never closes itself.
constexpr int kSteps = 1000;

}  // namespace

CProgressDlg::CProgressDlg(CWnd* parent, std::atomic<bool>* cancel)
    : CDialog(CProgressDlg::IDD, parent), m_cancel(cancel) {}

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
END_MESSAGE_MAP()

void CProgressDlg::Show(const char* text, double part) {
    if (m_cancel->load()) return;  // it says "Cancelling..." until it goes
    SetDlgItemText(IDC_PROGRESS_TEXT, text);
    if (CWnd* bar = GetDlgItem(IDC_PROGRESS)) {
        bar->SendMessage(PBM_SETRANGE32, 0, kSteps);
        // A part of 0.25 sets position 250; the clamp keeps the position within the range set
        // above.
        bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(std::clamp(part, 0.0, 1.0) * kSteps));
    }
}

// CDialog::OnCancel is not called, so the box stays while the work stops.
void CProgressDlg::OnCancel() {
    m_cancel->store(true);
    SetDlgItemText(IDC_PROGRESS_TEXT, "Cancelling...");
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
}
