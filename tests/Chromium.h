// SPDX-License-Identifier: MIT
// A real browser for tests: headless Chromium, run on a page of the test's own.
#pragma once

#include <string>
#include <vector>

// The path of chromium on PATH; empty when there is none.
std::string FindChromium();
// Why a test that needs it is skipped without it.
constexpr char kNoChromium[] = "chromium is not installed (scripts/setup --test installs it)";

// Opens harness (a file path) in headless Chromium with the extra flags, lets
// its scripts run, and returns the text the harness wrote between "RESULT|" and
// "|END" in its DOM. On failure, returns false with what Chromium printed.
bool RunHarness(const std::string& chromium, const std::string& harness,
                const std::vector<std::string>& flags, std::string* result);

// Percent-decodes what a harness encoded with encodeURIComponent.
std::string PercentDecode(const std::string& s);
