// Everything the program's dialogs are written against.
#pragma once

#include "AfxTypes.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "PaintDC.h"
#include "Resources.h"
#include "String.h"
#include "WinApp.h"
#include "Wnd.h"
