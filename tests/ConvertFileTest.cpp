// SPDX-License-Identifier: MIT

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ConvertFile.h"
#include "PageCheck.h"
#include "TestFiles.h"

namespace {

class ConvertFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string source = dir.File("main.cpp");
    std::string page = dir.File("main.cpp.htm");
};

TEST_F(ConvertFileTest, PageBesideSource) {
    EXPECT_EQ(dir.File("x.h.htm"), PagePathFor(dir.File("x.h")));
    ASSERT_TRUE(WriteBytes(source, "int main() { return 0; }\n"));
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
    EXPECT_NE(std::string::npos, ReadBytes(page).find("<span class=keyword>int</span> main"));
}

// Converting again, or with a fresh start, gives the same bytes; an older page
// is overwritten.
TEST_F(ConvertFileTest, SameSourceGivesSamePage) {
    ASSERT_TRUE(WriteBytes(source, "/* x */ int y = 1;\n"));
    ASSERT_TRUE(WriteBytes(page, std::string(5000, 'o')));
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
    std::string first = ReadBytes(page);
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
    EXPECT_EQ(first, ReadBytes(page));
    EXPECT_EQ(std::string::npos, first.find('o' + std::string(10, 'o')));
}

TEST_F(ConvertFileTest, MissingSourceTouchesNoPage) {
    ASSERT_TRUE(WriteBytes(page, "older page"));
    ConvertResult result = ConvertFile(source);
    EXPECT_EQ(ConvertOutcome::SourceNotLoadable, result.outcome);
    EXPECT_EQ("No such file or directory", ReasonText(result.error));
    EXPECT_EQ("older page", ReadBytes(page));
    EXPECT_FALSE(FileExists(dir.File("mystyles.css")));
}

// An empty source is a source of no lines: its page is the head and the tail.
TEST_F(ConvertFileTest, EmptySourceGivesPageOfNoLines) {
    ASSERT_TRUE(WriteBytes(source, ""));
    ASSERT_TRUE(WriteBytes(page, "older page"));
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
    std::string written = ReadBytes(page);
    EXPECT_EQ(0u, written.find("<html>\r\n"));
    EXPECT_NE(std::string::npos, written.find("charset=iso-8859-1"));
    EXPECT_NE(std::string::npos, written.find("<pre>\r\n</pre>\r\n"));
}

// A file's size does not always tell its bytes: the kernel's files under /proc
// say they are empty and are not, those under /sys say they hold a page of
// bytes and hold a line. Each is read to its end, as cat reads it.
TEST_F(ConvertFileTest, FilesWhoseSizeIsNotTheirLength) {
    for (const char* path : {"/proc/version", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(path);
        std::ifstream file(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.empty()) continue;  // a system without it
        ConvertOptions options;
        options.pagePath = page;
        ConvertResult result = ConvertFile(path, options);
        EXPECT_EQ(ConvertOutcome::PageWritten, result.outcome) << ReasonText(result.error);
        EXPECT_EQ("", CheckPage(bytes, ReadBytes(page)));
    }
}

TEST_F(ConvertFileTest, PagePathThatIsAFolderIsNotWritable) {
    ASSERT_TRUE(WriteBytes(source, "int x;\n"));
    ASSERT_EQ(0, mkdir(page.c_str(), 0755));
    ConvertResult result = ConvertFile(source);
    EXPECT_EQ(ConvertOutcome::PageNotWritable, result.outcome);
    EXPECT_EQ("Is a directory", ReasonText(result.error));
    EXPECT_EQ(page, result.pagePath);
}

// The default stylesheet goes beside a page that has none, and a stylesheet
// that is there stays, whatever it holds.
TEST_F(ConvertFileTest, StylesheetBesideThePage) {
    ASSERT_TRUE(WriteBytes(source, "int x;\n"));
    ConvertResult result = ConvertFile(source);
    EXPECT_EQ(StylesheetOutcome::Written, result.stylesheet);
    EXPECT_EQ(dir.File("mystyles.css"), result.stylesheetPath);
    std::string css = ReadBytes(dir.File("mystyles.css"));
    EXPECT_NE(std::string::npos, css.find(".keyword"));

    ASSERT_TRUE(WriteBytes(dir.File("mystyles.css"), ""));
    EXPECT_EQ(StylesheetOutcome::Present, ConvertFile(source).stylesheet);
    EXPECT_EQ("", ReadBytes(dir.File("mystyles.css")));

    ConvertOptions none;
    none.stylesheet = false;
    ASSERT_EQ(0, unlink(dir.File("mystyles.css").c_str()));
    EXPECT_EQ(StylesheetOutcome::NotAsked, ConvertFile(source, none).stylesheet);
    EXPECT_FALSE(FileExists(dir.File("mystyles.css")));
}

// In a folder whose path is so long that the stylesheet's whole path is more
// than the system looks up, the source and its page are not: the stylesheet is
// written in its folder all the same, and found there the next time.
TEST_F(ConvertFileTest, StylesheetBesideAPageInAFolderOfALongPath) {
    std::string folder = dir.path();
    const size_t length = PATH_MAX - 9;  // "/a.c" fits, "/mystyles.css" does not
    while (folder.size() < length) {
        folder += "/" + std::string(std::min<size_t>(200, length - folder.size() - 1), 'd');
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755)) << folder.size();
    }
    ASSERT_TRUE(WriteBytes(folder + "/a.c", "int x;\n"));
    ConvertResult result = ConvertFile(folder + "/a.c");
    EXPECT_EQ(ConvertOutcome::PageWritten, result.outcome);
    EXPECT_EQ(StylesheetOutcome::Written, result.stylesheet);
    EXPECT_EQ(StylesheetOutcome::Present, ConvertFile(folder + "/a.c").stylesheet);
    // Its path is too long to remove it by.
    int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_LE(0, at);
    EXPECT_EQ(0, unlinkat(at, "mystyles.css", 0));
    close(at);
}

// A page path of the caller's own, which must never be the source itself.
TEST_F(ConvertFileTest, PageAtAPathOfTheCallers) {
    ASSERT_TRUE(WriteBytes(source, "int x;\n"));
    ConvertOptions options;
    options.pagePath = dir.File("elsewhere.html");
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(source, options).outcome);
    EXPECT_NE(std::string::npos,
              ReadBytes(options.pagePath).find("<span class=keyword>int</span>"));
    EXPECT_FALSE(FileExists(page));

    // The source as given, and as reached through links: a link to the source,
    // a link to its folder. The page may replace a link or another hard link of
    // the source's file, for the source keeps its own name and bytes then.
    ASSERT_EQ(0, symlink("main.cpp", dir.File("link.cpp").c_str()));
    ASSERT_EQ(0, symlink(".", dir.File("here").c_str()));
    ASSERT_EQ(0, link(source.c_str(), dir.File("hard.cpp").c_str()));
    const struct {
        std::string source, page;
        bool refused;
    } cases[] = {
        {source, dir.path() + "/./main.cpp", true},
        {dir.File("link.cpp"), source, true},
        {dir.File("here/link.cpp"), dir.File("here/main.cpp"), true},
        {source, dir.File("here/main.cpp"), true},
        {dir.File("link.cpp"), dir.File("link.cpp"), true},
        {source, dir.File("hard.cpp"), false},
        {source, dir.File("link.cpp"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.page);
        options.pagePath = c.page;
        ConvertResult result = ConvertFile(c.source, options);
        EXPECT_EQ(c.refused ? ConvertOutcome::PageNotWritable : ConvertOutcome::PageWritten,
                  result.outcome);
        if (c.refused) {
            EXPECT_EQ("the page would replace its source", ReasonText(result.error));
        }
        EXPECT_EQ("int x;\n", ReadBytes(source));
    }

    // A source that is a link to the place of its own page, as given or
    // through a link to its folder.
    ASSERT_TRUE(WriteBytes(dir.File("mine.cpp.htm"), "int mine;\n"));
    ASSERT_EQ(0, symlink("mine.cpp.htm", dir.File("mine.cpp").c_str()));
    for (const std::string& linked : {dir.File("mine.cpp"), dir.File("here/mine.cpp")}) {
        SCOPED_TRACE(linked);
        ConvertResult result = ConvertFile(linked);
        EXPECT_EQ(ConvertOutcome::PageNotWritable, result.outcome);
        EXPECT_EQ("the page would replace its source", ReasonText(result.error));
        EXPECT_EQ("int mine;\n", ReadBytes(dir.File("mine.cpp.htm")));
    }
}

// A page of a source a walk found is written only in a folder reached from
// where the walk started without following a link: not through a link put on
// the way since, nor outside that folder, nor in another folder or a link put
// in the place of the one it started from. Nothing changes where they lead.
TEST_F(ConvertFileTest, PageOfAWalkStaysInItsTree) {
    for (const char* folder : {"tree", "tree/found", "tree/found/deep", "elsewhere"}) {
        ASSERT_EQ(0, mkdir(dir.File(folder).c_str(), 0755));
    }
    for (const char* file : {"tree/found/a.c", "tree/found/deep/d.c", "elsewhere/a.c"}) {
        ASSERT_TRUE(WriteBytes(dir.File(file), "int a;\n"));
    }
    ASSERT_TRUE(WriteBytes(dir.File("elsewhere/a.c.htm"), "older page"));
    ASSERT_EQ(0, symlink("../elsewhere", dir.File("tree/now").c_str()));
    const std::string replaced =
        "its folder was moved or replaced by a link since its source was found";
    const struct {
        std::string walkedFrom, source;
        bool written;
    } cases[] = {
        {dir.File("tree"), dir.File("tree/now/a.c"), false},
        {dir.File("tree/"), dir.File("tree//now/a.c"), false},
        {dir.File("tree"), dir.File("elsewhere/a.c"), false},  // not below it
        {dir.File("tree"), dir.File("tree/../elsewhere/a.c"), false},
        {dir.File("tree"), dir.File("tree/found/a.c"), true},
        {dir.File("tree/"), dir.File("tree/found/deep/d.c"), true},
        {dir.File("tree/now"), dir.File("tree/now/a.c"), true},  // the top as given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.walkedFrom + " " + c.source);
        if (c.written) unlink(PagePathFor(c.source).c_str());
        ConvertOptions options;
        options.walkedFrom = FolderToWalk(c.walkedFrom);
        options.stylesheet = false;
        ConvertResult result = ConvertFile(c.source, options);
        EXPECT_EQ(c.written ? ConvertOutcome::PageWritten : ConvertOutcome::PageNotWritable,
                  result.outcome);
        if (!c.written) {
            EXPECT_EQ(replaced, ReasonText(result.error));
            EXPECT_EQ((std::vector<std::string>{"a.c", "a.c.htm"}), Names(dir.File("elsewhere")));
            EXPECT_EQ("older page", ReadBytes(dir.File("elsewhere/a.c.htm")));
        }
        EXPECT_EQ(c.written, FileExists(PagePathFor(c.source)) &&
                                 ReadBytes(PagePathFor(c.source)) != "older page");
    }

    // The stylesheet too, as for a page that is up to date.
    ASSERT_TRUE(WriteBytes(dir.File("elsewhere/a.c.htm"), "older page"));
    std::string path;
    int error = 0;
    ConvertOptions walked;
    walked.walkedFrom = FolderToWalk(dir.File("tree"));
    EXPECT_EQ(StylesheetOutcome::NotWritable,
              WriteStylesheetBesidePage(dir.File("tree/now/a.c.htm"), walked, &path, &error));
    EXPECT_EQ(replaced, ReasonText(error));
    EXPECT_EQ((std::vector<std::string>{"a.c", "a.c.htm"}), Names(dir.File("elsewhere")));
    EXPECT_EQ(StylesheetOutcome::Written,
              WriteStylesheetBesidePage(dir.File("tree/found/a.c.htm"), walked, &path, &error));

    // The folder the walk began from moved, and a link or another folder put
    // at its path: neither the page nor the stylesheet goes there.
    ASSERT_EQ(0, mkdir(dir.File("elsewhere/found").c_str(), 0755));
    ASSERT_TRUE(WriteBytes(dir.File("elsewhere/found/a.c"), "int a;\n"));
    ASSERT_EQ(0, rename(dir.File("tree").c_str(), dir.File("moved").c_str()));
    for (bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link in its place" : "another folder in its place");
        if (link) {
            ASSERT_EQ(0, symlink("elsewhere", dir.File("tree").c_str()));
        } else {
            ASSERT_EQ(0, unlink(dir.File("tree").c_str()));
            ASSERT_EQ(0, rename(dir.File("elsewhere").c_str(), dir.File("tree").c_str()));
        }
        ConvertResult result = ConvertFile(dir.File("tree/found/a.c"), walked);
        EXPECT_EQ(ConvertOutcome::PageNotWritable, result.outcome);
        EXPECT_EQ(replaced, ReasonText(result.error));
        EXPECT_EQ(StylesheetOutcome::NotWritable,
                  WriteStylesheetBesidePage(dir.File("tree/found/a.c.htm"), walked, &path, &error));
        EXPECT_EQ(replaced, ReasonText(error));
        EXPECT_EQ((std::vector<std::string>{"a.c"}), Names(dir.File("tree/found")));
    }
}

// A request to stop, before or during the conversion, leaves the older page.
TEST_F(ConvertFileTest, CancelLeavesTheOlderPage) {
    std::string big;
    while (big.size() < 4u << 20) big += "int value = 1; // a line of the source\n";
    ASSERT_TRUE(WriteBytes(source, big));
    ASSERT_TRUE(WriteBytes(page, "older page"));
    std::atomic<bool> cancel{true};
    ConvertOptions options;
    options.cancel = &cancel;
    EXPECT_EQ(ConvertOutcome::Cancelled, ConvertFile(source, options).outcome);
    EXPECT_EQ("older page", Abridged(ReadBytes(page)));

    cancel = false;
    uint64_t reported = 0;
    options.progress = [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(big.size(), total);
        EXPECT_GE(done, reported);
        reported = done;
        if (done >= total / 2) cancel = true;
    };
    EXPECT_EQ(ConvertOutcome::Cancelled, ConvertFile(source, options).outcome);
    EXPECT_GE(reported, big.size() / 2);
    EXPECT_LT(reported, big.size());
    EXPECT_EQ("older page", Abridged(ReadBytes(page)));
    EXPECT_EQ((std::vector<std::string>{"main.cpp", "main.cpp.htm"}), Names(dir.path()));

    // Cancelled at the last report before the end, after which the conversion
    // asks no more: the page is not put in place all the same.
    big.resize(3u << 19);  // a report at 1 MiB, none after it
    ASSERT_TRUE(WriteBytes(source, big));
    cancel = false;
    options.progress = [&](uint64_t done, uint64_t total) {
        if (done < total) cancel = true;
    };
    EXPECT_EQ(ConvertOutcome::Cancelled, ConvertFile(source, options).outcome);
    EXPECT_EQ("older page", Abridged(ReadBytes(page)));

    // Not cancelled, the last report is of the whole source, once the page is in place.
    cancel = false;
    std::vector<uint64_t> reports;
    options.progress = [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(big.size(), total);
        reports.push_back(done);
    };
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(source, options).outcome);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(big.size(), reports.back());
}

// A stop ends the wait for a source that another process holds a lease on and
// does not give up: the conversion is cancelled within moments, not after the
// system's time for the holder, and the older page stays.
TEST_F(ConvertFileTest, StopEndsTheWaitForALeasedSource) {
    // The system's time for the holder, after which it takes the lease away.
    const double breakSeconds = std::stod("0" + ReadBytes("/proc/sys/fs/lease-break-time"));
    if (breakSeconds < 2) GTEST_SKIP() << "the system takes a lease away at once here";
    ASSERT_TRUE(WriteBytes(source, "int shared;\n"));
    ASSERT_TRUE(WriteBytes(page, "older page"));
    HeldLease lease(source);  // asked to give it up, the holder does not
    if (!lease.Why().empty()) GTEST_SKIP() << lease.Why();
    std::atomic<bool> cancel{false};
    std::thread stopper([&cancel, &lease] {
        lease.WaitUntilAsked(5);  // the conversion waits for the source
        cancel = true;
    });
    ConvertOptions options;
    options.cancel = &cancel;
    alarm(20);  // a wait that saw no stop would last the system's time, 45 s by default
    const auto start = std::chrono::steady_clock::now();
    ConvertResult result = ConvertFile(source, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    alarm(0);
    stopper.join();
    EXPECT_EQ(ConvertOutcome::Cancelled, result.outcome) << ReasonText(result.error);
    EXPECT_LT(seconds, breakSeconds) << "the wait ended when the system took the lease";
    EXPECT_EQ("older page", ReadBytes(page));
}

// Root may write into any folder, so the rights are tried as an ordinary user.
TEST_F(ConvertFileTest, PageInFolderWithoutRightsIsNotWritable) {
    std::string folder = dir.File("locked");
    std::string locked = folder + "/a.cpp";
    int fault = AsOrdinaryUser(dir.path(), [&] {
        mkdir(folder.c_str(), 0755);
        WriteBytes(locked, "int x;\n");
        chmod(folder.c_str(), 0555);
        ConvertResult result = ConvertFile(locked);
        return result.outcome == ConvertOutcome::PageNotWritable &&
                       ReasonText(result.error) == "Permission denied" &&
                       !FileExists(locked + ".htm")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(0, fault) << "1: the page was written or the reason is not the system's; -1: the "
                           "test could not run as an ordinary user";
}

}  // namespace
