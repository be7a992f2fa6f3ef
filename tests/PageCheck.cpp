#include "PageCheck.h"

#include <vector>

#include "MemC.h"
#include "PageText.h"
#include "Utf8.h"

namespace {

std::string Stored(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
    return out;
}

// The lines a converter is given, read from the bytes as the program reads them.
std::vector<std::string> SourceLines(const std::string& source) {
    std::vector<std::string> lines;
    CMemoryStream stream;
    if (!stream.Open(nullptr, OPEN_WRITE, nullptr)) return lines;
    if (!source.empty()) {
        stream.Write(source.data(), static_cast<unsigned>(source.size()));
        stream.Seek(0, 0);
    }
    char line[1024];
    while (stream.GetLine(line, sizeof line)) lines.emplace_back(line);  // cut at the first NUL
    return lines;
}

// The text a browser shows for page markup: tags removed, entities decoded.
std::string Shown(const std::string& markup, std::string* problem) {
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
        char c = markup[i];
        if (c == '<') {
            size_t end = markup.find('>', i);
            if (end == std::string::npos) {
                *problem = "a tag that does not end";
                return out;
            }
            i = end;
        } else if (c == '&') {
            static const struct {
                const char* entity;
                char byte;
            } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
            bool known = false;
            for (const auto& e : kEntities) {
                std::string entity = e.entity;
                if (markup.compare(i, entity.size(), entity) == 0) {
                    out += e.byte;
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
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string CheckPage(const std::string& source, const std::string& page) {
    Utf8Check utf8;
    utf8.Feed(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    std::string head;
    for (int i = 0; i < kPageHeadLines; ++i) {
        head += Stored(i == kPageCharsetLine && utf8.IsUtf8() ? kPageCharsetUtf8 : kPageHead[i]);
    }
    std::string tail;
    for (const char* line : kPageTail) tail += Stored(line);

    if (page.compare(0, head.size(), head) != 0) return "the page does not start with its head";
    if (page.size() < head.size() + tail.size() || page.compare(page.size() - tail.size(), tail.size(), tail) != 0) {
        return "the page does not end with its tail";
    }
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\n' && (i == 0 || page[i - 1] != '\r')) return "an LF that is not part of CR LF";
    }
    std::string body = page.substr(head.size(), page.size() - head.size() - tail.size());
    std::string problem;
    std::string shown = Shown(body, &problem);
    if (!problem.empty()) return problem;
    std::string expected;
    for (const std::string& line : SourceLines(source)) expected += line + "\r\n";
    if (shown != expected) {
        size_t at = 0;
        while (at < shown.size() && at < expected.size() && shown[at] == expected[at]) ++at;
        return "the page shows other text than the source from byte " + std::to_string(at);
    }
    return "";
}
