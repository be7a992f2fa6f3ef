// SPDX-License-Identifier: MIT
// What the tokenizer finds in a line: the classes of its pieces.
#pragma once

#include <cstddef>

enum class PieceClass : unsigned char {
    kPlain,         // words that are neither keywords nor numbers, spaces and tabs
    kKeyword,       // a word of the keyword table
    kNumber,        // a word that starts with a digit or "."
    kOperator,      // a run of operator characters
    kLineComment,   // "//" and the rest of the line
    kBlockComment,  // "/*" to "*/", over as many lines as it takes
    kString,        // a double-quoted literal, to its closing quote or the line's end
    kCharacter,     // a single-quoted literal, likewise
};

constexpr int kPieceClassCount = 8;

// The source bytes of a line, and so of every piece of it, are followed by at
// least this many bytes that may be read (and mean nothing): the tokenizer and
// the page writer look at them in fixed-size steps without a test for the end.
constexpr size_t kSourceSlack = 64;
