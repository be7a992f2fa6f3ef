// SPDX-License-Identifier: MIT
// The words the converter marks as keywords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ByteBlock.h"

constexpr int kKeywordCount = 97;
constexpr int kKeywordSlotSize = 32;

// The keywords in their fixed order, one NUL-padded slot each, then an empty slot
// that ends the table.
extern const char kKeywordTable[kKeywordCount + 1][kKeywordSlotSize];

// The longest keyword's length.
constexpr size_t kLongestKeyword = 22;

// An index of the keywords by a hash of their first eight bytes (or fewer) and
// their length, with no two keywords in one place: a word is looked up with one
// multiplication and one load, and compared with the one keyword it could be.
constexpr int kKeywordHashBits = 11;
struct KeywordIndex {
    uint8_t slot[1 << kKeywordHashBits];  // the keyword's slot + 1, or 0 for none
};
extern const KeywordIndex kKeywordIndex;

// The first eight bytes of a word (all of a shorter one), the first the lowest.
constexpr uint64_t KeywordHeadOf(const char* word, size_t length) {
    uint64_t head = 0;
    for (size_t i = 0; i < length && i < 8; ++i)
        head |= uint64_t(static_cast<unsigned char>(word[i])) << (8 * i);
    return head;
}

constexpr size_t KeywordHash(uint64_t head, size_t length) {
    // Any odd factor that puts no two keywords in one place would do; a static
    // assertion beside the index checks this one. When a change of the table
    // makes two clash, try other odd factors (random 64-bit ones, one after
    // another, until the build passes) or a kKeywordHashBits one larger. The
    // index holds a slot number + 1 in a byte: at most 255 keywords.
    return static_cast<size_t>(((head + length) * 0xaf3f5d7841b1256dull) >>
                               (64 - kKeywordHashBits));
}

// True when the length bytes at word are exactly one keyword of the table
// (case-sensitive). Answers as a scan of the table would. The word is followed by
// at least 32 readable bytes, as a word of a line is (kSourceSlack).
inline bool IsKeywordText(const char* word, size_t length) {
    using namespace byte_block;
    // One test for both 0 and too long: length - 1 wraps round for 0.
    if (length - 1 >= kLongestKeyword) return false;
    uint64_t head;
    std::memcpy(&head, word, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    head = __builtin_bswap64(head);
#endif
    // Only the word's own bytes, without a branch on its length: words shorter
    // and longer than eight bytes come mixed, and a wrong guess costs more.
    head &= ~uint64_t(0) >> (8 * (8 - (length < 8 ? length : 8)));
    int slot = kKeywordIndex.slot[KeywordHash(head, length)];
    if (slot == 0) return false;
    // Both are read 32 bytes at a time; only the word's own bytes count, and the
    // keyword must end where the word does.
    const char* keyword = kKeywordTable[slot - 1];
    uint32_t equal = BitsOf(Load(word) == Load(keyword)) |
                     uint32_t(BitsOf(Load(word + kSize) == Load(keyword + kSize))) << kSize;
    uint32_t own = (uint32_t(1) << length) - 1;
    return (equal & own) == own && keyword[length] == '\0';
}
