// Modal dialogs made from the program's dialog templates.
#pragma once

#include "AfxTypes.h"
#include "Wnd.h"

class QDialog;

class CDialog : public CWnd {
public:
    // The dialog of template templateId, owned by parent (or, with none, by the
    // application's main window).
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Shows the dialog and waits until it ends; returns the id that ended it
    // (IDOK, IDCANCEL, or what EndDialog was given), or -1 when the template is
    // missing. Escape and the close box end it with IDCANCEL.
    virtual int DoModal();
    // Called once the controls exist, before the dialog shows. True lets the
    // first control take the focus.
    virtual BOOL OnInitDialog();
    // Ends the dialog; DoModal returns result.
    void EndDialog(int result);
    // Converts a rectangle in dialog units to pixels, for this dialog's font.
    void MapDialogRect(CRect* rect) const;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    UINT templateId_;
    CWnd* parent_;
    QDialog* dialog_ = nullptr;
    bool ended_ = false;  // EndDialog came before the dialog showed
    int result_ = IDCANCEL;
};
