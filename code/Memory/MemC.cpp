// SPDX-License-Identifier: MIT

#include "MemC.h"

#include <cstdint>
#include <cstring>

#include "CrtMemory.h"
#include "FileStream.h"

namespace {

// The tag and line this module hands an allocator with each block it asks for:
// fixed values that allocators have always been given, not where the call stands.
const char kModuleTag[] = "code\\Memory/MemC";
const int kModuleLine = 32;

// Smallest capacity Reserve asks for; larger ones are this doubled until the request fits.
const unsigned kFirstBlock = 1024;

}  // namespace

void* MemAllocBlock(unsigned n, CStreamAllocator* allocator) {
    if (allocator) {
        return allocator->Alloc(n, 1, kModuleTag, kModuleLine, "", 0);
    }
    return crt_block_alloc(n);
}

void MemFreeBlock(void* block, CStreamAllocator* allocator) {
    if (allocator) {
        allocator->Free(block);
    } else {
        crt_block_free(block);
    }
}

CStream::~CStream() = default;

CMemoryStream::CMemoryStream()
    : allocator_(nullptr),
      start_(nullptr),
      capacity_(0),
      size_(0),
      position_(nullptr),
      closed_(true),
      atEnd_(false),
      failed_(false),
      mode_(0),
      loadError_(0) {}

CMemoryStream::~CMemoryStream() {
    // Inside a destructor a virtual call runs this class's own version, so a FreeBuffer overridden
    // in a derived class is not reached from here.
    FreeBuffer();
}

void CMemoryStream::Reset() {
    // A block still held here would be lost once its pointer is cleared.
    FreeBuffer();
    closed_ = true;
    allocator_ = nullptr;
    start_ = position_ = nullptr;
    capacity_ = size_ = 0;
    atEnd_ = failed_ = false;
    mode_ = 0;
    name_.clear();
    loadError_ = 0;
}

void CMemoryStream::FreeBuffer() {
    if (start_) {
        MemFreeBlock(start_, allocator_);
    }
    start_ = position_ = nullptr;
    capacity_ = size_ = 0;
}

bool CMemoryStream::Reserve(unsigned count) {
    if (count <= capacity_) {
        return true;
    }
    // Counted in 64 bits because a request above 2^31 doubles to 2^32, which would wrap to 0 in 32
    // bits and keep the loop from ending. A count of 3000 goes 1024, 2048, 4096.
    uint64_t capacity = kFirstBlock;
    while (capacity < count) {
        capacity *= 2;
    }
    if (capacity > UINT32_MAX) {
        capacity = UINT32_MAX;  // the doubling would leave 32 bits; count itself still fits
    }
    auto* block =
        static_cast<unsigned char*>(MemAllocBlock(static_cast<unsigned>(capacity), allocator_));
    if (!block) {
        return false;
    }
    // Offset and size are taken now because FreeBuffer clears them along with the old block. The
    // position is kept as a distance, since the old pointer means nothing in the new block.
    unsigned offset = start_ ? Offset() : 0;
    unsigned size = size_;
    if (start_) {
        std::memcpy(block, start_, size);
    }
    FreeBuffer();
    start_ = block;
    position_ = start_ + offset;
    capacity_ = static_cast<unsigned>(capacity);
    size_ = size;
    return true;
}

bool CMemoryStream::Usable() {
    // A stream just opened for writing has no block until something makes room in it, so reading,
    // seeking or telling before the first Write fails here too.
    if (!start_ || closed_) {
        failed_ = true;
        return false;
    }
    return true;
}

bool CMemoryStream::Open(const char* name, unsigned mode, CStreamAllocator* allocator) {
    // Close has to come before Reset: saving needs the mode, the name and the block, and Reset
    // drops all three.
    if (start_) {
        Close();
    }
    Reset();
    bool loadFailed = false;
    if (name && (mode & (OPEN_READ | OPEN_APPEND))) {
        loadFailed = LoadFile(name, nullptr, allocator) == nullptr;
    }
    // These fields are set only after the load, because LoadFile resets the stream on success and
    // would wipe the name and mode and leave it closed.
    allocator_ = allocator;
    closed_ = false;
    mode_ = mode;
    name_ = name ? name : "";
    if ((mode & OPEN_APPEND) && start_) {
        position_ = start_ + size_;  // appending: writes must not overwrite the loaded data
    }
    return !loadFailed;
}

bool CMemoryStream::Close() {
    if (closed_) {
        failed_ = true;
        return true;
    }
    bool saved = true;
    if (mode_ & OPEN_SAVE_ON_CLOSE) {
        // The capacity may exceed the data; SaveFile cuts the count back to size_, so the unused
        // tail of the block is not written.
        saved = SaveFile(name_.c_str(), start_, capacity_);
    }
    closed_ = true;
    return saved;
}

unsigned CMemoryStream::Read(void* dst, unsigned count) {
    if (!Usable()) {
        return 0;
    }
    // Cannot wrap below zero: Seek refuses places past the data, and Write raises size_ whenever
    // the position passes it.
    unsigned left = size_ - Offset();
    // Only asking for more than is left sets at end. With 4 bytes left, a read of 4 returns 4 and
    // leaves the flag alone, while a read of 8 also returns 4 but sets it.
    if (count > left) {
        atEnd_ = true;
        count = left;
    }
    if (count > 0) {
        std::memcpy(dst, position_, count);
        position_ += count;
    }
    return count;
}

unsigned CMemoryStream::Write(const void* src, unsigned count) {
    if (!src || count == 0) {
        return 0;
    }
    // Summed in 64 bits so that a place past 2^32-1 is seen as such instead of wrapping to a small
    // number that seems to fit.
    uint64_t end = uint64_t(start_ ? Offset() : 0) + count;
    if (end > UINT32_MAX) {
        return 0;
    }
    if (!start_ || end > capacity_) {
        if (!Reserve(static_cast<unsigned>(end))) {
            return 0;
        }
    }
    std::memcpy(position_, src, count);
    position_ += count;
    // Overwriting inside the data leaves the size alone. With 10 bytes held and the position at 4,
    // writing 3 keeps the size at 10, and writing 8 makes it 12.
    if (Offset() > size_) {
        size_ = Offset();
    }
    return count;
}

int CMemoryStream::Seek(int32_t offset, int origin) {
    if (!Usable()) {
        return 1;
    }
    int64_t base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = Offset();
            break;
        case 2:
            base = size_;
            break;
        default:
            failed_ = true;
            return 1;
    }
    // The end of the data is itself a valid target, where the next Write appends. With 100 bytes
    // held, origin 2 and offset -20 lead to 80, and offset 1 is refused.
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(size_)) {
        failed_ = true;
        return 1;
    }
    position_ = start_ + target;
    return 0;
}

int32_t CMemoryStream::Tell() {
    if (!Usable()) {
        return -1;
    }
    if (Offset() > unsigned(INT32_MAX)) {
        failed_ = true;  // a place past 2 GiB has no 32-bit signed offset
        return -1;
    }
    return static_cast<int32_t>(Offset());
}

unsigned CMemoryStream::GetSize() {
    // Needs no open stream: after Close the block is still held and its size still told.
    return start_ ? size_ : 0;
}

bool CMemoryStream::IsEof() {
    return atEnd_;
}

bool CMemoryStream::IsError() {
    return failed_;
}

bool CMemoryStream::Flush() {
    // Nothing is held back to flush: Write puts bytes straight into the block, and a file is
    // written only by SaveFile, directly or through Close.
    return true;
}

int CMemoryStream::GetChar() {
    unsigned char byte;
    // The byte is unsigned, so 0xFF comes back as 255 and stays distinct from -1.
    return Read(&byte, 1) == 1 ? byte : -1;
}

bool CMemoryStream::GetLine(char* buffer, unsigned size) {
    if (!buffer || size == 0) {
        return false;
    }
    if (!Usable()) {
        buffer[0] = '\0';
        atEnd_ = true;
        return false;
    }
    const unsigned room = size - 1;
    const unsigned left = size_ - Offset();
    // A line that fits has its LF at most at index room + 1 (after a CR), so the
    // search never looks further: a huge line costs no more per piece than a short one.
    uint64_t window = uint64_t(room) + 2;
    unsigned scan = window < left ? static_cast<unsigned>(window) : left;
    const auto* lf = static_cast<const unsigned char*>(std::memchr(position_, '\n', scan));

    unsigned length = left;  // bytes of the line, terminator excluded
    unsigned consumed = left;
    if (lf) {
        length = static_cast<unsigned>(lf - position_);
        consumed = length + 1;
        if (length > 0 && position_[length - 1] == '\r') {
            --length;
        }
    }
    // With a size of 5, "abcdef" CR LF gives "abcd" first. The next call finds the LF at index 3,
    // drops the CR and delivers "ef", consuming 4 bytes.
    if (length > room) {  // a long line: deliver the next piece of it
        std::memcpy(buffer, position_, room);
        buffer[room] = '\0';
        position_ += room;
        return true;
    }
    std::memcpy(buffer, position_, length);
    buffer[length] = '\0';
    position_ += consumed;
    // No LF here means the data ends with this line. Had the search stopped short of the end, more
    // than room bytes would be left and the branch for long lines would have returned.
    if (!lf) {
        atEnd_ = true;
        return length > 0;
    }
    return true;
}

bool CMemoryStream::PutChar(int c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return Write(&byte, 1) == 1;
}

bool CMemoryStream::PutString(const char* s) {
    if (!s) {
        return false;
    }
    unsigned length = static_cast<unsigned>(std::strlen(s));
    // Write returns 0 for an empty string, which is no failure here, so that case is let through
    // separately.
    bool whole = length == 0 || Write(s, length) == length;
    bool cr = PutChar('\r');
    bool lf = PutChar('\n');
    return whole && cr && lf;
}

void* CMemoryStream::LoadFile(const char* name, unsigned* outSize, CStreamAllocator* allocator) {
    CFileStream file;
    unsigned size = 0;
    // The file is read before anything is reset, so a failed load leaves the present block and
    // state in place.
    void* block = file.LoadFile(name, &size, allocator);
    if (!block) {
        loadError_ = file.LastError();
        return nullptr;
    }
    // Frees the old block through the old allocator, so it must run before the new allocator is
    // recorded.
    Reset();
    allocator_ = allocator;  // the block must go back where it came from
    start_ = position_ = static_cast<unsigned char*>(block);
    size_ = capacity_ = size;
    if (outSize) {
        *outSize = size;
    }
    return block;
}

bool CMemoryStream::SaveFile(const char* name, const void* data, unsigned count) {
    if (!name) {
        return false;
    }
    // Compared as integers, since data may point outside the block and ordering unrelated pointers
    // with < has no defined result.
    auto from = reinterpret_cast<uintptr_t>(data);
    auto start = reinterpret_cast<uintptr_t>(start_);
    uintptr_t piece = (!data || from < start) ? start : from;
    if (!piece) {
        return false;
    }
    if (count == 0) {
        if (data) {
            return false;
        }
        count = size_;
        if (count == 0) {
            return false;
        }
    }
    uintptr_t end = start + size_;
    if (piece > end) {
        return false;  // nothing of the data lies there
    }
    // With 100 bytes held, data 60 bytes in and a count of 80, only the 40 bytes up to the end are
    // saved.
    if (count > end - piece) {
        count = static_cast<unsigned>(end - piece);
    }
    CFileStream file;
    return file.SaveFile(name, reinterpret_cast<const void*>(piece), count);
}
