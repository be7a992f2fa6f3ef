#include "BuildHtmlDlg.h"

#include "AboutDlg.h"
#include "ConvertFile.h"

namespace {

const char kDefaultExtension[] = "CPP/H/INL";
const char kSourceFilter[] = "C++ Files (*.CPP; *.H; *.INL)|*.CPP; *.H; *.INL||";

}  // namespace

CBuildHtmlDlg::CBuildHtmlDlg(CWnd* parent) : CDialog(CBuildHtmlDlg::IDD, parent) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr;
}

BEGIN_MESSAGE_MAP(CBuildHtmlDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_SELECT_FILE, OnSelectFile)
END_MESSAGE_MAP()

BOOL CBuildHtmlDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX, "a system command id");
    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        CString aboutMenu;
        aboutMenu.LoadString(IDS_ABOUTBOX);
        if (!aboutMenu.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CBuildHtmlDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CBuildHtmlDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CBuildHtmlDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CBuildHtmlDlg::OnSelectFile() {
    CFileDialog dialog(TRUE, kDefaultExtension, nullptr, 0, kSourceFilter, nullptr);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    CString path = dialog.GetPathName();
    ConvertResult result = ConvertFile(path.str());
    // The caption may be cut by the window manager: the text names the file in
    // full, with the reason.
    auto warn = [this](const char* what, const std::string& file, int error) {
        std::string text = std::string(what) + "\n" + file + ": " + ReasonText(error);
        MessageBox(text.c_str(), file.c_str(), MB_ICONWARNING | MB_OK);
    };
    switch (result.outcome) {
        case ConvertOutcome::SourceNotLoadable:
            warn(kErrorLoadingFile, path.str(), result.error);
            return;
        case ConvertOutcome::PageNotWritable:
            warn(kErrorWritingFile, result.pagePath, result.error);
            return;
        case ConvertOutcome::PageWritten:
        case ConvertOutcome::Cancelled:
            break;
    }
    if (result.stylesheet == StylesheetOutcome::NotWritable) {
        warn(kErrorWritingFile, result.stylesheetPath, result.stylesheetError);
    }
}
