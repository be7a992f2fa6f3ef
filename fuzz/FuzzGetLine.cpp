// SPDX-License-Identifier: MIT
// The memory stream's line reading over any bytes and buffer sizes: the lines,
// joined with their terminators, give back the data, no line is longer than the
// buffer allows, and a line is cut only when it does not fit. Then the line
// buffer over the same data, in place and reading it that many bytes at a time
// at first: every line comes whole, as the page check cuts the data into lines.
//
// Input: two bytes choosing the buffer size (2 to 2048), then the data.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LineBuffer.h"
#include "MemC.h"
#include "PageCheck.h"

namespace {

// Read through Read, as any stream other than the memory stream itself is.
class ReadPieceByPiece : public CMemoryStream {};

void Fail(const char* what) {
    std::fprintf(stderr, "FuzzGetLine: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 2) return 0;
    unsigned n = 2 + (static_cast<unsigned>(input[0]) << 8 | input[1]) % 2047;
    const uint8_t* data = input + 2;
    unsigned length = static_cast<unsigned>(size - 2);

    CMemoryStream stream;
    stream.Open(nullptr, OPEN_WRITE, nullptr);
    if (length > 0) {
        if (stream.Write(data, length) != length || stream.Seek(0, 0) != 0)
            Fail("cannot fill the stream");
    }
    std::vector<char> buffer(n + 16, '\x55');
    unsigned offset = 0;
    while (stream.GetLine(buffer.data(), n)) {
        int32_t after = stream.Tell();
        if (after < 0 || static_cast<unsigned>(after) <= offset)
            Fail("a line that consumed nothing");
        unsigned consumed = static_cast<unsigned>(after) - offset;
        const uint8_t* piece = data + offset;
        unsigned content = consumed;
        if (content > 0 && piece[content - 1] == '\n') {
            --content;
            if (content > 0 && piece[content - 1] == '\r') --content;
        } else if (static_cast<unsigned>(after) < length) {
            // A cut line is one longer than the buffer allows: its end cannot
            // come right after the cut.
            if (content != n - 1) Fail("a line cut before the buffer was full");
            const uint8_t* rest = data + after;
            unsigned left = length - static_cast<unsigned>(after);
            if (rest[0] == '\n' || (left >= 2 && rest[0] == '\r' && rest[1] == '\n')) {
                Fail("a line that fitted the buffer was cut before its end");
            }
        }
        if (content > n - 1) Fail("a line longer than the buffer allows");
        if (std::memcmp(buffer.data(), piece, content) != 0 || buffer[content] != '\0') {
            Fail("the line delivered is not the bytes consumed");
        }
        if (std::memchr(piece, '\n', content)) Fail("a line feed inside a line");
        for (unsigned i = n; i < buffer.size(); ++i) {
            if (buffer[i] != '\x55') Fail("a write past the buffer");
        }
        offset = static_cast<unsigned>(after);
    }
    if (offset != length) Fail("the lines do not cover the data");
    if (!stream.IsEof()) Fail("the end was not flagged");

    // The line buffer looks at a memory stream's block in place, and reads a
    // class made from it a piece at a time.
    std::vector<std::string> want =
        SourceLines(std::string(reinterpret_cast<const char*>(data), length));
    CMemoryStream inPlace;
    ReadPieceByPiece pieceByPiece;
    for (CMemoryStream* again : {&inPlace, static_cast<CMemoryStream*>(&pieceByPiece)}) {
        again->Open(nullptr, OPEN_WRITE, nullptr);
        if (length > 0 && (again->Write(data, length) != length || again->Seek(0, 0) != 0))
            Fail("cannot fill the stream");
        CLineBuffer lines(n);
        size_t count = 0;
        while (lines.ReadLine(again)) {
            if (count == want.size() || std::string(lines.Line(), lines.Length()) != want[count]) {
                Fail("the line buffer gave a line other than the data's");
            }
            ++count;
        }
        if (count != want.size() || lines.OutOfMemory())
            Fail("the line buffer gave fewer lines than the data has");
    }
    return 0;
}
