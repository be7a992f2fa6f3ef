// SPDX-License-Identifier: MIT
// Files the fuzz targets work on.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A file of this process's own under $TMPDIR (or /tmp), named with extension.
inline std::string FuzzFilePath(const char* extension) {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/buildhtml-fuzz-" +
           std::to_string(getpid()) + extension;
}

// The bytes of a file, read without the project's own layers; empty when it
// cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}
