// The desktop program's dialogs, real widgets on the offscreen platform, driven as
// a user drives them.

#include "BuildHtmlDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "AboutDlg.h"
#include "AfxTestDriver.h"
#include "ConvertFile.h"
#include "TestFiles.h"

namespace {

using afxtest::Then;
using afxtest::Window;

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
        EXPECT_FALSE(afxtest::TimedOut(&message)) << message;
    }

    // Presses "Select File" and answers the file dialog with path.
    void SelectFile(const std::string& path) {
        Then(Window::Dialog, [] { afxtest::Click("Select File"); });
        Then(Window::FileDialog, [path] { afxtest::ChooseFile(path); });
    }
    // Expects the warning box with this text and caption, and dismisses it.
    void ExpectWarning(const std::string& text, const std::string& caption) {
        Then(Window::MessageBox, [text, caption] {
            EXPECT_EQ(text, afxtest::MessageText());
            EXPECT_EQ(caption, afxtest::Title());
            EXPECT_TRUE(afxtest::MessageIconIsWarning());
            afxtest::PressEscape();
        });
    }
    // Ends the dialog as a user does, and checks how it ended.
    void EndWithEscape() {
        Then(Window::Dialog, [] { afxtest::PressEscape(); });
        EXPECT_EQ(IDCANCEL, dialog->DoModal());
    }

    TempDir dir;
    std::string source = dir.File("main.cpp");
    std::unique_ptr<CBuildHtmlDlg> dialog;
};

TEST_F(BuildHtmlDlgTest, WindowFromItsTemplate) {
    CRect size(0, 0, 64, 28);
    dialog->MapDialogRect(&size);
    EXPECT_GT(size.Width(), 64);
    Then(Window::Dialog, [&] {
        EXPECT_EQ("Build HTML", afxtest::Title());
        EXPECT_EQ(size.Width(), afxtest::ClientWidth());
        EXPECT_EQ(size.Height(), afxtest::ClientHeight());
        EXPECT_EQ(std::vector<std::string>{"Select File"}, afxtest::ButtonTexts());
    });
    EndWithEscape();
}

TEST_F(BuildHtmlDlgTest, CloseBoxEndsWithCancel) {
    Then(Window::Dialog, [] { afxtest::CloseBox(); });
    EXPECT_EQ(IDCANCEL, dialog->DoModal());
}

// The file dialog offers C++ sources whatever the case of their names, and the
// chosen one gets its page, silently.
TEST_F(BuildHtmlDlgTest, SelectFileWritesThePage) {
    ASSERT_TRUE(WriteBytes(dir.File("Upper.CPP"), "x"));
    ASSERT_TRUE(WriteBytes(dir.File("inline.inl"), "x"));
    ASSERT_TRUE(WriteBytes(dir.File("notes.txt"), "x"));
    Then(Window::Dialog, [] { afxtest::Click("Select File"); });
    Then(Window::FileDialog, [&] {
        ASSERT_EQ(1u, afxtest::FileFilters().size());
        EXPECT_EQ(0u, afxtest::FileFilters()[0].find("C++ Files (*.CPP; *.H; *.INL)"));
        EXPECT_EQ("CPP", afxtest::DefaultSuffix());
        std::vector<std::string> listed = afxtest::ListedFiles(dir.path());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ((std::vector<std::string>{"Upper.CPP", "inline.inl", "main.cpp"}), listed);
        afxtest::ChooseFile(source);
    });
    EndWithEscape();
    EXPECT_NE(std::string::npos, ReadBytes(source + ".htm").find("<span class=keyword>int</span> main"));
}

// A typed name without an extension is taken as a .CPP file.
TEST_F(BuildHtmlDlgTest, TypedNameGetsDefaultExtension) {
    ASSERT_TRUE(WriteBytes(dir.File("typed.CPP"), "int typed;\n"));
    SelectFile(dir.File("typed"));
    EndWithEscape();
    EXPECT_TRUE(FileExists(dir.File("typed.CPP.htm")));
}

// A warning names the file in full, with the reason, also in its text.
TEST_F(BuildHtmlDlgTest, MissingSourceIsAnErrorLoadingFile) {
    std::string missing = dir.File("missing.cpp");
    SelectFile(missing);
    ExpectWarning("error loading file\n" + missing + ": No such file or directory", missing);
    EndWithEscape();
    EXPECT_FALSE(FileExists(missing + ".htm"));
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
    EndWithEscape();
    EXPECT_EQ("int main() { return 0; }\n", ReadBytes(source));
}

TEST_F(BuildHtmlDlgTest, PageInFolderWithoutRightsIsAnErrorWritingFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder; the test with a folder at the page's path stands in for it";
    }
    std::string folder = dir.File("locked");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    std::string locked = folder + "/a.cpp";
    ASSERT_TRUE(WriteBytes(locked, "int a;\n"));
    ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    SelectFile(locked);
    ExpectWarning("error writing file\n" + locked + ".htm: Permission denied", locked + ".htm");
    EndWithEscape();
    EXPECT_FALSE(FileExists(locked + ".htm"));
}

TEST_F(BuildHtmlDlgTest, CancellingChangesNothing) {
    Then(Window::Dialog, [] { afxtest::Click("Select File"); });
    Then(Window::FileDialog, [] { afxtest::CancelFileDialog(); });
    EndWithEscape();
    EXPECT_FALSE(FileExists(source + ".htm"));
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
            ASSERT_EQ(2u, labels.size());
            EXPECT_EQ("Zentrel Version 1.0", labels[0]);
            EXPECT_EQ(0u, labels[1].find("Copyright"));
            EXPECT_EQ(std::vector<std::string>{"OK"}, afxtest::ButtonTexts());
            afxtest::Click("OK");
        });
    }
    Then(Window::Dialog, [] { EXPECT_EQ("Build HTML", afxtest::Title()); });
    EndWithEscape();
}

TEST_F(BuildHtmlDlgTest, SystemMenuCloseEndsTheDialog) {
    Then(Window::Dialog, afxtest::PressShiftF10);
    Then(Window::Menu, [] { afxtest::ChooseMenuItem("&Close"); });
    EXPECT_EQ(IDCANCEL, dialog->DoModal());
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
    for (const auto& c : cases) {
        Then(Window::Dialog, [&] {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
            afxtest::SetClientSize(c.width, c.height);
            afxtest::Minimize();
            afxtest::Picture picture = afxtest::Grab(false);
            const auto& drawn = dialog->LastPaintIcons();
            ASSERT_EQ(1u, drawn.size());
            EXPECT_EQ(c.x, drawn[0].x);
            EXPECT_EQ(c.y, drawn[0].y);
            // The icon's page outline starts 4 pixels in and 1 down.
            if (c.x >= 0 && c.y >= 0) {
                EXPECT_EQ(0xFF000000u, picture.At(c.x + 4, c.y + 1));
            }
            afxtest::PressEscape();
        });
        EXPECT_EQ(IDCANCEL, dialog->DoModal());
    }
    EXPECT_EQ(static_cast<HCURSOR>(AfxGetApp()->LoadIcon(IDR_MAINFRAME)),
              reinterpret_cast<HCURSOR>(dialog->SendMessage(WM_QUERYDRAGICON)));
}

}  // namespace
