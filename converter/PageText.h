// SPDX-License-Identifier: MIT
// The fixed text of a page around the code, each piece one line ending in "\n".
#pragma once

// The stylesheet a page links to, by this name in its own folder.
#define BUILDHTML_STYLESHEET_NAME "mystyles.css"
constexpr char kStylesheetName[] = BUILDHTML_STYLESHEET_NAME;

constexpr int kPageHeadLines = 11;
constexpr int kPageTailLines = 6;
// The head line that names the character set.
constexpr int kPageCharsetLine = 2;

extern const char* const kPageHead[kPageHeadLines];
// Stands for kPageHead[kPageCharsetLine] when the source is UTF-8.
extern const char* const kPageCharsetUtf8;
extern const char* const kPageTail[kPageTailLines];
