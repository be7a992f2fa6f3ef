// SPDX-License-Identifier: MIT

#include "LineBuffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Stream.h"

namespace {

// The stream is asked for at most this much at a time, in 32 bits.
constexpr size_t kLargestCapacity = UINT_MAX;

}  // namespace

CLineBuffer::~CLineBuffer() {
    std::free(data_);
}

bool CLineBuffer::Grow(size_t capacity) {
    if (capacity > kLargestCapacity) capacity = kLargestCapacity;
    if (capacity <= capacity_) return false;
    // A large block is moved to its new size by the system without a copy.
    void* grown = std::realloc(data_, capacity + kSourceSlack);
    if (!grown) return false;
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return true;
}

bool CLineBuffer::ReadLineSlowly(CStream* input) {
    length_ = 0;
    line_ = "";
    if (!input || outOfMemory_) return false;
    for (;;) {
        if (ended_) return FindLine();
        if (!Refill(input)) {
            outOfMemory_ = true;
            return false;
        }
        if (FindLine()) return true;
    }
}

bool CLineBuffer::Refill(CStream* input) {
    if (next_ > 0) {
        std::memmove(data_, data_ + next_, filled_ - next_);
        filled_ -= next_;
        next_ = 0;
    }
    if (filled_ == capacity_ && !Grow(capacity_ == 0 ? firstCapacity_ : capacity_ * 2))
        return false;
    unsigned want = static_cast<unsigned>(capacity_ - filled_);
    unsigned got = input->Read(data_ + filled_, want);
    filled_ += got;
    ended_ = got == 0;
    // What the scans read past the bytes held must not be left over from before.
    std::memset(data_ + filled_, 0, kSourceSlack);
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
    line_ = data_;
    length_ = length;
    next_ = filled_ = 0;
    return true;
}
