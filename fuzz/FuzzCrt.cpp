// SPDX-License-Identifier: MIT
// The run-time file layer: bytes written in text mode read back in text mode are
// the bytes written, whichever calls write and read them; in binary mode they
// are on disk unchanged.
//
// Input: one byte choosing the mode and how to read, then pieces, each a length
// byte (its low two bits choose put-character, put-string or write) and its
// bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CrtFile.h"
#include "FuzzFiles.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "FuzzCrt: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool text = (data[0] & 1) != 0;
    unsigned readHow = (data[0] >> 1) % 3;
    const unsigned chunk = 1 + (data[0] >> 3);
    static const std::string path = FuzzFilePath(".txt");

    CRT_FILE* f = crt_fopen(path.c_str(), text ? "wt" : "wb");
    if (!f) Fail("cannot create the file");
    std::string written;
    size_t i = 1;
    while (i < size) {
        unsigned how = data[i] & 3;
        size_t length = data[i] >> 2;
        ++i;
        if (length > size - i) length = size - i;
        const char* piece = reinterpret_cast<const char*>(data + i);
        i += length;
        if (how == 0) {
            for (size_t k = 0; k < length; ++k) {
                if (crt_fputc(static_cast<unsigned char>(piece[k]), f) !=
                    static_cast<unsigned char>(piece[k])) {
                    Fail("put-character failed");
                }
            }
            written.append(piece, length);
        } else if (how == 1) {
            std::string s(piece, strnlen(piece, length));  // put-string stops at a NUL
            if (crt_fputs(s.c_str(), f) < 0) Fail("put-string failed");
            written += s;
        } else {
            if (crt_fwrite(piece, 1, length, f) != length)
                Fail("write counted other than the caller's bytes");
            written.append(piece, length);
        }
    }
    if (crt_fclose(f) != 0) Fail("close failed");

    std::string disk = ReadWholeFile(path);
    if (!text && disk != written) Fail("binary mode changed the bytes");
    if (text) {
        std::string expected;
        for (char c : written) {
            if (c == '\n') expected += '\r';
            expected += c;
        }
        if (disk != expected) Fail("text mode stored other than LF as CR LF");
    }

    // get-string hands back C strings, which end at a NUL: read such data otherwise.
    if (readHow == 2 && written.find('\0') != std::string::npos) readHow = 0;
    f = crt_fopen(path.c_str(), text ? "rt" : "rb");
    if (!f) Fail("cannot open the file again");
    std::string back;
    std::vector<char> buffer(chunk + 1);
    if (readHow == 0) {
        for (int c; (c = crt_fgetc(f)) != CRT_EOF;) back += static_cast<char>(c);
    } else if (readHow == 1) {
        size_t n;
        while ((n = crt_fread(buffer.data(), 1, chunk, f)) > 0) {
            back.append(buffer.data(), n);
            if (n < chunk && !crt_feof(f)) Fail("a short read left the end unset");
        }
    } else {
        while (crt_fgets(buffer.data(), static_cast<int>(buffer.size()), f)) back += buffer.data();
    }
    if (!crt_feof(f) || crt_ferror(f)) Fail("the end of the file was not reached cleanly");
    crt_fclose(f);
    if (back != written) Fail("the bytes read back are not the bytes written");
    return 0;
}
