// Source bytes on their way into a page: the one place that decides which bytes a
// page cannot show as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct HtmlEntity {
    const char* text;  // null when the byte is written as it is
    size_t length;
};

// Indexed by byte value: "&", "<" and ">" have entities, every other byte none.
struct HtmlEntityTable {
    HtmlEntity entries[256] = {};
    constexpr HtmlEntityTable() {
        entries[static_cast<unsigned char>('&')] = {"&amp;", 5};
        entries[static_cast<unsigned char>('<')] = {"&lt;", 4};
        entries[static_cast<unsigned char>('>')] = {"&gt;", 4};
    }
};
extern const HtmlEntityTable kHtmlEntities;

// The most bytes one source byte can become.
constexpr size_t kHtmlEscapeGrowth = 5;

// Writes the bytes to out with every "&", "<" and ">" replaced by its entity, and
// returns the end of what was written. out must have room for
// kHtmlEscapeGrowth * length bytes.
inline char* HtmlEscapeTo(char* out, const char* bytes, size_t length) {
    // Eight bytes go at once when none of them needs an entity: a word holds a
    // byte equal to c when word ^ (c repeated) has a zero byte.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    size_t i = 0;
    while (i < length) {
        if (i + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (!(hasZeroByte(word ^ (kOnes * '&')) | hasZeroByte(word ^ (kOnes * '<')) |
                  hasZeroByte(word ^ (kOnes * '>')))) {
                std::memcpy(out, &word, 8);
                out += 8;
                i += 8;
                continue;
            }
        }
        const HtmlEntity& entity = kHtmlEntities.entries[static_cast<unsigned char>(bytes[i])];
        if (entity.text) {
            std::memcpy(out, entity.text, entity.length);
            out += entity.length;
        } else {
            *out = bytes[i];
            ++out;
        }
        ++i;
    }
    return out;
}
