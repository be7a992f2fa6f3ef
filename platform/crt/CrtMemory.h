// SPDX-License-Identifier: MIT
// The run time's heap, for the blocks that hold whole files.
#pragma once

#include <cstddef>

// Returns a block of size bytes (at least one), or null. The part of the block
// that spans whole large pages of the system asks to be backed by them. A fresh
// program takes a fault for each page of a block it first writes to, and for a
// large source those faults cost more than the reading: a source of 12 MB then
// takes a few large pages and a few hundred small ones instead of three thousand
// small ones. Where the system has no large pages the block is an ordinary one.
void* crt_block_alloc(size_t size);
// Frees a block of crt_block_alloc; null is ignored.
void crt_block_free(void* block);

// The size of the large pages crt_block_alloc asks for, and the least span a
// block must cover to get one.
constexpr size_t kCrtLargePage = size_t(2) << 20;
