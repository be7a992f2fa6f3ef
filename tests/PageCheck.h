// SPDX-License-Identifier: MIT
// What must hold of the page of any source, whatever its bytes. The check reads
// the source its own way, so it cannot share a fault with the converter.
#pragma once

#include <string>
#include <vector>

// The lines of a source: cut at each LF, without the CR of a CR LF (a lone CR is
// an ordinary byte), each cut at its first NUL, of any length. Text after the last
// LF is a line when there is any.
std::vector<std::string> SourceLines(const std::string& source);

// True when the bytes are strict UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF, nothing cut off) and at least one of them is 128 or more.
bool IsUtf8Text(const std::string& bytes);

// Checks the page written for a source holding these bytes: it starts with the
// head (declaring UTF-8 exactly when IsUtf8Text says so of the source) and ends
// with the tail; every LF in it ends a CR LF line end; the text it shows (markup
// removed, the three entities decoded) is SourceLines, each followed by a line
// end; spans never nest; at the end of each page line no span is open but a
// block comment's, and at the end of the text none at all. Returns "" when all
// of that holds, or what does not.
std::string CheckPage(const std::string& source, const std::string& page);
