// SPDX-License-Identifier: MIT
// What the buildhtml command is asked to do, read from its arguments.
#pragma once

#include <string>
#include <vector>

// The --help text.
extern const char kUsage[];

struct SourceArgument {
    std::string path;
    bool named = false;  // given after "--": taken as it is, even a page
};

struct CommandLine {
    std::vector<SourceArgument> sources;  // "-" for standard input
    bool recursive = false;               // -r: a folder stands for the sources below it
    bool update = false;                  // -u: skip a source whose page is newer
    bool index = false;                   // --index: an index page of the pages written
    bool stylesheet = true;               // write mystyles.css where a page has none
    std::string outputPage;               // -o: the one page's path
    std::string outputFolder;             // -d: the folder the pages go under
    int jobs = 0;                         // -j: sources converted at once; 0 for one per core
};

enum class CommandLineAction { Run, Help, Version, Error };

// Reads the arguments (argv[0] is the program). On Error, error says what is
// wrong, in a line of its own.
CommandLineAction ParseCommandLine(int argc, const char* const* argv, CommandLine* line,
                                   std::string* error);
