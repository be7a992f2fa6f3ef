// SPDX-License-Identifier: MIT
// The words the converter marks as keywords.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kKeywordCount = 97;
constexpr int kKeywordSlotSize = 32;

// The keywords in their fixed order, one NUL-padded slot each, then an empty slot
// that ends the table.
extern const char kKeywordTable[kKeywordCount + 1][kKeywordSlotSize];

// The longest keyword's length.
constexpr size_t kLongestKeyword = 22;

// A filter over the keywords' first bytes, last bytes and lengths: a word whose
// bit is clear is no keyword.
struct KeywordFilter {
    uint64_t bits[64];
};
extern const KeywordFilter kKeywordFilter;

constexpr size_t KeywordFilterBit(unsigned char first, unsigned char last, size_t length) {
    return (first * 67u + last * 13u + length * 257u) & 4095u;
}

// The part of IsKeywordText after the filter.
bool IsKeywordTextInIndex(const char* word, size_t length);

// True when the length bytes at word are exactly one keyword of the table
// (case-sensitive). Answers as a scan of the table would, through an index; most
// words are turned away by the filter inline, without a call.
inline bool IsKeywordText(const char* word, size_t length) {
    if (length == 0 || length > kLongestKeyword)
        return false;
    size_t bit = KeywordFilterBit(static_cast<unsigned char>(word[0]),
                                  static_cast<unsigned char>(word[length - 1]), length);
    if (!(kKeywordFilter.bits[bit / 64] >> (bit % 64) & 1))
        return false;
    return IsKeywordTextInIndex(word, length);
}
