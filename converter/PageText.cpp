// SPDX-License-Identifier: MIT

#include "PageText.h"

// Wraps the code in a fixed frame of markup. The charset line must stay at index 2, where
// kPageCharsetLine points; a line added above it moves both.
const char* const kPageHead[kPageHeadLines] = {
    "<html>\n",
    "<head>\n",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n",
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"" BUILDHTML_STYLESHEET_NAME "\">\n",
    "</head>\n",
    "\n",
    "<body>\n",
    "<table border=0 cellspacing=0 cellpadding=0 width=\"100%\">\n",
    "<tr><td bgcolor=\"#ffffff\">\n",
    "<span class=source>\n",
    "<pre>\n",
};

const char* const kPageCharsetUtf8 =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";

// Closes in reverse order what kPageHead left open, pre before span before the table cell.
const char* const kPageTail[kPageTailLines] = {
    "</pre>\n", "</span>\n", "</td></tr></table>\n", "\n", "</body>\n", "</html>\n",
};
