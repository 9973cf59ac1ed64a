// lens report against the screen's ASCII command on the same pool: the
// simulated segment's frames converted to a buffer-pool file, fetched
// with Get in the whole program on the virtual console and reported with
// the dialogue's settings; the subcommand, given that file (or the
// capture itself, read as convert reads it) and the same settings, writes
// the same bytes after the title line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture/buffer_pool.h"
#include "files/report.h"
#include "filters/filter_table.h"
#include "shell/menus.h"
#include "tests/app/subcommand_files.h"
#include "tests/support/screen_fixture.h"

namespace {
struct ReportCase {
    const char* name;
    const char* frameSize;    // the answer to the frame-size prompt, and --frame-size of the file
    const char* dialogue;     // the keys of the ASCII dialogue after the name
    int16_t timeMode, decodeMode;
    bool appearFilters;       // DSAP F0 only, stored into set.fil
    std::vector<std::string> options;
    bool fromCapture;  // the subcommand reads the capture, not the .log file
};
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

const ReportCase kCases[] = {
    {"SummaryLines", "128", "{Enter}", TIME_ABSOLUTE, DECODE_LLC, false, {}, false},
    {"DumpsWithEbcdic", "128", "64{Enter}{Enter}", TIME_ABSOLUTE, DECODE_LLC, false, {"--dump", "64"}, false},
    {"DumpBeyondTheFrameSizeBothColumnsRelativeTcpip", "128", "5000{Enter}{Tab}{Tab}y{Enter}", TIME_RELATIVE,
     DECODE_TCPIP, false, {"--dump", "5000", "--ascii", "--time", "relative", "--decode", "tcpip"}, false},
    // Read whole, not modulo 65536 (which would be 64).
    {"DumpBeyond16Bits", "128", "65600{Enter}{Enter}", TIME_ABSOLUTE, DECODE_LLC, false, {"--dump", "65600"}, false},
    {"AsciiOnlySnaAppearFilters", "128", "100{Enter}{Tab}n{Tab}y{Enter}", TIME_ABSOLUTE, DECODE_SNA, true,
     {"--dump=100", "--no-ebcdic", "--ascii", "--decode=sna", "--filters", "set.fil"}, false},
    {"RelativeTimeAppearFilters", "128", "{Enter}", TIME_RELATIVE, DECODE_LLC, true,
     {"--time", "relative", "--filters", "set.fil"}, false},
    {"FromTheCaptureAt1514", "1514", "1514{Enter}{Tab}{Tab}y{Enter}", TIME_ABSOLUTE, DECODE_TCPIP, false,
     {"--dump", "1514", "--ascii", "--decode", "tcpip"}, true},
};

// The report after its title line, whose date and time are the moment's.
std::string AfterTitle(const std::string& report) {
    size_t end = report.find('\n');
    return end == std::string::npos ? "" : report.substr(end + 1);
}

class ReportAgainstScreenTest : public ScreenTest, public ::testing::WithParamInterface<ReportCase> {
protected:
    void SetUp() override {
        setenv("TZ", kZone, 1);
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
        exportSettings = {0, EXPORT_EBCDIC};
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ClearAllFilterTables();
        exportSettings = {0, EXPORT_EBCDIC};
    }
};

TEST_P(ReportAgainstScreenTest, TheSubcommandWritesTheScreensReport) {
    const ReportCase& c = GetParam();
    ChildResult simulated = RunChild({LENS_SIMULATE, "--count", "300", "--output", "sim.pcap"});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    ChildResult converted = RunLens({"convert", "--frame-size", c.frameSize, "sim.pcap", "pool.log"});
    ASSERT_EQ(converted.status, 0) << converted.err;

    StartOnly(std::string(c.frameSize) + "{Enter}");
    ASSERT_FALSE(Continue(""));
    ASSERT_FALSE(Continue("fgpool{Enter}"));
    ASSERT_EQ(bufferPool.heldCount, 300) << "Get loaded the file";
    if (c.appearFilters) {
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0xF0;
        NoteFilterTableChanged(appearFilters);
        ASSERT_FALSE(Continue("sset{Enter}"));  // the Files bar stays current
    }
    TimePicker.current = c.timeMode;
    ModePicker.current = c.decodeMode;
    ASSERT_FALSE(Continue(std::string("arep{Enter}") + c.dialogue));
    std::string screen = ReadText("rep.asc");
    ASSERT_GT(screen.size(), 200u) << "the screen wrote its report";

    std::vector<std::string> arguments = {"report", c.fromCapture ? "sim.pcap" : "pool.log"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ChildResult toStandardOutput = RunLens(arguments);
    ASSERT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
    EXPECT_EQ(toStandardOutput.err, "");
    EXPECT_EQ(AfterTitle(toStandardOutput.out), AfterTitle(screen));
    EXPECT_EQ(toStandardOutput.out.substr(0, 24), screen.substr(0, 24)) << "the title's words";

    arguments.insert(arguments.end(), {"-o", "sub.asc"});
    ChildResult toFile = RunLens(arguments);
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(AfterTitle(ReadText("sub.asc")), AfterTitle(screen));
}

INSTANTIATE_TEST_SUITE_P(Settings, ReportAgainstScreenTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });
}  // namespace
