// SPDX-License-Identifier: MIT
// The desktop program as started from a shell: what it answers before it opens
// a window, how it ends when there is no display to open one on, and how a
// signal stops it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "TestFiles.h"
#include "Version.h"

namespace {

const char kProgram[] = BUILDHTML_GUI_PROGRAM;

// Without a display of any kind, whatever the test itself runs on.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

TEST(GuiProgram, VersionAndHelp) {
    CommandResult version = RunCommand({kProgram, "--version"}, "", kNoDisplay);
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("Build HTML " BUILDHTML_VERSION
              "\nCopyright (C) 2026 Zentrel. Released under the MIT License.\n",
              version.out);
    CommandResult help = RunCommand({kProgram, "--help"}, "", kNoDisplay);
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("Usage: buildhtml-gui [FILE]...\n")) << help.out;
    EXPECT_EQ("", help.err);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

// The help or the version that standard output does not take is a failure.
TEST(GuiProgram, OutputThatCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        CommandSpec full;
        full.argv = {kProgram, option};
        full.env = kNoDisplay;
        full.outputPath = "/dev/full";
        CommandResult r = RunCommand(full);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("buildhtml-gui: write error: No space left on device\n", r.err);
    }
}

// Each failure to start is one line on standard error.
TEST(GuiProgram, FailuresToStart) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string err;
    } cases[] = {
        {{"--bogus", "a.cpp"},
         {},
         2,
         "buildhtml-gui: unknown option: --bogus\n"
         "Try 'buildhtml-gui --help' for more information.\n"},
        // Control bytes never reach the terminal: C0, DEL, C1 (U+009B, the
        // CSI), a raw 0x9B, a direction override; é stands as it is.
        {{"-\033[2J\t\x7f"},
         {},
         2,
         "buildhtml-gui: unknown option: -?[2J??\n"
         "Try 'buildhtml-gui --help' for more information.\n"},
        {{"--x\xC2\x9B"
          "2J\x9B"
          "2J\xE2\x80\xAE\xC3\xA9"},
         {},
         2,
         "buildhtml-gui: unknown option: --x?2J?2J?\xC3\xA9\n"
         "Try 'buildhtml-gui --help' for more information.\n"},
        {{"a.cpp"},
         {},
         1,
         "buildhtml-gui: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not "
         "set)\n"},
        // A display that is set but cannot be opened says the same, and which.
        {{"a.cpp"},
         {"DISPLAY=:65000"},
         1,
         "buildhtml-gui: no display to open the window on (DISPLAY=:65000 cannot be opened)\n"},
        {{"-platform", "nonexistent", "a.cpp"},
         {},
         1,
         "buildhtml-gui: no display to open the window on (-platform nonexistent cannot be "
         "opened)\n"},
        {{"a.cpp", "-style"},
         {},
         2,
         "buildhtml-gui: option requires an argument: -style\n"
         "Try 'buildhtml-gui --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<std::string> env = kNoDisplay;
        env.insert(env.end(), c.env.begin(), c.env.end());
        CommandResult result = RunCommand(argv, "", env);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ("", result.out);
    }
}

// The toolkit's own options go to the toolkit, and only they: a FILE named like
// one, after "--", is a file to convert.
TEST(GuiProgram, ToolkitOptionsGoToTheToolkit) {
    TempDir dir;
    for (const char* name : {"a.cpp", "-platform", "nonexistent"}) {
        ASSERT_TRUE(WriteBytes(dir.File(name), "int a;\n"));
    }
    const struct {
        std::vector<std::string> args;
        std::string platform;  // QT_QPA_PLATFORM
        std::vector<std::string> pages;
    } cases[] = {
        {{"-platform", "offscreen", "-style", "fusion", "-reverse", "a.cpp"}, "", {"a.cpp.htm"}},
        {{"-style=fusion", "a.cpp"}, "offscreen", {"a.cpp.htm"}},
        {{"--", "-platform", "nonexistent"}, "offscreen", {"-platform.htm", "nonexistent.htm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        for (const std::string& page : c.pages) unlink(dir.File(page).c_str());
        CommandSpec spec;
        spec.argv = {kProgram};
        spec.argv.insert(spec.argv.end(), c.args.begin(), c.args.end());
        spec.cwd = dir.path();
        spec.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=" + c.platform};
        RunningCommand program(spec);
        auto written = [&] {
            for (const std::string& page : c.pages) {
                if (!FileExists(dir.File(page))) return false;
            }
            return true;
        };
        for (int waited = 0; !written() && program.Running() && waited < 200; ++waited) {
            usleep(50 * 1000);
        }
        program.Signal(SIGTERM);
        CommandResult result = program.Wait();
        EXPECT_EQ(SIGTERM, result.signal) << result.err;
        EXPECT_TRUE(written());
    }
}

// Waits, up to ten seconds, for the page the program was started to write;
// false when it is not there by then or the program ended first.
bool WaitForPage(RunningCommand& program, const std::string& page) {
    for (int waited = 0; !FileExists(page) && program.Running() && waited < 200; ++waited) {
        usleep(50 * 1000);
    }
    return FileExists(page);
}

// A stop signal the program was started with ignored, as by nohup, stays
// ignored; one not ignored still ends it.
TEST(GuiProgram, StopSignalIgnoredAtStartStaysIgnored) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.cpp"), "int a;\n"));
    CommandSpec spec;
    spec.argv = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" a.cpp", kProgram};
    spec.cwd = dir.path();
    spec.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=offscreen"};
    RunningCommand program(spec);
    ASSERT_TRUE(WaitForPage(program, dir.File("a.cpp.htm")));
    program.Signal(SIGHUP);
    usleep(300 * 1000);
    EXPECT_TRUE(program.Running());
    program.Signal(SIGTERM);
    EXPECT_EQ(SIGTERM, program.Wait().signal);
}

// A write past the file size limit fails as the command's does, reported in the
// window, rather than ending the program: once it has started, the signal
// that limit sends is caught, and not ignored, so that the programs it starts
// (the browser) do not inherit it ignored.
TEST(GuiProgram, FileSizeLimitDoesNotEndIt) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.cpp"), "int a;\n"));
    CommandSpec spec;
    spec.argv = {kProgram, "a.cpp"};
    spec.cwd = dir.path();
    spec.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=offscreen"};
    RunningCommand program(spec);
    ASSERT_TRUE(WaitForPage(program, dir.File("a.cpp.htm")));
    const std::string status = ReadBytes("/proc/" + std::to_string(program.Pid()) + "/status");
    auto signals = [&status](const std::string& field) {
        const size_t at = status.find(field + ":\t");
        return at == std::string::npos
                   ? 0ull
                   : std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
    };
    const unsigned long long bit = 1ull << (SIGXFSZ - 1);
    EXPECT_TRUE(signals("SigCgt") & bit) << status;
    EXPECT_FALSE(signals("SigIgn") & bit) << status;
    program.Signal(SIGTERM);
    EXPECT_EQ(SIGTERM, program.Wait().signal);
}

// Stopped part way through a conversion, as by Ctrl+C, kill or a logout, the
// program closes its window as its close box does: the conversion stops and
// removes its temporary file, the older page stays, and the program ends by
// that signal.
TEST(GuiProgram, StopSignalLeavesTheOlderPage) {
    TempDir dir;
    std::string source = dir.File("huge.cpp");
    std::string page = source + ".htm";
    ASSERT_TRUE(WriteBytes(source, LargeSource(256u << 20)));
    // Each signal once, and a second at once, as timeout sends it.
    const std::vector<int> cases[] = {
        {SIGTERM}, {SIGINT}, {SIGHUP}, {SIGTERM, SIGTERM}, {SIGHUP, SIGINT}};
    for (const std::vector<int>& signals : cases) {
        SCOPED_TRACE(strsignal(signals.front()) +
                     std::string(signals.size() > 1 ? ", and another" : ""));
        ASSERT_TRUE(WriteBytes(page, "the older page"));
        CommandSpec spec;
        spec.argv = {kProgram, "huge.cpp"};
        spec.cwd = dir.path();
        spec.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=offscreen"};
        RunningCommand program(spec);
        ASSERT_TRUE(WaitForPartialPage(program, dir.path(), page, 4 << 20));
        for (int sent : signals) program.Signal(sent);
        CommandResult result = program.Wait();
        // It ends by the signal it took first, whichever the system gave it first.
        EXPECT_NE(signals.end(), std::find(signals.begin(), signals.end(), result.signal))
            << result.signal;
        EXPECT_EQ("the older page", Abridged(ReadBytes(page)));
        EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
    }
}

}  // namespace
