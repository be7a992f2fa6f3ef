// SPDX-License-Identifier: MIT

#include "WinApp.h"

#include <QApplication>
#include <QMessageBox>

#include "Resources.h"
#include "UiPrivate.h"

namespace {

// Set by the constructor and cleared by the destructor, so AfxGetApp gives null before the
// application object exists and after it goes.
CWinApp* theOneApp = nullptr;

}  // namespace

CWinApp::CWinApp() {
    theOneApp = this;
}

CWinApp::~CWinApp() {
    // A later object may have taken the pointer over; only the one it names clears it.
    if (theOneApp == this) theOneApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

void CWinApp::OnHelp() {
    const AfxResourceTable& resources = AfxGetResourceTable();
    if (!resources.help) return;
    QWidget* over = QApplication::activeModalWidget();
    // Null when no main window is up either; the box then has no owner.
    if (!over) over = AfxOwnerWidget(nullptr, nullptr);
    QMessageBox box(QMessageBox::Information,
                    AfxToQt(resources.version.fileDescription) + QStringLiteral(" Help"),
                    AfxToQt(resources.help), QMessageBox::Ok, over);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return AfxLoadIconResource(id);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
    info.m_files = AfxCommandLineFiles();
}

CWinApp* AfxGetApp() {
    return theOneApp;
}

std::vector<std::string>& AfxCommandLineFiles() {
    // Built on the first call, so constructors of globals may use it too.
    static std::vector<std::string> files;
    return files;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()
