// Writes pictures of the main dialog and the About box, drawn offscreen, for the
// documentation:  buildhtml-screenshots FOLDER

#include <cstdio>
#include <string>

#include "AfxTestDriver.h"
#include "BuildHtmlDlg.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: buildhtml-screenshots FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    afxtest::StartToolkit();
    bool saved = true;
    using afxtest::Window;
    CBuildHtmlDlg dialog;
    afxtest::Then(Window::Dialog, [&] { saved &= afxtest::SavePng(folder + "/main-dialog.png"); });
    afxtest::Then(Window::Dialog, afxtest::PressShiftF10);
    afxtest::Then(Window::Menu, [] { afxtest::ChooseMenuItem("&About Zentrel..."); });
    afxtest::Then(Window::Dialog, [&] {
        saved &= afxtest::SavePng(folder + "/about-box.png");
        afxtest::Click("OK");
    });
    afxtest::Then(Window::Dialog, afxtest::PressEscape);
    dialog.DoModal();
    std::string message;
    if (afxtest::TimedOut(&message) || !saved) {
        std::fprintf(stderr, "buildhtml-screenshots: %s\n", saved ? message.c_str() : "cannot write the pictures");
        return 1;
    }
    return 0;
}
