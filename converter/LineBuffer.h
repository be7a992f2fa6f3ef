// SPDX-License-Identifier: MIT
// Whole lines of a stream, read in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBlock.h"
#include "PieceClass.h"

class CStream;

// One buffer that the input is read into a piece at a time, and that grows to
// hold the longest line, with kSourceSlack readable bytes after what it holds,
// for the tokenizer. The lines are cut as the memory stream's GetLine cuts them
// and the converter has always joined its pieces: at each LF, a CR right before
// it dropped (a lone CR is an ordinary byte), the bytes after the last LF a line
// of their own when there are any; and each line ends at its first NUL.
//
// Reading a piece at a time, rather than a line, costs one call of the stream
// for many lines. A memory stream is not read at all but for its last
// kSourceSlack bytes: its lines are cut from its block where they lie, and the
// stream is put at the start of those last bytes at once.
class CLineBuffer {
public:
    // Most lines are far shorter, and come in one piece.
    static constexpr size_t kFirstCapacity = 64 * 1024;

    // The buffer starts at firstCapacity bytes (at least 2) and doubles as a line
    // needs; each read from the stream fills what room there is.
    explicit CLineBuffer(size_t firstCapacity = kFirstCapacity)
        : firstCapacity_(firstCapacity < 2 ? 2 : firstCapacity) {}
    ~CLineBuffer();
    CLineBuffer(const CLineBuffer&) = delete;
    CLineBuffer& operator=(const CLineBuffer&) = delete;

    // Reads the next line of input whole. False at the end of the input, and when
    // the buffer cannot grow to hold the line (OutOfMemory then answers true, and
    // the line is lost).
    bool ReadLine(CStream* input) {
        if (FindLine()) return true;
        return ReadLineSlowly(input);
    }
    // Makes line (NUL-terminated) the line held, as if read, forgetting what was
    // read of the input ahead of the lines. False when the buffer cannot grow to
    // hold it.
    bool SetLine(const char* line);
    // The line read last, cut at its first NUL, with kSourceSlack readable bytes
    // after its end (which mean nothing but the first): the byte right after the
    // line is a NUL, or the LF or the CR of the CR LF that ended it.
    const char* Line() const { return line_; }
    // Its length up to that byte.
    size_t Length() const { return length_; }
    // Bytes of input the line read last took: its own, those its NUL cut off,
    // and its line end.
    size_t Taken() const { return taken_; }
    // Bytes read from the input ahead of the lines handed out.
    size_t Unread() const { return filled_ - next_; }
    bool OutOfMemory() const { return outOfMemory_; }

private:
    // Hands out the next line when its end is among the bytes read, or, once the
    // input has ended, the bytes left. False when the line needs more input.
    bool FindLine();
    // Reads until a line is found or the input ends.
    bool ReadLineSlowly(CStream* input);
    // Takes the lines of a memory stream from its block, all but its last
    // kSourceSlack bytes, which are read as from any stream. Any other stream
    // is left to Refill.
    void LookInPlace(CStream* input);
    // Moves the bytes not yet handed out to the front of the buffer and reads more
    // after them, growing the buffer when they fill it. False when it cannot grow.
    bool Refill(CStream* input);
    bool Grow(size_t capacity);
    // Hands out the length bytes at next_ as a line, followed by a line end of
    // terminator bytes.
    void TakeLine(size_t length, size_t terminator);

    size_t firstCapacity_;
    char* data_ = nullptr;
    size_t capacity_ = 0;
    // Where the lines are cut from: data_, or a memory stream's block.
    const char* bytes_ = nullptr;
    // bytes_[next_, filled_) is read and not yet handed out.
    size_t next_ = 0;
    size_t filled_ = 0;
    bool started_ = false;
    bool ended_ = false;
    const char* line_ = "";
    size_t length_ = 0;
    size_t taken_ = 0;
    bool outOfMemory_ = false;
};

inline bool CLineBuffer::FindLine() {
    using namespace byte_block;
    // Sixteen bytes at a time up to the first LF or NUL: reads up to fifteen past
    // filled_, into the slack (or the block's last bytes).
    static_assert(kSize <= kSourceSlack, "a step past what was read stays within the slack");
    const char* const from = bytes_ + next_;
    const size_t left = filled_ - next_;
    for (size_t at = 0; at < left; at += kSize) {
        Bytes v = Load(from + at);
        unsigned found = BitsOf((v == '\n') | (v == 0));
        if (found == 0) continue;
        size_t end = at + static_cast<size_t>(__builtin_ctz(found));
        if (end >= left) break;
        if (from[end] == '\n') {  // the usual end, with its CR if there is one
            size_t length = end > 0 && from[end - 1] == '\r' ? end - 1 : end;
            TakeLine(length, end + 1 - length);
            return true;
        }
        // A NUL: the line is shown up to it, and ends at the next LF.
        for (size_t lf = end + 1; lf < left; ++lf) {
            if (from[lf] == '\n') {
                TakeLine(end, lf + 1 - end);
                return true;
            }
        }
        break;
    }
    if (!ended_ || left == 0) return false;
    // The bytes after the last LF, up to the first NUL among them.
    size_t length = 0;
    while (length < left && from[length] != '\0') ++length;
    TakeLine(length, left - length);
    return true;
}

inline void CLineBuffer::TakeLine(size_t length, size_t terminator) {
    // In a block the byte after the line stays: it ends the line already.
    if (bytes_ == data_) data_[next_ + length] = '\0';
    line_ = bytes_ + next_;
    length_ = length;
    taken_ = length + terminator;
    next_ += taken_;
}
