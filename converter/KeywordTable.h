// The words the converter marks as keywords.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kKeywordCount = 97;
constexpr int kKeywordSlotSize = 32;

// The keywords in their fixed order, one NUL-padded slot each, then an empty slot
// that ends the table.
extern const char kKeywordTable[kKeywordCount + 1][kKeywordSlotSize];

// For each first byte, the lengths of the keywords that start with it, as bits.
struct KeywordFirstBytes {
    uint32_t lengths[256];
};
extern const KeywordFirstBytes kKeywordFirstBytes;

// The part of IsKeywordText after the first test.
bool IsKeywordTextInIndex(const char* word, size_t length);

// True when the length bytes at word are exactly one keyword of the table
// (case-sensitive). Answers as a scan of the table would, through an index; most
// words are turned away by their first byte and length alone, without a call.
inline bool IsKeywordText(const char* word, size_t length) {
    if (length == 0 || length >= 32 ||
        !(kKeywordFirstBytes.lengths[static_cast<unsigned char>(word[0])] & (uint32_t(1) << length))) {
        return false;
    }
    return IsKeywordTextInIndex(word, length);
}
