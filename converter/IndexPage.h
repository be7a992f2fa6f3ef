// SPDX-License-Identifier: MIT
// The index of a set of pages: one page that links to each of them.
#pragma once

#include <string>
#include <vector>

#include "ConvertFile.h"

struct IndexEntry {
    std::string source;  // the source's path as shown, relative to the index's folder
    std::string page;    // its page's path relative to the index's folder
};

// Writes the index page at path: the entries folder by folder, in name order,
// each a link to its page that shows the source's file name, in the frame of a
// page and with its stylesheet. The index is UTF-8; a byte of a name that is
// not, a control character and a character that turns the direction of text
// show as U+FFFD (the link keeps every byte). It is
// written as a page is (a temporary file renamed into place), but only over
// an index this program wrote: another file at path is kept, and the outcome
// is PageNotWritable with kNotAnIndexOfOurs. With stylesheet, the default
// stylesheet goes beside it when none is there.
ConvertResult WriteIndexPage(const std::string& path, std::vector<IndexEntry> entries,
                             bool stylesheet);
