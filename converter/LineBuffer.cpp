// SPDX-License-Identifier: MIT

#include "LineBuffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "MemC.h"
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
    if (!started_) {
        started_ = true;
        LookInPlace(input);
        if (FindLine()) return true;
    }
    for (;;) {
        if (ended_) return FindLine();
        if (!Refill(input)) {
            outOfMemory_ = true;
            return false;
        }
        if (FindLine()) return true;
    }
}

void CLineBuffer::LookInPlace(CStream* input) {
    CMemoryStream* memory = PlainMemoryStream(input);
    if (!memory) return;
    const char* block = reinterpret_cast<const char*>(memory->Block());
    unsigned size = memory->GetSize();
    int32_t at = block ? memory->Tell() : -1;
    // The lines are cut where kSourceSlack bytes follow them in the block.
    if (at < 0 || size - static_cast<unsigned>(at) <= kSourceSlack) return;
    unsigned rest = size - static_cast<unsigned>(kSourceSlack);
    if (memory->Seek(static_cast<int32_t>(rest), 0) != 0) return;
    bytes_ = block;
    next_ = static_cast<size_t>(at);
    filled_ = rest;
}

bool CLineBuffer::Refill(CStream* input) {
    const size_t left = filled_ - next_;
    if (bytes_ != data_) {  // the end of a block: what is left of it goes into the buffer
        size_t capacity = capacity_ == 0 ? firstCapacity_ : capacity_;
        while (capacity <= left) capacity *= 2;
        if (capacity > capacity_ && !Grow(capacity)) return false;
        if (left > 0) std::memcpy(data_, bytes_ + next_, left);
    } else if (next_ > 0) {
        std::memmove(data_, data_ + next_, left);
    }
    filled_ = left;
    next_ = 0;
    if (filled_ == capacity_ && !Grow(capacity_ == 0 ? firstCapacity_ : capacity_ * 2))
        return false;
    bytes_ = data_;  // which Grow may have moved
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
    bytes_ = data_;
    line_ = data_;
    length_ = taken_ = length;
    next_ = filled_ = 0;
    return true;
}
