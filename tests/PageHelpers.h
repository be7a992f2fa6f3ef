// SPDX-License-Identifier: MIT
// Helpers for tests that look at the pages the converter writes.
#pragma once

#include <string>
#include <vector>

// The page written for a source holding these bytes, through the conversion road.
std::string PageOf(const std::string& sourceBytes);
// The part of a page between its head and its tail: the converted lines.
std::string PageBody(const std::string& page);
// The markup the tokenizer and the page writer make of these lines, in memory:
// the text is cut at each "\n" into lines, given one after another to one
// tokenizer (so a block comment carries over), and their markup is joined with
// "\n" as the page has it, before its line ends are stored as CR LF.
std::string Markup(const std::string& lines);
// The text cut at each "\n" into lines, without the "\n"s: "a\nb" gives "a" and
// "b", "" one empty line.
std::vector<std::string> CutAtLineFeeds(const std::string& text);
// The bytes followed by the slack a line given to the tokenizer, and source bytes
// given to the page writer, must have (kSourceSlack): a NUL, then bytes that mean
// nothing.
std::string WithSlack(const std::string& bytes);
