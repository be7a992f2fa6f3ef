// Turns one source text into one highlighted HTML page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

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

    // Starts the page of path, in a new temporary file beside it made with the
    // permission bits given (less the umask), and writes its head. The head
    // declares UTF-8 when what is left of the input is UTF-8 with at least one
    // non-ASCII character, otherwise ISO-8859-1. When the page cannot be begun
    // nothing is written, and every later write fails.
    void BeginPage(const char* path, unsigned permissions = 0666);
    // Starts the page on standard output, where it is written as it goes.
    void BeginPageOnStandardOutput();
    // Converts every line the input delivers, each followed by a line feed, until
    // the input ends or the progress hook asks to stop.
    void ConvertAll();
    // Writes the page tail and closes the page: only when every write and the
    // close succeeded does it replace what stood at the path. A page never ended
    // (the converter destroyed before EndPage) leaves the path as it was.
    void EndPage();
    // True when beginning the page, any write to it or putting it in place failed.
    bool PageFailed() const { return pageFailed_; }
    // Why the page failed, as CFileStream::LastError tells it.
    int PageError() const { return pageError_; }

    // Called by ConvertAll after each MiB of input or so, with the bytes of input
    // taken so far; when it returns false, ConvertAll stops there.
    using ProgressHook = std::function<bool(uint64_t consumed)>;
    void SetProgressHook(ProgressHook hook) { progress_ = std::move(hook); }
    // True when the progress hook stopped ConvertAll.
    bool Stopped() const { return stopped_; }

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
    void WriteHead();
    // Notes the first failure of the page and why.
    void PageWriteFailed();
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
    int pageError_;
    ProgressHook progress_;
    bool stopped_;
};
