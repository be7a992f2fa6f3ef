// SPDX-License-Identifier: MIT

#include "Menu.h"

// Adds entries to a menu in call order, keeping only the MF_SEPARATOR bit of flags.
BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text) {
    if (!(flags & MF_SEPARATOR) && !text) {
        return FALSE;
    }
    items_.push_back({flags & MF_SEPARATOR, id, text ? text : ""});
    return TRUE;
}
