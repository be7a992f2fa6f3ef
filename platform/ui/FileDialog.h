// The desktop's open-file dialog.
#pragma once

#include <string>

#include "AfxTypes.h"
#include "String.h"
#include "Wnd.h"

class CFileDialog {
public:
    // openFileDialog: an open (not save) dialog. defaultExt: its first three
    // letters are added to a typed name that has no extension. filter: entries
    // "text|patterns|" ended by "|", the patterns separated by ";" and matched
    // regardless of case. The chosen file need not exist.
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                uint32_t flags = 0, const char* filter = nullptr, CWnd* parent = nullptr);

    // Shows the dialog, owned by the parent (or the main window), which is
    // disabled meanwhile. IDOK when a file was chosen, IDCANCEL otherwise.
    int DoModal();
    // The full path of the chosen file.
    CString GetPathName() const { return CString(path_); }

private:
    bool open_;
    std::string defaultExt_;
    std::string fileName_;
    uint32_t flags_;
    std::string filter_;
    CWnd* parent_;
    std::string path_;
};
