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

// kOperatorChars as a table by byte value, so a test costs one load.
struct OperatorTable {
    bool is[256] = {};
    constexpr OperatorTable() {
        for (const char* p = kOperatorChars; *p; ++p) is[static_cast<unsigned char>(*p)] = true;
    }
};
constexpr OperatorTable kOperators;

inline bool IsOperator(char c) { return kOperators.is[static_cast<unsigned char>(c)]; }

// The line buffer ConvertAll reads into: lines of up to 1023 bytes come whole.
constexpr unsigned kLineBuffer = 1024;
// How much of the input BeginPage reads at a time to tell its character set.
constexpr unsigned kCharsetChunk = 64 * 1024;

}  // namespace

CHtmlConverter::CHtmlConverter(CStream* input)
    : input_(input),
      inBlockComment_(false),
      pendingLength_(0),
      spilling_(false),
      spillIsNumber_(false),
      pageFailed_(false) {}

CHtmlConverter::~CHtmlConverter() { output_.Close(); }

void CHtmlConverter::Put(char c) {
    if (!output_.PutChar(c)) pageFailed_ = true;
}

void CHtmlConverter::Put(const char* markup) {
    if (!output_.PutString(markup)) pageFailed_ = true;
}

void CHtmlConverter::PutSource(char c) {
    const HtmlEntity& entity = kHtmlEntities.entries[static_cast<unsigned char>(c)];
    if (entity.text) {
        Put(entity.text);
    } else {
        Put(c);
    }
}

void CHtmlConverter::PutSource(const char* bytes, size_t length) {
    HtmlEscape(bytes, length, [this](const char* run, size_t n) {
        if (output_.Write(run, static_cast<unsigned>(n)) != n) pageFailed_ = true;
    });
}

bool CHtmlConverter::InputIsUtf8() {
    // Reads exactly what is left, so a memory stream's end flag stays clear, then
    // goes back. An empty input is not asked for its place: a memory stream
    // without a block would count that as a failure.
    if (!input_ || input_->GetSize() == 0) {
        return false;
    }
    int32_t start = input_->Tell();
    if (start < 0 || static_cast<unsigned>(start) >= input_->GetSize()) {
        return false;
    }
    unsigned left = input_->GetSize() - static_cast<unsigned>(start);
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

void CHtmlConverter::BeginPage(const char* path) {
    if (!output_.Open(path, OPEN_WRITE, nullptr)) {
        pageFailed_ = true;
        return;
    }
    bool utf8 = InputIsUtf8();
    for (int i = 0; i < kPageHeadLines; ++i) {
        Put(i == kPageCharsetLine && utf8 ? kPageCharsetUtf8 : kPageHead[i]);
    }
}

void CHtmlConverter::ConvertAll() {
    inBlockComment_ = false;  // a comment never carries over from an earlier page
    char line[kLineBuffer];
    while (input_ && input_->GetLine(line, kLineBuffer)) {
        ConvertLine(line);
        Put('\n');
    }
}

void CHtmlConverter::EndPage() {
    for (const char* line : kPageTail) {
        Put(line);
    }
    if (!output_.Close()) pageFailed_ = true;
}

void CHtmlConverter::ConvertLine(const char* line) {
    pendingLength_ = 0;
    spilling_ = false;
    bool inString = false;
    bool inCharacter = false;
    int backslashes = 0;  // consecutive backslashes right before c
    char previous = '\0';
    if (*line == '\0') {
        FlushToken();
        return;
    }
    const char* p = line;
    for (;;) {
        char c = *p++;
        backslashes = previous == '\\' ? backslashes + 1 : 0;
        if (c == ' ' || c == '\t') {  // white space, in code, comments and literals alike
            FlushToken();
            Put(c);
        } else if (inBlockComment_) {  // inside /* ... */
            if (c == '*' && *p == '/') {
                Put("*/</span>");
                ++p;
                inBlockComment_ = false;
            } else {
                PutSource(c);
            }
        } else if (inString) {  // inside "...": an even run of backslashes leaves the quote
            if (c == '"' && backslashes % 2 == 0) {
                Put("\"</span>");
                inString = false;
            } else {
                PutSource(c);
            }
        } else if (inCharacter) {  // inside '...'
            if (c == '\'' && backslashes % 2 == 0) {
                Put("'</span>");
                inCharacter = false;
            } else {
                PutSource(c);
            }
        } else if (c == '/' && *p == '/') {  // line comment: the rest of the line
            FlushToken();
            Put("<span class=comment>//");
            ++p;
            PutSource(p, std::strlen(p));
            Put("</span>");
            return;
        } else if (c == '/' && *p == '*') {  // block comment opens
            FlushToken();
            Put("<span class=commblock>/*");
            ++p;
            inBlockComment_ = true;
        } else if (c == '"') {  // string literal opens
            FlushToken();
            Put("<span class=string>\"");
            inString = true;
        } else if (c == '\'') {  // character literal opens
            FlushToken();
            Put("<span class=string>'");
            inCharacter = true;
        } else if (!IsOperator(c) || (c == '.' && IsDigit(*p))) {  // word byte; ".5" is a number
            AppendToken(c);
        } else {  // a run of operator characters, up to a "." that starts a number
            FlushToken();
            Put("<span class=operator>");
            PutSource(c);
            while (IsOperator(*p) && !(*p == '.' && IsDigit(p[1]))) {
                c = *p++;
                PutSource(c);
            }
            Put("</span>");
        }
        previous = c;
        if (*p == '\0') {
            FlushToken();
            return;
        }
    }
}

void CHtmlConverter::AppendToken(char c) {
    if (pendingLength_ == kTokenCapacity - 1) {
        SpillToken();
    }
    pending_[pendingLength_++] = c;
}

void CHtmlConverter::SpillToken() {
    if (!spilling_) {
        spilling_ = true;
        spillIsNumber_ = IsNumberToken();
        if (spillIsNumber_) Put("<span class=number>");
    }
    PutSource(pending_, static_cast<size_t>(pendingLength_));
    pendingLength_ = 0;
}

void CHtmlConverter::FlushToken() {
    if (spilling_) {
        PutSource(pending_, static_cast<size_t>(pendingLength_));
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
        PutSource(pending_, static_cast<size_t>(pendingLength_));
        Put("</span>");
    } else if (IsNumberToken()) {
        Put("<span class=number>");
        PutSource(pending_, static_cast<size_t>(pendingLength_));
        Put("</span>");
    } else {
        PutSource(pending_, static_cast<size_t>(pendingLength_));
    }
    pendingLength_ = 0;
}

bool CHtmlConverter::IsKeyword() {
    return IsKeywordText(pending_, static_cast<size_t>(pendingLength_));
}

bool CHtmlConverter::IsNumberToken() {
    return pendingLength_ > 0 && (IsDigit(pending_[0]) || pending_[0] == '.');
}
