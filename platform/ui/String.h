// SPDX-License-Identifier: MIT
// CString: a byte string, as the dialogs pass text around.
#pragma once

#include <string>

#include "AfxTypes.h"

class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}
    CString(const std::string& text) : text_(text) {}

    // Loads string resource id; false (and the string empty) when there is none.
    BOOL LoadString(UINT id);
    BOOL IsEmpty() const { return text_.empty(); }
    operator const char*() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};
