// SPDX-License-Identifier: MIT
// The whole conversion of any bytes into a page, through the same road as the
// program: what must hold of every page is checked by CheckPage.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ConvertFile.h"
#include "FuzzFiles.h"
#include "PageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string source = FuzzFilePath(".cpp");
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::FILE* f = std::fopen(source.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ConvertOptions options;
    options.stylesheet = false;
    ConvertOutcome outcome = ConvertFile(source, options).outcome;
    if (outcome != ConvertOutcome::PageWritten) {
        std::fprintf(stderr, "FuzzConvert: the page was not written\n");
        std::abort();
    }
    std::string problem = CheckPage(bytes, ReadWholeFile(PagePathFor(source)));
    if (!problem.empty()) {
        std::fprintf(stderr, "FuzzConvert: %s\n", problem.c_str());
        std::abort();
    }
    if (ReadWholeFile(source) != bytes) {
        std::fprintf(stderr, "FuzzConvert: the source changed\n");
        std::abort();
    }
    return 0;
}
