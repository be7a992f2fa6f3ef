// SPDX-License-Identifier: MIT
// What the bytes of a window of a line are to the tokenizer, as bit masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace line_window {

// The tokenizer looks at a line a window of up to kWindow bytes at a time, and
// finds the pieces that need markup among bit masks of the window: a piece costs
// a few instructions whatever its length, and the spaces and plain words between
// pieces cost nothing of their own.
constexpr size_t kWindow = 64;

// What the bytes of a window are, bit i for its i-th byte.
struct WindowMasks {
    uint64_t words;      // bytes of words, a "." before a digit among them
    uint64_t operators;  // operator characters but a "." before a digit
    uint64_t quotes;     // double quotes and apostrophes
};

// How many bytes from end on Classify may read.
constexpr size_t kReadFromEnd = 33;

// The masks of the bytes from p on, kWindow of them or fewer: the bits for bytes
// after end (from the byte that ends the line on) are left to chance. The way that suits the
// processor is chosen once, at start-up.
extern WindowMasks (*const Classify)(const char* p, const char* end);

// The ways Classify works, for the tests: sixteen bytes at a time with the
// compiler's vectors on any machine, and on x86 processors that have AVX2, 32 at
// a time with a table lookup.
WindowMasks ClassifyPortably(const char* p, const char* end);
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define BUILDHTML_CLASSIFY_WITH_AVX2 1
WindowMasks ClassifyWithAvx2(const char* p, const char* end);
#endif

}  // namespace line_window
