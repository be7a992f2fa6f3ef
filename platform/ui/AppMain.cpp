// The entry point of a program written against this layer: starts the toolkit
// and hands over to the application object.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Resources.h"
#include "UiPrivate.h"
#include "WinApp.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

int main(int argc, char** argv) {
    const AfxVersionInfo& version = AfxGetResourceTable().version;
    std::string program = BaseName(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("Usage: %s\nOpens the %s window. It takes no files or options.\n", program.c_str(),
                        version.fileDescription);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("%s %s\n", version.fileDescription, version.productVersion);
            return 0;
        }
    }
    // Without a display the toolkit would abort with a message of its own.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "%s: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n",
                     program.c_str());
        return 1;
    }
    QApplication toolkit(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: the program has no application object\n", program.c_str());
        return 1;
    }
    if (!app->InitInstance()) {
        return 0;
    }
    return QApplication::exec();
}
