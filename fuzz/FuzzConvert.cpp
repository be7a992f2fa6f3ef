// The whole conversion of any bytes into a page, through the same road as the
// program: what must hold of every page is checked by CheckPage.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ConvertFile.h"
#include "PageCheck.h"

namespace {

std::string Read(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

const std::string& SourcePath() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        return std::string(base && *base ? base : "/tmp") + "/buildhtml-fuzz-" + std::to_string(getpid()) + ".cpp";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& source = SourcePath();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::FILE* f = std::fopen(source.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ConvertOutcome outcome = ConvertFile(source);
    if (bytes.empty()) {
        if (outcome != ConvertOutcome::SourceNotLoadable) std::abort();
        return 0;
    }
    if (outcome != ConvertOutcome::PageWritten) {
        std::fprintf(stderr, "FuzzConvert: the page was not written\n");
        std::abort();
    }
    std::string problem = CheckPage(bytes, Read(PagePathFor(source)));
    if (!problem.empty()) {
        std::fprintf(stderr, "FuzzConvert: %s\n", problem.c_str());
        std::abort();
    }
    if (Read(source) != bytes) {
        std::fprintf(stderr, "FuzzConvert: the source changed\n");
        std::abort();
    }
    return 0;
}
