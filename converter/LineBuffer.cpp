// SPDX-License-Identifier: MIT

#include "LineBuffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Stream.h"

namespace {

// GetLine is told the size in 32 bits.
constexpr size_t kLargestCapacity = UINT_MAX;

}  // namespace

CLineBuffer::~CLineBuffer() {
    std::free(data_);
}

bool CLineBuffer::Grow(size_t capacity) {
    if (capacity > kLargestCapacity)
        capacity = kLargestCapacity;
    if (capacity <= capacity_)
        return false;
    // A large block is moved to its new size by the system without a copy, and
    // what a short line leaves untouched costs no memory.
    void* grown = std::realloc(data_, capacity + kSourceSlack);
    if (!grown)
        return false;
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return true;
}

bool CLineBuffer::ReadLine(CStream* input) {
    length_ = 0;
    if (!input || outOfMemory_)
        return false;
    if (!data_ && !Grow(firstCapacity_)) {
        outOfMemory_ = true;
        return false;
    }
    size_t filled = 0;
    int32_t before = input->Tell();
    if (!input->GetLine(data_, static_cast<unsigned>(capacity_)))
        return false;
    for (;;) {
        int32_t after = input->Tell();
        if (!PieceIsCut(input, filled, before, after))
            break;
        filled = capacity_ - 1;
        if (!Grow(capacity_ * 2)) {
            outOfMemory_ = true;
            data_[0] = '\0';
            return false;
        }
        before = after;
        if (!input->GetLine(data_ + filled, static_cast<unsigned>(capacity_ - filled)))
            break;
    }
    length_ = std::strlen(data_);
    std::memset(data_ + length_, 0, kSourceSlack);  // the slack reads as NULs
    return true;
}

bool CLineBuffer::SetLine(const char* line) {
    size_t length = std::strlen(line);
    if (length >= kLargestCapacity) {
        length_ = 0;
        return false;
    }
    size_t capacity = capacity_ > firstCapacity_ ? capacity_ : firstCapacity_;
    while (capacity <= length) capacity *= 2;
    if (capacity > capacity_ && !Grow(capacity)) {
        length_ = 0;
        return false;
    }
    std::memcpy(data_, line, length);
    std::memset(data_ + length, 0, kSourceSlack);
    length_ = length;
    return true;
}

bool CLineBuffer::PieceIsCut(CStream* input, size_t filled, int32_t before, int32_t after) {
    const size_t room = capacity_ - 1 - filled;
    // A piece that ends its line takes the line end with it, so the stream moves
    // further or less far than the room, unless the data ends right there.
    if (before < 0 || after < before || static_cast<size_t>(after - before) != room ||
        input->IsEof()) {
        return false;
    }
    // A line one byte shorter than the room with its LF, or two bytes shorter with
    // its CR LF, moves the stream just as far: the last byte taken tells them apart.
    if (input->Seek(after - 1, 0) != 0)
        return false;
    int last = input->GetChar();
    input->Seek(after, 0);
    return last != '\n';
}
