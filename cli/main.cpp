// buildhtml: writes the highlighted page of each source named on the command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ConvertFile.h"
#include "DefaultStylesheet.h"

namespace {

const char kUsage[] =
    "Usage: buildhtml [OPTION]... FILE...\n"
    "Write a syntax-highlighted HTML page of each C or C++ source FILE beside it,\n"
    "named FILE.htm. A page takes its colours from mystyles.css in its own folder.\n"
    "\n"
    "  --stylesheet  also write the default mystyles.css beside each page,\n"
    "                unless a file of that name is there already\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "  --            take every later argument as a FILE, even one starting with -\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when any FILE failed,\n"
    "2 for a wrong command line.\n";

int UsageError(const std::string& what) {
    std::fprintf(stderr, "buildhtml: %s\nTry 'buildhtml --help' for more information.\n",
                 what.c_str());
    return 2;
}

// The folder part of path, with its final "/", or "" for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes the default stylesheet at path unless something of that name is there.
// False only when it was missing and could not be written.
bool WriteStylesheet(const std::string& path) {
    // "x" creates the file only if it does not exist, so an existing one is never
    // overwritten, not even when it appears between a check and the write.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f) {
        return errno == EEXIST;
    }
    size_t length = sizeof(kDefaultStylesheet) - 1;
    bool written = std::fwrite(kDefaultStylesheet, 1, length, f) == length;
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool stylesheet = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("buildhtml 1.0");
            return 0;
        } else if (arg == "--stylesheet") {
            stylesheet = true;
        } else {
            return UsageError("unknown option: " + arg);
        }
    }
    if (files.empty()) {
        return UsageError("no FILE given");
    }

    int status = 0;
    for (const std::string& file : files) {
        switch (ConvertFile(file)) {
            case ConvertOutcome::PageWritten:
                break;
            case ConvertOutcome::SourceNotLoadable:
                std::fprintf(stderr, "buildhtml: error loading file: %s\n", file.c_str());
                status = 1;
                continue;
            case ConvertOutcome::PageNotWritable:
                std::fprintf(stderr, "buildhtml: error writing file: %s\n", PagePathFor(file).c_str());
                status = 1;
                continue;
        }
        std::string css = FolderOf(file) + "mystyles.css";
        if (stylesheet && !WriteStylesheet(css)) {
            std::fprintf(stderr, "buildhtml: error writing file: %s\n", css.c_str());
            status = 1;
        }
    }
    return status;
}
