// SPDX-License-Identifier: MIT
// The buildhtml command, run as a user runs it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "PageCheck.h"
#include "RunCommand.h"
#include "TestFiles.h"

namespace {

const std::string kCli = BUILDHTML_CLI;

CommandResult Cli(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, cwd);
}

// The command started by the shell after script, which ends in exec "$0" "$@".
CommandResult CliAfter(const std::string& script, const std::vector<std::string>& args,
                       const std::string& cwd) {
    std::vector<std::string> argv = {"/bin/sh", "-c", script, kCli};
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

// A long option may be cut short to any start of its name that no other option
// shares; a name given whole is that option even when it starts another.
TEST(Cli, LongOptionsCutShort) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), "int a;\n"));
    CommandResult r = Cli({"--no-s", "--output-d=site", "--j", "1", "a.c"}, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", CheckPage("int a;\n", ReadBytes(dir.File("site/a.c.htm"))));
    EXPECT_FALSE(FileExists(dir.File("site/mystyles.css")));
    r = Cli({"--output", "other.htm", "a.c"}, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(FileExists(dir.File("other.htm")));
    r = Cli({"--ver"});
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
        {{"-rx", "."}, "buildhtml: unknown option: -x\n"},
        {{"-r-", "."}, "buildhtml: unknown option: -r-\n"},
        {{"--out=page.htm", "a.cpp"},
         "buildhtml: option --out is ambiguous: --output-dir, --output\n"},
        {{"--=x", "a.cpp"}, "buildhtml: unknown option: --=x\n"},
        {{"--index=yes", "-r", "."}, "buildhtml: option --index takes no value\n"},
        {{"--rec=1", "."}, "buildhtml: option --recursive takes no value\n"},
        {{"-j", " 4", "a.cpp"}, "buildhtml: invalid number of jobs: ' 4' (1 to 1024)\n"},
        {{"--jobs=+4", "a.cpp"}, "buildhtml: invalid number of jobs: +4 (1 to 1024)\n"},
        {{"-j", "1025", "a.cpp"}, "buildhtml: invalid number of jobs: 1025 (1 to 1024)\n"},
        {{"-foo", "a.cpp"}, "buildhtml: unknown option: -foo\n"},
        {{"-d", "", "a.cpp"}, "buildhtml: option -d needs a folder, not an empty name\n"},
        {{"--output=", "a.cpp"}, "buildhtml: option -o needs a page, not an empty name\n"},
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

// The stylesheet written is the installed one, found from where the program is,
// so that an edit to it holds for every page written afterwards.
TEST(Cli, InstalledStylesheetIsTheOneWritten) {
    TempDir dir;
    const std::string program = dir.File("bin/buildhtml");
    const std::string data = dir.File("bin/" BUILDHTML_DATA_FROM_PROGRAM);
    ASSERT_TRUE(std::filesystem::create_directories(dir.File("bin")));
    ASSERT_TRUE(std::filesystem::create_directories(data));
    ASSERT_TRUE(std::filesystem::copy_file(kCli, program));
    ASSERT_TRUE(WriteBytes(data + "/mystyles.css", "/* the site's colours */\n"));
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), "int a;\n"));
    CommandResult r = RunCommand({program, "a.c"}, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("/* the site's colours */\n", ReadBytes(dir.File("mystyles.css")));
}

// A name holding control bytes, or bytes that are not valid in the locale, is
// quoted as a shell would take it, so that no name can act on the terminal;
// plain names stand as they are, and an empty name is shown as ''.
TEST(Cli, NamesThatCouldActOnTheTerminalAreQuoted) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"plain.cpp", "plain.cpp"},
        {"with space.cpp", "with space.cpp"},
        {"trailing space.cpp ", "'trailing space.cpp '"},
        {" leading.cpp", "' leading.cpp'"},
        {"caf\xc3\xa9.cpp", "caf\xc3\xa9.cpp"},
        {"evil\033[2J.cpp", "'evil'$'\\033''[2J.cpp'"},
        {"two\nlines.cpp", "'two'$'\\n''lines.cpp'"},
        {"del\177.cpp", "'del'$'\\177''.cpp'"},
        {"latin\xe9.cpp", "'latin'$'\\351''.cpp'"},
        {"it's\r\t.cpp", "'it'\\''s'$'\\r\\t''.cpp'"},
        // C1 controls, a line separator, a direction override and mark.
        {"c1\xc2\x85.c", "'c1'$'\\302\\205''.c'"},
        {"line\xe2\x80\xa8sep.c", "'line'$'\\342\\200\\250''sep.c'"},
        {"a\xe2\x80\xae"
         "b.c",
         "'a'$'\\342\\200\\256''b.c'"},
        {"mark\xe2\x80\x8f.c", "'mark'$'\\342\\200\\217''.c'"},
        {"\033", "$'\\033'"},
        {"", "''"},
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

// Started without standard streams, the command still keeps every page to
// itself: a file it opens never takes a stream's place, so another job's
// message cannot land in a page.
TEST(Cli, StartedWithoutStandardStreams) {
    TempDir dir;
    std::vector<std::string> args = {"-j", "4"};
    for (int i = 0; i < 100; ++i) {
        std::string name = "f" + std::to_string(i) + ".c";
        ASSERT_TRUE(WriteBytes(dir.File(name), "int f" + std::to_string(i) + ";\n"));
        args.push_back(name);
        args.push_back("missing" + std::to_string(i) + ".c");
    }
    CommandResult r = CliAfter("exec \"$0\" \"$@\" <&- >&- 2>&-", args, dir.path());
    EXPECT_EQ(1, r.status);
    for (int i = 0; i < 100; ++i) {
        std::string name = "f" + std::to_string(i) + ".c";
        EXPECT_EQ("", CheckPage(ReadBytes(dir.File(name)), ReadBytes(dir.File(name + ".htm"))))
            << name;
    }
}

// A standard stream the command was started without, or one open only the
// other way, is one it cannot read or write: using it is a failure with that
// reason, never a page silently thrown away or an empty source.
TEST(Cli, StandardStreamsThatCannotBeUsed) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), "int a;\n"));
    const struct {
        const char* redirections;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"<a.c >&-",
         {"-"},
         "buildhtml: error writing file: standard output: Bad file descriptor\n"},
        {">&-",
         {"-o", "-", "a.c"},
         "buildhtml: error writing file: standard output: Bad file descriptor\n"},
        {"1<a.c",
         {"-o", "-", "a.c"},
         "buildhtml: error writing file: standard output: Bad file descriptor\n"},
        {">&-", {"--help"}, "buildhtml: write error: Bad file descriptor\n"},
        {"<&-", {"-"}, "buildhtml: error loading file: standard input: Bad file descriptor\n"},
        {"0>>a.c", {"-"}, "buildhtml: error loading file: standard input: Bad file descriptor\n"},
        // Only a link can name standard output: /dev/null is not the stream in
        // its place.
        {">&-",
         {"-o", "/dev/null", "a.c"},
         "buildhtml: error writing file: /dev/null: not a regular file\n"},
        // Standard output that is the source's own file.
        {">>a.c",
         {"-o", "-", "a.c"},
         "buildhtml: error writing file: standard output: the page would go into its source\n"},
        {">>a.c",
         {"-o", "stdout", "a.c"},
         "buildhtml: error writing file: standard output: the page would go into its source\n"},
        {"<a.c >>a.c",
         {"-"},
         "buildhtml: error writing file: standard output: the page would go into its source\n"},
        // A page that would take the place of standard input's own file.
        {"<a.c",
         {"-o", "a.c", "-"},
         "buildhtml: error writing file: a.c: the page would replace its source\n"},
        {"<a.c",
         {"-o", "./a.c", "-"},
         "buildhtml: error writing file: ./a.c: the page would replace its source\n"},
    };
    ASSERT_EQ(0, symlink("/proc/self/fd/1", dir.File("stdout").c_str()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirections);
        CommandResult r =
            CliAfter(std::string("exec \"$0\" \"$@\" ") + c.redirections, c.args, dir.path());
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(c.message, r.err);
        EXPECT_EQ("int a;\n", ReadBytes(dir.File("a.c")));
    }
    // A page at another hard link of standard input's file replaces that name
    // only, as it would for a source named.
    ASSERT_EQ(0, link(dir.File("a.c").c_str(), dir.File("hard.c").c_str()));
    CommandResult r = CliAfter("exec \"$0\" \"$@\" <a.c", {"-o", "hard.c", "-"}, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", CheckPage("int a;\n", ReadBytes(dir.File("hard.c"))));
    EXPECT_EQ("int a;\n", ReadBytes(dir.File("a.c")));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BUILDHTML_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BUILDHTML_SANITIZED 1
#endif
#endif

// The threads of a running program.
int ThreadsOf(pid_t pid) {
    return static_cast<int>(Names("/proc/" + std::to_string(pid) + "/task").size());
}

// True once the program waits in a read of the file at path (which it may
// hold under a descriptor of its own).
bool Reads(pid_t pid, const std::string& path) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string call = ReadBytes(proc + "/syscall");
    const std::string read = std::to_string(SYS_read) + " 0x";
    if (call.rfind(read, 0) != 0) return false;
    long fd = std::strtol(call.c_str() + read.size(), nullptr, 16);
    struct stat held, file;
    return stat((proc + "/fd/" + std::to_string(fd)).c_str(), &held) == 0 &&
           stat(path.c_str(), &file) == 0 && held.st_dev == file.st_dev &&
           held.st_ino == file.st_ino;
}

// Opens the FIFO at fifo, which command reads as its standard input, for
// writing, and returns that descriptor once the command waits in its read (or
// has ended); -1 when it never reads.
int WriterOnceReading(RunningCommand& command, const std::string& fifo) {
    int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the program has it open
    for (int waited = 0; writer >= 0 && command.Running() && !Reads(command.Pid(), fifo);
         ++waited) {
        if (waited == 3000) {
            close(writer);
            return -1;
        }
        usleep(10000);
    }
    return writer;
}

// Sources named one by one take no more jobs than there are of them: the
// program starts no thread for one source, however many jobs it may run. A
// folder walked may hold any number, and takes every job asked for. Counted
// while the program waits for its standard input, the first source.
TEST(Cli, NoMoreJobsThanSourcesNamed) {
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 64)
        GTEST_SKIP() << "the limit on open files leaves no room for 8 jobs";
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), "int a;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("b.c"), "int b;\n"));
    ASSERT_EQ(0, mkdir(dir.File("tree").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("tree/b.c"), "int b;\n"));
    const struct {
        std::vector<std::string> args;
        int threads;
    } cases[] = {
        {{"-j", "8", "-"}, 1},
        {{"-j", "8", "-", "a.c"}, 1},
        {{"-j", "8", "-", "a.c", "b.c"}, 3},
        {{"-r", "-j", "8", "-", "tree"}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        const std::string fifo = dir.File("in");
        unlink(fifo.c_str());
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        CommandSpec spec;
        spec.argv = {kCli};
        spec.argv.insert(spec.argv.end(), c.args.begin(), c.args.end());
        spec.cwd = dir.path();
        spec.inputPath = fifo;
        RunningCommand command(spec);
        int writer = WriterOnceReading(command, fifo);
        ASSERT_LE(0, writer) << "the program never read its standard input";
        EXPECT_EQ(c.threads, ThreadsOf(command.Pid()));
        ASSERT_EQ(7, write(writer, "int x;\n", 7));
        close(writer);
        CommandResult r = command.Wait();
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", CheckPage("int x;\n", r.out));
    }
}

// Where the system gives fewer threads than jobs asked for, the jobs that
// started do the work; with none, the command converts on its own.
TEST(Cli, FewerThreadsThanJobs) {
#if BUILDHTML_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
#endif
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), "int a;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("b.c"), "int b;\n"));
    // 60 MB of address space: enough for the command, not for 64 thread stacks;
    // with stacks of 1 GB, not for one.
    for (const std::string limits : {"ulimit -v 60000", "ulimit -s 1000000 && ulimit -v 60000"}) {
        SCOPED_TRACE(limits);
        ASSERT_EQ(0, unlink(dir.File("a.c.htm").c_str()) == 0 || errno == ENOENT ? 0 : -1);
        ASSERT_EQ(0, unlink(dir.File("b.c.htm").c_str()) == 0 || errno == ENOENT ? 0 : -1);
        CommandResult r =
            CliAfter(limits + " && exec \"$0\" \"$@\"", {"-j", "64", "a.c", "b.c"}, dir.path());
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(0, r.signal);
        EXPECT_EQ("", r.err);
        EXPECT_EQ("", CheckPage("int a;\n", ReadBytes(dir.File("a.c.htm"))));
        EXPECT_EQ("", CheckPage("int b;\n", ReadBytes(dir.File("b.c.htm"))));
    }
}

// A job per core, or as many as asked, where the limit on open files leaves
// room for fewer: the jobs that fit do the work, the walk through folders holds
// fewer of them open, and no source fails for want of a file.
TEST(Cli, FewerOpenFilesThanJobs) {
    TempDir dir;
    std::vector<std::string> sources;
    for (int folder = 0; folder < 20; ++folder) {
        std::string name = "tree/f" + std::to_string(folder);
        ASSERT_TRUE(std::filesystem::create_directories(dir.File(name)));
        for (int i = 0; i < 10; ++i) sources.push_back(name + "/s" + std::to_string(i) + ".c");
    }
    // A source at each level of folders deeper than the walk holds open when
    // the limit leaves room.
    std::string deep = "tree/deep";
    for (int level = 0; level < 24; ++level, deep += "/d") {
        ASSERT_TRUE(std::filesystem::create_directories(dir.File(deep)));
        sources.push_back(deep + "/s.c");
    }
    for (const std::string& source : sources) ASSERT_TRUE(WriteBytes(dir.File(source), "int s;\n"));
    // Also when it was started with files open beside its standard streams,
    // here 30 that it inherits from this process.
    const struct {
        int opened;
        int limit;
        const char* jobs;
    } cases[] = {{0, 20, "64"}, {30, 48, "64"}, {0, 12, "1"}};
#if BUILDHTML_SANITIZED
    // The sanitizers' run time opens files of its own, a pipe to check memory by.
    constexpr int kSanitizerFiles = 4;
#else
    constexpr int kSanitizerFiles = 0;
#endif
    for (const auto& c : cases) {
        const int limit = c.limit + kSanitizerFiles;
        SCOPED_TRACE(std::to_string(c.opened) + " files open, limit " + std::to_string(limit));
        std::vector<int> inherited;
        for (int i = 0; i < c.opened; ++i) inherited.push_back(open("/dev/null", O_RDONLY));
        CommandResult r = CliAfter("ulimit -n " + std::to_string(limit) + " && exec \"$0\" \"$@\"",
                                   {"-j", c.jobs, "-r", "tree"}, dir.path());
        for (int fd : inherited) close(fd);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        for (const std::string& source : sources) {
            EXPECT_EQ("", CheckPage("int s;\n", ReadBytes(dir.File(source + ".htm")))) << source;
        }
    }
}

// A page path that names the file standard output is, as /dev/stdout does,
// writes the page there, as "-" does, whatever standard output is; the name
// itself, a link, stays.
TEST(Cli, PageOnStandardOutputByItsName) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), "int a;\n"));
    ASSERT_EQ(0, symlink("/proc/self/fd/1", dir.File("stdout").c_str()));  // as /dev/stdout
    // A page path that is a file, standard output or not, is where the page is
    // put in place, whole.
    CommandResult r = CliAfter("exec \"$0\" \"$@\" >>page.htm",
                               {"--no-stylesheet", "-o", "page.htm", "a.c"}, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", CheckPage("int a;\n", ReadBytes(dir.File("page.htm"))));
    for (const std::string redirection : {"", ">page.htm"}) {
        SCOPED_TRACE(redirection);
        CommandResult r = CliAfter("exec \"$0\" \"$@\" " + redirection,
                                   {"--no-stylesheet", "-o", "stdout", "a.c"}, dir.path());
        EXPECT_EQ(0, r.status) << r.err;
        std::string page = redirection.empty() ? r.out : ReadBytes(dir.File("page.htm"));
        EXPECT_EQ("", CheckPage("int a;\n", page));
        struct stat st;
        EXPECT_TRUE(lstat(dir.File("stdout").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
    EXPECT_EQ((std::vector<std::string>{"a.c", "page.htm", "stdout"}), Names(dir.path()));
}

// A page path that is a link to the file standard error or input has open
// (/dev/stderr, /dev/stdin, with errors or input in a file) is refused, and the
// link and the file stay as they were: as root, the system's own link would
// have become a page.
TEST(Cli, PageOnALinkToAnotherStandardStream) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), "int a;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("input"), "input\n"));
    const struct {
        const char* link;
        const char* redirection;
        std::vector<std::string> names;
    } cases[] = {
        {"/proc/self/fd/2", "2>errors", {"a.c", "errors", "input", "stream"}},
        {"/proc/self/fd/0", "<input", {"a.c", "input", "stream"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(0, symlink(c.link, dir.File("stream").c_str()));
        CommandResult r = CliAfter(std::string("exec \"$0\" \"$@\" ") + c.redirection,
                                   {"-o", "stream", "a.c"}, dir.path());
        EXPECT_EQ(1, r.status);
        std::string errors = r.err + ReadBytes(dir.File("errors"));
        EXPECT_EQ(
            "buildhtml: error writing file: stream: a link to the file of standard "
            "input, output or error\n",
            errors);
        struct stat st;
        EXPECT_TRUE(lstat(dir.File("stream").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
        EXPECT_EQ("input\n", ReadBytes(dir.File("input")));
        EXPECT_EQ(c.names, Names(dir.path())) << "no page, temporary file or stylesheet";
        unlink(dir.File("stream").c_str());
        unlink(dir.File("errors").c_str());
    }
}

// Standard input that cannot be read gives the system's reason; a stop while
// the command waits for its input is a stop, with no message.
TEST(Cli, StandardInputThatCannotBeRead) {
    TempDir dir;
    CommandResult r = CliAfter("exec \"$0\" \"$@\" < .", {"-"}, dir.path());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("buildhtml: error loading file: standard input: Is a directory\n", r.err);

    std::string fifo = dir.File("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // holds the input open
    ASSERT_GE(writer, 0);
    CommandSpec spec;
    spec.argv = {"/bin/sh", "-c", "exec \"$0\" - < fifo", kCli};
    spec.cwd = dir.path();
    RunningCommand command(spec);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // waiting in its read
    command.Signal(SIGINT);
    // Then the input ends, should the signal have come before the read; not at
    // once, for an end of input seen first would hide the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    close(writer);
    CommandResult stopped = command.Wait();
    EXPECT_EQ(SIGINT, stopped.signal);
    EXPECT_EQ("", stopped.err);
}

// A stop while the page waits for a reader of standard output that takes no
// more (its pipe full) is a stop at the first signal, with no message: for a
// source named and for standard input, in the middle of the page and as its
// last bytes are written.
TEST(Cli, StopWhileStandardOutputWaitsForItsReader) {
    TempDir dir;
    std::string source;
    while (source.size() < (1u << 20)) source += "int a<b; /* a page of MiBs */\n";
    ASSERT_TRUE(WriteBytes(dir.File("a.c"), source));
    ASSERT_TRUE(WriteBytes(dir.File("small.c"), "int x;\n"));
    const std::string fifo = dir.File("out");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Holds the pipe open without reading it.
    const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const struct {
        std::vector<std::string> args;
        std::string input;
        bool full;  // the pipe full before the command starts
    } cases[] = {
        {{"-o", "-", "a.c"}, "", false},
        {{"-"}, "a.c", false},
        {{"-o", "-", "small.c"}, "", true},
        {{"-"}, "small.c", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.input.empty() ? "" : " < " + c.input));
        const std::string fill(4096, 'x');
        while (c.full && write(reader, fill.data(), fill.size()) > 0) {
        }
        CommandSpec spec;
        spec.argv = {kCli};
        spec.argv.insert(spec.argv.end(), c.args.begin(), c.args.end());
        spec.cwd = dir.path();
        spec.outputPath = fifo;
        if (!c.input.empty()) spec.inputPath = dir.File(c.input);
        RunningCommand command(spec);
        int held = 0;
        for (int i = 0; i < 1000 && command.Running(); ++i) {  // until the pipe is full
            if (ioctl(reader, FIONREAD, &held) == 0 && held >= 65536) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(held, 65536) << "the page never filled the pipe";
        // Waiting in its write: a small source is converted by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.full ? 500 : 100));
        command.Signal(SIGTERM);
        CommandResult r = command.Wait(10);
        EXPECT_EQ(SIGTERM, r.signal);
        EXPECT_EQ("", r.err);
        char drained[65536];
        while (read(reader, drained, sizeof drained) > 0) {
        }
    }
    close(reader);
}

// A stop signal the command was started with ignored, as nohup and a script's
// background job start it, stays ignored: the run goes on and its page is
// written; one not ignored still stops it.
TEST(Cli, StopSignalsIgnoredAtStartStayIgnored) {
    TempDir dir;
    const std::string fifo = dir.File("in");
    const std::string source = "int x;\n";
    const struct {
        std::vector<int> signals;
        bool goesOn;
    } cases[] = {{{SIGHUP, SIGINT}, true}, {{SIGTERM}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signals.front()));
        unlink(fifo.c_str());
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        CommandSpec spec;
        spec.argv = {"/bin/sh", "-c", "trap '' HUP INT; exec \"$0\" -o page.htm -", kCli};
        spec.cwd = dir.path();
        spec.inputPath = fifo;
        RunningCommand command(spec);
        int writer = WriterOnceReading(command, fifo);
        ASSERT_LE(0, writer) << "the program never read its standard input";
        for (int signal : c.signals) command.Signal(signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const bool running = command.Running();
        EXPECT_EQ(c.goesOn, running);
        if (!running) {  // nothing to write to: a write would meet no reader
            close(writer);
            EXPECT_EQ(c.signals.front(), command.Wait().signal);
            continue;
        }
        EXPECT_EQ(static_cast<ssize_t>(source.size()), write(writer, source.data(), source.size()));
        close(writer);
        CommandResult r = command.Wait();
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", CheckPage(source, ReadBytes(dir.File("page.htm"))));
    }
}

// The progress line of a run that has found no file yet.
const char kNoFilesYet[] = "buildhtml: 0 files";
// What OnTerminal gives where the system has no pseudo-terminal to offer.
const char kNoTerminal[] = "no terminal";

// How the source reaches the command: typed on its terminal after a pause of
// 1.5 s; through a pipe at once, or after such a pause; or through a pipe that
// stays silent until the progress line shows (10 s at most).
enum class Input { kTyped, kPipedAtOnce, kPipedAfterPause, kPipedAfterProgress };

// What the command writes to the terminal it has for standard output and
// error, reading the page's source as input says; its page goes to page ("-"
// or "/dev/stdout" for that terminal, as it does without -o when page is "").
std::string OnTerminal(Input how, const std::string& page) {
    const bool inputTyped = how == Input::kTyped;
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) return "no pipe";
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (!inputTyped) dup2(input[0], 0);
        if (page.empty()) {
            execl(kCli.c_str(), kCli.c_str(), "-", static_cast<char*>(nullptr));
        } else {
            execl(kCli.c_str(), kCli.c_str(), "-o", page.c_str(), "-", static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    close(input[0]);
    if (pid < 0) {
        close(input[1]);
        return kNoTerminal;
    }
    std::string shown;
    // Reads what the command shows for a time, or until its progress line shows.
    auto readFor = [&](int milliseconds, bool untilProgress) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!untilProgress || shown.find(kNoFilesYet) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd ready = {terminal, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return;
            char bytes[512];
            ssize_t got = read(terminal, bytes, sizeof bytes);
            if (got <= 0) return;  // the command has ended
            shown.append(bytes, static_cast<size_t>(got));
        }
    };
    if (how == Input::kTyped || how == Input::kPipedAfterPause) readFor(1500, false);
    if (how == Input::kPipedAfterProgress) readFor(10000, true);
    // A line, then the end of input: typed as Ctrl+D, or the pipe closed.
    const std::string typed = inputTyped ? "int x;\n\x04" : "int x;\n";
    bool sent = write(inputTyped ? terminal : input[1], typed.data(), typed.size()) ==
                static_cast<ssize_t>(typed.size());
    close(input[1]);
    readFor(10000, false);
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    return sent ? shown : "the source could not be sent";
}

// A run of more than a second on a terminal keeps a progress line, which
// gives way to each message and is cleared at the end; a shorter run shows
// nothing. A run reading its source from the terminal, or showing its page
// there, shows no progress line, which would overwrite what is typed or come
// between the page's lines.
TEST(Cli, ProgressLineOnATerminal) {
    TempDir dir;
    const std::string kClearLine = "\r\033[K";
    const std::string kFailure = kClearLine + "buildhtml: error writing file: ";
    const struct {
        const char* what;
        Input how;
        const char* page;
        bool progress;
    } cases[] = {
        {"typed", Input::kTyped, "typed.htm", false},
        {"a short run", Input::kPipedAtOnce, "short.htm", false},
        {"a long run", Input::kPipedAfterProgress, "long.htm", true},
        {"a long run that fails", Input::kPipedAfterProgress, "missing/page.htm", true},
        {"a long run shown on the terminal", Input::kPipedAfterPause, "-", false},
        {"one shown through /dev/stdout", Input::kPipedAfterPause, "/dev/stdout", false},
        {"one shown without -o", Input::kPipedAfterPause, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string to = c.page;
        const bool pageShown = to == "-" || to == "/dev/stdout" || to.empty();
        std::string page = pageShown ? c.page : dir.File(c.page);
        auto start = std::chrono::steady_clock::now();
        std::string shown = OnTerminal(c.how, page);
        bool shortRun = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900);
        if (shown == kNoTerminal) GTEST_SKIP() << "no pseudo-terminal to be had here";
        EXPECT_EQ(c.progress, shown.find(kNoFilesYet) != std::string::npos) << shown;
        if (FileExists(dir.File("missing"))) ADD_FAILURE() << "no folder is made for -o";
        if (pageShown) {
            EXPECT_NE(std::string::npos, shown.find("<span class=keyword>int</span>")) << shown;
            continue;
        }
        if (std::string(c.page).find('/') != std::string::npos) {
            EXPECT_NE(std::string::npos, shown.find(kFailure)) << shown;
            continue;
        }
        EXPECT_EQ("", CheckPage("int x;\n", ReadBytes(page)));
        if (c.how == Input::kPipedAtOnce && shortRun) {  // a loaded machine may make it long
            EXPECT_EQ("", shown);
        }
        if (c.progress) {
            EXPECT_EQ(shown.size() - kClearLine.size(), shown.rfind(kClearLine)) << shown;
        }
    }
}

}  // namespace
