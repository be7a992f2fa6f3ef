// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LineBuffer.h"
#include "MemC.h"
#include "PageCheck.h"

namespace {

// A memory stream's lines are cut from its block where they lie; a class made
// from it is read a piece at a time, as any other stream is.
class ReadPieceByPiece : public CMemoryStream {};

enum class Way { kInPlace, kPieceByPiece };

// The lines a CLineBuffer of the given first capacity reads from a memory stream
// holding these bytes, looked at in place or read a piece at a time.
std::vector<std::string> LinesRead(const std::string& bytes, size_t firstCapacity,
                                   Way way = Way::kInPlace) {
    CMemoryStream inPlace;
    ReadPieceByPiece pieceByPiece;
    CMemoryStream& input = way == Way::kInPlace ? inPlace : pieceByPiece;
    input.Open(nullptr, OPEN_WRITE, nullptr);
    if (!bytes.empty()) {
        input.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        input.Seek(0, 0);
    }
    CLineBuffer buffer(firstCapacity);
    std::vector<std::string> lines;
    while (buffer.ReadLine(&input)) {
        const char* line = buffer.Line();
        const char after = line[buffer.Length()];
        EXPECT_TRUE(after == '\0' || after == '\n' || after == '\r') << int(after);
        // The sanitizer build tells a read past the bytes that may be read.
        volatile char last = line[buffer.Length() + kSourceSlack - 1];
        (void)last;
        lines.emplace_back(line, buffer.Length());
    }
    EXPECT_FALSE(buffer.OutOfMemory());
    if (!bytes.empty()) {
        EXPECT_TRUE(input.IsEof()) << "the input was read to its end";
    }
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

// Texts of up to some thousand bytes, many of them LF, CR, NUL and spaces, read
// in place and a piece at a time through buffers of several sizes; and a CR LF at
// every place around where a block stops being looked at in place, kSourceSlack
// bytes before its end: the lines come whole either way.
TEST(LineBuffer, InPlaceAndPieceByPieceGiveTheSameLines) {
    std::vector<std::string> texts;
    std::mt19937 random(8);
    const char kBytes[] = {'a', 'a', 'a', ' ', '\r', '\n', '\n', '\0'};
    for (int i = 0; i < 300; ++i) {
        std::string text(random() % 3000, 'a');
        for (char& c : text) c = kBytes[random() % sizeof kBytes];
        texts.push_back(text);
    }
    for (size_t before = 0; before < 3 * kSourceSlack; ++before) {
        for (size_t after : {kSourceSlack - 2, kSourceSlack - 1, kSourceSlack, kSourceSlack + 1}) {
            texts.push_back(std::string(before, 'a') + "\r\n" + std::string(after, 'b'));
        }
    }
    for (const std::string& text : texts) {
        const std::vector<std::string> want = SourceLines(text);
        for (size_t capacity : {2, 7, 64, 4096}) {
            for (Way way : {Way::kInPlace, Way::kPieceByPiece}) {
                if (LinesRead(text, capacity, way) != want) {
                    ADD_FAILURE() << "\"" << Visible(text) << "\" from " << capacity << " bytes "
                                  << (way == Way::kInPlace ? "in place" : "piece by piece");
                    return;
                }
            }
        }
    }
}

}  // namespace
