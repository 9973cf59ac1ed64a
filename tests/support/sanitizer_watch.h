// Every program a test starts, by whatever means, writes its sanitizer
// reports into a directory of that test's own, and the test fails when one
// appears there. While a test runs, the three variables of
// sanitizer_options.h stand in this process's environment, so that every
// child inherits them: through RunChild, a fork, a shell, or the tmux
// server that starts a pane's program.
#pragma once

#include <string>

// Put in place once per test program (child_process.cpp does it, so every
// program that starts children has it): from then on each test, and the
// global set-up and tear-down, gets a directory of its own.
bool WatchSanitizerReports();

// The reports written so far in the current test, each headed by its
// file's name; they are taken away, so the test's end no longer sees
// them. For a test of this watch itself.
std::string TakeSanitizerReports();
