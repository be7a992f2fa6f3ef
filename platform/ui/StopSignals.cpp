// SPDX-License-Identifier: MIT

#include "StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "CrtSignals.h"
#include "WinApp.h"
#include "Wnd.h"

namespace {

// A window in the way gets this long to go before the next is closed.
constexpr int kCloseEveryMs = 10;

// The handler can do nothing but wake the toolkit's loop, which reads this pipe.
int wakeUp[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;

void WakeTheLoop(int) {
    char byte = 1;
    // A full pipe has woken the loop already.
    [[maybe_unused]] ssize_t written = write(wakeUp[1], &byte, 1);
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
    if (!notifier) {
        if (pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        notifier =
            new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, OnWakeUp);
    }
    crt_catch_stop_signals(WakeTheLoop);
    return true;
}

int AfxStopSignal() {
    return crt_stop_signal();
}

void AfxEndByStopSignal() {
    crt_end_by_stop_signal();
}
