// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FileStream.h"
#include "MemC.h"
#include "TestFiles.h"

namespace {

// Checks CFileStream against real files by comparing what its calls return with the bytes found on
// disk. Each test has its own stream, and those that need files also have their own TempDir, so no
// state passes from one test to the next. Content written through Open and Write is read back only
// after Close. OpenCase is one row of expectations for the first test, which takes every open mode
// through the same open, read, seek, write and close.
struct OpenCase {
    unsigned mode;
    bool opens;
    bool reads;      // the first byte can be read
    bool writes;     // a write is stored
    bool truncates;  // the old content is gone on open
    bool text;       // a line feed written is stored as CR LF
    bool appends;    // writes go to the end
};

// Each of the sixteen open modes on an existing file: what it allows, whether it
// empties the file and whether line ends are translated. Every mode with
// OPEN_APPEND adds to the file, in the mode OPEN_BINARY asks for.
TEST(FileStream, OpenModes) {
    // The mode numbers are sums of bits. Rows containing 4 append, rows from 8 up leave line feeds
    // untranslated, and 2 empties the file only when neither 1 nor 4 is set: 10 (8 + 2) truncates,
    // 11 (8 + 2 + 1) does not. The last row expects OPEN_SAVE_ON_CLOSE to change nothing about
    // mode 9.
    const OpenCase cases[] = {
        {0, false, false, false, false, false, false},
        {1, true, true, false, false, true, false},
        {2, true, false, true, true, true, false},
        {3, true, true, true, false, true, false},
        {4, true, false, true, false, true, true},
        {5, true, true, true, false, true, true},
        {6, true, false, true, false, true, true},
        {7, true, true, true, false, true, true},
        {8, false, false, false, false, false, false},
        {9, true, true, false, false, false, false},
        {10, true, false, true, true, false, false},
        {11, true, true, true, false, false, false},
        {12, true, false, true, false, false, true},
        {13, true, true, true, false, false, true},
        {14, true, false, true, false, false, true},
        {15, true, true, true, false, false, true},
        {OPEN_SAVE_ON_CLOSE | 9, true, true, false, false, false, false},
    };
    TempDir dir;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string path = dir.File("f" + std::to_string(c.mode));
        ASSERT_TRUE(WriteBytes(path, "old"));
        CFileStream s;
        ASSERT_EQ(c.opens, s.Open(path.c_str(), c.mode, nullptr));
        if (!c.opens) {
            // A refused mode must leave the existing content alone. The remaining checks need an
            // open stream, so the row ends here.
            EXPECT_EQ("old", ReadBytes(path));
            continue;
        }
        // The file is looked at while the stream is still open and before any write, which ties
        // the truncation to Open itself.
        EXPECT_EQ(c.truncates, ReadBytes(path).empty());
        // A truncated file has no first byte to read. In the append modes that can read, the first
        // read still starts at the beginning of the file.
        if (!c.truncates) {
            EXPECT_EQ(c.reads, s.GetChar() == 'o');
        }
        // Back at the start, a plain write overlays the old bytes, while an append mode must still
        // write at the end.
        s.Seek(0, 0);
        // The count is of the characters handed in, so a line feed stored as two bytes still
        // counts as 1.
        EXPECT_EQ(c.writes, s.Write("\n", 1) == 1);
        EXPECT_TRUE(s.Close());
        std::string after = ReadBytes(path);
        if (!c.writes) {
            EXPECT_EQ("old", after);
        } else {
            std::string nl = c.text ? "\r\n" : "\n";
            // With "old" on disk, mode 2 leaves CR LF alone, mode 4 leaves "old" and CR LF, mode 3
            // overlays two bytes and leaves CR LF "d", and mode 11 overlays one and leaves LF
            // "ld".
            std::string want = c.truncates ? nl
                               : c.appends ? "old" + nl
                                           : nl + std::string("old").substr(nl.size());
            EXPECT_EQ(want, after);
        }
    }
}

// A closed stream answers without touching any file.
TEST(FileStream, ClosedStreamResults) {
    CFileStream s;
    char buf[4] = "abc";
    EXPECT_EQ(0u, s.Read(buf, 3));
    EXPECT_EQ(0u, s.Write(buf, 3));
    // Closing a closed stream succeeds, whereas flushing one fails.
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(1, s.Seek(0, 0));
    EXPECT_EQ(-1, s.Tell());
    EXPECT_EQ(0u, s.GetSize());
    EXPECT_TRUE(s.IsEof());
    EXPECT_TRUE(s.IsError());
    EXPECT_FALSE(s.Flush());
    EXPECT_EQ(-1, s.GetChar());
    EXPECT_FALSE(s.GetLine(buf, 4));
    EXPECT_FALSE(s.PutChar('x'));
    EXPECT_FALSE(s.PutString("x"));
}

TEST(FileStream, PageInMissingFolderIsNotCreated) {
    TempDir dir;
    std::string path = dir.File("missing/page.htm");
    CFileStream s;
    // OPEN_WRITE creates a missing file but not a missing folder. After the failed open, the
    // writes below must fail as on a closed stream.
    EXPECT_FALSE(s.Open(path.c_str(), OPEN_WRITE, nullptr));
    EXPECT_FALSE(s.PutString("<html>\n"));
    EXPECT_FALSE(s.PutChar('\n'));
    EXPECT_EQ(0u, s.Write("x", 1));
    EXPECT_FALSE(FileExists(path));
}

// Text-mode writes store CR LF, and PutString adds no line end of its own.
TEST(FileStream, TextWritesStoreCrLf) {
    TempDir dir;
    std::string path = dir.File("t.txt");
    CFileStream s;
    ASSERT_TRUE(s.Open(path.c_str(), OPEN_WRITE, nullptr));
    // Returns 3 although four bytes reach the disk, because the added CR is not counted.
    EXPECT_EQ(3u, s.Write("a\nb", 3));
    EXPECT_TRUE(s.PutString("x"));
    EXPECT_TRUE(s.PutString("y"));
    EXPECT_TRUE(s.PutChar('\n'));
    EXPECT_TRUE(s.Flush());
    EXPECT_TRUE(s.Close());
    EXPECT_EQ("a\r\nbxy\r\n", ReadBytes(path));
}

TEST(FileStream, GetLineKeepsLineFeed) {
    TempDir dir;
    std::string path = dir.File("l.txt");
    ASSERT_TRUE(WriteBytes(path, "one\r\ntwo"));
    CFileStream s;
    ASSERT_TRUE(s.Open(path.c_str(), OPEN_READ, nullptr));
    char buf[16];
    ASSERT_TRUE(s.GetLine(buf, sizeof buf));
    EXPECT_STREQ("one\n", buf);
    ASSERT_TRUE(s.GetLine(buf, sizeof buf));
    EXPECT_STREQ("two", buf);
    // A last line without a line feed still counts as a line; only the call after it fails.
    EXPECT_FALSE(s.GetLine(buf, sizeof buf));
    EXPECT_TRUE(s.IsEof());
}

TEST(FileStream, GetSizeKeepsPosition) {
    TempDir dir;
    std::string path = dir.File("20.bin");
    ASSERT_TRUE(WriteBytes(path, std::string(20, 'z')));
    CFileStream s;
    ASSERT_TRUE(s.Open(path.c_str(), OPEN_READ | OPEN_BINARY, nullptr));
    char buf[5];
    ASSERT_EQ(5u, s.Read(buf, 5));
    // The size is the whole 20 bytes, not the 15 still unread, and asking for it must leave the
    // next read at offset 5.
    EXPECT_EQ(20u, s.GetSize());
    EXPECT_EQ(5, s.Tell());
}

TEST(FileStream, OpenWithNullNameKeepsOpenFile) {
    TempDir dir;
    std::string path = dir.File("k.txt");
    ASSERT_TRUE(WriteBytes(path, "k"));
    CFileStream s;
    ASSERT_TRUE(s.Open(path.c_str(), OPEN_READ, nullptr));
    // A null name is refused before the current file is given up, unlike a name that cannot be
    // opened, which costs the caller the old file.
    EXPECT_FALSE(s.Open(nullptr, OPEN_READ, nullptr));
    EXPECT_EQ('k', s.GetChar());
}

// A failed re-open still ends the file that was open.
TEST(FileStream, FailedReopenClosesOldFile) {
    TempDir dir;
    std::string path = dir.File("k.txt");
    ASSERT_TRUE(WriteBytes(path, "k"));
    CFileStream s;
    ASSERT_TRUE(s.Open(path.c_str(), OPEN_READ, nullptr));
    EXPECT_FALSE(s.Open(dir.File("missing").c_str(), OPEN_READ, nullptr));
    EXPECT_EQ(-1, s.GetChar());
}

TEST(FileStream, LoadFileReadsBinaryWhole) {
    TempDir dir;
    std::string path = dir.File("crlfx");
    ASSERT_TRUE(WriteBytes(path, "\r\nx"));
    CFileStream s;
    unsigned size = 0;
    void* block = s.LoadFile(path.c_str(), &size, nullptr);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0, std::memcmp(block, "\r\nx", 3));
    // The caller owns the loaded block and releases it with MemFreeBlock.
    MemFreeBlock(block, nullptr);
    EXPECT_EQ(-1, s.Tell());  // closed after the load
}

TEST(FileStream, LoadFileRefusesEmptyMissingAndFolder) {
    TempDir dir;
    std::string empty = dir.File("empty");
    ASSERT_TRUE(WriteBytes(empty, ""));
    CFileStream s;
    // Starts at a value no load here would give, so the last check shows that a failed load leaves
    // the caller's size untouched.
    unsigned size = 7;
    EXPECT_EQ(nullptr, s.LoadFile(empty.c_str(), &size, nullptr));
    EXPECT_EQ(nullptr, s.LoadFile(dir.File("missing").c_str(), &size, nullptr));
    // On Linux a folder can be opened for reading and fails only when read, so a successful open
    // is not enough to accept it.
    EXPECT_EQ(nullptr, s.LoadFile(dir.path().c_str(), &size, nullptr));
    EXPECT_EQ(nullptr, s.LoadFile(nullptr, &size, nullptr));
    EXPECT_EQ(7u, size);
}

TEST(FileStream, SaveFileWritesBinaryAndReportsFullDisk) {
    TempDir dir;
    std::string path = dir.File("saved");
    // Longer than the three bytes saved next, so any old content left behind would show.
    ASSERT_TRUE(WriteBytes(path, "longer old content"));
    CFileStream s;
    EXPECT_TRUE(s.SaveFile(path.c_str(), "a\nb", 3));
    EXPECT_EQ("a\nb", ReadBytes(path));
    EXPECT_FALSE(s.SaveFile(path.c_str(), nullptr, 3));
    EXPECT_FALSE(s.SaveFile(nullptr, "x", 1));
    EXPECT_FALSE(s.SaveFile(dir.File("no/folder").c_str(), "x", 1));
    // This Linux device opens normally and fails writes with a full disk error. One byte can wait
    // in a buffer until a flush or close, so SaveFile's result has to cover those too.
    EXPECT_FALSE(s.SaveFile("/dev/full", "x", 1));
}

}  // namespace
