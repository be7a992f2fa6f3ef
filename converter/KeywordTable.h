// The words the converter marks as keywords.
#pragma once

#include <cstddef>

constexpr int kKeywordCount = 97;
constexpr int kKeywordSlotSize = 32;

// The keywords in their fixed order, one NUL-padded slot each, then an empty slot
// that ends the table.
extern const char kKeywordTable[kKeywordCount + 1][kKeywordSlotSize];

// True when the length bytes at word are exactly one keyword of the table
// (case-sensitive). Answers as a scan of the table would, through an index.
bool IsKeywordText(const char* word, size_t length);
