// SPDX-License-Identifier: MIT
// The buildhtml command, run as a user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "RunCommand.h"
#include "TestFiles.h"

namespace {

const std::string kCli = BUILDHTML_CLI;

CommandResult Cli(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, cwd);
}

TEST(Cli, HelpAndVersion) {
    for (const char* option : {"-h", "--help"}) {
        CommandResult r = Cli({option});
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(0u, r.out.find("Usage: buildhtml [OPTION]... FILE...\n"));
        EXPECT_NE(std::string::npos, r.out.find("--no-stylesheet"));
        EXPECT_EQ("", r.err);
    }
    CommandResult r = Cli({"--version"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("buildhtml " BUILDHTML_VERSION "\n", r.out);
}

TEST(Cli, UsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "buildhtml: no FILE given\n"},
        {{
             "--",
         },
         "buildhtml: no FILE given\n"},
        {{"--nope", "a.cpp"}, "buildhtml: unknown option: --nope\n"},
        {{"-x"}, "buildhtml: unknown option: -x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CommandResult r = Cli(c.args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(std::string(c.message) + "Try 'buildhtml --help' for more information.\n", r.err);
        EXPECT_EQ("", r.out);
    }
}

// Every file is tried in turn; each failure has its own line, and the status
// says that something failed.
TEST(Cli, SeveralFilesOneFailingInTheMiddle) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.cpp"), "int a;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("c.cpp"), "int c;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("d.cpp"), "int d;\n"));
    ASSERT_EQ(0, mkdir(dir.File("d.cpp.htm").c_str(), 0755));
    const std::string messages =
        "buildhtml: error loading file: missing.cpp: No such file or directory\n"
        "buildhtml: error writing file: d.cpp.htm: Is a directory\n";
    CommandResult r = Cli({"-j", "1", "a.cpp", "missing.cpp", "c.cpp", "d.cpp"}, dir.path());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(messages, r.err) << "one job goes in the order given";
    r = Cli({"-j8", "a.cpp", "missing.cpp", "c.cpp", "d.cpp"}, dir.path());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(messages.size(), r.err.size());
    EXPECT_NE(
        std::string::npos,
        r.err.find("buildhtml: error loading file: missing.cpp: No such file or directory\n"));
    EXPECT_NE(std::string::npos,
              r.err.find("buildhtml: error writing file: d.cpp.htm: Is a directory\n"));
    EXPECT_TRUE(FileExists(dir.File("a.cpp.htm")));
    EXPECT_TRUE(FileExists(dir.File("c.cpp.htm")));
    EXPECT_FALSE(FileExists(dir.File("missing.cpp.htm")));

    r = Cli({"a.cpp", "c.cpp"}, dir.path());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_EQ("", r.out);
}

TEST(Cli, DoubleDashAllowsDashedNames) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("-x"), "int x;\n"));
    CommandResult r = Cli({"--", "-x"}, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(FileExists(dir.File("-x.htm")));
}

TEST(Cli, StylesheetIsWrittenButNeverOverwritten) {
    TempDir dir;
    ASSERT_EQ(0, mkdir(dir.File("sub").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.File("plain").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("sub/a.cpp"), "int a;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("plain/p.cpp"), "int p;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("b.cpp"), "int b;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("mystyles.css"), "/* mine */"));
    CommandResult r = Cli({"sub/a.cpp", "b.cpp"}, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("/* mine */", ReadBytes(dir.File("mystyles.css")));
    EXPECT_EQ(ReadBytes(BUILDHTML_STYLESHEET), ReadBytes(dir.File("sub/mystyles.css")));

    r = Cli({"--stylesheet", "--no-stylesheet", "plain/p.cpp"}, dir.path());
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(FileExists(dir.File("plain/p.cpp.htm")));
    EXPECT_FALSE(FileExists(dir.File("plain/mystyles.css"))) << "--no-stylesheet writes none";
}

// A name holding control bytes, or bytes that are not valid in the locale, is
// quoted as a shell would take it, so that no name can act on the terminal;
// plain names stand as they are.
TEST(Cli, NamesThatCouldActOnTheTerminalAreQuoted) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"plain.cpp", "plain.cpp"},
        {"with space.cpp", "with space.cpp"},
        {"caf\xc3\xa9.cpp", "caf\xc3\xa9.cpp"},
        {"evil\033[2J.cpp", "'evil'$'\\033''[2J.cpp'"},
        {"two\nlines.cpp", "'two'$'\\n''lines.cpp'"},
        {"del\177.cpp", "'del'$'\\177''.cpp'"},
        {"latin\xe9.cpp", "'latin'$'\\351''.cpp'"},
        {"it's\r\t.cpp", "'it'\\''s'$'\\r\\t''.cpp'"},
        {"\033", "$'\\033'"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CommandResult r = RunCommand({kCli, "--", c.name}, dir.path(), {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(std::string("buildhtml: error loading file: ") + c.shown +
                      ": No such file or directory\n",
                  r.err);
    }
    CommandResult r = RunCommand({kCli, "--\033]0;title\a"}, dir.path(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(0u, r.err.find("buildhtml: unknown option: '--'$'\\033'']0;title'$'\\007'\n"))
        << r.err;
}

// Output that cannot be written is a failure with its reason, never a silent
// success nor a death by SIGPIPE.
TEST(Cli, OutputThatCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        CommandSpec full;
        full.argv = {kCli, option};
        full.outputPath = "/dev/full";
        CommandResult r = RunCommand(full);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("buildhtml: write error: No space left on device\n", r.err);

        CommandSpec closed;
        closed.argv = {kCli, option};
        closed.closedPipe = true;
        r = RunCommand(closed);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(0, r.signal);
        EXPECT_EQ("buildhtml: write error: Broken pipe\n", r.err);
    }
}

}  // namespace
