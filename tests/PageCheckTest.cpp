// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>

#include "PageCheck.h"
#include "PageText.h"

namespace {

// A page around body (its lines' markup, LF for each line end) with the head
// declaring charset, all line ends stored as CR LF.
std::string PageAround(const std::string& body, bool utf8 = false) {
    std::string text;
    for (int i = 0; i < kPageHeadLines; ++i)
        text += i == kPageCharsetLine && utf8 ? kPageCharsetUtf8 : kPageHead[i];
    text += body;
    for (const char* line : kPageTail) text += line;
    std::string page;
    for (char c : text) {
        // Also doubles a CR already in the body: the "CR LF kept" case passes "a\r\nb\n" and so
        // stores CR CR LF after the a, which differs from the source's text at byte 2.
        if (c == '\n') page += '\r';
        page += c;
    }
    return page;
}

// The check finds each fault a page of a source can have, the faults of the
// converter's first edition among them.
TEST(PageCheck, FindsWhatIsWrongWithAPage) {
    // Longer than 1023 bytes, so that the split case can break it there: the page then shows a CR
    // at byte 1023 where the source still has an x.
    const std::string longLine(1500, 'x');
    const struct {
        const char* what;
        // A string and not a char pointer, so that the source with a NUL keeps the bytes after it.
        std::string source;
        std::string page;
        std::string problem;  // "" when the page is sound
    } cases[] = {
        {"sound", "int x; // <\n",
         PageAround("<span class=keyword>int</span> x<span class=operator>;</span> "
                    "<span class=comment>// &lt;</span>\n"),
         ""},
        {"block comment open over lines", "/* a\nb\n*/",
         PageAround("<span class=commblock>/* a\nb\n*/</span>\n"), ""},
        {"block comment closed at the end of the text", "/* a\nb",
         PageAround("<span class=commblock>/* a\nb\n</span>"), ""},
        {"block comment left open past the text", "/* a\nb",
         PageAround("<span class=commblock>/* a\nb\n"),
         "a commblock span open at the end of the page"},
        {"literal open past its line", "\"a\nb\n", PageAround("<span class=string>\"a\nb\n"),
         "a string span open at the end of line 1 (only a commblock span may go on past it)"},
        {"long line split", longLine,
         PageAround(longLine.substr(0, 1023) + "\n" + longLine.substr(1023) + "\n"),
         "the page shows other text than the source from byte 1023, on line 1"},
        {"NUL cut ignored", std::string("a\0b", 3), PageAround(std::string("a\0b\n", 4)),
         "the page shows other text than the source from byte 1, on line 1"},
        {"CR LF kept", "a\r\nb", PageAround("a\r\nb\n"),
         "the page shows other text than the source from byte 2, on line 1"},
        {"lone CR taken for a line end", "a\rb", PageAround("a\nb\n"),
         "the page shows other text than the source from byte 2, on line 1"},
        {"surrogate taken for UTF-8", "\xed\xa0\x80\n", PageAround("\xed\xa0\x80\n", true),
         "the page does not start with its head"},
        {"UTF-8 not declared", "\xc3\xa9\n", PageAround("\xc3\xa9\n"),
         "the page does not start with its head"},
        {"nested spans", "x",
         PageAround("<span class=string><span class=keyword>x</span></span>\n"),
         "a span inside a span, on line 1"},
        {"unescaped <", "<", PageAround("<\n"), "a tag that does not end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole message, so each case also fixes which fault is named and where. The
        // unescaped '<' counts as a tag that does not end because CheckPage cuts off the tail,
        // with its tags, before reading the body.
        EXPECT_EQ(c.problem, CheckPage(c.source, c.page));
    }
}

TEST(PageCheck, ReadsUtf8Strictly) {
    // The last sequence is U+10FFFF, the highest code point there is.
    EXPECT_TRUE(IsUtf8Text("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"));
    // E0 9F BF stands for 0x7FF and F0 8F BF BF for 0xFFFF, each one below the least its length
    // may encode. ED A0 80 is the surrogate 0xD800 and F4 90 80 80 is 0x110000, one too high. E2
    // 82 lacks its third byte, and in C3 28 the second is no continuation byte.
    for (const char* bad :
         {"plain ASCII", "\xa9", "\xc0\xaf", "\xc1\xbf", "\xe0\x9f\xbf", "\xed\xa0\x80",
          "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "\xe2\x82", "\xc3\x28"}) {
        EXPECT_FALSE(IsUtf8Text(bad)) << bad;
    }
}

}  // namespace
