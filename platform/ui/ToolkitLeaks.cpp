// SPDX-License-Identifier: MIT
// Built into programs that use the toolkit when they are built with the
// sanitizers: the toolkit and the font and display libraries under it keep some
// memory until the process ends, which the leak checker must not report as the
// program's.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Widgets.so\n"
           "leak:libQt6XcbQpa.so\n"
           "leak:libxcb\n"
           "leak:libX11\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}
