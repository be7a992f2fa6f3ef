// SPDX-License-Identifier: MIT
// The desktop program's dialogs, real widgets on the offscreen platform, driven as
// a user drives them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "AboutDlg.h"
#include "AfxTestDriver.h"
#include "BuildHtmlDlg.h"
#include "ConvertFile.h"
#include "ShownText.h"
#include "SourceTree.h"
#include "StopSignals.h"
#include "TestFiles.h"
#include "Utf8.h"
#include "Version.h"

namespace {

using afxtest::Then;
using afxtest::ThenWhen;
using afxtest::Window;

// True once no conversion is under way: "Select File" takes clicks again.
bool Idle() {
    return afxtest::ButtonEnabled("Select File");
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// A main dialog to drive, and a folder of sources for it.
class BuildHtmlDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        afxtest::StartToolkit();
        dialog = std::make_unique<CBuildHtmlDlg>();
        ASSERT_TRUE(WriteBytes(source, "int main() { return 0; }\n"));
    }
    void TearDown() override {
        std::string message;
        EXPECT_FALSE(afxtest::Failed(&message)) << message;
    }

    // Presses "Select File" and answers the file dialog with name.
    void SelectFile(const std::string& name) {
        ThenWhen(Window::Dialog, Idle, [] { afxtest::Click("Select File"); });
        Then(Window::FileDialog, [name] { afxtest::ChooseFile(name); });
    }
    // Opens the file dialog on the fixture's folder and takes what is typed
    // there with Open (Return could go to the completion list).
    void TypeInTheFolder(const std::string& typed) {
        ThenWhen(Window::Dialog, Idle, [] { afxtest::Click("Select File"); });
        Then(Window::FileDialog, [this, typed] {
            afxtest::ListedFiles(dir.path());  // shows the folder
            afxtest::ChooseFile(typed);
        });
    }
    // Expects the warning box with this text and caption, and dismisses it.
    void ExpectWarning(const std::string& text, const std::string& caption) {
        Then(Window::MessageBox, [text, caption] {
            EXPECT_EQ(text, afxtest::MessageText());
            EXPECT_EQ(caption, afxtest::Title());
            EXPECT_TRUE(afxtest::MessageIconIsWarning());
            EXPECT_TRUE(afxtest::FitsTheScreen()) << "its OK button out of reach";
            afxtest::PressEscape();
        });
    }
    // Expects the two lines that say what became of the last source.
    void ExpectResult(const std::string& line, const std::string& folderLine) {
        ThenWhen(Window::Dialog, Idle, [line, folderLine] {
            std::vector<std::string> labels = afxtest::LabelTexts();
            ASSERT_FALSE(labels.empty());
            EXPECT_EQ(line, labels[0]);
            EXPECT_EQ(folderLine, labels.size() > 1 ? labels[1] : "");
        });
    }
    // Ends the dialog as a user does, once it is idle, and checks how it ended.
    void EndWithEscape() {
        ThenWhen(Window::Dialog, Idle, [] { afxtest::PressEscape(); });
        EXPECT_EQ(IDCANCEL, dialog->DoModal());
    }
    // Writes a source at path big enough that its conversion lasts about two
    // seconds here. Its lines are of one letter each, the kind that takes the
    // converter longest for its bytes, so that the source and its page take
    // little room on disk.
    void WriteSlowSource(const std::string& path) {
        const std::string line = "a\n";
        std::string sample;
        while (sample.size() < (8u << 20)) sample += line;
        ASSERT_TRUE(WriteBytes(path, sample));
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(path).outcome);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        size_t copies =
            std::clamp<size_t>(static_cast<size_t>(2.0 / std::max(seconds, 1e-3)), 2, 64);
        std::string big;
        big.reserve(sample.size() * copies);
        for (size_t i = 0; i < copies; ++i) big += sample;
        ASSERT_TRUE(WriteBytes(path, big));
        ASSERT_EQ(0, unlink(PagePathFor(path).c_str()));
    }
    // True once the page of the slow source is part written.
    bool PartWritten() const { return PageGrownPast(dir.path(), source + ".htm", 1 << 20); }
    // Makes a tree at path whose walk lasts about five seconds here, yet takes
    // little to make: folders that each hold one source and links named like
    // sources that are none. Each link ends, through 40 links of thousands of
    // "./" each, at a folder, so the walk takes milliseconds to see what it is.
    // Sets *sources to the number of sources in the tree.
    void WriteSlowTree(const std::string& tree, int* sources) {
        const int kLinksPerFolder = 8;
        std::string chain = dir.File("chain");
        ASSERT_EQ(0, mkdir(chain.c_str(), 0755));
        ASSERT_EQ(0, mkdir((chain + "/end").c_str(), 0755));
        std::string dots;
        while (dots.size() < 3000) dots += "./";
        std::string last = "end";
        for (int i = 0; i < 39; ++i) {
            std::string link = "link" + std::to_string(i);
            ASSERT_EQ(0, symlink((dots + last).c_str(), (chain + "/" + link).c_str()));
            last = link;
        }
        std::string target = chain + "/" + dots + last;
        ASSERT_EQ(0, mkdir(tree.c_str(), 0755));
        auto makeFolder = [&](int n) {
            std::string folder = tree + "/" + std::to_string(1000 + n);
            if (mkdir(folder.c_str(), 0755) != 0 || !WriteBytes(folder + "/a.c", "int a;\n")) {
                return false;
            }
            for (int i = 0; i < kLinksPerFolder; ++i) {
                std::string link = folder + "/slow" + std::to_string(i) + ".h";
                if (symlink(target.c_str(), link.c_str()) != 0) return false;
            }
            return true;
        };
        ASSERT_TRUE(makeFolder(0));
        double seconds = 0;
        for (int round = 0; round < 2; ++round) {  // the second with the links known
            auto start = std::chrono::steady_clock::now();
            ForEachSource(
                tree, [](const std::string&) { return true; }, [](const std::string&, int) {});
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        *sources = std::clamp(static_cast<int>(5.0 / std::max(seconds, 1e-3)), 8, 500);
        for (int n = 1; n < *sources; ++n) ASSERT_TRUE(makeFolder(n));
    }

    TempDir dir;
    std::string source = dir.File("main.cpp");
    std::unique_ptr<CBuildHtmlDlg> dialog;
};

// The window's size and its button's place come from the dialog units of its
// template, a horizontal unit being a quarter of the font's average character
// width and a vertical one an eighth of its height.
TEST_F(BuildHtmlDlgTest, WindowFromItsTemplate) {
    Then(Window::Dialog, [] {
        afxtest::FontMeasure font = afxtest::MeasureFont();
        int unitX = (font.letters / 26 + 1) / 2;
        int unitY = font.height;
        auto x = [unitX](int units) { return (units * unitX + 2) / 4; };
        auto y = [unitY](int units) { return (units * unitY + 4) / 8; };
        EXPECT_EQ("Build HTML", afxtest::Title());
        EXPECT_EQ(x(160), afxtest::ClientWidth());
        EXPECT_EQ(y(52), afxtest::ClientHeight());
        afxtest::Rect button = afxtest::ButtonRect("Select File");
        EXPECT_EQ(x(7), button.x);
        EXPECT_EQ(y(7), button.y);
        EXPECT_EQ(x(57) - x(7), button.width);
        EXPECT_EQ(y(21) - y(7), button.height);
        EXPECT_EQ((std::vector<std::string>{"Select File", "Open Page"}), afxtest::ButtonTexts());
        EXPECT_FALSE(afxtest::ButtonEnabled("Open Page"));
        EXPECT_EQ(std::vector<std::string>{"Pick a C or C++ source, or drop one here."},
                  afxtest::LabelTexts());
    });
    EndWithEscape();
}

TEST_F(BuildHtmlDlgTest, CloseBoxEndsWithCancel) {
    Then(Window::Dialog, [] { afxtest::CloseBox(); });
    EXPECT_EQ(IDCANCEL, dialog->DoModal());
}

// Three filters, in this order, each matching names whatever their case: the
// old one (the one in use), the sources a dropped folder gives, and all files.
TEST_F(BuildHtmlDlgTest, FileDialogFilters) {
    // Every ending the folder walk takes, in two cases, and some it does not.
    const char* const endings[] = {"c",  "cc",  "cp",  "cpp", "cxx", "c++", "h",    "hh",
                                   "hp", "hpp", "hxx", "h++", "inl", "ipp", "tcc",  "tpp",
                                   "C",  "CPP", "HPP", "INL", "txt", "cs",  "m",    "mm",
                                   "s",  "i",   "ii",  "ixx", "cu",  "inc", "cppm", "htm"};
    std::vector<std::string> all, sources;
    for (const char* ending : endings) {
        std::string name = std::string("f.") + ending;
        ASSERT_TRUE(WriteBytes(dir.File(name), "x"));
        all.push_back(name);
        if (IsSourceName(name) && !IsPageName(name)) sources.push_back(name);
    }
    ASSERT_TRUE(WriteBytes(dir.File("cstddef"), "x"));
    all.push_back("cstddef");
    all.push_back("main.cpp");
    sources.push_back("main.cpp");
    Then(Window::Dialog, [] { afxtest::Click("Select File"); });
    Then(Window::FileDialog, [&] {
        std::vector<std::string> filters = afxtest::FileFilters();
        ASSERT_EQ(3u, filters.size());
        // The patterns after the text, which the dialog does not show, are what
        // the desktop's own dialog is given: they match without case there too.
        EXPECT_EQ("C++ Files (*.CPP; *.H; *.INL) (*.[cC][pP][pP] *.[hH] *.[iI][nN][lL])",
                  filters[0]);
        EXPECT_EQ(0u, filters[1].find("C and C++ sources (*.[cC] *.[cC][cC] "));
        EXPECT_EQ("All files (*) (*)", filters[2]);
        EXPECT_EQ((std::vector<std::string>{"f.CPP", "f.INL", "f.cpp", "f.h", "f.inl", "main.cpp"}),
                  Sorted(afxtest::ListedFiles(dir.path(), 0)));
        EXPECT_EQ(Sorted(sources), Sorted(afxtest::ListedFiles(dir.path(), 1)));
        EXPECT_EQ(Sorted(all), Sorted(afxtest::ListedFiles(dir.path(), 2)));
        afxtest::CancelFileDialog();
    });
    EndWithEscape();
}

// What a name typed in the file dialog becomes. The dialog shows a byte that is
// not valid in the locale as U+FFFD, and a name so typed is the file on disk.
TEST_F(BuildHtmlDlgTest, TypedNames) {
    ASSERT_TRUE(WriteBytes(dir.File("cstddef"), "namespace std {}\n"));
    ASSERT_TRUE(WriteBytes(dir.File("typed.CPP"), "int typed;\n"));
    ASSERT_EQ(0, mkdir(dir.File("sub").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("sub/inner.cpp"), "int inner;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("\xE9t\xE9.cpp"), "int e;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("lower.cpp"), "int lower;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("two.cpp"), "int two;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("two.Cpp"), "int two;\n"));
    ASSERT_EQ(0, mkdir(dir.File("folder.cpp").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("a?b.cpp"), "int q;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("x*y.cpp"), "int s;\n"));
    const struct {
        std::string typed;
        bool pressReturn;   // Return in the name box rather than Open
        std::string page;   // the page written, or "" for none
        std::string error;  // the file of the "error loading file" box, or ""
    } cases[] = {
        {"cstddef", false, "cstddef.htm", ""},             // exists as typed
        {"typed", false, "typed.CPP.htm", ""},             // takes the default extension
        {"absent", false, "", "absent.CPP"},               // neither exists
        {"lower", false, "lower.cpp.htm", ""},             // the extension in other cases
        {"two", false, "", "two.CPP"},                     // which of two is not guessed
        {"LOWER", false, "", "LOWER.CPP"},                 // the name's own case holds
        {"folder", false, "", "folder.CPP"},               // a folder is no such file
        {"absent.h", false, "", "absent.h"},               // has an extension already
        {dir.File("main.cpp"), true, "main.cpp.htm", ""},  // a full path and Return
        {"sub/inner.cpp", true, "sub/inner.cpp.htm", ""},  // below the folder on show
        {"\xEF\xBF\xBDt\xEF\xBF\xBD.cpp", false, "\xE9t\xE9.cpp.htm", ""},
        {"a?b.cpp", false, "a?b.cpp.htm", ""},  // a name that could be a pattern
        {"x*y.cpp", true, "x*y.cpp.htm", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ThenWhen(Window::Dialog, Idle, [] { afxtest::Click("Select File"); });
        Then(Window::FileDialog, [&] {
            afxtest::ListedFiles(dir.path());  // shows the folder
            if (c.pressReturn) {
                afxtest::TypeAndPressReturn(c.typed);
            } else {
                afxtest::ChooseFile(c.typed);
            }
        });
        if (!c.error.empty()) {
            std::string missing = dir.File(c.error);
            ExpectWarning("error loading file\n" + missing + ": No such file or directory",
                          missing);
        }
        EndWithEscape();
        if (!c.page.empty()) {
            EXPECT_TRUE(FileExists(dir.File(c.page)));
        }
    }
    EXPECT_EQ(Sorted({"a?b.cpp", "a?b.cpp.htm", "cstddef", "cstddef.htm", "folder.cpp", "lower.cpp",
                      "lower.cpp.htm", "main.cpp", "main.cpp.htm", "mystyles.css", "sub", "two.Cpp",
                      "two.cpp", "typed.CPP", "typed.CPP.htm", "x*y.cpp", "x*y.cpp.htm",
                      "\xE9t\xE9.cpp", "\xE9t\xE9.cpp.htm"}),
              Names(dir.path()));
}

// A typed folder is shown, and one that is not there is said so in the dialog,
// which stays open: no file of an empty name is taken.
TEST_F(BuildHtmlDlgTest, TypedFolders) {
    ASSERT_EQ(0, mkdir(dir.File("sub").c_str(), 0755));
    const struct {
        std::string typed, reason;  // "" when the folder is shown
    } cases[] = {
        {"sub", ""},
        {"sub/", ""},
        {"absent/", "No such file or directory"},
        {"main.cpp/", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeInTheFolder(c.typed);
        if (!c.reason.empty()) {
            Then(Window::MessageBox, [&] {
                EXPECT_EQ(dir.File(c.typed) + ": " + c.reason, afxtest::MessageText());
                EXPECT_TRUE(afxtest::MessageIconIsWarning());
                afxtest::PressEscape();
            });
        }
        Then(Window::FileDialog, [&] {
            EXPECT_EQ(c.reason.empty() ? dir.File("sub") : dir.path(), afxtest::FileDialogFolder());
            afxtest::CancelFileDialog();
        });
    }
    EndWithEscape();
    EXPECT_EQ((std::vector<std::string>{"main.cpp", "sub"}), Names(dir.path()));
}

// A typed pattern lists what matches it and picks nothing.
TEST_F(BuildHtmlDlgTest, TypedPatternListsItsMatches) {
    ASSERT_TRUE(WriteBytes(dir.File("notes.txt"), "x"));
    ASSERT_TRUE(WriteBytes(dir.File("other.TXT"), "x"));
    ASSERT_TRUE(WriteBytes(dir.File("note.txt"), "x"));
    ASSERT_EQ(0, mkdir(dir.File("sub").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("sub/inner.txt"), "x"));
    const struct {
        std::string typed, folder;        // the folder the dialog shows then
        std::vector<std::string> listed;  // folders too, as always
    } cases[] = {
        {"*.txt", "", {"note.txt", "notes.txt", "other.TXT", "sub"}},
        {"note?.txt", "", {"notes.txt", "sub"}},
        {"sub/*.txt", "sub", {"inner.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeInTheFolder(c.typed);
        Then(Window::FileDialog, [&] {
            const std::string folder = c.folder.empty() ? dir.path() : dir.File(c.folder);
            EXPECT_EQ(folder, afxtest::FileDialogFolder());
            EXPECT_EQ(c.listed, Sorted(afxtest::ListedFiles(folder, -1)));
            afxtest::CancelFileDialog();
        });
    }
    EndWithEscape();
    EXPECT_EQ(Sorted({"main.cpp", "note.txt", "notes.txt", "other.TXT", "sub"}), Names(dir.path()));
}

// "~" in a typed name is the home folder.
TEST_F(BuildHtmlDlgTest, TypedNameInTheHomeFolder) {
    // HOME as it was once the test ends, however it ends.
    struct HomeKept {
        const char* home = std::getenv("HOME");
        const std::string before = home ? home : "";
        ~HomeKept() { home ? setenv("HOME", before.c_str(), 1) : unsetenv("HOME"); }
    } kept;
    ASSERT_EQ(0, mkdir(dir.File("home").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("home/a.cpp"), "int a;\n"));
    setenv("HOME", dir.File("home").c_str(), 1);
    TypeInTheFolder("~");
    Then(Window::FileDialog, [&] {
        EXPECT_EQ(dir.File("home"), afxtest::FileDialogFolder());
        afxtest::ListedFiles(dir.path());
        afxtest::ChooseFile("~/a.cpp");
    });
    ExpectResult("Wrote a.cpp.htm", "in " + dir.File("home"));
    EndWithEscape();
    EXPECT_TRUE(FileExists(dir.File("home/a.cpp.htm")));
}

// A file dialog cancelled gives the keyboard focus back to Select File, not to
// the Open Page beside it, which Enter would then press; so does a conversion
// once done, which took the focus with the buttons.
TEST_F(BuildHtmlDlgTest, CancelledFileDialogGivesTheFocusBack) {
    SelectFile(source);
    ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_EQ("Select File", afxtest::FocusedButton()); });
    ThenWhen(Window::Dialog, Idle, [] { afxtest::Click("Select File"); });
    Then(Window::FileDialog, [] { afxtest::CancelFileDialog(); });
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_EQ("Select File", afxtest::FocusedButton()); });
    EndWithEscape();
}

// The file dialog opens in the folder of the file picked last.
TEST_F(BuildHtmlDlgTest, FileDialogOpensWhereTheLastFileWas) {
    ASSERT_EQ(0, mkdir(dir.File("sub").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("sub/a.cpp"), "int a;\n"));
    SelectFile(dir.File("sub/a.cpp"));
    ThenWhen(Window::Dialog, Idle, [] { afxtest::Click("Select File"); });
    Then(Window::FileDialog, [&] {
        EXPECT_EQ(dir.File("sub"), afxtest::FileDialogFolder());
        afxtest::CancelFileDialog();
    });
    EndWithEscape();
}

// The page is written, the window says which and where, and opens it.
TEST_F(BuildHtmlDlgTest, SelectFileWritesThePageAndSaysWhere) {
    size_t opened = afxtest::OpenedDocuments().size();
    SelectFile(source);
    ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
    ThenWhen(Window::Dialog, Idle, [] { afxtest::Click("Open Page"); });
    EndWithEscape();
    EXPECT_NE(std::string::npos,
              ReadBytes(source + ".htm").find("<span class=keyword>int</span> main"));
    std::vector<std::string> documents = afxtest::OpenedDocuments();
    ASSERT_EQ(opened + 1, documents.size());
    EXPECT_EQ(source + ".htm", documents.back());
}

// A page removed since it was written is not handed to the desktop: the window
// says why it cannot be shown.
TEST_F(BuildHtmlDlgTest, OpenPageOfAPageRemovedSaysWhy) {
    const std::string page = source + ".htm";
    SelectFile(source);
    ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
    ThenWhen(Window::Dialog, Idle, [&page] {
        ASSERT_EQ(0, unlink(page.c_str()));
        afxtest::Click("Open Page");
    });
    ExpectWarning("The desktop could not show the page\n" + page + ": No such file or directory",
                  page);
    EndWithEscape();
}

// Open Page through the desktop's own opener: when it finds no program to show
// the page, or the program fails, the window says so, of the page it was
// asked for, even once another was asked for since; when it shows the page,
// nothing more is said.
TEST_F(BuildHtmlDlgTest, OpenPageSaysWhenTheDesktopCannotShowThePage) {
    const std::string bin = dir.File("bin"), asked = dir.File("asked");
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    struct Kept {
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ~Kept() {
            setenv("PATH", path.c_str(), 1);
            unsetenv("ASKED");
            afxtest::UseTheDesktopsOpener(false);
        }
    } kept;
    setenv("PATH", bin.c_str(), 1);  // the test's opener, or none
    setenv("ASKED", asked.c_str(), 1);
    afxtest::UseTheDesktopsOpener(true);
    const std::string other = dir.File("other.cpp");
    ASSERT_TRUE(WriteBytes(other, "int other;\n"));
    const std::string page = source + ".htm", otherPage = other + ".htm";
    const std::string noProgram = "The desktop has no program to show the page\n",
                      failed = "The desktop could not show the page\n";
    // Each opener says what it was asked, its process and its session, on a
    // line of the file at $ASKED.
    const std::string says =
        "#!/bin/sh\nread -r a b c d e session rest </proc/$$/stat\n"
        "echo \"$1 $$ $session\" >>\"$ASKED\"\n";
    const struct {
        const char* name;
        std::string opener;   // the script at bin/xdg-open, or none
        std::string warning;  // "" when the page is shown
        bool thenOther;       // another page is asked for before the answer
    } cases[] = {
        {"no opener", "", noProgram + page, false},
        {"no program", says + "echo \"no method available for opening '$1'\" >&2\nexit 3\n",
         noProgram + page, false},
        {"the program failed", says + "exit 4\n", failed + page, false},
        {"shown", says, "", false},
        {"an earlier page's late answer",
         says + "case \"$1\" in *main.cpp.htm) /bin/sleep 1; exit 3;; esac\n", noProgram + page,
         true},
    };
    SelectFile(source);
    ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
    for (const auto& c : cases) {
        // Put in place as the step comes, for the steps run once all are set.
        ThenWhen(Window::Dialog, Idle, [&bin, &asked, c] {
            const std::string opener = bin + "/xdg-open";
            unlink(opener.c_str());
            unlink(asked.c_str());
            if (!c.opener.empty()) {
                ASSERT_TRUE(WriteBytes(opener, c.opener)) << c.name;
                ASSERT_EQ(0, chmod(opener.c_str(), 0755)) << c.name;
            }
            afxtest::Click("Open Page");
        });
        if (c.thenOther) {
            SelectFile(other);
            ExpectResult("Wrote other.cpp.htm", "in " + dir.path());
            ThenWhen(Window::Dialog, Idle, [] { afxtest::Click("Open Page"); });
        }
        if (!c.warning.empty()) {
            ExpectWarning(c.warning, c.warning.substr(c.warning.find('\n') + 1));
        } else {
            ThenWhen(
                Window::Dialog, [&asked] { return FileExists(asked); },
                [&asked, &page, c] {
                    std::istringstream said(ReadBytes(asked));
                    std::string url, process, session;
                    said >> url >> process >> session;
                    EXPECT_EQ("file://" + page, url) << c.name;
                    // A session of its own, out of the reach of a stop signal
                    // sent to this program's group.
                    EXPECT_EQ(process, session) << c.name;
                });
        }
    }
    EndWithEscape();
    EXPECT_TRUE(FileExists(otherPage));
}

// A line too long for its place loses its middle, and shows whole on hover,
// its spaces as they stand and what would be markup as text.
TEST_F(BuildHtmlDlgTest, LongLinesShowWholeOnHover) {
    std::string folder =
        dir.File(std::string(60, 'f') + "  two  <b>&amp;  " + std::string(60, 'g'));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_TRUE(WriteBytes(folder + "/a.cpp", "int a;\n"));
    std::string name = "an_extremely_long_source_file_name_that_goes_on.cpp";
    ASSERT_TRUE(WriteBytes(dir.File(name), "int b;\n"));
    struct Line {
        std::string whole;
        bool cut;
    };
    const struct {
        std::string source;
        Line line, folderLine;
    } cases[] = {
        {folder + "/a.cpp", {"Wrote a.cpp.htm", false}, {"in " + folder, true}},
        {dir.File(name), {"Wrote " + name + ".htm", true}, {"in " + dir.path(), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        SelectFile(c.source);
        ThenWhen(Window::Dialog, Idle, [&] {
            std::vector<std::string> labels = afxtest::LabelTexts();
            ASSERT_EQ(2u, labels.size());
            for (const auto& [shown, line] :
                 {std::pair(labels[0], c.line), {labels[1], c.folderLine}}) {
                if (!line.cut) {
                    EXPECT_EQ(line.whole, shown);
                    continue;
                }
                // Both ends stay, with an ellipsis between them.
                EXPECT_NE(std::string::npos, shown.find("\xE2\x80\xA6"));
                EXPECT_EQ(line.whole.substr(0, 8), shown.substr(0, 8));
                EXPECT_EQ(line.whole.substr(line.whole.size() - 8), shown.substr(shown.size() - 8));
                EXPECT_EQ(line.whole, afxtest::ToolTipOf(shown));
            }
        });
    }
    EndWithEscape();
}

// After a page was written, Open Page opens nothing the window no longer names.
TEST_F(BuildHtmlDlgTest, MissingSourceIsAnErrorLoadingFile) {
    std::string missing = dir.File("missing.cpp");
    SelectFile(source);
    ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
    SelectFile(missing);
    ExpectWarning("error loading file\n" + missing + ": No such file or directory", missing);
    ExpectResult("missing.cpp: error loading file", "in " + dir.path());
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_FALSE(afxtest::ButtonEnabled("Open Page")); });
    EndWithEscape();
    EXPECT_FALSE(FileExists(missing + ".htm"));
}

// A name too long for a line of a warning is shown cut in its middle, so that
// nothing runs past the box's edge, and the whole text below it, where a line
// breaks anywhere; one that fits is shown as it is. Ctrl+C copies what is
// selected, or else the whole text.
TEST_F(BuildHtmlDlgTest, LongNameInAWarning) {
    const struct {
        size_t letters;
        bool cut;
    } cases[] = {{30, false}, {130, true}};
    for (const auto& c : cases) {
        const std::string name = dir.File(std::string(c.letters, 'n') + ".cpp");
        ASSERT_TRUE(WriteBytes(name, "int x;\n"));
        ASSERT_EQ(0, mkdir((name + ".htm").c_str(), 0755));
        const std::string whole = "error writing file\n" + name + ".htm: Is a directory";
        SelectFile(name);
        Then(Window::MessageBox, [whole, c] {
            SCOPED_TRACE(c.letters);
            const std::string shown = afxtest::MessageTextShown();
            EXPECT_TRUE(afxtest::MessageFitsItsBox()) << shown;
            EXPECT_TRUE(afxtest::FitsTheScreen());
            if (c.cut) {
                EXPECT_NE(std::string::npos, shown.find("n\xE2\x80\xA6n")) << shown;
                EXPECT_EQ(shown + "\n" + whole, afxtest::MessageText());
            } else {
                EXPECT_EQ(whole, afxtest::MessageText());
            }
            afxtest::CopyFromMessage();
            EXPECT_EQ(whole, afxtest::ClipboardText());
            if (c.cut) {
                afxtest::SelectInMessageArea("Is a directory");
                afxtest::CopyFromMessage();
                EXPECT_EQ("Is a directory", afxtest::ClipboardText());
            }
            afxtest::PressEscape();
        });
    }
    EndWithEscape();
}

TEST_F(BuildHtmlDlgTest, EmptySourceGetsAPage) {
    std::string empty = dir.File("empty.h");
    ASSERT_TRUE(WriteBytes(empty, ""));
    SelectFile(empty);
    EndWithEscape();
    EXPECT_NE(std::string::npos, ReadBytes(empty + ".htm").find("<pre>\r\n</pre>"));
}

TEST_F(BuildHtmlDlgTest, PageThatCannotBeWrittenIsAnErrorWritingFile) {
    ASSERT_EQ(0, mkdir((source + ".htm").c_str(), 0755));
    SelectFile(source);
    ExpectWarning("error writing file\n" + source + ".htm: Is a directory", source + ".htm");
    ExpectResult("main.cpp.htm: error writing file", "in " + dir.path());
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_FALSE(afxtest::ButtonEnabled("Open Page")); });
    EndWithEscape();
    EXPECT_EQ("int main() { return 0; }\n", ReadBytes(source));
}

TEST_F(BuildHtmlDlgTest, PageInFolderWithoutRightsIsAnErrorWritingFile) {
    std::string folder = dir.File("locked");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    std::string locked = folder + "/a.cpp";
    ASSERT_TRUE(WriteBytes(locked, "int a;\n"));
    ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    OrdinaryUserScope user(dir.path());  // root may write into any folder
    if (!user.Why().empty()) GTEST_SKIP() << user.Why();
    SelectFile(locked);
    ExpectWarning("error writing file\n" + locked + ".htm: Permission denied", locked + ".htm");
    EndWithEscape();
    EXPECT_FALSE(FileExists(locked + ".htm"));
}

// A folder below a dropped one that cannot be read is a failure of the batch,
// and counts in it once, the dropped one dropped through a link as well.
TEST_F(BuildHtmlDlgTest, UnreadableFolderCountsInTheBatch) {
    std::string tree = dir.File("tree");
    ASSERT_EQ(0, mkdir(tree.c_str(), 0755));
    ASSERT_EQ(0, mkdir((tree + "/locked").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(tree + "/a.c", "int a;\n"));
    ASSERT_TRUE(WriteBytes(tree + "/b.c", "int b;\n"));
    ASSERT_EQ(0, chmod((tree + "/locked").c_str(), 0));
    ASSERT_EQ(0, symlink(tree.c_str(), dir.File("link").c_str()));
    OrdinaryUserScope user(dir.path());  // root may read any folder
    if (!user.Why().empty()) GTEST_SKIP() << user.Why();
    Then(Window::Dialog, [&] { afxtest::DropFiles({tree, dir.File("link")}); });
    ExpectWarning("Wrote 2 of 3 pages; this failed:\nerror reading folder: " + tree +
                      "/locked: Permission denied",
                  "Build HTML");
    ExpectResult("Wrote 2 of 3 pages, the last: b.c.htm", "in " + tree);
    // Dropped alone, it is a failure, not a folder without sources.
    Then(Window::Dialog, [&] { afxtest::DropFiles({tree + "/locked"}); });
    ExpectWarning("error reading folder\n" + tree + "/locked: Permission denied", tree + "/locked");
    ExpectResult("locked: error reading folder", "in " + tree);
    // Dropped with the folder above it, in either order, it fails once.
    for (const std::vector<std::string>& drop :
         {std::vector<std::string>{tree, tree + "/locked"},
          std::vector<std::string>{tree + "/locked", tree}}) {
        ThenWhen(Window::Dialog, Idle, [drop] { afxtest::DropFiles(drop); });
        ExpectWarning("Wrote 2 of 3 pages; this failed:\nerror reading folder: " + tree +
                          "/locked: Permission denied",
                      "Build HTML");
        ExpectResult("Wrote 2 of 3 pages, the last: b.c.htm", "in " + tree);
    }
    EndWithEscape();
    chmod((tree + "/locked").c_str(), 0755);
}

TEST_F(BuildHtmlDlgTest, CancellingChangesNothing) {
    Then(Window::Dialog, [] { afxtest::Click("Select File"); });
    Then(Window::FileDialog, [] { afxtest::CancelFileDialog(); });
    EndWithEscape();
    EXPECT_EQ(std::vector<std::string>{"main.cpp"}, Names(dir.path()));
}

// Each command keeps nothing: two files in a row give the pages fresh starts give.
TEST_F(BuildHtmlDlgTest, TwoFilesInARow) {
    std::string second = dir.File("second.h");
    ASSERT_TRUE(WriteBytes(source, "/* open comment\nint a;\n"));
    ASSERT_TRUE(WriteBytes(second, "int b; // done\n"));
    SelectFile(source);
    SelectFile(second);
    EndWithEscape();
    std::string first = ReadBytes(source + ".htm");
    std::string next = ReadBytes(second + ".htm");
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(second).outcome);
    EXPECT_EQ(ReadBytes(source + ".htm"), first);
    EXPECT_EQ(ReadBytes(second + ".htm"), next);
    EXPECT_NE(std::string::npos, next.find("<span class=keyword>int</span> b"));
}

// Dropped files are converted one after the other, whatever bytes their names
// hold; a missing one does not stop the rest, and is named at the end.
TEST_F(BuildHtmlDlgTest, DropFiles) {
    std::string latin1 = dir.File("caf\xE9.h");
    std::string missing = dir.File("missing.cpp");
    ASSERT_TRUE(WriteBytes(latin1, "int cafe;\n"));
    Then(Window::Dialog, [&] { afxtest::DropFiles({source, missing, latin1}); });
    ExpectWarning("Wrote 2 of 3 pages; this failed:\nerror loading file: " + missing +
                      ": No such file or directory",
                  "Build HTML");
    ExpectResult("Wrote 2 of 3 pages, the last: caf\xEF\xBF\xBD.h.htm", "in " + dir.path());
    // What the window wrote, dropped with its sources (all a folder holds), is
    // passed over; dropped alone, the window says why nothing was done.
    const std::string stylesheet = dir.File("mystyles.css");
    ThenWhen(Window::Dialog, Idle, [&] {
        afxtest::DropFiles({source, source + ".htm", stylesheet, latin1 + ".htm"});
    });
    ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
    ThenWhen(Window::Dialog, Idle, [&] { afxtest::DropFiles({source + ".htm"}); });
    ExpectResult("Not a source: main.cpp.htm", "in " + dir.path());
    Then(Window::Dialog, [] { EXPECT_FALSE(afxtest::ButtonEnabled("Open Page")); });
    ThenWhen(Window::Dialog, Idle, [&] { afxtest::DropFiles({source + ".htm", stylesheet}); });
    ExpectResult("Not sources: pages and mystyles.css", "in " + dir.path());
    EndWithEscape();
    EXPECT_TRUE(FileExists(source + ".htm"));
    EXPECT_NE(std::string::npos, ReadBytes(latin1 + ".htm").find("cafe"));
    EXPECT_TRUE(FileExists(stylesheet));
    EXPECT_FALSE(FileExists(source + ".htm.htm"));
    EXPECT_FALSE(FileExists(stylesheet + ".htm"));
}

// A dropped file may be named by any form of a local file's address: with no
// host, as some programs write it, with this machine's, or with an empty one,
// its scheme and host in any case.
TEST_F(BuildHtmlDlgTest, DropFileAddresses) {
    for (const std::string& address : {"file:" + source, "file://localhost" + source,
                                       "file://" + source, "FILE://LocalHost" + source}) {
        ThenWhen(Window::Dialog, Idle, [&, address] {
            unlink((source + ".htm").c_str());
            afxtest::DropUris({address});
        });
        ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
        Then(Window::Dialog, [this] { EXPECT_TRUE(FileExists(source + ".htm")); });
    }
    EndWithEscape();
}

// A dropped folder gives the C and C++ sources below it, as the command's -r.
TEST_F(BuildHtmlDlgTest, DropFolder) {
    std::string tree = dir.File("tree");
    ASSERT_EQ(0, mkdir(tree.c_str(), 0755));
    ASSERT_EQ(0, mkdir((tree + "/sub").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(tree + "/a.c", "int a;\n"));
    ASSERT_TRUE(WriteBytes(tree + "/readme.txt", "x"));
    ASSERT_TRUE(WriteBytes(tree + "/sub/b.hpp", "int b;\n"));
    Then(Window::Dialog, [&] { afxtest::DropFiles({tree}); });
    ExpectResult("Wrote 2 pages, the last: b.hpp.htm", "in " + tree + "/sub");
    // A folder's sources come in their turn, before what was dropped after it,
    // and count in the batch.
    std::string after = dir.File("after.c");
    ASSERT_TRUE(WriteBytes(after, "int after;\n"));
    ThenWhen(Window::Dialog, Idle, [&] { afxtest::DropFiles({tree, after}); });
    ExpectResult("Wrote 3 pages, the last: after.c.htm", "in " + dir.path());
    // A folder without sources says so.
    ASSERT_EQ(0, mkdir(dir.File("empty").c_str(), 0755));
    ThenWhen(Window::Dialog, Idle, [&] { afxtest::DropFiles({dir.File("empty")}); });
    ExpectResult("No C or C++ sources in empty", "in " + dir.path());
    // Given with a source, before or after it, the batch ends by naming the
    // page it wrote, the one Open Page opens. With another folder without
    // sources, or a source that gives no page, the last one says why.
    ASSERT_EQ(0, mkdir(dir.File("empty2").c_str(), 0755));
    const std::string missing = dir.File("missing.c");
    const struct {
        std::vector<std::string> given;
        const char* result;
        bool warned;
    } withOthers[] = {
        {{after, dir.File("empty")}, "Wrote 1 page: after.c.htm", false},
        {{dir.File("empty"), after}, "Wrote 1 page: after.c.htm", false},
        {{dir.File("empty"), dir.File("empty2")}, "No C or C++ sources in empty2", false},
        {{dir.File("empty"), missing}, "missing.c: error loading file", true},
    };
    for (const auto& c : withOthers) {
        ThenWhen(Window::Dialog, Idle, [given = c.given] { afxtest::DropFiles(given); });
        if (c.warned) {
            ExpectWarning("error loading file\n" + missing + ": No such file or directory",
                          missing);
        }
        ExpectResult(c.result, "in " + dir.path());
    }
    // A source given again, through another path or in a folder given too, is
    // converted and counted once; a hard link of it has a page of its own.
    ASSERT_EQ(0, symlink(tree.c_str(), dir.File("link").c_str()));
    ASSERT_EQ(0, link((tree + "/a.c").c_str(), dir.File("hard.c").c_str()));
    ThenWhen(Window::Dialog, Idle, [&] {
        afxtest::DropFiles({tree + "/a.c", tree, dir.File("link") + "/a.c", dir.File("hard.c")});
    });
    ExpectResult("Wrote 3 pages, the last: hard.c.htm", "in " + dir.path());
    // Given again in a drop of its own, perhaps changed since, it is converted again.
    ASSERT_TRUE(WriteBytes(tree + "/a.c", "int changed;\n"));
    ThenWhen(Window::Dialog, Idle, [&] { afxtest::DropFiles({tree + "/a.c"}); });
    ExpectResult("Wrote a.c.htm", "in " + tree);
    EndWithEscape();
    EXPECT_NE(std::string::npos, ReadBytes(tree + "/a.c.htm").find("changed"));
    EXPECT_TRUE(FileExists(dir.File("hard.c.htm")));
    EXPECT_EQ(Sorted({"a.c", "a.c.htm", "mystyles.css", "readme.txt", "sub"}), Names(tree));
    EXPECT_EQ(Sorted({"b.hpp", "b.hpp.htm", "mystyles.css"}), Names(tree + "/sub"));
    EXPECT_TRUE(FileExists(after + ".htm"));
}

// A folder whose walk lasts about five seconds here: the window answers
// meanwhile, with the progress box after half a second counting the sources
// found so far; Cancel, or closing the window, stops the walk and the batch
// before any page of it is written, and the window goes on working.
TEST_F(BuildHtmlDlgTest, LongFolderWalkKeepsTheWindowAnswering) {
    std::string tree = dir.File("tree");
    int sources = 0;
    WriteSlowTree(tree, &sources);
    ASSERT_FALSE(HasFatalFailure());
    auto nothingWritten = [&] {
        std::vector<std::string> folders = Names(tree);
        EXPECT_EQ(static_cast<size_t>(sources), folders.size());
        for (const std::string& folder : folders) {
            std::vector<std::string> names = Names(tree + "/" + folder);
            EXPECT_TRUE(std::none_of(names.begin(), names.end(), IsWrittenByTheProgram)) << folder;
        }
    };

    Then(Window::Dialog, [&] { afxtest::DropFiles({tree}); });
    Then(Window::Dialog, [] {
        EXPECT_TRUE(afxtest::CursorIsBusy());
        EXPECT_FALSE(afxtest::ButtonEnabled("Select File"));
    });
    Then(Window::ModelessDialog, [&] {
        std::vector<std::string> labels = afxtest::LabelTexts();
        ASSERT_EQ(1u, labels.size());
        const std::string looking = "Looking for sources in tree (";
        ASSERT_EQ(0u, labels[0].find(looking)) << labels[0];
        int found = std::atoi(labels[0].c_str() + looking.size());
        EXPECT_EQ(looking + std::to_string(found) + " found)", labels[0]);
        EXPECT_LT(found, sources) << "the walk is still under way";
        EXPECT_EQ(0.0, afxtest::ProgressBarPart());
        afxtest::Click("Cancel");
    });
    ExpectResult("Cancelled: no pages written for tree", "in " + dir.path());
    SelectFile(source);
    ExpectResult("Wrote main.cpp.htm", "in " + dir.path());
    // Cancelled after a source's page was written, the batch says so, and
    // Open Page is greyed with the page no longer named.
    ThenWhen(Window::Dialog, Idle, [&] { afxtest::DropFiles({source, tree}); });
    Then(Window::ModelessDialog, [] { afxtest::Click("Cancel"); });
    ExpectResult("Cancelled: 1 page written", "");
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_FALSE(afxtest::ButtonEnabled("Open Page")); });
    EndWithEscape();
    nothingWritten();

    for (auto close : {afxtest::CloseBox, afxtest::PressEscape}) {
        Then(Window::Dialog, [&] { afxtest::DropFiles({tree}); });
        Then(Window::Dialog, close);
        EXPECT_EQ(IDCANCEL, dialog->DoModal());
        nothingWritten();
    }
}

// Files given to the dialog (from the command line) are converted once it shows.
TEST_F(BuildHtmlDlgTest, FilesGivenBeforeItShows) {
    std::string missing = dir.File("missing.h");
    dialog->ConvertWhenShown({source, missing});
    ExpectWarning("Wrote 1 of 2 pages; this failed:\nerror loading file: " + missing +
                      ": No such file or directory",
                  "Build HTML");
    ExpectResult("Wrote 1 of 2 pages: main.cpp.htm", "in " + dir.path());
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_TRUE(afxtest::ButtonEnabled("Open Page")); });
    EndWithEscape();
    EXPECT_TRUE(FileExists(source + ".htm"));
}

// A batch goes on past its failures and names them all in one box at its end,
// the first twenty of them in full.
TEST_F(BuildHtmlDlgTest, BatchFailuresShowInOneBoxAtItsEnd) {
    std::string tree = dir.File("tree");
    ASSERT_EQ(0, mkdir(tree.c_str(), 0755));
    for (const char* name : {"a.c", "b.c", "c.c", "d.c", "e.c"}) {
        ASSERT_TRUE(WriteBytes(tree + "/" + name, "int x;\n"));
    }
    ASSERT_EQ(0, mkdir((tree + "/b.c.htm").c_str(), 0755));
    ASSERT_EQ(0, mkdir((tree + "/d.c.htm").c_str(), 0755));
    std::string missing = dir.File("missing.cpp");
    Then(Window::Dialog, [&] { afxtest::DropFiles({tree, missing}); });
    ExpectWarning(
        "Wrote 3 of 6 pages; these failed:\n"
        "error writing file: " +
            tree +
            "/b.c.htm: Is a directory\n"
            "error writing file: " +
            tree +
            "/d.c.htm: Is a directory\n"
            "error loading file: " +
            missing + ": No such file or directory",
        "Build HTML");
    ExpectResult("Wrote 3 of 6 pages, the last: e.c.htm", "in " + tree);

    std::vector<std::string> absent;
    std::string lines;
    for (int i = 0; i < 1001; ++i) {  // long names, each on lines of its own
        absent.push_back(dir.File(std::string(150, 'a') + "bsent" + std::to_string(i) + ".h"));
        if (i < 1000)
            lines += "\nerror loading file: " + absent.back() + ": No such file or directory";
    }
    Then(Window::Dialog, [&] { afxtest::DropFiles(absent); });
    ExpectWarning("Wrote 0 of 1001 pages; these failed:" + lines + "\nand 1 more", "Build HTML");
    ExpectResult("Wrote 0 of 1001 pages", "");
    EndWithEscape();
    EXPECT_EQ(Sorted({"a.c", "a.c.htm", "b.c", "b.c.htm", "c.c", "c.c.htm", "d.c", "d.c.htm", "e.c",
                      "e.c.htm", "mystyles.css"}),
              Names(tree));
}

// The pages of a dropped folder stay in it: a folder of it made a link to one
// elsewhere after the walk found its sources gets no page there, and the
// batch says why.
TEST_F(BuildHtmlDlgTest, PagesOfADroppedFolderStayInIt) {
    const std::string tree = dir.File("tree"), outside = dir.File("outside");
    for (const std::string& folder : {tree, tree + "/a", tree + "/z", outside}) {
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    }
    WriteSlowSource(tree + "/a/slow.cpp");  // converted first
    ASSERT_TRUE(WriteBytes(tree + "/z/z.cpp", "int z;\n"));
    ASSERT_TRUE(WriteBytes(outside + "/z.cpp", "int z;\n"));
    Then(Window::Dialog, [&] { afxtest::DropFiles({tree}); });
    Then(Window::ModelessDialog, [&] {
        EXPECT_EQ(std::vector<std::string>{"Converting slow.cpp (1 of 2)"}, afxtest::LabelTexts());
        EXPECT_EQ(0, rename((tree + "/z").c_str(), dir.File("z.old").c_str()));
        EXPECT_EQ(0, symlink(outside.c_str(), (tree + "/z").c_str()));
    });
    ExpectWarning(
        "Wrote 1 of 2 pages; this failed:\nerror writing file: " + tree +
            "/z/z.cpp.htm: its folder was moved or replaced by a link since its source was found",
        "Build HTML");
    ExpectResult("Wrote 1 of 2 pages: slow.cpp.htm", "in " + tree + "/a");
    EndWithEscape();
    EXPECT_EQ(std::vector<std::string>{"z.cpp"}, Names(outside));
}

// A file given by a relative path is named from the root, as the file dialog
// names it.
TEST_F(BuildHtmlDlgTest, RelativePathsAreNamedInFull) {
    char* before = getcwd(nullptr, 0);
    ASSERT_TRUE(before);
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    ASSERT_EQ(0, mkdir("sub", 0755));
    const struct {
        std::string given, line, folderLine;
        std::string missing;  // the file of the "error loading file" box, or ""
    } cases[] = {
        {"missing.h", "missing.h: error loading file", "in " + dir.path(), dir.File("missing.h")},
        {"./sub//./missing.h", "missing.h: error loading file", "in " + dir.File("sub"),
         dir.File("sub/missing.h")},
        {".", "Wrote main.cpp.htm", "in " + dir.path(), ""},  // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        dialog->ConvertWhenShown({c.given});
        if (!c.missing.empty()) {
            ExpectWarning("error loading file\n" + c.missing + ": No such file or directory",
                          c.missing);
        }
        ExpectResult(c.line, c.folderLine);
        EndWithEscape();
    }
    EXPECT_EQ(0, chdir(before));
    free(before);
}

// What a name shows as, character by character at the edges of each range of
// characters that cannot be shown: controls, direction marks, separators,
// embeddings, overrides and isolates; and bytes of no valid UTF-8 sequence,
// which stand as they are unless asked for as "?".
TEST(ShownText, EachCharacterThatCannotBeShownIsAQuestionMark) {
    const struct {
        const char* text;
        const char* shown;  // with invalid bytes as they are
        const char* shownStrict;
    } cases[] = {
        {"\x1f \x7e", "? ~", "? ~"},
        {"\x7f\xc2\x9f\xc2\xa0", "??\xc2\xa0", "??\xc2\xa0"},
        {"\xd8\x9b\xd8\x9c\xd8\x9d", "\xd8\x9b?\xd8\x9d", "\xd8\x9b?\xd8\x9d"},
        {"\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\x90", "\xe2\x80\x8d??\xe2\x80\x90",
         "\xe2\x80\x8d??\xe2\x80\x90"},
        {"\xe2\x80\xa7\xe2\x80\xa8\xe2\x80\xae\xe2\x80\xaf", "\xe2\x80\xa7??\xe2\x80\xaf",
         "\xe2\x80\xa7??\xe2\x80\xaf"},
        {"\xe2\x81\xa5\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xaa", "\xe2\x81\xa5??\xe2\x81\xaa",
         "\xe2\x81\xa5??\xe2\x81\xaa"},
        // Overlong, surrogate, too high, cut: each byte is none of a character.
        {"\xe0\x80\xaf", "\xe0\x80\xaf", "???"},
        {"\xe0\x9f\xbf", "\xe0\x9f\xbf", "???"},
        {"\xed\xa0\x80", "\xed\xa0\x80", "???"},
        {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80", "????"},
        {"a\xe2\x82", "a\xe2\x82", "a??"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.shown, ShownText(c.text, false));
        EXPECT_EQ(c.shownStrict, ShownText(c.text, true));
    }
}

// The window keeps a list of its own of the characters that turn text (its layer
// sees no converter): it must be the one the command and the index use.
TEST(ShownText, TurnsTextAsTheCommandDoes) {
    for (uint32_t c = 0xA0; c < 0x30000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string utf8;
        if (c < 0x800) {
            utf8 = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            utf8 = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        }
        ASSERT_EQ(TurnsText(c), ShownText(utf8, true) == "?") << std::hex << c;
    }
}

// A control character of a name shows as "?" in the window and its boxes, so
// that no name can break the line it stands on or turn the text around.
TEST_F(BuildHtmlDlgTest, NamesShowControlCharactersAsQuestionMarks) {
    std::string twoLines = dir.File("two\nlines.c");
    ASSERT_TRUE(WriteBytes(twoLines, "int x;\n"));
    dialog->ConvertWhenShown({twoLines});
    ExpectResult("Wrote two?lines.c.htm", "in " + dir.path());
    EndWithEscape();
    EXPECT_TRUE(FileExists(twoLines + ".htm"));

    // Tab, ESC, a line separator (U+2028), a C1 control (U+0085) and a
    // direction override (U+202E); é stands as it is.
    std::string missing = dir.File("tab\there\033[2J\xE2\x80\xA8\xC2\x85\xE2\x80\xAE\xC3\xA9.c");
    std::string shown = dir.File("tab?here?[2J???\xC3\xA9.c");
    dialog->ConvertWhenShown({missing});
    ExpectWarning("error loading file\n" + shown + ": No such file or directory", shown);
    ExpectResult("tab?here?[2J???\xC3\xA9.c: error loading file", "in " + dir.path());
    EndWithEscape();

    // The progress box names the file it converts the same way.
    std::string slow = dir.File("slow\n\xE2\x80\xAE.cpp");
    WriteSlowSource(slow);
    Then(Window::Dialog, [&] { afxtest::DropFiles({slow}); });
    Then(Window::ModelessDialog, [] {
        EXPECT_EQ(std::vector<std::string>{"Converting slow??.cpp"}, afxtest::LabelTexts());
        afxtest::Click("Cancel");
    });
    ExpectResult("Cancelled: no page written for slow??.cpp", "in " + dir.path());
    EndWithEscape();
}

// The bar of a batch counts its files: past three of four, it stands past three
// quarters however little of the fourth is done. Cancelled, the batch says how
// many pages it wrote before, and that it did not try them all, and Open Page
// opens none of them.
TEST_F(BuildHtmlDlgTest, BatchProgressCountsFiles) {
    std::string a = dir.File("a.cpp"), b = dir.File("b.cpp"), missing = dir.File("missing.cpp");
    ASSERT_TRUE(WriteBytes(a, "int a;\n"));
    ASSERT_TRUE(WriteBytes(b, "int b;\n"));
    WriteSlowSource(source);
    Then(Window::Dialog, [&] { afxtest::DropFiles({a, missing, b, source}); });
    const std::vector<std::string> converting = {"Converting main.cpp (4 of 4)"};
    // The box may show before the first three are done, on a slow machine.
    ThenWhen(
        Window::ModelessDialog, [&] { return afxtest::LabelTexts() == converting; },
        [&] {
            double part = afxtest::ProgressBarPart();
            EXPECT_GT(part, 0.74);  // three quarters, to the bar's step
            EXPECT_LT(part, 1.0);
            afxtest::Click("Cancel");
        });
    ExpectWarning("Cancelled: 2 of 4 pages written; this failed:\nerror loading file: " + missing +
                      ": No such file or directory",
                  "Build HTML");
    ExpectResult("Cancelled: 2 of 4 pages written", "");
    // That line names no page for Open Page to open.
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_FALSE(afxtest::ButtonEnabled("Open Page")); });
    EndWithEscape();
    EXPECT_TRUE(FileExists(a + ".htm"));
    EXPECT_TRUE(FileExists(b + ".htm"));
    EXPECT_FALSE(FileExists(source + ".htm"));
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
}

// Closing the window, by its close box or Escape, stops a conversion under way:
// the older page stays and no temporary file is left.
TEST_F(BuildHtmlDlgTest, ClosingTheWindowStopsTheConversion) {
    WriteSlowSource(source);
    for (auto close : {afxtest::CloseBox, afxtest::PressEscape}) {
        ASSERT_TRUE(WriteBytes(source + ".htm", "the older page"));
        SelectFile(source);
        ThenWhen(
            Window::Dialog, [this] { return PartWritten(); }, close);
        EXPECT_EQ(IDCANCEL, dialog->DoModal());
        EXPECT_EQ("the older page", Abridged(ReadBytes(source + ".htm")));
        EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
    }
}

// A stop signal closes whatever is in the way, a menu or a box, and then the
// window, whose conversion stops as when its close box is used.
TEST_F(BuildHtmlDlgTest, StopSignalClosesWhatIsInTheWay) {
    WriteSlowSource(source);
    AfxGetApp()->m_pMainWnd = dialog.get();
    auto stop = [] {
        afxtest::ExpectAllClosedWithin(3000);
        raise(SIGTERM);
    };
    const struct {
        const char* inTheWay;
        std::function<void()> openAndStop;
    } cases[] = {
        {"the system menu",
         [&] {
             Then(Window::Dialog, afxtest::PressShiftF10);
             Then(Window::Menu, stop);
         }},
        {"the About box",
         [&] {
             Then(Window::Dialog, afxtest::PressShiftF10);
             Then(Window::Menu, [] { afxtest::ChooseMenuItem("&About Zentrel..."); });
             ThenWhen(
                 Window::Dialog, [] { return afxtest::Title() == "About Zentrel"; }, stop);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inTheWay);
        ASSERT_TRUE(AfxCatchStopSignals());
        ASSERT_TRUE(WriteBytes(source + ".htm", "the older page"));
        SelectFile(source);
        // Once the progress box is up, as its coming would close a menu.
        ThenWhen(
            Window::ModelessDialog, [this] { return PartWritten(); }, [] {});
        c.openAndStop();
        EXPECT_EQ(IDCANCEL, dialog->DoModal());
        EXPECT_EQ(SIGTERM, AfxStopSignal());
        EXPECT_EQ("the older page", Abridged(ReadBytes(source + ".htm")));
        EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
    }
    AfxGetApp()->m_pMainWnd = nullptr;
}

// A source big enough that its conversion lasts about two seconds here: the
// window answers meanwhile, shows the busy cursor at once and the progress box
// after half a second, and Cancel leaves the older page as it was.
TEST_F(BuildHtmlDlgTest, LongConversionKeepsTheWindowAnswering) {
    WriteSlowSource(source);
    ASSERT_TRUE(WriteBytes(source + ".htm", "the older page"));
    std::string other = dir.File("other.cpp");
    ASSERT_TRUE(WriteBytes(other, "int other;\n"));

    SelectFile(source);
    Then(Window::Dialog, [&] {
        EXPECT_TRUE(afxtest::CursorIsBusy());
        EXPECT_FALSE(afxtest::ButtonEnabled("Select File"));
        // They wait for the one under way: a source given twice in one drop
        // counts once, and one given again in a later drop, perhaps changed
        // meanwhile, once more.
        afxtest::DropFiles({other, dir.path() + "/./other.cpp"});
    });
    Then(Window::Dialog, [&] { afxtest::DropFiles({other}); });
    Then(Window::ModelessDialog, [&] {
        EXPECT_EQ("Build HTML", afxtest::Title());
        EXPECT_EQ(std::vector<std::string>{"Converting main.cpp (1 of 3)"}, afxtest::LabelTexts());
        EXPECT_EQ("the older page", Abridged(ReadBytes(source + ".htm")));
        EXPECT_FALSE(FileExists(other + ".htm"));
        afxtest::Click("Cancel");
    });
    ExpectResult("Cancelled: 0 of 3 pages written", "");
    ThenWhen(Window::Dialog, Idle, [] { EXPECT_FALSE(afxtest::CursorIsBusy()); });
    EndWithEscape();
    EXPECT_EQ("the older page", Abridged(ReadBytes(source + ".htm")));
    EXPECT_EQ(Sorted({"main.cpp", "main.cpp.htm", "mystyles.css", "other.cpp"}), Names(dir.path()));
}

// A dropped folder moved away while its sources are converted, and another put
// at its path, takes no page: not into itself, nor into the other. The
// conversion is held between the walk and the page by a lease the test holds
// on the source.
TEST_F(BuildHtmlDlgTest, FolderMovedAwayWhileItsTreeIsConverted) {
    const std::string tree = dir.File("tree"), other = dir.File("other");
    for (const std::string& folder : {tree, other}) {
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        ASSERT_TRUE(WriteBytes(folder + "/x.c", "int x;\n"));
    }
    HeldLease lease(tree + "/x.c");
    if (!lease.Why().empty()) GTEST_SKIP() << lease.Why();
    Then(Window::Dialog, [&] { afxtest::DropFiles({tree}); });
    // The progress box of the source's conversion, which waits for the lease.
    Then(Window::ModelessDialog, [&] {
        ASSERT_TRUE(lease.WaitUntilAsked(5)) << "the conversion never asked for the source";
        // At once, so that the source's path always names a file.
        EXPECT_EQ(0, renameat2(AT_FDCWD, tree.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE))
            << std::strerror(errno);
        lease.GiveUp();
    });
    const std::string page = tree + "/x.c.htm";
    ExpectWarning("error writing file\n" + page +
                      ": its folder was moved or replaced by a link since its source was found",
                  page);
    ExpectResult("x.c.htm: error writing file", "in " + tree);
    EndWithEscape();
    EXPECT_EQ((std::vector<std::string>{"x.c"}), Names(tree));
    EXPECT_EQ((std::vector<std::string>{"x.c"}), Names(other));
}

// Cancelled, a conversion leaves the older page as it was, and says so.
TEST_F(BuildHtmlDlgTest, CancelLeavesTheOlderPage) {
    WriteSlowSource(source);
    ASSERT_TRUE(WriteBytes(source + ".htm", "the older page"));
    SelectFile(source);
    Then(Window::ModelessDialog, [] { afxtest::Click("Cancel"); });
    ExpectResult("Cancelled: main.cpp.htm is left as it was", "in " + dir.path());
    EndWithEscape();
    EXPECT_EQ("the older page", Abridged(ReadBytes(source + ".htm")));
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
}

// The system menu, by the right mouse button or Shift+F10, ends with a separator
// and the About entry, which opens the About box.
TEST_F(BuildHtmlDlgTest, SystemMenuOpensAboutBox) {
    for (auto open : {afxtest::RightClick, afxtest::PressShiftF10}) {
        Then(Window::Dialog, open);
        Then(Window::Menu, [] {
            std::vector<std::string> items = afxtest::MenuItems();
            ASSERT_GE(items.size(), 3u);
            EXPECT_EQ("&Close", items.front());
            EXPECT_EQ("", items[items.size() - 2]);
            EXPECT_EQ("&About Zentrel...", items.back());
            afxtest::ChooseMenuItem("&About Zentrel...");
        });
        Then(Window::Dialog, [] {
            EXPECT_EQ("About Zentrel", afxtest::Title());
            std::vector<std::string> labels = afxtest::LabelTexts();
            ASSERT_EQ(3u, labels.size());
            EXPECT_EQ("Zentrel Version " BUILDHTML_VERSION, labels[0]);
            EXPECT_EQ("Copyright (C) 2026 Zentrel", labels[1]);
            EXPECT_EQ("Released under the MIT License.", labels[2]);
            EXPECT_EQ(std::vector<std::string>{"OK"}, afxtest::ButtonTexts());
            afxtest::Click("OK");
        });
    }
    Then(Window::Dialog, [] { EXPECT_EQ("Build HTML", afxtest::Title()); });
    EndWithEscape();
}

// F1 shows how to use the window: over the window it was pressed in, or, in the
// box of a conversion's progress, which goes when the conversion ends, over the
// main window.
TEST_F(BuildHtmlDlgTest, F1ShowsHelp) {
    AfxGetApp()->m_pMainWnd = dialog.get();
    WriteSlowSource(source);
    auto expectHelpOver = [](const std::string& owner) {
        Then(Window::MessageBox, [owner] {
            EXPECT_EQ("Build HTML Help", afxtest::Title());
            EXPECT_EQ(owner, afxtest::OwnerTitle());
            EXPECT_FALSE(afxtest::OwnerIsModeless());
            std::string text = afxtest::MessageText();
            EXPECT_EQ(0u, text.find("Select File picks a C or C++ source")) << text;
            EXPECT_NE(std::string::npos, text.find("man buildhtml-gui")) << text;
            EXPECT_TRUE(afxtest::FitsTheScreen()) << "its OK button out of reach";
            afxtest::PressEscape();
        });
    };
    Then(Window::Dialog, afxtest::PressF1);
    expectHelpOver("Build HTML");
    Then(Window::Dialog, afxtest::PressShiftF10);
    Then(Window::Menu, [] { afxtest::ChooseMenuItem("&About Zentrel..."); });
    Then(Window::Dialog, [] {
        EXPECT_EQ("About Zentrel", afxtest::Title());
        afxtest::PressF1();
    });
    expectHelpOver("About Zentrel");
    Then(Window::Dialog, [] { afxtest::Click("OK"); });
    SelectFile(source);
    Then(Window::ModelessDialog, afxtest::PressF1);
    expectHelpOver("Build HTML");
    // Cancelled then, so that the rest of the large page is not written.
    Then(Window::ModelessDialog, [] { afxtest::Click("Cancel"); });
    ExpectResult("Cancelled: no page written for main.cpp", "in " + dir.path());
    EndWithEscape();
    AfxGetApp()->m_pMainWnd = nullptr;
}

TEST_F(BuildHtmlDlgTest, SystemMenuCloseEndsTheDialog) {
    Then(Window::Dialog, afxtest::PressShiftF10);
    Then(Window::Menu, [] { afxtest::ChooseMenuItem("&Close"); });
    EXPECT_EQ(IDCANCEL, dialog->DoModal());
}

// A dialog goes with the window that owns it, when that goes first, and is then
// gone to the program too: never deleted again. A modal one ends as Cancel
// would end it.
TEST(Dialog, OwnedDialogGoesWithItsOwner) {
    afxtest::StartToolkit();
    CDialog main(IDD_BUILD_HTML);
    CDialog owned(IDD_PROGRESS, &main);
    Then(Window::Dialog, [&] { EXPECT_TRUE(owned.Create()); });
    Then(Window::ModelessDialog, [] {});
    Then(Window::Dialog, afxtest::PressEscape);
    EXPECT_EQ(IDCANCEL, main.DoModal());
    EXPECT_EQ(nullptr, owned.GetSafeHwnd());

    CDialog owner(IDD_PROGRESS);
    ASSERT_TRUE(owner.Create());
    CDialog modal(IDD_ABOUTBOX, &owner);
    Then(Window::Dialog, [&] { owner.DestroyWindow(); });
    EXPECT_EQ(IDCANCEL, modal.DoModal());
    EXPECT_EQ(nullptr, modal.GetSafeHwnd());
    std::string message;
    EXPECT_FALSE(afxtest::Failed(&message)) << message;
}

TEST(AboutDlg, OkEndsWithOk) {
    afxtest::StartToolkit();
    CAboutDlg about;
    Then(Window::Dialog, [] { afxtest::Click("OK"); });
    EXPECT_EQ(IDOK, about.DoModal());
}

// While minimised the dialog draws its icon in the middle of its client area,
// both halves truncated toward zero.
TEST_F(BuildHtmlDlgTest, MinimisedDialogCentresItsIcon) {
    const struct {
        int width, height, x, y;
    } cases[] = {
        {101, 50, 35, 9},
        {100, 51, 34, 10},
        {20, 22, -5, -4},
    };
    HICON icon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    afxtest::Picture image = afxtest::IconPicture(icon);
    ASSERT_EQ(32, image.width);
    for (const auto& c : cases) {
        Then(Window::Dialog, [&] {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
            afxtest::SetClientSize(c.width, c.height);
            afxtest::Minimize();
            int x = 0, y = 0;
            EXPECT_TRUE(afxtest::Find(afxtest::GrabPaint(), image, &x, &y));
            EXPECT_EQ(c.x, x);
            EXPECT_EQ(c.y, y);
            afxtest::PressEscape();
        });
        EXPECT_EQ(IDCANCEL, dialog->DoModal());
    }
    EXPECT_EQ(static_cast<HCURSOR>(icon),
              reinterpret_cast<HCURSOR>(dialog->SendMessage(WM_QUERYDRAGICON)));
}

// A step that names a control the window lacks fails at once, saying which.
TEST(AfxTestDriver, MissingTargetsFailAtOnce) {
    afxtest::StartToolkit();
    const struct {
        std::function<void()> open;
        Window window;
        std::function<void()> act;
        std::string message;
    } cases[] = {
        {nullptr, Window::Dialog, [] { afxtest::Click("Nothing"); },
         "no button 'Nothing' in 'About Zentrel'"},
        {afxtest::PressShiftF10, Window::Menu, [] { afxtest::ChooseMenuItem("Nothing"); },
         "no menu item 'Nothing'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CAboutDlg about;
        if (c.open) Then(Window::Dialog, c.open);
        Then(c.window, c.act);
        Then(Window::Dialog, [] { ADD_FAILURE() << "a step after the failed one ran"; });
        about.DoModal();
        std::string message;
        EXPECT_TRUE(afxtest::Failed(&message));
        EXPECT_EQ(c.message, message);
    }
}

}  // namespace
