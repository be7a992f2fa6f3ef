// SPDX-License-Identifier: MIT
// Text mode's line feeds made CR LF in bulk: the file layer copies what the
// caller writes into its own buffer as it will stand on disk.
#pragma once

#include <cstddef>

namespace line_feeds {

// What Translate took from the caller and stored.
struct Translated {
    size_t taken;
    size_t stored;
};

// The most bytes Translate leaves untaken at the end of from, and the most room
// it leaves unused at the end of to.
constexpr size_t kLeftToTake = 63;
constexpr size_t kRoomLeft = 95;

// Copies bytes from from (count of them) to to (room bytes), each line feed as
// CR LF, and tells how many it took and stored: the stored bytes are the taken
// ones with a CR before each line feed, never a CR without its LF. It may stop
// short within kLeftToTake bytes of the end of from or kRoomLeft of the end of
// the room: what is left is the caller's to take a byte at a time. Bytes of to
// after those stored may have been written over. The way that suits the
// processor is chosen at the first call.
Translated Translate(char* to, size_t room, const char* from, size_t count);

// The ways Translate works, for the tests: on any machine, memchr finds each line
// feed and memcpy copies the run before it; on x86 processors, with SSE2 sixteen
// bytes a step or, on those that have AVX2, 32.
Translated TranslatePortably(char* to, size_t room, const char* from, size_t count);
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define BUILDHTML_LINE_FEEDS_IN_STEPS 1
Translated TranslateWithSse2(char* to, size_t room, const char* from, size_t count);
Translated TranslateWithAvx2(char* to, size_t room, const char* from, size_t count);
#endif

}  // namespace line_feeds
