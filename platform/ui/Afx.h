// SPDX-License-Identifier: MIT
// Everything the program's dialogs are written against.
#pragma once

#include "AfxTypes.h"
#include "CmdTarget.h"
#include "CommandLineInfo.h"
#include "DC.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "Menu.h"
#include "PaintDC.h"
#include "Rect.h"
#include "Resources.h"
#include "Shell.h"
#include "String.h"
#include "WinApp.h"
#include "WinThread.h"
#include "Wnd.h"
