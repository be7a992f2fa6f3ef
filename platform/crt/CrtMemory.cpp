// SPDX-License-Identifier: MIT

#include "CrtMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Right before each block: where its memory came from. A large block has a
// mapping of its own, so that the advice ends with it; a small one comes from
// the heap.
struct BlockHeader {
    void* mapping;  // null for a block from the heap
    size_t mappedLength;
};
// Keeps the block as aligned as malloc's.
constexpr size_t kHeaderSize = 16;
static_assert(sizeof(BlockHeader) <= kHeaderSize, "the header fits before the block");

BlockHeader* HeaderOf(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kHeaderSize);
}

}  // namespace

void* crt_block_alloc(size_t size) {
    if (size < kCrtLargePage) {
        void* memory = std::malloc(kHeaderSize + (size > 0 ? size : 1));
        if (!memory) return nullptr;
        void* block = static_cast<char*>(memory) + kHeaderSize;
        *HeaderOf(block) = {nullptr, 0};
        return block;
    }
    // Room for the header and for moving the block's start to a large page. The
    // system hands out only the pages that are touched, so the room costs no
    // memory.
    if (size > SIZE_MAX - kHeaderSize - kCrtLargePage) return nullptr;
    size_t length = size + kHeaderSize + kCrtLargePage;
    void* mapping =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    uintptr_t start = (reinterpret_cast<uintptr_t>(mapping) + kHeaderSize + kCrtLargePage - 1) &
                      ~(kCrtLargePage - 1);
    void* block = reinterpret_cast<void*>(start);
    *HeaderOf(block) = {mapping, length};
    // Only the block's whole large pages: its last few bytes stay on small pages
    // rather than take a large one mostly of room. The advice is a hint; a system
    // without large pages refuses it, and the block works the same.
    madvise(block, size & ~(kCrtLargePage - 1), MADV_HUGEPAGE);
    return block;
}

void crt_block_free(void* block) {
    if (!block) return;
    BlockHeader header = *HeaderOf(block);
    if (header.mapping) {
        munmap(header.mapping, header.mappedLength);
    } else {
        std::free(HeaderOf(block));
    }
}
