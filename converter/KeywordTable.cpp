// SPDX-License-Identifier: MIT

#include "KeywordTable.h"

#include <cstdint>
#include <cstring>

// The preprocessor words carry their "#": "#" is a word byte, so "#include" is one
// word, while "include" alone is not a keyword.
constexpr char kKeywordTable[kKeywordCount + 1][kKeywordSlotSize] = {
    "for", "if", "else", "continue", "do", "while", "goto", "switch", "case", "break",
    "default", "return", "new", "delete", "inline", "bool", "char", "double", "float", "int",
    "long", "short", "void", "false", "true", "const", "unsigned", "signed", "volatile",
    "mutable", "auto", "extern", "static", "register", "#include", "#if", "#ifdef", "#ifndef",
    "#else", "#elif", "#endif", "#define", "#undef", "#pragma", "once", "defined", "struct",
    "union", "enum", "typedef", "sizeof", "this", "explicit", "operator", "private", "public",
    "protected", "friend", "class", "virtual", "template", "using", "namespace", "typename",
    "typeid", "uuid", "__uuidof", "interface", "const_cast", "static_cast", "dynamic_cast",
    "reinterpret_cast", "__asm", "__based", "__cdecl", "__declspec", "__fastcall", "__inline",
    "__stdcall", "naked", "__single_inheritance", "__multiple_inheritance",
    "__virtual_inheritance", "__int8", "__int16", "__int32", "__int64", "dllexport",
    "dllimport", "thread", "throw", "try", "catch", "__try", "__leave", "__finally",
    "__except",
    "",  // ends the table
};
static_assert(kKeywordTable[kKeywordCount][0] == '\0', "an empty slot ends the table");
static_assert(kKeywordTable[kKeywordCount - 1][0] != '\0', "97 keywords fill the slots before it");

namespace {

constexpr size_t SlotLength(int slot) {
    size_t n = 0;
    while (n < kKeywordSlotSize && kKeywordTable[slot][n] != '\0') ++n;
    return n;
}

// An open-addressing hash table of the slots, built from the table at compile
// time: a word is looked up in one or two probes instead of a scan of 97 slots.
constexpr size_t kHashSize = 256;  // a power of two, well above 97

constexpr size_t HashOf(const char* word, size_t length) {
    return (length * 7 + static_cast<unsigned char>(word[0]) * 31 +
            static_cast<unsigned char>(word[length - 1]) * 131 +
            static_cast<unsigned char>(word[length / 2]) * 17) & (kHashSize - 1);
}

struct KeywordHash {
    int8_t slot[kHashSize] = {};  // table slot + 1, or 0 for an empty place
    uint8_t length[kHashSize] = {};
};

constexpr KeywordHash BuildHash() {
    KeywordHash hash;
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        size_t length = SlotLength(slot);
        size_t h = HashOf(kKeywordTable[slot], length);
        while (hash.slot[h] != 0) h = (h + 1) & (kHashSize - 1);
        hash.slot[h] = static_cast<int8_t>(slot + 1);
        hash.length[h] = static_cast<uint8_t>(length);
    }
    return hash;
}

constexpr bool LongestIs(size_t longest) {
    size_t max = 0;
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        if (SlotLength(slot) > max) max = SlotLength(slot);
    }
    return max == longest;
}
static_assert(LongestIs(kLongestKeyword), "kLongestKeyword is the longest keyword's length");

constexpr KeywordHash kHash = BuildHash();

constexpr KeywordFilter BuildFilter() {
    KeywordFilter filter = {};
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        size_t length = SlotLength(slot);
        size_t bit =
            KeywordFilterBit(static_cast<unsigned char>(kKeywordTable[slot][0]),
                             static_cast<unsigned char>(kKeywordTable[slot][length - 1]), length);
        filter.bits[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    return filter;
}

}  // namespace

constexpr KeywordFilter kKeywordFilter = BuildFilter();

bool IsKeywordTextInIndex(const char* word, size_t length) {
    for (size_t h = HashOf(word, length); kHash.slot[h] != 0; h = (h + 1) & (kHashSize - 1)) {
        if (kHash.length[h] != length) continue;
        const char* keyword = kKeywordTable[kHash.slot[h] - 1];
        size_t i = 0;
        while (i < length && keyword[i] == word[i]) ++i;
        if (i == length) return true;
    }
    return false;
}
