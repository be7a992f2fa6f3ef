// SPDX-License-Identifier: MIT
// The device context of a window's WM_PAINT handler.
#pragma once

#include "DC.h"

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window) : CDC(window) {}
};
