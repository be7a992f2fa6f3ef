// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineBuffer.h"
#include "MemC.h"
#include "PageCheck.h"

namespace {

// The lines a CLineBuffer of the given first capacity reads from a memory stream
// holding these bytes.
std::vector<std::string> LinesRead(const std::string& bytes, size_t firstCapacity) {
    CMemoryStream input;
    input.Open(nullptr, OPEN_WRITE, nullptr);
    if (!bytes.empty()) {
        input.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        input.Seek(0, 0);
    }
    CLineBuffer buffer(firstCapacity);
    std::vector<std::string> lines;
    while (buffer.ReadLine(&input)) {
        EXPECT_EQ('\0', buffer.Line()[buffer.Length()]);
        lines.emplace_back(buffer.Line(), buffer.Length());
    }
    EXPECT_FALSE(buffer.OutOfMemory());
    return lines;
}

std::string Visible(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\0' ? "\\0" : std::string(1, c);
    }
    return out;
}

// Every text of up to eight bytes made of "a", CR, LF and NUL, read through
// buffers that start at 2, 3 and 5 bytes: the lines come whole, as the page check
// cuts them, wherever a read of the stream ends (in a CR LF, right before an LF,
// after a NUL).
TEST(LineBuffer, PiecesJoinIntoWholeLines) {
    const char kBytes[] = {'a', '\r', '\n', '\0'};
    for (size_t length = 0; length <= 8; ++length) {
        size_t count = size_t(1) << (2 * length);
        for (size_t n = 0; n < count; ++n) {
            std::string bytes;
            for (size_t i = 0; i < length; ++i) bytes += kBytes[(n >> (2 * i)) & 3];
            for (size_t capacity : {2, 3, 5}) {
                std::vector<std::string> want = SourceLines(bytes);
                std::vector<std::string> got = LinesRead(bytes, capacity);
                if (got != want) {
                    ADD_FAILURE() << "\"" << Visible(bytes) << "\" from " << capacity
                                  << " bytes: " << got.size() << " lines, not " << want.size();
                    return;
                }
            }
        }
    }
}

// Lines at and around the first capacity and far beyond it, with the buffer
// growing on the way and the lines after the longest still whole.
TEST(LineBuffer, LongLinesAroundTheFirstCapacity) {
    const size_t room = CLineBuffer::kFirstCapacity - 1;
    std::string bytes;
    for (size_t length : {room - 2, room - 1, room, room + 1, size_t(3) << 20, size_t(5)}) {
        for (const char* end : {"\n", "\r\n"}) {
            bytes += std::string(length, 'x') + end;
        }
    }
    bytes += std::string(room, 'y');
    EXPECT_TRUE(LinesRead(bytes, CLineBuffer::kFirstCapacity) == SourceLines(bytes));
}

}  // namespace
