// SPDX-License-Identifier: MIT
// A real browser shows a page's code exactly as the source has it, and runs
// nothing from it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Chromium.h"
#include "ConvertFile.h"
#include "TestFiles.h"

namespace {

// A harness page that loads the page of a fixture in a frame and, once it is
// loaded, shows "RESULT|" + what the script report (a JavaScript expression over
// the frame's document d, joining its parts with "|") makes of it, each part
// URI-encoded, + "|END".
std::string Harness(const std::string& page, const std::string& report) {
    return "<!doctype html>\n<html><body><pre id=\"out\"></pre>\n<iframe id=\"page\" src=\"" +
           page +
           "\"></iframe>\n<script>\ndocument.getElementById('page').onload = function () {\n"
           "  var d = this.contentDocument;\n"
           "  document.getElementById('out').textContent = 'RESULT|' + " +
           report +
           " + '|END';\n"
           "};\n</script></body></html>\n";
}

// Converts tests/data/<fixture> in dir, loads its page in headless Chromium with
// the report of Harness, and returns the report's parts, decoded. Empty, with a
// failure noted, when the browser gave no report.
std::vector<std::string> BrowserReport(const TempDir& dir, const std::string& chromium,
                                       const std::string& fixture, const std::string& report) {
    std::string source = ReadBytes(std::string(BUILDHTML_TEST_DATA) + "/" + fixture);
    EXPECT_FALSE(source.empty());
    EXPECT_TRUE(WriteBytes(dir.File(fixture), source));
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(dir.File(fixture)).outcome);
    EXPECT_TRUE(WriteBytes(dir.File("harness.html"), Harness(fixture + ".htm", report)));
    std::string result;
    if (!RunHarness(chromium, dir.File("harness.html"), {}, &result)) {
        ADD_FAILURE() << "no report from the browser: " << result;
        return {};
    }
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t bar = result.find('|', start);
        parts.push_back(
            PercentDecode(result.substr(start, bar == std::string::npos ? bar : bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

TEST(Browser, ShowsSourceTextExactlyAndRunsNoScript) {
    std::string chromium = FindChromium();
    if (chromium.empty()) {
        GTEST_SKIP() << kNoChromium;
    }
    TempDir dir;
    std::vector<std::string> report =
        BrowserReport(dir, chromium, "browser.cpp",
                      "encodeURIComponent(d.querySelector('pre').innerText) + '|' + "
                      "d.querySelectorAll('script').length + '|' + "
                      "encodeURIComponent(d.title)");
    ASSERT_EQ(3u, report.size());
    EXPECT_EQ(ReadBytes(std::string(BUILDHTML_TEST_DATA) + "/browser.cpp"), report[0]);
    EXPECT_EQ("0", report[1]) << "the page holds a script element";
    EXPECT_NE("SCRIPT RAN", report[2]);
}

// Each line of a literal left open is coloured up to its own end only: the DOM
// puts the text of the lines after it in the spans of their own pieces, or in no
// span at all. The report lists, for each line, its text pieces with the class of
// the span that holds each ("-" for none).
TEST(Browser, OpenLiteralColoursOnlyItsOwnLine) {
    std::string chromium = FindChromium();
    if (chromium.empty()) {
        GTEST_SKIP() << kNoChromium;
    }
    TempDir dir;
    std::vector<std::string> lines =
        BrowserReport(dir, chromium, "open_literal.cpp", R"((function () {
  var pre = d.querySelector('pre');
  var lines = [[]];
  var walker = d.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (var n; (n = walker.nextNode());) {
    var span = n.parentElement.closest('span');
    var holder = span && pre.contains(span) ? span.className : '-';
    var parts = n.data.split('\n');
    for (var i = 0; i < parts.length; ++i) {
      if (i > 0) lines.push([]);
      if (parts[i] !== '') lines[lines.length - 1].push(holder + ':' + parts[i]);
    }
  }
  return lines.map(function (l) { return encodeURIComponent(l.join(' ')); }).join('|');
})())");
    const std::vector<std::string> want = {
        "commblock:/* Literals left open at the end of a line: each span closes there. */",
        "keyword:#define -: GREETING  string:\"hello, \\",
        "-:world string:\"",
        "keyword:int -: big  operator:= -:  number:0x1 string:'0000;",
        "keyword:int -: flags  operator:= -:  operator:( number:1 -:  operator:<< -:  number:2 "
        "operator:)/* "
        "-: Don string:'t sort the names. */;",
        "keyword:char operator:* -: path  operator:= -:  string:\"C:\\",
        "keyword:int -: after  operator:= -:  number:1 operator:;",
        "",
    };
    EXPECT_EQ(want, lines);
}

}  // namespace
