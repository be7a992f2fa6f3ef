#include "PageHelpers.h"

#include "ConvertFile.h"
#include "HtmlConverter.h"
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
    if (start == std::string::npos || end == std::string::npos || end < start + open.size()) {
        return "(no page)";
    }
    start += open.size();
    return page.substr(start, end - start);
}

std::string Markup(const std::string& line) {
    TempDir dir;
    std::string path = dir.File("line.htm");
    {
        CHtmlConverter converter(nullptr);
        converter.BeginPage(path.c_str());
        converter.ConvertLine(line.c_str());
        converter.EndPage();
    }
    return PageBody(ReadBytes(path));
}
