// buildhtml: writes the highlighted page of each source named on the command line.

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ConvertFile.h"
#include "QuoteName.h"

namespace {

const char kUsage[] =
    "Usage: buildhtml [OPTION]... FILE...\n"
    "Write a syntax-highlighted HTML page of each C or C++ source FILE beside it,\n"
    "named FILE.htm. A page takes its colours from mystyles.css in its own folder;\n"
    "when there is none, the default one is written there.\n"
    "\n"
    "  --no-stylesheet  write no mystyles.css\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               take every later argument as a FILE, even one starting with -\n"
    "\n"
    "A page is written under a temporary name beside it and renamed into place once\n"
    "it is whole, so an older page stays as it was when anything fails.\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when any FILE failed,\n"
    "2 for a wrong command line.\n";

// Set by SIGINT, SIGTERM and SIGHUP: the conversion under way stops and removes
// its temporary file, then the program ends by that signal.
std::atomic<bool> stopRequested{false};
volatile sig_atomic_t stopSignal = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
    stopRequested.store(true);
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // a second one ends the program at once
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // A closed pipe makes writes fail with EPIPE, reported like any other
    // failure, instead of ending the program without a word.
    ::signal(SIGPIPE, SIG_IGN);
}

// Ends the program by the signal that asked it to stop, as it would have
// without the handler.
void EndByStopSignal() {
    int signal = stopSignal;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Fail(const char* what, const std::string& path, int error) {
    std::fprintf(stderr, "buildhtml: %s: %s: %s\n", what, QuoteName(path).c_str(), ReasonText(error).c_str());
}

int UsageError(const std::string& what) {
    std::fprintf(stderr, "buildhtml: %s\nTry 'buildhtml --help' for more information.\n", what.c_str());
    return 2;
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
    std::setlocale(LC_ALL, "");
    CatchStopSignals();
    std::vector<std::string> files;
    ConvertOptions options;
    options.cancel = &stopRequested;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return FinishOutput(0);
        } else if (arg == "--version") {
            std::puts("buildhtml " BUILDHTML_VERSION);
            return FinishOutput(0);
        } else if (arg == "--stylesheet") {
            options.stylesheet = true;  // the default; still taken as before
        } else if (arg == "--no-stylesheet") {
            options.stylesheet = false;
        } else {
            return UsageError("unknown option: " + QuoteName(arg));
        }
    }
    if (files.empty()) {
        return UsageError("no FILE given");
    }

    int status = 0;
    for (const std::string& file : files) {
        ConvertResult result = ConvertFile(file, options);
        switch (result.outcome) {
            case ConvertOutcome::PageWritten:
                break;
            case ConvertOutcome::SourceNotLoadable:
                Fail(kErrorLoadingFile, file, result.error);
                status = 1;
                break;
            case ConvertOutcome::PageNotWritable:
                Fail(kErrorWritingFile, result.pagePath, result.error);
                status = 1;
                break;
            case ConvertOutcome::Cancelled:
                EndByStopSignal();
                return 1;
        }
        if (result.stylesheet == StylesheetOutcome::NotWritable) {
            Fail(kErrorWritingFile, result.stylesheetPath, result.stylesheetError);
            status = 1;
        }
    }
    if (stopRequested.load()) {
        EndByStopSignal();
    }
    return status;
}
