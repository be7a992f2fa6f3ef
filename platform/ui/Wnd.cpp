// SPDX-License-Identifier: MIT

#include "Wnd.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>
#include <map>

#include "PaintDC.h"
#include "Shell.h"
#include "UiPrivate.h"
#include "WinApp.h"

namespace {

// text with each run between spaces and after each "/" (where a line may
// break) that is wider than width, as metrics measure it, cut in its middle to
// that width, with "…" for what is left out.
QString WithLongRunsCut(const QString& text, const QFontMetrics& metrics, int width) {
    QString shown;
    qsizetype start = 0;
    auto take = [&](qsizetype end) {
        // Cut between the characters a reader sees, a letter with its accents one.
        shown += metrics.elidedText(text.mid(start, end - start), Qt::ElideMiddle, width);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace() || text[i] == QLatin1Char('/')) {
            take(i);
            shown += text[i];
            start = i + 1;
        }
    }
    take(text.size());
    return shown;
}

// A message posted to a window.
class PostedMessage : public QEvent {
public:
    PostedMessage(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(Type()), message(message), wParam(wParam), lParam(lParam) {}
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Lives on the thread of the windows while its window is up: the toolkit
// queues posted messages and runs timers there, and drops both when it goes.
class Mailbox : public QObject {
public:
    explicit Mailbox(CWnd* window) : window_(window) {}

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) {
        KillTimer(id);
        int timer = startTimer(static_cast<int>(elapse));
        if (timer == 0) return 0;
        timers_[id] = timer;
        return id;
    }
    bool KillTimer(UINT_PTR id) {
        auto it = timers_.find(id);
        if (it == timers_.end()) return false;
        killTimer(it->second);
        timers_.erase(it);
        return true;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == PostedMessage::Type()) {
            auto* posted = static_cast<PostedMessage*>(event);
            window_->SendMessage(posted->message, posted->wParam, posted->lParam);
            return true;
        }
        return QObject::event(event);
    }
    void timerEvent(QTimerEvent* event) override {
        for (const auto& [id, timer] : timers_) {
            if (timer == event->timerId()) {
                window_->SendMessage(WM_TIMER, id);
                return;
            }
        }
    }

private:
    CWnd* window_;
    std::map<UINT_PTR, int> timers_;  // our id -> the toolkit's
};

}  // namespace

CWnd::~CWnd() {
    Detach();
}

void CWnd::Attach(QWidget* widget) {
    Detach();
    widget_ = widget;
    std::lock_guard<std::mutex> lock(mailboxLock_);
    mailbox_ = new Mailbox(this);
}

void CWnd::Detach() {
    widget_ = nullptr;
    painter_ = nullptr;
    std::lock_guard<std::mutex> lock(mailboxLock_);
    // Deleting it drops what is still queued for the window, and its timers.
    delete mailbox_;
    mailbox_ = nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (Dispatch(message, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mailboxLock_);
    if (!mailbox_) return FALSE;
    QCoreApplication::postEvent(mailbox_, new PostedMessage(message, wParam, lParam));
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETICON: {  // the big icon is the 32-pixel image, the small one the 16
            auto* icon = reinterpret_cast<HICON>(lParam);
            if (!widget_ || !icon) return 0;
            QIcon windowIcon = widget_->windowIcon();
            QIcon merged;
            for (const QSize& size : windowIcon.availableSizes()) {
                merged.addPixmap(windowIcon.pixmap(size));
            }
            merged.addPixmap(wParam == ICON_BIG ? icon->large : icon->small);
            widget_->setWindowIcon(merged);
            return 0;
        }
        case WM_SETTEXT:
            if (widget_) AfxSetWindowText(widget_, AfxToQt(reinterpret_cast<const char*>(lParam)));
            return TRUE;
        case WM_ICONERASEBKGND: {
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
        case WM_DROPFILES:  // nobody took the files
            DragFinish(reinterpret_cast<HDROP>(wParam));
            return 0;
        case PBM_SETRANGE32:
            if (auto* bar = qobject_cast<QProgressBar*>(widget_)) {
                bar->setRange(static_cast<int>(wParam), static_cast<int>(lParam));
            }
            return 0;
        case PBM_SETPOS:
            if (auto* bar = qobject_cast<QProgressBar*>(widget_)) {
                bar->setValue(static_cast<int>(wParam));
            }
            return 0;
        default:
            return 0;
    }
}

void CWnd::OnPaint() {
    DefWindowProc(WM_PAINT, 0, 0);
}

void CWnd::OnSysCommand(UINT id, LPARAM lParam) {
    DefWindowProc(WM_SYSCOMMAND, id, lParam);
}

void CWnd::PaintFromToolkit(QPainter* painter) {
    painter_ = painter;
    SendMessage(WM_PAINT);
    painter_ = nullptr;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
    // A text of more lines than a box can hold on every screen shows its first
    // line, and the rest in a scrolling area below it, shown at once. One with a
    // name too long for a line of the box shows it cut in its middle, and the
    // whole text in that area, where a line breaks anywhere.
    constexpr int kLinesShownWhole = 12;
    QMessageBox::Icon icon =
        (type & 0xF0) == MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::NoIcon;
    const QString whole = AfxToQt(text);
    QStringList lines = whole.split(QLatin1Char('\n'));
    const bool scrolls = lines.size() > kLinesShownWhole;
    const QString first = scrolls ? lines.first() : whole;
    QMessageBox box(icon, QString(), QString(), QMessageBox::Ok, widget_);
    box.setTextFormat(Qt::PlainText);  // a name may hold "<" and "&"
    // A box's text is at most half the screen wide, and never more than 500
    // pixels, as the toolkit lays it out; a little is kept to spare.
    int width = 500;
    if (QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() / 2);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QString shown =
        WithLongRunsCut(first, label ? label->fontMetrics() : box.fontMetrics(), width * 9 / 10);
    const bool cut = shown != first;
    box.setText(shown);
    // The box is made as wide as its title: a long one (a page's path) gives
    // way in its middle, so that the box stays within the screen.
    QString title = AfxToQt(caption ? caption : "Error");
    if (QScreen* screen = box.screen()) {
        title = box.fontMetrics().elidedText(title, Qt::ElideMiddle,
                                             screen->availableGeometry().width() / 2);
    }
    box.setWindowTitle(title);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);  // so it can be copied
    // Ctrl+C copies what is selected of the text, in the scrolling area or
    // above it, or else all of it.
    QShortcut copy(QKeySequence::Copy, &box);
    QObject::connect(&copy, &QShortcut::activated, &box, [&box, whole] {
        QString selected;
        if (auto* area = box.findChild<QTextEdit*>(); area && area->isVisible())
            selected = area->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                                 QLatin1Char('\n'));
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (selected.isEmpty() && label) selected = label->selectedText();
        QGuiApplication::clipboard()->setText(selected.isEmpty() ? whole : selected);
    });
    if (scrolls || cut) {
        box.setDetailedText(cut ? whole : lines.mid(1).join(QLatin1Char('\n')));
        for (QAbstractButton* button : box.buttons()) {
            if (box.buttonRole(button) == QMessageBox::ActionRole) button->click();
        }
        // Room for lines of a usual length, as far as the screen has it.
        if (QTextEdit* area = box.findChild<QTextEdit*>()) {
            int width = area->fontMetrics().averageCharWidth() * 80;
            if (QScreen* screen = box.screen())
                width = std::min(width, screen->availableGeometry().width() * 2 / 3);
            area->setMinimumWidth(width);
        }
    }
    box.exec();
    return IDOK;
}

CMenu* CWnd::GetSystemMenu(BOOL /*revert*/) {
    return hasSystemMenu_ ? &systemMenu_ : nullptr;
}

void CWnd::ShowSystemMenu() {
    if (!widget_ || !hasSystemMenu_) return;
    UINT command = 0;
    {
        // Gone before the command runs, as the command may open windows of its own.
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
        if (QAction* chosen = menu.exec(at)) command = chosen->data().toUInt();
    }
    if (command) SendMessage(WM_SYSCOMMAND, command, 0);
}

void CWnd::GetClientRect(CRect* rect) const {
    if (!rect) return;
    *rect = widget_ ? CRect(0, 0, widget_->width(), widget_->height()) : CRect();
}

BOOL CWnd::IsIconic() const {
    return widget_ && widget_->isMinimized();
}

void CWnd::EnableWindow(BOOL enable) {
    if (widget_) widget_->setEnabled(enable != FALSE);
}

void CWnd::SetFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse) {
    return mailbox_ ? static_cast<Mailbox*>(mailbox_)->SetTimer(id, elapse) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return mailbox_ && static_cast<Mailbox*>(mailbox_)->KillTimer(id);
}

void CWnd::BeginWaitCursor() {
    // The busy cursor rather than the wait cursor: the window keeps answering.
    if (widget_) widget_->setCursor(Qt::BusyCursor);
}

void CWnd::EndWaitCursor() {
    if (widget_) widget_->unsetCursor();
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
        default:
            return 0;
    }
}
