// SPDX-License-Identifier: MIT

#include "Utf8.h"

#include <cstdint>
#include <cstring>

#include "ByteBlock.h"

// Checks UTF-8 one byte at a time as a small state machine whose state lives in the members, so a
// sequence may be split between two calls. A lead byte sets how many continuation bytes are due
// and the range of the first; each continuation byte is then held to that range. Once a byte is
// refused, valid_ stays false and later calls read nothing.
void Utf8Check::Feed(const unsigned char* bytes, size_t length) {
    size_t i = 0;
    while (valid_ && i < length) {
        if (pending_ == 0) {
            // Most source text is ASCII: skip it 64 bytes at a time, then eight.
            while (i + 64 <= length) {
                using namespace byte_block;
                const char* at = reinterpret_cast<const char*>(bytes + i);
                Bytes any = Load(at) | Load(at + 16) | Load(at + 32) | Load(at + 48);
                if (BitsOf(reinterpret_cast<Matches>(any) < 0) != 0) break;
                i += 64;
            }
            while (i + 8 <= length) {
                uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                if (word & 0x8080808080808080ull) break;
                i += 8;
            }
            // The skips may have used up the bytes; reading on would pass the end.
            if (i == length) break;
        }
        unsigned char b = bytes[i++];
        if (pending_ > 0) {
            if (b < low_ || b > high_) {
                valid_ = false;
            }
            --pending_;
            // Only the first continuation byte has a narrowed range: E0 80 fails, being below A0,
            // while in E0 A0 80 the last byte is held to 80..BF again.
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (b < 0x80) continue;
        nonAscii_ = true;
        // C0 and C1 could only begin overlong forms, so they fall to the last branch, as does a
        // stray continuation byte.
        if (b >= 0xC2 && b <= 0xDF) {
            pending_ = 1;
        } else if (b == 0xE0) {  // no overlong three-byte forms
            pending_ = 2;
            low_ = 0xA0;
        } else if (b == 0xED) {  // no surrogates
            pending_ = 2;
            high_ = 0x9F;
        } else if (b >= 0xE1 && b <= 0xEF) {
            pending_ = 2;
        } else if (b == 0xF0) {  // no overlong four-byte forms
            pending_ = 3;
            low_ = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            pending_ = 3;
        } else if (b == 0xF4) {  // nothing above U+10FFFF
            pending_ = 3;
            high_ = 0x8F;
        } else {
            valid_ = false;
        }
    }
}
