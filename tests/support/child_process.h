// Running other programs from the tests: a binary under test without a
// terminal, and the tmux client.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct ChildResult {
    bool started = false;  // false when the program could not be run at all
    int status = -1;       // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs argv[0] (searched in PATH when it has no slash) with stdin from
// /dev/null, collects both output streams and waits for the end. The
// variables named in `unset` are left out of the child's environment, and
// always sudo's SUDO_UID and SUDO_GID (a binary started as root with them
// becomes that user).
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& unset = {});

// The number of line ends in the text.
size_t CountLines(const std::string& text);

// A message as a command line refusal gives it: exactly one line, ended by a
// line end, that mentions `mention`.
::testing::AssertionResult IsOneLineMentioning(const std::string& text, const std::string& mention);

// The pid of a child of `parent` whose command name is `name`, or -1.
pid_t FindChild(pid_t parent, const std::string& name);

// Starts argv[0] in the background with stdin and stdout on /dev/null and
// standard error into the file `errPath`, for a test that signals it while
// it runs, its environment as RunChild gives it. -1 when it could not be
// started.
pid_t StartChild(const std::vector<std::string>& argv, const std::string& errPath);
// The same with the child's standard input the read end of a pipe, whose
// write end comes back in *input (closing it ends the child's input).
pid_t StartChildReading(const std::vector<std::string>& argv, const std::string& errPath, int* input);
// Waits up to `milliseconds` for it to end: its exit status, or 128 + the
// signal that ended it; -1 when it had to be killed at the time limit.
int WaitChild(pid_t pid, int milliseconds);
// Waits up to `milliseconds` for the process to be stopped as a whole
// (SIGSTOP); false when it was not.
bool AwaitStopped(pid_t pid, int milliseconds);
// The last line of a child's output, its line end included.
std::string LastLine(const std::string& output);
