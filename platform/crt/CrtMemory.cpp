// SPDX-License-Identifier: MIT

#include "CrtMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

void* crt_block_alloc(size_t size) {
    void* block = std::malloc(size > 0 ? size : 1);
    if (!block) return nullptr;
    // Only whole large pages inside the block: advice beyond it would reach
    // memory of other blocks. The advice is a hint; a system without large pages
    // refuses it, and the block works the same.
    auto from = reinterpret_cast<uintptr_t>(block);
    uintptr_t first = (from + kCrtLargePage - 1) & ~(kCrtLargePage - 1);
    uintptr_t last = (from + size) & ~(kCrtLargePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return block;
}

void crt_block_free(void* block) {
    std::free(block);
}
