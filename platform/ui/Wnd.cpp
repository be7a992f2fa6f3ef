#include "Wnd.h"

#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <iterator>

#include "PaintDC.h"
#include "UiPrivate.h"
#include "WinApp.h"

bool CCmdTarget::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->handler; ++e) {
            if (e->message != message) continue;
            if (message == WM_COMMAND && (e->id != LOWORD(wParam) || HIWORD(wParam) != BN_CLICKED)) continue;
            *result = e->handler(this, wParam, lParam);
            return true;
        }
    }
    return false;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text) {
    if (!(flags & MF_SEPARATOR) && !text) {
        return FALSE;
    }
    items_.push_back({flags & MF_SEPARATOR, id, text ? text : ""});
    return TRUE;
}

CWnd::~CWnd() = default;

void CWnd::Attach(QWidget* widget) { widget_ = widget; }

void CWnd::Detach() {
    widget_ = nullptr;
    painter_ = nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (Dispatch(message, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETICON: {  // the big icon is the 32-pixel image, the small one the 16
            auto* icon = reinterpret_cast<HICON>(lParam);
            if (!widget_ || !icon) return 0;
            QIcon windowIcon = widget_->windowIcon();
            QIcon merged;
            for (const QSize& size : windowIcon.availableSizes()) merged.addPixmap(windowIcon.pixmap(size));
            merged.addPixmap(wParam == ICON_BIG ? icon->large : icon->small);
            widget_->setWindowIcon(merged);
            return 0;
        }
        case WM_ICONERASEBKGND: {  // wParam is the paint device
            CRect rect;
            GetClientRect(&rect);
            if (auto* dc = reinterpret_cast<CDC*>(wParam)) dc->FillBackground(rect);
            return 1;
        }
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(WM_CLOSE);
            return 0;
        case WM_COMMAND: {  // commands no window takes go to the application
            LRESULT result = 0;
            if (CWinApp* app = AfxGetApp()) app->Dispatch(message, wParam, lParam, &result);
            return result;
        }
        default:
            return 0;
    }
}

void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }

void CWnd::OnSysCommand(UINT id, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, id, lParam); }

void CWnd::PaintFromToolkit(QPainter* painter) {
    painter_ = painter;
    lastPaintIcons_.clear();
    SendMessage(WM_PAINT);
    painter_ = nullptr;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & 0xF0) {
        case MB_ICONHAND: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
        case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    // By the button bits of the style: MB_OK, MB_OKCANCEL, ... MB_RETRYCANCEL.
    static const Choice kChoices[][3] = {
        {{QMessageBox::Ok, IDOK}},
        {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}},
        {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}},
    };
    UINT set = type & 0x0F;
    const Choice* choices = kChoices[set < std::size(kChoices) ? set : 0];
    int count = 0;
    QMessageBox::StandardButtons buttons;
    while (count < 3 && choices[count].id != 0) buttons |= choices[count++].button;
    QMessageBox box(icon, AfxToQt(caption ? caption : "Error"), AfxToQt(text), buttons, widget_);
    int answer = box.exec();
    for (int i = 0; i < count; ++i) {
        if (answer == choices[i].button) return choices[i].id;
    }
    // Escape or the close box: the box's cancel button, or its only one.
    for (int i = 0; i < count; ++i) {
        if (choices[i].id == IDCANCEL) return IDCANCEL;
    }
    return count == 1 ? choices[0].id : IDCANCEL;
}

CMenu* CWnd::GetSystemMenu(BOOL /*revert*/) { return hasSystemMenu_ ? &systemMenu_ : nullptr; }

void CWnd::ShowSystemMenu() {
    if (!widget_ || !hasSystemMenu_) return;
    QMenu menu(widget_);
    for (const CMenu::Item& item : systemMenu_.Items()) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
        } else {
            menu.addAction(AfxToQt(item.text.c_str()))->setData(item.id);
        }
    }
    QPoint at = widget_->rect().contains(widget_->mapFromGlobal(QCursor::pos()))
                    ? QCursor::pos()
                    : widget_->mapToGlobal(QPoint(0, 0));
    if (QAction* chosen = menu.exec(at)) {
        SendMessage(WM_SYSCOMMAND, chosen->data().toUInt(), 0);
    }
}

void CWnd::GetClientRect(CRect* rect) const {
    if (!rect) return;
    *rect = widget_ ? CRect(0, 0, widget_->width(), widget_->height()) : CRect();
}

BOOL CWnd::IsIconic() const { return widget_ && widget_->isMinimized(); }

void CWnd::SetWindowText(const char* text) {
    if (widget_) widget_->setWindowTitle(AfxToQt(text));
}

CString CWnd::GetWindowText() const {
    return widget_ ? CString(widget_->windowTitle().toStdString()) : CString();
}

QWidget* AfxOwnerWidget(CWnd* parent, const CWnd* self) {
    if (parent) return parent->GetSafeHwnd();
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd != self) return app->m_pMainWnd->GetSafeHwnd();
    return nullptr;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}
