// SPDX-License-Identifier: MIT
// Turns one source text into one highlighted HTML page.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "FileStream.h"
#include "LineBuffer.h"
#include "LineTokenizer.h"
#include "PageWriter.h"

// Call in this order: construct, BeginPage (or BeginPageOnStandardOutput),
// ConvertAll, EndPage. The input stream is borrowed: never opened or closed
// here. The page is written in text mode, so each of its lines ends in CR LF.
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
    // When beneath is given, the page is begun only in a folder reached from it
    // without following a link, while the folder at its path is still that one
    // (see CFileStream::OpenBeside).
    void BeginPage(const char* path, unsigned permissions = 0666,
                   const WalkedFolder* beneath = nullptr);
    // Starts the page on standard output, where it is written as it goes.
    void BeginPageOnStandardOutput();
    // Converts every line the input delivers, each followed by a line feed, until
    // the input ends, the progress hook or the stop flag asks to stop, or a write
    // to the page fails. A line of any length is
    // one page line. The input is read with Read, a large piece at a time (a
    // memory stream's block is looked at in place, all but its last bytes), and
    // cut into lines as the memory stream's GetLine cuts them (see CLineBuffer).
    void ConvertAll();
    // Writes the page tail and closes the page: only when every write and the
    // close succeeded does it replace what stood at the path. A page never ended
    // (the converter destroyed before EndPage) leaves the path as it was.
    void EndPage();
    // True when beginning the page, any write to it or putting it in place failed,
    // or a line was too long for the memory left.
    bool PageFailed() const { return pageFailed_; }
    // Why the page failed, as CFileStream::LastError tells it.
    int PageError() const { return pageError_; }

    // Called by ConvertAll after each MiB of input or so, within a long line
    // too, with the bytes of input taken so far; when it returns false,
    // ConvertAll stops there.
    using ProgressHook = std::function<bool(uint64_t consumed)>;
    void SetProgressHook(ProgressHook hook) { progress_ = std::move(hook); }
    // A flag looked at each time the page writer hands its buffer (64 KiB) to
    // the page, so that a stop takes within a line of any length: once it is seen set, nothing more
    // is written, ConvertAll stops, and EndPage leaves the path as it was. nullptr (the default)
    // for none.
    void SetStopFlag(const std::atomic<bool>* stop) { writer_.SetStopFlag(stop); }
    // True when the progress hook or the stop flag stopped the page.
    bool Stopped() const { return stopped_ || writer_.Stopped(); }

    // Writes the markup of one line (NUL-terminated, of any length); no line end.
    void ConvertLine(const char* line);
    // The tokenizer's word questions (see CLineTokenizer); outside ConvertLine
    // there is no pending word.
    void FlushToken() { tokenizer_.FlushToken(); }
    bool IsKeyword() { return tokenizer_.IsKeyword(); }
    bool IsNumberToken() { return tokenizer_.IsNumberToken(); }
    static bool IsDigit(char c) { return CLineTokenizer<CPageWriter>::IsDigit(c); }

private:
    void WriteHead();
    // Notes the first failure of the page and why.
    void PageWriteFailed();
    void Failed(int error);
    // Notes a failure of the writer or the line buffer, if there was one.
    void NoteFailures();
    bool InputIsUtf8();
    // Tells the progress hook how far into a long line the conversion has come,
    // each MiB or so of it; called each time the writer hands its buffer over,
    // with how far the piece it writes had come (see CPageWriter).
    static void InLine(void* converter, const char* at);

    CStream* input_;
    CFileStream output_;
    CPageWriter writer_;
    CLineTokenizer<CPageWriter> tokenizer_;
    CLineBuffer line_;
    bool pageFailed_;
    int pageError_;
    ProgressHook progress_;
    // While ConvertAll runs: the line last told of from within, and where in it
    // the next report falls due.
    bool converting_ = false;
    const char* lineOfReport_ = nullptr;
    size_t nextReportInLine_ = 0;
    bool stopped_;
};
