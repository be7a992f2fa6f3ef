// SPDX-License-Identifier: MIT

#include "ShownText.h"

#include <cstddef>
#include <cstdint>

namespace {

// The character at the start of bytes and its length in bytes; a length of 0
// where they start no valid UTF-8 sequence (a stray, cut, overlong or surrogate
// one, or one past U+10FFFF).
size_t Decode(const unsigned char* bytes, size_t left, uint32_t* character) {
    unsigned char first = bytes[0];
    size_t length = first < 0x80                     ? 1
                    : first >= 0xC2 && first <= 0xDF ? 2
                    : first >= 0xE0 && first <= 0xEF ? 3
                    : first >= 0xF0 && first <= 0xF4 ? 4
                                                     : 0;
    if (length == 0 || length > left) return 0;
    uint32_t value = length == 1 ? first : first & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *character = value;
    return length;
}

bool Unshowable(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||       // C0, DEL and C1 controls
           c == 0x061C || c == 0x200E || c == 0x200F ||  // direction marks
           (c >= 0x2028 && c <= 0x202E) ||               // separators, embeddings, overrides
           (c >= 0x2066 && c <= 0x2069);                 // isolates
}

}  // namespace

std::string ShownText(const std::string& text, bool invalidBytesToo) {
    std::string shown;
    shown.reserve(text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t character = 0;
        size_t length = Decode(bytes + i, text.size() - i, &character);
        if (length == 0) {
            shown += invalidBytesToo ? '?' : text[i];
            ++i;
        } else {
            if (Unshowable(character)) {
                shown += '?';
            } else {
                shown.append(text, i, length);
            }
            i += length;
        }
    }
    return shown;
}
