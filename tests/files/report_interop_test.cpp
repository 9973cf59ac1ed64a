// The report's dumps against tcpdump's: a capture file is brought into the
// pool by a replay trace at frame size 1514, the ASCII command dumps every
// frame whole with both columns, and every byte and ASCII character it
// shows must be what `tcpdump -nn -XX -r` prints for the same record. The
// files are the real captures beside the project and the simulated
// segment's traffic, written by lens-simulate into the scratch directory.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/pcap/interface_list.h"
#include "capture/buffer_pool.h"
#include "files/report.h"
#include "filters/filter_table.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_fixture.h"

#ifndef LENS_CAPTURES_DIR
#error "LENS_CAPTURES_DIR names the folder of real captures"
#endif
#ifndef LENS_SIMULATE
#error "LENS_SIMULATE names the simulated segment's file writer"
#endif

namespace {
using Bytes = std::vector<uint8_t>;

// What a dump shows of one frame: its bytes and their ASCII column.
struct Shown {
    Bytes bytes;
    std::string ascii;
};

struct Record {
    uint32_t length;  // on the wire
    uint32_t held;    // in the file
};

std::optional<std::vector<Record>> ReadRecords(const std::string& path) {
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_t* file = pcap_open_offline(path.c_str(), error);
    if (file == nullptr) return std::nullopt;
    std::vector<Record> records;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    while (pcap_next_ex(file, &header, &data) == 1) records.push_back({header->len, header->caplen});
    pcap_close(file);
    return records;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// tcpdump -XX: a line for every record (its time first), then rows
// "\t0xOOOO:  hhhh hhhh ... (8 groups)  ascii". Other lines of a decode
// start with white space and are no rows.
std::optional<std::vector<Shown>> RunTcpdump(const std::string& path) {
    std::string command = "tcpdump -nn -XX -r '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::vector<Shown> records;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.empty()) continue;
        if (line[0] != '\t' && line[0] != ' ') {
            records.emplace_back();
            continue;
        }
        if (line.compare(0, 3, "\t0x") != 0 || records.empty()) continue;
        const size_t hexStart = 10, hexWidth = 39, asciiStart = 51;
        std::string hex = line.substr(hexStart, hexWidth);
        size_t count = 0;
        for (size_t i = 0; i < hex.size();) {
            if (hex[i] == ' ') {
                ++i;
                continue;
            }
            int high = HexValue(hex[i]), low = i + 1 < hex.size() ? HexValue(hex[i + 1]) : -1;
            if (high < 0 || low < 0) break;
            records.back().bytes.push_back(static_cast<uint8_t>(high << 4 | low));
            ++count;
            i += 2;
        }
        if (line.size() > asciiStart) records.back().ascii += line.substr(asciiStart, count);
    }
    int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return records;
}

// The report's dumps, frame by frame: rows "OOO  " + "hh " x 16, the EBCDIC
// part and the ASCII part. The header line gives the frame's length.
std::vector<Shown> ReadReport(const std::string& text, std::vector<uint32_t>* lengths) {
    std::vector<Shown> frames;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Frame Size [D:", 0) == 0) {
            frames.emplace_back();
            lengths->push_back(static_cast<uint32_t>(std::stoul(line.substr(14))));
            continue;
        }
        if (line.size() < 5 || frames.empty() || line[3] != ' ' || line[4] != ' ' || HexValue(line[0]) < 0 ||
            HexValue(line[1]) < 0 || HexValue(line[2]) < 0)
            continue;
        const size_t asciiStart = 53 + 17 + 1;
        for (size_t k = 0; k < 16; ++k) {
            size_t at = 5 + 3 * k;
            if (line[at] == ' ') break;
            frames.back().bytes.push_back(static_cast<uint8_t>(HexValue(line[at]) << 4 | HexValue(line[at + 1])));
            frames.back().ascii += line.substr(asciiStart + k, 1);
        }
    }
    return frames;
}

class ReportInteropTest : public ScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
        exportSettings = {0, EXPORT_EBCDIC};
        SetReplayTopSpeed(true);
        SelectAdapterDriver(&replayDriver);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        SelectAdapterDriver(nullptr);
        SetReplayTopSpeed(false);
        exportSettings = {0, EXPORT_EBCDIC};
    }

    // A replay trace of the file at frame size 1514 until it holds `frames`,
    // then the report with 1514-byte dumps and both columns.
    std::string TraceAndReport(const std::string& path, size_t frames) {
        char message[SOURCE_MESSAGE_SIZE] = "";
        EXPECT_TRUE(SelectReplayFile(path.c_str(), message, sizeof message)) << message;
        StartOnly("1514{Enter}");
        EXPECT_FALSE(Continue(""));
        PauseWhenPolled(true);
        EXPECT_FALSE(Continue("xt"));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (bufferPool.nextIndex < frames && std::chrono::steady_clock::now() < deadline) EXPECT_FALSE(Continue(""));
        EXPECT_EQ(bufferPool.nextIndex, frames) << "every frame of the file was traced";
        EXPECT_FALSE(Continue("{Esc}"));
        PauseWhenPolled(false);
        EXPECT_FALSE(Continue("farep{Enter}1514{Enter}{Tab}{Tab}y{Enter}"));
        std::ifstream in(directory / "rep.asc", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void Compare(const std::string& path) {
        std::optional<std::vector<Record>> records = ReadRecords(path);
        ASSERT_TRUE(records) << "libpcap reads " << path;
        std::optional<std::vector<Shown>> dumped = RunTcpdump(path);
        ASSERT_TRUE(dumped) << "tcpdump is needed (apt-get install tcpdump) and must read " << path;
        ASSERT_EQ(dumped->size(), records->size()) << "one tcpdump record a file record";
        // A record that claims no bytes on the wire is no frame.
        std::vector<size_t> framed;
        for (size_t i = 0; i < records->size(); ++i)
            if ((*records)[i].length != 0) framed.push_back(i);
        std::vector<uint32_t> lengths;
        std::vector<Shown> report = ReadReport(TraceAndReport(path, framed.size()), &lengths);
        ASSERT_EQ(report.size(), framed.size());
        size_t comparedBytes = 0;
        for (size_t f = 0; f < framed.size(); ++f) {
            const Record& record = (*records)[framed[f]];
            const Shown& theirs = (*dumped)[framed[f]];
            const Shown& ours = report[f];
            SCOPED_TRACE("frame " + std::to_string(f) + " (file record " + std::to_string(framed[f]) + ")");
            uint32_t wire = std::min<uint32_t>(record.length, 0xFFFF);
            EXPECT_EQ(lengths[f], wire);
            // The dump covers the frame as far as the file captured it, and
            // no further: a frame cut short by the snapshot ends there.
            ASSERT_EQ(ours.bytes.size(), std::min<uint32_t>({wire, record.held, kMaxFrameSize}))
                << "the dump covers the captured frame";
            size_t both = std::min(ours.bytes.size(), theirs.bytes.size());
            EXPECT_EQ(theirs.bytes.size(), std::min<size_t>(record.held, theirs.bytes.size()));
            EXPECT_EQ(Bytes(ours.bytes.begin(), ours.bytes.begin() + static_cast<long>(both)),
                      Bytes(theirs.bytes.begin(), theirs.bytes.begin() + static_cast<long>(both)));
            // Both show 0x21 to 0x7E as themselves and other bytes as ".";
            // the blank, which tcpdump shows as ".", the report shows as
            // itself, as its column rule says.
            std::string want = theirs.ascii.substr(0, both);
            for (size_t i = 0; i < want.size(); ++i)
                if (theirs.bytes[i] == 0x20) want[i] = ' ';
            EXPECT_EQ(ours.ascii.substr(0, both), want);
            comparedBytes += both;
        }
        EXPECT_GT(comparedBytes, 0u);
        std::printf("%-36s %zu frames, %zu bytes compared\n", path.substr(path.rfind('/') + 1).c_str(),
                    framed.size(), comparedBytes);
    }
};

TEST_P(ReportInteropTest, EveryDumpedByteIsWhatTcpdumpPrints) { Compare(std::string(LENS_CAPTURES_DIR) + "/" + GetParam()); }

// The Ethernet captures that replay: the ones with a damaged header or
// another link type are refused before any frame and have no dump.
INSTANTIATE_TEST_SUITE_P(Captures, ReportInteropTest,
                         ::testing::Values("llc.pcap", "ipx.pcap", "ipx-invalid-length.pcap", "802.1D_spanning_tree.pcap",
                                           "spb_bpduv4.pcap", "stp-v4-length-sigsegv.pcap", "stp-heapoverflow-1.pcap",
                                           "DTP.pcap", "3560_CDP.pcap", "UDLD.pcap", "ISIS_level1_adjacency.pcap",
                                           "various_gre.pcap", "kday4.pcap", "dccp_options-oobr.pcap",
                                           "bgp_vpn_rt-oobr.pcap", "decnet-shorthdr-oobr.pcap",
                                           "getname_2_read4_asan.pcap"),
                         [](const auto& test) {
                             std::string name = test.param;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

using ReportInteropSimulatedTest = ReportInteropTest;

TEST_F(ReportInteropSimulatedTest, EveryDumpedByteOfTheSimulatedSegmentIsWhatTcpdumpPrints) {
    std::string path = (directory / "simulated.pcap").string();
    ChildResult made = RunChild({LENS_SIMULATE, "--count", "600", "--output", path});
    ASSERT_EQ(made.status, 0) << made.err;
    Compare(path);
}
}  // namespace
