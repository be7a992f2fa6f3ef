// SPDX-License-Identifier: MIT
// Source bytes on their way into a page: the one place that decides which bytes a
// page cannot show as they are.
#pragma once

#include <cstddef>
#include <cstring>

// What one source byte becomes on the page.
struct HtmlEntity {
    char text[8];  // padded, so it can be copied whole
    size_t length;
    constexpr bool IsEntity() const { return length > 1; }
};

// Indexed by byte value: "&", "<" and ">" become entities, every other byte
// stays itself.
struct HtmlEntityTable {
    HtmlEntity entries[256] = {};
    constexpr HtmlEntityTable() {
        for (int c = 0; c < 256; ++c) entries[c] = {{static_cast<char>(c)}, 1};
        entries[static_cast<unsigned char>('&')] = {"&amp;", 5};
        entries[static_cast<unsigned char>('<')] = {"&lt;", 4};
        entries[static_cast<unsigned char>('>')] = {"&gt;", 4};
    }
};
constexpr HtmlEntityTable kHtmlEntities;

// The most bytes one source byte can become.
constexpr size_t kHtmlEscapeGrowth = 5;

constexpr bool EntitiesFitTheGrowth() {
    for (const HtmlEntity& entity : kHtmlEntities.entries) {
        if (entity.length > kHtmlEscapeGrowth) return false;
    }
    return true;
}
static_assert(EntitiesFitTheGrowth(), "no entity is longer than kHtmlEscapeGrowth");

// Writes the bytes to out with every "&", "<" and ">" replaced by its entity, and
// returns the end of what was written. out must have room for
// kHtmlEscapeGrowth * length bytes.
inline char* HtmlEscapeTo(char* out, const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const HtmlEntity& entity = kHtmlEntities.entries[static_cast<unsigned char>(bytes[i])];
        if (entity.IsEntity()) {
            std::memcpy(out, entity.text,
                        kHtmlEscapeGrowth);  // within the room of this byte and those before
            out += entity.length;
        } else {
            *out++ = bytes[i];
        }
    }
    return out;
}
