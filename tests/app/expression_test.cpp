// Capture filter expressions through the real binary. Over the project's
// captures each expression selects the frames tcpdump selects with it:
// `record -r FILE --topspeed -w OUT.log EXPR`, `convert -f EXPR` of the
// capture and of a buffer-pool file made from it, and `report -f EXPR`
// each give what the same command gives for tcpdump's own selection
// (`tcpdump -r FILE -w OUT EXPR`). The card's wire and the simulated
// segment carry only frames that pass, and -F reads the expression from a
// file with its comments dropped. tcpdump must be installed (Debian
// package tcpdump), else the tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/replayable_captures.h"
#include "tests/app/subcommand_files.h"

namespace {
bool TcpdumpInstalled() { return RunChild({"sh", "-c", "command -v tcpdump"}).status == 0; }

void MakeSimulatedFile(int count) {
    ChildResult simulated = RunChild({LENS_SIMULATE, "--count", std::to_string(count), "--output", "sim.pcap"});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

void Lens(const std::vector<std::string>& arguments) {
    ChildResult result = RunLens(arguments);
    ASSERT_EQ(result.status, 0) << arguments[0] << ": " << result.err;
}

// tcpdump's selection of the frames of `in`, written unchanged to `out`.
void Tcpdump(const std::string& in, const std::string& expression, const std::string& out) {
    ChildResult result = RunChild({"tcpdump", "-r", in, "-w", out, expression});
    ASSERT_TRUE(result.started);
    // A capture cut short ends tcpdump with an error after its frames.
    ASSERT_LE(result.status, 1) << result.err;
}

PcapFile Pcap(const std::string& path) {
    PcapFile file;
    std::string error;
    EXPECT_TRUE(ReadPcap(path, &file, &error)) << path << ": " << error;
    return file;
}

void ExpectSamePcap(const PcapFile& got, const PcapFile& want) {
    ASSERT_EQ(got.records.size(), want.records.size());
    for (size_t i = 0; i < want.records.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(got.records[i].seconds, want.records[i].seconds);
        EXPECT_EQ(got.records[i].microseconds, want.records[i].microseconds);
        EXPECT_EQ(got.records[i].len, want.records[i].len);
        EXPECT_EQ(got.records[i].caplen, want.records[i].caplen);
        EXPECT_EQ(got.records[i].data, want.records[i].data);
    }
}

LogFile Log(const std::string& path) {
    LogFile log;
    EXPECT_TRUE(ParseLog(ReadBytes(path), &log)) << path;
    return log;
}

// The time of day, the length and the frame's held bytes; past them a
// trace leaves what the buffer held before. `withTimes` false for frames
// the card stamps itself.
void ExpectSameRecords(const LogFile& got, const LogFile& want, bool withTimes) {
    ASSERT_EQ(got.records.size(), want.records.size());
    for (size_t i = 0; i < want.records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const LogRecord& a = got.records[i];
        const LogRecord& b = want.records[i];
        if (withTimes) {
            EXPECT_EQ(a.hour, b.hour);
            EXPECT_EQ(a.minute, b.minute);
            EXPECT_EQ(a.second, b.second);
            EXPECT_EQ(a.hundredths, b.hundredths);
        }
        EXPECT_EQ(a.length, b.length);
        size_t held = std::min<size_t>({b.length, b.data.size(), a.data.size()});
        EXPECT_TRUE(std::equal(b.data.begin(), b.data.begin() + static_cast<long>(held), a.data.begin()));
    }
}

// A report without its title line, which carries the time it was made.
std::string ReportBody(const std::vector<std::string>& arguments) {
    ChildResult result = RunLens(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    size_t end = result.out.find('\n');
    return end == std::string::npos ? "" : result.out.substr(end + 1);
}

class ExpressionTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!TcpdumpInstalled()) GTEST_SKIP() << "tcpdump is not installed";
    }
};

// What each command makes of the capture with the expression, against the
// same command on tcpdump's selection without it.
void ExpectTcpdumpsSelection(const std::string& path, const std::string& expression) {
    ASSERT_NO_FATAL_FAILURE(Tcpdump(path, expression, "want.pcap"));
    // lens record, the expression as the words after the options.
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "--frame-size", "1514", "want.pcap", "want.log"}));
    std::vector<std::string> record = {"record", "-r", path, "--topspeed", "--frame-size", "1514", "-w", "rec.log"};
    for (const std::string& word : Words(expression)) record.push_back(word);
    ASSERT_NO_FATAL_FAILURE(Lens(record));
    ExpectSameRecords(Log("rec.log"), Log("want.log"), true);
    // lens convert of the capture.
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "-f", expression, path, "got.pcap"}));
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "want.pcap", "want-converted.pcap"}));
    ExpectSamePcap(Pcap("got.pcap"), Pcap("want-converted.pcap"));
    // lens convert of a buffer-pool file: its records are the frames.
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "--frame-size", "1514", path, "all.log"}));
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "all.log", "all.pcap"}));
    ASSERT_NO_FATAL_FAILURE(Tcpdump("all.pcap", expression, "want-of-log.pcap"));
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "-f", expression, "all.log", "got-of-log.pcap"}));
    ExpectSamePcap(Pcap("got-of-log.pcap"), Pcap("want-of-log.pcap"));
    // lens report of either.
    EXPECT_EQ(ReportBody({"report", "-f", expression, path}), ReportBody({"report", "want.pcap"}));
    EXPECT_EQ(ReportBody({"report", "--expression=" + expression, "all.log"}), ReportBody({"report", "want-of-log.pcap"}));
}

TEST_P(ExpressionTest, SelectsWhatTcpdumpSelects) {
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(MakeSimulatedFile(300));
    for (const Capture& capture : kCaptures) {
        SCOPED_TRACE(capture.name);
        ExpectTcpdumpsSelection(capture.path, GetParam());
        if (HasFatalFailure()) return;
    }
}

const char* const kExpressions[] = {
    "ip",
    "not ip",
    "tcp port 23",
    "vlan and ip",
    "stp",
    "llc",
    "ether broadcast or ether multicast",
    "greater 200",
    "less 61",
    "ether[14] = 0xaa",
    "ipx or arp",
    "ether[0] & 1 = 0 and not udp",
};

std::string ExpressionName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name + std::to_string(info.index);
}
INSTANTIATE_TEST_SUITE_P(Expressions, ExpressionTest, ::testing::ValuesIn(kExpressions), ExpressionName);

// On the emulated card's wire the frames of a file that fail the
// expression never reach the card: the stored frames are tcpdump's, in
// their order (the card stamps its own times), and record's first line
// names the expression, read here from a file whose comment would not
// compile.
TEST(ExpressionOnTheWireTest, TheCardReceivesOnlyWhatPasses) {
    if (!TcpdumpInstalled()) GTEST_SKIP() << "tcpdump is not installed";
    ScratchDirectory scratch;
    const std::string path = LENS_CAPTURES_DIR "/kday4.pcap";
    const std::string filter = "# web (\nip # and\n and tcp\n";
    WriteBytes("ip.filter", Bytes(filter.begin(), filter.end()));
    ChildResult recorded = RunLens({"record", "--adapter", "emulated", "-r", path, "-F", "ip.filter", "-w", "card.log"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_TRUE(recorded.err.starts_with("lens record: expression: ip and tcp\n")) << recorded.err;
    ASSERT_NO_FATAL_FAILURE(Tcpdump(path, "ip and tcp", "want.pcap"));
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "--frame-size", "1514", "want.pcap", "want.log"}));
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "--frame-size", "1514", path, "all.log"}));
    LogFile want = Log("want.log");
    ASSERT_FALSE(want.records.empty());
    ASSERT_LT(want.records.size(), Log("all.log").records.size()) << "the expression rejects some";
    ExpectSameRecords(Log("card.log"), want, false);
}

// A stream on standard input, read once from its header to its end, keeps
// only the frames that pass, with the times they carry.
TEST(ExpressionOnAStreamTest, RecordsWhatTcpdumpSelects) {
    if (!TcpdumpInstalled()) GTEST_SKIP() << "tcpdump is not installed";
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(MakeSimulatedFile(300));
    const std::pair<std::string, std::string> kStreams[] = {
        {LENS_CAPTURES_DIR "/various_gre.pcap", "vlan and ip"},
        {"sim.pcap", "tcp port 23"},
    };
    setenv("TZ", kZone, 1);
    for (const auto& [path, expression] : kStreams) {
        SCOPED_TRACE(path);
        ChildResult recorded = RunChild({"sh", "-c", "cat '" + path + "' | '" + kLensBinary +
                                                         "' record -r - --frame-size 1514 -w stream.log " + expression});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        ASSERT_NO_FATAL_FAILURE(Tcpdump(path, expression, "want.pcap"));
        ASSERT_NO_FATAL_FAILURE(Lens({"convert", "--frame-size", "1514", "want.pcap", "want.log"}));
        LogFile want = Log("want.log");
        ASSERT_FALSE(want.records.empty());
        ExpectSameRecords(Log("stream.log"), want, true);
    }
}

// A buffer-pool file of more frames that pass than the report's pool holds:
// with --wrap the report keeps the last 10000 that pass, and a record the
// expression refuses after the pool has wrapped takes no place, not even
// that of the oldest frame kept (the file ends with such a record).
TEST(ExpressionOnABufferPoolFileTest, TheWrappedReportKeepsTheLastThatPass) {
    ScratchDirectory scratch;
    constexpr uint32_t kRecords = 20011;  // the odd ones pass: 10005 of them
    LogFile log;
    log.frameSize = 20;
    for (uint32_t i = 0; i < kRecords; ++i) {
        Bytes data(20, 0);
        data[0] = static_cast<uint8_t>(i % 2 == 1 ? 0x02 : 0x03);  // the destination's first byte
        for (int b = 0; b < 4; ++b) data[8 + b] = static_cast<uint8_t>(i >> (24 - 8 * b));  // in the source
        data[12] = 0x08;  // typed: IPv4
        log.records.push_back({1, 2, 3, 4, 60, 0, 0, data});
    }
    log.heldCount = 0xFFFF;
    WriteBytes("many.log", LogBytes(log));
    ChildResult report = RunLens({"report", "--wrap", "-f", "ether[0] = 2", "many.log"});
    ASSERT_EQ(report.status, 0) << report.err;
    std::istringstream lines(report.out);
    std::vector<std::string> frames;
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 20 && line[4] == ' ' && std::isdigit(static_cast<unsigned char>(line[3]))) frames.push_back(line);
    ASSERT_EQ(frames.size(), 10000u);
    for (size_t n = 0; n < frames.size(); ++n) {
        uint32_t number = 2 * static_cast<uint32_t>(n + 5) + 1;  // the first five that pass are left out
        char source[16];
        std::snprintf(source, sizeof source, "0000%08X", number);
        ASSERT_EQ(frames[n].substr(5, 2), "02") << frames[n];
        ASSERT_EQ(frames[n].substr(21, 12), source) << "frame " << n << ": " << frames[n];
    }
}

// The simulated segment, on the card's wire (the default) and straight
// from the host: every frame stored passes the expression, and the
// segment carries others.
class ExpressionOnTheSegmentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExpressionOnTheSegmentTest, StoresOnlyFramesThatPass) {
    if (!TcpdumpInstalled()) GTEST_SKIP() << "tcpdump is not installed";
    ScratchDirectory scratch;
    const std::string expression = "tcp port 23";
    ChildResult recorded =
        RunLens({"record", "--adapter", GetParam(), "--duration", "1", "-f", expression, "-w", "segment.log"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_NO_FATAL_FAILURE(Lens({"convert", "segment.log", "segment.pcap"}));
    size_t stored = Pcap("segment.pcap").records.size();
    ASSERT_GT(stored, 0u);
    ASSERT_NO_FATAL_FAILURE(Tcpdump("segment.pcap", expression, "passed.pcap"));
    EXPECT_EQ(Pcap("passed.pcap").records.size(), stored);
    ASSERT_NO_FATAL_FAILURE(MakeSimulatedFile(300));
    ASSERT_NO_FATAL_FAILURE(Tcpdump("sim.pcap", expression, "sim-passed.pcap"));
    EXPECT_LT(Pcap("sim-passed.pcap").records.size(), 300u) << "the segment carries frames that fail";
}
INSTANTIATE_TEST_SUITE_P(Adapters, ExpressionOnTheSegmentTest, ::testing::Values("emulated", "host"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); });
}  // namespace
