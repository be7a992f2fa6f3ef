// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "KeywordTable.h"

namespace {

// What a plain scan of the table answers.
bool ScanTable(const std::string& word) {
    for (int slot = 0; kKeywordTable[slot][0] != '\0'; ++slot) {
        if (word == kKeywordTable[slot]) return true;
    }
    return false;
}

// Every word of the table in its slot, as the first edition listed them: a word
// misspelt, dropped or moved shows here by name.
TEST(KeywordTable, SlotsInOrder) {
    EXPECT_STREQ("for", kKeywordTable[0]);
    EXPECT_STREQ("#include", kKeywordTable[34]);
    EXPECT_STREQ("__except", kKeywordTable[kKeywordCount - 1]);
    EXPECT_EQ('\0', kKeywordTable[kKeywordCount][0]);
    std::istringstream listed(
        "for if else continue do while goto switch case break default return new delete "
        "inline bool char double float int long short void false true const unsigned "
        "signed volatile mutable auto extern static register #include #if #ifdef #ifndef "
        "#else #elif #endif #define #undef #pragma once defined struct union enum "
        "typedef sizeof this explicit operator private public protected friend class "
        "virtual template using namespace typename typeid uuid __uuidof interface "
        "const_cast static_cast dynamic_cast reinterpret_cast __asm __based __cdecl "
        "__declspec __fastcall __inline __stdcall naked __single_inheritance "
        "__multiple_inheritance __virtual_inheritance __int8 __int16 __int32 __int64 "
        "dllexport dllimport thread throw try catch __try __leave __finally __except");
    int slot = 0;
    for (std::string word; listed >> word; ++slot) {
        ASSERT_LT(slot, kKeywordCount) << "the table ends before " << word;
        EXPECT_EQ(word, kKeywordTable[slot]) << "slot " << slot;
    }
    EXPECT_EQ(kKeywordCount, slot) << "the table holds more words than were listed";
}

// The words README names: the C and C++ of the table's day with the compiler
// words of its platform, the preprocessor words only with their "#", and none
// of later C++.
TEST(KeywordTable, WordsOfItsDay) {
    const struct {
        const char* word;
        bool keyword;
    } cases[] = {
        {"__declspec", true}, {"uuid", true},     {"once", true},     {"#include", true},
        {"#if", true},        {"#endif", true},   {"#define", true},  {"#undef", true},
        {"#pragma", true},    {"include", false}, {"pragma", false},  {"constexpr", false},
        {"noexcept", false},  {"nullptr", false}, {"wchar_t", false},
    };
    for (const auto& c : cases) {
        const std::string withSlack = c.word + std::string(32, '\0');
        EXPECT_EQ(c.keyword, IsKeywordText(withSlack.data(), std::strlen(c.word))) << c.word;
    }
}

// The index gives the scan's answer for every keyword and for near misses: a
// byte more or less, another byte at the start, in the middle or at the end, and
// a word that the bytes after it would make a keyword (a line's words are read
// past their end).
TEST(KeywordTable, IndexAgreesWithScan) {
    std::vector<std::string> words;
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        std::string keyword = kKeywordTable[slot];
        words.push_back(keyword);
        words.push_back(keyword.substr(1));
        words.push_back(keyword + "x");
        words.push_back(keyword.substr(0, keyword.size() - 1) + "X");
        std::string changed = keyword;
        changed[changed.size() / 2] ^= 1;
        words.push_back(changed);
        std::string upper = keyword;
        upper[upper.size() - 1] = static_cast<char>(std::toupper(upper.back()));
        words.push_back(upper);
    }
    words.insert(words.end(), {"", "#", "include", "For", "wchar_t", std::string(40, 'a')});
    for (const std::string& word : words) {
        const std::string withSlack = word + std::string(32, '\0');
        EXPECT_EQ(ScanTable(word), IsKeywordText(withSlack.data(), word.size())) << word;
    }
    for (int slot = 0; slot < kKeywordCount; ++slot) {
        const std::string keyword = std::string(kKeywordTable[slot]) + std::string(32, '\0');
        for (size_t length = 1; length < std::strlen(kKeywordTable[slot]); ++length) {
            const std::string word = keyword.substr(0, length);
            EXPECT_EQ(ScanTable(word), IsKeywordText(keyword.data(), length)) << word;
        }
    }
}

}  // namespace
