// SPDX-License-Identifier: MIT

#include "ConverterApp.h"

#include "BuildHtmlDlg.h"

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CConverterApp theApp;

BOOL CConverterApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControlsStatic();

    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    CBuildHtmlDlg dialog;
    m_pMainWnd = &dialog;
    dialog.ConvertWhenShown(commandLine.m_files);
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The dialog has closed: end the program rather than wait for messages.
    return FALSE;
}
