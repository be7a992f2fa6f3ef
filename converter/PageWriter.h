// SPDX-License-Identifier: MIT
// The bytes of a page, written through one buffer into a stream: the markup of the
// pieces a line is cut into, the source bytes with the few that a page cannot show
// as they are replaced by entities, and the page's own text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "HtmlEscape.h"
#include "PieceClass.h"

class CStream;

// How each class of piece is written: its opening and closing literal, and whether
// its bytes go through the escaping. Words and spaces never hold a byte that has an
// entity, so they are copied as they stand.
struct PieceMarkup {
    const char* open;
    size_t openLength;
    const char* close;
    size_t closeLength;
    bool escaped;
};

// A class's markup, the lengths of its literals counted from them.
template <size_t OpenSize, size_t CloseSize>
constexpr PieceMarkup Markup(const char (&open)[OpenSize], const char (&close)[CloseSize],
                             bool escaped) {
    return {open, OpenSize - 1, close, CloseSize - 1, escaped};
}

constexpr PieceMarkup kPieceMarkup[kPieceClassCount] = {
    Markup("", "", false),                              // kPlain
    Markup("<span class=keyword>", "</span>", false),   // kKeyword
    Markup("<span class=number>", "</span>", false),    // kNumber
    Markup("<span class=operator>", "</span>", true),   // kOperator
    Markup("<span class=comment>", "</span>", true),    // kLineComment
    Markup("<span class=commblock>", "</span>", true),  // kBlockComment
    Markup("<span class=string>", "</span>", true),     // kString
    Markup("<span class=string>", "</span>", true),     // kCharacter
};

// A bound on the bytes a class's two literals take together, which the room
// for a short piece counts on.
constexpr size_t kLongestLiterals = 64;

constexpr bool MarkupFitsTheRoom() {
    for (const PieceMarkup& m : kPieceMarkup) {
        if (m.openLength + m.closeLength > kLongestLiterals) return false;
    }
    return true;
}
static_assert(MarkupFitsTheRoom(), "each class's two literals fit kLongestLiterals");

// Source bytes handed to Piece, Text and TextUntil are followed by kSourceSlack
// readable bytes, as a line given to the tokenizer is.
class CPageWriter {
public:
    // Writes into sink, which must stay open while the writer is used.
    explicit CPageWriter(CStream* sink) : sink_(sink) {}
    CPageWriter(const CPageWriter&) = delete;
    CPageWriter& operator=(const CPageWriter&) = delete;

    // A whole piece: its class's opening literal, its bytes, its closing literal.
    void Piece(PieceClass c, const char* bytes, size_t length) {
        // Most pieces are short: a few fixed-size moves each, no call.
        const PieceMarkup& m = kPieceMarkup[static_cast<int>(c)];
        if (length <= kShort && kCapacity - length_ >= kShortPieceRoom) {
            char* out = buffer_ + length_;
            std::memcpy(out, m.open, m.openLength);
            out += m.openLength;
            if (m.escaped) {
                for (size_t i = 0; i < length; ++i) out = EscapeByte(out, bytes[i]);
            } else {
                CopySmall(out, bytes);
                out += length;
            }
            std::memcpy(out, m.close, m.closeLength);
            length_ = static_cast<size_t>(out + m.closeLength - buffer_);
            return;
        }
        PieceAnyLength(m, bytes, length);
    }
    // A piece whose bytes follow through Text and TextUntil: Open starts it with its
    // opening literal, Continue goes on with one left open on the line before:
    // its span is still open on the page, across the line end, so it writes
    // nothing.
    void Open(PieceClass c) {
        const PieceMarkup& m = kPieceMarkup[static_cast<int>(c)];
        Raw(m.open, m.openLength);
    }
    void Continue(PieceClass) {}
    void Close(PieceClass c) {
        const PieceMarkup& m = kPieceMarkup[static_cast<int>(c)];
        Raw(m.close, m.closeLength);
    }
    // Source bytes of the open piece.
    void Text(const char* bytes, size_t length) {
        if (length <= kShort && kCapacity - length_ >= kShortPieceRoom) {
            char* out = buffer_ + length_;
            for (size_t i = 0; i < length; ++i) out = EscapeByte(out, bytes[i]);
            length_ = static_cast<size_t>(out - buffer_);
            return;
        }
        TextLong(bytes, length);
    }
    // Writes the source bytes of the open piece from p on, up to the first byte
    // that is one of Stops, or up to end. Returns where it stopped: at that byte,
    // which is not written, or at end, as it does once the writer is halted.
    template <char... Stops>
    const char* TextUntil(const char* p, const char* end);
    // The page's own text, as it stands.
    void Raw(const char* bytes, size_t length) {
        if (length <= kCapacity - length_) {
            std::memcpy(buffer_ + length_, bytes, length);
            length_ += length;
            return;
        }
        RawLong(bytes, length);
    }

    // Hands what is buffered to the stream. False, now and from Failed, when the
    // stream took fewer bytes than it was given; from then on nothing more goes to
    // the stream.
    bool Flush() { return FlushAt(nullptr); }
    bool Failed() const { return failed_; }

    // A flag looked at each time the buffer goes to the stream, so that a stop
    // takes within a line however long: once it is seen set, Stopped answers true
    // and nothing more goes to the stream. nullptr (the default) for none.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    // Stops the writer as the flag would.
    void Stop() { stopped_ = true; }
    // Called with context each time the buffer has gone to the stream, before
    // the stop flag is looked at: a long line's progress is told from there.
    // at is how far the source bytes of a piece being written had come (the
    // first not yet taken) when the buffer filled in the middle of them, or
    // nullptr. nullptr (the default) for no hook.
    void SetFlushHook(void (*hook)(void* context, const char* at), void* context) {
        flushHook_ = hook;
        flushContext_ = context;
    }
    bool Stopped() const { return stopped_; }
    // True once nothing more goes to the stream, failed or stopped: what is handed
    // over is dropped, so the tokenizer leaves off the line, and TextUntil answers
    // end once its buffer is full again.
    bool Halted() const { return failed_ || stopped_; }

private:
    static constexpr size_t kCapacity = 64 * 1024;
    // Bytes TextUntil looks at in one step.
    static constexpr size_t kStep = 16;
    // A piece of at most kShort bytes needs at most kShortPieceRoom bytes of room,
    // literals included.
    static constexpr size_t kShort = 32;
    static_assert(kShort <= kSourceSlack, "a short piece's fixed-size copy stays within the slack");
    static constexpr size_t kShortPieceRoom = kLongestLiterals + kShort * kHtmlEscapeGrowth + 8;

    // Copies up to kShort source bytes with one fixed-size move: what it takes
    // past them lies in the slack, and the room past them is overwritten next.
    static void CopySmall(char* out, const char* bytes) { std::memcpy(out, bytes, kShort); }
    // Writes one source byte at out, as an entity when it has one; returns the end.
    // out needs room for 8 bytes. No branch: in operator runs "<", ">" and "&"
    // come and go as they please.
    static char* EscapeByte(char* out, char c) {
        const HtmlEntity& entity = kHtmlEntities.entries[static_cast<unsigned char>(c)];
        std::memcpy(out, entity.text, sizeof entity.text);
        return out + entity.length;
    }
    // Makes room for n bytes (at most kCapacity), flushing when there is too
    // little; at is for the flush hook.
    char* Room(size_t n, const char* at) {
        if (kCapacity - length_ < n) FlushAt(at);
        return buffer_ + length_;
    }
    bool FlushAt(const char* at);
    void PieceAnyLength(const PieceMarkup& m, const char* bytes, size_t length);
    void TextLong(const char* bytes, size_t length);
    void RawLong(const char* bytes, size_t length);

    CStream* sink_;
    const std::atomic<bool>* stop_ = nullptr;
    void (*flushHook_)(void*, const char*) = nullptr;
    void* flushContext_ = nullptr;
    size_t length_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
    char buffer_[kCapacity];
};

// True when the bytes that have an entity are exactly "&", "<" and ">", the
// three TextUntil looks for.
constexpr bool EntitiesAreAmpLessGreater() {
    for (int c = 0; c < 256; ++c) {
        const bool looked = c == '&' || c == '<' || c == '>';
        if (kHtmlEntities.entries[c].IsEntity() != looked) return false;
    }
    return true;
}
static_assert(EntitiesAreAmpLessGreater(), "TextUntil must look for every byte that has an entity");

template <char... Stops>
const char* CPageWriter::TextUntil(const char* p, const char* end) {
    typedef unsigned char Bytes __attribute__((vector_size(kStep)));
    // kStep bytes at a time, the last step reaching into the slack: they are
    // stored whatever they hold, and the place of the first byte that is a stop or
    // has an entity decides how far they count.
    static_assert(kStep <= kSourceSlack, "a step past the end stays within the slack");
    while (p < end) {
        const size_t left = static_cast<size_t>(end - p);
        if (kCapacity - length_ < kStep + sizeof(HtmlEntity::text)) {
            FlushAt(p);
            if (Halted()) return end;  // the rest would be dropped: passed over
        }
        char* out = buffer_ + length_;
        Bytes v;
        std::memcpy(&v, p, kStep);
        auto hit = (v == '&') | (v == '<') | (v == '>');
        ((hit |= (v == static_cast<unsigned char>(Stops))), ...);
        std::memcpy(out, &v, kStep);
        uint64_t half[2];
        std::memcpy(half, &hit, kStep);
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte is the lowest");
        size_t at = half[0]   ? static_cast<size_t>(__builtin_ctzll(half[0])) / 8
                    : half[1] ? 8 + static_cast<size_t>(__builtin_ctzll(half[1])) / 8
                              : kStep;
        if (at >= left) {  // nothing to stop at before end
            length_ += left;
            return end;
        }
        length_ += at;
        p += at;
        if (at == kStep) continue;
        if (((*p == Stops) || ...)) return p;
        length_ = static_cast<size_t>(EscapeByte(buffer_ + length_, *p) - buffer_);
        ++p;
    }
    return p;
}
