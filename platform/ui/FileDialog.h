// SPDX-License-Identifier: MIT
// The desktop's open-file dialog.
#pragma once

#include <string>

#include "AfxTypes.h"
#include "String.h"

class CWnd;

class CFileDialog {
public:
    // An open-file dialog. defaultExt: its first three letters are added to a
    // chosen name that has no extension and does not exist as it stands. filter:
    // entries "text|patterns|" ended by "|", the patterns separated by ";" and
    // matched regardless of case; the first entry is in use when the dialog
    // opens. The chosen file need not exist.
    CFileDialog(const char* defaultExt, const char* filter, CWnd* parent = nullptr);

    // Shows the dialog, owned by the parent (or the main window), which is
    // disabled meanwhile; it opens in the folder of the file last chosen in a
    // dialog of this run. IDOK when a file was chosen, IDCANCEL otherwise.
    // Return in the name box takes the name typed there, a full path too; a
    // name with * or ? in it shows the files that match instead.
    int DoModal();
    // The full path of the chosen file, byte for byte: a name that is not
    // valid in the locale comes back as it is on disk, even where the dialog
    // can show it only with a stand-in for the bytes it cannot show.
    CString GetPathName() const { return CString(path_); }

private:
    std::string defaultExt_;
    std::string filter_;
    CWnd* parent_;
    std::string path_;
};
