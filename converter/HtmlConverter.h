// Turns one source text into one highlighted HTML page.
#pragma once

#include "FileStream.h"
#include "LineBuffer.h"
#include "LineTokenizer.h"
#include "PageWriter.h"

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
    // Converts every line the input delivers, each followed by a line feed. A line
    // of any length is one page line. The input's GetLine must work as the memory
    // stream's does (see CLineBuffer).
    void ConvertAll();
    // Writes the page tail and closes the page.
    void EndPage();
    // True when opening the page, any write to it or closing it failed, or a line
    // was too long for the memory left.
    bool PageFailed() const { return pageFailed_ || writer_.Failed() || line_.OutOfMemory(); }

    // Writes the markup of one line (NUL-terminated, of any length); no line end.
    void ConvertLine(const char* line);
    // The tokenizer's word questions (see CLineTokenizer); outside ConvertLine
    // there is no pending word.
    void FlushToken() { tokenizer_.FlushToken(); }
    bool IsKeyword() { return tokenizer_.IsKeyword(); }
    bool IsNumberToken() { return tokenizer_.IsNumberToken(); }
    static bool IsDigit(char c) { return CLineTokenizer<CPageWriter>::IsDigit(c); }

private:
    bool InputIsUtf8();

    CStream* input_;
    CFileStream output_;
    CPageWriter writer_;
    CLineTokenizer<CPageWriter> tokenizer_;
    CLineBuffer line_;
    bool pageFailed_;
};
