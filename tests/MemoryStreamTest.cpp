// SPDX-License-Identifier: MIT

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MemC.h"
#include "TestFiles.h"

namespace {

// Records what the streams ask of an allocator and checks every block comes back.
class RecordingAllocator : public CStreamAllocator {
public:
    // The fields stand in the order of Alloc's parameters, which lets Alloc fill a Call from a
    // plain braced list. The two texts are copied into strings, so tests compare them by content.
    struct Call {
        unsigned count;
        int one;
        std::string file;
        int line;
        std::string text;
        int zero;
    };

    // Runs its check when the allocator goes out of scope, so a test must declare the allocator
    // before the streams that use it. Locals are destroyed in reverse order, and a stream's
    // destructor then gives its block back first.
    ~RecordingAllocator() { EXPECT_TRUE(live.empty()) << live.size() << " blocks never freed"; }

    void* Alloc(unsigned count, int one, const char* file, int line, const char* text,
                int zero) override {
        // Recorded before the refusal, so a refused request counts too. FailedGrowthChangesNothing
        // relies on this: an unchanged number of calls proves that nothing was asked for.
        calls.push_back({count, one, file, line, text, zero});
        if (refuse) {
            return nullptr;
        }
        void* p = ::operator new(count ? count : 1);
        // Keeps the count as asked, 0 included, even where one byte was allocated.
        live[p] = count;
        return p;
    }
    void Free(void* p) override {
        // A failed ASSERT returns from the function, so a null, foreign or already freed pointer
        // is reported and never reaches operator delete.
        ASSERT_EQ(1u, live.count(p)) << "freed a block this allocator did not make";
        live.erase(p);
        ::operator delete(p);
    }

    std::vector<Call> calls;
    // The blocks handed out and not yet given back, by address.
    std::map<void*, unsigned> live;
    bool refuse = false;
};

// A memory stream opened on bytes written to a file first, as the program opens
// its sources.
class MemoryStreamFile : public ::testing::Test {
protected:
    // Rewrites the same file and opens the same stream on it again, so one test may load many
    // times. The answer is that of Open.
    bool Load(const std::string& bytes, unsigned mode = OPEN_READ) {
        WriteBytes(path, bytes);
        return stream.Open(path.c_str(), mode, nullptr);
    }

    TempDir dir;
    // Needs dir to be declared above it, because members are initialised in the order of their
    // declaration.
    std::string path = dir.File("source.cpp");
    CMemoryStream stream;
};

// All the lines GetLine delivers with buffers of size n, each followed by "|".
std::string Lines(CMemoryStream& s, unsigned n) {
    std::string out;
    std::vector<char> buf(n);
    while (s.GetLine(buf.data(), n)) {
        // Appending from a char pointer stops at the first NUL, so bytes after a NUL inside a line
        // would not show here. GetLineCopiesNulBytes looks at the buffer itself for that reason.
        out += buf.data();
        out += '|';
    }
    return out;
}

struct LineCase {
    std::string data;
    // The size given to GetLine, which counts the closing NUL: 1024 leaves room for 1023 bytes of
    // a line.
    unsigned n;
    std::string lines;  // each line followed by "|"
};

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// Lines end at CR LF or a lone LF, are delivered whole when they fit the buffer,
// and are cut into full pieces only when they do not.
TEST_F(MemoryStreamFile, GetLineCases) {
    // The lengths around 1023 test the cut. A line of 1023 bytes fills the buffer and its line end
    // is still consumed with it, so no empty line follows; 1024 bytes come as 1023 and then 1. In
    // "a\rb\r\r\n" just the CR next to the LF belongs to the line end, and the other two stay in
    // the text.
    const LineCase cases[] = {
        {"a\r\nb\r\n", 1024, "a|b|"},
        {"a\nb", 1024, "a|b|"},
        {"x", 1024, "x|"},
        {"a\rb\r\r\n", 1024, "a\rb\r|"},
        {"\r\n\n\r\n", 1024, "|||"},
        {"\r", 1024, "\r|"},
        {Repeat('x', 1022) + "\r\nint", 1024, Repeat('x', 1022) + "|int|"},
        {Repeat('x', 1023) + "\r\nnext\r\n", 1024, Repeat('x', 1023) + "|next|"},
        {Repeat('x', 1023) + "\nnext", 1024, Repeat('x', 1023) + "|next|"},
        {Repeat('x', 1024) + "\r\nnext", 1024, Repeat('x', 1023) + "|x|next|"},
        {Repeat('x', 1500) + "\r\n", 1024, Repeat('x', 1023) + "|" + Repeat('x', 477) + "|"},
        {"ab\r\ncd", 2, "a|b|c|d|"},
        {"a\r\n", 2, "a|"},
        {"ab\r\n", 3, "ab|"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 40) + " n=" + std::to_string(c.n));
        ASSERT_TRUE(Load(c.data));
        EXPECT_EQ(c.lines, Lines(stream, c.n));
        EXPECT_TRUE(stream.IsEof());
    }
}

TEST_F(MemoryStreamFile, GetLineCopiesNulBytes) {
    // The length is given because the literal holds a NUL: a, NUL, b, CR, LF and c make 6 bytes.
    ASSERT_TRUE(Load(std::string("a\0b\r\nc", 6)));
    char buf[16];
    ASSERT_TRUE(stream.GetLine(buf, sizeof buf));
    // Compared by length, since a string comparison would stop at the NUL inside the line. The
    // fourth byte is the NUL that GetLine puts after the line.
    EXPECT_EQ(std::string("a\0b\0", 4), std::string(buf, 4));
    ASSERT_TRUE(stream.GetLine(buf, sizeof buf));
    EXPECT_STREQ("c", buf);
}

TEST_F(MemoryStreamFile, GetLineEndAndRefusals) {
    ASSERT_TRUE(Load("x"));
    char buf[8] = "keep";
    // A refused call, with size 0 or a null buffer, neither touches the buffer nor moves the
    // position: "x" is still the next line afterwards.
    EXPECT_FALSE(stream.GetLine(buf, 0));
    EXPECT_STREQ("keep", buf);
    EXPECT_FALSE(stream.GetLine(nullptr, 8));
    ASSERT_TRUE(stream.GetLine(buf, sizeof buf));
    EXPECT_STREQ("x", buf);
    EXPECT_TRUE(stream.IsEof());
    // At the end of the data the call also fails, but here it leaves an empty string in the
    // buffer.
    EXPECT_FALSE(stream.GetLine(buf, sizeof buf));
    EXPECT_STREQ("", buf);
    stream.Seek(0, 0);
    EXPECT_TRUE(stream.IsEof()) << "a seek back does not clear at end";

    CMemoryStream closed;
    EXPECT_FALSE(closed.GetLine(buf, sizeof buf));
    EXPECT_TRUE(closed.IsError());
}

TEST_F(MemoryStreamFile, LoadFailsForEmptyAndMissingFiles) {
    EXPECT_FALSE(Load(""));
    EXPECT_FALSE(stream.Open(dir.File("missing").c_str(), OPEN_READ, nullptr));
    EXPECT_FALSE(stream.Open(dir.path().c_str(), OPEN_READ, nullptr));
    // Opening for writing does not need the file to exist, and the stream starts with no data.
    EXPECT_TRUE(stream.Open(dir.File("missing").c_str(), OPEN_WRITE, nullptr));
    EXPECT_EQ(0u, stream.GetSize());
}

struct SeekCase {
    int32_t offset;
    // 0 counts from the start, 1 from the current position and 2 from the end, as with fseek;
    // another value makes the seek fail.
    int origin;
    int result;
    int32_t position;  // after the seek, from 3
};

TEST_F(MemoryStreamFile, SeekCases) {
    // The data has 10 bytes and each seek starts at 3. An offset of -1 from the end gives 9, and
    // 10 from the start lands just past the last byte, which is allowed. Targets of 11 or -1 are
    // refused and leave the position at 3.
    const SeekCase cases[] = {
        {-1, 2, 0, 9}, {11, 0, 1, 3}, {10, 0, 0, 10}, {0, 0, 0, 0}, {-4, 0, 1, 3},
        {2, 1, 0, 5},  {-3, 1, 0, 0}, {-4, 1, 1, 3},  {1, 2, 1, 3}, {0, 3, 1, 3},
    };
    ASSERT_TRUE(Load("0123456789"));
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
        // Loads afresh for each case, because a refused seek leaves the error set and the next
        // case would otherwise see it.
        ASSERT_TRUE(Load("0123456789"));
        ASSERT_EQ(0, stream.Seek(3, 0));
        EXPECT_EQ(c.result, stream.Seek(c.offset, c.origin));
        EXPECT_EQ(c.position, stream.Tell());
        EXPECT_EQ(c.result != 0, stream.IsError());
    }
}

TEST_F(MemoryStreamFile, ReadSetsEndOnlyWhenAskedForMore) {
    ASSERT_TRUE(Load("abcd"));
    char buf[8];
    // Reading exactly the 4 bytes there are does not set the end; the request for one more does.
    EXPECT_EQ(4u, stream.Read(buf, 4));
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(0u, stream.Read(buf, 1));
    EXPECT_TRUE(stream.IsEof());

    ASSERT_TRUE(Load("\xff"));
    // The byte 0xFF must come back as 255. Sign-extended it would be -1, the answer that means the
    // end.
    EXPECT_EQ(255, stream.GetChar());
    EXPECT_EQ(-1, stream.GetChar());
}

TEST(MemoryStream, OperationsWithoutBlockFail) {
    CMemoryStream s;
    char buf[4];
    EXPECT_EQ(0u, s.Read(buf, 1));
    EXPECT_TRUE(s.IsError());
    EXPECT_EQ(-1, s.Tell());
    EXPECT_EQ(1, s.Seek(0, 0));
    EXPECT_EQ(0u, s.GetSize());
    // Flush and Close have nothing to do without a block and answer true, while the error set by
    // Read outlasts them both.
    EXPECT_TRUE(s.Flush());
    EXPECT_FALSE(s.IsEof());
    EXPECT_TRUE(s.Close()) << "closing a closed stream answers true";
    EXPECT_TRUE(s.IsError());
}

TEST(MemoryStream, PutStringEndsWithCrLf) {
    CMemoryStream s;
    ASSERT_TRUE(s.Open(nullptr, OPEN_WRITE, nullptr));
    EXPECT_TRUE(s.PutString("ab"));
    EXPECT_TRUE(s.PutString(""));
    EXPECT_TRUE(s.PutChar('z'));
    EXPECT_FALSE(s.PutString(nullptr));
    // "ab" and its CR LF take 4 bytes, the empty string 2 and the single character 1. The null
    // string adds nothing.
    ASSERT_EQ(7u, s.GetSize());
    char buf[8] = {};
    ASSERT_EQ(0, s.Seek(0, 0));
    EXPECT_EQ(7u, s.Read(buf, 7));
    EXPECT_EQ(std::string("ab\r\n\r\nz"), std::string(buf, 7));
}

// Blocks start at 1024 bytes and double; the data and position survive growth.
TEST(MemoryStream, GrowthDoublesAndKeepsData) {
    RecordingAllocator alloc;
    {
        CMemoryStream s;
        ASSERT_TRUE(s.Open(nullptr, OPEN_WRITE, &alloc));
        EXPECT_EQ(1u, s.Write("a", 1));
        std::string more(1024, 'b');
        EXPECT_EQ(1024u, s.Write(more.data(), 1024));
        EXPECT_EQ(1025, s.Tell());
        EXPECT_EQ(1025u, s.GetSize());
        // Doubling goes on from 2048 through 4096 to 8192, the first size that holds 5000, but a
        // single block is asked for. Reserve(100) is already met and asks for none.
        ASSERT_TRUE(s.Reserve(5000));
        EXPECT_TRUE(s.Reserve(100));
        ASSERT_EQ(0, s.Seek(0, 0));
        std::string back(1025, '\0');
        EXPECT_EQ(1025u, s.Read(back.data(), 1025));
        EXPECT_EQ("a" + more, back);
    }
    ASSERT_EQ(3u, alloc.calls.size());
    EXPECT_EQ(1024u, alloc.calls[0].count);
    EXPECT_EQ(2048u, alloc.calls[1].count);
    EXPECT_EQ(8192u, alloc.calls[2].count);
}

TEST(MemoryStream, AllocatorGetsModuleTagAndFreesEveryBlock) {
    TempDir dir;
    std::string path = dir.File("f");
    ASSERT_TRUE(WriteBytes(path, "hello"));
    RecordingAllocator alloc;
    {
        CMemoryStream s;
        ASSERT_TRUE(s.Open(path.c_str(), OPEN_READ, &alloc));
        ASSERT_EQ(1u, alloc.calls.size());
        const RecordingAllocator::Call& c = alloc.calls[0];
        // A loaded file gets a block of exactly its size, not the 1024 bytes a first write asks
        // for.
        EXPECT_EQ(5u, c.count);
        EXPECT_EQ(1, c.one);
        EXPECT_EQ("code\\Memory/MemC", c.file);
        EXPECT_EQ(32, c.line);
        EXPECT_EQ("", c.text);
        EXPECT_EQ(0, c.zero);
        ASSERT_TRUE(s.Open(path.c_str(), OPEN_READ, &alloc));  // frees the first block
        EXPECT_EQ(1u, alloc.live.size());
        s.Reset();
        EXPECT_TRUE(alloc.live.empty()) << "Reset must not lose the block";
        // The block stays the stream's own, so the result is not freed here: the stream's
        // destructor does it at the closing brace, before the last check. A null size pointer is
        // accepted.
        EXPECT_NE(nullptr, s.LoadFile(path.c_str(), nullptr, &alloc));
    }
    EXPECT_TRUE(alloc.live.empty());
}

TEST(MemoryStream, FailedGrowthChangesNothing) {
    RecordingAllocator alloc;
    CMemoryStream s;
    ASSERT_TRUE(s.Open(nullptr, OPEN_WRITE, &alloc));
    ASSERT_EQ(3u, s.Write("abc", 3));
    alloc.refuse = true;
    std::string big(2000, 'x');
    // The end would be at 2003, past the 1024-byte block, so the stream has to ask and is refused.
    // It then writes nothing at all, although 1021 bytes would still fit.
    EXPECT_EQ(0u, s.Write(big.data(), 2000));
    EXPECT_FALSE(s.Reserve(4096));
    EXPECT_EQ(3, s.Tell());
    EXPECT_EQ(3u, s.GetSize());
    // An end past 2^32-1 bytes is refused before any memory is asked for.
    size_t before = alloc.calls.size();
    // In 32 bits 3 + 4294967295 wraps to 2, which would seem to fit the block. As big holds just
    // 2000 bytes, the refusal must also come before any copying.
    EXPECT_EQ(0u, s.Write(big.data(), UINT32_MAX));
    EXPECT_EQ(before, alloc.calls.size());
    EXPECT_EQ(3, s.Tell());
}

TEST(MemoryStream, SaveOnCloseWritesExactlyTheData) {
    TempDir dir;
    std::string path = dir.File("saved.txt");
    CMemoryStream s;
    ASSERT_TRUE(s.Open(path.c_str(), OPEN_WRITE | OPEN_SAVE_ON_CLOSE, nullptr));
    ASSERT_EQ(2u, s.Write("hi", 2));
    EXPECT_TRUE(s.Close());
    EXPECT_EQ("hi", ReadBytes(path));
    // Changes the file behind the closed stream, so that a second Close which saved again would be
    // noticed.
    ASSERT_TRUE(WriteBytes(path, "changed"));
    EXPECT_TRUE(s.Close());
    EXPECT_TRUE(s.IsError());
    EXPECT_EQ("changed", ReadBytes(path));

    CMemoryStream empty;
    ASSERT_TRUE(empty.Open(dir.File("none").c_str(), OPEN_WRITE | OPEN_SAVE_ON_CLOSE, nullptr));
    // With nothing written there is nothing to save: Close fails and creates no file.
    EXPECT_FALSE(empty.Close());
    EXPECT_FALSE(FileExists(dir.File("none")));

    // The destructor frees the block without a Close, so nothing is saved.
    {
        CMemoryStream destroyed;
        ASSERT_TRUE(
            destroyed.Open(dir.File("never").c_str(), OPEN_WRITE | OPEN_SAVE_ON_CLOSE, nullptr));
        ASSERT_EQ(1u, destroyed.Write("x", 1));
    }
    EXPECT_FALSE(FileExists(dir.File("never")));
}

TEST_F(MemoryStreamFile, AppendWritesAfterLoadedData) {
    ASSERT_TRUE(Load("abc", OPEN_APPEND | OPEN_SAVE_ON_CLOSE));
    // Opening to append loads the old bytes and puts the position after them, so the save on Close
    // writes old and new together.
    EXPECT_EQ(3, stream.Tell());
    ASSERT_EQ(1u, stream.Write("d", 1));
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ("abcd", ReadBytes(path));
}

struct PieceCase {
    unsigned from;  // offset into the block, or kStart for a null pointer
    unsigned count;
    const char* saved;  // the file's bytes, or null when the save fails and leaves it
};

constexpr unsigned kStart = ~0u;

// SaveFile writes a piece of the block, from a place inside it, cut at the end of
// the data; a count of 0 stands for the whole data only when no place is given.
TEST_F(MemoryStreamFile, SaveFilePieces) {
    ASSERT_TRUE(WriteBytes(path, "0123456789"));
    unsigned size = 0;
    const auto* block = static_cast<const char*>(stream.LoadFile(path.c_str(), &size, nullptr));
    ASSERT_NE(nullptr, block);  // the stream's own block: it frees it
    ASSERT_EQ(10u, size);
    // Asking for 10 bytes from 7 yields the 3 that are left. A start at 10, the very end, succeeds
    // and empties the file, whereas a count of 0 with a place given fails.
    const PieceCase cases[] = {
        {kStart, 0, "0123456789"}, {kStart, 4, "0123"}, {3, 4, "3456"},
        {0, 10, "0123456789"},     {7, 10, "789"},      {10, 5, ""},
        {3, 0, nullptr},
    };
    std::string out = dir.File("out");
    for (const PieceCase& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + ", count " + std::to_string(c.count));
        // Known bytes in the file tell a save that failed, leaving "old", from one that wrote an
        // empty piece.
        ASSERT_TRUE(WriteBytes(out, "old"));
        const char* from = c.from == kStart ? nullptr : block + c.from;
        EXPECT_EQ(c.saved != nullptr, stream.SaveFile(out.c_str(), from, c.count));
        EXPECT_EQ(c.saved ? c.saved : "old", ReadBytes(out));
    }
    EXPECT_FALSE(stream.SaveFile(nullptr, nullptr, 0));
    CMemoryStream empty;
    EXPECT_FALSE(empty.SaveFile(out.c_str(), nullptr, 0));
    // Holds because the last case above fails and leaves "old" in the file; a case added after it
    // that saves would break this check.
    EXPECT_EQ("old", ReadBytes(out));
}

// A file too large for 32-bit sizes is refused without being read or allocated.
TEST(MemoryStream, FileOfTwoGibibytesIsNotLoaded) {
    TempDir dir;
    std::string path = dir.File("huge.cpp");
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length to 2147483648, one more than a signed 32-bit number holds, without writing
    // the bytes. The cast comes before the shift because 1 << 31 does not fit an int.
    ASSERT_EQ(0, ::ftruncate(fd, off_t(1) << 31));
    ::close(fd);
    RecordingAllocator alloc;
    CMemoryStream s;
    EXPECT_FALSE(s.Open(path.c_str(), OPEN_READ, &alloc));
    EXPECT_TRUE(alloc.calls.empty());
}

}  // namespace
