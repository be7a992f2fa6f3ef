// Source bytes on their way into a page: the one place that decides which bytes a
// page cannot show as they are.
#pragma once

#include <cstddef>

struct HtmlEntity {
    const char* text;  // null when the byte is written as it is
    size_t length;
};

// Indexed by byte value: "&", "<" and ">" have entities, every other byte none.
struct HtmlEntityTable {
    HtmlEntity entries[256] = {};
    constexpr HtmlEntityTable() {
        entries['&'] = {"&amp;", 5};
        entries['<'] = {"&lt;", 4};
        entries['>'] = {"&gt;", 4};
    }
};
extern const HtmlEntityTable kHtmlEntities;

// Calls sink(data, length) for each run of text that together spell the bytes with
// every "&", "<" and ">" replaced by its entity.
template <typename Sink>
void HtmlEscape(const char* bytes, size_t length, Sink&& sink) {
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        const HtmlEntity& entity = kHtmlEntities.entries[static_cast<unsigned char>(bytes[i])];
        if (entity.text) {
            if (i > run) sink(bytes + run, i - run);
            sink(entity.text, entity.length);
            run = i + 1;
        }
    }
    if (length > run) sink(bytes + run, length - run);
}
