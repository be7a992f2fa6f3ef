// SPDX-License-Identifier: MIT
// What the command tells its user while it works: one line per failure, and on
// a terminal a line of progress that updates in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class Reporter {
public:
    // With progress, and once the run has lasted about a second, a progress line
    // is kept at the bottom of standard error.
    explicit Reporter(bool progress);
    // Takes the progress line away.
    ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // "buildhtml: WHAT: PATH: REASON", whole, on a line of its own, from any
    // thread; the path is quoted when it could act on the terminal.
    void Failure(const char* what, const std::string& path, int error);
    void Failure(const char* what, const std::string& path, const std::string& reason);
    // "buildhtml: PATH: TEXT" the same way, for what the user should know
    // though nothing failed.
    void Notice(const std::string& path, const std::string& text);
    // One more source to do; and once all are known, that the count is whole.
    void Found();
    void AllFound();
    // So many more bytes of a source converted, before it is done, so that a
    // long source shows in the rate as it goes.
    void Converted(uint64_t bytes);
    // One source done (converted, skipped or failed), of so many bytes besides
    // those Converted counted of it.
    void Done(uint64_t bytes);
    // True when a progress line may show, so the bytes are worth counting.
    bool ShowsProgress() const { return progress_; }
    bool AnyFailed();

private:
    // "buildhtml: TEXT" on a line of its own; a failure makes AnyFailed true.
    void Line(const std::string& text, bool failure);
    void Tick();
    // Draws the progress line; the lock is held.
    void Draw();

    const bool progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool failed_ = false;
    bool stopping_ = false;
    bool shown_ = false;  // a progress line stands on the terminal
    bool allFound_ = false;
    uint64_t found_ = 0, done_ = 0, bytes_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::thread ticker_;
};
