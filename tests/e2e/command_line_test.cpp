// The command line of the real binary, without a terminal: the options that
// answer at once, and the mistakes (and a run without a terminal) that end
// it with status 2 and one line on standard error before any screen is
// taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/lens_fixture.h"
#include "tests/support/child_process.h"

namespace {
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> outMentions;  // empty: nothing on standard output
    int outLines;                          // -1: any number
    std::string errMentions;               // empty: nothing on standard error
};


void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, AnswersOrRefusesWithoutTakingTheScreen) {
    const CommandLineCase& c = GetParam();
    std::vector<std::string> argv = {kLensBinary};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ChildResult result = RunChild(argv);
    ASSERT_TRUE(result.started) << kLensBinary;
    EXPECT_EQ(result.status, c.status);

    if (c.outMentions.empty()) {
        EXPECT_EQ(result.out, "");
    }
    for (const std::string& text : c.outMentions) EXPECT_NE(result.out.find(text), std::string::npos) << result.out;
    if (c.outLines >= 0) {
        EXPECT_EQ(CountLines(result.out), static_cast<size_t>(c.outLines)) << result.out;
    }
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "no terminal control on standard output";

    if (c.errMentions.empty()) {
        EXPECT_EQ(result.err, "");
        return;
    }
    EXPECT_TRUE(IsOneLineMentioning(result.err, c.errMentions));
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    ::testing::Values(CommandLineCase{"Version", {"--version"}, 0, {"3.01"}, 1, ""},
                      CommandLineCase{"Help", {"--help"}, 0, {"--help", "--version"}, -1, ""},
                      CommandLineCase{"UnknownOption", {"--bogus"}, 2, {}, 0, "--bogus"},
                      CommandLineCase{"UnknownShortOption", {"-q"}, 2, {}, 0, "-q"},
                      // A word that is no option is the capture filter expression's.
                      CommandLineCase{"StrayArgumentIsABadExpression", {"capture.pcap"}, 2, {}, 0,
                                      "can't parse filter expression"},
                      CommandLineCase{"HelpListsTheExpression", {"--help"}, 0,
                                      {"[EXPRESSION]", "-f, --expression EXPR", "-F, --expression-file FILE"}, -1, ""},
                      CommandLineCase{"ValueForAFlag", {"--version=3"}, 2, {}, 0, "version"},
                      CommandLineCase{"HelpListsFarMemory", {"--help"}, 0, {"--far-memory BYTES"}, -1, ""},
                      CommandLineCase{"FarMemoryNotANumber", {"--far-memory", "lots"}, 2, {}, 0, "'lots'"},
                      CommandLineCase{"FarMemoryZero", {"--far-memory=0"}, 2, {}, 0, "positive"},
                      CommandLineCase{"FarMemoryNegative", {"--far-memory", "-5"}, 2, {}, 0, "'-5'"},
                      CommandLineCase{"FarMemoryTrailing", {"--far-memory", "10k"}, 2, {}, 0, "'10k'"},
                      CommandLineCase{"FarMemoryHuge", {"--far-memory", "99999999999999999999999"}, 2, {}, 0,
                                      "positive"},
                      CommandLineCase{"FarMemoryMissing", {"--far-memory"}, 2, {}, 0, "BYTES"},
                      // The whole line is checked before an option answers.
                      CommandLineCase{"VersionThenUnknownOption", {"--version", "--bogus"}, 2, {}, 0, "--bogus"},
                      CommandLineCase{"HelpThenABadExpression", {"--help", "extra"}, 2, {}, 0,
                                      "can't parse filter expression"},
                      CommandLineCase{"VersionThenBadFarMemory", {"-V", "--far-memory", "lots"}, 2, {}, 0, "'lots'"},
                      CommandLineCase{"VersionAfterFarMemory", {"--far-memory", "100000", "--version"}, 0, {"3.01"}, 1,
                                      ""},
                      // -Z names a user the system has, before anything is opened.
                      CommandLineCase{"UnknownUser", {"-Z", "no-such-user-here"}, 2, {}, 0, "'no-such-user-here'"},
                      CommandLineCase{"UnknownUserId", {"--user=4000000000"}, 2, {}, 0, "'4000000000'"},
                      CommandLineCase{"UserMissing", {"-Z"}, 2, {}, 0, "USER"},
                      // A number is a uid, taken only when it names a user.
                      CommandLineCase{"UserNumberOfNoUser", {"-Z", "4321"}, 2, {}, 0, "'4321' (a number must be the uid"},
                      CommandLineCase{"UserNumberAccepted", {"-Z", "0", "--version"}, 0, {"3.01"}, 1, ""},
                      // A short option takes the rest of its word as its value;
                      // flags are not grouped.
                      CommandLineCase{"UserAttached", {"-Zno-such-user-here"}, 2, {}, 0, "'no-such-user-here'"},
                      CommandLineCase{"UserAttachedAccepted", {"-Z0", "--version"}, 0, {"3.01"}, 1, ""},
                      CommandLineCase{"FlagsGrouped", {"-hV"}, 2, {}, 0, "unknown option '-hV'"},
                      // The screen writes no capture file from its command line.
                      CommandLineCase{"WriteIsRecords", {"-w", "day.log"}, 2, {}, 0, "lens record -w FILE"},
                      CommandLineCase{"WriteAttached", {"-wday.log"}, 2, {}, 0, "lens record -w FILE"},
                      CommandLineCase{"WriteLong", {"--write=day.log"}, 2, {}, 0, "lens record -w FILE"},
                      CommandLineCase{"WriteWithoutFile", {"-w"}, 2, {}, 0, "lens record -w FILE"},
                      CommandLineCase{"WriteAfterAnAnswer", {"--version", "-w", "day.log"}, 2, {}, 0,
                                      "lens record -w FILE"},
                      CommandLineCase{"HelpListsUser", {"--help"}, 0, {"-Z, --user USER"}, -1, ""},
                      // A run needs a terminal; standard input here is /dev/null.
                      CommandLineCase{"NoTerminal", {}, 2, {}, 0, "standard input is not a terminal"},
                      CommandLineCase{"NoTerminalWithFarMemory", {"--far-memory", "100000"}, 2, {}, 0,
                                      "standard input is not a terminal"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& test) { return test.param.name; });
}  // namespace
