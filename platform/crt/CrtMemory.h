// SPDX-License-Identifier: MIT
// The run time's heap, for the blocks that hold whole files.
#pragma once

#include <cstddef>

// Returns a block of size bytes (at least one), or null. A block of at least one
// large page of the system starts on one, and its whole large pages ask to be
// backed by large pages. A fresh program takes a fault for each page of a block
// it first writes to, and for a large source those faults cost more than the
// reading: a source of 12 MB then takes five large pages and a few hundred small
// ones instead of three thousand small ones. Where the system has no large pages
// of that size the block is an ordinary one.
void* crt_block_alloc(size_t size);
// Frees a block of crt_block_alloc, and with it what it asked of the system;
// null is ignored.
void crt_block_free(void* block);

// The size of the large pages crt_block_alloc asks for: x86-64's, and that of
// other processors with pages of 4 KiB.
constexpr size_t kCrtLargePage = size_t(2) << 20;
