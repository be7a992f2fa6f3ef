// SPDX-License-Identifier: MIT
// The application object and the program's start.
#pragma once

#include "AfxTypes.h"
#include "CmdTarget.h"
#include "CommandLineInfo.h"

class CWnd;

// The one application object: a global of a class derived from this. The entry
// point answers --help and --version, starts the toolkit and calls
// InitInstance; when it returns false the program ends.
class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // An icon of the program's resources; null when there is none of that id.
    HICON LoadIcon(UINT id) const;
    // The files of the command line; the entry point has already refused any
    // option it does not know.
    void ParseCommandLine(CCommandLineInfo& info) const;
    // Dialog controls on Linux are drawn in the desktop's own style; there is no
    // separate 3-D look to switch on.
    BOOL Enable3dControlsStatic() { return TRUE; }
    // Shows the program's help of its resources in a box over the modal window
    // in use (the About box, say), or else over the main window, and waits
    // until it is dismissed; nothing when the program has none. A window that
    // may go meanwhile, as a box of progress does, is never its owner.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();

// Dialogs on Linux host no ActiveX controls, so there is no container to enable.
inline void AfxEnableControlContainer() {}
