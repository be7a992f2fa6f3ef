// SPDX-License-Identifier: MIT

#include "Dialog.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTextBoundaryFinder>

#include "Resources.h"
#include "Shell.h"
#include "UiPrivate.h"

namespace {

const char kPathEllipsis[] = "afxPathEllipsis";

int MulDiv(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) /
                            denominator);
}

// The font a dialog template asks for; a face the machine lacks falls back to
// the desktop's sans-serif face at the same size.
QFont DialogFont(const AfxDialogTemplate& t) {
    QFont font(QString::fromLatin1(t.face), t.pointSize);
    if (QFontInfo(font).family().compare(QString::fromLatin1(t.face), Qt::CaseInsensitive) != 0) {
        font = QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), t.pointSize);
    }
    return font;
}

// The dialog base units of a font, in pixels: the average character width and
// the character height. The average is taken over the 52 letters and rounded,
// as the platform the templates were drawn for does.
struct BaseUnits {
    int x, y;
};
BaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

// A tooltip that shows text whole however long: rich text, which the toolkit
// wraps to the screen, its spaces kept as they stand, with a place to break
// after every kRunBetweenBreaks characters (as the reader sees them: a letter
// with its accents is one) of a run that has none of its own (a long file name).
QString WrappedToolTip(const QString& text) {
    constexpr int kRunBetweenBreaks = 40;
    QString html = QStringLiteral("<p style=\"white-space:pre-wrap\">");
    int run = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0, next; at < text.size(); at = next) {
        next = characters.toNextBoundary();
        if (next < 0) next = text.size();
        const QString character = text.mid(at, next - at);
        html += character.toHtmlEscaped();
        if (character.front().isSpace() || character == QLatin1String("/")) {
            run = 0;
        } else if (++run >= kRunBetweenBreaks) {
            html += QChar(0x200B);  // a zero-width space
            run = 0;
        }
    }
    return html + QStringLiteral("</p>");
}

// The local files of a drop, byte for byte: the list's own escapes are undone
// here, as the toolkit would turn a name that is not valid in the locale into
// another.
std::vector<std::string> LocalFiles(const QMimeData* mime) {
    std::vector<std::string> files;
    if (!mime) return files;
    for (QByteArray line : mime->data(QStringLiteral("text/uri-list")).split('\n')) {
        line = line.trimmed();
        // The scheme and the host are the same in any case.
        if (line.left(5).toLower() != "file:") continue;
        QByteArray path = line.mid(5);
        // "file:/path" names no host, as some programs write it; "file://host/path"
        // names one, which must be this machine.
        if (path.startsWith("//")) {
            const QByteArray rest = path.mid(2);
            const qsizetype slash = rest.indexOf('/');
            if (slash < 0) continue;
            const QByteArray host = rest.left(slash).toLower();
            if (!host.isEmpty() && host != "localhost" &&
                host != QSysInfo::machineHostName().toLower().toUtf8()) {
                continue;
            }
            path = rest.mid(slash);
        } else if (!path.startsWith('/')) {
            continue;
        }
        files.push_back(QByteArray::fromPercentEncoding(path).toStdString());
    }
    return files;
}

// The toolkit's window of a CDialog: it hands its events to the dialog as the
// messages the dialog's code expects.
class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
        : QDialog(parent, flags), owner_(owner) {}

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
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        auto* drop = new AfxDrop{LocalFiles(event->mimeData())};
        if (drop->files.empty()) {
            DragFinish(drop);
            return;
        }
        event->acceptProposedAction();
        owner_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop));
    }

private:
    CDialog* owner_;
};

}  // namespace

void AfxSetWindowText(QWidget* widget, const QString& text) {
    if (widget->isWindow()) {
        widget->setWindowTitle(text);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->property(kPathEllipsis).toBool()) {
            // Too long for its place: its middle gives way, and the whole text
            // shows on hover.
            QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width());
            label->setText(shown);
            label->setToolTip(shown == text ? QString() : WrappedToolTip(text));
        } else {
            label->setText(text);
        }
    }
}

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
    Destroy();
}

void CDialog::MapDialogRect(CRect* rect) const {
    const AfxDialogTemplate* t = AfxFindDialog(static_cast<int>(templateId_));
    if (!rect || !t) return;
    BaseUnits units = BaseUnitsOf(DialogFont(*t));
    rect->left = MulDiv(rect->left, units.x, 4);
    rect->right = MulDiv(rect->right, units.x, 4);
    rect->top = MulDiv(rect->top, units.y, 8);
    rect->bottom = MulDiv(rect->bottom, units.y, 8);
}

bool CDialog::Build() {
    const AfxDialogTemplate* t = AfxFindDialog(static_cast<int>(templateId_));
    if (!t) return false;
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    QWidget* owner = nullptr;
    if (t->exStyle & WS_EX_APPWINDOW) {
        // A window of its own: listed in task bars and window switchers, and
        // minimised on its own.
        flags |= Qt::Window | Qt::WindowMinimizeButtonHint;
    } else {
        flags |= Qt::Dialog;
        owner = AfxOwnerWidget(parent_, this);
    }
    if (t->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    dialog_ = std::make_unique<DialogWindow>(this, owner, flags);
    QDialog& window = *dialog_;
    // A dialog goes with the window that owns it, when that goes first: it is
    // then gone here too, and never deleted again. (Deleted from here, it is
    // no longer held when it says so.)
    QObject::connect(&window, &QObject::destroyed, [this] {
        if (!dialog_) return;
        dialog_.release();
        Destroy();
    });
    window.setObjectName(QStringLiteral("AfxDialog"));
    window.setWindowTitle(AfxToQt(t->caption));
    window.setFont(DialogFont(*t));
    window.setAcceptDrops((t->exStyle & WS_EX_ACCEPTFILES) != 0);
    CRect size(0, 0, t->cx, t->cy);
    MapDialogRect(&size);
    window.setFixedSize(size.Width(), size.Height());

    firstTabStop_ = nullptr;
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
                auto* label = new QLabel(&window);
                label->setTextFormat(Qt::PlainText);
                label->setProperty(kPathEllipsis, (c.style & SS_PATHELLIPSIS) != 0);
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
            case AfxControlKind::ProgressBar: {
                auto* bar = new QProgressBar(&window);
                bar->setRange(0, 100);
                bar->setTextVisible(false);
                control = bar;
                break;
            }
        }
        control->setObjectName(QString::number(c.id));
        control->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (c.kind == AfxControlKind::StaticText) AfxSetWindowText(control, AfxToQt(c.text));
        control->setEnabled((c.style & WS_DISABLED) == 0);
        if (c.style & WS_TABSTOP) {
            control->setFocusPolicy(Qt::StrongFocus);
            if (!firstTabStop_) firstTabStop_ = control;
        } else {
            control->setFocusPolicy(Qt::NoFocus);
        }
        auto controlWindow = std::make_unique<CWnd>();
        controlWindow->Attach(control);
        controls_.push_back({c.id, std::move(controlWindow)});
    }

    Attach(&window);
    hasSystemMenu_ = (t->style & WS_SYSMENU) != 0;
    systemMenu_ = CMenu();
    if (hasSystemMenu_) systemMenu_.AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    ended_ = false;
    result_ = IDCANCEL;
    return true;
}

void CDialog::Destroy() {
    controls_.clear();
    Detach();
    firstTabStop_ = nullptr;
    dialog_.reset();
}

int CDialog::DoModal() {
    if (dialog_ || !Build()) return -1;
    if (OnInitDialog() && firstTabStop_) firstTabStop_->setFocus();
    int result = result_;
    if (!ended_ && dialog_->windowType() == Qt::Window) {
        // A window of its own is modal to nothing: it runs until it ends.
        QEventLoop loop;
        QObject::connect(dialog_.get(), &QDialog::finished, &loop, &QEventLoop::quit);
        dialog_->show();
        loop.exec(QEventLoop::DialogExec);
        result = dialog_ ? dialog_->result() : result_;
    } else if (!ended_) {
        result = dialog_->exec();
        // Gone with its owner's window meanwhile, it ended as Cancel would.
        if (!dialog_) result = result_;
    }
    Destroy();
    return result;
}

BOOL CDialog::Create() {
    if (dialog_ || !Build()) return FALSE;
    if (OnInitDialog() && firstTabStop_) firstTabStop_->setFocus();
    dialog_->show();
    return TRUE;
}

BOOL CDialog::DestroyWindow() {
    if (!dialog_) return FALSE;
    Destroy();
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    if (dialog_) dialog_->done(result);
}

CWnd* CDialog::GetDlgItem(int id) const {
    for (const Control& c : controls_) {
        if (c.id == id) return c.window.get();
    }
    return nullptr;
}

void CDialog::SetDlgItemText(int id, const char* text) {
    if (CWnd* control = GetDlgItem(id)) control->SetWindowText(text);
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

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
