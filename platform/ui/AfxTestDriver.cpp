#include "AfxTestDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <deque>

#include <unistd.h>

namespace afxtest {

namespace {

struct Step {
    Window window;
    std::function<void()> action;
};

std::deque<Step> steps;
QTimer* poller = nullptr;
QDeadlineTimer deadline;
bool timedOut = false;
std::string timeoutMessage;
QWidget* current = nullptr;

const char* NameOf(Window w) {
    switch (w) {
        case Window::Dialog: return "a dialog";
        case Window::FileDialog: return "the file dialog";
        case Window::MessageBox: return "a message box";
        case Window::Menu: return "a popup menu";
    }
    return "a window";
}

QWidget* Active(Window w) {
    if (w == Window::Menu) return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (QApplication::activePopupWidget()) return nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return nullptr;
    switch (w) {
        case Window::Dialog: return modal->objectName() == QLatin1String("AfxDialog") ? modal : nullptr;
        case Window::FileDialog: return qobject_cast<QFileDialog*>(modal);
        case Window::MessageBox: return qobject_cast<QMessageBox*>(modal);
        case Window::Menu: return nullptr;
    }
    return nullptr;
}

// After a time-out: close popups and modal windows until none is left.
void Unwind() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        QTimer::singleShot(10, Unwind);
    } else if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        modal->done(QDialog::Rejected);
        QTimer::singleShot(10, Unwind);
    }
}

void Poll() {
    if (steps.empty()) {
        poller->stop();
        return;
    }
    QWidget* window = Active(steps.front().window);
    if (!window) {
        if (deadline.hasExpired()) {
            timedOut = true;
            timeoutMessage = std::string("timed out waiting for ") + NameOf(steps.front().window);
            steps.clear();
            poller->stop();
            Unwind();
        }
        return;
    }
    Step step = std::move(steps.front());
    steps.pop_front();
    current = window;
    step.action();
    current = nullptr;
    deadline = QDeadlineTimer(10000);
}

QWidget* Current() { return current; }

std::string Plain(const QString& text) { return text.toStdString(); }

void PostKey(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = Current()->focusWidget() ? Current()->focusWidget() : Current();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

}  // namespace

void StartToolkit() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QString dir = QDir::tempPath() + QStringLiteral("/afxtest-runtime-") + QString::number(getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    static int argc = 1;
    static char name[] = "afxtest";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void Then(Window window, std::function<void()> action) {
    StartToolkit();
    steps.push_back({window, std::move(action)});
    if (!poller) {
        poller = new QTimer;
        QObject::connect(poller, &QTimer::timeout, Poll);
    }
    if (!poller->isActive()) {
        deadline = QDeadlineTimer(10000);
        poller->start(10);
    }
}

bool TimedOut(std::string* message) {
    bool was = timedOut;
    if (message) *message = timeoutMessage;
    timedOut = false;
    timeoutMessage.clear();
    return was;
}

std::string Title() { return Plain(Current()->windowTitle()); }
int ClientWidth() { return Current()->width(); }
int ClientHeight() { return Current()->height(); }

std::vector<std::string> ButtonTexts() {
    std::vector<std::string> texts;
    for (QPushButton* b : Current()->findChildren<QPushButton*>()) texts.push_back(Plain(b->text()));
    return texts;
}

std::vector<std::string> LabelTexts() {
    std::vector<std::string> texts;
    for (QLabel* l : Current()->findChildren<QLabel*>()) {
        if (!l->text().isEmpty()) texts.push_back(Plain(l->text()));
    }
    return texts;
}

void Click(const std::string& buttonText) {
    for (QPushButton* b : Current()->findChildren<QPushButton*>()) {
        if (Plain(b->text()) == buttonText) {
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            return;
        }
    }
}

void PressEscape() { PostKey(Qt::Key_Escape, Qt::NoModifier); }
void PressShiftF10() { PostKey(Qt::Key_F10, Qt::ShiftModifier); }

void RightClick() {
    QWidget* w = Current();
    QPoint at(w->width() - 2, w->height() - 2);
    QCoreApplication::postEvent(w, new QContextMenuEvent(QContextMenuEvent::Mouse, at, w->mapToGlobal(at)));
}

void CloseBox() {
    QWidget* w = Current();
    QTimer::singleShot(0, w, [w] { w->close(); });
}

void Minimize() { Current()->showMinimized(); }

void SetClientSize(int width, int height) { Current()->setFixedSize(width, height); }

std::vector<std::string> FileFilters() {
    std::vector<std::string> out;
    for (const QString& f : static_cast<QFileDialog*>(Current())->nameFilters()) out.push_back(Plain(f));
    return out;
}

std::string DefaultSuffix() { return Plain(static_cast<QFileDialog*>(Current())->defaultSuffix()); }

std::vector<std::string> ListedFiles(const std::string& folder) {
    auto* dialog = static_cast<QFileDialog*>(Current());
    dialog->setDirectory(QString::fromStdString(folder));
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    std::vector<std::string> names;
    if (!view || !view->model()) return names;
    // The list fills in as the folder is read; wait for it a little.
    QDeadlineTimer wait(3000);
    QAbstractItemModel* model = view->model();
    while (model->rowCount(view->rootIndex()) == 0 && !wait.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        names.push_back(Plain(model->index(r, 0, view->rootIndex()).data().toString()));
    }
    return names;
}

void ChooseFile(const std::string& path) {
    // Typed into the name field, as a user would: the dialog then treats it as
    // typed (the default suffix, a name that does not exist).
    auto* dialog = static_cast<QFileDialog*>(Current());
    QString file = QFile::decodeName(QByteArray::fromStdString(path));
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(file);
    } else {
        dialog->selectFile(file);
    }
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

void CancelFileDialog() {
    QMetaObject::invokeMethod(static_cast<QFileDialog*>(Current()), "reject", Qt::QueuedConnection);
}

std::string MessageText() { return Plain(static_cast<QMessageBox*>(Current())->text()); }

bool MessageIconIsWarning() { return static_cast<QMessageBox*>(Current())->icon() == QMessageBox::Warning; }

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
            menu->setActiveAction(a);
            QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            return;
        }
    }
}

Picture Grab(bool withControls) {
    QWidget* w = Current();
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    if (withControls) flags |= QWidget::DrawChildren;
    w->render(&image, QPoint(), QRegion(), flags);
    Picture p;
    p.width = image.width();
    p.height = image.height();
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) p.pixels[static_cast<size_t>(y) * p.width + x] = image.pixel(x, y);
    }
    return p;
}

bool SavePng(const std::string& path) {
    return Current()->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace afxtest
