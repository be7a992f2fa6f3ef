// Turns one source text into one highlighted HTML page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FileStream.h"

class CStream;

// Call in this order: construct, BeginPage, ConvertAll, EndPage. The input stream
// is borrowed: never opened or closed here. The page is written in text mode, so
// each of its lines ends in CR LF.
class CHtmlConverter {
public:
    explicit CHtmlConverter(CStream* input);
    // Closes the page if it is still open.
    virtual ~CHtmlConverter();

    // Creates or truncates the page at path and writes its head. The head declares
    // UTF-8 when what is left of the input is UTF-8 with at least one non-ASCII
    // character, otherwise ISO-8859-1. When the page cannot be opened nothing is
    // written, and every later write fails.
    void BeginPage(const char* path);
    // Converts every line the input delivers, each followed by a line feed.
    void ConvertAll();
    // Writes the page tail and closes the page.
    void EndPage();
    // True when opening the page, any write to it or closing it failed.
    bool PageFailed() const { return pageFailed_; }

    // Writes the markup of one line (NUL-terminated, of any length); no line end.
    void ConvertLine(const char* line);
    // Writes the pending word, in a keyword or number span when it is one.
    void FlushToken() {
        if (pendingLength_ > 0 || spilling_) WritePending();
    }
    // True when the pending word is a keyword.
    bool IsKeyword();
    // True when the pending word starts with a decimal digit or ".".
    bool IsNumberToken();
    // True for "0" to "9" only.
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

private:
    static constexpr int32_t kTokenCapacity = 1024;
    static constexpr size_t kOutputCapacity = 64 * 1024;

    // Markup of our own: written as it is.
    void Put(char c) {
        if (outputLength_ == kOutputCapacity) FlushOutput();
        outputBuffer_[outputLength_++] = c;
    }
    void Put(const char* bytes, size_t length) {
        if (length > kOutputCapacity - outputLength_) {
            PutLong(bytes, length);
            return;
        }
        std::memcpy(outputBuffer_ + outputLength_, bytes, length);
        outputLength_ += length;
    }
    void PutLong(const char* bytes, size_t length);
    template <size_t N>
    void Put(const char (&literal)[N]) {
        Put(literal, N - 1);
    }
    // Source bytes that may hold "&", "<" or ">": written with those as entities.
    void PutSource(const char* bytes, size_t length);
    // Hands what is gathered to the page's stream. Writing through one buffer
    // makes the many small pieces of markup cheap.
    void FlushOutput();
    // Adds bytes to the pending word; a word that outgrows the buffer is written
    // out as it goes (it is too long to be a keyword).
    void AppendToken(const char* bytes, size_t length) {
        if (length <= 16 && static_cast<size_t>(pendingLength_) + length < kTokenCapacity) {
            for (size_t i = 0; i < length; ++i) pending_[pendingLength_ + i] = bytes[i];
            pendingLength_ += static_cast<int32_t>(length);
        } else {
            AppendLongToken(bytes, length);
        }
    }
    void AppendLongToken(const char* bytes, size_t length);
    void SpillToken();
    void WritePending();
    // Writes the pending word's bytes.
    void PutPending() {
        // Most words are short: one fixed-size copy (within both buffers) is much
        // cheaper than a call to copy a few bytes.
        constexpr size_t kShort = 16;
        size_t length = static_cast<size_t>(pendingLength_);
        if (length <= kShort && kOutputCapacity - outputLength_ >= kShort) {
            std::memcpy(outputBuffer_ + outputLength_, pending_, kShort);
            outputLength_ += length;
        } else {
            Put(pending_, length);
        }
    }
    bool InputIsUtf8();

    CStream* input_;
    CFileStream output_;
    char outputBuffer_[kOutputCapacity];
    size_t outputLength_;
    bool inBlockComment_;
    char pending_[kTokenCapacity];
    int32_t pendingLength_;
    bool spilling_;       // part of the pending word is already written
    bool spillIsNumber_;  // and its number span is open
    bool pageFailed_;
};
