// SPDX-License-Identifier: MIT

#include "WinThread.h"

namespace {

struct Start {
    AFX_THREADPROC proc;
    void* param;
};

void* Run(void* start) {
    // The new thread owns the block and frees it before proc runs.
    Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.proc(s.param);
    return nullptr;
}

}  // namespace

CWinThread::~CWinThread() {
    Wait();
}

void CWinThread::Wait() {
    // A thread can be joined only once, so a second Wait, as from the destructor, must stop here.
    if (!running_) return;
    pthread_join(thread_, nullptr);
    running_ = false;
}

std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, void* param) {
    std::unique_ptr<CWinThread> thread(new CWinThread);
    auto* start = new Start{proc, param};
    if (pthread_create(&thread->thread_, nullptr, Run, start) != 0) {
        // Run never started, so the block is still owned here.
        delete start;
        return nullptr;
    }
    thread->running_ = true;
    return thread;
}
