// SPDX-License-Identifier: MIT

#include "HtmlConverter.h"

#include <cerrno>
#include <cstring>

#include "MemC.h"
#include "PageText.h"
#include "Stream.h"
#include "Utf8.h"

namespace {

// The page writer copies words and spaces as they stand: right only while no byte
// of theirs has an entity, which holds as long as every such byte is an operator
// character (so never part of a word).
constexpr bool EntityBytesAreOperators() {
    for (int c = 0; c < 256; ++c) {
        if (kHtmlEntities.entries[c].IsEntity() &&
            line_tokenizer::kByteClass.of[c] != line_tokenizer::kOperator) {
            return false;
        }
    }
    return true;
}
static_assert(EntityBytesAreOperators(), "words and spaces must never need an entity");

// How much of the input BeginPage reads at a time to tell its character set.
constexpr unsigned kCharsetChunk = 64 * 1024;

// The bytes that may open a UTF-8 text to mark it as such.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkLength = sizeof kByteOrderMark - 1;

// How much input ConvertAll takes between two calls of the progress hook.
constexpr size_t kBytesPerReport = 1024 * 1024;

}  // namespace

CHtmlConverter::CHtmlConverter(CStream* input)
    : input_(input),
      writer_(&output_),
      tokenizer_(&writer_),
      pageFailed_(false),
      pageError_(0),
      stopped_(false) {
    writer_.SetFlushHook(InLine, this);
}

CHtmlConverter::~CHtmlConverter() {
    writer_.Flush();
    output_.Close();
}

void CHtmlConverter::PageWriteFailed() {
    Failed(output_.LastError());
}

void CHtmlConverter::Failed(int error) {
    if (!pageFailed_) pageError_ = error;
    pageFailed_ = true;
}

void CHtmlConverter::NoteFailures() {
    if (writer_.Failed())
        PageWriteFailed();  // the writer stops at its first failure, so its reason stands
    if (line_.OutOfMemory()) Failed(ENOMEM);
}

bool CHtmlConverter::InputIsUtf8() {
    // Looks at what is left of the input and leaves it where it was. An empty
    // input is not asked for its place: a memory stream without a block would
    // count that as a failure.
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
    // A memory stream's bytes are looked at where they lie, without a copy.
    if (CMemoryStream* memory = PlainMemoryStream(input_)) {
        check.Feed(memory->Block() + start, left);
        return check.IsUtf8();
    }
    // Reads exactly what is left, so an end flag stays clear, then goes back.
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

void CHtmlConverter::BeginPage(const char* path, unsigned permissions,
                               const WalkedFolder* beneath) {
    if (!output_.OpenBeside(path, OPEN_WRITE, permissions, beneath)) {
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
        writer_.Raw(line, std::strlen(line));
    }
}

void CHtmlConverter::ConvertAll() {
    tokenizer_.StartPage();  // a comment never carries over from an earlier page
    converting_ = true;
    size_t untilReport = kBytesPerReport;
    bool firstLine = true;
    while (line_.ReadLine(input_)) {
        const char* line = line_.Line();
        size_t length = line_.Length();
        // A UTF-8 byte order mark is shown as it stands but is no part of the
        // first word, which would otherwise never be a keyword.
        if (firstLine && length >= kByteOrderMarkLength &&
            std::memcmp(line, kByteOrderMark, kByteOrderMarkLength) == 0) {
            writer_.Raw(line, kByteOrderMarkLength);
            line += kByteOrderMarkLength;
            length -= kByteOrderMarkLength;
        }
        firstLine = false;
        tokenizer_.ConvertLine(line, length);
        if (writer_.Halted()) break;  // nothing more would be written
        writer_.Raw("\n", 1);
        size_t taken = line_.Taken();
        if (taken < untilReport) {
            untilReport -= taken;
            continue;
        }
        untilReport = kBytesPerReport;
        if (!progress_) continue;
        // The input is read ahead of the lines converted.
        int32_t place = input_->Tell();
        uint64_t consumed = place < 0 ? 0 : static_cast<uint64_t>(place) - line_.Unread();
        if (!progress_(consumed)) {
            stopped_ = true;
            break;
        }
    }
    converting_ = false;
    NoteFailures();
}

void CHtmlConverter::InLine(void* context, const char* at) {
    auto* self = static_cast<CHtmlConverter*>(context);
    if (!self->converting_ || !self->progress_) return;
    if (self->line_.Line() != self->lineOfReport_) {  // a line not told of yet
        self->lineOfReport_ = self->line_.Line();
        self->nextReportInLine_ = kBytesPerReport;
    }
    // Within one long piece (a comment, a literal) the tokenizer's window stays
    // where the piece began; the writer knows how far its bytes have come.
    const char* const line = self->line_.Line();
    const char* reached = self->tokenizer_.Position();
    if (at && at > reached && at <= line + self->line_.Length()) reached = at;
    const size_t into = static_cast<size_t>(reached - line);
    if (into < self->nextReportInLine_) return;
    self->nextReportInLine_ = into + kBytesPerReport;
    // The input is read ahead of the line, which was taken whole.
    int32_t place = self->input_->Tell();
    if (place < 0) return;
    uint64_t lineStart = static_cast<uint64_t>(place) - self->line_.Unread() - self->line_.Taken();
    if (!self->progress_(lineStart + into)) {
        self->stopped_ = true;
        self->writer_.Stop();
    }
}

void CHtmlConverter::EndPage() {
    // A block comment the source leaves open ends with the page's text, so that
    // no span runs into the page's own markup.
    if (tokenizer_.InBlockComment()) writer_.Close(PieceClass::kBlockComment);
    for (const char* line : kPageTail) {
        writer_.Raw(line, std::strlen(line));
    }
    writer_.Flush();
    NoteFailures();
    if (pageFailed_ || writer_.Stopped()) {
        output_.Close();  // removes the unfinished page
    } else if (!output_.CloseIntoPlace(true)) {
        PageWriteFailed();
    }
}

void CHtmlConverter::ConvertLine(const char* line) {
    // Through the line buffer, which gives the tokenizer the slack it reads into.
    if (!line_.SetLine(line)) {
        Failed(ENOMEM);
        return;
    }
    tokenizer_.ConvertLine(line_.Line(), line_.Length());
}
