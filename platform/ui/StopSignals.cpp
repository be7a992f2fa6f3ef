// SPDX-License-Identifier: MIT

#include "StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>

#include "WinApp.h"
#include "Wnd.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A window in the way gets this long to go before the next is closed.
constexpr int kCloseEveryMs = 10;

volatile sig_atomic_t stopSignal = 0;
// The handler can do nothing but set the flag and wake the toolkit's loop,
// which reads this pipe.
int wakeUp[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;

extern "C" void OnStopSignal(int signal) {
    int saved = errno;
    stopSignal = signal;
    char byte = 1;
    // A full pipe has woken the loop already.
    [[maybe_unused]] ssize_t written = write(wakeUp[1], &byte, 1);
    errno = saved;
}

// Closes the topmost window in the way and comes back once the loop that ran
// it has unwound, so each window ends the way it would for the user; the main
// window goes last, through its close box.
void CloseWindows() {
    QWidget* inTheWay = QApplication::activePopupWidget();
    if (!inTheWay) inTheWay = QApplication::activeModalWidget();
    CWinApp* app = AfxGetApp();
    QWidget* main = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
    if (inTheWay && inTheWay != main) {
        inTheWay->close();
        QTimer::singleShot(kCloseEveryMs, CloseWindows);
    } else if (main) {
        main->close();
    } else {
        // No window to close: whatever loop runs ends.
        QCoreApplication::exit(0);
    }
}

void OnWakeUp() {
    char bytes[16];
    while (read(wakeUp[0], bytes, sizeof bytes) > 0) {
    }
    CloseWindows();
}

}  // namespace

bool AfxCatchStopSignals() {
    stopSignal = 0;
    if (!notifier) {
        if (pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        notifier =
            new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, OnWakeUp);
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // a second one ends the program at once
    for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
    return true;
}

int AfxStopSignal() {
    return stopSignal;
}

void AfxEndByStopSignal() {
    int signal = stopSignal;
    if (!signal) return;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
