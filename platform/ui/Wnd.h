// SPDX-License-Identifier: MIT
// Windows of the program: dialogs and their controls.
#pragma once

#include <mutex>

#include "AfxTypes.h"
#include "CmdTarget.h"
#include "Menu.h"
#include "Rect.h"

class QWidget;
class QPainter;
class QObject;

// A window of the program. The toolkit's widget exists while the window is up;
// every call but PostMessage belongs to the thread that runs the windows.
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Handles the message through the message maps, or else by default.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the window; it is handled as SendMessage would,
    // on the thread that runs the windows, once that thread gets to it. Any
    // thread may post. False when the window is not up; a message still queued
    // when the window goes is dropped.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Shows a warning box owned by this window and waits until it is
    // dismissed; type is MB_ICONWARNING | MB_OK. Returns IDOK.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    // The window's system menu, or null when the window has none. It holds
    // "Close"; items appended to it reach OnSysCommand with their ids. The
    // right mouse button or Shift+F10 shows it.
    CMenu* GetSystemMenu(BOOL revert);
    void ShowSystemMenu();
    void GetClientRect(CRect* rect) const;
    BOOL IsIconic() const;
    // Sets the window's big (32-pixel) or small (16-pixel) icon: WM_SETICON.
    HICON SetIcon(HICON icon, BOOL bigIcon) {
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        return icon;
    }
    // The caption of a window, the text of a control: WM_SETTEXT.
    void SetWindowText(const char* text) {
        SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    // Lets the user use the window (a control: press it) or not.
    void EnableWindow(BOOL enable);
    // Gives the window the keyboard focus.
    void SetFocus();
    // Starts, or restarts, timer id: every elapse milliseconds the window gets
    // WM_TIMER with the id, until KillTimer or until the window goes. Returns
    // the id, or 0 when the window is not up.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);
    // Shows the busy cursor over the window (the window still takes input)
    // until EndWaitCursor.
    void BeginWaitCursor();
    void EndWaitCursor();

    // The toolkit's widget; null while the window is not up.
    QWidget* GetSafeHwnd() const { return widget_; }
    // The painter of the paint under way, for CPaintDC; null outside a paint.
    QPainter* ActivePainter() const { return painter_; }

    // Called by the layer's widgets.
    void PaintFromToolkit(QPainter* painter);
    // Makes widget this window's, while it is up; then Detach.
    void Attach(QWidget* widget);
    void Detach();

protected:
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnSysCommand(UINT id, LPARAM lParam);

    bool hasSystemMenu_ = false;
    CMenu systemMenu_;

private:
    QWidget* widget_ = nullptr;
    QPainter* painter_ = nullptr;
    // Takes the posted messages and the timers while the window is up; guarded
    // by mailboxLock_, as other threads post through it.
    std::mutex mailboxLock_;
    QObject* mailbox_ = nullptr;
};

// The icon size the desktop uses, in pixels: SM_CXICON, SM_CYICON; 0 for any
// other metric.
int GetSystemMetrics(int index);
