// Runs a program as a user would from a shell, for tests of whole programs.
#pragma once

#include <string>
#include <vector>

struct CommandResult {
    int status = -1;  // exit status, or -1 when it did not exit normally or in time
    std::string out;  // what it wrote to standard output
    std::string err;  // and to standard error
};

// Runs argv[0] with argv, in folder cwd (when not empty), with the given extra
// environment entries ("NAME=value"), and waits for it; after timeoutSeconds it
// is killed.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd = "",
                         const std::vector<std::string>& env = {}, int timeoutSeconds = 60);
