// SPDX-License-Identifier: MIT
// Drives the program's real windows as a user would, for tests and tools: press
// buttons, answer the file dialog and message boxes, open the system menu, drop
// files, grab pictures. Steps wait for the window they act on, in the order
// given, while a dialog's DoModal runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AfxTypes.h"

namespace afxtest {

// Starts the toolkit when it is not running: offscreen when no platform is
// chosen, so no display is needed.
void StartToolkit();

enum class Window {
    Dialog,          // the program's modal dialog on top
    ModelessDialog,  // a modeless dialog of the program that is up
    FileDialog,      // the open-file dialog
    MessageBox,      // a message box
    Menu,            // a popup menu, such as the system menu
};

// Queues a step: once the earlier steps are done and a window of this kind is
// up, action runs. A step that waits longer than 10 seconds fails, and so does
// one that asks for a control the window lacks: every window is then closed,
// so the test can end and report it.
void Then(Window window, std::function<void()> action);
// The same, once ready also says so; it asks the window as a step would.
void ThenWhen(Window window, std::function<bool()> ready, std::function<void()> action);
// True when a step failed since the last call; the message says how.
bool Failed(std::string* message = nullptr);
// For windows that are to close of themselves (as on a stop signal): unless
// every window up now has closed within ms, this fails as a step that waits
// too long does, so the test can end and report it.
void ExpectAllClosedWithin(int ms);

// The window the running step acts on.
std::string Title();
int ClientWidth();
int ClientHeight();
// The texts of the window's buttons and labels, in their order.
std::vector<std::string> ButtonTexts();
std::vector<std::string> LabelTexts();
// What shows on hover over the label with this text; "" for nothing.
std::string ToolTipOf(const std::string& labelText);
bool ButtonEnabled(const std::string& buttonText);
// The text of the button that has the keyboard focus; "" when none has.
std::string FocusedButton();
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};
Rect ButtonRect(const std::string& buttonText);
// The window's font, measured: the width of the 52 letters A-Z a-z in a row,
// and the height of a line.
struct FontMeasure {
    int letters = 0, height = 0;
};
FontMeasure MeasureFont();
// True while the busy cursor shows over the window.
bool CursorIsBusy();
// How far the window's progress bar has got, from 0 to 1.
double ProgressBarPart();

// Presses a button of the window by its text; its handler runs after the
// step, so it may open windows of its own.
void Click(const std::string& buttonText);
void PressEscape();
void PressShiftF10();
void PressF1();
void RightClick();
void CloseBox();
void Minimize();
void SetClientSize(int width, int height);
// Drops the files (full paths, byte for byte) on the window, as a file
// manager does.
void DropFiles(const std::vector<std::string>& paths);
// Drops a text/uri-list of these lines as they stand.
void DropUris(const std::vector<std::string>& uris);

// The file dialog.
std::vector<std::string> FileFilters();
// The folder the dialog shows.
std::string FileDialogFolder();
// The files the dialog's list shows in folder, with the filter of that index
// (-1: the one in use).
std::vector<std::string> ListedFiles(const std::string& folder, int filterIndex = 0);
// Types the name into the name box and presses Open.
void ChooseFile(const std::string& name);
// Types the name into the name box and presses Return there.
void TypeAndPressReturn(const std::string& name);
void CancelFileDialog();

// The message box.
// The text of the message box, its lines in a scrolling area too.
std::string MessageText();
// Only the text it shows above that area.
std::string MessageTextShown();
// True when no run of that text without a place to break a line (between
// spaces, after a "/") is wider than the box gives it.
bool MessageFitsItsBox();
// Selects the first such text in the scrolling area.
void SelectInMessageArea(const std::string& text);
// What Ctrl+C does in the message box.
void CopyFromMessage();
std::string ClipboardText();
// The title of the window the current one is shown over; "" for none.
std::string OwnerTitle();
// True when that window is a modeless dialog of the program.
bool OwnerIsModeless();
// True when the window lies within its screen's room, whole.
bool FitsTheScreen();
bool MessageIconIsWarning();

// The popup menu: item texts, "" for a separator.
std::vector<std::string> MenuItems();
void ChooseMenuItem(const std::string& text);

// Pictures, and what the window paints itself, without its controls.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture GrabPaint();
// A picture of the window as it shows, controls and all.
bool SavePng(const std::string& path);
// The 32-pixel image of an icon.
Picture IconPicture(HICON icon);
// Where in picture the image shows, whole or cut by the picture's edges (at
// least half of its opaque pixels inside): true and its top left corner, which
// may lie outside, when it shows at exactly one place.
bool Find(const Picture& picture, const Picture& image, int* x, int* y);

// The documents the program asked the desktop to open, full paths byte for
// byte, oldest first; the desktop is not asked meanwhile, unless a test asks
// for the desktop's own opener (xdg-open, as PATH finds it) until it says no
// more.
std::vector<std::string> OpenedDocuments();
void UseTheDesktopsOpener(bool use);

}  // namespace afxtest
