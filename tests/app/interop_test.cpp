// What convert writes, read by tshark and tcpdump: every frame with its
// time, lengths and bytes, as libpcap reads them (each tool writes its own
// copy, read back here, and lists the times and lengths); and the pcapng
// that tshark writes, read by convert as it reads the same frames in pcap.
// tshark starts slowly: the tests take a second or two. Both tools must be
// installed (Debian packages tshark and tcpdump), else the tests skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/subcommand_files.h"

namespace {
// The shell's own `command -v` looks the tool up on PATH without running it, and exits with 0 only
// when it is found. The name goes into the shell line unquoted, so it has to be one plain word, as
// the callers' literals are.
bool Installed(const char* tool) {
    ChildResult result = RunChild({"sh", "-c", std::string("command -v ") + tool});
    return result.status == 0;
}

// Byte i is seed * 7 + i * 3, cut to eight bits: seed 1 gives 7, 10, 13. Within 64 bytes no value
// repeats, and neighbouring seeds start 7 apart, so shifted bytes or swapped frames show up in a
// comparison.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 7 + i * 3);
    return bytes;
}

// A 3.01 file whose frames cross midnight, some held whole, some cut at
// the frame size of 64, converted to out.pcap.
void ConvertLogWithTwoDays(PcapFile* written) {
    LogFile log;
    log.frameSize = 64;
    // With 64 bytes held, 60, 64 and 20 are whole while 1514, 65 and 200 are cut; 64 and 65 sit on
    // either side of the limit.
    const uint16_t lengths[] = {60, 1514, 64, 65, 200, 20};
    for (int i = 0; i < 6; ++i) {
        // A record has a time of day but no date, so midnight shows only as the hour falling from
        // 23 to 0: record 2 is at 23:59:59.22 and record 3 at 00:59:57.33.
        uint8_t hour = static_cast<uint8_t>(i < 3 ? 23 : 0);
        log.records.push_back({hour, 59, static_cast<uint8_t>(57 + i % 3), static_cast<uint8_t>(i * 11), lengths[i],
                               0, 0, Pattern(64, static_cast<uint8_t>(i))});
    }
    WriteBytes("in.log", LogBytes(log));
    // This has to follow the write, which would set the modification time to the present.
    SetModified("in.log", ZoneMoment(2025, 12, 31, 12, 0, 0));
    ChildResult result = RunLens({"convert", "in.log", "out.pcap"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string error;
    ASSERT_TRUE(ReadPcap("out.pcap", written, &error)) << error;
    ASSERT_EQ(written->records.size(), 6u);
}

void ExpectSameRecords(const PcapFile& copy, const PcapFile& written, const char* tool) {
    // The counts must agree before the loop indexes both files by the same i; the checks inside it
    // go on after a mismatch, so one run shows every field that differs.
    ASSERT_EQ(copy.records.size(), written.records.size()) << tool;
    for (size_t i = 0; i < written.records.size(); ++i) {
        const PcapRecord& a = copy.records[i];
        const PcapRecord& b = written.records[i];
        EXPECT_EQ(a.seconds, b.seconds) << tool << " frame " << i;
        EXPECT_EQ(a.microseconds, b.microseconds) << tool << " frame " << i;
        EXPECT_EQ(a.len, b.len) << tool << " frame " << i;
        EXPECT_EQ(a.caplen, b.caplen) << tool << " frame " << i;
        EXPECT_EQ(a.data, b.data) << tool << " frame " << i;
    }
}

// Builds the text the tools are expected to print, one line a frame. With lengths it is tshark's
// form, nine decimals and tabs: 110000 microseconds, length 1514 and 64 bytes held end in
// ".110000000", 1514, 64. Without, it is tcpdump's -tt form with six decimals. The zero padding
// matters, as 5 microseconds must read .000005.
std::string Listing(const PcapFile& file, bool withLengths) {
    std::string text;
    for (const PcapRecord& r : file.records) {
        char line[96];
        if (withLengths)
            std::snprintf(line, sizeof line, "%lld.%06d000\t%u\t%u\n", static_cast<long long>(r.seconds),
                          r.microseconds, r.len, r.caplen);
        else
            std::snprintf(line, sizeof line, "%lld.%06d\n", static_cast<long long>(r.seconds), r.microseconds);
        text += line;
    }
    return text;
}

TEST(InteropTest, TsharkReadsWhatConvertWrites) {
    if (!Installed("tshark")) GTEST_SKIP() << "tshark is not installed";
    ScratchDirectory scratch;
    PcapFile written;
    // A failed assertion in the helper returns from the helper alone; this wrapper ends the test
    // too, before an unfilled `written` is used.
    ASSERT_NO_FATAL_FAILURE(ConvertLogWithTwoDays(&written));
    // The order of the -e options sets the order of the columns, which must be that of Listing.
    ChildResult fields = RunChild({"tshark", "-r", "out.pcap", "-T", "fields", "-e", "frame.time_epoch", "-e",
                                   "frame.len", "-e", "frame.cap_len"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_EQ(fields.out, Listing(written, true));
    // Without -F pcap tshark would write pcapng, which is not what ReadPcap is given here.
    ChildResult copy = RunChild({"tshark", "-r", "out.pcap", "-F", "pcap", "-w", "tshark.pcap"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    PcapFile copied;
    std::string error;
    ASSERT_TRUE(ReadPcap("tshark.pcap", &copied, &error)) << error;
    ExpectSameRecords(copied, written, "tshark");
}

TEST(InteropTest, TcpdumpReadsWhatConvertWrites) {
    if (!Installed("tcpdump")) GTEST_SKIP() << "tcpdump is not installed";
    ScratchDirectory scratch;
    PcapFile written;
    ASSERT_NO_FATAL_FAILURE(ConvertLogWithTwoDays(&written));
    // The grep drops the indented continuation lines tcpdump may print under a frame, and cut
    // keeps the first word, the time. The status is that of cut, so a tcpdump that stops early
    // shows in the comparison of the times.
    ChildResult times = RunChild({"sh", "-c", "tcpdump -nn -tt -r out.pcap 2>/dev/null | grep -v '^[[:space:]]' | cut -d' ' -f1"});
    ASSERT_EQ(times.status, 0) << times.err;
    EXPECT_EQ(times.out, Listing(written, false));
    ChildResult copy = RunChild({"tcpdump", "-r", "out.pcap", "-w", "tcpdump.pcap"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    PcapFile copied;
    std::string error;
    ASSERT_TRUE(ReadPcap("tcpdump.pcap", &copied, &error)) << error;
    ExpectSameRecords(copied, written, "tcpdump");
}

TEST(InteropTest, ConvertReadsThePcapngThatTsharkWrites) {
    if (!Installed("tshark")) GTEST_SKIP() << "tshark is not installed";
    ScratchDirectory scratch;
    ChildResult simulated = RunChild({LENS_SIMULATE, "--count", "500", "--output", "sim.pcap"});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    ChildResult copy = RunChild({"tshark", "-r", "sim.pcap", "-w", "sim.pcapng"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    Bytes pcapng = ReadBytes("sim.pcapng");
    ASSERT_GE(pcapng.size(), 4u);
    // These four bytes are the block type that opens a pcapng file and read the same in either
    // byte order. Without this check a tshark writing plain pcap would leave the test comparing
    // pcap with pcap.
    ASSERT_EQ(Bytes(pcapng.begin(), pcapng.begin() + 4), Bytes({0x0A, 0x0D, 0x0D, 0x0A})) << "tshark wrote pcapng";
    ChildResult fromPcap = RunLens({"convert", "sim.pcap", "pcap.log"});
    ChildResult fromPcapng = RunLens({"convert", "sim.pcapng", "pcapng.log"});
    ASSERT_EQ(fromPcap.status, 0) << fromPcap.err;
    ASSERT_EQ(fromPcapng.status, 0) << fromPcapng.err;
    Bytes log = ReadBytes("pcapng.log");
    // A 16-byte header, then 1522 bytes for each of the 500 frames whatever its length: 761016 in
    // all.
    EXPECT_EQ(log.size(), 16u + 500u * 1522u);
    EXPECT_EQ(log, ReadBytes("pcap.log"));
    // The logs are written one after the other, so their times are expected to agree because
    // convert takes them from the frames, not from the clock.
    EXPECT_EQ(Modified("pcapng.log"), Modified("pcap.log"));
    ChildResult report = RunLens({"report", "sim.pcapng", "--dump", "1514"});
    ChildResult reportPcap = RunLens({"report", "sim.pcap", "--dump", "1514"});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(reportPcap.status, 0) << reportPcap.err;
    // The comparison starts at the first newline, leaving out the title line, which differs
    // between runs.
    EXPECT_EQ(report.out.substr(report.out.find('\n')), reportPcap.out.substr(reportPcap.out.find('\n')));
}
}  // namespace
