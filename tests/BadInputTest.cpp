// SPDX-License-Identifier: MIT
// Whatever file a user picks, the conversion answers with a page or one clear
// message, never hangs, and never changes the source.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "ConvertFile.h"
#include "PageCheck.h"
#include "RunCommand.h"
#include "TestFiles.h"

namespace {

const std::string kCli = BUILDHTML_CLI;

struct Stamp {
    std::string bytes;
    struct timespec modified;
};

Stamp StampOf(const std::string& path) {
    struct stat st = {};
    stat(path.c_str(), &st);
    return {ReadBytes(path), st.st_mtim};
}

void ExpectUntouched(const Stamp& before, const std::string& path) {
    Stamp after = StampOf(path);
    EXPECT_EQ(before.bytes, after.bytes) << path;
    EXPECT_EQ(before.modified.tv_sec, after.modified.tv_sec) << path;
    EXPECT_EQ(before.modified.tv_nsec, after.modified.tv_nsec) << path;
}

CommandResult Cli(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, cwd, {}, 30);
}

class BadInput : public ::testing::Test {
protected:
    // Converts bytes through the road and through the command; both must write a
    // sound page and leave the source as it was.
    void ExpectSoundPage(const std::string& name, const std::string& bytes) {
        SCOPED_TRACE(name);
        std::string source = dir.File(name);
        ASSERT_TRUE(WriteBytes(source, bytes));
        Stamp before = StampOf(source);
        ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
        std::string page = ReadBytes(PagePathFor(source));
        EXPECT_EQ("", CheckPage(bytes, page));
        ASSERT_EQ(0, unlink(PagePathFor(source).c_str()));
        CommandResult r = Cli({"--", name}, dir.path());
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(page, ReadBytes(PagePathFor(source)));
        ExpectUntouched(before, source);
    }
    // Neither the road nor the command can load path, for this reason (and the
    // command says more after it); no page is written.
    void ExpectNotLoadable(const std::string& path, const std::string& reason,
                           const std::string& more = "") {
        SCOPED_TRACE(path);
        ConvertResult result = ConvertFile(path);
        EXPECT_EQ(ConvertOutcome::SourceNotLoadable, result.outcome);
        EXPECT_EQ(reason, ReasonText(result.error));
        CommandResult r = Cli({"--", path}, dir.path());
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("buildhtml: error loading file: " + path + ": " + reason + more + "\n", r.err);
        if (path.rfind(dir.path(), 0) == 0) {
            EXPECT_FALSE(FileExists(PagePathFor(path)));
        }
    }
    // The page of source cannot be written, for this reason; the source stays
    // as it was.
    void ExpectNotWritable(const std::string& source, const std::string& reason) {
        SCOPED_TRACE(source);
        Stamp before = StampOf(source);
        ConvertResult result = ConvertFile(source);
        EXPECT_EQ(ConvertOutcome::PageNotWritable, result.outcome);
        EXPECT_EQ(reason, ReasonText(result.error));
        CommandResult r = Cli({"--", source}, dir.path());
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("buildhtml: error writing file: " + PagePathFor(source) + ": " + reason + "\n",
                  r.err);
        ExpectUntouched(before, source);
    }

    TempDir dir;
};

TEST_F(BadInput, BinaryBytes) {
    std::string all;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    }
    ExpectSoundPage("all-bytes.bin", all);
    ExpectSoundPage("nuls.bin", std::string(5000, '\0'));
    std::string noLineEnds(3000, 'x');
    for (size_t i = 0; i < noLineEnds.size(); i += 7) noLineEnds[i] = '<';
    ExpectSoundPage("no-line-ends.cpp", noLineEnds);
}

TEST_F(BadInput, ExtremeShapes) {
    std::string line(10 * 1024 * 1024, 'a');
    for (size_t i = 0; i < line.size(); i += 100) line[i] = ' ';
    ExpectSoundPage("ten-megabyte-line.cpp", line);
    ExpectSoundPage("empty-lines.cpp", std::string(100000, '\n'));
    ExpectSoundPage("only-cr.cpp", std::string(5000, '\r'));
    ExpectSoundPage("open-comment.cpp", "/* never closed\n\"also open\n'<&>\n");
}

// Text that is nearly UTF-8, or mixes its line ends, is shown as it stands and
// declared as what it is.
TEST_F(BadInput, OddEncodingsAndLineEnds) {
    ExpectSoundPage("surrogate.cpp", "// caf\xc3\xa9 \xed\xa0\x80\n");
    ExpectSoundPage("overlong.cpp", "// caf\xc3\xa9 \xc0\xaf\n");
    ExpectSoundPage("cut-at-end.cpp", "// caf\xc3\xa9 \xe2\x82");
    ExpectSoundPage("utf16.cpp", std::string("\xff\xfei\0n\0t\0\r\0\n\0", 12));
    ExpectSoundPage("mixed-ends.cpp", "a\r\nb\nc\rd\r\r\n\r\n\n\re\r");
    ExpectSoundPage("utf8-long-line.cpp", "/* " + std::string(1019, 'a') + "\xc3\xa9 */ \"" +
                                              std::string(3000, 'b') + "\xe2\x82\xac\n");
}

// A file of 2 GiB or more is refused without being read.
TEST_F(BadInput, HugeSparseFile) {
    std::string path = dir.File("huge.cpp");
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, (off_t(1) << 31) + 5));
    close(fd);
    ExpectNotLoadable(path, "too large (2 GiB or more)");
}

// Folders, FIFOs, sockets and devices are not files to load, and opening them
// never waits.
TEST_F(BadInput, NotRegularFiles) {
    ExpectNotLoadable(dir.path(), "Is a directory", " (-r converts the sources in it)");
    std::string fifo = dir.File("pipe.cpp");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    ExpectNotLoadable(fifo, "not a regular file");
    std::string socketPath = dir.File("socket.cpp");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    close(fd);
    ExpectNotLoadable(socketPath, "not a regular file");
    ExpectNotLoadable("/dev/null", "not a regular file");
    ExpectNotLoadable("/dev/zero", "not a regular file");
    std::string dangling = dir.File("dangling.cpp");
    ASSERT_EQ(0, symlink(dir.File("nowhere.cpp").c_str(), dangling.c_str()));
    ExpectNotLoadable(dangling, "No such file or directory");
}

TEST_F(BadInput, AwkwardNames) {
    for (const char* name : {"with space.cpp", "quote\"s'.cpp", "caf\xc3\xa9.cpp", "latin\xe9.cpp",
                             "-dash.cpp", "semi;colon$(x).cpp"}) {
        ExpectSoundPage(name, "int x; // <ok>\n");
    }
}

TEST_F(BadInput, PagesThatCannotBeWritten) {
    std::string a = dir.File("a.cpp");
    ASSERT_TRUE(WriteBytes(a, "int a;\n"));
    ASSERT_EQ(0, mkdir((a + ".htm").c_str(), 0755));
    ExpectNotWritable(a, "Is a directory");
}

// A page its owner made read-only is kept; a read-only source gives a read-only
// page, which the next run replaces all the same. (Root would write any file,
// so the rights are tried as an ordinary user.)
TEST_F(BadInput, ReadOnlyPagesAndSources) {
    const std::string kept = dir.File("kept.cpp"), readOnly = dir.File("ro.cpp");
    int faults = AsOrdinaryUser(dir.path(), [&] {
        int fault = 0;
        WriteBytes(kept, "int kept;\n");
        WriteBytes(kept + ".htm", "old page");
        chmod((kept + ".htm").c_str(), 0444);
        ConvertResult result = ConvertFile(kept);
        if (result.outcome != ConvertOutcome::PageNotWritable ||
            ReasonText(result.error) != "Permission denied" ||
            ReadBytes(kept + ".htm") != "old page") {
            fault |= 1;
        }
        WriteBytes(readOnly, "int ro;\n");
        chmod(readOnly.c_str(), 0444);
        for (int run = 0; run < 2; ++run) {
            if (ConvertFile(readOnly).outcome != ConvertOutcome::PageWritten ||
                !CheckPage("int ro;\n", ReadBytes(readOnly + ".htm")).empty()) {
                fault |= 2 << run;
            }
        }
        struct stat st = {};
        if (stat((readOnly + ".htm").c_str(), &st) != 0 || (st.st_mode & 0222) != 0) fault |= 8;
        return fault;
    });
    EXPECT_EQ(0, faults) << "1: a page made read-only was not kept; 2, 4: the first or second "
                            "page of a read-only source was not written; 8: that page is "
                            "writable; -1: the test could not run as an ordinary user";
}

// A page path that is a link to the source replaces the link: the source keeps
// its bytes and its time.
TEST_F(BadInput, PageLinkedToItsSource) {
    std::string self = dir.File("self.cpp");
    ASSERT_TRUE(WriteBytes(self, "int self;\n"));
    ASSERT_EQ(0, symlink(self.c_str(), (self + ".htm").c_str()));
    Stamp before = StampOf(self);
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(self).outcome);
    ExpectUntouched(before, self);
    EXPECT_EQ("", CheckPage("int self;\n", ReadBytes(self + ".htm")));
}

// A full disk under the source: the source cannot be read from it either.
TEST_F(BadInput, SourceOnFullDevice) {
    std::string source = dir.File("device.cpp");
    ASSERT_EQ(0, symlink("/dev/full", source.c_str()));
    ExpectNotLoadable(source, "not a regular file");
}

}  // namespace
