// Helpers for tests that look at the pages the converter writes.
#pragma once

#include <string>

// The page written for a source holding these bytes, through the conversion road.
std::string PageOf(const std::string& sourceBytes);
// The part of a page between its head and its tail: the converted lines.
std::string PageBody(const std::string& page);
// The markup ConvertLine writes for one line, without any line end.
std::string Markup(const std::string& line);
