#include "HtmlConverter.h"

#include <cstring>

#include "HtmlEscape.h"
#include "KeywordTable.h"
#include "PageText.h"
#include "Stream.h"
#include "Utf8.h"

namespace {

// The bytes that make up operator runs.
constexpr char kOperatorChars[] = "!%&()*+,-./:;<=>?[]^{|}~";
static_assert(sizeof(kOperatorChars) - 1 == 24, "24 operator characters");

// What each byte value is to the tokenizer, built from kOperatorChars so a test
// costs one load.
enum ByteClass : unsigned char {
    kWordByte,    // letters, digits, "_", "#", "\\", bytes of 128 or more, ...
    kOperator,    // one of kOperatorChars
    kSpace,       // space or tab
    kQuote,       // "
    kApostrophe,  // '
    kEnd,         // NUL
};

struct ByteClassTable {
    ByteClass of[256] = {};
    constexpr ByteClassTable() {
        for (const char* p = kOperatorChars; *p; ++p) of[static_cast<unsigned char>(*p)] = kOperator;
        of[static_cast<unsigned char>(' ')] = of[static_cast<unsigned char>('\t')] = kSpace;
        of[static_cast<unsigned char>('"')] = kQuote;
        of[static_cast<unsigned char>('\'')] = kApostrophe;
        of[0] = kEnd;
    }
};
constexpr ByteClassTable kByteClass;

// Every byte that has an entity is an operator character, so a word never holds
// one and is written as it stands; operator runs, comments and literals go
// through the escaping.
constexpr bool EntityBytesAreOperators() {
    constexpr HtmlEntityTable entities;
    for (int c = 0; c < 256; ++c) {
        if (entities.entries[c].text && kByteClass.of[c] != kOperator) return false;
    }
    return true;
}
static_assert(EntityBytesAreOperators(), "words must never need an entity");

inline ByteClass ClassOf(char c) { return kByteClass.of[static_cast<unsigned char>(c)]; }

// A "." right before a digit belongs to a word ("1.5", ".5"), not to an operator run.
inline bool StartsNumber(const char* p) { return p[0] == '.' && CHtmlConverter::IsDigit(p[1]); }

// The line buffer ConvertAll reads into: lines of up to 1023 bytes come whole.
constexpr unsigned kLineBuffer = 1024;
// How much of the input BeginPage reads at a time to tell its character set.
constexpr unsigned kCharsetChunk = 64 * 1024;

}  // namespace

CHtmlConverter::CHtmlConverter(CStream* input)
    : input_(input),
      outputLength_(0),
      inBlockComment_(false),
      pendingLength_(0),
      spilling_(false),
      spillIsNumber_(false),
      pageFailed_(false),
      pageError_(0),
      stopped_(false) {}

CHtmlConverter::~CHtmlConverter() {
    FlushOutput();
    output_.Close();
}

void CHtmlConverter::PageWriteFailed() {
    if (!pageFailed_) pageError_ = output_.LastError();
    pageFailed_ = true;
}

void CHtmlConverter::FlushOutput() {
    if (outputLength_ > 0 && output_.Write(outputBuffer_, static_cast<unsigned>(outputLength_)) != outputLength_) {
        PageWriteFailed();
    }
    outputLength_ = 0;
}

void CHtmlConverter::PutLong(const char* bytes, size_t length) {
    FlushOutput();
    if (length > kOutputCapacity) {
        if (output_.Write(bytes, static_cast<unsigned>(length)) != length) PageWriteFailed();
        return;
    }
    std::memcpy(outputBuffer_, bytes, length);
    outputLength_ = length;
}

void CHtmlConverter::PutSource(const char* bytes, size_t length) {
    while (length * kHtmlEscapeGrowth > kOutputCapacity - outputLength_) {
        FlushOutput();
        size_t take = kOutputCapacity / kHtmlEscapeGrowth;
        if (length <= take) break;
        outputLength_ = static_cast<size_t>(HtmlEscapeTo(outputBuffer_, bytes, take) - outputBuffer_);
        bytes += take;
        length -= take;
    }
    outputLength_ = static_cast<size_t>(HtmlEscapeTo(outputBuffer_ + outputLength_, bytes, length) - outputBuffer_);
}

bool CHtmlConverter::InputIsUtf8() {
    // Reads exactly what is left, so a memory stream's end flag stays clear, then
    // goes back. An empty input is not asked for its place: a memory stream
    // without a block would count that as a failure.
    unsigned size = input_ ? input_->GetSize() : 0;
    if (size == 0) {
        return false;
    }
    int32_t start = input_->Tell();
    if (start < 0 || static_cast<unsigned>(start) >= size) {
        return false;
    }
    unsigned left = size - static_cast<unsigned>(start);
    Utf8Check check;
    unsigned char chunk[kCharsetChunk];
    while (left > 0 && check.CanStillBeUtf8()) {
        unsigned want = left < kCharsetChunk ? left : kCharsetChunk;
        unsigned got = input_->Read(chunk, want);
        check.Feed(chunk, got);
        if (got < want) break;
        left -= got;
    }
    bool utf8 = left == 0 && check.IsUtf8();
    return input_->Seek(start, 0) == 0 && utf8;
}

void CHtmlConverter::BeginPage(const char* path, unsigned permissions) {
    if (!output_.OpenBeside(path, OPEN_WRITE, permissions)) {
        PageWriteFailed();
        return;
    }
    WriteHead();
}

void CHtmlConverter::BeginPageOnStandardOutput() {
    if (!output_.OpenStandardOutput(OPEN_WRITE)) {
        PageWriteFailed();
        return;
    }
    WriteHead();
}

void CHtmlConverter::WriteHead() {
    bool utf8 = InputIsUtf8();
    for (int i = 0; i < kPageHeadLines; ++i) {
        const char* line = i == kPageCharsetLine && utf8 ? kPageCharsetUtf8 : kPageHead[i];
        Put(line, std::strlen(line));
    }
}

void CHtmlConverter::ConvertAll() {
    inBlockComment_ = false;  // a comment never carries over from an earlier page
    char line[kLineBuffer];
    // A line is at most kLineBuffer - 1 bytes, so this many of them are about a MiB.
    constexpr unsigned kLinesPerReport = 1024;
    unsigned untilReport = kLinesPerReport;
    while (input_ && input_->GetLine(line, kLineBuffer)) {
        ConvertLine(line);
        Put('\n');
        if (progress_ && --untilReport == 0) {
            untilReport = kLinesPerReport;
            int32_t consumed = input_->Tell();
            if (!progress_(consumed < 0 ? 0 : static_cast<uint64_t>(consumed))) {
                stopped_ = true;
                return;
            }
        }
    }
}

void CHtmlConverter::EndPage() {
    for (const char* line : kPageTail) {
        Put(line, std::strlen(line));
    }
    FlushOutput();
    if (pageFailed_) {
        output_.Close();  // removes the unfinished page
    } else if (!output_.CloseIntoPlace(true)) {
        PageWriteFailed();
    }
}

// One pass over the line. Comment and literal bodies and words are taken as whole
// runs; the result is the same as deciding byte by byte, since a space or tab in
// them is written as it is and a backslash run only matters inside a literal.
void CHtmlConverter::ConvertLine(const char* line) {
    pendingLength_ = 0;
    spilling_ = false;
    bool inString = false;
    bool inCharacter = false;
    const char* p = line;
    while (*p != '\0') {
        if (inBlockComment_) {  // inside /* ... */: up to "*/" or the end of the line
            const char* q = std::strchr(p, '*');
            while (q && q[1] != '/') q = std::strchr(q + 1, '*');
            if (!q) q = p + std::strlen(p);
            PutSource(p, static_cast<size_t>(q - p));
            p = q;
            if (*p != '\0') {
                Put("*/</span>");
                p += 2;
                inBlockComment_ = false;
            }
            continue;
        }
        if (inString || inCharacter) {  // inside a literal: up to a quote after an even backslash run
            const char close = inString ? '"' : '\'';
            const char* q = p;
            int backslashes = 0;
            while (*q != '\0' && !(*q == close && backslashes % 2 == 0)) {
                backslashes = *q == '\\' ? backslashes + 1 : 0;
                ++q;
            }
            PutSource(p, static_cast<size_t>(q - p));
            p = q;
            if (*p != '\0') {
                Put(inString ? "\"</span>" : "'</span>");
                ++p;
                inString = inCharacter = false;
            }
            continue;
        }
        const char c = *p;
        switch (ClassOf(c)) {
            case kSpace: {  // white space ends a word
                FlushToken();
                const char* q = p + 1;
                while (ClassOf(*q) == kSpace) ++q;
                Put(p, static_cast<size_t>(q - p));
                p = q;
                break;
            }
            case kQuote:  // string literal opens
                FlushToken();
                Put("<span class=string>\"");
                inString = true;
                ++p;
                break;
            case kApostrophe:  // character literal opens
                FlushToken();
                Put("<span class=string>'");
                inCharacter = true;
                ++p;
                break;
            case kOperator:
                if (c == '/' && p[1] == '/') {  // line comment: the rest of the line
                    FlushToken();
                    Put("<span class=comment>//");
                    p += 2;
                    PutSource(p, std::strlen(p));
                    Put("</span>");
                    return;
                }
                if (c == '/' && p[1] == '*') {  // block comment opens
                    FlushToken();
                    Put("<span class=commblock>/*");
                    p += 2;
                    inBlockComment_ = true;
                    break;
                }
                if (!StartsNumber(p)) {  // a run of operator characters, "//" and "/*" included
                    FlushToken();
                    Put("<span class=operator>");
                    const char* q = p + 1;
                    while (ClassOf(*q) == kOperator && !StartsNumber(q)) ++q;
                    PutSource(p, static_cast<size_t>(q - p));
                    p = q;
                    Put("</span>");
                    break;
                }
                [[fallthrough]];
            case kWordByte: {  // a word, up to the next byte that is not part of one
                const char* q = p + 1;
                for (;;) {
                    while (ClassOf(*q) == kWordByte) ++q;
                    if (!StartsNumber(q)) break;
                    ++q;
                }
                AppendToken(p, static_cast<size_t>(q - p));
                p = q;
                break;
            }
            case kEnd:
                break;
        }
    }
    FlushToken();
}

void CHtmlConverter::AppendLongToken(const char* bytes, size_t length) {
    while (length > 0) {
        size_t room = static_cast<size_t>(kTokenCapacity - 1 - pendingLength_);
        if (room == 0) {
            SpillToken();
            continue;
        }
        size_t take = length < room ? length : room;
        std::memcpy(pending_ + pendingLength_, bytes, take);
        pendingLength_ += static_cast<int32_t>(take);
        bytes += take;
        length -= take;
    }
}

void CHtmlConverter::SpillToken() {
    if (!spilling_) {
        spilling_ = true;
        spillIsNumber_ = IsNumberToken();
        if (spillIsNumber_) Put("<span class=number>");
    }
    Put(pending_, static_cast<size_t>(pendingLength_));
    pendingLength_ = 0;
}

void CHtmlConverter::WritePending() {
    if (spilling_) {
        Put(pending_, static_cast<size_t>(pendingLength_));
        if (spillIsNumber_) Put("</span>");
        spilling_ = false;
        pendingLength_ = 0;
        return;
    }
    if (pendingLength_ == 0) {
        return;
    }
    pending_[pendingLength_] = '\0';
    if (IsKeyword()) {
        Put("<span class=keyword>");
        PutPending();
        Put("</span>");
    } else if (IsNumberToken()) {
        Put("<span class=number>");
        PutPending();
        Put("</span>");
    } else {
        PutPending();
    }
    pendingLength_ = 0;
}

bool CHtmlConverter::IsKeyword() {
    return IsKeywordText(pending_, static_cast<size_t>(pendingLength_));
}

bool CHtmlConverter::IsNumberToken() {
    return pendingLength_ > 0 && (IsDigit(pending_[0]) || pending_[0] == '.');
}
