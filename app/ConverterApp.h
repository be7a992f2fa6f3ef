// SPDX-License-Identifier: MIT
// The application object: shows the main dialog, and ends when it closes.
#pragma once

#include "Afx.h"

class CConverterApp : public CWinApp {
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CConverterApp theApp;
