// SPDX-License-Identifier: MIT
// buildhtml: writes the highlighted page of each source named on the command line.

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "CommandLine.h"
#include "Conversions.h"
#include "CrtSignals.h"

namespace {

// Set by the first signal that asks the program to stop: the conversions under
// way stop and remove their temporary files, then the program ends by that
// signal.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnStopAsked(int) {
    stopRequested.store(true);
}

void CatchSignals() {
    crt_catch_stop_signals(OnStopAsked);
    // A closed pipe makes writes fail with EPIPE, and a write past the file size
    // limit (ulimit -f) with EFBIG, reported like any other failure, instead of
    // ending the program without a word and leaving its temporary file.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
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
    CatchSignals();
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
    if (stopRequested.load()) crt_end_by_stop_signal();
    return status;
}
