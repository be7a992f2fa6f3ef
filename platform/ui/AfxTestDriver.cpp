// SPDX-License-Identifier: MIT

#include "AfxTestDriver.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <deque>

#include "UiPrivate.h"

namespace afxtest {

namespace {

// Plays queued steps against the live Qt windows from a 10 ms timer, so they go on while a
// dialog's own event loop runs. Then and ThenWhen append steps. Poll takes the front one once a
// window of its kind is up and ready agrees, and sets current to that window while the step's code
// runs. The functions that read or drive a window go through Current(), so they belong inside a
// step. Fail keeps the first message, drops the queue and has Unwind close windows, so that the
// code blocked in them returns.
struct Step {
    Window window;
    std::function<bool()> ready;
    std::function<void()> action;
};

std::deque<Step> steps;
QTimer* poller = nullptr;
// Belongs to the front step alone: restarted after each action, and when a step joins an empty
// queue.
QDeadlineTimer deadline;
bool failed = false;
std::string failure;
// Set by Poll around ready and action, and null otherwise; code deferred past the step must
// capture its widget instead of asking Current().
QWidget* current = nullptr;

// Stands in for the desktop: takes the documents the program opens.
class DesktopStandIn : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> opened;

public slots:
    void Open(const QUrl& url) {
        // Goes through the percent-encoded form because decoding straight to a QString would lose
        // bytes that are not valid UTF-8: %FF comes back here as the single byte 0xFF.
        QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
        opened.push_back(QByteArray::fromPercentEncoding(path).toStdString());
    }
};
DesktopStandIn* desktop = nullptr;

// Dialogs and menus that have closed and not yet gone: the loop that ran them
// may still be handling events, timers included, before the code that opened
// them takes over again. A step waits until they have gone.
class Closing : public QObject {
public:
    // Forgets widgets that were destroyed (their QPointer is null) or are visible again; what
    // remains is hidden but still exists. A dialog hidden and then kept alive therefore holds back
    // every step until the deadline.
    bool Any() {
        closing_.erase(
            std::remove_if(closing_.begin(), closing_.end(),
                           [](const QPointer<QWidget>& w) { return !w || w->isVisible(); }),
            closing_.end());
        return !closing_.empty();
    }

protected:
    // Installed on the application object, so it sees the events of all widgets without each
    // dialog having to register.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Hide && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->isWindow() &&
                (qobject_cast<QDialog*>(widget) || qobject_cast<QMenu*>(widget))) {
                closing_.push_back(widget);
            }
        }
        // False lets the event go on to its receiver; the filter merely watches.
        return false;
    }

private:
    std::vector<QPointer<QWidget>> closing_;
};
Closing* closing = nullptr;

const char* NameOf(Window w) {
    switch (w) {
        case Window::Dialog:
            return "a dialog";
        case Window::ModelessDialog:
            return "a modeless dialog";
        case Window::FileDialog:
            return "the file dialog";
        case Window::MessageBox:
            return "a message box";
        case Window::Menu:
            return "a popup menu";
    }
    return "a window";
}

bool IsProgramDialog(const QWidget* w) {
    return w && w->objectName() == QLatin1String("AfxDialog");
}

// The program's window of its own, which is modal to nothing.
QWidget* AppWindow() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (IsProgramDialog(top) && top->isVisible() && top->windowType() == Qt::Window) return top;
    }
    return nullptr;
}

// An open popup hides everything else from the steps: until it closes, only Menu steps find a
// window. Otherwise the topmost modal window decides, so a message box over a dialog makes Dialog
// steps wait until it has been answered.
QWidget* Active(Window w) {
    if (w == Window::Menu) return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (QApplication::activePopupWidget()) return nullptr;
    // Looked up before the modal window is considered, so such a step can run even while a modal
    // dialog is up.
    if (w == Window::ModelessDialog) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (IsProgramDialog(top) && top->isVisible() && !top->isModal() &&
                top->windowType() != Qt::Window) {
                return top;
            }
        }
        return nullptr;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // With nothing modal, a Dialog step falls back on the program's main window.
    if (!modal) return w == Window::Dialog ? AppWindow() : nullptr;
    switch (w) {
        case Window::Dialog:
            return IsProgramDialog(modal) ? modal : nullptr;
        case Window::FileDialog:
            return qobject_cast<QFileDialog*>(modal);
        case Window::MessageBox:
            return qobject_cast<QMessageBox*>(modal);
        case Window::ModelessDialog:
        case Window::Menu:
            return nullptr;
    }
    return nullptr;
}

// After a failure: close popups and modal windows until none is left, or
// until steps are queued again, by the next test.
void Unwind() {
    if (!steps.empty()) return;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        QTimer::singleShot(10, Unwind);
    } else if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        modal->done(QDialog::Rejected);
        QTimer::singleShot(10, Unwind);
    } else if (auto* window = qobject_cast<QDialog*>(AppWindow())) {
        window->done(QDialog::Rejected);
        QTimer::singleShot(10, Unwind);
    }
}

void Fail(const std::string& message) {
    // Closing the windows can cause further failures; the first message is kept, as it names the
    // cause.
    if (!failed) failure = message;
    failed = true;
    steps.clear();
    if (poller) poller->stop();
    // Deferred because the failing step is usually still running and may go on using its window
    // after this returns.
    QTimer::singleShot(0, Unwind);
}

void Poll() {
    if (steps.empty()) {
        poller->stop();
        return;
    }
    // Looked up anew at each poll, as windows come and go between them.
    QWidget* window = closing->Any() ? nullptr : Active(steps.front().window);
    if (window && steps.front().ready) {
        current = window;
        if (!steps.front().ready()) window = nullptr;
        current = nullptr;
    }
    // No window yet, or ready said no: the step stays at the front for the next poll, unless its
    // time is up.
    if (!window) {
        if (deadline.hasExpired()) {
            Fail(std::string("timed out waiting for ") + NameOf(steps.front().window));
        }
        return;
    }
    // Moved out and popped before it runs: the action may call Fail, which clears the queue and
    // would otherwise destroy the function being executed. It may also queue further steps.
    Step step = std::move(steps.front());
    steps.pop_front();
    current = window;
    step.action();
    current = nullptr;
    // Counted from the end of the action, so a slow action takes no time from the next step.
    deadline = QDeadlineTimer(10000);
}

QWidget* Current() {
    return current;
}

std::string Plain(const QString& text) {
    return text.toStdString();
}

// The windows that are to close of themselves, and by when.
std::vector<QPointer<QWidget>> toClose;
QDeadlineTimer closeDeadline;
QTimer* closeWatch = nullptr;

// A window counts as closed once it is hidden or destroyed. The timer stops as soon as none is
// left, or after the failure has been reported.
void WatchClosing() {
    toClose.erase(std::remove_if(toClose.begin(), toClose.end(),
                                 [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); }),
                  toClose.end());
    if (toClose.empty()) {
        closeWatch->stop();
        return;
    }
    if (!closeDeadline.hasExpired()) return;
    std::string windows;
    for (const QPointer<QWidget>& w : toClose) {
        // A window without a title is reported by its class name, so that the message still tells
        // which one it was.
        QString name = w->windowTitle().isEmpty()
                           ? QString::fromLatin1(w->metaObject()->className())
                           : w->windowTitle();
        windows += (windows.empty() ? "'" : ", '") + Plain(name) + "'";
    }
    toClose.clear();
    closeWatch->stop();
    Fail("still up: " + windows);
}

template <typename Widget>
Widget* FindControl(const std::string& text, const char* what) {
    for (Widget* w : Current()->findChildren<Widget*>()) {
        if (Plain(w->text()) == text) return w;
    }
    Fail(std::string("no ") + what + " '" + text + "' in '" + Plain(Current()->windowTitle()) +
         "'");
    return nullptr;
}

void PostKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    // Posted, not sent: the key is handled after the step has returned, so a window it opens does
    // not run inside the step. The event queue takes ownership of the events.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

void PostKey(int key, Qt::KeyboardModifiers modifiers) {
    PostKey(Current()->focusWidget() ? Current()->focusWidget() : Current(), key, modifiers);
}

QFileDialog* FileDialogNow() {
    // Unchecked cast: it holds only in a FileDialog step, where Active has already verified the
    // type.
    return static_cast<QFileDialog*>(Current());
}

// The name box of the file dialog, with the focus as when a user types in it:
// the dialog takes a name box without the focus to show the name picked in
// its list, and puts that name there when the list picks one.
QLineEdit* NameBox() {
    // The object name Qt gives the box in its own file dialog; a native dialog has no such child.
    auto* name = Current()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        Fail("the file dialog has no name box");
        return nullptr;
    }
    QApplication::setActiveWindow(Current());
    name->setFocus();
    return name;
}

Picture FromImage(const QImage& source) {
    // GrabPaint and IconPicture both come through here, so Find compares pixels in one format,
    // with colours not multiplied by alpha.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Picture p;
    p.width = image.width();
    p.height = image.height();
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            p.pixels[static_cast<size_t>(y) * p.width + x] = image.pixel(x, y);
    }
    return p;
}

}  // namespace

void StartToolkit() {
    if (QApplication::instance()) return;
    // The environment must be set before the QApplication is made, since it picks its platform
    // then. Values the caller has set are kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QString dir =
            QDir::tempPath() + QStringLiteral("/afxtest-runtime-") + QString::number(getuid());
        QDir().mkpath(dir);
        // Mode 0700, which the XDG rules ask of a runtime directory; the user id in the name keeps
        // users of one machine apart.
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "afxtest";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    desktop = new DesktopStandIn;
    closing = new Closing;
    QApplication::instance()->installEventFilter(closing);
    // Comes last: it calls StartToolkit again, which returns at once now that the application
    // exists.
    UseTheDesktopsOpener(false);
}

void UseTheDesktopsOpener(bool use) {
    StartToolkit();
    if (use) {
        AfxShellOpenStandIn() = nullptr;
    } else {
        AfxShellOpenStandIn() = [](const QUrl& url) { desktop->Open(url); };
    }
}

void Then(Window window, std::function<void()> action) {
    // A null ready makes Poll skip the question and run the action as soon as the window is up.
    ThenWhen(window, nullptr, std::move(action));
}

void ThenWhen(Window window, std::function<bool()> ready, std::function<void()> action) {
    StartToolkit();
    // A first step waits its own time: the poller may still run from a test
    // that ended on its last step, its deadline long past.
    if (steps.empty()) deadline = QDeadlineTimer(10000);
    steps.push_back({window, std::move(ready), std::move(action)});
    // Made at the first step and then reused. Poll stops it when it finds the queue empty, and the
    // next step starts it again.
    if (!poller) {
        poller = new QTimer;
        QObject::connect(poller, &QTimer::timeout, Poll);
    }
    if (!poller->isActive()) poller->start(10);
}

// Reading resets the state, so each test sees its own failure. Without a failure the message is
// set to an empty string.
bool Failed(std::string* message) {
    bool was = failed;
    if (message) *message = failure;
    failed = false;
    failure.clear();
    return was;
}

// Takes the windows visible now; one opened later is not watched. A second call replaces both the
// list and the time limit. It does not use the current window, so it can be called outside a step.
void ExpectAllClosedWithin(int ms) {
    toClose.clear();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) toClose.push_back(top);
    }
    closeDeadline = QDeadlineTimer(ms);
    if (!closeWatch) {
        closeWatch = new QTimer;
        QObject::connect(closeWatch, &QTimer::timeout, WatchClosing);
    }
    closeWatch->start(10);
}

std::string Title() {
    return Plain(Current()->windowTitle());
}
int ClientWidth() {
    return Current()->width();
}
int ClientHeight() {
    return Current()->height();
}

std::vector<std::string> ButtonTexts() {
    std::vector<std::string> texts;
    // Searches the whole tree of children without asking whether a button is visible, so hidden
    // ones are listed too.
    for (QPushButton* b : Current()->findChildren<QPushButton*>())
        texts.push_back(Plain(b->text()));
    return texts;
}

std::vector<std::string> LabelTexts() {
    std::vector<std::string> texts;
    for (QLabel* l : Current()->findChildren<QLabel*>()) {
        if (!l->text().isEmpty()) texts.push_back(Plain(l->text()));
    }
    return texts;
}

std::string ToolTipOf(const std::string& labelText) {
    QLabel* label = FindControl<QLabel>(labelText, "label");
    if (!label) return std::string();
    // The text it shows, without its markup and its places to break.
    return Plain(
        QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText().remove(QChar(0x200B)));
}

std::string FocusedButton() {
    // The window's own, which holds also while the window is not the active one.
    QPushButton* button = qobject_cast<QPushButton*>(Current()->focusWidget());
    return button ? Plain(button->text()) : std::string();
}

bool ButtonEnabled(const std::string& buttonText) {
    QPushButton* button = FindControl<QPushButton>(buttonText, "button");
    return button && button->isEnabled();
}

Rect ButtonRect(const std::string& buttonText) {
    QPushButton* button = FindControl<QPushButton>(buttonText, "button");
    if (!button) return {};
    // Relative to the button's parent widget, not to the screen.
    QRect g = button->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

FontMeasure MeasureFont() {
    QFontMetrics metrics(Current()->font());
    return {metrics.horizontalAdvance(
                QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
            metrics.height()};
}

bool CursorIsBusy() {
    // Asks for the window's own cursor; an override cursor set on the whole application does not
    // show here.
    return Current()->cursor().shape() == Qt::BusyCursor;
}

double ProgressBarPart() {
    auto* bar = Current()->findChild<QProgressBar*>();
    if (!bar) {
        Fail("no progress bar in '" + Plain(Current()->windowTitle()) + "'");
        return 0;
    }
    int range = bar->maximum() - bar->minimum();
    // With a range of 0 to 200 and a value of 50 this gives 0.25. A bar whose minimum equals its
    // maximum, as Qt's busy indicator has it, gives 0 instead of a division by zero.
    return range > 0 ? static_cast<double>(bar->value() - bar->minimum()) / range : 0;
}

void Click(const std::string& buttonText) {
    if (QPushButton* button = FindControl<QPushButton>(buttonText, "button")) {
        // Queued, so the handler runs after the step. Called directly, a handler that opens a
        // modal dialog would not return until that dialog closed, and Poll would be stuck in this
        // step with the next ones waiting behind it.
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }
}

void PressEscape() {
    PostKey(Qt::Key_Escape, Qt::NoModifier);
}
void PressShiftF10() {
    PostKey(Qt::Key_F10, Qt::ShiftModifier);
}
void PressF1() {
    PostKey(Qt::Key_F1, Qt::NoModifier);
}

void RightClick() {
    QWidget* w = Current();
    QPoint at(w->width() - 2, w->height() - 2);
    // Goes to the window itself, whatever control may lie under the point.
    QCoreApplication::postEvent(
        w, new QContextMenuEvent(QContextMenuEvent::Mouse, at, w->mapToGlobal(at)));
}

void CloseBox() {
    QWidget* w = Current();
    // Closing may run handlers that open a question, so it waits until the step is over. With the
    // window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, w, [w] { w->close(); });
}

void Minimize() {
    Current()->showMinimized();
}

void SetClientSize(int width, int height) {
    // Fixes the minimum and maximum size as well, so the window cannot be resized by dragging
    // afterwards.
    Current()->setFixedSize(width, height);
}

void DropFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        uris.push_back("file://" +
                       QByteArray::fromStdString(path).toPercentEncoding("/").toStdString());
    }
    DropUris(uris);
}

namespace {

// A list of addresses as a drop from another program brings it: its bytes as
// that program wrote them (the toolkit's own data would rewrite each address).
class DroppedUriList : public QMimeData {
public:
    explicit DroppedUriList(QByteArray list) : list_(std::move(list)) {}
    bool hasFormat(const QString& format) const override { return format == kFormat; }
    QStringList formats() const override { return {kFormat}; }

protected:
    // The toolkit's convenience calls, such as urls(), are answered from here too, so this,
    // hasFormat and formats must agree on the one format.
    QVariant retrieveData(const QString& format, QMetaType) const override {
        return format == kFormat ? QVariant(list_) : QVariant();
    }

private:
    static inline const QString kFormat = QStringLiteral("text/uri-list");
    QByteArray list_;
};

}  // namespace

void DropUris(const std::vector<std::string>& uris) {
    QWidget* w = Current();
    if (!w->acceptDrops()) {
        Fail("'" + Plain(w->windowTitle()) + "' takes no drops");
        return;
    }
    QByteArray list;
    // Every line ends in CR LF, the last one included, as text/uri-list has it.
    for (const std::string& uri : uris) list += QByteArray::fromStdString(uri) + "\r\n";
    // The toolkit deletes the data with the drag; here the drop keeps it.
    auto* data = new DroppedUriList(list);
    // Owned by the window, so the data also goes away when the drop is refused below, or when the
    // window is destroyed before the queued drop runs.
    data->setParent(w);
    QPoint at(w->width() / 2, w->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();  // as the toolkit hands it over: taken only when the window takes it
    // Sent at once because the answer is needed on the next line; the drop itself is queued, as
    // its handler may open windows. No move event comes between the two.
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) {
        Fail("'" + Plain(w->windowTitle()) + "' refused the drop");
        return;
    }
    QTimer::singleShot(0, w, [w, data, at] {
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &drop);
        data->deleteLater();
    });
}

std::vector<std::string> FileFilters() {
    std::vector<std::string> out;
    for (const QString& f : FileDialogNow()->nameFilters()) out.push_back(Plain(f));
    return out;
}

std::string FileDialogFolder() {
    return Plain(FileDialogNow()->directory().absolutePath());
}

std::vector<std::string> ListedFiles(const std::string& folder, int filterIndex) {
    QFileDialog* dialog = FileDialogNow();
    if (filterIndex >= 0) dialog->selectNameFilter(dialog->nameFilters().value(filterIndex));
    dialog->setDirectory(QString::fromStdString(folder));
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    std::vector<std::string> names;
    if (!view || !view->model()) {
        Fail("the file dialog has no list");
        return names;
    }
    // The list fills in and is filtered as the folder is read: wait until it
    // has stood still for a while.
    QAbstractItemModel* model = view->model();
    QDeadlineTimer wait(3000);
    // Starts again at every change in the number of rows; see the loop below.
    QDeadlineTimer still(200);
    int rows = -1;
    // Ends once there are rows and their number has not changed for 200 ms, or after 3 seconds at
    // the latest. An empty list never meets the first condition, so it costs the full 3 seconds.
    while (!wait.hasExpired() && !(rows > 0 && still.hasExpired())) {
        // The folder is read through events, so they have to be handled here, inside the step, for
        // the list to fill.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        int now = model->rowCount(view->rootIndex());
        if (now != rows) {
            rows = now;
            still = QDeadlineTimer(200);
        }
    }
    // No row is left out, so folders that the dialog lists come back along with the files.
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        names.push_back(Plain(model->index(r, 0, view->rootIndex()).data().toString()));
    }
    return names;
}

void ChooseFile(const std::string& name) {
    QLineEdit* box = NameBox();
    if (!box) return;
    box->setText(QString::fromStdString(name));
    // accept is protected in QFileDialog; calling it by name through the meta-object reaches it.
    // Queued, as it may bring up a message box or end the dialog.
    QMetaObject::invokeMethod(FileDialogNow(), "accept", Qt::QueuedConnection);
}

void TypeAndPressReturn(const std::string& name) {
    QLineEdit* box = NameBox();
    if (!box) return;
    box->setText(QString::fromStdString(name));
    // As from the keyboard: to the completion list when it has popped up.
    QTimer::singleShot(0, box, [box] {
        QWidget* popup = QApplication::activePopupWidget();
        PostKey(popup ? popup : box, Qt::Key_Return, Qt::NoModifier);
    });
}

void CancelFileDialog() {
    QMetaObject::invokeMethod(FileDialogNow(), "reject", Qt::QueuedConnection);
}

std::string MessageText() {
    QMessageBox* box = static_cast<QMessageBox*>(Current());
    std::string text = Plain(box->text());
    if (!box->detailedText().isEmpty()) text += "\n" + Plain(box->detailedText());
    return text;
}

std::string MessageTextShown() {
    return Plain(static_cast<QMessageBox*>(Current())->text());
}

bool MessageFitsItsBox() {
    // The object name Qt gives the label that holds the main text of a message box.
    auto* label = Current()->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return false;
    const QString text = label->text();
    qsizetype start = 0;
    // Goes one past the end so that the last run is measured too. Runs end at white space or "/",
    // which is not measured itself: "see /usr/lib" is checked as "see", an empty run, "usr" and
    // "lib".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace() && text[i] != QLatin1Char('/')) continue;
        if (label->fontMetrics().horizontalAdvance(text.mid(start, i - start)) > label->width())
            return false;
        start = i + 1;
    }
    return true;
}

void SelectInMessageArea(const std::string& text) {
    auto* area = Current()->findChild<QTextEdit*>();
    // The search starts at the area's text cursor and leaves the match selected, so a second call
    // goes on from the first match.
    if (!area || !area->find(QString::fromStdString(text))) Fail("no '" + text + "' to select");
}

void CopyFromMessage() {
    for (QShortcut* shortcut : Current()->findChildren<QShortcut*>()) {
        // Fires the shortcut's signal directly instead of posting keys, so its handlers have run
        // when this returns and ClipboardText can follow in the same step. Without such a shortcut
        // nothing happens, and the step does not fail.
        if (shortcut->key() == QKeySequence(QKeySequence::Copy))
            QMetaObject::invokeMethod(shortcut, "activated");
    }
}

std::string ClipboardText() {
    return Plain(QGuiApplication::clipboard()->text());
}

bool FitsTheScreen() {
    QWidget* window = Current();
    QScreen* screen = window->screen();
    // Measured with the window's frame, against the screen without its panels and docks.
    return screen && screen->availableGeometry().contains(window->frameGeometry());
}

std::string OwnerTitle() {
    QWidget* owner = Current()->parentWidget();
    // The parent may be a control inside the owner, hence the step up to its window.
    return owner ? Plain(owner->window()->windowTitle()) : std::string();
}

bool OwnerIsModeless() {
    QWidget* owner = Current()->parentWidget();
    return owner && owner->window() == Active(Window::ModelessDialog);
}

bool MessageIconIsWarning() {
    return static_cast<QMessageBox*>(Current())->icon() == QMessageBox::Warning;
}

std::vector<std::string> MenuItems() {
    std::vector<std::string> items;
    for (QAction* a : static_cast<QMenu*>(Current())->actions()) {
        items.push_back(a->isSeparator() ? std::string() : Plain(a->text()));
    }
    return items;
}

void ChooseMenuItem(const std::string& text) {
    auto* menu = static_cast<QMenu*>(Current());
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && Plain(a->text()) == text) {
            // Return triggers the highlighted item, so the item is made active first. The key is
            // posted so that the menu closes and the command runs after the step.
            menu->setActiveAction(a);
            QCoreApplication::postEvent(
                menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            return;
        }
    }
    Fail("no menu item '" + text + "'");
}

Picture GrabPaint() {
    QWidget* w = Current();
    QImage image(w->size(), QImage::Format_ARGB32);
    // Pixels the window does not paint stay fully transparent instead of holding whatever was in
    // memory.
    image.fill(Qt::transparent);
    // Leaving out the DrawChildren flag is what keeps the controls out of the picture.
    w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return FromImage(image);
}

bool SavePng(const std::string& path) {
    return Current()->grab().save(QString::fromStdString(path), "PNG");
}

Picture IconPicture(HICON icon) {
    return icon ? FromImage(icon->large.toImage()) : Picture();
}

bool Find(const Picture& picture, const Picture& image, int* x, int* y) {
    int opaque = 0;
    // Only fully opaque pixels are counted and compared; partly transparent ones blend with the
    // background, so their colour in the picture cannot be foretold.
    for (uint32_t p : image.pixels) opaque += (p >> 24) == 0xFF;
    int found = 0;
    // Starts with just the image's last row inside the picture, for a 32-pixel image at -31, and
    // ends with just its first row inside; the columns work the same way.
    for (int oy = 1 - image.height; oy < picture.height; ++oy) {
        for (int ox = 1 - image.width; ox < picture.width; ++ox) {
            int inside = 0;
            bool same = true;
            for (int iy = 0; iy < image.height && same; ++iy) {
                int py = oy + iy;
                if (py < 0 || py >= picture.height) continue;
                for (int ix = 0; ix < image.width; ++ix) {
                    int px = ox + ix;
                    uint32_t want = image.At(ix, iy);
                    if (px < 0 || px >= picture.width || (want >> 24) != 0xFF) continue;
                    ++inside;
                    if (picture.At(px, py) != want) {
                        // Leaves this row, and through the outer loop's condition the remaining
                        // rows as well, which keeps the trial of every place affordable.
                        same = false;
                        break;
                    }
                }
            }
            // Without this bound, a few matching pixels at an edge would count as a find. Of 500
            // opaque pixels at least 250 must lie inside; of 5, at least 3.
            if (same && inside * 2 >= opaque) {
                ++found;
                *x = ox;
                *y = oy;
            }
        }
    }
    // Several matches count as not found; x and y then hold the last of them, so they mean
    // something only when this is true.
    return found == 1;
}

std::vector<std::string> OpenedDocuments() {
    // The list grows as long as the program runs and is not cleared between tests, so a test
    // should compare with what was there before.
    return desktop ? desktop->opened : std::vector<std::string>();
}

}  // namespace afxtest

#include "AfxTestDriver.moc"
