// SPDX-License-Identifier: MIT
// Dialogs made from the program's dialog templates, modal or modeless.
#pragma once

#include <memory>
#include <vector>

#include "AfxTypes.h"
#include "Rect.h"
#include "Wnd.h"

class QDialog;
class QWidget;

class CDialog : public CWnd {
public:
    // The dialog of template templateId, owned by parent (or, with none, by the
    // application's main window), which must outlive it. A template with
    // WS_EX_APPWINDOW makes an ordinary top-level window of its own instead,
    // owned by none.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Shows the dialog and waits until it ends; returns the id that ended it
    // (IDOK, IDCANCEL, or what EndDialog was given), or -1 when the template is
    // missing. Escape and the close box end it with IDCANCEL.
    virtual int DoModal();
    // Shows the dialog without waiting; it stays up until DestroyWindow, which
    // must not be called from one of its own handlers, or until the window that
    // owns it goes. False when it is up already or the template is missing.
    BOOL Create();
    BOOL DestroyWindow();
    // Called once the controls exist, before the dialog shows. True lets the
    // first control take the focus.
    virtual BOOL OnInitDialog();
    // Ends a modal dialog; DoModal returns result.
    void EndDialog(int result);
    // Converts a rectangle in dialog units to pixels, for this dialog's font.
    void MapDialogRect(CRect* rect) const;
    // The control of that id while the dialog is up; null otherwise.
    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const char* text);

protected:
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Control {
        int id;
        std::unique_ptr<CWnd> window;
    };
    // Makes the window and its controls from the template; false without one.
    bool Build();
    void Destroy();

    UINT templateId_;
    CWnd* parent_;
    std::unique_ptr<QDialog> dialog_;
    std::vector<Control> controls_;
    QWidget* firstTabStop_ = nullptr;
    bool ended_ = false;  // EndDialog came before the dialog showed
    int result_ = IDCANCEL;
};
