// SPDX-License-Identifier: MIT
// Whole lines from a stream whose GetLine hands a long line over in pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PieceClass.h"

class CStream;

// One buffer that grows to the longest line read, kept kSourceSlack bytes
// larger than GetLine is told, for the tokenizer. The stream's GetLine must work
// as the memory stream's does: a line without its CR LF or LF, and a line too
// long for the buffer in pieces that fill it, its terminator going with the last.
class CLineBuffer {
public:
    // Most lines are far shorter, and come in one piece.
    static constexpr size_t kFirstCapacity = 64 * 1024;

    // The buffer starts at firstCapacity bytes (at least 2) and doubles as needed.
    explicit CLineBuffer(size_t firstCapacity = kFirstCapacity)
        : firstCapacity_(firstCapacity < 2 ? 2 : firstCapacity) {}
    ~CLineBuffer();
    CLineBuffer(const CLineBuffer&) = delete;
    CLineBuffer& operator=(const CLineBuffer&) = delete;

    // Reads the next line of input whole, joining its pieces. False at the end of
    // the input, and when the buffer cannot grow to hold the line (OutOfMemory then
    // answers true, and the line is lost).
    bool ReadLine(CStream* input);
    // Makes line (NUL-terminated) the line held, as if read. False when the
    // buffer cannot grow to hold it.
    bool SetLine(const char* line);
    // The line read last, NUL-terminated and cut at its first NUL, with
    // kSourceSlack readable bytes after its end.
    const char* Line() const { return data_; }
    // Its length up to that NUL.
    size_t Length() const { return length_; }
    bool OutOfMemory() const { return outOfMemory_; }

private:
    bool Grow(size_t capacity);
    // True when the piece GetLine just delivered, which took all of the buffer
    // from filled on and moved the stream from before to after, is not the end
    // of its line.
    bool PieceIsCut(CStream* input, size_t filled, int32_t before, int32_t after);

    size_t firstCapacity_;
    char* data_ = nullptr;
    size_t capacity_ = 0;
    size_t length_ = 0;
    bool outOfMemory_ = false;
};
