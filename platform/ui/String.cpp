// SPDX-License-Identifier: MIT

#include "String.h"

#include "Resources.h"
#include "UiPrivate.h"

BOOL CString::LoadString(UINT id) {
    const char* text = AfxFindString(static_cast<int>(id));
    text_ = text ? text : "";
    return text != nullptr;
}

// Null gives an empty QString; bytes that are not valid UTF-8 come out as replacement characters.
QString AfxToQt(const char* text) {
    return QString::fromUtf8(text ? text : "");
}
