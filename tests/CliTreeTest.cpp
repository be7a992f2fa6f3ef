// SPDX-License-Identifier: MIT
// The buildhtml command over whole trees, output folders, pipes and many jobs,
// run as a user runs it over a small tree of sources.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Chromium.h"
#include "PageHelpers.h"
#include "RunCommand.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kCli = BUILDHTML_CLI;
const std::string kStylesheet = ReadBytes(BUILDHTML_STYLESHEET);

// Every file below root (links not followed) and its bytes; a link as "->target".
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string relative = it->path().lexically_relative(root).string();
        if (it->is_symlink(ec)) {
            files[relative] = "->" + fs::read_symlink(it->path(), ec).string();
        } else if (it->is_regular_file(ec)) {
            files[relative] = ReadBytes(it->path().string());
        }
    }
    return files;
}

// The files that are new or changed in after.
std::map<std::string, std::string> Changes(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> changed;
    for (const auto& [path, bytes] : after) {
        auto old = before.find(path);
        if (old == before.end() || old->second != bytes) changed[path] = bytes;
    }
    return changed;
}

// A small tree of sources: nested folders, an upper-case extension, a page of
// an earlier run, a link to a folder, a file named "-x" and one that is not a
// C or C++ source.
class CliTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"tree", "tree/lib", "tree/lib/deep"}) {
            ASSERT_EQ(0, mkdir(dir.File(folder).c_str(), 0755));
        }
        for (const auto& [path, bytes] : sources) ASSERT_TRUE(WriteBytes(dir.File(path), bytes));
        ASSERT_TRUE(WriteBytes(dir.File("tree/notes.txt"), "not a source"));
        ASSERT_TRUE(WriteBytes(dir.File("tree/lib/util.cpp.htm"), "old page"));
        ASSERT_EQ(0, symlink("lib", dir.File("tree/linked").c_str()));
    }

    CommandResult Cli(const std::vector<std::string>& args, const std::string& cwd = "") {
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv, cwd.empty() ? dir.path() : dir.File(cwd));
    }

    TempDir dir;
    std::map<std::string, std::string> sources = {
        {"tree/main.cpp", "int main() { return 0; }\n"},
        {"tree/Old.H", "#define OLD 1 /* upper case */\n"},
        {"tree/-x", "int dash;\n"},
        {"tree/odd & <name>.cpp", "char c = '&';\n"},
        {"tree/lib/util.cpp", "static int util(int a) { return a < 2; }\n"},
        {"tree/lib/deep/x.c", "/* deep */ long x;\n"},
    };
};

struct TreeCase {
    std::vector<std::string> args;
    std::string cwd;  // below the fixture's folder; "" for its top
    int status;
    std::string err;                           // standard error, exactly
    std::map<std::string, std::string> pages;  // page written -> the source it shows
    std::vector<std::string> stylesheets;      // stylesheets written
};

// Which pages and stylesheets each command line writes, and nothing else: each
// page byte for byte the page the single-file road gives its source.
TEST_F(CliTree, CommandLines) {
    const std::map<std::string, std::string> kTreePages = {
        {"tree/main.cpp.htm", "tree/main.cpp"},
        {"tree/Old.H.htm", "tree/Old.H"},
        {"tree/odd & <name>.cpp.htm", "tree/odd & <name>.cpp"},
        {"tree/lib/util.cpp.htm", "tree/lib/util.cpp"},
        {"tree/lib/deep/x.c.htm", "tree/lib/deep/x.c"},
    };
    const TreeCase cases[] = {
        {{"-r", "tree"},
         "",
         0,
         "",
         kTreePages,
         {"tree/mystyles.css", "tree/lib/mystyles.css", "tree/lib/deep/mystyles.css"}},
        {{"--recursive", "--no-stylesheet", "-j", "3", "tree"}, "", 0, "", kTreePages, {}},
        {{"tree"},
         "",
         1,
         "buildhtml: error loading file: tree: Is a directory (-r converts the sources in it)\n",
         {},
         {}},
        {{"-r", "-d", "site", "tree"},
         "",
         0,
         "",
         {{"site/main.cpp.htm", "tree/main.cpp"},
          {"site/Old.H.htm", "tree/Old.H"},
          {"site/odd & <name>.cpp.htm", "tree/odd & <name>.cpp"},
          {"site/lib/util.cpp.htm", "tree/lib/util.cpp"},
          {"site/lib/deep/x.c.htm", "tree/lib/deep/x.c"}},
         {"site/mystyles.css", "site/lib/mystyles.css", "site/lib/deep/mystyles.css"}},
        {{"--output-dir=site", "tree/main.cpp", "tree/lib/util.cpp"},
         "",
         0,
         "",
         {{"site/tree/main.cpp.htm", "tree/main.cpp"},
          {"site/tree/lib/util.cpp.htm", "tree/lib/util.cpp"}},
         {"site/tree/mystyles.css", "site/tree/lib/mystyles.css"}},
        {{"-d", "../site", "main.cpp"},
         "tree",
         0,
         "",
         {{"site/main.cpp.htm", "tree/main.cpp"}},
         {"site/mystyles.css"}},
        // A source outside the current folder goes at its absolute path below
        // the output folder, never beside the source.
        {{"-d", "../site", "../main.cpp"},
         "tree/lib",
         0,
         "",
         {{"tree/site" + dir.path() + "/tree/main.cpp.htm", "tree/main.cpp"}},
         {"tree/site" + dir.path() + "/tree/mystyles.css"}},
        {{"--", "-x"}, "tree", 0, "", {{"tree/-x.htm", "tree/-x"}}, {"tree/mystyles.css"}},
        {{"-x"},
         "tree",
         2,
         "buildhtml: unknown option: -x\nTry 'buildhtml --help' for more information.\n",
         {},
         {}},
        {{"tree/lib/util.cpp.htm", "tree/main.cpp"},
         "",
         0,
         "",
         {{"tree/main.cpp.htm", "tree/main.cpp"}},
         {"tree/mystyles.css"}},
        {{"--no-stylesheet", "--", "tree/lib/util.cpp.htm"},
         "",
         0,
         "",
         {{"tree/lib/util.cpp.htm.htm", "tree/lib/util.cpp.htm"}},
         {}},
        {{"-o", "out.html", "tree/main.cpp"},
         "",
         0,
         "",
         {{"out.html", "tree/main.cpp"}},
         {"mystyles.css"}},
        // A link to a folder named on the command line is followed: the pages
        // land in the folder it leads to.
        {{"-r", "tree/linked"},
         "",
         0,
         "",
         {{"tree/lib/util.cpp.htm", "tree/lib/util.cpp"},
          {"tree/lib/deep/x.c.htm", "tree/lib/deep/x.c"}},
         {"tree/lib/mystyles.css", "tree/lib/deep/mystyles.css"}},
        {{"-o", "out.html", "tree/main.cpp", "tree/Old.H"},
         "",
         2,
         "buildhtml: -o writes the page of one FILE: give one, without -r or -d\n"
         "Try 'buildhtml --help' for more information.\n",
         {},
         {}},
        {{"--index", "tree/main.cpp"},
         "",
         2,
         "buildhtml: --index goes with -r or -d\nTry 'buildhtml --help' for more information.\n",
         {},
         {}},
        {{"--index", "-r", "-"},
         "",
         2,
         "buildhtml: --index links the pages of FILEs, and standard input (-) is none\n"
         "Try 'buildhtml --help' for more information.\n",
         {},
         {}},
        {{"-", "-"},
         "",
         2,
         "buildhtml: standard input (-) can be read only once\nTry 'buildhtml --help' for more "
         "information.\n",
         {},
         {}},
        {{"-j", "0", "tree"},
         "",
         2,
         "buildhtml: invalid number of jobs: 0 (1 to 1024)\nTry 'buildhtml --help' for more "
         "information.\n",
         {},
         {}},
    };
    for (const TreeCase& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE("buildhtml" + line + (c.cwd.empty() ? "" : " in " + c.cwd));
        std::map<std::string, std::string> before = Snapshot(dir.path());
        CommandResult r = Cli(c.args, c.cwd);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, r.err);
        std::map<std::string, std::string> changed = Changes(before, Snapshot(dir.path()));
        std::set<std::string> want;
        for (const auto& [page, source] : c.pages) {
            want.insert(page);
            EXPECT_EQ(PageOf(ReadBytes(dir.File(source))),
                      changed.count(page) ? changed.at(page) : "")
                << page;
        }
        for (const std::string& css : c.stylesheets) {
            want.insert(css);
            EXPECT_EQ(kStylesheet, changed.count(css) ? changed.at(css) : "") << css;
        }
        std::set<std::string> got;
        for (const auto& [path, bytes] : changed) got.insert(path);
        EXPECT_EQ(want, got);
        // Put the fixture back as it was.
        for (const auto& [path, bytes] : changed) {
            auto old = before.find(path);
            if (old == before.end()) {
                fs::remove(dir.File(path));
            } else {
                WriteBytes(dir.File(path), old->second);
            }
        }
        fs::remove_all(dir.File("site"));
        fs::remove_all(dir.File("tree/site"));
    }
}

// From standard input to standard output: the page of the same source, byte
// for byte, and no stylesheet anywhere.
TEST_F(CliTree, StandardInputToStandardOutput) {
    for (const auto& [path, bytes] : sources) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{kCli, "-"}, {kCli, "-o", "-", "-"}}) {
            SCOPED_TRACE(path + (args.size() > 2 ? " with -o -" : ""));
            CommandSpec spec;
            spec.argv = args;
            spec.cwd = dir.path();
            spec.input = bytes;
            CommandResult r = RunCommand(spec);
            EXPECT_EQ(0, r.status) << r.err;
            EXPECT_EQ(PageOf(bytes), r.out);
            EXPECT_FALSE(FileExists(dir.File("-")));
        }
    }
    CommandSpec empty;
    empty.argv = {kCli, "-"};
    CommandResult r = RunCommand(empty);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(PageOf(""), r.out);
    EXPECT_FALSE(FileExists(dir.File("mystyles.css")));

    CommandSpec closed;
    closed.argv = {kCli, "-"};
    closed.input = "int x;\n";
    closed.closedPipe = true;
    r = RunCommand(closed);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("buildhtml: error writing file: standard output: Broken pipe\n", r.err);
}

// With -d, a source below the current folder goes below the output folder as
// well when it is named through the links the shell reached the folder by
// ($PWD), or without them; a $PWD that does not name the current folder, or has
// a ".." in it, counts for nothing; a relative name, and a ".." after a link in
// any name, are read as the system reads them.
TEST_F(CliTree, CurrentFolderReachedThroughALink) {
    ASSERT_EQ(0, symlink("tree", dir.File("here").c_str()));
    // The current folder reached as a/link too, where "../link" is another folder.
    ASSERT_EQ(0, mkdir(dir.File("a").c_str(), 0755));
    ASSERT_EQ(0, symlink("../tree", dir.File("a/link").c_str()));
    ASSERT_EQ(0, mkdir(dir.File("link").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("link/main.cpp"), "int other;\n"));
    ASSERT_EQ(0, symlink("../link", dir.File("tree/up").c_str()));
    ASSERT_TRUE(WriteBytes(dir.File("top.cpp"), "int top;\n"));
    const struct {
        std::string pwd, source, page;  // the page below the output folder
    } cases[] = {
        {dir.File("here"), dir.File("here/main.cpp"), "main.cpp.htm"},
        {dir.File("here"), dir.File("tree/lib/util.cpp"), "lib/util.cpp.htm"},
        {dir.path(), dir.File("here/main.cpp"), dir.File("here/main.cpp.htm").substr(1)},
        {dir.File("here/../here"), dir.File("here/main.cpp"),
         dir.File("here/main.cpp.htm").substr(1)},
        // A relative name is the system's: this "../link" is not a/link.
        {dir.File("a/link"), "../link/main.cpp", dir.File("link/main.cpp.htm").substr(1)},
        // Nor is a ".." after a link within the name: up/.. is the fixture's folder.
        {dir.File("tree"), "up/../top.cpp", dir.File("top.cpp.htm").substr(1)},
        {dir.File("a/link"), dir.File("a/link/up/../top.cpp"), dir.File("top.cpp.htm").substr(1)},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pwd + " " + c.source);
        const std::string site = "site" + std::to_string(++run);
        CommandSpec spec;
        spec.argv = {kCli, "-d", site, "--no-stylesheet", c.source};
        spec.cwd = dir.File("tree");
        spec.env = {"PWD=" + c.pwd};
        CommandResult r = RunCommand(spec);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_TRUE(FileExists(dir.File("tree/" + site + "/" + c.page)));
    }
}

// What a run wrote is not taken as sources by the next, also when every name
// of the folder is given (as "buildhtml *" gives them); named after "--", it is.
// Only files count so.
TEST_F(CliTree, ARunTakesNothingAnEarlierOneWrote) {
    ASSERT_EQ(0, Cli({"main.cpp", "Old.H"}, "tree").status);
    ASSERT_TRUE(WriteBytes(dir.File("tree/main.cpp.htm.tmp-Ab3xYz"), "left by a crash"));
    ASSERT_TRUE(WriteBytes(dir.File("tree/mystyles.css.tmp-q8Rt2w"), "left by a crash"));
    // The temporary name of a page whose name is as long as names go, cut to fit.
    ASSERT_TRUE(WriteBytes(dir.File("tree/" + std::string(244, 'n') + ".tmp-Zq81Lp"), "left"));
    std::vector<std::string> everything;
    for (const std::string& name : Names(dir.File("tree"))) {
        if (name != "lib" && name != "linked" && name != "-x") everything.push_back(name);
    }
    std::map<std::string, std::string> before = Snapshot(dir.path());
    CommandResult r = Cli(everything, "tree");
    EXPECT_EQ(0, r.status) << r.err;
    std::set<std::string> changed;
    for (const auto& [path, bytes] : Changes(before, Snapshot(dir.path()))) changed.insert(path);
    // main.cpp.htm and Old.H.htm are written again, with the same bytes.
    EXPECT_EQ((std::set<std::string>{"tree/notes.txt.htm", "tree/odd & <name>.cpp.htm"}), changed)
        << "new pages only of the files that are not the program's own";
    EXPECT_EQ("", r.err) << "pages passed over among sources go unsaid";

    // A run given only such files says why it does nothing.
    r = Cli({"main.cpp.htm", "mystyles.css"}, "tree");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(
        "buildhtml: main.cpp.htm: not converted: buildhtml writes files of that name (give "
        "it after -- to convert it)\n"
        "buildhtml: mystyles.css: not converted: buildhtml writes files of that name (give "
        "it after -- to convert it)\n",
        r.err);
    EXPECT_FALSE(FileExists(dir.File("tree/main.cpp.htm.htm")));
    // Asked for with -o, the page that is not written fails the run.
    r = Cli({"-o", "shown.htm", "main.cpp.htm"}, "tree");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "buildhtml: main.cpp.htm: not converted: buildhtml writes files of that name (give "
        "it after -- to convert it)\n",
        r.err);
    EXPECT_FALSE(FileExists(dir.File("tree/shown.htm")));

    r = Cli({"--no-stylesheet", "--", "mystyles.css"}, "tree");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(FileExists(dir.File("tree/mystyles.css.htm")));

    // Only files are passed over so: a folder named like a page is walked, and
    // a page's name that nothing has is no such file.
    ASSERT_EQ(0, mkdir(dir.File("tree/site.htm").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("tree/site.htm/a.c"), "int a;\n"));
    r = Cli({"-r", "site.htm", "gone.htm"}, "tree");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("buildhtml: error loading file: gone.htm: No such file or directory\n", r.err);
    EXPECT_TRUE(FileExists(dir.File("tree/site.htm/a.c.htm")));

    // A folder walked that holds no source, only what a run wrote, says so.
    ASSERT_EQ(0, mkdir(dir.File("tree/pages").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("tree/pages/a.c.htm"), "old page"));
    r = Cli({"-r", "pages", "lib"}, "tree");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("buildhtml: pages: no C or C++ sources below it\n", r.err);
}

// Standard input's page goes to standard output, or where -o says; a page of a
// FILE goes to standard output with -o -; -d has no place for it.
TEST_F(CliTree, StandardStreamsAndTheOutputOption) {
    const std::string source = sources["tree/lib/util.cpp"];
    CommandSpec spec;
    spec.argv = {kCli, "-o", "page.html", "-"};
    spec.cwd = dir.path();
    spec.input = source;
    CommandResult r = RunCommand(spec);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(PageOf(source), ReadBytes(dir.File("page.html")));
    EXPECT_EQ(kStylesheet, ReadBytes(dir.File("mystyles.css")));

    r = Cli({"--output=-", "tree/lib/util.cpp"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(PageOf(source), r.out);
    EXPECT_FALSE(FileExists(dir.File("tree/lib/util.cpp.htm.htm")));
    EXPECT_EQ("old page", ReadBytes(dir.File("tree/lib/util.cpp.htm")));

    r = Cli({"-d", "site", "-"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(
        "buildhtml: the page of standard input has no place under -d: use -o PAGE\n"
        "Try 'buildhtml --help' for more information.\n",
        r.err);
}

// An output folder that cannot be made is one failure, not one per source, with
// the reason it is no folder: a file in its path, a link that leads nowhere.
TEST_F(CliTree, OutputFolderThatCannotBeMade) {
    ASSERT_EQ(0, symlink("nowhere", dir.File("dangling").c_str()));
    const struct {
        const char* folder;
        const char* reason;
    } cases[] = {
        {"tree/main.cpp/site", "Not a directory"},
        {"tree/main.cpp", "Not a directory"},
        {"dangling", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        CommandResult r = Cli({"-r", "-d", c.folder, "tree"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(
            std::string("buildhtml: error making folder: ") + c.folder + ": " + c.reason + "\n",
            r.err);
    }
}

// Under an output folder, the folders of a page are made only once its source
// is loaded: a source that cannot be read leaves none. One that cannot be made
// fails its page alone.
TEST_F(CliTree, PageFoldersAreMadeOnlyForASourceLoaded) {
    ASSERT_EQ(0, mkdir(dir.File("site").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("site/tree"), "a file in the way"));
    CommandResult r = Cli({"-j", "1", "-d", "site", "no/such/x.c", "tree/main.cpp"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "buildhtml: error loading file: no/such/x.c: No such file or directory\n"
        "buildhtml: error writing file: site/tree/main.cpp.htm: Not a directory\n",
        r.err);
    EXPECT_EQ((std::vector<std::string>{"tree"}), Names(dir.File("site")));
}

// A folder of the tree that cannot be read is one failure, said of the folder,
// and the sources beside it are converted.
TEST_F(CliTree, UnreadableFolderIsAFailureOfItsOwn) {
    ASSERT_EQ(0, chmod(dir.File("tree/lib/deep").c_str(), 0));
    int fault = AsOrdinaryUser(dir.path(), [&] {
        CommandResult r = Cli({"-r", "--no-stylesheet", "tree"});
        return r.status == 1 &&
                       r.err ==
                           "buildhtml: error reading folder: tree/lib/deep: Permission "
                           "denied\n" &&
                       FileExists(dir.File("tree/main.cpp.htm")) &&
                       ReadBytes(dir.File("tree/lib/util.cpp.htm")) != "old page"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(0, fault) << "1: the folder was not reported as such, or the rest was not converted; "
                           "-1: the test could not run as an ordinary user";
    ASSERT_EQ(0, chmod(dir.File("tree/lib/deep").c_str(), 0755));
}

// The folder named with -r, moved away while its tree is converted and another
// folder put at its path, takes no page: not into itself, nor into the other.
// The command is held between the walk and the page by a lease the test holds
// on the source.
TEST_F(CliTree, FolderMovedAwayWhileItsTreeIsConverted) {
    for (const char* folder : {"top", "other"}) {
        ASSERT_EQ(0, mkdir(dir.File(folder).c_str(), 0755));
        ASSERT_TRUE(WriteBytes(dir.File(folder) + "/x.c", "int x;\n"));
    }
    HeldLease lease(dir.File("top/x.c"));
    if (!lease.Why().empty()) GTEST_SKIP() << lease.Why();
    CommandSpec spec;
    spec.argv = {kCli, "-j", "1", "--no-stylesheet", "-r", "top"};
    spec.cwd = dir.path();
    RunningCommand command(spec);
    const bool held = lease.WaitUntilAsked(10);
    if (held) {
        // At once, so that the source's path always names a file.
        EXPECT_EQ(0, renameat2(AT_FDCWD, dir.File("top").c_str(), AT_FDCWD,
                               dir.File("other").c_str(), RENAME_EXCHANGE))
            << std::strerror(errno);
    }
    lease.GiveUp();
    CommandResult r = command.Wait();
    ASSERT_TRUE(held) << "the command never asked for the source: " << r.err;
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "buildhtml: error writing file: top/x.c.htm: its folder was moved or replaced by a "
        "link since its source was found\n",
        r.err);
    EXPECT_EQ((std::vector<std::string>{"x.c"}), Names(dir.File("top")));
    EXPECT_EQ((std::vector<std::string>{"x.c"}), Names(dir.File("other")));
}

// Two folders named with -d may hold sources of one name, whose pages would
// land in one place: the first in the walk's order has it, the other is a
// failure. The same file reached through a link is converted once, silently.
TEST_F(CliTree, TwoSourcesForOnePageUnderTheOutputFolder) {
    ASSERT_EQ(0, mkdir(dir.File("other").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("other/main.cpp"), "int other;\n"));
    CommandResult r = Cli({"-r", "-d", "site", "-j", "4", "--no-stylesheet", "tree", "other"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "buildhtml: error writing file: site/main.cpp.htm: also the page of tree/main.cpp; "
        "other/main.cpp is not converted\n",
        r.err);
    EXPECT_EQ(PageOf(sources["tree/main.cpp"]), ReadBytes(dir.File("site/main.cpp.htm")));
    fs::remove_all(dir.File("site"));

    r = Cli({"-r", "-d", "site", "-j", "4", "--no-stylesheet", "tree/lib", "tree/linked"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(PageOf(sources["tree/lib/util.cpp"]), ReadBytes(dir.File("site/util.cpp.htm")));
    fs::remove_all(dir.File("site"));

    // Nor may two pages meet through a folder of the output folder that is a
    // link to another of its folders, made only as the run goes: before it is
    // made, a page through the link has no folder to go into.
    ASSERT_EQ(0, mkdir(dir.File("site").c_str(), 0755));
    ASSERT_EQ(0, symlink("other", dir.File("site/tree").c_str()));
    r = Cli({"-d", "site", "-j", "1", "--no-stylesheet", "tree/Old.H", "other/main.cpp",
             "tree/main.cpp"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "buildhtml: error writing file: site/tree/Old.H.htm: No such file or directory\n"
        "buildhtml: error writing file: site/tree/main.cpp.htm: also the page of "
        "other/main.cpp; tree/main.cpp is not converted\n",
        r.err);
    EXPECT_EQ(PageOf("int other;\n"), ReadBytes(dir.File("site/other/main.cpp.htm")));

    // An output folder reached through a link to the root folder.
    ASSERT_EQ(0, symlink("/", dir.File("root").c_str()));
    r = Cli({"-d", "root" + dir.File("site2"), "--no-stylesheet", "tree/main.cpp"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(PageOf(sources["tree/main.cpp"]), ReadBytes(dir.File("site2/tree/main.cpp.htm")));
}

// A source changed while its page was being written gets a page that -u takes
// for no newer than it, so the next run converts the source as it is now:
// also when the change set the source's time back, as a copy that keeps times
// does.
TEST_F(CliTree, UpdateConvertsASourceChangedWhileItWasConverted) {
    const std::string source = dir.File("big.cpp");
    const std::string big = LargeSource(64u << 20);
    auto setTime = [&](time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        return utimensat(AT_FDCWD, source.c_str(), times, 0) == 0;
    };
    const struct {
        const char* what;
        bool timeBack;  // else the time the change itself gives
    } cases[] = {{"a line added", false}, {"a line added, the time set back", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink((source + ".htm").c_str());  // the page of the row before
        ASSERT_TRUE(WriteBytes(source, big));
        ASSERT_TRUE(setTime(1600000000));
        CommandSpec spec;
        spec.argv = {kCli, "--no-stylesheet", "big.cpp"};
        spec.cwd = dir.path();
        RunningCommand first(spec);
        bool partWay = WaitForPartialPage(first, dir.path(), source + ".htm", 1 << 20);
        {
            std::ofstream more(source, std::ios::app | std::ios::binary);
            more << "int added_meanwhile;\n";
        }
        if (c.timeBack) {
            ASSERT_TRUE(setTime(1500000000));
        }
        CommandResult r = first.Wait();
        ASSERT_EQ(0, r.status) << r.err;
        if (!partWay) {
            GTEST_SKIP() << "the conversion ended before the source could change";
        }
        r = Cli({"-u", "--no-stylesheet", "big.cpp"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_NE(std::string::npos, ReadBytes(source + ".htm").find("added_meanwhile"))
            << "the page shows the source as it is now";
    }
}

// -u passes over a source whose page is newer, and converts it again once the
// page is not newer than its source. A stylesheet removed meanwhile is written
// again, and the index lists the pages passed over.
TEST_F(CliTree, UpdateSkipsPagesNewerThanTheirSources) {
    ASSERT_EQ(0, Cli({"-r", "tree"}).status);
    std::string page = dir.File("tree/main.cpp.htm");
    ASSERT_TRUE(WriteBytes(page, "kept"));
    ASSERT_EQ(0, unlink(dir.File("tree/mystyles.css").c_str()));
    // --no-stylesheet holds for a page that is kept too.
    CommandResult r = Cli({"-u", "-r", "--no-stylesheet", "tree"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_FALSE(FileExists(dir.File("tree/mystyles.css")));
    // The index lists the pages kept.
    r = Cli({"-u", "-r", "--index", "tree"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("kept", ReadBytes(page));
    EXPECT_EQ(kStylesheet, ReadBytes(dir.File("tree/mystyles.css")));
    EXPECT_NE(std::string::npos, ReadBytes(dir.File("tree/index.htm")).find("\"main.cpp.htm\""));
    // A page asked for on standard output is always written.
    r = Cli({"-u", "-o", "-", "tree/main.cpp"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(PageOf(sources["tree/main.cpp"]), r.out);
    // The source as old as its page, then newer than it.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    struct timespec older[2] = {{999999999, 0}, {999999999, 0}};
    for (const timespec* pageTime : {old, older}) {
        ASSERT_TRUE(WriteBytes(page, "kept"));
        ASSERT_EQ(0, utimensat(AT_FDCWD, page.c_str(), pageTime, 0));
        ASSERT_EQ(0, utimensat(AT_FDCWD, dir.File("tree/main.cpp").c_str(), old, 0));
        r = Cli({"--update", "-r", "tree"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(PageOf(sources["tree/main.cpp"]), ReadBytes(page));
    }
    // An empty page, as a power cut may leave one, is converted again though newer.
    ASSERT_TRUE(WriteBytes(page, ""));
    r = Cli({"-u", "tree/main.cpp"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(PageOf(sources["tree/main.cpp"]), ReadBytes(page));
}

// What stands at a page's path and is not a page is never up to date: -u
// reports it as a run without -u does, and the index does not list it.
TEST_F(CliTree, UpdateTakesOnlyAFileForAPage) {
    ASSERT_EQ(0, mkdir(dir.File("tree/main.cpp.htm").c_str(), 0755));
    ASSERT_EQ(0, mkfifo(dir.File("tree/Old.H.htm").c_str(), 0644));
    const std::string expected =
        "buildhtml: error writing file: tree/main.cpp.htm: Is a directory\n"
        "buildhtml: error writing file: tree/Old.H.htm: not a regular file\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-j", "1", "tree/main.cpp", "tree/Old.H"},
          {"-j", "1", "-u", "tree/main.cpp", "tree/Old.H"}}) {
        SCOPED_TRACE(args[2]);
        CommandResult r = Cli(args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(expected, r.err);
    }
    CommandResult r = Cli({"-u", "-r", "--index", "-j", "1", "tree"});
    EXPECT_EQ(1, r.status);
    std::string index = ReadBytes(dir.File("tree/index.htm"));
    EXPECT_EQ(std::string::npos, index.find("main.cpp.htm")) << index;
    EXPECT_NE(std::string::npos, index.find("x.c.htm")) << index;

    // A link to a newer page is taken where it leads, as make takes it.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, dir.File("tree/lib/util.cpp").c_str(), old, 0));
    ASSERT_EQ(0, rename(dir.File("tree/lib/util.cpp.htm").c_str(), dir.File("kept.htm").c_str()));
    ASSERT_EQ(0, symlink("../../kept.htm", dir.File("tree/lib/util.cpp.htm").c_str()));
    r = Cli({"-u", "tree/lib/util.cpp"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("->../../kept.htm", Snapshot(dir.File("tree/lib"))["util.cpp.htm"]);
}

// Eight jobs write the same files as one, also for more sources than the jobs'
// queue holds at once.
TEST_F(CliTree, ManyJobsWriteWhatOneWrites) {
    const int kMany = 1100;
    for (int i = 0; i < kMany; ++i) {
        std::string folder = "tree/many" + std::to_string(i % 7);
        mkdir(dir.File(folder).c_str(), 0755);
        ASSERT_TRUE(WriteBytes(dir.File(folder + "/f" + std::to_string(i) + ".c"),
                               "int f" + std::to_string(i) + ";\n"));
    }
    std::map<std::string, std::string> before = Snapshot(dir.path());
    ASSERT_EQ(0, Cli({"-j", "1", "-r", "-d", "one", "tree"}).status);
    ASSERT_EQ(0, Cli({"-j", "8", "-r", "-d", "eight", "tree"}).status);
    ASSERT_EQ(0, Cli({"-j", "2", "-r", "-d", "two", "tree"}).status);
    std::map<std::string, std::string> one = Snapshot(dir.File("one"));
    EXPECT_EQ(one, Snapshot(dir.File("eight")));
    EXPECT_EQ(one, Snapshot(dir.File("two")));
    EXPECT_EQ(5u + kMany + 3u + 7u, one.size()) << "pages and stylesheets";

    // Messages from many jobs come out whole, one line each.
    std::vector<std::string> args = {"-j", "8"};
    std::set<std::string> want;
    for (int i = 0; i < 300; ++i) {
        args.push_back("missing" + std::to_string(i) + ".cpp");
        want.insert("buildhtml: error loading file: " + args.back() +
                    ": No such file or directory");
    }
    CommandResult r = Cli(args);
    EXPECT_EQ(1, r.status);
    std::set<std::string> lines;
    for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.insert(r.err.substr(at, end - at));
    }
    EXPECT_EQ(want, lines);
}

// The index links every page written, folder by folder, with names escaped; a
// browser shows every name of the tree and each link leads to a page.
TEST_F(CliTree, IndexOfTheSite) {
    CommandResult r = Cli({"-r", "-d", "site", "tree", "--index"});
    ASSERT_EQ(0, r.status) << r.err;
    std::string index = ReadBytes(dir.File("site/index.htm"));
    EXPECT_NE(std::string::npos, index.find(">odd &amp; &lt;name&gt;.cpp</a>"));
    EXPECT_NE(std::string::npos, index.find("href=\"odd%20%26%20%3Cname%3E.cpp.htm\""));
    EXPECT_EQ(0u, index.find("<html>\r\n<head>\r\n"));
    std::vector<std::string> links;
    for (size_t at = index.find("href=\""); at != std::string::npos;
         at = index.find("href=\"", at + 1)) {
        size_t end = index.find('"', at + 6);
        links.push_back(PercentDecode(index.substr(at + 6, end - at - 6)));
    }
    links.erase(links.begin());  // the stylesheet's
    EXPECT_EQ((std::vector<std::string>{"Old.H.htm", "main.cpp.htm", "odd & <name>.cpp.htm",
                                        "lib/util.cpp.htm", "lib/deep/x.c.htm"}),
              links);
    for (const std::string& link : links) EXPECT_TRUE(FileExists(dir.File("site/" + link))) << link;

    std::string chromium = FindChromium();
    if (chromium.empty()) GTEST_SKIP() << kNoChromium;
    ASSERT_TRUE(WriteBytes(dir.File("site/harness.html"), R"(<!doctype html>
<html><body><pre id="out"></pre><iframe id="index" src="index.htm"></iframe>
<script>
document.getElementById('index').onload = function () {
  var d = this.contentDocument, names = [];
  d.querySelectorAll('a').forEach(function (a) { names.push(a.textContent); });
  document.getElementById('out').textContent = 'RESULT|' + encodeURIComponent(d.querySelector('pre').innerText) +
      '|' + encodeURIComponent(names.join('\n')) + '|END';
};
</script></body></html>
)"));
    std::string result;
    ASSERT_TRUE(RunHarness(chromium, dir.File("site/harness.html"), {}, &result)) << result;
    size_t bar = result.find('|');
    std::string shown = PercentDecode(result.substr(0, bar));
    EXPECT_EQ("Old.H\nmain.cpp\nodd & <name>.cpp\nutil.cpp\nx.c",
              PercentDecode(result.substr(bar + 1)));
    for (const char* folder : {"./", "lib/", "lib/deep/"})
        EXPECT_NE(std::string::npos, shown.find(folder)) << shown;
}

// The index has its place before any page: a source whose page would land
// there is a failure, and the index is written.
TEST_F(CliTree, NoPageTakesThePlaceOfTheIndex) {
    ASSERT_TRUE(WriteBytes(dir.File("index"), "int from_index;\n"));
    CommandResult r = Cli({"-d", "site", "--index", "--no-stylesheet", "index", "tree/main.cpp"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "buildhtml: error writing file: site/index.htm: kept for the index; index is not "
        "converted\n",
        r.err);
    std::string index = ReadBytes(dir.File("site/index.htm"));
    EXPECT_NE(std::string::npos, index.find("<a href=\"tree/main.cpp.htm\">")) << index;
    EXPECT_EQ(std::string::npos, index.find("from_index")) << index;

    // Nor through a folder of the output folder that leads to the top once the
    // run has made a folder ("b/.." while there is no "b" yet).
    ASSERT_EQ(0, mkdir(dir.File("a").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("a/index"), "int from_a;\n"));
    ASSERT_EQ(0, symlink("b/..", dir.File("site/a").c_str()));
    r = Cli({"-d", "site", "--index", "--no-stylesheet", "a/index"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "buildhtml: error writing file: site/a/index.htm: kept for the index; a/index is not "
        "converted\n",
        r.err);

    // The index of the current folder, reached as given, through a link to it, or
    // as the parent of where a link leads ("deep/up/.." is the current folder,
    // not "deep").
    ASSERT_EQ(0, symlink(".", dir.File("here").c_str()));
    ASSERT_EQ(0, mkdir(dir.File("deep").c_str(), 0755));
    ASSERT_EQ(0, symlink("../tree", dir.File("deep/up").c_str()));
    for (const std::string source : {"./index", "here/index", "deep/up/../index"}) {
        SCOPED_TRACE(source);
        r = Cli({"-r", "--index", "--no-stylesheet", source});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("buildhtml: error writing file: " + source + ".htm: kept for the index; " +
                      source + " is not converted\n",
                  r.err);
        EXPECT_EQ(std::string::npos, ReadBytes(dir.File("index.htm")).find("from_index"));
    }

    // The index links to a page where it is, not where the path reads.
    ASSERT_TRUE(WriteBytes(dir.File("other.c"), "int other;\n"));
    r = Cli({"-r", "--index", "--no-stylesheet", "deep/up/../other.c"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(FileExists(dir.File("other.c.htm")));
    index = ReadBytes(dir.File("index.htm"));
    EXPECT_NE(std::string::npos, index.find("<a href=\"other.c.htm\">other.c</a>")) << index;
}

// The index goes at the top of the output: the output folder, the one folder
// named, or else the current folder; it links the pages written there, each
// once, and not standard input's, which has none.
TEST_F(CliTree, IndexAtTheTopOfTheOutput) {
    const struct {
        std::vector<std::string> args;
        std::string index;
        std::vector<std::string> links;
    } cases[] = {
        {{"-r", "tree/lib"}, "tree/lib/index.htm", {"util.cpp.htm", "deep/x.c.htm"}},
        {{"-r", "tree/lib/deep", "tree/main.cpp"},
         "index.htm",
         {"tree/main.cpp.htm", "tree/lib/deep/x.c.htm"}},
        {{"-r", "-", "tree/lib/deep"}, "index.htm", {"tree/lib/deep/x.c.htm"}},
        {{"-d", "site", "tree/main.cpp"}, "site/index.htm", {"tree/main.cpp.htm"}},
        // A folder named three ways: each page once.
        {{"-r", "tree/lib", "./tree/lib", "tree/lib/"},
         "index.htm",
         {"tree/lib/util.cpp.htm", "tree/lib/deep/x.c.htm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CommandSpec spec;
        spec.argv = {kCli, "--index", "--no-stylesheet"};
        spec.argv.insert(spec.argv.end(), c.args.begin(), c.args.end());
        spec.cwd = dir.path();
        spec.input = "int from_input;\n";
        CommandResult r = RunCommand(spec);
        EXPECT_EQ(0, r.status) << r.err;
        std::string index = ReadBytes(dir.File(c.index));
        std::vector<std::string> links;
        const std::string link = "<a href=\"";
        for (size_t at = index.find(link); at != std::string::npos; at = index.find(link, at + 1)) {
            size_t from = at + link.size();
            links.push_back(index.substr(from, index.find('"', from) - from));
        }
        EXPECT_EQ(c.links, links) << index;
        EXPECT_FALSE(
            FileExists(dir.File((fs::path(c.index).parent_path() / "mystyles.css").string())))
            << "no stylesheet beside the index either";
        ASSERT_EQ(0, unlink(dir.File(c.index).c_str()));
    }
}

// The index replaces one an earlier run wrote, and a link at its path (the
// link's target left alone), but never an index.htm of the user's own.
TEST_F(CliTree, IndexReplacesOnlyItsOwn) {
    auto indexed = [this] {
        return ReadBytes(dir.File("tree/index.htm")).find("main.cpp.htm") != std::string::npos;
    };
    ASSERT_EQ(0, Cli({"-r", "--index", "--no-stylesheet", "tree"}).status);
    ASSERT_TRUE(indexed());
    ASSERT_TRUE(WriteBytes(dir.File("tree/main.cpp"), "int changed;\n"));
    CommandResult r = Cli({"-r", "--index", "--no-stylesheet", "tree"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(indexed());

    ASSERT_TRUE(WriteBytes(dir.File("mine.htm"), "<html>my own</html>"));
    ASSERT_EQ(0, unlink(dir.File("tree/index.htm").c_str()));
    ASSERT_EQ(0, symlink("../mine.htm", dir.File("tree/index.htm").c_str()));
    r = Cli({"-r", "--index", "--no-stylesheet", "tree"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(indexed());
    EXPECT_EQ("<html>my own</html>", ReadBytes(dir.File("mine.htm")));

    // An index of an earlier version, whose head had no mark.
    std::string index = ReadBytes(dir.File("tree/index.htm"));
    const std::string mark = "<meta name=\"generator\" content=\"buildhtml --index\">\r\n";
    ASSERT_NE(std::string::npos, index.find(mark));
    ASSERT_TRUE(WriteBytes(dir.File("tree/index.htm"), index.erase(index.find(mark), mark.size())));
    ASSERT_TRUE(WriteBytes(dir.File("tree/main.cpp"), "int again;\n"));
    r = Cli({"-r", "--index", "--no-stylesheet", "tree"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, ReadBytes(dir.File("tree/index.htm")).find(mark));

    // One that cannot be read to tell is kept, with the reason.
    ASSERT_EQ(0, chmod(dir.File("tree/index.htm").c_str(), 0));
    int fault = AsOrdinaryUser(dir.path(), [&] {
        CommandResult denied = Cli({"-r", "--index", "--no-stylesheet", "tree"});
        return denied.status == 1 &&
                       denied.err ==
                           "buildhtml: error writing file: tree/index.htm: Permission denied\n"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(0, fault) << "1: the index was not refused with its reason; -1: the test could not "
                           "run as an ordinary user";
    ASSERT_EQ(0, chmod(dir.File("tree/index.htm").c_str(), 0644));
    EXPECT_NE(std::string::npos, ReadBytes(dir.File("tree/index.htm")).find(mark));

    // Nor is the page of a source named index, though it is UTF-8 and its first
    // line a comment, as an earlier index's first line is a folder's.
    ASSERT_TRUE(WriteBytes(dir.File("tree/index"), "// caf\xc3\xa9 notes\nint x;\n"));
    ASSERT_TRUE(WriteBytes(dir.File("tree/index.htm"), ""));
    ASSERT_EQ(0, Cli({"--no-stylesheet", "tree/index"}).status);
    ASSERT_EQ(0, unlink(dir.File("tree/index").c_str()));
    const std::string pageOfIndex = ReadBytes(dir.File("tree/index.htm"));
    ASSERT_NE(std::string::npos, pageOfIndex.find("charset=utf-8"));
    for (const std::string& own :
         {std::string("<html>my own</html>"), std::string(), pageOfIndex}) {
        ASSERT_TRUE(WriteBytes(dir.File("tree/index.htm"), own));
        r = Cli({"-r", "--index", "--no-stylesheet", "tree"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(
            "buildhtml: error writing file: tree/index.htm: not an index buildhtml wrote, so it "
            "is kept\n",
            r.err);
        EXPECT_EQ(own, ReadBytes(dir.File("tree/index.htm")));
        EXPECT_TRUE(FileExists(dir.File("tree/main.cpp.htm"))) << "the pages are written";
    }
}

// The index is UTF-8 whatever the names: a byte that is not part of a UTF-8
// character, a control, or a character that turns the text around it shows as
// U+FFFD in its name alone, and its link keeps every byte.
TEST_F(CliTree, IndexOfNamesOfAnyBytes) {
    ASSERT_EQ(0, mkdir(dir.File("names").c_str(), 0755));
    for (const char* name :
         {"caf\xc3\xa9.c", "latin\xe9.c", "line\nbreak.c", "a#b?.c", "del\x7f.c",
          "evil\xe2\x80\xaeppc.h", "next\xc2\x85line.c", "mark\xe2\x80\x8f.c", "cut\xe2\x80.c"}) {
        ASSERT_TRUE(WriteBytes(dir.File(std::string("names/") + name), "int x;\n"));
    }
    CommandResult r = Cli({"-r", "names", "--index"});
    ASSERT_EQ(0, r.status) << r.err;
    std::string index = ReadBytes(dir.File("names/index.htm"));
    EXPECT_NE(std::string::npos, index.find("charset=utf-8"));
    EXPECT_NE(std::string::npos, index.find("<a href=\"caf%C3%A9.c.htm\">caf\xc3\xa9.c</a>"));
    EXPECT_NE(std::string::npos, index.find("<a href=\"latin%E9.c.htm\">latin\xef\xbf\xbd.c</a>"));
    EXPECT_NE(std::string::npos, index.find("<a href=\"line%0Abreak.c.htm\">line\xef\xbf\xbd"
                                            "break.c</a>"));
    // A link's "#" and "?" would cut it short; DEL is a control byte.
    EXPECT_NE(std::string::npos, index.find("<a href=\"a%23b%3F.c.htm\">a#b?.c</a>"));
    EXPECT_NE(std::string::npos, index.find("<a href=\"del%7F.c.htm\">del\xef\xbf\xbd.c</a>"));
    // A right-to-left override would show "evil\u202Eppc.h" as "evilh.cpp"; a C1
    // control and a direction mark take one U+FFFD each, a cut character one a byte.
    EXPECT_NE(std::string::npos,
              index.find("<a href=\"evil%E2%80%AEppc.h.htm\">evil\xef\xbf\xbdppc.h</a>"));
    EXPECT_NE(std::string::npos,
              index.find("<a href=\"next%C2%85line.c.htm\">next\xef\xbf\xbdline.c</a>"));
    EXPECT_NE(std::string::npos,
              index.find("<a href=\"mark%E2%80%8F.c.htm\">mark\xef\xbf\xbd.c</a>"));
    EXPECT_NE(std::string::npos, index.find("<a href=\"cut%E2%80.c.htm\">cut\xef\xbf\xbd"
                                            "\xef\xbf\xbd.c</a>"));
}

}  // namespace
