// SPDX-License-Identifier: MIT
// Runs a program as a user would from a shell, for tests of whole programs.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

struct CommandResult {
    int status = -1;  // exit status, or -1 when it did not exit normally or in time
    int signal = 0;   // the signal that ended it, or 0
    std::string out;  // what it wrote to standard output
    std::string err;  // and to standard error
};

// How to start a program: argv[0] is looked up on PATH.
struct CommandSpec {
    std::vector<std::string> argv;
    std::string cwd;               // its working folder; empty for the test's own
    std::vector<std::string> env;  // extra environment entries, "NAME=value"
    std::string input;             // what it reads on standard input (else nothing)
    std::string inputPath;         // or, when not empty, the file it reads there
    // Standard output: captured when empty, else opened at this path; with
    // closedPipe, a pipe whose reading end is already closed.
    std::string outputPath;
    bool closedPipe = false;
};

// A program started in the background.
class RunningCommand {
public:
    explicit RunningCommand(const CommandSpec& spec);
    // Kills the program if it still runs.
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // True while the program runs.
    bool Running();
    pid_t Pid() const { return pid_; }
    void Signal(int signal);
    // Waits for the program to end; after timeoutSeconds it is killed.
    CommandResult Wait(int timeoutSeconds = 60);

private:
    struct Capture;
    std::unique_ptr<Capture> capture_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// Waits until the page being written in folder, under a temporary name or at
// page itself, has grown past bytes; false when the command ended first.
bool WaitForPartialPage(RunningCommand& command, const std::string& folder, const std::string& page,
                        long long bytes);

// Runs argv[0] with argv, in folder cwd (when not empty), with the given extra
// environment entries ("NAME=value"), and waits for it; after timeoutSeconds it
// is killed.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd = "",
                         const std::vector<std::string>& env = {}, int timeoutSeconds = 60);
CommandResult RunCommand(const CommandSpec& spec, int timeoutSeconds = 60);
