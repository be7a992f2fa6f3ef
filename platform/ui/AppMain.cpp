// SPDX-License-Identifier: MIT
// The entry point of a program written against this layer: answers --help and
// --version, starts the toolkit and hands over to the application object; a
// stop signal closes the windows and then ends the program by that signal.

#include <fcntl.h>

#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Resources.h"
#include "ShownText.h"
#include "StopSignals.h"
#include "UiPrivate.h"
#include "WinApp.h"

namespace {

std::string program;
std::string displayNames;  // the display variables that are set, for the message

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int NoDisplay(const std::string& why) {
    std::fprintf(stderr, "%s: no display to open the window on (%s)\n", program.c_str(),
                 why.c_str());
    return 1;
}

// While the toolkit starts: a display that cannot be opened ends the program
// with its own one-line message instead of the toolkit's abort, and what the
// toolkit says meanwhile is held back until the start has gone well.
std::vector<std::pair<QtMsgType, QString>> heldBack;
QtMessageHandler toolkitHandler = nullptr;

void WhileStarting(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        NoDisplay(displayNames + " cannot be opened");
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldBack.emplace_back(type, text);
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

// The options every program of the toolkit takes, passed on to it; the others
// are the program's. An option with a value takes the next argument ("-style
// fusion"), or the one after "=" where the toolkit takes that form too.
struct ToolkitOption {
    const char* name;
    bool takesValue;
    bool takesEquals;
};
const ToolkitOption kToolkitOptions[] = {
    {"-style", true, true},
    {"-stylesheet", true, true},
    {"-platform", true, false},
    {"-platformpluginpath", true, false},
    {"-platformtheme", true, false},
    {"-plugin", true, false},
    {"-qwindowgeometry", true, false},
    {"-qwindowicon", true, false},
    {"-qwindowtitle", true, false},
    {"-session", true, false},
    {"-display", true, false},
    {"-geometry", true, false},
    {"-reverse", false, false},
    {"-widgetcount", false, false},
};

// The toolkit's option arg is, or null; *inline is then whether its value came
// with it after "=".
const ToolkitOption* ToolkitOptionOf(const char* arg, bool* inlineValue) {
    for (const ToolkitOption& option : kToolkitOptions) {
        size_t n = std::strlen(option.name);
        if (std::strncmp(arg, option.name, n) != 0) continue;
        *inlineValue = option.takesEquals && arg[n] == '=';
        if (arg[n] == '\0' || *inlineValue) return &option;
    }
    return nullptr;
}

int UsageError(const std::string& what) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(),
                 what.c_str(), program.c_str());
    return 2;
}

void PrintHelp(const AfxVersionInfo& version) {
    std::printf(
        "Usage: %s [FILE]...\n"
        "%s\n"
        "\n"
        "  -h, --help             show this help and exit\n"
        "      --version          show the version and exit\n"
        "  --                     take every later argument as a FILE, even one\n"
        "                         starting with -\n"
        "\n"
        "The toolkit's own options, such as -style NAME, -stylesheet FILE, -platform\n"
        "NAME[:OPTIONS] and -reverse, are passed on to it; the manual page lists them.\n"
        "\n"
        "Ctrl+C, SIGTERM and SIGHUP close the window as its close box does, then end\n"
        "the program by that signal.\n"
        "\n"
        "Exit status: 0 once the window has closed, 1 when there is no display to\n"
        "open it on, 2 for a wrong command line.\n",
        program.c_str(), version.comments);
}

// 0 when standard output took all that was written to it; otherwise says why
// it did not, and 1.
int FinishOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: write error: %s\n", program.c_str(),
                 std::strerror(errno ? errno : EIO));
    return 1;
}

// Nothing to do: the write that went past the file size limit fails with EFBIG.
extern "C" void OnFileTooLarge(int) {}

}  // namespace

int main(int argc, char** argv) {
    if (!OpenMissingStandardStreams()) return 1;
    const AfxVersionInfo& version = AfxGetResourceTable().version;
    program = BaseName(argv[0]);
    std::vector<std::string>& files = AfxCommandLineFiles();
    // The toolkit is given its own options only: no FILE can be taken for one.
    std::vector<char*> toolkitArgs = {argv[0]};
    std::string platform;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool inlineValue = false;
        if (onlyFiles || arg[0] != '-' || arg[1] == '\0') {
            files.push_back(arg);
        } else if (const ToolkitOption* option = ToolkitOptionOf(arg, &inlineValue)) {
            toolkitArgs.push_back(argv[i]);
            if (option->takesValue && !inlineValue) {
                if (i + 1 == argc) {
                    return UsageError(std::string("option requires an argument: ") + arg);
                }
                toolkitArgs.push_back(argv[++i]);
            }
            if (!std::strcmp(option->name, "-platform") || !std::strcmp(option->name, "-display")) {
                platform = std::string(option->name) + " " + toolkitArgs.back();
            }
        } else if (!std::strcmp(arg, "--")) {
            onlyFiles = true;
        } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            PrintHelp(version);
            return FinishOutput();
        } else if (!std::strcmp(arg, "--version")) {
            std::printf("%s %s\n%s\n", version.fileDescription, version.productVersion,
                        version.legalCopyright);
            return FinishOutput();
        } else {
            // Shown as ls -q shows names: no argument can act on the terminal.
            return UsageError("unknown option: " + ShownText(arg, true));
        }
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!Set(name)) continue;
        if (!displayNames.empty()) displayNames += ", ";
        displayNames += std::string(name) + "=" + std::getenv(name);
    }
    if (!platform.empty()) displayNames = ShownText(platform.c_str(), true);
    if (displayNames.empty()) return NoDisplay("DISPLAY and WAYLAND_DISPLAY are not set");

    // The desktop matches the window to the program's desktop entry by this
    // name: the window class on X11, the application id on Wayland.
    QCoreApplication::setApplicationName(QString::fromUtf8(version.internalName));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(version.internalName));
    toolkitHandler = qInstallMessageHandler(WhileStarting);
    int toolkitArgc = static_cast<int>(toolkitArgs.size());
    toolkitArgs.push_back(nullptr);
    QApplication toolkit(toolkitArgc, toolkitArgs.data());
    qInstallMessageHandler(toolkitHandler);
    for (const auto& [type, text] : heldBack) {
        QMessageLogContext context;
        if (toolkitHandler) {
            toolkitHandler(type, context, text);
        } else {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
    }
    heldBack.clear();
    AfxCatchStopSignals();
    // A write past the file size limit (ulimit -f) fails with EFBIG and is
    // reported like any other failure, instead of ending the program and
    // leaving its temporary file. Caught rather than ignored, so that the
    // programs started from here (the browser) have it as it was.
    struct sigaction fileTooLarge {};
    fileTooLarge.sa_handler = OnFileTooLarge;
    sigemptyset(&fileTooLarge.sa_mask);
    sigaction(SIGXFSZ, &fileTooLarge, nullptr);

    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: the program has no application object\n", program.c_str());
        return 1;
    }
    int status = app->InitInstance() ? QApplication::exec() : 0;
    AfxEndByStopSignal();
    return status;
}
