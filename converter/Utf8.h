// SPDX-License-Identifier: MIT
// Tells whether a text is UTF-8, fed in pieces.
#pragma once

#include <cstddef>
#include <cstdint>

// True for the characters that turn the text around them or break its line
// although they are no control: the Arabic letter mark, the left-to-right and
// right-to-left marks, the line and paragraph separators, and the embeddings,
// overrides and isolates of either direction. A name shown with one of them can
// read as another name.
constexpr bool TurnsText(uint32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

class Utf8Check {
public:
    // Takes the next bytes of the text.
    void Feed(const unsigned char* bytes, size_t length);
    // True when all the bytes fed are strict UTF-8 (no overlong forms, no
    // surrogates, nothing above U+10FFFF, no sequence cut off at the end) and at
    // least one of them is 128 or more.
    bool IsUtf8() const { return valid_ && pending_ == 0 && nonAscii_; }
    // False once the bytes can no longer be UTF-8.
    bool CanStillBeUtf8() const { return valid_; }

private:
    bool valid_ = true;
    bool nonAscii_ = false;
    int pending_ = 0;                         // continuation bytes still due
    unsigned char low_ = 0x80, high_ = 0xBF;  // range of the next continuation byte
};
