// SPDX-License-Identifier: MIT
// Cuts lines of C or C++ source into pieces: keywords, numbers, operator runs,
// comments, literals and plain text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "KeywordTable.h"
#include "LineWindow.h"
#include "PieceClass.h"

namespace line_tokenizer {

// The bytes that make up operator runs.
constexpr char kOperatorChars[] = "!%&()*+,-./:;<=>?[]^{|}~";
static_assert(sizeof(kOperatorChars) - 1 == 24, "24 operator characters");

// What each byte value is to the tokenizer, built from kOperatorChars so a test
// costs one load.
enum ByteClass : unsigned char {
    kWordByte,    // letters, digits, "_", "#", "\\", control bytes, bytes of 128 or more, ...
    kOperator,    // one of kOperatorChars
    kSpace,       // space or tab
    kQuote,       // "
    kApostrophe,  // '
    kEnd,         // NUL, which ends a line
};

struct ByteClassTable {
    ByteClass of[256] = {};
    constexpr ByteClassTable() {
        for (const char* p = kOperatorChars; *p; ++p)
            of[static_cast<unsigned char>(*p)] = kOperator;
        of[static_cast<unsigned char>(' ')] = of[static_cast<unsigned char>('\t')] = kSpace;
        of[static_cast<unsigned char>('"')] = kQuote;
        of[static_cast<unsigned char>('\'')] = kApostrophe;
        of[0] = kEnd;
    }
};
constexpr ByteClassTable kByteClass;

inline ByteClass ClassOf(char c) {
    return kByteClass.of[static_cast<unsigned char>(c)];
}

}  // namespace line_tokenizer

// Finds the pieces of each line and hands each to a Writer with its class and its
// bytes, left to right, so that the pieces' bytes joined are the line. Recognising
// and writing are apart: the page writer is one Writer, a test's recorder another.
// A Writer has:
//   Halted()                      true when what follows would be dropped: the
//                                 tokenizer then leaves off the line
//   Piece(class, bytes, length)   a whole piece
//   Open(class) or Continue(class), then Text(bytes, length) and
//   TextUntil<stops...>(from, end) any number of times, then Close(class)
//                                 a comment or literal, found as its bytes are written;
//                                 Continue goes on with a block comment left open on
//                                 the line before, and only a block comment is left
//                                 without Close at the end of a line.
//
// Only an open block comment carries over from one line to the next; a literal
// still open at the end of its line is closed there.
template <class Writer>
class CLineTokenizer {
public:
    explicit CLineTokenizer(Writer* writer) : writer_(writer) {}

    // Forgets a block comment left open, as at the start of a page.
    void StartPage() { inBlockComment_ = false; }
    // True while a block comment is open at the end of the last line.
    bool InBlockComment() const { return inBlockComment_; }
    // Within ConvertLine, how far into the line the tokenizer has come: the
    // start of the window it is in.
    const char* Position() const { return position_; }

    // Cuts one line of length bytes into pieces. The line holds no NUL, the byte
    // after it is a NUL, LF or CR, and kSourceSlack bytes after its end can be read.
    void ConvertLine(const char* line, size_t length);

    // Hands over the pending word as a keyword or number piece when it is one;
    // a plain word stays in the plain text, which goes over with the spaces
    // around it. Does nothing when there is no pending word.
    void FlushToken();
    // True when the pending word is exactly one keyword of the table.
    bool IsKeyword() const {
        return pendingLength_ > 0 && IsKeywordText(pending_, static_cast<size_t>(pendingLength_));
    }
    // True when the pending word starts with a decimal digit or ".".
    bool IsNumberToken() const { return pendingLength_ > 0 && IsNumberWord(pending_); }
    // True for "0" to "9" only.
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

private:
    // True when the word at word is a number: it starts with a digit or ".".
    static bool IsNumberWord(const char* word) { return IsDigit(word[0]) || word[0] == '.'; }
    // A "." right before a digit belongs to a word ("1.5", ".5"), not to an operator run.
    static bool StartsNumber(const char* p) { return p[0] == '.' && IsDigit(p[1]); }
    // Hands over the plain text gathered before p.
    void PlainUpTo(const char* p) {
        if (p > plain_) writer_->Piece(PieceClass::kPlain, plain_, static_cast<size_t>(p - plain_));
        plain_ = p;
    }
    // The word or operator run that starts at start, the at-th byte of a window
    // whose masks are masks, in a line that ends at end; returns where it ends.
    const char* WordAt(const char* start, size_t at, const line_window::WindowMasks& masks,
                       const char* end);
    const char* OperatorsAt(const char* start, size_t at, const line_window::WindowMasks& masks,
                            const char* end);
    // From within a block comment to just after its "*/", or to end when it goes on.
    const char* BlockCommentRest(const char* p, const char* end);
    // A literal from its opening quote to just after its closing one, or to end.
    template <PieceClass C, char Quote>
    const char* Literal(const char* p, const char* end);

    Writer* writer_;
    bool inBlockComment_ = false;
    const char* position_ = nullptr;
    // The pending word: a view into the line, always one whole word of it.
    const char* pending_ = nullptr;
    int32_t pendingLength_ = 0;
    // Where the plain text not yet handed over starts: words that are neither
    // keywords nor numbers and the spaces between them go over as one piece.
    const char* plain_ = nullptr;
};

// Inlined where the lines of a page are converted: a call per line costs as much
// as a short line's pieces.
template <class Writer>
inline __attribute__((always_inline)) void CLineTokenizer<Writer>::ConvertLine(const char* line,
                                                                               size_t length) {
    using namespace line_tokenizer;
    using namespace line_window;
    static_assert(kReadFromEnd <= kSourceSlack, "the masks of a window are read within the slack");
    const char* p = position_ = line;
    const char* const end = line + length;
    pendingLength_ = 0;
    if (inBlockComment_) {  // the line starts inside a comment
        writer_->Continue(PieceClass::kBlockComment);
        p = BlockCommentRest(p, end);
    }
    plain_ = p;
    // A window from p on. A piece starts where a word, an operator run or a
    // literal starts. A window starts where a piece ended or after spaces, so its
    // first byte starts a piece unless it is a space: the starts need no byte from
    // before the window. A piece that runs past the window has the next window
    // start where it ends.
    while (p < end && !writer_->Halted()) {
        const char* const window = position_ = p;
        const size_t size = std::min(kWindow, static_cast<size_t>(end - p));
        const WindowMasks masks = Classify(window, end);
        const uint64_t inLine = size == kWindow ? ~uint64_t(0) : (uint64_t(1) << size) - 1;
        const uint64_t wordStarts = masks.words & ~(masks.words << 1) & inLine;
        uint64_t operatorStarts = masks.operators & ~(masks.operators << 1) & inLine;
        uint64_t starts = wordStarts | operatorStarts | (masks.quotes & inLine);
        p = window + size;
        while (starts) {
            const size_t at = static_cast<size_t>(__builtin_ctzll(starts));
            const char* const start = window + at;
            const char* next;
            if (wordStarts >> at & 1) {  // a word
                next = WordAt(start, at, masks, end);
            } else if (operatorStarts >> at & 1) {
                if (start[0] == '/' && start[1] == '/') {  // a line comment: the rest of the line
                    PlainUpTo(start);
                    writer_->Open(PieceClass::kLineComment);
                    writer_->template TextUntil<>(start, end);
                    writer_->Close(PieceClass::kLineComment);
                    plain_ = end;
                    return;
                }
                if (start[0] == '/' && start[1] == '*') {  // a block comment
                    PlainUpTo(start);
                    writer_->Open(PieceClass::kBlockComment);
                    writer_->Text(start, 2);
                    next = plain_ = BlockCommentRest(start + 2, end);
                    // After its "/" an operator character starts a run of its own.
                    if (next < window + size) {
                        operatorStarts |= masks.operators & uint64_t(1) << (next - window);
                        starts |= operatorStarts;
                    }
                } else {  // an operator run, "//" and "/*" after its first byte included
                    next = OperatorsAt(start, at, masks, end);
                }
            } else if (*start == '"') {  // a string literal
                PlainUpTo(start);
                next = plain_ = Literal<PieceClass::kString, '"'>(start, end);
            } else {  // a character literal
                PlainUpTo(start);
                next = plain_ = Literal<PieceClass::kCharacter, '\''>(start, end);
            }
            if (next >= window + size) {  // the piece runs into the next window
                p = next;
                break;
            }
            starts &= ~uint64_t(0) << (next - window);  // those within the piece are its own
        }
    }
    PlainUpTo(end);
}

template <class Writer>
inline __attribute__((always_inline)) const char* CLineTokenizer<Writer>::WordAt(
    const char* start, size_t at, const line_window::WindowMasks& masks, const char* end) {
    using namespace line_window;
    // Up to the next byte that is not part of a word; "." before a digit is. The
    // LF or CR after the line are word bytes to the masks, so the word is cut
    // at the line's end.
    uint64_t ends = ~masks.words >> at;
    const char* next = start + (ends ? __builtin_ctzll(ends) : kWindow - at);
    while (!ends && next < end) {  // the word runs past its window
        ends = ~Classify(next, end).words;
        next += ends ? __builtin_ctzll(ends) : kWindow;
    }
    next = std::min(next, end);
    pending_ = start;
    pendingLength_ = static_cast<int32_t>(next - start);
    FlushToken();
    return next;
}

template <class Writer>
inline __attribute__((always_inline)) const char* CLineTokenizer<Writer>::OperatorsAt(
    const char* start, size_t at, const line_window::WindowMasks& masks, const char* end) {
    using namespace line_tokenizer;
    uint64_t ends = ~masks.operators >> at;
    const char* next = ends ? start + __builtin_ctzll(ends) : start + (line_window::kWindow - at);
    if (!ends) {  // the run goes on past the window
        while (next < end && ClassOf(*next) == kOperator && !StartsNumber(next)) ++next;
    }
    PlainUpTo(start);
    writer_->Piece(PieceClass::kOperator, start, static_cast<size_t>(next - start));
    plain_ = next;
    return next;
}

template <class Writer>
inline __attribute__((always_inline)) void CLineTokenizer<Writer>::FlushToken() {
    static_assert(kSourceSlack >= 32,
                  "a word is looked up reading 32 bytes from its start, and may end its line");
    if (pendingLength_ == 0) return;
    const char* word = pending_;
    size_t length = static_cast<size_t>(pendingLength_);
    pendingLength_ = 0;
    if (IsKeywordText(word, length)) {
        PlainUpTo(word);
        writer_->Piece(PieceClass::kKeyword, word, length);
        plain_ = word + length;
    } else if (IsNumberWord(word)) {
        PlainUpTo(word);
        writer_->Piece(PieceClass::kNumber, word, length);
        plain_ = word + length;
    }
    // A plain word stays in the plain text.
}

template <class Writer>
const char* CLineTokenizer<Writer>::BlockCommentRest(const char* p, const char* end) {
    // Looking for "/" rather than "*" passes rows of stars at full speed; the "/"
    // ends the comment when the byte before it is a "*" of the comment's own (the
    // "*" of the opening "/*" is not: "/*/" stays open).
    const char* const start = p;
    for (;;) {
        p = writer_->template TextUntil<'/'>(p, end);
        if (p == end) {  // goes on past the line
            inBlockComment_ = true;
            return end;
        }
        writer_->Text(p, 1);
        ++p;
        if (p - 1 > start && p[-2] == '*') {  // "*/"
            writer_->Close(PieceClass::kBlockComment);
            inBlockComment_ = false;
            return p;
        }
    }
}

template <class Writer>
template <PieceClass C, char Quote>
const char* CLineTokenizer<Writer>::Literal(const char* p, const char* end) {
    writer_->Open(C);
    writer_->Text(p, 1);
    ++p;
    for (;;) {
        p = writer_->template TextUntil<Quote, '\\'>(p, end);
        if (p == end) {  // still open at the end of the line: closed here
            writer_->Close(C);
            return end;
        }
        if (*p == '\\') {  // a backslash and the byte it escapes
            size_t n = p + 1 < end ? 2 : 1;
            writer_->Text(p, n);
            p += n;
            continue;
        }
        writer_->Text(p, 1);  // the closing quote
        writer_->Close(C);
        return p + 1;
    }
}
