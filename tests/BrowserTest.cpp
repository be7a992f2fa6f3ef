// A real browser shows a page's code exactly as the source has it, and runs
// nothing from it.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ConvertFile.h"
#include "RunCommand.h"
#include "TestFiles.h"

namespace {

// Finds a program on PATH; empty when there is none.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Loads the page in a frame and reports, URI-encoded, the text of its <pre>, the
// number of script elements in it and its title.
const char kHarness[] = R"(<!doctype html>
<html><body><pre id="out"></pre>
<iframe id="page" src="browser.cpp.htm"></iframe>
<script>
document.getElementById('page').onload = function () {
  var d = this.contentDocument;
  document.getElementById('out').textContent = 'RESULT|' +
      encodeURIComponent(d.querySelector('pre').innerText) + '|' +
      d.querySelectorAll('script').length + '|' + encodeURIComponent(d.title) + '|END';
};
</script></body></html>
)";

TEST(Browser, ShowsSourceTextExactlyAndRunsNoScript) {
    std::string chromium = FindOnPath("chromium");
    if (chromium.empty()) {
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    }
    TempDir dir;
    std::string fixture = ReadBytes(std::string(BUILDHTML_TEST_DATA) + "/browser.cpp");
    ASSERT_FALSE(fixture.empty());
    ASSERT_TRUE(WriteBytes(dir.File("browser.cpp"), fixture));
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(dir.File("browser.cpp")).outcome);
    ASSERT_TRUE(WriteBytes(dir.File("harness.html"), kHarness));

    std::vector<std::string> argv = {
        chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--allow-file-access-from-files", "--virtual-time-budget=10000",
        "--user-data-dir=" + dir.File("profile"), "--dump-dom",
        "file://" + dir.File("harness.html")};
    if (geteuid() == 0) {
        argv.insert(argv.begin() + 1, "--no-sandbox");  // Chromium will not start as root without it
    }
    CommandResult r = RunCommand(argv);
    size_t begin = r.out.find("RESULT|");
    size_t end = r.out.find("|END");
    ASSERT_NE(std::string::npos, begin) << r.out << r.err;
    ASSERT_NE(std::string::npos, end);
    std::string result = r.out.substr(begin + 7, end - begin - 7);
    size_t bar1 = result.find('|');
    size_t bar2 = result.find('|', bar1 + 1);
    ASSERT_NE(std::string::npos, bar2);
    std::string shown = PercentDecode(result.substr(0, bar1));
    EXPECT_EQ(fixture, shown);
    EXPECT_EQ("0", result.substr(bar1 + 1, bar2 - bar1 - 1)) << "the page holds a script element";
    EXPECT_NE("SCRIPT RAN", PercentDecode(result.substr(bar2 + 1)));
}

}  // namespace
