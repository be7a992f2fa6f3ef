// Paint devices: where a window draws.
#pragma once

#include "AfxTypes.h"
#include "Wnd.h"

// Draws on a window during its paint.
class CDC {
public:
    explicit CDC(CWnd* window) : window_(window) {}
    virtual ~CDC() = default;

    // Draws icon with its top left corner at x, y.
    BOOL DrawIcon(int x, int y, HICON icon);
    // Fills the rectangle with the window's background.
    void FillBackground(const CRect& rect);
    HDC GetSafeHdc() { return this; }
    CWnd* Window() const { return window_; }

private:
    CWnd* window_;
};

// The paint device of a window's WM_PAINT handler. Outside a paint it draws
// nothing.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window) : CDC(window) {}
};
