// SPDX-License-Identifier: MIT
// Threads of the program's own, for work that must not hold up its windows.
#pragma once

#include <pthread.h>

#include <memory>

#include "AfxTypes.h"

// What a thread runs; its result is the thread's exit code.
using AFX_THREADPROC = UINT (*)(void* param);

class CWinThread {
public:
    // Waits for the thread's procedure to return.
    ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Waits until the procedure has returned; at once when it has.
    void Wait();

private:
    friend std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, void* param);
    CWinThread() = default;

    pthread_t thread_{};
    bool running_ = false;
};

// Runs proc(param) on a new thread; null when no thread could be started. A
// procedure touches no window: it posts messages to them (CWnd::PostMessage).
std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, void* param);
