// SPDX-License-Identifier: MIT
// Rectangles in pixels or, in dialog templates, in dialog units.
#pragma once

class CRect {
public:
    CRect() = default;
    CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    int left = 0, top = 0, right = 0, bottom = 0;
};
