// SPDX-License-Identifier: MIT

#include "StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "WinApp.h"
#include "Wnd.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A window in the way gets this long to go before the next is closed.
constexpr int kCloseEveryMs = 10;

std::atomic<int> stopSignal{0};
// The handler can do nothing but set the flag and wake the toolkit's loop,
// which reads this pipe.
int wakeUp[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;

// When the first came, in nanoseconds of the monotonic clock; 0 until it is set.
std::atomic<int64_t> firstStop{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "set from a signal handler");

int64_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A signal that comes again within a second is the same request sent twice (as
// timeout sends it to the program and then to its process group) and is taken
// once; one that comes later ends the program at once. Threads may take them at
// the same time: the first to set the signal is the first, and a time not yet
// set is within the second.
extern "C" void OnStopSignal(int signal) {
    int saved = errno;
    const int64_t now = Now();
    int none = 0;
    if (stopSignal.compare_exchange_strong(none, signal)) {
        firstStop.store(now);
        char byte = 1;
        // A full pipe has woken the loop already.
        [[maybe_unused]] ssize_t written = write(wakeUp[1], &byte, 1);
    } else {
        const int64_t first = firstStop.load();
        if (first != 0 && now - first >= 1000000000) {
            struct sigaction fallBack {};
            fallBack.sa_handler = SIG_DFL;
            sigaction(signal, &fallBack, nullptr);
            raise(signal);  // taken once the handler returns
        }
    }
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
    // Set again from the start with the signals held back, so that none can
    // fall between the two.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int signal : kStopSignals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    firstStop = 0;
    stopSignal = 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!notifier) {
        if (pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        notifier =
            new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, OnWakeUp);
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kStopSignals) {
        // One the program was started with ignored (by nohup) stays ignored.
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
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
