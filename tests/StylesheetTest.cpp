// SPDX-License-Identifier: MIT
// The default stylesheet: every class coloured, readably, in the light scheme
// and in the dark one.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Chromium.h"
#include "ConvertFile.h"
#include "PageText.h"
#include "PageWriter.h"
#include "TestFiles.h"

namespace {

// Relative luminance of a "#rrggbb" colour.
double Luminance(const std::string& hex) {
    double channel[3];
    for (int i = 0; i < 3; ++i) {
        // The two hex digits of channel i start at 1, 3 and 5: in "#1e1e1e" each is 30, which
        // gives 30 / 255, about 0.118.
        double c = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
        // Undoes the sRGB curve, which is linear near black and a power above that, as WCAG
        // defines it: 0.118 becomes about 0.013.
        channel[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
}

// The lighter colour goes on top, so the order of a and b does not matter. The ratio runs from 1
// for equal colours to 1.05 / 0.05 = 21 for black on white.
double Contrast(const std::string& a, const std::string& b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The "#rrggbb" value a rule for selector gives property in css, or "".
std::string ValueOf(const std::string& css, const std::string& selector,
                    const std::string& property) {
    size_t rule = css.find(selector + " {");
    if (rule == std::string::npos) return "";
    size_t end = css.find('}', rule);
    // The space in front keeps "color" from matching inside "background-color".
    size_t value = css.find(" " + property + ": #", rule);
    // A match past the closing brace belongs to a later rule.
    if (value == std::string::npos || value > end) return "";
    // The 3 covers the space before the property and the ": " after it: for "color" the '#' stands
    // 8 characters on.
    return css.substr(value + property.size() + 3, 7);
}

// Every class a page uses: the code cell's, of its head, and each piece's.
std::set<std::string> ClassesOfThePage() {
    std::vector<std::string> markup(kPageHead, kPageHead + kPageHeadLines);
    for (const PieceMarkup& m : kPieceMarkup) markup.emplace_back(m.open, m.openLength);
    const std::string mark = "class=";
    std::set<std::string> classes;
    for (const std::string& text : markup) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            at += mark.size();
            // The value is unquoted, so it ends at a space or '>'; with neither, it runs to the
            // end of the text.
            classes.insert(text.substr(at, text.find_first_of(" >", at) - at));
        }
    }
    return classes;
}

TEST(Stylesheet, EveryClassReadableInBothSchemes) {
    std::string css = ReadBytes(BUILDHTML_STYLESHEET);
    EXPECT_NE(std::string::npos, css.find("monospace"));
    size_t dark = css.find("@media (prefers-color-scheme: dark) {");
    ASSERT_NE(std::string::npos, dark);
    // The dark rules are searched on their own, so a class coloured only in the light part fails
    // here instead of passing on its light colour.
    const struct {
        const char* scheme;
        std::string rules;
        std::string background;
    } schemes[] = {
        {"light", css.substr(0, dark), "#ffffff"},  // the page's own bgcolor on the code cell
        {"dark", css.substr(dark), ValueOf(css.substr(dark), "body, td", "background-color")},
    };
    for (const auto& s : schemes) {
        SCOPED_TRACE(s.scheme);
        // ValueOf gives "" for a missing value, on which the substr in Luminance would throw; the
        // length is checked first.
        ASSERT_EQ(7u, s.background.size());
        for (const std::string& name : ClassesOfThePage()) {
            SCOPED_TRACE(name);
            std::string colour = ValueOf(s.rules, "." + name, "color");
            ASSERT_EQ(7u, colour.size());
            // 4.5 to 1 is the least contrast WCAG level AA accepts for text of normal size.
            EXPECT_GE(Contrast(colour, s.background), 4.5) << colour;
        }
    }
    for (const char* link : {"a:link", "a:visited"}) {
        std::string colour = ValueOf(css.substr(dark), link, "color");
        ASSERT_EQ(7u, colour.size()) << link;
        EXPECT_GE(Contrast(colour, schemes[1].background), 4.5) << link;
    }
}

// In a browser, the page follows the reader's scheme: the code cell turns dark
// (the stylesheet outweighs the page's own bgcolor) and so do the colours.
TEST(Stylesheet, BrowserShowsTheSchemeAskedFor) {
    std::string chromium = FindChromium();
    if (chromium.empty()) GTEST_SKIP() << kNoChromium;
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("scheme.cpp"), "int x; // note\n"));
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(dir.File("scheme.cpp")).outcome);
    // The source above holds a keyword and a comment, so both selectors find an element. The
    // colours are read on the frame's load event, which waits for the page's stylesheet.
    ASSERT_TRUE(WriteBytes(dir.File("harness.html"), R"(<!doctype html>
<html><body><pre id="out"></pre><iframe id="page" src="scheme.cpp.htm"></iframe>
<script>
document.getElementById('page').onload = function () {
  var d = this.contentDocument, style = function (s) { return getComputedStyle(d.querySelector(s)); };
  document.getElementById('out').textContent = 'RESULT|' + style('td').backgroundColor + '|' +
      style('.keyword').color + '|' + style('.comment').color + '|END';
};
</script></body></html>
)"));
    const struct {
        const char* scheme;
        std::vector<std::string> flags;
        const char* want;
    } cases[] = {
        {"light", {}, "rgb(255, 255, 255)|rgb(0, 0, 255)|rgb(0, 128, 0)"},
        {"dark", {"--force-dark-mode"}, "rgb(30, 30, 30)|rgb(108, 182, 255)|rgb(127, 191, 106)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        std::string result;
        ASSERT_TRUE(RunHarness(chromium, dir.File("harness.html"), c.flags, &result)) << result;
        EXPECT_EQ(c.want, result);
    }
}

}  // namespace
