// SPDX-License-Identifier: MIT

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConvertFile.h"
#include "SourceTree.h"
#include "TestFiles.h"

namespace {

TEST(SourceTree, SourceNames) {
    const struct {
        const char* name;
        bool source;
    } cases[] = {
        {"a.c", true},      {"a.cc", true},      {"a.cp", true},       {"a.cpp", true},
        {"a.cxx", true},    {"a.c++", true},     {"a.h", true},        {"a.hh", true},
        {"a.hp", true},     {"a.hpp", true},     {"a.hxx", true},      {"a.h++", true},
        {"a.inl", true},    {"a.ipp", true},     {"a.tcc", true},      {"a.tpp", true},
        {"MAIN.CPP", true}, {"x.Hpp", true},     {"a.cpp.htm", false}, {"a.htm", false},
        {"cstddef", false}, {"a.txt", false},    {"a.cs", false},      {"ac", false},
        {".c", false},      {"a.c.orig", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.source, IsSourceName(c.name));
    }
    EXPECT_TRUE(IsPageName("a.cpp.htm"));
    EXPECT_TRUE(IsPageName("A.H.HTM"));
    EXPECT_FALSE(IsPageName("a.html"));
}

// What a run of the program writes, and so never takes as a source: pages, the
// stylesheet and the temporary files of both, also one whose name was cut to
// fit; nothing else, however like them.
TEST(SourceTree, NamesOfWhatTheProgramWrites) {
    const std::string longest(244, 'n');  // cut to fit: 244 + ".tmp-" + 6 is 255
    const struct {
        std::string path;
        bool written;
    } cases[] = {
        {"a.c.htm", true},
        {"dir/mystyles.css", true},
        {"a.c.htm.tmp-Ab3xYz", true},
        {"mystyles.css.tmp-q8Rt2w", true},
        {longest + ".tmp-Zq81Lp", true},
        {"a.c", false},
        {"a.c.tmp-Ab3xYz", false},         // the temporary file of no page
        {"a.c.htm.tmp-Ab3xY", false},      // five letters
        {longest + ".tmp-ab.cpp", false},  // a source of the longest name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        EXPECT_EQ(c.written, IsWrittenByTheProgram(c.path));
    }
}

// Sources in name order, folder by folder; links to folders are not followed,
// links to files are taken, links with a source's name to what is no file
// (a folder, a pipe, nothing) are passed over; an unreadable folder is reported
// and passed.
TEST(SourceTree, WalksEveryFolderOnce) {
    TempDir dir;
    for (const char* folder : {"src", "src/b", "src/a", "src/a/deep", "other"}) {
        ASSERT_EQ(0, mkdir(dir.File(folder).c_str(), 0755));
    }
    for (const char* file : {"src/z.cpp", "src/Main.CPP", "src/notes.txt", "src/z.cpp.htm",
                             "src/b/b.h", "src/a/a.c", "src/a/deep/d.hpp", "other/o.cc"}) {
        ASSERT_TRUE(WriteBytes(dir.File(file), "int x;\n"));
    }
    ASSERT_EQ(0, symlink("../other", dir.File("src/loop").c_str()));
    ASSERT_EQ(0, symlink("../other/o.cc", dir.File("src/linked.cc").c_str()));
    ASSERT_EQ(0, symlink("nowhere.h", dir.File("src/dangling.h").c_str()));
    ASSERT_EQ(0, symlink("../other", dir.File("src/folder.h").c_str()));
    ASSERT_EQ(0, mkfifo(dir.File("other/pipe").c_str(), 0644));
    ASSERT_EQ(0, symlink("../other/pipe", dir.File("src/pipe.c").c_str()));
    std::vector<std::string> found;
    std::vector<std::string> unreadable;
    EXPECT_TRUE(ForEachSource(
        dir.File("src"),
        [&](const std::string& path) {
            found.push_back(path.substr(dir.path().size() + 1));
            return true;
        },
        [&](const std::string& path, int) { unreadable.push_back(path); }));
    EXPECT_EQ((std::vector<std::string>{"src/Main.CPP", "src/linked.cc", "src/z.cpp", "src/a/a.c",
                                        "src/a/deep/d.hpp", "src/b/b.h"}),
              found);
    EXPECT_TRUE(unreadable.empty());

    found.clear();
    EXPECT_FALSE(ForEachSource(
        dir.File("src"),
        [&](const std::string& path) {
            found.push_back(path);
            return found.size() < 2;
        },
        [](const std::string&, int) {}));
    EXPECT_EQ(2u, found.size()) << "the walk stops when asked";

    // A stop is seen at the next folder, even when no source is found there.
    std::atomic<bool> stop{false};
    found.clear();
    EXPECT_FALSE(ForEachSource(
        dir.File("src"),
        [&](const std::string& path) {
            found.push_back(path);
            stop.store(true);
            return true;
        },
        [](const std::string&, int) {}, &stop));
    EXPECT_EQ(3u, found.size()) << "the walk stops before src/a";

    int error = 0;
    ForEachSource(
        dir.File("missing"), [](const std::string&) { return true; },
        [&](const std::string&, int e) { error = e; });
    EXPECT_EQ(ENOENT, error);
}

// A folder replaced by a link to a folder elsewhere after its parent was read
// is reported and passed over: the walk never lists what is outside the tree.
// A folder put in the tree meanwhile is walked, as it is in the tree.
TEST(SourceTree, FolderReplacedDuringTheWalkIsPassedOver) {
    TempDir dir;
    for (const char* folder : {"tree", "tree/y", "tree/z", "outside", "other"}) {
        ASSERT_EQ(0, mkdir(dir.File(folder).c_str(), 0755));
    }
    for (const char* file :
         {"tree/a.c", "tree/y/y.c", "tree/z/z.c", "outside/victim.c", "other/o.c"}) {
        ASSERT_TRUE(WriteBytes(dir.File(file), "int x;\n"));
    }
    std::vector<std::string> found;
    std::vector<std::string> unreadable;
    ForEachSource(
        dir.File("tree"),
        [&](const std::string& path) {
            found.push_back(path.substr(dir.path().size() + 1));
            if (found.back() == "tree/a.c") {
                // The sources of a folder come before its folders are walked.
                EXPECT_EQ(0, rename(dir.File("tree/z").c_str(), dir.File("z.old").c_str()));
                EXPECT_EQ(0, symlink(dir.File("outside").c_str(), dir.File("tree/z").c_str()));
                EXPECT_EQ(0, rename(dir.File("tree/y").c_str(), dir.File("y.old").c_str()));
                EXPECT_EQ(0, rename(dir.File("other").c_str(), dir.File("tree/y").c_str()));
            }
            return true;
        },
        [&](const std::string& path, int error) {
            unreadable.push_back(path.substr(dir.path().size() + 1) + ": " + ReasonText(error));
        });
    EXPECT_EQ((std::vector<std::string>{"tree/a.c", "tree/y/o.c"}), found);
    EXPECT_EQ((std::vector<std::string>{"tree/z: replaced by a link or a file while the tree "
                                        "was read, so it is passed over"}),
              unreadable);
}

// Deep in a tree, where folders are opened from one held far above, a folder
// replaced while the folders in it are walked is reported once, by its own
// name, and the walk goes on after it.
TEST(SourceTree, FolderReplacedDeepInTheTreeIsReportedOnce) {
    TempDir dir;
    std::string x = dir.File("tree");
    for (int level = 0; level < 40; ++level) x += "/c";
    x += "/x";
    ASSERT_EQ(0, system(("mkdir -p '" + x + "' '" + dir.File("outside") + "'").c_str()));
    for (const char* sub : {"/s1", "/s2", "/s3"}) {
        ASSERT_EQ(0, mkdir((x + sub).c_str(), 0755));
        ASSERT_EQ(0, mkdir((dir.File("outside") + sub).c_str(), 0755));
        ASSERT_TRUE(WriteBytes(x + sub + "/f.c", "int x;\n"));
        ASSERT_TRUE(WriteBytes(dir.File("outside") + sub + "/f.c", "int x;\n"));
    }
    ASSERT_TRUE(WriteBytes(dir.File("tree/z.c"), "int z;\n"));
    std::vector<std::string> found, unreadable;
    ForEachSource(
        dir.File("tree"),
        [&](const std::string& path) {
            found.push_back(path.substr(dir.path().size() + 1));
            if (path == x + "/s1/f.c") {
                EXPECT_EQ(0, rename(x.c_str(), dir.File("x.old").c_str()));
                EXPECT_EQ(0, symlink(dir.File("outside").c_str(), x.c_str()));
            }
            return true;
        },
        [&](const std::string& path, int error) {
            unreadable.push_back(path + ": " + ReasonText(error));
        });
    const std::string s1 = (x + "/s1/f.c").substr(dir.path().size() + 1);
    EXPECT_EQ((std::vector<std::string>{"tree/z.c", s1}), found);
    EXPECT_EQ(
        (std::vector<std::string>{
            x + ": replaced by a link or a file while the tree was read, so it is passed over"}),
        unreadable);
}

// The limit on open files that leaves room for just files more than are open.
rlim_t LimitLeavingRoomFor(size_t files) {
    std::vector<bool> open;
    for (int fd = 0; fd < 4096; ++fd) open.push_back(fcntl(fd, F_GETFD) != -1);
    size_t room = 0;
    rlim_t limit = 0;
    while (room < files) room += !open[limit++];
    return limit;
}

// A tree deeper than the descriptors a process may hold is walked whole, within
// the files it is given, down to where a path would grow too long to open a
// source by: that folder is reported once, as the system would.
TEST(SourceTree, DeepTree) {
    TempDir dir;
    const size_t depth = PATH_MAX / 2 + 100;  // folders "a", one in another
    std::vector<std::string> sources;
    std::string path = dir.path();
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (size_t level = 1; level <= depth; ++level) {
        ASSERT_EQ(0, mkdirat(fd, "a", 0755));
        int next = openat(fd, "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        path += "/a";
        if (level % 100 == 0) {
            int file = openat(fd, "s.c", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0);
            close(file);
            if (path.size() < PATH_MAX) sources.push_back(std::to_string(path.size()) + "/s.c");
        }
    }
    close(fd);
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &before));
    for (size_t files : {kWalkFilesMost, size_t(40)}) {
        SCOPED_TRACE(std::to_string(files) + " files");
        struct rlimit few = before;
        few.rlim_cur = LimitLeavingRoomFor(files);
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &few));
        std::vector<std::string> found, unreadable;
        ForEachSource(
            dir.File("a"),
            [&](const std::string& source) {  // by its folder's length, which tells its depth
                found.push_back(std::to_string(source.size() - 4) + "/s.c");
                return true;
            },
            [&](const std::string& folder, int error) {
                unreadable.push_back(std::to_string(folder.size()) + ": " + ReasonText(error));
            },
            nullptr, files);
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &before));
        EXPECT_EQ(sources, found);
        const size_t tooLong = dir.path().size() + 2 * ((PATH_MAX - dir.path().size() + 1) / 2);
        EXPECT_EQ(std::vector<std::string>{std::to_string(tooLong) + ": File name too long"},
                  unreadable);
    }
}

}  // namespace
