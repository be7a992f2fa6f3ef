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

constexpr size_t kLongest = 22;

// The slots grouped by keyword length: the slots of length n are
// order[first[n]] up to order[first[n + 1]].
struct KeywordIndex {
    uint8_t first[kLongest + 2] = {};
    uint8_t order[kKeywordCount] = {};
};

constexpr KeywordIndex BuildIndex() {
    KeywordIndex index;
    int next = 0;
    for (size_t length = 0; length <= kLongest; ++length) {
        index.first[length] = static_cast<uint8_t>(next);
        for (int slot = 0; slot < kKeywordCount; ++slot) {
            if (SlotLength(slot) == length) index.order[next++] = static_cast<uint8_t>(slot);
        }
    }
    index.first[kLongest + 1] = static_cast<uint8_t>(next);
    return index;
}

constexpr bool LongestIs(size_t longest) {
    size_t max = 0;
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        if (SlotLength(slot) > max) max = SlotLength(slot);
    }
    return max == longest;
}
static_assert(LongestIs(kLongest), "the index covers every keyword length");

constexpr KeywordIndex kIndex = BuildIndex();

}  // namespace

bool IsKeywordText(const char* word, size_t length) {
    if (length == 0 || length > kLongest) {
        return false;
    }
    for (int i = kIndex.first[length]; i < kIndex.first[length + 1]; ++i) {
        const char* keyword = kKeywordTable[kIndex.order[i]];
        if (keyword[0] == word[0] && std::memcmp(keyword, word, length) == 0) {
            return true;
        }
    }
    return false;
}
