// SPDX-License-Identifier: MIT

#include "CrtSignals.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> stopSignal{0};
// When the first came, in nanoseconds of the monotonic clock; 0 until it is set.
std::atomic<int64_t> firstStop{0};
std::atomic<CrtStopAsked> stopAsked{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free &&
                  std::atomic<CrtStopAsked>::is_always_lock_free,
              "used from a signal handler");

int64_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Threads may take the signals at the same time: the first to set the signal
// is the first, and a time not yet set is within the second.
void OnStopSignal(int signal) {
    const int saved = errno;  // the code the signal came in on may be about to read it
    const int64_t now = Now();
    int none = 0;
    if (stopSignal.compare_exchange_strong(none, signal)) {
        firstStop.store(now);
        if (CrtStopAsked asked = stopAsked.load()) asked(signal);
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

}  // namespace

void crt_catch_stop_signals(CrtStopAsked asked) {
    // Set again from the start with the signals held back, so that none can
    // fall between the two.
    sigset_t stops, held;
    sigemptyset(&stops);
    for (int signal : kStopSignals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &held);
    firstStop = 0;
    stopSignal = 0;
    stopAsked = asked;
    pthread_sigmask(SIG_SETMASK, &held, nullptr);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_mask = stops;
    for (int signal : kStopSignals) {
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int crt_stop_signal() {
    return stopSignal;
}

void crt_end_by_stop_signal() {
    const int signal = stopSignal;
    if (!signal) return;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
