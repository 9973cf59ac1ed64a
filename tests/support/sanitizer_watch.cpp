/*
 * Gives each scope of a test run (one test, the global set-up or the global tear-down) a fresh
 * directory for the sanitizer reports of the programs started in it, and records a failure when a
 * report is found there. WatchSanitizerReports has to come first: it saves the caller's variables
 * and registers the listener, whose start events open a scope and whose end events close it. They
 * share one Watch, in which an empty directory name means that no scope is open.
 */
#include "tests/support/sanitizer_watch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/sanitizer_options.h"

namespace {
struct Watch {
    std::string directory;
    // What the three variables were before the first scope, to put back
    // after each.
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
};

Watch& TheWatch() {
    static Watch watch;
    return watch;
}

void OpenScope() {
    Watch& watch = TheWatch();
    watch.directory = MakeReportDirectory(std::filesystem::temp_directory_path().string());
    if (watch.directory.empty()) {
        ADD_FAILURE() << "no directory for the sanitizer reports of the test's programs";
        return;
    }
    for (const auto& [name, value] : SanitizerEnvironment(watch.directory)) setenv(name.c_str(), value.c_str(), 1);
}

void CloseScope(const std::string& what) {
    Watch& watch = TheWatch();
    if (watch.directory.empty()) return;
    // SanitizerEnvironment builds on the values it finds in the environment, so without this step
    // each new scope would add its options to those of the scope before.
    for (const auto& [name, value] : watch.before) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    // Has to come before the directory is removed and its name cleared, since it reads the files
    // there.
    std::string reports = TakeSanitizerReports();
    EXPECT_TRUE(reports.empty()) << "a program that " << what << " started wrote sanitizer reports:\n" << reports;
    std::error_code ignored;
    std::filesystem::remove_all(watch.directory, ignored);
    watch.directory.clear();
}

// A failure from OnTestEnd still counts for the test that ended: the
// listener runs before the result printer's end of the test, and before
// the test stops being the current one.
class ReportWatch : public ::testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest&) override { OpenScope(); }
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override { CloseScope("the global set-up"); }
    void OnTestStart(const ::testing::TestInfo&) override { OpenScope(); }
    void OnTestEnd(const ::testing::TestInfo&) override { CloseScope("the test"); }
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override { OpenScope(); }
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest&) override { CloseScope("the global tear-down"); }
};
}  // namespace

bool WatchSanitizerReports() {
    for (const std::string& name : SanitizerVariableNames()) {
        const char* now = std::getenv(name.c_str());
        // nullopt keeps an unset variable apart from an empty one, so that CloseScope removes it
        // again.
        TheWatch().before.emplace_back(name, now != nullptr ? std::optional<std::string>(now) : std::nullopt);
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReportWatch);
    return true;
}

std::string TakeSanitizerReports() {
    const Watch& watch = TheWatch();
    if (watch.directory.empty()) return "";
    std::string reports = ReadReports(watch.directory);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(watch.directory, ignored))
        std::filesystem::remove(entry.path(), ignored);
    return reports;
}
