// Writes pictures of the main dialog, after a page was written, and of the About
// box, drawn offscreen, for the documentation:  buildhtml-screenshots FOLDER

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "AfxTestDriver.h"
#include "BuildHtmlDlg.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: buildhtml-screenshots FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    // A source to convert, in a folder of its own whose name reads well.
    std::string work = "/tmp/buildhtml-screenshots";
    std::string sources = work + "/project/src";
    std::string source = sources + "/main.cpp";
    std::system(("rm -rf " + work + " && mkdir -p " + sources).c_str());
    std::ofstream(source) << "int main() { return 0; }\n";

    afxtest::StartToolkit();
    bool saved = true;
    using afxtest::Window;
    CBuildHtmlDlg dialog;
    dialog.ConvertWhenShown({source});
    afxtest::ThenWhen(
        Window::Dialog, [] { return afxtest::ButtonEnabled("Open Page"); },
        [&] { saved &= afxtest::SavePng(folder + "/main-dialog.png"); });
    afxtest::Then(Window::Dialog, afxtest::PressShiftF10);
    afxtest::Then(Window::Menu, [] { afxtest::ChooseMenuItem("&About Zentrel..."); });
    afxtest::Then(Window::Dialog, [&] {
        saved &= afxtest::SavePng(folder + "/about-box.png");
        afxtest::Click("OK");
    });
    afxtest::Then(Window::Dialog, afxtest::PressEscape);
    dialog.DoModal();
    std::system(("rm -rf " + work).c_str());
    std::string message;
    if (afxtest::Failed(&message) || !saved) {
        std::fprintf(stderr, "buildhtml-screenshots: %s\n",
                     saved ? message.c_str() : "cannot write the pictures");
        return 1;
    }
    return 0;
}
