// lens convert: buffer-pool files of 3.01 and 1.0 into pcap and back, the
// times (the file's date, a day on at each step back of the time of day),
// lengths and held bytes; captures into buffer-pool files, the split into
// NAME-2.log and on, the modification times, the 65535 cap and the frame
// size from the snapshot length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/subcommand_files.h"

namespace {
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
    return bytes;
}

// Frames across midnight twice: 23:59:59 to 00:00:00 and 12:00 to 11:00;
// marks, the reserved byte and the bytes past the held ones set, which
// the pcap file has no place for.
LogFile Version301() {
    LogFile log;
    log.frameSize = 64;
    log.records = {
        {23, 59, 59, 50, 60, 0x03, 0x55, Pattern(64, 1)},
        {23, 59, 59, 99, 1514, 0x01, 0, Pattern(64, 2)},
        {0, 0, 0, 10, 20, 0, 0x7F, Pattern(64, 3)},
        {12, 0, 0, 0, 64, 0x02, 0, Pattern(64, 4)},
        {11, 0, 0, 0, 100, 0, 0, Pattern(64, 5)},
    };
    return log;
}

LogFile Version10() {
    LogFile log;
    log.oldVersion = true;
    log.frameSize = 32;
    log.records = {
        {8, 30, 0, 5, 60, 0x01, 0x44, Pattern(32, 7)},
        {8, 30, 1, 0, 20, 0, 0, Pattern(32, 8)},
        {8, 29, 0, 0, 32, 0, 0, Pattern(32, 9)},
    };
    return log;
}

// The day each record falls on: the file's date, one more at each step back.
std::vector<int> Days(const LogFile& log) {
    std::vector<int> days;
    int day = 0;
    uint32_t last = 0;
    for (size_t i = 0; i < log.records.size(); ++i) {
        const LogRecord& r = log.records[i];
        uint32_t now = ((r.hour * 60u + r.minute) * 60u + r.second) * 100u + r.hundredths;
        if (i != 0 && now < last) ++day;
        last = now;
        days.push_back(day);
    }
    return days;
}

struct RoundTripCase {
    const char* name;
    LogFile (*make)();
};
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }
class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, LogToPcapToLogKeepsTheHeaderTimesLengthsAndHeldBytes) {
    ScratchDirectory scratch;
    LogFile log = GetParam().make();
    WriteBytes("in.log", LogBytes(log));
    // Late in the evening of March 10th, local time: the date is the 10th.
    SetModified("in.log", ZoneMoment(2026, 3, 10, 22, 15, 0));

    ChildResult toPcap = RunLens({"convert", "in.log", "out.pcap"});
    ASSERT_EQ(toPcap.status, 0) << toPcap.err;
    EXPECT_EQ(toPcap.err, "");
    PcapFile pcap;
    std::string error;
    ASSERT_TRUE(ReadPcap("out.pcap", &pcap, &error)) << error;
    EXPECT_EQ(pcap.linkType, 1);
    EXPECT_EQ(pcap.snapshot, log.frameSize) << "the frame size goes through the snapshot length";
    ASSERT_EQ(pcap.records.size(), log.records.size());
    std::vector<int> days = Days(log);
    for (size_t i = 0; i < log.records.size(); ++i) {
        const LogRecord& r = log.records[i];
        const PcapRecord& p = pcap.records[i];
        uint32_t held = r.length < log.frameSize ? r.length : log.frameSize;
        EXPECT_EQ(p.seconds, ZoneMoment(2026, 3, 10 + days[i], r.hour, r.minute, r.second)) << "frame " << i;
        EXPECT_EQ(p.microseconds, r.hundredths * 10000) << "frame " << i;
        EXPECT_EQ(p.len, r.length) << "frame " << i;
        EXPECT_EQ(p.caplen, held) << "frame " << i;
        EXPECT_EQ(p.data, Bytes(r.data.begin(), r.data.begin() + held)) << "frame " << i;
    }

    ChildResult toLog = RunLens({"convert", "out.pcap", "back.log"});
    ASSERT_EQ(toLog.status, 0) << toLog.err;
    LogFile back;
    ASSERT_TRUE(ParseLog(ReadBytes("back.log"), &back));
    EXPECT_EQ(back.versionMajor, 3);
    EXPECT_EQ(back.versionMinor, 1) << "version 1.0 becomes 3.01";
    EXPECT_EQ(back.frameSize, log.frameSize);
    EXPECT_EQ(back.heldCount, log.records.size());
    ASSERT_EQ(back.records.size(), log.records.size());
    for (size_t i = 0; i < log.records.size(); ++i) {
        const LogRecord& r = log.records[i];
        const LogRecord& b = back.records[i];
        uint32_t held = r.length < log.frameSize ? r.length : log.frameSize;
        EXPECT_EQ(std::vector<int>({b.hour, b.minute, b.second, b.hundredths}),
                  std::vector<int>({r.hour, r.minute, r.second, r.hundredths}))
            << "frame " << i;
        EXPECT_EQ(b.length, r.length) << "frame " << i;
        EXPECT_EQ(b.marks, 0) << "frame " << i;
        EXPECT_EQ(b.reserved, 0) << "frame " << i;
        Bytes want(r.data.begin(), r.data.begin() + held);
        want.resize(log.frameSize, 0);
        EXPECT_EQ(b.data, want) << "frame " << i << ": the held bytes, then 0";
    }
    const LogRecord& first = log.records[0];
    EXPECT_EQ(Modified("back.log"), ZoneMoment(2026, 3, 10, first.hour, first.minute, first.second))
        << "the first frame's moment, so that Get shows its date";
}

INSTANTIATE_TEST_SUITE_P(Versions, RoundTripTest,
                         ::testing::Values(RoundTripCase{"Version301", Version301},
                                           RoundTripCase{"Version10", Version10}),
                         [](const auto& test) { return std::string(test.param.name); });

// 25 frames a second apart, 10 a file: out.log, out-2.log, out-3.log, each
// dated by its own first frame.
TEST(ConvertTest, ACaptureSplitsIntoFilesOfAtMostTheRecordsAsked) {
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 96;
    pcap.linkType = 1;
    time_t start = ZoneMoment(2026, 7, 1, 23, 59, 50);
    for (int i = 0; i < 25; ++i)
        pcap.records.push_back({start + i, 120000 + i, 80, 80, Pattern(80, static_cast<uint8_t>(i))});
    WritePcap("in.pcap", pcap);
    ChildResult result = RunLens({"convert", "--records", "10", "in.pcap", "out.log"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> want = {"in.pcap", "out-2.log", "out-3.log", "out.log"};
    EXPECT_EQ(DirectoryNames(scratch.path()), want);
    const char* names[] = {"out.log", "out-2.log", "out-3.log"};
    for (int f = 0; f < 3; ++f) {
        LogFile log;
        ASSERT_TRUE(ParseLog(ReadBytes(names[f]), &log));
        EXPECT_EQ(log.frameSize, 96) << "the snapshot length";
        ASSERT_EQ(log.records.size(), f < 2 ? 10u : 5u) << names[f];
        EXPECT_EQ(Modified(names[f]), start + f * 10) << names[f];
        for (size_t i = 0; i < log.records.size(); ++i) {
            int n = f * 10 + static_cast<int>(i);
            std::tm local{};
            time_t moment = start + n + kZoneOffset;
            gmtime_r(&moment, &local);
            const LogRecord& r = log.records[i];
            EXPECT_EQ(std::vector<int>({r.hour, r.minute, r.second, r.hundredths}),
                      std::vector<int>({local.tm_hour, local.tm_min, local.tm_sec, 12}))
                << names[f] << " " << i;
            Bytes data = Pattern(80, static_cast<uint8_t>(n));
            data.resize(96, 0);
            EXPECT_EQ(r.data, data);
        }
    }
}

struct FrameSizeCase {
    const char* name;
    int snapshot;
    std::vector<std::string> options;
    uint16_t frameSize;
};
void PrintTo(const FrameSizeCase& c, std::ostream* out) { *out << c.name; }
class FrameSizeTest : public ::testing::TestWithParam<FrameSizeCase> {};

// The frame size, and a length beyond 65535 capped as the live source
// caps it; a frame the snapshot cut short of the frame size goes out with
// the bytes captured as its length.
TEST_P(FrameSizeTest, FromTheOptionElseTheSnapshotLengthWithin20And1514) {
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = GetParam().snapshot;
    pcap.linkType = 1;
    pcap.records.push_back({1750000000, 0, 16, 16, Pattern(16, 1)});
    pcap.records.push_back({1750000001, 0, 1514, 70000, Pattern(1514, 2)});
    WritePcap("in.pcap", pcap);
    std::vector<std::string> arguments = {"convert"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.insert(arguments.end(), {"in.pcap", "out.log"});
    ChildResult result = RunLens(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    EXPECT_EQ(log.frameSize, GetParam().frameSize);
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].length, 16);
    // libpcap gives no more of a frame than the file's snapshot length.
    int captured = std::min(1514, GetParam().snapshot);
    EXPECT_EQ(log.records[1].length, captured < GetParam().frameSize ? captured : 65535);
    Bytes data = Pattern(1514, 2);
    data.resize(std::min<size_t>(captured, GetParam().frameSize));
    data.resize(GetParam().frameSize, 0);
    EXPECT_EQ(log.records[1].data, data) << "the bytes past the captured ones are 0";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FrameSizeTest,
    ::testing::Values(FrameSizeCase{"SnapshotLength", 200, {}, 200},
                      FrameSizeCase{"LargeSnapshotLength", 262144, {}, 1514},
                      FrameSizeCase{"SmallSnapshotLength", 16, {}, 20},
                      FrameSizeCase{"Option", 262144, {"--frame-size", "128"}, 128},
                      FrameSizeCase{"OptionAboveTheSnapshotLength", 16, {"--frame-size=40"}, 40}),
    [](const auto& test) { return std::string(test.param.name); });
}  // namespace

namespace {
// A buffer-pool file into buffer-pool files: read by Get's code, written
// as a capture's frames are, so that a version 1.0 file becomes 3.01 at
// another frame size with marks and reserved bytes 0, split as asked, each
// file dated by its first frame (the day stepping on with the times).
TEST(ConvertTest, ABufferPoolFileIntoBufferPoolFilesOfAnotherFrameSize) {
    ScratchDirectory scratch;
    LogFile old = Version10();
    WriteBytes("old.log", LogBytes(old));
    SetModified("old.log", ZoneMoment(2026, 3, 10, 9, 0, 0));
    ChildResult result = RunLens({"convert", "--frame-size", "48", "--records", "2", "old.log", "new.log"});
    ASSERT_EQ(result.status, 0) << result.err;
    LogFile first, second;
    ASSERT_TRUE(ParseLog(ReadBytes("new.log"), &first));
    ASSERT_TRUE(ParseLog(ReadBytes("new-2.log"), &second));
    EXPECT_EQ(first.frameSize, 48);
    EXPECT_EQ(first.versionMinor, 1);
    ASSERT_EQ(first.records.size(), 2u);
    ASSERT_EQ(second.records.size(), 1u);
    std::vector<LogRecord> records = first.records;
    records.push_back(second.records[0]);
    for (size_t i = 0; i < 3; ++i) {
        const LogRecord& r = old.records[i];
        const LogRecord& b = records[i];
        // The input holds 32 bytes of each frame: a longer one goes out
        // with the 32 as its length, since 48 would claim 16 more.
        size_t held = r.length < 32 ? r.length : 32;
        EXPECT_EQ(std::vector<int>({b.hour, b.minute, b.second, b.hundredths, b.length, b.marks, b.reserved}),
                  std::vector<int>({r.hour, r.minute, r.second, r.hundredths, static_cast<int>(held), 0, 0}))
            << "frame " << i;
        Bytes want(r.data.begin(), r.data.begin() + held);
        want.resize(48, 0);
        EXPECT_EQ(b.data, want) << "frame " << i;
    }
    EXPECT_EQ(Modified("new.log"), ZoneMoment(2026, 3, 10, 8, 30, 0));
    EXPECT_EQ(Modified("new-2.log"), ZoneMoment(2026, 3, 11, 8, 29, 0)) << "the time of day stepped back: a day on";
}
}  // namespace

namespace {
// More records than convert reads at a time: every one arrives, in order,
// the day stepping on once at midnight.
TEST(ConvertTest, ALongBufferPoolFileIntoPcapKeepsEveryRecordInOrder) {
    ScratchDirectory scratch;
    LogFile log;
    log.frameSize = 20;
    for (int i = 0; i < 700; ++i) {
        int second = (23 * 60 + 59) * 60 + i;  // from 23:59:00, one a second
        log.records.push_back({static_cast<uint8_t>(second / 3600 % 24), static_cast<uint8_t>(second / 60 % 60),
                               static_cast<uint8_t>(second % 60), static_cast<uint8_t>(i % 100),
                               static_cast<uint16_t>(60 + i), 0, 0, Pattern(20, static_cast<uint8_t>(i))});
    }
    WriteBytes("long.log", LogBytes(log));
    SetModified("long.log", ZoneMoment(2026, 6, 1, 12, 0, 0));
    ChildResult result = RunLens({"convert", "long.log", "long.pcap"});
    ASSERT_EQ(result.status, 0) << result.err;
    PcapFile pcap;
    std::string error;
    ASSERT_TRUE(ReadPcap("long.pcap", &pcap, &error)) << error;
    ASSERT_EQ(pcap.records.size(), 700u);
    for (int i = 0; i < 700; ++i) {
        const PcapRecord& p = pcap.records[static_cast<size_t>(i)];
        EXPECT_EQ(p.seconds, ZoneMoment(2026, 6, 1, 23, 59, 0) + i) << i;
        EXPECT_EQ(p.microseconds, i % 100 * 10000) << i;
        EXPECT_EQ(p.len, 60u + static_cast<uint32_t>(i)) << i;
        EXPECT_EQ(p.data, Pattern(20, static_cast<uint8_t>(i))) << i;
    }
}
}  // namespace

namespace {
// Frames `count` a second apart from `start`, each `size` bytes, tagged
// from `seed`; microseconds in whole hundredths, so that they survive.
PcapFile Frames(time_t start, int count, uint32_t size, int snapshot, uint8_t seed) {
    PcapFile pcap;
    pcap.snapshot = snapshot;
    pcap.linkType = 1;
    for (int i = 0; i < count; ++i)
        pcap.records.push_back({start + i, (i % 100) * 10000, size, size, Pattern(size, static_cast<uint8_t>(seed + i))});
    return pcap;
}

// Several inputs, of both kinds, go one after the other into one pcap
// file, each buffer-pool file with its own date (the two of them read
// ahead, one of version 1.0); the snapshot length is the largest frame
// size among them.
TEST(ConvertSeveralTest, InputsOfBothKindsFollowEachOtherIntoOnePcap) {
    ScratchDirectory scratch;
    WritePcap("a.pcap", Frames(ZoneMoment(2026, 5, 1, 10, 0, 0), 3, 80, 96, 10));
    WriteBytes("b.log", LogBytes(Version301()));
    SetModified("b.log", ZoneMoment(2026, 3, 10, 22, 15, 0));
    WriteBytes("old.log", LogBytes(Version10()));
    SetModified("old.log", ZoneMoment(2026, 4, 20, 9, 0, 0));
    ChildResult result = RunLens({"convert", "a.pcap", "b.log", "old.log", "a.pcap", "out.pcap"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    PcapFile out;
    std::string error;
    ASSERT_TRUE(ReadPcap("out.pcap", &out, &error)) << error;
    EXPECT_EQ(out.snapshot, 96);
    struct Part {
        LogFile log;
        int year, month, day;
    };
    std::vector<Part> logs = {{Version301(), 2026, 3, 10}, {Version10(), 2026, 4, 20}};
    ASSERT_EQ(out.records.size(), 3 + logs[0].log.records.size() + logs[1].log.records.size() + 3);
    size_t at = 0;
    auto expectCapture = [&](const char* where) {
        for (size_t n = 0; n < 3; ++n, ++at) {
            EXPECT_EQ(out.records[at].seconds, ZoneMoment(2026, 5, 1, 10, 0, 0) + static_cast<time_t>(n)) << where;
            EXPECT_EQ(out.records[at].data, Pattern(80, static_cast<uint8_t>(10 + n))) << where;
        }
    };
    expectCapture("first a.pcap");
    for (const Part& part : logs) {
        std::vector<int> days = Days(part.log);
        for (size_t n = 0; n < part.log.records.size(); ++n, ++at) {
            const LogRecord& r = part.log.records[n];
            const PcapRecord& p = out.records[at];
            uint32_t held = r.length < part.log.frameSize ? r.length : part.log.frameSize;
            EXPECT_EQ(p.seconds, ZoneMoment(part.year, part.month, part.day + days[n], r.hour, r.minute, r.second))
                << at;
            EXPECT_EQ(p.microseconds, r.hundredths * 10000) << at;
            EXPECT_EQ(p.len, r.length) << at;
            EXPECT_EQ(p.data, Bytes(r.data.begin(), r.data.begin() + held)) << at;
        }
    }
    expectCapture("second a.pcap");
}

// Into buffer-pool files the inputs' frames are one stream, split at the
// records a file wherever that falls, a buffer-pool file among captures
// included; the frame size is the largest among the inputs.
TEST(ConvertSeveralTest, InputsSplitIntoFilesAcrossTheirBoundaries) {
    ScratchDirectory scratch;
    time_t start = ZoneMoment(2026, 5, 1, 10, 0, 0);
    WritePcap("a.pcap", Frames(start, 7, 60, 90, 1));
    LogFile log = Version10();  // frame size 32: 08:30:00.05, 08:30:01, 08:29:00 (a day on)
    WriteBytes("b.log", LogBytes(log));
    SetModified("b.log", ZoneMoment(2026, 5, 2, 12, 0, 0));
    WritePcap("c.pcap", Frames(start + 100, 4, 60, 64, 50));
    ChildResult result = RunLens({"convert", "--records", "8", "a.pcap", "b.log", "c.pcap", "out.log"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> want = {"a.pcap", "b.log", "c.pcap", "out-2.log", "out.log"};
    EXPECT_EQ(DirectoryNames(scratch.path()), want);
    LogFile first, second;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &first));
    ASSERT_TRUE(ParseLog(ReadBytes("out-2.log"), &second));
    EXPECT_EQ(first.frameSize, 90);
    EXPECT_EQ(second.frameSize, 90);
    ASSERT_EQ(first.records.size(), 8u) << "the buffer-pool file's first frame ends the first file";
    ASSERT_EQ(second.records.size(), 6u);
    std::vector<LogRecord> records = first.records;
    records.insert(records.end(), second.records.begin(), second.records.end());
    for (size_t i = 0; i < records.size(); ++i) {
        const LogRecord& b = records[i];
        Bytes data;
        if (i < 7 || i >= 10) {
            size_t n = i < 7 ? i : i - 10;
            uint8_t seed = static_cast<uint8_t>(i < 7 ? 1 + n : 50 + n);
            data = Pattern(60, seed);
            EXPECT_EQ(b.length, 60) << i;
            EXPECT_EQ(b.minute, i < 7 ? 0 : 1) << i;
        } else {
            const LogRecord& r = log.records[i - 7];
            int held = r.length < 32 ? r.length : 32;  // captured by the frame size 32 file
            data = Bytes(r.data.begin(), r.data.begin() + held);
            EXPECT_EQ(std::vector<int>({b.hour, b.minute, b.second, b.hundredths, b.length}),
                      std::vector<int>({r.hour, r.minute, r.second, r.hundredths, held}))
                << i;
        }
        data.resize(90, 0);
        EXPECT_EQ(b.data, data) << i;
    }
    EXPECT_EQ(Modified("out.log"), start);
    EXPECT_EQ(Modified("out-2.log"), ZoneMoment(2026, 5, 2, 8, 30, 1)) << "b.log's second frame on b.log's date";
}

// A capture through a series of buffer-pool files and back, the series
// named in order: the frames come back whole, the days found again from
// each file's date.
TEST(ConvertSeveralTest, ASeriesOfFilesGivesTheCaptureBack) {
    ScratchDirectory scratch;
    // Two hours apart from 23:00: past midnight in the first file and in
    // the second, each file dated by its first frame.
    PcapFile pcap = Frames(ZoneMoment(2026, 7, 1, 23, 0, 0), 25, 70, 128, 3);
    for (size_t i = 0; i < pcap.records.size(); ++i) pcap.records[i].seconds += static_cast<int64_t>(i) * 7199;
    WritePcap("in.pcap", pcap);
    ChildResult split = RunLens({"convert", "--records", "10", "in.pcap", "sim.log"});
    ASSERT_EQ(split.status, 0) << split.err;
    ChildResult join = RunLens({"convert", "sim.log", "sim-2.log", "sim-3.log", "back.pcap"});
    ASSERT_EQ(join.status, 0) << join.err;
    PcapFile back;
    std::string error;
    ASSERT_TRUE(ReadPcap("back.pcap", &back, &error)) << error;
    EXPECT_EQ(back.snapshot, 128);
    ASSERT_EQ(back.records.size(), pcap.records.size());
    for (size_t i = 0; i < pcap.records.size(); ++i) {
        const PcapRecord& p = pcap.records[i];
        const PcapRecord& b = back.records[i];
        EXPECT_EQ(std::vector<int64_t>({b.seconds, b.microseconds, b.caplen, b.len}),
                  std::vector<int64_t>({p.seconds, p.microseconds, p.caplen, p.len}))
            << i;
        EXPECT_EQ(b.data, p.data) << i;
    }
}
}  // namespace

namespace {
// A capture made with a short snapshot, as `tcpdump -s 96` makes one:
// frames cut beyond the frame size, whole, and cut short of the frame
// size. Into pcap each keeps its length on the wire and no more bytes than
// were captured. Into a buffer-pool file, which has no place for the count
// captured, a frame cut short of the frame size goes with that count as its
// length, and the file back into pcap gives those bytes and no more. The
// report dumps the captured bytes only, under the length on the wire.
TEST(ConvertShortCaptureTest, NoByteTheSnapshotCutOffGoesOutAsCaptured) {
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 96;
    pcap.linkType = 1;
    time_t start = ZoneMoment(2026, 6, 1, 10, 0, 0);
    pcap.records = {{start, 0, 96, 1514, Pattern(96, 1)},
                    {start + 1, 0, 60, 60, Pattern(60, 2)},
                    {start + 2, 0, 40, 300, Pattern(40, 3)}};
    WritePcap("cut.pcap", pcap);
    const uint32_t captured[] = {96, 60, 40};

    ChildResult toPcap = RunLens({"convert", "--frame-size", "128", "cut.pcap", "out.pcap"});
    ASSERT_EQ(toPcap.status, 0) << toPcap.err;
    PcapFile out;
    std::string error;
    ASSERT_TRUE(ReadPcap("out.pcap", &out, &error)) << error;
    ASSERT_EQ(out.records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::vector<uint32_t>({out.records[i].caplen, out.records[i].len}),
                  std::vector<uint32_t>({captured[i], pcap.records[i].len}))
            << i;
        EXPECT_EQ(out.records[i].data, pcap.records[i].data) << i;
    }

    // At the snapshot's own frame size the first frame is whole as far as
    // the record goes and keeps its length; at 128 it is cut short of it.
    for (const char* frameSize : {"128", "96"}) {
        SCOPED_TRACE(std::string("frame size ") + frameSize);
        ChildResult toLog = RunLens({"convert", "--frame-size", frameSize, "cut.pcap", "out.log"});
        ASSERT_EQ(toLog.status, 0) << toLog.err;
        LogFile log;
        ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
        ASSERT_EQ(log.records.size(), 3u);
        const uint16_t lengths[] = {static_cast<uint16_t>(log.frameSize == 96 ? 1514 : 96), 60, 40};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(log.records[i].length, lengths[i]) << i;
            Bytes data = pcap.records[i].data;
            data.resize(log.frameSize, 0);
            EXPECT_EQ(log.records[i].data, data) << i;
        }
        ChildResult back = RunLens({"convert", "out.log", "back.pcap"});
        ASSERT_EQ(back.status, 0) << back.err;
        PcapFile again;
        ASSERT_TRUE(ReadPcap("back.pcap", &again, &error)) << error;
        ASSERT_EQ(again.records.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(std::vector<uint32_t>({again.records[i].caplen, again.records[i].len}),
                      std::vector<uint32_t>({captured[i], lengths[i]}))
                << i;
            EXPECT_EQ(again.records[i].data, pcap.records[i].data) << i;
        }
    }

    ChildResult report = RunLens({"report", "cut.pcap", "--dump", "1514", "-o", "cut.asc"});
    ASSERT_EQ(report.status, 0) << report.err;
    Bytes asc = ReadBytes("cut.asc");
    std::string text(asc.begin(), asc.end());
    std::vector<std::string> heads;
    std::vector<size_t> rows;
    for (size_t at = 0, end = 0; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind("Frame Size ", 0) == 0) {
            heads.push_back(line.substr(0, 28));
            rows.push_back(0);
        } else if (!rows.empty() && line.size() > 5 && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                   line.compare(3, 2, "  ") == 0) {
            ++rows.back();
        }
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"Frame Size [D:1514] [X: 5EA]", "Frame Size [D:  60] [X:  3C]",
                                               "Frame Size [D: 300] [X: 12C]"}));
    EXPECT_EQ(rows, (std::vector<size_t>{6, 4, 3})) << "16 captured bytes a row";
}
// A buffer-pool file read after a short-snapshot capture is read by Get's
// code in a pool of its own: the capture's frames still waiting to be
// written keep their captured counts, and go into the output with them as
// their lengths, as they would without the file after them.
TEST(ConvertShortCaptureTest, ABufferPoolFileAfterTheCaptureLeavesItsFramesCutWhereTheyWere) {
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 96;
    pcap.linkType = 1;
    time_t start = ZoneMoment(2026, 6, 1, 10, 0, 0);
    pcap.records = {{start, 0, 40, 300, Pattern(40, 3)}, {start + 1, 0, 20, 60, Pattern(20, 4)}};
    WritePcap("cut.pcap", pcap);
    LogFile log = Version301();
    WriteBytes("b.log", LogBytes(log));
    ChildResult result = RunLens({"convert", "--frame-size", "128", "cut.pcap", "b.log", "out.log"});
    ASSERT_EQ(result.status, 0) << result.err;
    LogFile out;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &out));
    ASSERT_EQ(out.records.size(), 2 + log.records.size());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out.records[i].length, pcap.records[i].caplen) << i;
        Bytes data = pcap.records[i].data;
        data.resize(128, 0);
        EXPECT_EQ(out.records[i].data, data) << i;
    }
}

// Times past January 2038 are 32-bit seconds without sign in a pcap file:
// they stay after it, in a pcap file, in the records' times of day and in
// the date of a buffer-pool file.
TEST(ConvertTimesTest, SecondsPast2038StayPastIt) {
    ScratchDirectory scratch;
    constexpr time_t kLate = 2200000000;  // 2039-09-18 23:06:40 UTC
    WritePcap("late.pcap", Frames(kLate, 3, 60, 1514, 1));
    ChildResult toPcap = RunLens({"convert", "late.pcap", "again.pcap"});
    ASSERT_EQ(toPcap.status, 0) << toPcap.err;
    PcapFile pcap;
    std::string error;
    ASSERT_TRUE(ReadPcap("again.pcap", &pcap, &error)) << error;
    ASSERT_EQ(pcap.records.size(), 3u);
    EXPECT_EQ(pcap.records[2].seconds, kLate + 2);
    ChildResult toLog = RunLens({"convert", "late.pcap", "late.log"});
    ASSERT_EQ(toLog.status, 0) << toLog.err;
    EXPECT_EQ(Modified("late.log"), kLate);
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("late.log"), &log));
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].hour, 2);  // 02:06:40 three hours east
    EXPECT_EQ(log.records[0].minute, 6);
    EXPECT_EQ(log.records[0].second, 40);
    ChildResult back = RunLens({"convert", "late.log", "back.pcap"});
    ASSERT_EQ(back.status, 0) << back.err;
    ASSERT_TRUE(ReadPcap("back.pcap", &pcap, &error)) << error;
    ASSERT_EQ(pcap.records.size(), 3u);
    EXPECT_EQ(pcap.records[0].seconds, kLate);
}

// Where the clocks go back, the hour between 2 and 3 comes twice: a time
// of day that steps back within it is the second pass of that hour, not
// the next day; a time the clocks skip forward over never was, and the
// next day follows midnight as ever.
TEST(ConvertTimesTest, TheHourThatComesTwiceIsTakenInItsTurn) {
    ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) << "the zone database is needed";
    ScratchDirectory scratch;
    LogFile log;
    log.frameSize = 20;
    // 25 October 2026: at 03:00 summer time (01:00 UTC) Berlin goes back
    // to 02:00.
    struct Moment {
        uint8_t hour, minute, second, hundredths;
        time_t utc;  // seconds since 2026-10-24 00:00 UTC
    };
    constexpr time_t kDay = 86400;
    const Moment moments[] = {
        {1, 59, 0, 0, 23 * 3600 + 59 * 60},      // summer time
        {2, 30, 0, 0, kDay + 30 * 60},           // summer time
        {2, 59, 59, 50, kDay + 59 * 60 + 59},    // summer time
        {2, 0, 0, 10, kDay + 3600},              // winter time: the hour again
        {2, 30, 0, 0, kDay + 3600 + 30 * 60},    // winter time
        {2, 30, 0, 0, kDay + 3600 + 30 * 60},    // the same moment
        {3, 10, 0, 0, kDay + 2 * 3600 + 10 * 60},
        {0, 5, 0, 0, 2 * kDay - 3600 + 5 * 60},  // the next day
    };
    for (const Moment& m : moments) log.records.push_back({m.hour, m.minute, m.second, m.hundredths, 60, 0, 0, Bytes(20, 0)});
    WriteBytes("autumn.log", LogBytes(log));
    std::tm midnight{};
    midnight.tm_year = 2026 - 1900;
    midnight.tm_mon = 9;
    midnight.tm_mday = 24;
    const time_t start = timegm(&midnight);
    SetModified("autumn.log", start + kDay + 12 * 3600);  // the 25th, at noon
    ChildResult result = RunLens({"convert", "autumn.log", "autumn.pcap"}, "Europe/Berlin");
    ASSERT_EQ(result.status, 0) << result.err;
    PcapFile pcap;
    std::string error;
    ASSERT_TRUE(ReadPcap("autumn.pcap", &pcap, &error)) << error;
    ASSERT_EQ(pcap.records.size(), std::size(moments));
    for (size_t i = 0; i < std::size(moments); ++i) {
        EXPECT_EQ(pcap.records[i].seconds, start + moments[i].utc) << i;
        EXPECT_EQ(pcap.records[i].microseconds, moments[i].hundredths * 10000) << i;
    }
}

// Frame sizes below the smallest a pool has, which a header can still
// give: each record read whole as Get reads it, the output's frame size
// and the pcap's snapshot length never below 20.
class SmallFrameSizeTest : public ::testing::TestWithParam<int> {};

TEST_P(SmallFrameSizeTest, ReadWholeIntoAPcapAndBufferPoolFiles) {
    ScratchDirectory scratch;
    const uint16_t frameSize = static_cast<uint16_t>(GetParam());
    LogFile log;
    log.frameSize = frameSize;
    log.records = {{10, 0, 0, 0, 60, 0, 0, Pattern(frameSize, 1)}, {10, 0, 1, 0, 8, 0, 0, Pattern(frameSize, 2)}};
    WriteBytes("small.log", LogBytes(log));
    ChildResult result = RunLens({"convert", "small.log", "small.pcap"});
    ASSERT_EQ(result.status, 0) << result.err;
    PcapFile pcap;
    std::string error;
    ASSERT_TRUE(ReadPcap("small.pcap", &pcap, &error)) << error;
    EXPECT_EQ(pcap.snapshot, 20);
    ASSERT_EQ(pcap.records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        uint32_t held = std::min<uint32_t>(log.records[i].length, frameSize);
        EXPECT_EQ(pcap.records[i].caplen, held) << i;
        EXPECT_EQ(pcap.records[i].data, Bytes(log.records[i].data.begin(), log.records[i].data.begin() + held)) << i;
    }
    result = RunLens({"convert", "small.log", "again.log"});
    ASSERT_EQ(result.status, 0) << result.err;
    LogFile again;
    ASSERT_TRUE(ParseLog(ReadBytes("again.log"), &again));
    EXPECT_EQ(again.frameSize, 20);
    ASSERT_EQ(again.records.size(), 2u);
    // The file holds only its frame size's bytes of each frame: a buffer-pool
    // file has no other place for the count captured than the length.
    EXPECT_EQ(again.records[0].length, frameSize);
    result = RunLens({"report", "small.log", "--dump", "64"});
    EXPECT_EQ(result.status, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(FrameSize, SmallFrameSizeTest, ::testing::Values(0, 1, 19));
}  // namespace
