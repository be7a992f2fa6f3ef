// SPDX-License-Identifier: MIT

#include "KeywordTable.h"

#include <cstdint>
#include <cstring>

// The preprocessor words carry their "#": "#" is a word byte, so "#include" is one
// word, while "include" alone is not a keyword.
constexpr char kKeywordTable[kKeywordCount + 1][kKeywordSlotSize] = {
    "for",
    "if",
    "else",
    "continue",
    "do",
    "while",
    "goto",
    "switch",
    "case",
    "break",
    "default",
    "return",
    "new",
    "delete",
    "inline",
    "bool",
    "char",
    "double",
    "float",
    "int",
    "long",
    "short",
    "void",
    "false",
    "true",
    "const",
    "unsigned",
    "signed",
    "volatile",
    "mutable",
    "auto",
    "extern",
    "static",
    "register",
    "#include",
    "#if",
    "#ifdef",
    "#ifndef",
    "#else",
    "#elif",
    "#endif",
    "#define",
    "#undef",
    "#pragma",
    "once",
    "defined",
    "struct",
    "union",
    "enum",
    "typedef",
    "sizeof",
    "this",
    "explicit",
    "operator",
    "private",
    "public",
    "protected",
    "friend",
    "class",
    "virtual",
    "template",
    "using",
    "namespace",
    "typename",
    "typeid",
    "uuid",
    "__uuidof",
    "interface",
    "const_cast",
    "static_cast",
    "dynamic_cast",
    "reinterpret_cast",
    "__asm",
    "__based",
    "__cdecl",
    "__declspec",
    "__fastcall",
    "__inline",
    "__stdcall",
    "naked",
    "__single_inheritance",
    "__multiple_inheritance",
    "__virtual_inheritance",
    "__int8",
    "__int16",
    "__int32",
    "__int64",
    "dllexport",
    "dllimport",
    "thread",
    "throw",
    "try",
    "catch",
    "__try",
    "__leave",
    "__finally",
    "__except",
    "",  // ends the table
};
// Slots without an initializer are zero-filled, so a count set too high leaves the slot before the
// end empty and fails the second check; one set too low gives the array more initializers than
// slots.
static_assert(kKeywordTable[kKeywordCount][0] == '\0', "an empty slot ends the table");
static_assert(kKeywordTable[kKeywordCount - 1][0] != '\0',
              "kKeywordCount keywords fill the slots before it");

namespace {

// Stops at the slot's size as well as at a NUL, so the scan stays inside the slot; "#if" gives 3.
constexpr size_t SlotLength(int slot) {
    size_t n = 0;
    while (n < kKeywordSlotSize && kKeywordTable[slot][n] != '\0') ++n;
    return n;
}

// Tests for equality, not an upper bound, so removing the longest keyword breaks the build just as
// adding a longer one does. "__multiple_inheritance" sets the present length, 22.
constexpr bool LongestIs(size_t longest) {
    size_t max = 0;
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        if (SlotLength(slot) > max) max = SlotLength(slot);
    }
    return max == longest;
}
static_assert(LongestIs(kLongestKeyword), "kLongestKeyword is the longest keyword's length");

// Carries the clash out beside the index, so that a static_assert can test it once the build is
// done.
struct BuiltIndex {
    KeywordIndex index = {};
    bool clash = false;  // two keywords in one place
};

constexpr BuiltIndex BuildIndex() {
    BuiltIndex built;
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        size_t length = SlotLength(slot);
        size_t place = KeywordHash(KeywordHeadOf(kKeywordTable[slot], length), length);
        // Must come before the store, which would overwrite the earlier keyword's entry. Zero
        // means a free place, hence slot + 1: "for", in slot 0, is stored as 1.
        if (built.index.slot[place] != 0) built.clash = true;
        built.index.slot[place] = static_cast<uint8_t>(slot + 1);
    }
    return built;
}

constexpr BuiltIndex kBuilt = BuildIndex();
static_assert(!kBuilt.clash, "the hash puts each keyword in a place of its own");
// The last keyword is stored as kKeywordCount itself; 256 would wrap to 0 in a uint8_t and read as
// a free place.
static_assert(kKeywordCount <= 255, "a slot number + 1 fits the index's bytes");

}  // namespace

// An entry n other than 0 refers to kKeywordTable[n - 1].
constexpr KeywordIndex kKeywordIndex = kBuilt.index;
