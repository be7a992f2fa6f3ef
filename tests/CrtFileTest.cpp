// SPDX-License-Identifier: MIT

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CrtFile.h"
#include "CrtMemory.h"
#include "LineFeeds.h"
#include "Processor.h"
#include "TestFiles.h"

namespace {

// The bytes as text mode stores them: each line feed as CR LF.
std::string StoredAsText(const std::string& bytes) {
    std::string stored;
    for (char c : bytes) {
        if (c == '\n') stored += '\r';
        stored += c;
    }
    return stored;
}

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
    // Each kind of text file: one that gathers its bytes, and ones that read too
    // or add at the end.
    for (const char* mode : {"wt", "w+t", "at"}) {
        SCOPED_TRACE(mode);
        unlink(path.c_str());
        CRT_FILE* f = crt_fopen(path.c_str(), mode);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ('\n', crt_fputc('\n', f));
        EXPECT_GE(crt_fputs("a\nb", f), 0);
        EXPECT_EQ(5u, crt_fwrite("\n\r\nc\r", 1, 5, f));
        EXPECT_EQ(2u, crt_fwrite("d\nee\nf", 3, 2, f)) << "items, not bytes";
        EXPECT_EQ(0, crt_fclose(f));
        EXPECT_EQ("\r\na\r\nb\r\n\r\r\nc\rd\r\nee\r\nf", ReadBytes(path));
    }
}

// A text write far larger than the layer's own buffer, with line feeds in every
// place a chunk can end on (runs of them, one at the very end), is stored whole;
// one that cannot reach the disk counts fewer bytes than it was given.
TEST(CrtFile, LargeTextWriteIsStoredWhole) {
    std::string bytes;
    for (size_t i = 0; bytes.size() < 5 * CRT_TEXT_CHUNK; ++i) {
        bytes += std::string(i % 97, 'x');
        bytes += std::string(1 + i % 3, '\n');
        if (i % 50 == 0) bytes += std::string(70000, '\n');
    }
    bytes += '\n';
    const std::string stored = StoredAsText(bytes);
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

// Line feeds are found up to 32 bytes a step and the layer stores a chunk at a time:
// a line feed in any place of a step, several in one step, in the last bytes of a
// write or of the buffer, or as its very last byte, is stored as CR LF, by both
// kinds of text file (one opened only for writing, one also for reading).
TEST(CrtFile, TextWritesStoreEveryLineFeedWhereverItFalls) {
    std::string lines;  // line feeds at every distance from each other, up to 40
    for (size_t gap = 0; gap <= 40; ++gap) lines += std::string(gap, 'x') + '\n';
    lines += std::string(70, '\n');  // and a run of them longer than two steps
    const std::string stored = StoredAsText(lines);
    TempDir dir;
    std::string path = dir.File("t.txt");
    std::vector<size_t> leads = {0, 5};  // and every length that puts a line near the buffer's end
    for (size_t n = CRT_TEXT_CHUNK - 200; n <= CRT_TEXT_CHUNK + 1; ++n) leads.push_back(n);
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
            const std::string whole = lead + lines;  // and the lead and lines in one write
            EXPECT_EQ(whole.size(), crt_fwrite(whole.data(), 1, whole.size(), f));
            EXPECT_EQ(0, crt_fclose(f));
            ASSERT_TRUE(ReadBytes(path) == lead + stored + stored + lead + stored)
                << "the stored bytes differ";
        }
    }
}

using TranslateWay = line_feeds::Translated (*)(char*, size_t, const char*, size_t);

// Translates the first count bytes of bytes into room bytes the given way, and
// checks what it did: the bytes stored are those taken with each line feed as CR
// LF (a CR is never stored without its LF), nothing is written past the room and,
// as the sanitizer build sees, nothing read past the count; and what is left to
// the caller is within the bounds the layer counts on.
void ExpectTranslated(TranslateWay way, const std::string& bytes, size_t count, size_t room) {
    const size_t kGuard = 64;
    std::unique_ptr<char[]> from(new char[count]);
    std::memcpy(from.get(), bytes.data(), count);
    std::string to(room + kGuard, '#');
    line_feeds::Translated t = way(&to[0], room, from.get(), count);
    ASSERT_LE(t.taken, count);
    ASSERT_LE(t.stored, room);
    ASSERT_EQ(StoredAsText(bytes.substr(0, t.taken)), to.substr(0, t.stored));
    ASSERT_EQ(std::string(kGuard, '#'), to.substr(room)) << "written past the room";
    ASSERT_TRUE(count - t.taken <= line_feeds::kLeftToTake ||
                room - t.stored <= line_feeds::kRoomLeft)
        << "left " << count - t.taken << " bytes and " << room - t.stored << " of room";
}

// Each way of making line feeds CR LF in bulk (the one for any machine, and those
// of the processor the tests run on), given a line feed in every place of the
// first steps with every count of bytes and every room, two line feeds in every
// pair of places, and runs of them.
TEST(CrtFile, EveryWayOfTranslatingLineFeedsStoresWhatItTook) {
    std::vector<std::pair<const char*, TranslateWay>> ways = {
        {"portably", line_feeds::TranslatePortably}};
#if BUILDHTML_LINE_FEEDS_IN_STEPS
    ways.push_back({"with SSE2", line_feeds::TranslateWithSse2});
    if (processor::HasAvx2()) ways.push_back({"with AVX2", line_feeds::TranslateWithAvx2});
#endif
    const size_t kLength = 140;  // more than four steps of 32 bytes
    const size_t kAmpleRoom = 2 * kLength + line_feeds::kRoomLeft;
    for (const auto& way : ways) {
        for (size_t at = 0; at < kLength; ++at) {
            std::string bytes(kLength, 'x');
            bytes[at] = '\n';
            for (size_t count = 0; count <= kLength; ++count) {
                SCOPED_TRACE(std::string(way.first) + ", line feed at " + std::to_string(at) +
                             " of " + std::to_string(count) + " bytes");
                ExpectTranslated(way.second, bytes, count, kAmpleRoom);
                if (HasFatalFailure()) return;
            }
            for (size_t room = 0; room <= kAmpleRoom; ++room) {
                SCOPED_TRACE(std::string(way.first) + ", line feed at " + std::to_string(at) +
                             ", room " + std::to_string(room));
                ExpectTranslated(way.second, bytes, kLength, room);
                if (HasFatalFailure()) return;
            }
        }
        for (size_t first = 0; first < 70; ++first) {
            for (size_t second = first + 1; second < 70; ++second) {
                std::string bytes(kLength, 'x');
                bytes[first] = bytes[second] = '\n';
                SCOPED_TRACE(std::string(way.first) + ", line feeds at " + std::to_string(first) +
                             " and " + std::to_string(second));
                ExpectTranslated(way.second, bytes, kLength, kAmpleRoom);
                if (HasFatalFailure()) return;
            }
        }
        for (size_t run : {2, 3, 4, 15, 16, 17, 31, 32, 33, 63, 64, 65, 70}) {
            for (size_t at : {0, 1, 15, 16, 31, 33, 63}) {
                std::string bytes(kLength, 'x');
                std::fill_n(bytes.begin() + at, run, '\n');
                for (size_t room = 0; room <= kAmpleRoom; ++room) {
                    SCOPED_TRACE(std::string(way.first) + ", " + std::to_string(run) +
                                 " line feeds from " + std::to_string(at) + ", room " +
                                 std::to_string(room));
                    ExpectTranslated(way.second, bytes, kLength, room);
                    if (HasFatalFailure()) return;
                }
            }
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

// A text file opened only for writing hands its bytes on a whole chunk
// (CRT_TEXT_CHUNK) at a time. When one cannot be written the write ends there,
// and counts the caller's bytes of the chunks handed on: a line feed only with
// both bytes of its CR LF, however they fall at the chunk's edge.
TEST(CrtFile, GatheredTextWriteCutShortCountsTheBytesHandedOn) {
    struct Case {
        size_t lead;       // bytes before the line feeds
        size_t lineFeeds;  // then as many line feeds, then one byte
        size_t want;
    };
    const size_t k = CRT_TEXT_CHUNK;
    const Case cases[] = {
        {k, 0, k},              // the chunk whole
        {k - 1, 1, k - 1},      // its CR ends the chunk: the line feed does not count
        {k - 2, 1, k - 1},      // its CR LF ends the chunk
        {k - 3, 3, k - 2},      // the second line feed's CR ends the chunk
        {k - 36, 100, k - 18},  // a run of line feeds across the edge
        {k - 96, 100, k - 48},  // a run ending in the last steps of the chunk
        {0, k, k / 2},          // line feeds only
        {k + k / 2, 0, k},      // more than a chunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lead) + " bytes, " + std::to_string(c.lineFeeds) +
                     " line feeds");
        std::string bytes = std::string(c.lead, 'a') + std::string(c.lineFeeds, '\n') + "b";
        CRT_FILE* f = crt_fopen("/dev/full", "wt");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(c.want, crt_fwrite(bytes.data(), 1, bytes.size(), f));
        EXPECT_NE(0, crt_ferror(f));
        crt_fclose(f);
    }
}

// A text write to standard output on a pipe whose reader takes no more waits
// for it, as any write does, but not once the thread's wait stop is set, even
// set before the write began: it then fails with EINTR, and the file says so.
TEST(CrtFile, WaitStopEndsAWriteThatWaitsForAReader) {
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
    // Filled to the brim without waiting, then left to wait on.
    ASSERT_EQ(0, fcntl(ends[1], F_SETFL, O_NONBLOCK));
    const std::string fill(4096, 'x');
    while (write(ends[1], fill.data(), fill.size()) > 0) {
    }
    ASSERT_EQ(0, fcntl(ends[1], F_SETFL, 0));
    ASSERT_EQ(0, fcntl(ends[0], F_SETFL, O_NONBLOCK));
    // The file of standard output, made while standard output is the pipe.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(STDOUT_FILENO, dup2(ends[1], STDOUT_FILENO));
    CRT_FILE* f = crt_fopen_standard(1, "wt");
    ASSERT_EQ(STDOUT_FILENO, dup2(saved, STDOUT_FILENO));
    close(saved);
    close(ends[1]);
    ASSERT_NE(nullptr, f);
    std::atomic<bool> stop{true};
    const std::atomic<bool>* had = crt_set_wait_stop(&stop);
    // Should the write wait all the same, the pipe is emptied after a while, so
    // that the test ends.
    std::atomic<bool> ended{false}, emptied{false};
    std::thread reader([&] {
        for (int i = 0; i < 300 && !ended.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        char sink[65536];
        while (!ended.load()) {
            if (read(ends[0], sink, sizeof sink) > 0) emptied = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::string bytes(CRT_TEXT_CHUNK + 1, 'a');
    errno = 0;
    const size_t written = crt_fwrite(bytes.data(), 1, bytes.size(), f);
    const int error = errno;
    EXPECT_NE(0, crt_ferror(f));
    crt_fclose(f);
    ended = true;
    reader.join();
    crt_set_wait_stop(had);
    close(ends[0]);
    EXPECT_FALSE(emptied.load()) << "the write waited for the reader";
    EXPECT_LT(written, bytes.size());
    EXPECT_EQ(EINTR, error);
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
    // So with a byte at a time, and a line read: the CR is delivered, the end
    // not yet met.
    f = crt_fopen(path.c_str(), "rt");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ('a', crt_fgetc(f));
    EXPECT_EQ('\r', crt_fgetc(f));
    EXPECT_EQ(0, crt_feof(f));
    crt_fclose(f);
    f = crt_fopen(path.c_str(), "rt");
    ASSERT_NE(nullptr, f);
    char line[8];
    ASSERT_NE(nullptr, crt_fgets(line, 3, f));
    EXPECT_STREQ("a\r", line);
    EXPECT_EQ(0, crt_feof(f));
    crt_fclose(f);
}

// Room for the NUL alone gives an empty string, in either mode, and reads nothing.
TEST(CrtFile, LineReadWithRoomForNothing) {
    TempDir dir;
    std::string path = dir.File("l.txt");
    ASSERT_TRUE(WriteBytes(path, "ab\r\n"));
    for (const char* mode : {"rt", "rb"}) {
        SCOPED_TRACE(mode);
        CRT_FILE* f = crt_fopen(path.c_str(), mode);
        ASSERT_NE(nullptr, f);
        char buf[4] = "xyz";
        EXPECT_EQ(buf, crt_fgets(buf, 1, f));
        EXPECT_STREQ("", buf);
        EXPECT_EQ(nullptr, crt_fgets(buf, 0, f));
        EXPECT_EQ('a', crt_fgetc(f));
        crt_fclose(f);
    }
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

// The end indicator, once set, holds: a file that grows after its end was read
// gives nothing more until a seek, in either mode and for reads of any size.
TEST(CrtFile, TheEndOnceMetHoldsUntilASeek) {
    TempDir dir;
    std::string path = dir.File("grows.txt");
    for (const char* mode : {"rb", "rt"}) {
        for (size_t count : {size_t{4}, size_t{1} << 20}) {
            SCOPED_TRACE(std::string(mode) + " read " + std::to_string(count));
            ASSERT_TRUE(WriteBytes(path, "ab"));
            CRT_FILE* f = crt_fopen(path.c_str(), mode);
            ASSERT_NE(nullptr, f);
            std::vector<char> buf(count);
            EXPECT_EQ(2u, crt_fread(buf.data(), 1, count, f));
            EXPECT_NE(0, crt_feof(f));
            CRT_FILE* more = crt_fopen(path.c_str(), "ab");
            ASSERT_NE(nullptr, more);
            EXPECT_EQ(2u, crt_fwrite("cd", 1, 2, more));
            crt_fclose(more);
            EXPECT_EQ(0u, crt_fread(buf.data(), 1, count, f));
            EXPECT_EQ(0, crt_fseek(f, 2, CRT_SEEK_SET));
            ASSERT_EQ(2u, crt_fread(buf.data(), 1, count, f));
            EXPECT_EQ("cd", std::string(buf.data(), 2));
            crt_fclose(f);
        }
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

// A FIFO opens at once, and its reads then wait for what is written into it, as
// a pipe's do.
TEST(CrtFile, FifoOpensAtOnceAndItsReadsWait) {
    TempDir dir;
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    alarm(10);  // an open that waited for a writer would end the test, not hang it
    CRT_FILE* f = crt_fopen(fifo.c_str(), "rb");
    alarm(0);
    ASSERT_NE(nullptr, f);
    int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::thread later([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(3, write(writer, "abc", 3));
        close(writer);
    });
    char buf[4] = {};
    EXPECT_EQ(3u, crt_fread(buf, 1, 3, f));
    EXPECT_STREQ("abc", buf);
    later.join();
    crt_fclose(f);
}

// The lease a test holds on a file, given up when the system asks for it.
std::atomic<int> leased{-1};
extern "C" void GiveUpTheLease(int) {
    int fd = leased.load();
    if (fd >= 0) fcntl(fd, F_SETLEASE, F_UNLCK);
}

// A file under a lease (as a file server holds one on a file it shares) opens
// once its holder gives the lease up when asked, both ways.
TEST(CrtFile, FileUnderALeaseOpensOnceTheHolderGivesItUp) {
    TempDir dir;
    std::string path = dir.File("shared.c");
    ASSERT_TRUE(WriteBytes(path, "int shared;\n"));
    struct sigaction ask = {}, before = {};
    ask.sa_handler = GiveUpTheLease;
    ASSERT_EQ(0, sigaction(SIGIO, &ask, &before));
    for (bool regularOnly : {false, true}) {
        SCOPED_TRACE(regularOnly ? "crt_fopen_regular" : "crt_fopen");
        int holder = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        leased.store(holder);
        if (fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
            int error = errno;
            leased.store(-1);
            close(holder);
            sigaction(SIGIO, &before, nullptr);
            GTEST_SKIP() << "no lease on a file here: " << std::strerror(error);
        }
        alarm(20);  // an open that waited for the system to take the lease would end the test
        CRT_FILE* f =
            regularOnly ? crt_fopen_regular(path.c_str(), "rb") : crt_fopen(path.c_str(), "rb");
        alarm(0);
        EXPECT_NE(nullptr, f) << std::strerror(errno);
        char buf[16] = {};
        if (f) {
            EXPECT_EQ(12u, crt_fread(buf, 1, sizeof buf, f));
            crt_fclose(f);
        }
        leased.store(-1);
        close(holder);
    }
    sigaction(SIGIO, &before, nullptr);
}

// crt_fopen_regular opens what crt_fopen opens but for anything that is not a
// regular file: a FIFO is refused, and no open waits for its other end.
TEST(CrtFile, RegularOpensOnlyRegularFiles) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("file"), "ab"));
    ASSERT_EQ(0, mkfifo(dir.File("fifo").c_str(), 0600));
    const struct {
        std::string path;
        int error;  // 0 when it opens
    } cases[] = {
        {dir.File("file"), 0},
        {dir.File("fifo"), CRT_ENOTREG},
        {dir.path(), EISDIR},
        {dir.File("missing"), ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        CRT_FILE* f = crt_fopen_regular(c.path.c_str(), "rb");
        EXPECT_EQ(c.error, f ? 0 : errno);
        if (!f) continue;
        char buf[4];
        EXPECT_EQ(2u, crt_fread(buf, 1, sizeof buf, f));
        EXPECT_EQ(0, crt_ferror(f));
        crt_fclose(f);
    }
    CRT_FILE* fifo = crt_fopen(dir.File("fifo").c_str(), "rb");
    EXPECT_NE(nullptr, fifo) << "crt_fopen takes it";
    if (fifo) crt_fclose(fifo);
}

// crt_fopen_beside names a file in a folder: what is not one is refused with
// the reason for its first part that is wrong, and nothing is created.
TEST(CrtFile, BesideRefusesWhatNamesNoFileInAFolder) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("file"), "older"));
    ASSERT_EQ(0, mkfifo(dir.File("fifo").c_str(), 0600));
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.File("missing/page"), ENOENT},
        {dir.File("missing/"), ENOENT},
        {dir.File("file/page"), ENOTDIR},
        {dir.File("file/"), ENOTDIR},
        {dir.path() + "/", EISDIR},
        {dir.path(), EISDIR},
        {dir.File("fifo"), CRT_ENOTREG},
        // One too long for a folder entry, refused before anything is written.
        {dir.File(std::string(NAME_MAX + 1, 'n')), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        CRT_FILE* f = crt_fopen_beside(c.path.c_str(), "wb", 0644);
        EXPECT_EQ(nullptr, f);
        EXPECT_EQ(c.error, errno);
        if (f) crt_fclose(f);
    }
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
    EXPECT_EQ("older", ReadBytes(dir.File("file")));
}

// A write that failed before the close keeps the name as it was, however the
// close itself goes: a short file is never put in place, and the close gives
// that write's reason, whatever errno held since. A limit on the size of files
// the process writes makes the write fail part way.
TEST(CrtFile, EarlierWriteFailureKeepsTheNameAsItWas) {
    TempDir dir;
    std::string path = dir.File("page");
    ASSERT_TRUE(WriteBytes(path, "older"));
    // A write that falls short, in either mode; a flush that fails after writes
    // that were only buffered.
    const struct {
        const char* mode;
        bool flushed;
    } ways[] = {{"wb", false}, {"wt", false}, {"wb", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.mode) + (way.flushed ? ", flushed" : ""));
        pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlim_t most = way.flushed ? 16 : 1 << 16;
            struct rlimit limit = {most, most};
            setrlimit(RLIMIT_FSIZE, &limit);
            CRT_FILE* f = crt_fopen_beside(path.c_str(), way.mode, 0644);
            std::string bytes(way.flushed ? 100 : 1 << 20, '\n');
            size_t wrote = f ? crt_fwrite(bytes.data(), 1, bytes.size(), f) : 0;
            bool failed = way.flushed ? wrote == bytes.size() && crt_fflush(f) == CRT_EOF
                                      : wrote < bytes.size();
            errno = 0;
            bool refused = f && crt_fclose_into(f, true) == CRT_EOF && errno == EFBIG;
            _exit(failed && refused ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the close said it failed, and why";
        EXPECT_EQ("older", ReadBytes(path));
        EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
    }
}

// A write that cannot reach the disk is reported, at the latest when closing.
TEST(CrtFile, FullDiskIsReported) {
    CRT_FILE* f = crt_fopen("/dev/full", "wb");
    ASSERT_NE(nullptr, f);
    crt_fputs("hello", f);
    EXPECT_EQ(CRT_EOF, crt_fclose(f));
}

}  // namespace

namespace {

// The flags of the mapping of this process that holds address, from
// /proc/self/smaps ("rd wr mr ..."), each followed by a space; empty when no
// mapping holds it or the system does not tell.
std::string MappingFlags(uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            inside = from <= address && address < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8) + " ";
        }
    }
    return "";
}

bool AsksForLargePages(uintptr_t address) {
    return MappingFlags(address).find(" hg ") != std::string::npos;
}

}  // namespace

TEST(CrtMemory, WholeFileBlockAsksForLargePagesForItselfOnly) {
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
        GTEST_SKIP() << "this system has no large pages to ask for";
    const size_t size = 3 * kCrtLargePage + 12345;
    auto* block = static_cast<unsigned char*>(crt_block_alloc(size));
    ASSERT_NE(nullptr, block);
    auto from = reinterpret_cast<uintptr_t>(block);
    if (MappingFlags(from).empty()) GTEST_SKIP() << "the system does not tell a mapping's flags";
    // Every byte is the caller's.
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i);
    for (size_t i = 0; i < size; i += 4093)
        ASSERT_EQ(static_cast<unsigned char>(i), block[i]) << "at " << i;
    // Its whole large pages, first and last, and no byte outside it: the advice
    // must not reach memory of other blocks.
    EXPECT_TRUE(AsksForLargePages(from)) << MappingFlags(from);
    EXPECT_TRUE(AsksForLargePages(from + 3 * kCrtLargePage - 1));
    EXPECT_FALSE(AsksForLargePages(from - 1));
    EXPECT_FALSE(AsksForLargePages(from + size));
    // And the advice ends with the block, rather than stay on memory that later
    // blocks of any size may be made of.
    crt_block_free(block);
    EXPECT_FALSE(AsksForLargePages(from));
}
