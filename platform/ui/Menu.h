// SPDX-License-Identifier: MIT
// Menus of command items and separators.
#pragma once

#include <string>
#include <vector>

#include "AfxTypes.h"

class CMenu {
public:
    struct Item {
        UINT flags;  // MF_STRING or MF_SEPARATOR
        UINT id;
        std::string text;  // "&" marks the mnemonic
    };

    // Appends a command item, or with MF_SEPARATOR a separator; false for a
    // command item without text.
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    const std::vector<Item>& Items() const { return items_; }

private:
    std::vector<Item> items_;
};
