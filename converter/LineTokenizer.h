// SPDX-License-Identifier: MIT
// Cuts lines of C or C++ source into pieces: keywords, numbers, operator runs,
// comments, literals and plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KeywordTable.h"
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
    kEnd,         // NUL: the byte after the line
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

// The first byte at or after p that is not a word byte (kByteClass), p being in
// a line. Sixteen bytes are looked at a time, so a long word costs no branch per
// byte; the NUL after the line stops the scan, and the slack after it holds the
// rest of the last sixteen.
inline const char* WordEnd(const char* p) {
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    static_assert(16 <= kSourceSlack, "sixteen bytes from the NUL on stay within the slack");
    for (;; p += 16) {
        Bytes v;
        std::memcpy(&v, p, 16);
        // The bytes that end a word, by ranges of ASCII: space to "/" but "#" and
        // "$", ":" to "?", "[", "]", "^", "{" to "~", and NUL and tab.
        auto stop = (((v - 0x20) < 16) & (v != '#') & (v != '$')) | ((v - 0x3A) < 6) |
                    (((v - 0x5B) < 4) & (v != '\\')) | ((v - 0x7B) < 4) | (v == 0) | (v == '\t');
        uint64_t half[2];
        std::memcpy(half, &stop, 16);
        if (half[0] | half[1]) {
            static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                          "the first byte is the lowest");
            return p + (half[0] ? __builtin_ctzll(half[0]) / 8 : 8 + __builtin_ctzll(half[1]) / 8);
        }
    }
}

// The first byte at or after p that is neither a space nor a tab, p being in a
// line; like WordEnd, sixteen bytes at a time.
inline const char* SpaceEnd(const char* p) {
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    for (;; p += 16) {
        Bytes v;
        std::memcpy(&v, p, 16);
        auto other = (v != ' ') & (v != '\t');
        uint64_t half[2];
        std::memcpy(half, &other, 16);
        if (half[0] | half[1]) {
            return p + (half[0] ? __builtin_ctzll(half[0]) / 8 : 8 + __builtin_ctzll(half[1]) / 8);
        }
    }
}

}  // namespace line_tokenizer

// Finds the pieces of each line and hands each to a Writer with its class and its
// bytes, left to right, so that the pieces' bytes joined are the line. Recognising
// and writing are apart: the page writer is one Writer, a test's recorder another.
// A Writer has:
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

    // Cuts one line of length bytes into pieces. The line holds no NUL, a NUL
    // follows it, and kSourceSlack bytes after its end can be read.
    void ConvertLine(const char* line, size_t length);

    // Hands over the pending word: as a keyword or number piece when it is one,
    // otherwise as plain text. Does nothing when there is no pending word.
    void FlushToken();
    // True when the pending word is exactly one keyword of the table.
    bool IsKeyword() const {
        return pendingLength_ > 0 && IsKeywordText(pending_, static_cast<size_t>(pendingLength_));
    }
    // True when the pending word starts with a decimal digit or ".".
    bool IsNumberToken() const {
        return pendingLength_ > 0 && (IsDigit(pending_[0]) || pending_[0] == '.');
    }
    // True for "0" to "9" only.
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

private:
    // A "." right before a digit belongs to a word ("1.5", ".5"), not to an operator run.
    static bool StartsNumber(const char* p) { return p[0] == '.' && IsDigit(p[1]); }
    // Hands over the plain text gathered before p.
    void PlainUpTo(const char* p) {
        if (p > plain_)
            writer_->Piece(PieceClass::kPlain, plain_, static_cast<size_t>(p - plain_));
        plain_ = p;
    }
    // From within a block comment to just after its "*/", or to end when it goes on.
    const char* BlockCommentRest(const char* p, const char* end);
    // A literal from its opening quote to just after its closing one, or to end.
    template <PieceClass C, char Quote>
    const char* Literal(const char* p, const char* end);

    Writer* writer_;
    bool inBlockComment_ = false;
    // The pending word: a view into the line, always one whole word of it.
    const char* pending_ = nullptr;
    int32_t pendingLength_ = 0;
    // Where the plain text not yet handed over starts: words that are neither
    // keywords nor numbers and the spaces between them go over as one piece.
    const char* plain_ = nullptr;
};

template <class Writer>
void CLineTokenizer<Writer>::ConvertLine(const char* line, size_t length) {
    using namespace line_tokenizer;
    const char* p = line;
    const char* const end = line + length;
    pendingLength_ = 0;
    if (inBlockComment_) {  // the line starts inside a comment
        writer_->Continue(PieceClass::kBlockComment);
        p = BlockCommentRest(p, end);
    }
    plain_ = p;
    // Every scan below stops at the NUL after the line, whose class is kEnd. The
    // branches are tried in the order of how often they are taken in code.
    while (p < end) {
        ByteClass k = ClassOf(*p);
        if (k == kOperator && !StartsNumber(p)) {
            if (p[1] == '/' || p[1] == '*') {
                if (p[0] == '/' && p[1] == '/') {  // a line comment: the rest of the line
                    PlainUpTo(p);
                    writer_->Open(PieceClass::kLineComment);
                    writer_->template TextUntil<>(p, end);
                    writer_->Close(PieceClass::kLineComment);
                    p = plain_ = end;
                    continue;
                }
                if (p[0] == '/' && p[1] == '*') {  // a block comment opens
                    PlainUpTo(p);
                    writer_->Open(PieceClass::kBlockComment);
                    writer_->Text(p, 2);
                    p = plain_ = BlockCommentRest(p + 2, end);
                    continue;
                }
            }
            // A run of operator characters, "//" and "/*" after the first included.
            PlainUpTo(p);
            const char* q = p + 1;
            while (ClassOf(*q) == kOperator && !StartsNumber(q)) ++q;
            writer_->Piece(PieceClass::kOperator, p, static_cast<size_t>(q - p));
            p = plain_ = q;
            continue;
        }
        if (k == kSpace) {  // spaces and tabs end a word and join the plain text
            p = SpaceEnd(p + 1);
            continue;
        }
        if (k == kQuote) {  // a string literal
            PlainUpTo(p);
            p = plain_ = Literal<PieceClass::kString, '"'>(p, end);
            continue;
        }
        if (k == kApostrophe) {  // a character literal
            PlainUpTo(p);
            p = plain_ = Literal<PieceClass::kCharacter, '\''>(p, end);
            continue;
        }
        // A word, up to the next byte that is not part of one; "." before a digit
        // belongs to it.
        const char* q = p + 1;
        for (;;) {
            q = WordEnd(q);
            if (!StartsNumber(q))
                break;
            ++q;
        }
        pending_ = p;
        pendingLength_ = static_cast<int32_t>(q - p);
        FlushToken();
        p = q;
        if (ClassOf(*p) == kSpace)
            p = SpaceEnd(p + 1);  // what most often follows a word
    }
    PlainUpTo(end);
}

template <class Writer>
inline __attribute__((always_inline)) void CLineTokenizer<Writer>::FlushToken() {
    if (pendingLength_ == 0)
        return;
    const char* word = pending_;
    size_t length = static_cast<size_t>(pendingLength_);
    pendingLength_ = 0;
    if (IsKeywordText(word, length)) {
        PlainUpTo(word);
        writer_->Piece(PieceClass::kKeyword, word, length);
        plain_ = word + length;
    } else if (IsDigit(word[0]) || word[0] == '.') {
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
