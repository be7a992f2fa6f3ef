// SPDX-License-Identifier: MIT

#include "LineFeeds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Processor.h"

#if BUILDHTML_LINE_FEEDS_IN_STEPS
#include <immintrin.h>
#endif

namespace line_feeds {

Translated TranslatePortably(char* to, size_t room, const char* from, size_t count) {
    size_t taken = 0, stored = 0;
    while (taken < count && stored < room) {
        // The run up to the next line feed, as much of it as fits.
        size_t look = std::min(count - taken, room - stored);
        const char* lineFeed = static_cast<const char*>(std::memchr(from + taken, '\n', look));
        size_t run = lineFeed ? static_cast<size_t>(lineFeed - (from + taken)) : look;
        std::memcpy(to + stored, from + taken, run);
        taken += run;
        stored += run;
        if (!lineFeed || room - stored < 2) break;
        std::memcpy(to + stored, "\r\n", 2);
        stored += 2;
        ++taken;
    }
    return {taken, stored};
}

#if BUILDHTML_LINE_FEEDS_IN_STEPS

namespace {

// A step copies its bytes from from to to and returns one bit per byte, set
// where the byte is a line feed.
struct Sse2Step {
    static constexpr size_t kSize = 16;
    static uint32_t Copy(char* to, const char* from) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    }
};

struct Avx2Step {
    static constexpr size_t kSize = 32;
    __attribute__((target("avx2"))) static uint32_t Copy(char* to, const char* from) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), bytes);
        return static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))));
    }
};

// Copies a step at a time for as long as two steps are left to take and three
// of room to store. For each line feed of a step, a CR goes where the line feed
// would have gone and the step's bytes from the line feed on are copied again,
// one byte further on. The first line feed is handled without a branch, as a
// line feed after the step's end when it has none (that copy only stores the
// next step's bytes early, in their place): whether a step has a line feed is
// too random to guess, and a wrong guess costs more than the copy. Inlined into
// each way, so that the step's instructions are those of the way's processor.
template <class Step>
__attribute__((always_inline)) inline Translated TranslateInSteps(char* to, size_t room,
                                                                  const char* from, size_t count) {
    constexpr size_t kStep = Step::kSize;
    // The byte at from + i goes to to + i + shift, shift being the line feeds so far.
    size_t i = 0, shift = 0;
    while (i + 2 * kStep <= count && i + shift + 3 * kStep <= room) {
        uint64_t lineFeeds = Step::Copy(to + i + shift, from + i);
        size_t at = i + static_cast<size_t>(__builtin_ctzll(lineFeeds | uint64_t(1) << kStep));
        to[at + shift] = '\r';
        shift += lineFeeds != 0 ? 1 : 0;
        Step::Copy(to + at + shift, from + at);
        for (lineFeeds &= lineFeeds - 1; lineFeeds != 0; lineFeeds &= lineFeeds - 1) {
            at = i + static_cast<size_t>(__builtin_ctzll(lineFeeds));
            to[at + shift] = '\r';
            ++shift;
            Step::Copy(to + at + shift, from + at);
        }
        i += kStep;
    }
    return {i, i + shift};
}

}  // namespace

Translated TranslateWithSse2(char* to, size_t room, const char* from, size_t count) {
    return TranslateInSteps<Sse2Step>(to, room, from, count);
}

__attribute__((target("avx2"))) Translated TranslateWithAvx2(char* to, size_t room,
                                                             const char* from, size_t count) {
    return TranslateInSteps<Avx2Step>(to, room, from, count);
}

#endif

Translated Translate(char* to, size_t room, const char* from, size_t count) {
#if BUILDHTML_LINE_FEEDS_IN_STEPS
    static const bool avx2 = processor::HasAvx2();
    return avx2 ? TranslateWithAvx2(to, room, from, count)
                : TranslateWithSse2(to, room, from, count);
#else
    return TranslatePortably(to, room, from, count);
#endif
}

}  // namespace line_feeds
