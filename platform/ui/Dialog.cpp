#include "Dialog.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "UiPrivate.h"

namespace {

int MulDiv(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

// The toolkit's window of a CDialog: it hands its events to the dialog as the
// messages the dialog's code expects.
class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
        setObjectName(QStringLiteral("AfxDialog"));
    }

    void reject() override { owner_->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_->PaintFromToolkit(&painter);
    }
    void closeEvent(QCloseEvent* event) override {
        // The close box is the system menu's Close: the dialog decides.
        event->ignore();
        owner_->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        owner_->ShowSystemMenu();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
            owner_->ShowSystemMenu();
        } else if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
            owner_->SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, BN_CLICKED));
        } else {
            QDialog::keyPressEvent(event);
        }
    }

private:
    CDialog* owner_;
};

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() = default;

void CDialog::MapDialogRect(CRect* rect) const {
    const AfxDialogTemplate* t = AfxFindDialog(static_cast<int>(templateId_));
    if (!rect || !t) return;
    AfxBaseUnits units = AfxBaseUnitsOf(AfxDialogFont(*t));
    rect->left = MulDiv(rect->left, units.x, 4);
    rect->right = MulDiv(rect->right, units.x, 4);
    rect->top = MulDiv(rect->top, units.y, 8);
    rect->bottom = MulDiv(rect->bottom, units.y, 8);
}

int CDialog::DoModal() {
    const AfxDialogTemplate* t = AfxFindDialog(static_cast<int>(templateId_));
    if (!t) return -1;
    DialogWindow window(this, AfxOwnerWidget(parent_, this));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    window.setWindowFlags(flags);
    window.setWindowTitle(AfxToQt(t->caption));
    QFont font = AfxDialogFont(*t);
    window.setFont(font);
    CRect size(0, 0, t->cx, t->cy);
    MapDialogRect(&size);
    window.setFixedSize(size.Width(), size.Height());

    QWidget* firstTabStop = nullptr;
    for (int i = 0; i < t->controlCount; ++i) {
        const AfxControlTemplate& c = t->controls[i];
        CRect r(c.x, c.y, c.x + c.cx, c.y + c.cy);
        MapDialogRect(&r);
        QWidget* control = nullptr;
        switch (c.kind) {
            case AfxControlKind::PushButton: {
                auto* button = new QPushButton(AfxToQt(c.text), &window);
                button->setDefault((c.style & 0xF) == BS_DEFPUSHBUTTON);
                UINT id = static_cast<UINT>(c.id);
                QObject::connect(button, &QPushButton::clicked, [this, id] {
                    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED));
                });
                control = button;
                break;
            }
            case AfxControlKind::StaticText: {
                auto* label = new QLabel(AfxToQt(c.text), &window);
                label->setTextFormat(Qt::PlainText);
                control = label;
                break;
            }
            case AfxControlKind::Icon: {  // an icon control takes the icon's own size
                auto* label = new QLabel(&window);
                if (HICON icon = AfxLoadIconResource(static_cast<UINT>(c.iconId))) {
                    label->setPixmap(icon->large);
                    r.right = r.left + icon->large.width();
                    r.bottom = r.top + icon->large.height();
                }
                control = label;
                break;
            }
        }
        control->setObjectName(QString::number(c.id));
        control->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (c.style & WS_TABSTOP) {
            control->setFocusPolicy(Qt::StrongFocus);
            if (!firstTabStop) firstTabStop = control;
        } else {
            control->setFocusPolicy(Qt::NoFocus);
        }
    }

    Attach(&window);
    dialog_ = &window;
    hasSystemMenu_ = (t->style & WS_SYSMENU) != 0;
    systemMenu_ = CMenu();
    if (hasSystemMenu_) systemMenu_.AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    ended_ = false;
    result_ = IDCANCEL;
    if (OnInitDialog() && firstTabStop) firstTabStop->setFocus();
    int result = result_;
    if (!ended_) result = window.exec();
    dialog_ = nullptr;
    Detach();
    return result;
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    if (dialog_) dialog_->done(result);
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
