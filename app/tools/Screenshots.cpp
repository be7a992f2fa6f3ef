// SPDX-License-Identifier: MIT
// Writes pictures of the program's windows, drawn offscreen, for the
// documentation: the main window once a page is written, the progress box of a
// long conversion and the About box.   buildhtml-screenshots FOLDER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "AfxTestDriver.h"
#include "BuildHtmlDlg.h"

namespace {

bool Write(const std::string& path, const std::string& text, int copies = 1) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < copies && out; ++i) out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: buildhtml-screenshots FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    // Sources in a folder of the tool's own, whose name reads well in a picture.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path work = fs::temp_directory_path(ec) / "buildhtml-screenshots";
    fs::remove_all(work, ec);
    std::string sources = (work / "project" / "src").string();
    fs::create_directories(sources, ec);
    std::string source = sources + "/main.cpp";
    std::string big = sources + "/generated.c";
    if (ec || !Write(source, "int main() { return 0; }\n") ||
        !Write(big, "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu\n",
               3 << 20)) {
        std::fprintf(stderr, "buildhtml-screenshots: cannot write the sources in %s\n",
                     sources.c_str());
        return 1;
    }

    afxtest::StartToolkit();
    bool saved = true;
    using afxtest::Window;
    CBuildHtmlDlg dialog;
    dialog.ConvertWhenShown({big, source});
    afxtest::Then(Window::ModelessDialog,
                  [&] { saved &= afxtest::SavePng(folder + "/progress-box.png"); });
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
    fs::remove_all(work, ec);
    std::string message;
    if (afxtest::Failed(&message) || !saved) {
        std::fprintf(stderr, "buildhtml-screenshots: %s\n",
                     saved ? message.c_str() : "cannot write the pictures");
        return 1;
    }
    return 0;
}
