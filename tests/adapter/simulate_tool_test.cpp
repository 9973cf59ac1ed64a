// lens-simulate: the file it writes holds the segment's frames with their
// times, read back with libpcap; bad command lines are refused with the
// usage text and status 2 and write nothing.
#include <pcap/pcap.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/simulated/traffic.h"
#include "tests/support/child_process.h"

namespace {

// The process id keeps test processes that run at the same time out of each other's files.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "lens-simulate-" + std::to_string(getpid()) + "-" + name;
}

// Runs the tool with its standard error into `errors`; the exit status,
// or 128 + the signal that ended it.
int RunTool(const std::vector<std::string>& arguments, const std::string& errors) {
    std::vector<std::string> argv{LENS_SIMULATE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildResult run = RunChild(argv);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a caller reads it.
    std::ofstream(errors) << run.err;
    // A tool that could not be started gives -1, which matches none of the statuses expected here.
    return run.started ? run.status : -1;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The seed must be the one the tool ends up using for seedArguments, because the test generates
// the expected frames from it.
struct WriteCase {
    const char* name;
    std::vector<std::string> seedArguments;
    uint64_t seed;
    int count;
};

class SimulateToolWrites : public ::testing::TestWithParam<WriteCase> {};

// Runs the same generator beside the reader and compares frame by frame, so it checks the tool's
// seed handling and file writing, not whether the traffic itself is sensible.
TEST_P(SimulateToolWrites, TheSegmentsFramesWithTheirTimes) {
    const WriteCase& c = GetParam();
    std::string output = TempPath(std::string(c.name) + ".pcap");
    std::vector<std::string> arguments = c.seedArguments;
    arguments.insert(arguments.end(), {"--count", std::to_string(c.count), "--output", output});
    ASSERT_EQ(RunTool(arguments, TempPath("errors")), 0) << FileText(TempPath("errors"));

    char error[PCAP_ERRBUF_SIZE];
    pcap_t* in = pcap_open_offline(output.c_str(), error);
    ASSERT_NE(in, nullptr) << error;
    EXPECT_EQ(pcap_datalink(in), DLT_EN10MB);
    SimulatedTraffic traffic;
    InitSimulatedTraffic(&traffic, c.seed);
    SimulatedFrame expected;
    int read = 0;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    // End of file and a read error both end this loop quietly; the count check after it is what
    // catches a file that is cut short or has too many frames.
    while (pcap_next_ex(in, &header, &bytes) == 1) {
        NextSimulatedFrame(&traffic, &expected);
        ASSERT_EQ(header->len, expected.length) << "frame " << read;
        // Captured length equal to wire length means no frame was truncated, and makes the
        // comparison of expected.length bytes stay within what libpcap holds.
        ASSERT_EQ(header->caplen, expected.length) << "frame " << read;
        ASSERT_EQ(std::memcmp(bytes, expected.bytes, expected.length), 0) << "frame " << read;
        // Widened before multiplying so the product is formed in 64 bits: 2 seconds and 500
        // microseconds give 2000500.
        uint64_t microseconds = static_cast<uint64_t>(header->ts.tv_sec) * 1000000 + header->ts.tv_usec;
        ASSERT_EQ(microseconds, expected.microseconds) << "frame " << read;
        ++read;
    }
    pcap_close(in);
    EXPECT_EQ(read, c.count);
    std::remove(output.c_str());
}

// Covers no seed option, a decimal seed and one with a 0x prefix. With a count of 0 the output
// must still open as an Ethernet capture that holds no records.
INSTANTIATE_TEST_SUITE_P(
    Seeds, SimulateToolWrites,
    ::testing::Values(WriteCase{"default", {}, kSimulatedDefaultSeed, 500},
                      WriteCase{"decimal", {"--seed", "7"}, 7, 200},
                      WriteCase{"hex", {"--seed", "0x6C656E74"}, 0x6C656E74, 50},
                      WriteCase{"none", {}, kSimulatedDefaultSeed, 0}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return std::string(param.param.name); });

class SimulateToolRefuses : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SimulateToolRefuses, ABadCommandLine) {
    std::string output = TempPath("refused.pcap");
    // A file left from an earlier case would make the final check fail, so it goes first.
    std::remove(output.c_str());
    std::vector<std::string> arguments = GetParam();
    // The parameter lists are built before the path is known, so the word FILE stands for it and
    // is replaced here.
    for (std::string& argument : arguments) {
        if (argument == "FILE") argument = output;
    }
    std::string errors = TempPath("errors");
    EXPECT_EQ(RunTool(arguments, errors), 2);
    EXPECT_NE(FileText(errors).find("usage: lens-simulate --count N --output FILE [--seed S]"), std::string::npos);
    EXPECT_FALSE(std::ifstream(output).good()) << "wrote a file";
}

using Words = std::vector<std::string>;

// Options left out, counts and seeds that are not valid numbers, options with no value after them,
// and an option the tool does not know.
INSTANTIATE_TEST_SUITE_P(CommandLines, SimulateToolRefuses,
                         ::testing::Values(Words{}, Words{"--count", "10"}, Words{"--output", "FILE"},
                                           Words{"--count", "x", "--output", "FILE"},
                                           Words{"--count", "-1", "--output", "FILE"},
                                           Words{"--count", "10", "--output"}, Words{"--count", "10", "--output", ""},
                                           Words{"--count", "1", "--output", "FILE", "--seed"},
                                           Words{"--seed", "abc", "--count", "1", "--output", "FILE"},
                                           Words{"--count", "1", "--output", "FILE", "--speed", "2"}));

// The command line is well formed here, so the status is 1 and not the 2 of a usage error. Only
// the message's prefix is checked, which leaves the wording after it free to change.
TEST(SimulateTool, AnUnwritableFileIsAFailure) {
    std::string errors = TempPath("errors");
    EXPECT_EQ(RunTool({"--count", "1", "--output", "/nonexistent-directory/out.pcap"}, errors), 1);
    EXPECT_NE(FileText(errors).find("lens-simulate: "), std::string::npos);
}

}  // namespace
