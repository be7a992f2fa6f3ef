// SPDX-License-Identifier: MIT
// The desktop shell: files dropped on a window, and documents opened in the
// desktop's program for them.
#pragma once

#include "AfxTypes.h"

// With index 0xFFFFFFFF: how many files the drop holds. Otherwise the length
// of the path of file index (0 when there is no such file), copied into buffer
// with a NUL when buffer is not null, cut to size - 1 bytes. The path is the
// file's own, byte for byte, whatever the locale.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
// Frees the drop; a window that takes WM_DROPFILES calls it once done.
void DragFinish(HDROP drop);

class CWnd;

// Asks the desktop to open the file in its program for files of that kind (a
// page in the web browser), without waiting for it. False when the desktop
// could not be asked. When its opener says within a few seconds that it could
// not show the file, failedMessage is posted to window (while the window
// stands) with tag and the opener's exit status: kShellOpenNoProgram when it
// found no program for the file, another when that program failed.
BOOL AfxShellOpen(const char* path, CWnd* window = nullptr, UINT failedMessage = 0, WPARAM tag = 0);
constexpr LPARAM kShellOpenNoProgram = 3;
