// SPDX-License-Identifier: MIT

#include "PageWriter.h"

#include <algorithm>

#include "Stream.h"

namespace {

// How many source bytes go into the buffer at a time when each may become an
// entity, with room to spare for the longest entity.
constexpr size_t kEscapeChunk = 4096;

}  // namespace

void CPageWriter::TextLong(const char* bytes, size_t length) {
    while (length > 0) {
        size_t take = std::min(length, kEscapeChunk);
        char* out = Room(take * kHtmlEscapeGrowth + sizeof(HtmlEntity::text), bytes);
        if (Halted()) return;
        for (size_t i = 0; i < take; ++i) out = EscapeByte(out, bytes[i]);
        length_ = static_cast<size_t>(out - buffer_);
        bytes += take;
        length -= take;
    }
}

void CPageWriter::PieceAnyLength(const PieceMarkup& m, const char* bytes, size_t length) {
    Raw(m.open, m.openLength);
    if (m.escaped) {
        Text(bytes, length);
    } else {
        Raw(bytes, length);
    }
    Raw(m.close, m.closeLength);
}

void CPageWriter::RawLong(const char* bytes, size_t length) {
    Flush();
    // Too long to gather: straight to the stream.
    while (length > kCapacity) {
        unsigned take = static_cast<unsigned>(std::min<size_t>(length, 1u << 30));
        if (Halted()) return;
        if (!sink_ || sink_->Write(bytes, take) != take) {
            failed_ = true;
            return;
        }
        bytes += take;
        length -= take;
    }
    std::memcpy(buffer_, bytes, length);
    length_ = length;
}

bool CPageWriter::FlushAt(const char* at) {
    // After a failure nothing more goes to the stream, so its reason stays the
    // one the stream tells.
    if (length_ > 0 && !Halted() &&
        (!sink_ || sink_->Write(buffer_, static_cast<unsigned>(length_)) != length_)) {
        failed_ = true;
    }
    length_ = 0;
    if (flushHook_) flushHook_(flushContext_, at);
    if (stop_ && stop_->load(std::memory_order_relaxed)) stopped_ = true;
    return !failed_;
}
