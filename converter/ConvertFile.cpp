#include "ConvertFile.h"

#include "CrtFile.h"
#include "HtmlConverter.h"
#include "MemC.h"

std::string PagePathFor(const std::string& sourcePath) { return sourcePath + ".htm"; }

ConvertOutcome ConvertFile(const std::string& sourcePath) {
    CMemoryStream source;
    if (!source.Open(sourcePath.c_str(), OPEN_READ, nullptr)) {
        return ConvertOutcome::SourceNotLoadable;
    }
    std::string page = PagePathFor(sourcePath);
    // Writing the page must never overwrite the source through a link.
    if (crt_same_file(sourcePath.c_str(), page.c_str())) {
        return ConvertOutcome::PageNotWritable;
    }
    CHtmlConverter converter(&source);
    converter.BeginPage(page.c_str());
    converter.ConvertAll();
    converter.EndPage();
    return converter.PageFailed() ? ConvertOutcome::PageNotWritable : ConvertOutcome::PageWritten;
}
