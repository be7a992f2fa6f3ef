// SPDX-License-Identifier: MIT
// A page is whole or not there: whatever stands at its path, however the run
// ends, the source is only read, an older page stays until a whole new one
// replaces it, and no temporary file is left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ConvertFile.h"
#include "CrtFile.h"
#include "PageCheck.h"
#include "RunCommand.h"
#include "TestFiles.h"

namespace {

const std::string kCli = BUILDHTML_CLI;
const std::string kSource = "int main() { return 0; } // <&>\n";

struct Stamp {
    std::string bytes;
    struct timespec modified = {};
};

Stamp StampOf(const std::string& path) {
    struct stat st = {};
    stat(path.c_str(), &st);
    return {ReadBytes(path), st.st_mtim};
}

bool SameStamp(const Stamp& a, const Stamp& b) {
    return a.bytes == b.bytes && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

mode_t KindAt(const std::string& path) {
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A source, its page's path and whatever a case puts there.
struct Scene {
    TempDir dir;
    std::string source = dir.File("main.cpp");
    std::string page = dir.File("main.cpp.htm");
    int reader = -1;  // the reading end a case holds open on a FIFO
    ~Scene() {
        if (reader >= 0) close(reader);
    }
};

struct PathCase {
    const char* what;
    std::function<void(Scene&)> arrange;  // puts something at the page's path
    const char* reason;                   // why the page is refused; null when it is written
    std::function<void(Scene&)> check;    // what must hold afterwards besides the page
};

const PathCase kPathCases[] = {
    {"nothing there", [](Scene&) {}, nullptr, [](Scene&) {}},
    {"an older page", [](Scene& s) { ASSERT_TRUE(WriteBytes(s.page, std::string(100000, 'o'))); },
     nullptr, [](Scene&) {}},
    {"a link to another file",
     [](Scene& s) {
         ASSERT_TRUE(WriteBytes(s.dir.File("target.txt"), "target"));
         ASSERT_EQ(0, symlink("target.txt", s.page.c_str()));
     },
     nullptr, [](Scene& s) { EXPECT_EQ("target", ReadBytes(s.dir.File("target.txt"))); }},
    {"a dangling link",
     [](Scene& s) { ASSERT_EQ(0, symlink(s.dir.File("nowhere.txt").c_str(), s.page.c_str())); },
     nullptr, [](Scene& s) { EXPECT_FALSE(FileExists(s.dir.File("nowhere.txt"))); }},
    {"a hard link",
     [](Scene& s) {
         ASSERT_TRUE(WriteBytes(s.dir.File("notes.txt"), "notes"));
         ASSERT_EQ(0, link(s.dir.File("notes.txt").c_str(), s.page.c_str()));
     },
     nullptr, [](Scene& s) { EXPECT_EQ("notes", ReadBytes(s.dir.File("notes.txt"))); }},
    {"a link to the source", [](Scene& s) { ASSERT_EQ(0, symlink("main.cpp", s.page.c_str())); },
     nullptr, [](Scene&) {}},
    {"a hard link to the source",
     [](Scene& s) { ASSERT_EQ(0, link(s.source.c_str(), s.page.c_str())); }, nullptr,
     [](Scene&) {}},
    {"a FIFO with a reader",
     [](Scene& s) {
         ASSERT_EQ(0, mkfifo(s.page.c_str(), 0644));
         s.reader = open(s.page.c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(s.reader, 0);
     },
     "not a regular file",
     [](Scene& s) {
         EXPECT_EQ(S_IFIFO, KindAt(s.page));
         char byte;
         EXPECT_LE(read(s.reader, &byte, 1), 0) << "nothing was written into the FIFO";
     }},
    {"a socket",
     [](Scene& s) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         ASSERT_LT(s.page.size(), sizeof address.sun_path);
         s.page.copy(address.sun_path, s.page.size());
         ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
         close(fd);
     },
     "not a regular file", [](Scene& s) { EXPECT_EQ(S_IFSOCK, KindAt(s.page)); }},
    {"a folder", [](Scene& s) { ASSERT_EQ(0, mkdir(s.page.c_str(), 0755)); }, "Is a directory",
     [](Scene& s) { EXPECT_EQ(S_IFDIR, KindAt(s.page)); }},
    // A link is refused as what it leads to would be, and stays.
    {"a link to a folder",
     [](Scene& s) {
         ASSERT_EQ(0, mkdir(s.dir.File("sub").c_str(), 0755));
         ASSERT_EQ(0, symlink("sub", s.page.c_str()));
     },
     "Is a directory",
     [](Scene& s) { EXPECT_EQ(std::vector<std::string>{}, Names(s.dir.File("sub"))); }},
    {"a link to a device, as /dev/stdout is to a terminal",
     [](Scene& s) { ASSERT_EQ(0, symlink("/dev/null", s.page.c_str())); }, "not a regular file",
     [](Scene&) { EXPECT_EQ(S_IFCHR, KindAt("/dev/null")); }},
    {"a link to a FIFO",
     [](Scene& s) {
         ASSERT_EQ(0, mkfifo(s.dir.File("fifo").c_str(), 0644));
         ASSERT_EQ(0, symlink("fifo", s.page.c_str()));
     },
     "not a regular file", [](Scene& s) { EXPECT_EQ(S_IFIFO, KindAt(s.dir.File("fifo"))); }},
};

// Converts in the scene through the road or the command, and checks what every
// case shares: the source as it was, the page whole or refused with its reason,
// no temporary file.
void ConvertInScene(const PathCase& c, bool throughCommand) {
    SCOPED_TRACE(std::string(c.what) +
                 (throughCommand ? ", through the command" : ", through the road"));
    Scene scene;
    ASSERT_TRUE(WriteBytes(scene.source, kSource));
    c.arrange(scene);
    Stamp source = StampOf(scene.source);
    mode_t kindBefore = KindAt(scene.page);
    if (throughCommand) {
        CommandResult r = RunCommand({kCli, "main.cpp"}, scene.dir.path(), {}, 10);
        if (c.reason) {
            EXPECT_EQ(1, r.status);
            EXPECT_EQ(
                std::string("buildhtml: error writing file: main.cpp.htm: ") + c.reason + "\n",
                r.err);
        } else {
            EXPECT_EQ(0, r.status) << r.err;
        }
    } else {
        ConvertResult result = ConvertFile(scene.source);
        if (c.reason) {
            EXPECT_EQ(ConvertOutcome::PageNotWritable, result.outcome);
            EXPECT_EQ(c.reason, ReasonText(result.error));
        } else {
            EXPECT_EQ(ConvertOutcome::PageWritten, result.outcome);
        }
    }
    EXPECT_TRUE(SameStamp(source, StampOf(scene.source))) << "the source changed";
    if (c.reason) {
        EXPECT_EQ(kindBefore, KindAt(scene.page));
    } else {
        EXPECT_EQ(S_IFREG, KindAt(scene.page)) << "the page replaces what stood there";
        EXPECT_EQ("", CheckPage(kSource, ReadBytes(scene.page)));
    }
    EXPECT_TRUE(Temporaries(scene.dir.path()).empty());
    c.check(scene);
}

TEST(SafePage, WhateverStandsAtThePagesPath) {
    for (const PathCase& c : kPathCases) {
        ConvertInScene(c, false);
        ConvertInScene(c, true);
    }
}

// A write that fails part way leaves the older page exactly as it was. A limit
// on the size of files this process writes stands in for a full disk.
TEST(SafePage, OlderPageStaysWhenAWriteFails) {
    Scene scene;
    std::string source;
    // Its page goes out in several chunks: the write fails part way through.
    while (source.size() < CRT_TEXT_CHUNK) source += "int x = 1; // a line\n";
    ASSERT_TRUE(WriteBytes(scene.source, source));
    ASSERT_TRUE(WriteBytes(scene.page, "older page"));
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    struct rlimit small = before;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    ConvertResult result = ConvertFile(scene.source);
    CommandResult r = RunCommand({kCli, "main.cpp"}, scene.dir.path(), {}, 10);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &before));
    EXPECT_EQ(ConvertOutcome::PageNotWritable, result.outcome);
    EXPECT_EQ("File too large", ReasonText(result.error));
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("buildhtml: error writing file: main.cpp.htm: File too large\n", r.err);
    EXPECT_EQ("older page", ReadBytes(scene.page));
    EXPECT_EQ((std::vector<std::string>{"main.cpp", "main.cpp.htm"}), Names(scene.dir.path()))
        << "no temporary file and no stylesheet";
}

// A stylesheet that cannot be written in full is not left half there, where
// every later run would take it as present.
TEST(SafePage, NoHalfWrittenStylesheet) {
    Scene scene;
    ASSERT_TRUE(WriteBytes(scene.source, "int x;\n"));
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    struct rlimit small = before;
    small.rlim_cur = 1024;  // room for the page, not for the stylesheet
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    ConvertResult result = ConvertFile(scene.source);
    ASSERT_EQ(0, unlink(scene.page.c_str()));
    CommandResult r = RunCommand({kCli, "main.cpp"}, scene.dir.path(), {}, 10);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &before));
    EXPECT_EQ(ConvertOutcome::PageWritten, result.outcome);
    EXPECT_EQ(StylesheetOutcome::NotWritable, result.stylesheet);
    EXPECT_EQ("File too large", ReasonText(result.stylesheetError));
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("buildhtml: error writing file: mystyles.css: File too large\n", r.err);
    EXPECT_EQ((std::vector<std::string>{"main.cpp", "main.cpp.htm"}), Names(scene.dir.path()));
}

// A new page, and one written over an older page, take the source's permission
// bits less the umask, as a copy would.
TEST(SafePage, PageKeepsASourcePrivate) {
    Scene scene;
    ASSERT_TRUE(WriteBytes(scene.source, kSource));
    ASSERT_EQ(0, chmod(scene.source.c_str(), 0600));
    ASSERT_TRUE(WriteBytes(scene.dir.File("open.cpp"), kSource));
    ASSERT_EQ(0, chmod(scene.dir.File("open.cpp").c_str(), 0664));
    mode_t umaskBefore = umask(022);
    auto modeOf = [](const std::string& path) {
        struct stat st = {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(scene.source).outcome);
    EXPECT_EQ(0600u, modeOf(scene.page));
    ASSERT_EQ(0, chmod(scene.page.c_str(), 0666));
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(scene.source).outcome);
    EXPECT_EQ(0600u, modeOf(scene.page)) << "written over an older page";
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(scene.dir.File("open.cpp")).outcome);
    EXPECT_EQ(0644u, modeOf(scene.dir.File("open.cpp.htm")));
    ASSERT_EQ(0, chmod(scene.dir.File("open.cpp").c_str(), 0750));
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(scene.dir.File("open.cpp")).outcome);
    EXPECT_EQ(0750u, modeOf(scene.dir.File("open.cpp.htm"))) << "every bit, as cp keeps them";
    // But no set-user-ID, set-group-ID or sticky bit: a page is no program.
    for (mode_t mode : {04755, 02755, 01644, 06711}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(0, chmod(scene.dir.File("open.cpp").c_str(), mode));
        EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(scene.dir.File("open.cpp")).outcome);
        EXPECT_EQ(mode & 0755u, modeOf(scene.dir.File("open.cpp.htm")));
    }
    // Standard input's page, which has no source file, as a new file would be.
    CommandSpec spec;
    spec.argv = {kCli, "-o", "input.htm", "-"};
    spec.cwd = scene.dir.path();
    spec.input = kSource;
    EXPECT_EQ(0, RunCommand(spec).status);
    EXPECT_EQ(0644u, modeOf(scene.dir.File("input.htm")));
    umask(umaskBefore);
}

// Stopped part way by a signal, the command removes its temporary file and ends
// by the signal; the same request sent again at once (as timeout sends it to
// the program and then to its process group) changes nothing. Killed outright,
// it leaves the older page all the same.
TEST(SafePage, InterruptedRunLeavesTheOlderPage) {
    Scene scene;
    ASSERT_TRUE(WriteBytes(scene.source, LargeSource(256u << 20)));
    const struct {
        const char* what;
        std::vector<int> signals;  // sent one right after the other
    } cases[] = {
        {"SIGTERM", {SIGTERM}},
        {"SIGTERM twice", {SIGTERM, SIGTERM}},
        {"SIGINT, then SIGHUP", {SIGINT, SIGHUP}},
        {"SIGKILL", {SIGKILL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(scene.page, "older page"));
        CommandSpec spec;
        spec.argv = {kCli, "main.cpp"};
        spec.cwd = scene.dir.path();
        RunningCommand command(spec);
        bool partWay = WaitForPartialPage(command, scene.dir.path(), scene.page, 4 << 20);
        for (int sent : c.signals) command.Signal(sent);
        CommandResult r = command.Wait();
        if (!partWay) {
            // It finished first: then the new page stands whole.
            EXPECT_EQ(0, r.status) << r.err;
            std::string page = ReadBytes(scene.page);
            EXPECT_EQ(page.size() - 8, page.rfind("</html>\r\n")) << "the page ends with its tail";
            continue;
        }
        // It ends by the signal it took first, whichever the system gave it first.
        EXPECT_NE(c.signals.end(), std::find(c.signals.begin(), c.signals.end(), r.signal))
            << r.signal;
        EXPECT_EQ("older page", ReadBytes(scene.page));
        if (r.signal != SIGKILL) {
            EXPECT_EQ("", r.err);
            EXPECT_TRUE(Temporaries(scene.dir.path()).empty());
        } else {
            for (const std::string& name : Temporaries(scene.dir.path())) {
                EXPECT_EQ(0u, name.find("main.cpp.htm.tmp-")) << "a name that says whose it is";
                unlink(scene.dir.File(name).c_str());
            }
        }
    }
}

// Two runs on one page, the source replaced between them: one whole page stands
// afterwards, never a mixture.
TEST(SafePage, TwoRunsAtOnceLeaveOneWholePage) {
    Scene scene;
    std::string big = LargeSource(24u << 20);
    const std::string small = "int small;\n";
    ASSERT_TRUE(WriteBytes(scene.source, big));
    CommandSpec spec;
    spec.argv = {kCli, "main.cpp"};
    spec.cwd = scene.dir.path();
    RunningCommand first(spec);
    ASSERT_TRUE(WaitForPartialPage(first, scene.dir.path(), scene.page, 1 << 20));
    ASSERT_TRUE(WriteBytes(scene.dir.File("next"), small));
    ASSERT_EQ(0, rename(scene.dir.File("next").c_str(), scene.source.c_str()));
    CommandResult second = RunCommand(spec);
    CommandResult firstResult = first.Wait();
    EXPECT_EQ(0, firstResult.status) << firstResult.err;
    EXPECT_EQ(0, second.status) << second.err;
    std::string page = ReadBytes(scene.page);
    EXPECT_TRUE(CheckPage(big, page).empty() || CheckPage(small, page).empty());
    EXPECT_TRUE(Temporaries(scene.dir.path()).empty());
}

// The page is named within its folder: a page whose path is as long as paths
// go is written (its temporary name is longer still), and a folder moved while
// its page is written takes the whole page along, with no temporary file left.
TEST(SafePage, PageNamedWithinItsFolder) {
    TempDir dir;
    std::string folder = dir.path();
    while (folder.size() + 202 < PATH_MAX - 1) {
        folder += "/" + std::string(100, 'f');
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755)) << folder.size();
    }
    const std::string source =
        folder + "/" + std::string(PATH_MAX - 1 - folder.size() - 1 - 4, 's');
    const std::string page = source + ".htm";
    ASSERT_EQ(size_t{PATH_MAX - 1}, page.size());
    ASSERT_TRUE(WriteBytes(source, kSource));
    ConvertResult result = ConvertFile(source);
    EXPECT_EQ(ConvertOutcome::PageWritten, result.outcome) << ReasonText(result.error);
    EXPECT_EQ("", CheckPage(kSource, ReadBytes(page)));
    EXPECT_TRUE(Temporaries(folder).empty());
    // So is a page whose name is as long as names go.
    const std::string longest = dir.File(std::string(NAME_MAX - 4, 'n'));
    ASSERT_TRUE(WriteBytes(longest, kSource));
    result = ConvertFile(longest);
    EXPECT_EQ(ConvertOutcome::PageWritten, result.outcome) << ReasonText(result.error);
    EXPECT_EQ("", CheckPage(kSource, ReadBytes(longest + ".htm")));
    EXPECT_TRUE(Temporaries(dir.path()).empty());

    ASSERT_EQ(0, mkdir(dir.File("work").c_str(), 0755));
    const std::string big = LargeSource(24u << 20);
    ASSERT_TRUE(WriteBytes(dir.File("work/main.cpp"), big));
    CommandSpec spec;
    spec.argv = {kCli, "--no-stylesheet", "work/main.cpp"};
    spec.cwd = dir.path();
    RunningCommand command(spec);
    if (!WaitForPartialPage(command, dir.File("work"), dir.File("work/main.cpp.htm"), 1 << 20)) {
        GTEST_SKIP() << "the page was whole before its folder could be moved";
    }
    ASSERT_EQ(0, rename(dir.File("work").c_str(), dir.File("moved").c_str()));
    CommandResult r = command.Wait();
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", CheckPage(big, ReadBytes(dir.File("moved/main.cpp.htm"))));
    EXPECT_TRUE(Temporaries(dir.File("moved")).empty());
}

// The command keeps the pages of a tree in it: a folder of the tree made a link
// to one elsewhere after the walk found its sources gets no page there, and
// the run says why, nor does the stylesheet of the page being written then.
// With one job the sources of a folder are converted in turn, so the folder is
// swapped while the first is converted.
TEST(SafePage, PagesOfATreeStayInIt) {
    TempDir dir;
    for (const char* folder : {"tree", "tree/sub", "outside"}) {
        ASSERT_EQ(0, mkdir(dir.File(folder).c_str(), 0755));
    }
    ASSERT_TRUE(WriteBytes(dir.File("tree/sub/a.c"), LargeSource(24u << 20)));
    ASSERT_TRUE(WriteBytes(dir.File("tree/sub/b.c"), "int b;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("outside/b.c"), "int b;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("outside/b.c.htm"), "older page"));
    CommandSpec spec;
    spec.argv = {kCli, "-r", "-j", "1", "tree"};
    spec.cwd = dir.path();
    RunningCommand command(spec);
    if (!WaitForPartialPage(command, dir.File("tree/sub"), dir.File("tree/sub/a.c.htm"), 1 << 20)) {
        GTEST_SKIP() << "the first page was whole before its folder could be swapped";
    }
    ASSERT_EQ(0, rename(dir.File("tree/sub").c_str(), dir.File("sub.old").c_str()));
    ASSERT_EQ(0, symlink(dir.File("outside").c_str(), dir.File("tree/sub").c_str()));
    CommandResult r = command.Wait();
    EXPECT_EQ(1, r.status);
    const std::string replaced =
        ": its folder was moved or replaced by a link since its source was found\n";
    EXPECT_EQ("buildhtml: error writing file: tree/sub/mystyles.css" + replaced +
                  "buildhtml: error writing file: tree/sub/b.c.htm" + replaced,
              r.err);
    EXPECT_EQ((std::vector<std::string>{"b.c", "b.c.htm"}), Names(dir.File("outside")));
    EXPECT_EQ("older page", ReadBytes(dir.File("outside/b.c.htm")));
}

// Runs body in a child process with mounts of its own, which that child and the
// programs it starts see only: mountAll mounts them, and says why not when it
// cannot. Returns what body returned, or "skip: " and why when the mounts
// cannot be made here.
std::string InPrivateMounts(const std::function<std::string()>& mountAll,
                            const std::function<std::string()>& body) {
    TempDir channel;
    std::string report = channel.File("report");
    pid_t pid = fork();
    if (pid == 0) {
        std::string out;
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            out = "skip: no private mount namespace here (needs root)";
        } else if (std::string why = mountAll(); !why.empty()) {
            out = "skip: " + why;
        } else {
            out = body();
        }
        WriteBytes(report, out);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return ReadBytes(report);
}

// A tmpfs of kib KiB mounted at folder, for body alone.
std::string InPrivateTmpfs(const std::string& folder, int kib,
                           const std::function<std::string()>& body) {
    return InPrivateMounts(
        [&] {
            return mount("tmpfs", folder.c_str(), "tmpfs", 0,
                         ("size=" + std::to_string(kib) + "k").c_str()) == 0
                       ? ""
                       : "cannot mount a tmpfs here";
        },
        body);
}

// A folder mounted in a second place is one folder, and a name may be the
// source's own entry though spelt otherwise (as "MAIN.C" is "main.c" where case
// is ignored; here the source's file is mounted at it): a page that would stand
// at the source's entry, reached so, is refused, by the road and the command
// alike, and the source stays as it is.
TEST(SafePage, SourceSeenThroughABindMountIsNotReplaced) {
    TempDir dir;
    const std::string src = dir.File("src"), view = dir.File("view");
    ASSERT_EQ(0, mkdir(src.c_str(), 0755));
    ASSERT_EQ(0, mkdir(view.c_str(), 0755));
    ASSERT_TRUE(WriteBytes(src + "/main.c", "int main;\n"));
    ASSERT_TRUE(WriteBytes(src + "/MAIN.C", ""));
    std::string report = InPrivateMounts(
        [&] {
            return mount(src.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                           mount((src + "/main.c").c_str(), (src + "/MAIN.C").c_str(), nullptr,
                                 MS_BIND, nullptr) == 0
                       ? ""
                       : "cannot bind a folder or a file here";
        },
        [&] {
            std::string out;
            for (const char* page : {"view/main.c", "src/MAIN.C"}) {
                ConvertOptions options;
                options.pagePath = dir.File(page);
                ConvertResult result = ConvertFile(src + "/main.c", options);
                out += "road: " + ReasonText(result.error) + "\n";
                CommandResult r = RunCommand({kCli, "-o", page, "src/main.c"}, dir.path());
                out += "command: " + std::to_string(r.status) + " " + r.err;
            }
            out += "source: " + ReadBytes(src + "/main.c");
            return out;
        });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(
        "road: the page would replace its source\n"
        "command: 1 buildhtml: error writing file: view/main.c: the page would replace its "
        "source\n"
        "road: the page would replace its source\n"
        "command: 1 buildhtml: error writing file: src/MAIN.C: the page would replace its "
        "source\n"
        "source: int main;\n",
        report);
}

// Past the file size limit (ulimit -f) a page is refused with the system's reason
// like any other failure to write it: the older page stands, no temporary file
// is left, and the run goes on to the next source.
TEST(SafePage, FileSizeLimit) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("big.c"), LargeSource(1 << 20)));
    ASSERT_TRUE(WriteBytes(dir.File("big.c.htm"), "older page"));
    ASSERT_TRUE(WriteBytes(dir.File("small.c"), "int x;\n"));
    // 200 blocks: 100 or 200 KiB, as the shell counts them.
    CommandResult r = RunCommand(
        {"/bin/sh", "-c", "ulimit -f 200 && exec \"$0\" --no-stylesheet big.c small.c", kCli},
        dir.path());
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("buildhtml: error writing file: big.c.htm: File too large\n", r.err);
    EXPECT_EQ("older page", Abridged(ReadBytes(dir.File("big.c.htm"))));
    EXPECT_TRUE(FileExists(dir.File("small.c.htm")));
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
}

// On a full disk the page is refused with the system's reason, the older page
// stands, and the unfinished one does not keep the disk full.
TEST(SafePage, FullDisk) {
    TempDir dir;
    std::string disk = dir.File("disk");
    ASSERT_EQ(0, mkdir(disk.c_str(), 0755));
    std::string report = InPrivateTmpfs(disk, 2048, [&] {
        WriteBytes(disk + "/big.cpp", LargeSource(700 * 1024));
        WriteBytes(disk + "/big.cpp.htm", "older page");
        std::string out;
        ConvertResult result = ConvertFile(disk + "/big.cpp");
        out += "road: " + std::to_string(static_cast<int>(result.outcome)) + " " +
               ReasonText(result.error) + "\n";
        CommandResult r = RunCommand({kCli, "big.cpp"}, disk, {}, 30);
        out += "command: " + std::to_string(r.status) + " " + r.err;
        out += "page: " + ReadBytes(disk + "/big.cpp.htm") + "\n";
        for (const std::string& name : Names(disk)) out += "file: " + name + "\n";
        return out;
    });
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ("road: " + std::to_string(static_cast<int>(ConvertOutcome::PageNotWritable)) +
                  " No space left on device\n"
                  "command: 1 buildhtml: error writing file: big.cpp.htm: No space left on device\n"
                  "page: older page\n"
                  "file: big.cpp\n"
                  "file: big.cpp.htm\n",
              report);
}

}  // namespace
