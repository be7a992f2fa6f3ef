// Drives the program's real windows as a user would, for tests and tools: press
// buttons, answer the file dialog and message boxes, open the system menu, grab
// pictures. Steps wait for the window they act on, in the order given, while a
// dialog's DoModal runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace afxtest {

// Starts the toolkit when it is not running: offscreen when no platform is
// chosen, so no display is needed.
void StartToolkit();

enum class Window {
    Dialog,      // one of the program's dialogs
    FileDialog,  // the open-file dialog
    MessageBox,  // a message box
    Menu,        // a popup menu, such as the system menu
};

// Queues a step: once the earlier steps are done and a window of this kind is
// the active one, action runs. A step that waits longer than 10 seconds fails:
// every window is then closed, so the test can end and report it.
void Then(Window window, std::function<void()> action);
// True when a step timed out since the last call; the message says which.
bool TimedOut(std::string* message = nullptr);

// The active window of the kind the running step waits for.
std::string Title();
int ClientWidth();
int ClientHeight();
// The texts of the active window's buttons and labels, in their order.
std::vector<std::string> ButtonTexts();
std::vector<std::string> LabelTexts();
// Presses a button of the active window by its text; its handler runs after
// the step, so it may open windows of its own.
void Click(const std::string& buttonText);
void PressEscape();
void PressShiftF10();
void RightClick();
void CloseBox();
void Minimize();
void SetClientSize(int width, int height);

// The active file dialog.
std::vector<std::string> FileFilters();
std::string DefaultSuffix();
// The files the dialog's list shows in folder, after its filter.
std::vector<std::string> ListedFiles(const std::string& folder);
void ChooseFile(const std::string& path);
void CancelFileDialog();

// The active message box.
std::string MessageText();
bool MessageIconIsWarning();

// The active popup menu: item texts, "" for a separator.
std::vector<std::string> MenuItems();
void ChooseMenuItem(const std::string& text);

// A picture of the active window; without its controls, only what the window
// paints itself.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture Grab(bool withControls = true);
bool SavePng(const std::string& path);

}  // namespace afxtest
