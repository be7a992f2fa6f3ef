// The stylesheet that pages take their colours from.
#pragma once

#include <string>

// The default stylesheet: the installed copy (share/buildhtml/mystyles.css
// beside the program's own folder), so that an edit to it applies, or the
// built-in one when that copy is missing or empty. Read once.
const std::string& DefaultStylesheet();
