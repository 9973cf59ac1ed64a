// Where a sanitized program started by a test or a benchmark writes its
// reports: files in a directory of the starter's own, never the terminal,
// where a screen would be drawn over them. Without a sanitizer in the
// build the variables are ignored and no file appears.
#pragma once

#include <string>
#include <utility>
#include <vector>

// ASAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS.
std::vector<std::string> SanitizerVariableNames();

// The three variables, each as this process's environment holds it with
// the report files put into `directory` and a report ending the program
// with a failing status (whatever else the variable already said is kept).
std::vector<std::pair<std::string, std::string>> SanitizerEnvironment(const std::string& directory);

// A directory that any user may write reports into (a child may have
// become another user), under `parent`; "" when it cannot be made.
std::string MakeReportDirectory(const std::string& parent);

// Every report file in the directory, each headed by its name; "" when
// there is none.
std::string ReadReports(const std::string& directory);
