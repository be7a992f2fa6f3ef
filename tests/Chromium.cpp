// SPDX-License-Identifier: MIT

#include "Chromium.h"

#include <unistd.h>

#include <cstdlib>

#include "RunCommand.h"
#include "TestFiles.h"

// Finds a Chromium to run, drives it over a local page and decodes what the page reports. The path
// found by walking PATH is passed to the run, which scrapes the text between two markers from the
// dumped DOM; percent-decoding is a separate step left to the caller. No state is kept between
// calls.
std::string FindChromium() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/chromium";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Success rests on the two markers alone; the exit status of Chromium is not looked at.
bool RunHarness(const std::string& chromium, const std::string& harness,
                const std::vector<std::string>& flags, std::string* result) {
    TempDir profile;
    std::vector<std::string> argv = {chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--allow-file-access-from-files",
                                     "--virtual-time-budget=10000",
                                     "--user-data-dir=" + profile.path()};
    if (geteuid() == 0) {
        argv.push_back("--no-sandbox");  // Chromium will not start as root without it
    }
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back("--dump-dom");
    argv.push_back("file://" + harness);
    CommandResult r = RunCommand(argv);
    // The marker is 7 characters long: with begin 10 and end 20, the result is the 3 characters
    // from 17.
    size_t begin = r.out.find("RESULT|");
    // Searching from begin passes over an end marker printed earlier.
    size_t end = r.out.find("|END", begin == std::string::npos ? 0 : begin);
    if (begin == std::string::npos || end == std::string::npos) {
        *result = r.out + r.err;
        return false;
    }
    *result = r.out.substr(begin + 7, end - begin - 7);
    return true;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' with fewer than two characters after it is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            // For "%41", stoi reads "41" as 65, 'A'; it throws if no hex digit leads.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}
