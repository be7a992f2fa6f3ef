// SPDX-License-Identifier: MIT
// Device contexts: where a window draws.
#pragma once

#include "AfxTypes.h"
#include "Rect.h"

class CWnd;

// Draws on a window during its paint; outside a paint it draws nothing.
class CDC {
public:
    explicit CDC(CWnd* window) : window_(window) {}
    virtual ~CDC() = default;

    // Draws icon with its top left corner at x, y; false without an icon.
    BOOL DrawIcon(int x, int y, HICON icon);
    // Fills the rectangle with the window's background.
    void FillBackground(const CRect& rect);
    HDC GetSafeHdc() { return this; }

private:
    CWnd* window_;
};
