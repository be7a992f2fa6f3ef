// SPDX-License-Identifier: MIT
// The run time's heap, for the blocks that hold whole files.
#pragma once

#include <cstddef>

// Returns a block of size bytes (at least one), or null. The part of a block that
// spans whole large pages of the system is asked to be backed by them: a file of
// 12 MB is then read into six pages rather than three thousand, and the system
// charges each page it hands out on first touch as a fault, which costs a fresh
// program more than the reading itself. Where the system has no large pages the
// block is an ordinary one.
void* crt_block_alloc(size_t size);
// Frees a block of crt_block_alloc; null is ignored.
void crt_block_free(void* block);

// The size of the large pages crt_block_alloc asks for, and the least span a
// block must cover to get one.
constexpr size_t kCrtLargePage = size_t(2) << 20;
