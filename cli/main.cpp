// SPDX-License-Identifier: MIT
// buildhtml: writes the highlighted page of each source named on the command line.

#include <fcntl.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "CommandLine.h"
#include "Conversions.h"

namespace {

// Set by SIGINT, SIGTERM and SIGHUP, unless the program was started with them
// ignored: the conversions under way stop and remove
// their temporary files, then the program ends by that signal.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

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
    const int saved = errno;  // the code the signal came in on may be about to read it
    const int64_t now = Now();
    int none = 0;
    if (stopSignal.compare_exchange_strong(none, signal)) {
        firstStop.store(now);
        stopRequested.store(true);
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

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // One the program was started with ignored (by nohup, or as a job in
        // the background of a script) stays ignored.
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    // A closed pipe makes writes fail with EPIPE, and a write past the file size
    // limit (ulimit -f) with EFBIG, reported like any other failure, instead of
    // ending the program without a word and leaving its temporary file.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

// Ends the program by the signal that asked it to stop, as it would have ended
// without the handler.
void EndByStopSignal() {
    int signal = stopSignal;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Opens /dev/null for each of the standard streams the program was started
// without: otherwise the next file opened takes its number, and messages meant
// for the stream land in that file (a page). It is opened the wrong way round
// (input for writing, output for reading), so that reading or writing the
// stream still fails as on a closed one ("Bad file descriptor") and nothing
// counts as read or written. False when one cannot be opened.
bool OpenMissingStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd's own, the ones below being open.
        if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd) return false;
    }
    return true;
}

// Standard output must have taken all that was written to it.
int FinishOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "buildhtml: write error: %s\n", std::strerror(errno ? errno : EIO));
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (!OpenMissingStandardStreams()) return 1;
    std::setlocale(LC_ALL, "");
    CatchStopSignals();
    CommandLine line;
    std::string error;
    switch (ParseCommandLine(argc, argv, &line, &error)) {
        case CommandLineAction::Help:
            std::fputs(kUsage, stdout);
            return FinishOutput(0);
        case CommandLineAction::Version:
            std::puts("buildhtml " BUILDHTML_VERSION);
            return FinishOutput(0);
        case CommandLineAction::Error:
            std::fprintf(stderr, "buildhtml: %s\nTry 'buildhtml --help' for more information.\n",
                         error.c_str());
            return 2;
        case CommandLineAction::Run:
            break;
    }
    int status = ConvertNamedSources(line, stopRequested);
    if (stopRequested.load()) {
        EndByStopSignal();
    }
    return status;
}
