// SPDX-License-Identifier: MIT
// The manual pages name the same options as --help.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "RunCommand.h"
#include "TestFiles.h"

namespace {

// The option names ("-r", "--recursive") at the start of each line of text.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '-') continue;
        // "-d DIR, --output-dir=DIR   text": the names end where the text begins.
        size_t end = line.find("  ", start);
        std::string head =
            line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::istringstream words(head);
        for (std::string word; words >> word;) {
            word = word.substr(0, word.find_first_of("=,"));
            if (word.size() > 1 && word[0] == '-') names.insert(word);
        }
    }
    return names;
}

// The option names of a manual page: the lines that head its OPTIONS entries,
// with troff's escapes removed.
std::set<std::string> OptionsInManual(const std::string& troff) {
    std::string options = troff.substr(troff.find(".SH OPTIONS"));
    options = options.substr(0, options.find("\n.SH", 1));
    std::string heads;
    std::istringstream lines(options);
    bool next = false;
    for (std::string line; std::getline(lines, line);) {
        if (next) {
            std::string plain;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line.compare(i, 2, "\\-") == 0) {
                    plain += '-';
                    ++i;
                } else if (line.compare(i, 3, "\\fB") == 0 || line.compare(i, 3, "\\fR") == 0 ||
                           line.compare(i, 3, "\\fI") == 0) {
                    i += 2;
                } else {
                    plain += line[i];
                }
            }
            heads += plain + "\n";
        }
        next = line == ".TP";
    }
    return OptionsIn(heads);
}

// Each program's manual page names the options of its --help, and the help
// lists one option at least that only it has.
TEST(Manual, ManualPagesNameTheOptionsOfHelp) {
    const struct {
        const char* program;
        const char* manual;
        const char* option;
    } programs[] = {
        {BUILDHTML_CLI, "buildhtml.1", "--recursive"},
#ifdef BUILDHTML_GUI_PROGRAM
        {BUILDHTML_GUI_PROGRAM, "buildhtml-gui.1", "--version"},
#endif
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.manual);
        CommandResult help = RunCommand({p.program, "--help"});
        ASSERT_EQ(0, help.status);
        std::set<std::string> fromHelp = OptionsIn(help.out);
        EXPECT_TRUE(fromHelp.count(p.option) && fromHelp.count("--help")) << help.out;
        EXPECT_EQ(fromHelp,
                  OptionsInManual(ReadBytes(std::string(BUILDHTML_MANUALS "/") + p.manual)));
    }
}

}  // namespace
