// SPDX-License-Identifier: MIT

#include "RunCommand.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "TestFiles.h"

// Starts a program in a forked child whose standard streams are files in a temporary folder, and
// reads those files back once it is over. The constructor launches, Running polls and reaps, and
// Signal, Wait and WaitForPartialPage all go through Running. They share the process id and a flag
// set once the child is reaped, after which the id is no longer signalled or waited for.
struct RunningCommand::Capture {
    TempDir dir;
    std::string out = dir.File("out");
    std::string err = dir.File("err");
    std::string in = dir.File("in");
};

RunningCommand::RunningCommand(const CommandSpec& spec) : capture_(std::make_unique<Capture>()) {
    WriteBytes(capture_->in, spec.input);
    int pipeEnds[2] = {-1, -1};
    // If pipe fails, both ends stay -1, so the child sees a negative descriptor and exits with
    // 127.
    if (spec.closedPipe && pipe(pipeEnds) == 0) {
        close(pipeEnds[0]);  // no reader from the start: every write meets a closed pipe
    }
    pid_ = fork();
    if (pid_ == 0) {
        int out = spec.closedPipe ? pipeEnds[1]
                                  : open(spec.outputPath.empty() ? capture_->out.c_str()
                                                                 : spec.outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(capture_->err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in =
            open(spec.inputPath.empty() ? capture_->in.c_str() : spec.inputPath.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0) {
            // _exit skips the exit handlers and the stdio buffers copied from the test process,
            // which exit would run and flush a second time.
            _exit(127);
        }
        // Comes after the opens, so relative input and output paths are resolved in the test's own
        // folder, but a relative program path in cwd.
        if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) {
            _exit(127);
        }
        for (const std::string& entry : spec.env) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& a : spec.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
}

RunningCommand::~RunningCommand() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

bool RunningCommand::Running() {
    // After a failed fork the id is -1, which kill would take as every process it may signal.
    if (pid_ <= 0 || ended_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

void RunningCommand::Signal(int signal) {
    if (Running()) kill(pid_, signal);
}

CommandResult RunningCommand::Wait(int timeoutSeconds) {
    // Polls every 10 ms: 60 seconds allow 6001 sleeps.
    for (int waited = 0; Running() && waited <= timeoutSeconds * 100; ++waited) {
        usleep(10000);
    }
    CommandResult result;
    // On a timeout status stays -1 and signal 0, so the SIGKILL sent here is not reported as the
    // program's own end.
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        ended_ = true;
    } else if (ended_ && WIFEXITED(status_)) {
        result.status = WEXITSTATUS(status_);
    } else if (ended_ && WIFSIGNALED(status_)) {
        result.signal = WTERMSIG(status_);
    }
    result.out = ReadBytes(capture_->out);
    result.err = ReadBytes(capture_->err);
    return result;
}

bool WaitForPartialPage(RunningCommand& command, const std::string& folder, const std::string& page,
                        long long bytes) {
    while (command.Running()) {
        if (PageGrownPast(folder, page, bytes)) return true;
        usleep(1000);
    }
    return false;
}

CommandResult RunCommand(const CommandSpec& spec, int timeoutSeconds) {
    RunningCommand command(spec);
    return command.Wait(timeoutSeconds);
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env, int timeoutSeconds) {
    CommandSpec spec;
    spec.argv = argv;
    spec.cwd = cwd;
    spec.env = env;
    return RunCommand(spec, timeoutSeconds);
}
