// SPDX-License-Identifier: MIT
// The stylesheet that pages take their colours from.
#pragma once

#include <string>

struct WalkedFolder;

// The default stylesheet: the installed copy (share/buildhtml/mystyles.css
// beside the program's own folder), so that an edit to it applies, or the
// built-in one when that copy is missing or empty. Read once.
const std::string& DefaultStylesheet();

// What became of the stylesheet beside a page.
enum class StylesheetOutcome {
    NotAsked,     // none was to be written, or the page was not written
    Present,      // a file of that name is there already, and stays
    Written,      // the default stylesheet was written
    NotWritable,  // it was missing and could not be written
};

// Writes the default stylesheet in the folder of pagePath unless a file of its
// name is there; never replaces one, not even one that appears meanwhile. Its
// path goes to stylesheetPath and, when it is NotWritable, the reason (as
// CFileStream::LastError tells it) to error. When beneath is given, the
// stylesheet is written only in a folder reached from it without following a
// link, while the folder at its path is still that one (see
// CFileStream::OpenBeside).
StylesheetOutcome WriteStylesheetBeside(const std::string& pagePath, std::string* stylesheetPath,
                                        int* error, const WalkedFolder* beneath = nullptr);
