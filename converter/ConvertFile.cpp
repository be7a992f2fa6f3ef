#include "ConvertFile.h"

#include "HtmlConverter.h"
#include "MemC.h"

std::string PagePathFor(const std::string& sourcePath) { return sourcePath + ".htm"; }

ConvertOutcome ConvertFile(const std::string& sourcePath) {
    CMemoryStream source;
    if (!source.Open(sourcePath.c_str(), OPEN_READ, nullptr)) {
        return ConvertOutcome::SourceNotLoadable;
    }
    CHtmlConverter converter(&source);
    converter.BeginPage(PagePathFor(sourcePath).c_str());
    converter.ConvertAll();
    converter.EndPage();
    return converter.PageFailed() ? ConvertOutcome::PageNotWritable : ConvertOutcome::PageWritten;
}
