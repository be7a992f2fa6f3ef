// SPDX-License-Identifier: MIT
// Sixteen source bytes looked at together: the line buffer, the character-set
// check, the portable window classification and the keyword lookup find the few
// bytes that matter among them with a handful of instructions instead of a test
// per byte. Written with the compiler's vector types, so it builds for any
// machine; on x86-64 every operation is one SSE2 instruction or two.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_block {

constexpr size_t kSize = 16;

typedef unsigned char Bytes __attribute__((vector_size(kSize)));
// What comparing Bytes gives: all bits set in each byte that matches.
typedef signed char Matches __attribute__((vector_size(kSize)));

inline Bytes Load(const char* p) {
    Bytes v;
    std::memcpy(&v, p, kSize);
    return v;
}

// The bytes from Low to Low + Count - 1.
template <unsigned char Low, unsigned char Count>
inline Matches InRange(Bytes v) {
    // Moved so that the range starts at the lowest signed byte value: one add and
    // one signed compare.
    Matches moved = reinterpret_cast<Matches>(v + static_cast<unsigned char>(0x80 - Low));
    return moved < static_cast<signed char>(Count - 128);
}

// One bit per byte, bit i for byte i, set where the byte matched.
inline unsigned BitsOf(Matches m) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(m)));
#else
    unsigned bits = 0;
    for (size_t i = 0; i < kSize; ++i) bits |= (m[i] & 1u) << i;
    return bits;
#endif
}

}  // namespace byte_block
