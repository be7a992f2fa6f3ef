// SPDX-License-Identifier: MIT

#include "PageHelpers.h"

#include "ConvertFile.h"
#include "LineTokenizer.h"
#include "MemC.h"
#include "PageWriter.h"
#include "TestFiles.h"

std::string PageOf(const std::string& sourceBytes) {
    TempDir dir;
    std::string source = dir.File("source.cpp");
    WriteBytes(source, sourceBytes);
    ConvertFile(source);
    return ReadBytes(PagePathFor(source));
}

std::string PageBody(const std::string& page) {
    const std::string open = "<pre>\r\n";
    const std::string close = "</pre>\r\n</span>\r\n";
    size_t start = page.find(open);
    size_t end = page.rfind(close);
    // An empty body has end exactly at start + open.size() and gives "", which stays distinct from
    // "(no page)".
    if (start == std::string::npos || end == std::string::npos || end < start + open.size()) {
        return "(no page)";
    }
    start += open.size();
    return page.substr(start, end - start);
}

std::string Markup(const std::string& lines) {
    CMemoryStream page;
    page.Open(nullptr, OPEN_WRITE, nullptr);
    {
        CPageWriter writer(&page);
        CLineTokenizer<CPageWriter> tokenizer(&writer);
        bool first = true;
        for (const std::string& line : CutAtLineFeeds(lines)) {
            // The LF goes between lines and not after the last, so the result has as many line
            // ends as the input.
            if (!first) writer.Raw("\n", 1);
            first = false;
            // The length is that of the line alone; the slack behind it is there to be noticed if
            // the tokenizer reads too far.
            tokenizer.ConvertLine(WithSlack(line).c_str(), line.size());
        }
        // Must come before GetSize, so that bytes the writer still holds are counted.
        writer.Flush();
    }
    std::string out(page.GetSize(), '\0');
    page.Seek(0, 0);
    out.resize(page.Read(out.data(), static_cast<unsigned>(out.size())));
    return out;
}

std::string WithSlack(const std::string& bytes) {
    // As in the line buffer, where the next line follows: bytes that would make
    // pieces of their own if they were taken for the line's.
    std::string slack(1, '\0');
    while (slack.size() < kSourceSlack) slack += "};/*'\"<&x";
    return bytes + slack.substr(0, kSourceSlack);
}

std::vector<std::string> CutAtLineFeeds(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // The rest after the last LF is a line even when empty: "a\n" gives "a" and "", and an empty
    // text gives one empty line.
    lines.push_back(text.substr(start));
    return lines;
}
