// SPDX-License-Identifier: MIT
// Names as a window or a terminal may show them.
#pragma once

#include <string>

// What may be shown of text, which is UTF-8 or meant to be: each character that
// could break the line it stands on, move the cursor or turn text around (a C0
// or C1 control, DEL, a line or paragraph separator, a direction mark,
// embedding, override or isolate) becomes "?". With invalidBytesToo, so does
// each byte that is no part of valid UTF-8, which a terminal may take for a
// control (0x9B); without it such bytes stay, and a window shows U+FFFD.
std::string ShownText(const std::string& text, bool invalidBytesToo);
