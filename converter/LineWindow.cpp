// SPDX-License-Identifier: MIT

#include "LineWindow.h"

#include <initializer_list>

#include "ByteBlock.h"
#include "Processor.h"

#if BUILDHTML_CLASSIFY_WITH_AVX2
#include <immintrin.h>
#endif

namespace line_window {

WindowMasks ClassifyPortably(const char* p, const char* end) {
    using namespace byte_block;
    WindowMasks masks = {0, 0, 0};
    for (size_t at = 0; at < kWindow && at <= static_cast<size_t>(end - p); at += kSize) {
        Bytes v = Load(p + at);
        Bytes next = Load(p + at + 1);
        // By ranges of ASCII: "!", "%" to "/" but "'", ":" to "?", "[" to "^" but
        // "\\", "{" to "~".
        Matches operators = (v == '!') | (InRange<'%', 11>(v) & ~(v == '\'')) | InRange<':', 6>(v) |
                            (InRange<'[', 4>(v) & ~(v == '\\')) | InRange<'{', 4>(v);
        Matches quotes = (v == '"') | (v == '\'');
        Matches notWords = operators | quotes | (v == ' ') | (v == '\t') | (v == 0);
        Matches dotBeforeDigit = (v == '.') & InRange<'0', 10>(next);
        masks.words |= uint64_t(BitsOf(~notWords | dotBeforeDigit)) << at;
        masks.operators |= uint64_t(BitsOf(operators & ~dotBeforeDigit)) << at;
        masks.quotes |= uint64_t(BitsOf(quotes)) << at;
    }
    return masks;
}

#if BUILDHTML_CLASSIFY_WITH_AVX2

namespace {

// Each byte's class as the AND of two table entries, one for its low four bits
// and one for its high four: a bit for each group of operator characters that
// share their high four bits, one for the quotes, one for the space, one for tab
// and NUL. A word byte has none.
enum : unsigned char {
    kOperators2x = 1,  // "!", "%" to "/" but "'"
    kOperators3x = 2,  // ":" to "?"
    kOperators5x = 4,  // "[", "]", "^"
    kOperators7x = 8,  // "{" to "~"
    kQuotes = 16,      // '"', "'"
    kSpace = 32,       // " "
    kTabOrNul = 64,    // tab, NUL
    kAnyOperator = kOperators2x | kOperators3x | kOperators5x | kOperators7x,
};

struct NibbleTables {
    unsigned char low[16] = {};
    unsigned char high[16] = {};
    constexpr NibbleTables() {
        for (int l : {1, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}) low[l] |= kOperators2x;
        for (int l = 10; l <= 15; ++l) low[l] |= kOperators3x;
        for (int l : {11, 13, 14}) low[l] |= kOperators5x;
        for (int l = 11; l <= 14; ++l) low[l] |= kOperators7x;
        low[2] |= kQuotes;
        low[7] |= kQuotes;
        low[0] |= kSpace | kTabOrNul;
        low[9] |= kTabOrNul;
        high[0] = kTabOrNul;
        high[2] = kOperators2x | kQuotes | kSpace;
        high[3] = kOperators3x;
        high[5] = kOperators5x;
        high[7] = kOperators7x;
    }
};
constexpr NibbleTables kNibbles;

// One bit per byte whose class has none of bits.
__attribute__((target("avx2"))) inline uint32_t Without(__m256i classes, unsigned char bits) {
    __m256i some = _mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(bits)));
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(some, _mm256_setzero_si256())));
}

}  // namespace

__attribute__((target("avx2"))) WindowMasks ClassifyWithAvx2(const char* p, const char* end) {
    const __m256i low = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.low)));
    const __m256i high = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.high)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    WindowMasks masks = {0, 0, 0};
    for (size_t at = 0; at < kWindow && at <= static_cast<size_t>(end - p); at += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 1));
        // Bytes of 128 or more look up a high entry of 8 to 15, which is empty.
        __m256i classes = _mm256_and_si256(
            _mm256_shuffle_epi8(low, _mm256_and_si256(v, nibble)),
            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
        // A digit after a ".": "0" to "9" moved to the lowest signed byte values.
        __m256i digits = _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10),
                                           _mm256_add_epi8(next, _mm256_set1_epi8(0x80 - '0')));
        __m256i dots = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
        uint64_t dotBeforeDigit =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(dots, digits)));
        masks.words |= (uint64_t(Without(classes, 0xFF)) | dotBeforeDigit) << at;
        masks.operators |= (uint64_t(~Without(classes, kAnyOperator)) & ~dotBeforeDigit) << at;
        masks.quotes |= uint64_t(~Without(classes, kQuotes)) << at;
    }
    return masks;
}

#endif

#if BUILDHTML_CLASSIFY_WITH_AVX2
WindowMasks (*const Classify)(const char*, const char*) = processor::HasAvx2() ? ClassifyWithAvx2
                                                                               : ClassifyPortably;
#else
WindowMasks (*const Classify)(const char*, const char*) = ClassifyPortably;
#endif

}  // namespace line_window
