// SPDX-License-Identifier: MIT

#include "Reporter.h"

#include <cstdio>
#include <system_error>

#include "ConvertFile.h"
#include "QuoteName.h"

namespace {

// Erases the line the cursor is on.
const char kClearLine[] = "\r\033[K";

}  // namespace

Reporter::Reporter(bool progress) : progress_(progress) {
    if (!progress) return;
    try {
        ticker_ = std::thread([this] { Tick(); });
    } catch (const std::system_error&) {
        // No thread to spare: the run goes on without a progress line.
    }
}

Reporter::~Reporter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
    if (shown_) {
        std::fputs(kClearLine, stderr);
        std::fflush(stderr);
    }
}

void Reporter::Failure(const char* what, const std::string& path, int error) {
    Failure(what, path, ReasonText(error));
}

void Reporter::Failure(const char* what, const std::string& path, const std::string& reason) {
    Line(std::string(what) + ": " + QuoteName(path) + ": " + reason, true);
}

void Reporter::Notice(const std::string& path, const std::string& text) {
    Line(QuoteName(path) + ": " + text, false);
}

void Reporter::Line(const std::string& text, bool failure) {
    // The line is made whole first and written in one call, so lines from
    // several jobs never mix.
    std::string line = "buildhtml: " + text + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure) failed_ = true;
    if (shown_)
        line = kClearLine + line;  // the progress line gives way, and comes back at the next tick
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    shown_ = false;
}

void Reporter::Found() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++found_;
}

void Reporter::AllFound() {
    std::lock_guard<std::mutex> lock(mutex_);
    allFound_ = true;
}

void Reporter::Converted(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_ += bytes;
}

void Reporter::Done(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    bytes_ += bytes;
}

bool Reporter::AnyFailed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void Reporter::Tick() {
    using namespace std::chrono;
    std::unique_lock<std::mutex> lock(mutex_);
    // A short run shows no progress at all.
    if (wake_.wait_until(lock, start_ + seconds(1), [this] { return stopping_; })) return;
    do {
        Draw();
    } while (!wake_.wait_for(lock, milliseconds(250), [this] { return stopping_; }));
}

void Reporter::Draw() {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double rate = seconds > 0 ? bytes_ / seconds / 1e6 : 0;
    char line[160];
    if (allFound_) {
        std::snprintf(line, sizeof line, "%sbuildhtml: %llu of %llu files, %.1f MB/s", kClearLine,
                      static_cast<unsigned long long>(done_),
                      static_cast<unsigned long long>(found_), rate);
    } else {
        std::snprintf(line, sizeof line, "%sbuildhtml: %llu %s, %.1f MB/s", kClearLine,
                      static_cast<unsigned long long>(done_), done_ == 1 ? "file" : "files", rate);
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
    shown_ = true;
}
