// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CrtFile.h"
#include "TestFiles.h"

namespace {

struct ModeCase {
    const char* mode;
    bool ok, read, write, create, truncate, append, text;
};

// How each mode string the streams can build is read, and a few that show where
// the reading stops.
TEST(CrtFile, ModeStringsAreReadLetterByLetter) {
    const ModeCase cases[] = {
        {"t", false, false, false, false, false, false, false},
        {"b", false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false},
        {"x", false, false, false, false, false, false, false},
        {"rt", true, true, false, false, false, false, true},
        {"wt", true, false, true, true, true, false, true},
        {"r+t", true, true, true, false, false, false, true},
        {"at", true, false, true, true, false, true, true},
        {"rat", true, true, false, false, false, false, true},
        {"wat", true, false, true, true, true, false, true},
        {"r+at", true, true, true, false, false, false, true},
        {"rb", true, true, false, false, false, false, false},
        {"wb", true, false, true, true, true, false, false},
        {"r+b", true, true, true, false, false, false, false},
        {"ab", true, false, true, true, false, true, false},
        {"rab", true, true, false, false, false, false, true},
        {"wab", true, false, true, true, true, false, true},
        {"r+ab", true, true, true, false, false, false, true},
        {"r", true, true, false, false, false, false, true},
        {"rbt", true, true, false, false, false, false, false},
        {"r++", true, true, true, false, false, false, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CrtOpenMode m;
        ASSERT_EQ(c.ok, crt_parse_mode(c.mode, &m));
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(c.read, m.read);
        EXPECT_EQ(c.write, m.write);
        EXPECT_EQ(c.create, m.create);
        EXPECT_EQ(c.truncate, m.truncate);
        EXPECT_EQ(c.append, m.append);
        EXPECT_EQ(c.text, m.text);
    }
}

// Every way of writing a line feed in text mode stores CR LF; the counts are of
// the caller's bytes.
TEST(CrtFile, TextModeStoresLineFeedsAsCrLf) {
    TempDir dir;
    std::string path = dir.File("t.txt");
    CRT_FILE* f = crt_fopen(path.c_str(), "wt");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ('\n', crt_fputc('\n', f));
    EXPECT_GE(crt_fputs("a\nb", f), 0);
    EXPECT_EQ(5u, crt_fwrite("\n\r\nc\r", 1, 5, f));
    EXPECT_EQ(0, crt_fclose(f));
    EXPECT_EQ("\r\na\r\nb\r\n\r\r\nc\r", ReadBytes(path));
}

// A text write far larger than the layer's own buffer, with line feeds in every
// place a chunk can end on (runs of them, one at the very end), is stored whole;
// one that cannot reach the disk counts fewer bytes than it was given.
TEST(CrtFile, LargeTextWriteIsStoredWhole) {
    std::string bytes;
    for (size_t i = 0; bytes.size() < 300 * 1024; ++i) {
        bytes += std::string(i % 97, 'x');
        bytes += std::string(1 + i % 3, '\n');
        if (i % 50 == 0) bytes += std::string(70000, '\n');
    }
    bytes += '\n';
    std::string stored;
    for (char c : bytes) {
        if (c == '\n') stored += '\r';
        stored += c;
    }
    TempDir dir;
    std::string path = dir.File("big.txt");
    CRT_FILE* f = crt_fopen(path.c_str(), "wt");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(bytes.size(), crt_fwrite(bytes.data(), 1, bytes.size(), f));
    EXPECT_EQ(0, crt_fclose(f));
    EXPECT_TRUE(ReadBytes(path) == stored) << "the stored bytes differ";

    f = crt_fopen("/dev/full", "wt");
    ASSERT_NE(nullptr, f);
    EXPECT_GT(bytes.size(), crt_fwrite(bytes.data(), 1, bytes.size(), f));
    EXPECT_NE(0, crt_ferror(f));
    crt_fclose(f);
}

// Line feeds are found sixteen bytes at a time and the layer's buffer holds 64 KiB:
// a line feed in any place of a step, in the last bytes of a write or of the
// buffer, or as its very last byte, is stored as CR LF, by both kinds of text
// file (one opened only for writing, one also for reading).
TEST(CrtFile, TextWritesStoreEveryLineFeedWhereverItFalls) {
    std::string lines;  // line feeds at every distance from each other, up to 40
    for (size_t gap = 0; gap <= 40; ++gap) lines += std::string(gap, 'x') + '\n';
    std::string stored;
    for (char c : lines) stored += c == '\n' ? "\r\n" : std::string(1, c);
    TempDir dir;
    std::string path = dir.File("t.txt");
    std::vector<size_t> leads = {0, 5};  // and every length that puts a line near the buffer's end
    for (size_t n = 65536 - 200; n <= 65536 + 1; ++n) leads.push_back(n);
    for (const char* mode : {"wt", "w+t"}) {
        for (size_t before : leads) {
            SCOPED_TRACE(std::string(mode) + ", " + std::to_string(before) + " bytes before");
            std::string lead(before, 'a');
            CRT_FILE* f = crt_fopen(path.c_str(), mode);
            ASSERT_NE(nullptr, f);
            EXPECT_EQ(lead.size(), crt_fwrite(lead.data(), 1, lead.size(), f));
            EXPECT_EQ(lines.size(), crt_fwrite(lines.data(), 1, lines.size(), f));
            for (size_t at = 0; at < lines.size(); at += 7) {  // and in small writes
                size_t n = std::min<size_t>(7, lines.size() - at);
                EXPECT_EQ(n, crt_fwrite(lines.data() + at, 1, n, f));
            }
            EXPECT_EQ(0, crt_fclose(f));
            ASSERT_TRUE(ReadBytes(path) == lead + stored + stored) << "the stored bytes differ";
        }
    }
}

// A text file opened only for writing gathers its bytes before they reach the
// disk; positions, flushes and seeks still see every byte written before them.
TEST(CrtFile, GatheredTextWritesKeepTheirOrderAndPlace) {
    TempDir dir;
    std::string path = dir.File("g.txt");
    CRT_FILE* f = crt_fopen(path.c_str(), "wt");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ('a', crt_fputc('a', f));
    EXPECT_GE(crt_fputs("b\n", f), 0);
    EXPECT_EQ(4, crt_ftell(f));
    EXPECT_EQ(2u, crt_fwrite("c\n", 1, 2, f));
    EXPECT_EQ(0, crt_fflush(f));
    EXPECT_EQ("ab\r\nc\r\n", ReadBytes(path));
    EXPECT_EQ('\n', crt_fputc('\n', f));
    EXPECT_EQ(0, crt_fseek(f, 1, CRT_SEEK_SET));
    EXPECT_EQ('\n', crt_fputc('\n', f));
    EXPECT_EQ(3, crt_ftell(f));
    EXPECT_EQ(0, crt_fclose(f));
    EXPECT_EQ("a\r\n\nc\r\n\r\n", ReadBytes(path));
}

TEST(CrtFile, BinaryModeMovesBytesUnchanged) {
    TempDir dir;
    std::string path = dir.File("b.bin");
    std::string bytes = "a\nb\r\nc\r";
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    CRT_FILE* f = crt_fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(bytes.size(), crt_fwrite(bytes.data(), 1, bytes.size(), f));
    EXPECT_EQ(0, crt_fclose(f));
    EXPECT_EQ(bytes, ReadBytes(path));

    f = crt_fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::string back(bytes.size() + 10, '\0');
    EXPECT_EQ(bytes.size(), crt_fread(back.data(), 1, back.size(), f));
    back.resize(bytes.size());
    EXPECT_EQ(bytes, back);
    EXPECT_NE(0, crt_feof(f));
    crt_fclose(f);
}

// Reading in text mode folds CR LF into LF whatever the size of each read, also
// when a CR LF pair straddles two reads; a lone CR stays.
TEST(CrtFile, TextModeReadsCrLfAsLineFeed) {
    TempDir dir;
    std::string path = dir.File("t.txt");
    const std::string disk = "ab\r\n\r\n\rx\r\r\ny\r\nzz\r";
    const std::string want = "ab\n\n\rx\r\ny\nzz\r";
    ASSERT_TRUE(WriteBytes(path, disk));
    for (size_t chunk = 1; chunk <= disk.size() + 1; ++chunk) {
        SCOPED_TRACE(chunk);
        CRT_FILE* f = crt_fopen(path.c_str(), "rt");
        ASSERT_NE(nullptr, f);
        std::string got;
        std::string buf(chunk, '\0');
        size_t n;
        while ((n = crt_fread(buf.data(), 1, chunk, f)) > 0) {
            got.append(buf, 0, n);
        }
        EXPECT_EQ(want, got);
        EXPECT_NE(0, crt_feof(f));
        crt_fclose(f);
    }

    CRT_FILE* f = crt_fopen(path.c_str(), "rt");
    ASSERT_NE(nullptr, f);
    std::string got;
    for (int c; (c = crt_fgetc(f)) != CRT_EOF;) got += static_cast<char>(c);
    EXPECT_EQ(want, got);
    crt_fclose(f);

    f = crt_fopen(path.c_str(), "rt");
    ASSERT_NE(nullptr, f);
    char line[4];
    std::string lines;
    while (crt_fgets(line, sizeof line, f)) lines += std::string(line) + "|";
    EXPECT_EQ("ab\n|\n|\rx\r|\n|y\n|zz\r|", lines);
    crt_fclose(f);
}

// A final CR is delivered as it is, and the end indicator is set only by a read
// past the end, as with any other last byte.
TEST(CrtFile, FinalCrLeavesEndUnsetUntilReadPast) {
    TempDir dir;
    std::string path = dir.File("cr.txt");
    ASSERT_TRUE(WriteBytes(path, "a\r"));
    CRT_FILE* f = crt_fopen(path.c_str(), "rt");
    ASSERT_NE(nullptr, f);
    char buf[2];
    EXPECT_EQ(2u, crt_fread(buf, 1, 2, f));
    EXPECT_EQ('\r', buf[1]);
    EXPECT_EQ(0, crt_feof(f));
    EXPECT_EQ(CRT_EOF, crt_fgetc(f));
    EXPECT_NE(0, crt_feof(f));
    crt_fclose(f);
}

// The bytes with CR and LF spelled out, for messages.
std::string Visible(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

struct CrEndCase {
    const char* disk;
    size_t count;      // bytes asked for by one read
    const char* want;  // what it delivers
    bool end;          // whether the end indicator is set after it
};

// A read that ends at a CR must look past it for an LF. When that look finds the
// end of the file, the indicator tells whether the read itself came back short:
// a short read ends the file, a read that delivered all it was asked for does not.
TEST(CrtFile, TextReadsEndingInCrSetTheEndOnlyWhenShort) {
    const CrEndCase cases[] = {
        {"a\r", 1, "a", false},         {"a\r", 2, "a\r", false},      {"a\r", 3, "a\r", true},
        {"ab\r", 10, "ab\r", true},     {"\r", 1, "\r", false},        {"\r", 2, "\r", true},
        {"a\r\r", 5, "a\r\r", true},    {"a\r\n", 2, "a\n", false},    {"a\r\n", 3, "a\n", true},
        {"a\r\n\r", 3, "a\n\r", false}, {"a\r\n\r", 4, "a\n\r", true}, {"a\rb", 2, "a\r", false},
    };
    TempDir dir;
    std::string path = dir.File("cr.txt");
    for (const CrEndCase& c : cases) {
        SCOPED_TRACE(Visible(c.disk) + " read " + std::to_string(c.count));
        ASSERT_TRUE(WriteBytes(path, c.disk));
        CRT_FILE* f = crt_fopen(path.c_str(), "rt");
        ASSERT_NE(nullptr, f);
        std::string got(c.count, '\0');
        got.resize(crt_fread(got.data(), 1, c.count, f));
        EXPECT_EQ(c.want, got);
        EXPECT_EQ(c.end, crt_feof(f) != 0);
        EXPECT_EQ(0, crt_ferror(f));
        crt_fclose(f);
    }
}

// Positions are byte offsets in the file, CR included.
TEST(CrtFile, SeekAndTellCountStoredBytes) {
    TempDir dir;
    std::string path = dir.File("s.txt");
    ASSERT_TRUE(WriteBytes(path, "a\r\nbc"));
    CRT_FILE* f = crt_fopen(path.c_str(), "rt");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ('a', crt_fgetc(f));
    EXPECT_EQ('\n', crt_fgetc(f));
    EXPECT_EQ(3, crt_ftell(f));
    EXPECT_EQ(0, crt_fseek(f, -1, CRT_SEEK_END));
    EXPECT_EQ('c', crt_fgetc(f));
    EXPECT_EQ(0, crt_fseek(f, 1, CRT_SEEK_SET));
    EXPECT_EQ(0, crt_fseek(f, 2, CRT_SEEK_CUR));
    EXPECT_EQ('b', crt_fgetc(f));
    EXPECT_NE(0, crt_fseek(f, -10, CRT_SEEK_SET));
    EXPECT_NE(0, crt_fseek(f, 0, 7));
    crt_fclose(f);
}

TEST(CrtFile, FoldersAndMissingFilesDoNotOpen) {
    TempDir dir;
    EXPECT_EQ(nullptr, crt_fopen(dir.path().c_str(), "rb"));
    EXPECT_EQ(nullptr, crt_fopen(dir.File("missing").c_str(), "rb"));
    EXPECT_EQ(nullptr, crt_fopen(dir.File("no/such/folder").c_str(), "wt"));
    EXPECT_EQ(nullptr, crt_fopen(dir.File("x").c_str(), "q"));
}

// A write that cannot reach the disk is reported, at the latest when closing.
TEST(CrtFile, FullDiskIsReported) {
    CRT_FILE* f = crt_fopen("/dev/full", "wb");
    ASSERT_NE(nullptr, f);
    crt_fputs("hello", f);
    EXPECT_EQ(CRT_EOF, crt_fclose(f));
}

}  // namespace
