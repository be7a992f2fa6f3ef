// SPDX-License-Identifier: MIT

#include "PageCheck.h"

#include "PageText.h"

namespace {

// Gives text the way a page stores it, with a CR before each LF. The text must come with bare LFs,
// since a CR LF would turn into CR CR LF.
std::string Stored(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
    return out;
}

// The text a browser shows for the page's lines: tags removed, entities decoded.
// Notes in *problem the first thing that is not as a page line may be.
std::string Shown(const std::string& markup, std::string* problem) {
    static const struct {
        const char* entity;
        char byte;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    // Class values stand without quotes, so the class is what lies between this prefix and the
    // closing '>'.
    const std::string kOpen = "<span class=";
    const std::string kClose = "</span>";
    std::string out;
    std::string openSpan;  // the class of the span open here, if any
    size_t line = 1;
    for (size_t i = 0; i < markup.size(); ++i) {
        char c = markup[i];
        if (c == '<') {
            size_t end = markup.find('>', i);
            if (end == std::string::npos) {
                *problem = "a tag that does not end";
                return out;
            }
            std::string tag = markup.substr(i, end + 1 - i);
            if (tag == kClose) {
                if (openSpan.empty()) {
                    *problem = "a span closed that is not open, on line " + std::to_string(line);
                    return out;
                }
                openSpan.clear();
            } else if (tag.compare(0, kOpen.size(), kOpen) == 0) {
                if (!openSpan.empty()) {
                    *problem = "a span inside a span, on line " + std::to_string(line);
                    return out;
                }
                // For "<span class=keyword>", 20 bytes less the 12 of the prefix and the '>' leave
                // the 7 of "keyword".
                openSpan = tag.substr(kOpen.size(), tag.size() - kOpen.size() - 1);
            } else {
                *problem = "an unknown tag " + tag;
                return out;
            }
            // Stops on the '>' and lets the loop step past it, so nothing inside a tag is taken
            // for text.
            i = end;
        } else if (c == '&') {
            bool known = false;
            for (const auto& e : kEntities) {
                std::string entity = e.entity;
                if (markup.compare(i, entity.size(), entity) == 0) {
                    out += e.byte;
                    // Stops on the entity's ';' for the same reason: "&lt;" at 5 sets i to 8, and
                    // the loop goes on at 9.
                    i += entity.size() - 1;
                    known = true;
                    break;
                }
            }
            if (!known) {
                *problem = "an '&' that starts no entity";
                return out;
            }
        } else if (c == '>') {
            *problem = "a '>' outside a tag";
            return out;
        } else {
            // Tested before the line is counted, so the message names the line that this LF ends.
            if (c == '\n' && !openSpan.empty() && openSpan != "commblock") {
                *problem = "a " + openSpan + " span open at the end of line " +
                           std::to_string(line) + " (only a commblock span may go on past it)";
                return out;
            }
            line += c == '\n';
            out += c;
        }
    }
    if (!openSpan.empty()) *problem = "a " + openSpan + " span open at the end of the page";
    return out;
}

}  // namespace

std::vector<std::string> SourceLines(const std::string& source) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final LF leaves start at the size, so no empty line is added after it, and an empty source
    // has no lines.
    while (start < source.size()) {
        size_t lf = source.find('\n', start);
        size_t end = lf == std::string::npos ? source.size() : lf;
        size_t content = end;
        // In "a\r\nb" the LF is at 2 and content drops to 1, which gives "a". The test against
        // start keeps an empty first line from looking at a byte before the source.
        if (lf != std::string::npos && content > start && source[content - 1] == '\r') --content;
        std::string line = source.substr(start, content - start);
        // Without a NUL, find returns npos and substr keeps the whole line.
        lines.push_back(line.substr(0, line.find('\0')));
        start = lf == std::string::npos ? source.size() : lf + 1;
    }
    return lines;
}

bool IsUtf8Text(const std::string& bytes) {
    bool nonAscii = false;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        // The sequence's length and the smallest code point it may stand for.
        size_t length;
        unsigned long least;
        unsigned long code;
        if ((lead & 0xE0) == 0xC0) {
            // The leads C0 and C1 pass here and fail below by their value: C0 AF gives 0x2F, less
            // than 0x80.
            length = 2, least = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, least = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, least = 0x10000, code = lead & 0x07;
        } else {
            // A continuation byte with no lead before it, or a byte from F8 up.
            return false;
        }
        if (i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each further byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            code = code << 6 | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    // Plain ASCII and empty input answer false although they are valid UTF-8, so their pages must
    // keep the charset line of kPageHead.
    return nonAscii;
}

std::string CheckPage(const std::string& source, const std::string& page) {
    const bool utf8 = IsUtf8Text(source);
    std::string head;
    for (int i = 0; i < kPageHeadLines; ++i) {
        head += Stored(i == kPageCharsetLine && utf8 ? kPageCharsetUtf8 : kPageHead[i]);
    }
    std::string tail;
    for (const char* line : kPageTail) tail += Stored(line);

    if (page.compare(0, head.size(), head) != 0) return "the page does not start with its head";
    // The size comes first: it keeps the subtraction from wrapping and the tail from overlapping
    // the head, and the cut of the body below depends on it.
    if (page.size() < head.size() + tail.size() ||
        page.compare(page.size() - tail.size(), tail.size(), tail) != 0) {
        return "the page does not end with its tail";
    }
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\n' && (i == 0 || page[i - 1] != '\r'))
            return "an LF that is not part of CR LF";
    }
    std::string body = page.substr(head.size(), page.size() - head.size() - tail.size());
    std::string problem;
    std::string shown = Shown(body, &problem);
    // A markup fault is reported before the texts are compared, because Shown may have stopped
    // midway and its text would differ for that reason alone.
    if (!problem.empty()) return problem;
    std::string expected;
    // The last line gets a line end here even when the source has none after it.
    for (const std::string& line : SourceLines(source)) expected += line + "\r\n";
    if (shown != expected) {
        size_t at = 0;
        size_t line = 1;
        while (at < shown.size() && at < expected.size() && shown[at] == expected[at])
            line += shown[at++] == '\n';
        return "the page shows other text than the source from byte " + std::to_string(at) +
               ", on line " + std::to_string(line);
    }
    return "";
}
