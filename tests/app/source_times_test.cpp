// Where a frame's time comes from. A capture file replayed into the pool,
// by a trace on the screen or by lens record, at top speed or at the
// file's own pace, gives the records lens convert gives for the same file:
// the same lengths, bytes and times of day. A stream keeps the times it
// carries, however late its writer sends the frames; the card's wire, which
// has no clock, gives the time the receive side takes the frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/pcap/interface_list.h"
#include "capture/buffer_pool.h"
#include "filters/filter_table.h"
#include "shell/options.h"
#include "tests/app/replayable_captures.h"
#include "tests/app/subcommand_files.h"
#include "tests/support/screen_fixture.h"

namespace {

enum class Pace { TopSpeed, OwnPace };
struct TimesCase {
    Capture capture;
    Pace pace;
};
void PrintTo(const TimesCase& c, std::ostream* out) {
    *out << c.capture.name << (c.pace == Pace::TopSpeed ? "AtTopSpeed" : "AtItsPace");
}
// Beside the test data, a file the test makes whose stamps pass 19 January
// 2038, where a pcap file's seconds reach 2^31 (MakeLateFile).
const Capture kLateCapture = {"PastJanuary2038", "late.pcap"};
std::vector<TimesCase> AllCases() {
    std::vector<TimesCase> cases;
    for (const Capture& capture : kCaptures)
        for (Pace pace : {Pace::TopSpeed, Pace::OwnPace}) cases.push_back({capture, pace});
    for (Pace pace : {Pace::TopSpeed, Pace::OwnPace}) cases.push_back({kLateCapture, pace});
    return cases;
}
std::string CaseName(const ::testing::TestParamInfo<TimesCase>& info) {
    return std::string(info.param.capture.name) + (info.param.pace == Pace::TopSpeed ? "AtTopSpeed" : "AtItsPace");
}

constexpr uint16_t kFrameSize = 1514;
// A paced replay of a capture of minutes is cut after this long: what it
// stored by then is compared, from the first frame on.
constexpr double kPacedSeconds = 1.5;

// Frame i stamped i seconds and i × 0.15 s after 03:14:06 UTC on 19 January
// 2038: its seconds reach 2^31 with the third.
constexpr int64_t kBefore2038 = 0x7FFFFFFF - 1;
void MakeLateFile() {
    PcapFile file;
    file.snapshot = 1514;
    file.linkType = 1;
    for (int i = 0; i < 6; ++i)
        file.records.push_back({kBefore2038 + i, i * 150000, 60, 60, Bytes(60, static_cast<uint8_t>(i))});
    WritePcap("late.pcap", file);
}

void MakeGeneratedFiles() {
    ChildResult simulated = RunChild({LENS_SIMULATE, "--count", "300", "--output", "sim.pcap"});
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    MakeLateFile();
}

// What convert makes of the file.
struct Expected {
    LogFile log;
};
void Convert(const std::string& path, Expected* expected) {
    ChildResult converted = RunLens({"convert", "--frame-size", std::to_string(kFrameSize), path, "conv.log"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    ASSERT_TRUE(ParseLog(ReadBytes("conv.log"), &expected->log));
    ASSERT_FALSE(expected->log.records.empty());
}

// The record's time, length and the bytes of its frame (past them a trace
// leaves what the buffer held before) against convert's. Bytes the capture
// did not hold are zeros in both.
void ExpectSameRecord(const LogRecord& got, const Expected& expected, size_t i) {
    const LogRecord& want = expected.log.records[i];
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.second, want.second);
    EXPECT_EQ(got.hundredths, want.hundredths);
    EXPECT_EQ(got.length, want.length);
    size_t held = std::min<size_t>(want.length, kFrameSize);
    ASSERT_GE(got.data.size(), held);
    EXPECT_TRUE(std::equal(want.data.begin(), want.data.begin() + static_cast<long>(held), got.data.begin()));
}

void ExpectPrefixOfConvert(const std::vector<LogRecord>& got, const Expected& expected, Pace pace) {
    if (pace == Pace::TopSpeed) {
        ASSERT_EQ(got.size(), expected.log.records.size());
    }
    ASSERT_GE(got.size(), 1u);
    ASSERT_LE(got.size(), expected.log.records.size());
    for (size_t i = 0; i < got.size(); ++i) ExpectSameRecord(got[i], expected, i);
}

// The local date of the capture's first frame.
std::tm FirstFrameDate(const std::string& path) {
    PcapFile pcap;
    std::string error;
    EXPECT_TRUE(ReadPcap(path, &pcap, &error)) << error;
    size_t first = 0;
    while (first < pcap.records.size() && pcap.records[first].len == 0) ++first;
    std::tm local{};
    if (first == pcap.records.size()) return local;
    time_t moment = static_cast<time_t>(pcap.records[first].seconds);
    localtime_r(&moment, &local);
    return local;
}

// The local date of a file's modification time, which Get reads as the
// capture date.
std::tm FileDate(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    return local;
}

void ExpectSameDay(const std::tm& got, const std::tm& want) {
    EXPECT_EQ(got.tm_mday, want.tm_mday);
    EXPECT_EQ(got.tm_mon, want.tm_mon);
    EXPECT_EQ(got.tm_year, want.tm_year);
}

class RecordTimesTest : public ::testing::TestWithParam<TimesCase> {
protected:
    void SetUp() override {
        setenv("TZ", kZone, 1);  // lens runs in this zone too
        tzset();
    }
};

TEST_P(RecordTimesTest, RecordsWhatConvertGives) {
    const TimesCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(MakeGeneratedFiles());
    Expected expected;
    ASSERT_NO_FATAL_FAILURE(Convert(c.capture.path, &expected));
    std::vector<std::string> arguments = {"record", "-r", c.capture.path, "--frame-size", std::to_string(kFrameSize)};
    if (c.pace == Pace::TopSpeed) arguments.push_back("--topspeed");
    else arguments.insert(arguments.end(), {"--duration", std::to_string(kPacedSeconds)});
    arguments.insert(arguments.end(), {"-w", "rec.log"});
    ChildResult recorded = RunLens(arguments);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("rec.log"), &log));
    ExpectPrefixOfConvert(log.records, expected, c.pace);
    SCOPED_TRACE("the file's date");
    ExpectSameDay(FileDate("rec.log"), FirstFrameDate(c.capture.path));
}
INSTANTIATE_TEST_SUITE_P(Captures, RecordTimesTest, ::testing::ValuesIn(AllCases()), CaseName);

// The same replay traced on the screen, in the whole program.
class ScreenTimesTest : public ScreenTest, public ::testing::WithParamInterface<TimesCase> {
protected:
    void SetUp() override {
        setenv("TZ", kZone, 1);
        tzset();
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
        SelectAdapterDriver(&replayDriver);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        SelectAdapterDriver(nullptr);
        SetReplayTopSpeed(false);
    }
};

LogRecord PoolRecord(uint16_t index) {
    const FrameRecord* record = FrameTable[index];
    LogRecord got{record->hour, record->minute, record->second, record->hundredths,
                  RecordLength(record), record->marks, record->reserved, {}};
    const uint8_t* data = RecordData(const_cast<FrameRecord*>(record));
    got.data.assign(data, data + bufferPool.frameSize);
    return got;
}

TEST_P(ScreenTimesTest, TracesWhatConvertGivesAndTheFirstFramesDate) {
    const TimesCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeGeneratedFiles());
    Expected expected;
    ASSERT_NO_FATAL_FAILURE(Convert(c.capture.path, &expected));
    SetReplayTopSpeed(c.pace == Pace::TopSpeed);
    char message[SOURCE_MESSAGE_SIZE] = "";
    ASSERT_TRUE(SelectReplayFile(c.capture.path.c_str(), message, sizeof message)) << message;
    StartOnly(std::to_string(kFrameSize) + "{Enter}");
    ASSERT_FALSE(Continue(""));
    PauseWhenPolled(true);
    ASSERT_FALSE(Continue("xt"));
    size_t all = expected.log.records.size();
    auto started = std::chrono::steady_clock::now();
    auto deadline = started + std::chrono::seconds(c.pace == Pace::TopSpeed ? 20 : 0) +
                    std::chrono::milliseconds(static_cast<int>(kPacedSeconds * 1000));
    while (bufferPool.nextIndex < all && std::chrono::steady_clock::now() < deadline) ASSERT_FALSE(Continue(""));
    ASSERT_FALSE(Continue("{Esc}"));
    PauseWhenPolled(false);
    std::vector<LogRecord> got;
    for (uint16_t i = 0; i < bufferPool.heldCount; ++i) got.push_back(PoolRecord(i));
    ExpectPrefixOfConvert(got, expected, c.pace);

    std::tm local = FirstFrameDate(c.capture.path);
    EXPECT_EQ(CaptureDate.day, local.tm_mday);
    EXPECT_EQ(CaptureDate.month, local.tm_mon + 1);
    EXPECT_EQ(CaptureDate.year, local.tm_year + 1900);
}
// The damaged captures whose records claim more bytes than their snapshot
// (read one way by the binary's libpcap and another in this process) stay
// with the record table, which runs the binary as convert does.
std::vector<TimesCase> ScreenCases() {
    std::vector<TimesCase> cases;
    for (const TimesCase& c : AllCases()) {
        std::string name = c.capture.name;
        if (name != "DccpOptions" && name != "DecnetShortHeader" && name != "Getname" && name != "StpHeapOverflow" &&
            name != "StpLength")
            cases.push_back(c);
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Captures, ScreenTimesTest, ::testing::ValuesIn(ScreenCases()), CaseName);

// Frame i of the stream is stamped at its first moment + i × 0.123457 s;
// its writer sends it 0.15 s after the one before: no frame's time is a
// sleep's.
constexpr int kStreamFrames = 6;
PcapRecord StreamFrame(int64_t firstMicroseconds, int i) {
    Bytes bytes(60, static_cast<uint8_t>(i));
    int64_t micro = firstMicroseconds + int64_t{i} * 123457;
    return {micro / 1000000, static_cast<int32_t>(micro % 1000000), 60, 60, bytes};
}

// The first moment, in microseconds: an ordinary one, and one 0.3 s before
// a pcap file's seconds reach 2^31 (19 January 2038), which the stream's
// third frame passes.
constexpr int64_t kOrdinaryStream = int64_t{1700000000} * 1000000;
constexpr int64_t kStreamPast2038 = int64_t{0x7FFFFFFF} * 1000000 + 700000;
class StreamTimesTest : public ::testing::TestWithParam<int64_t> {};

TEST_P(StreamTimesTest, AStreamWrittenSlowlyKeepsItsOwnTimes) {
    ScratchDirectory scratch;
    PcapFile whole;
    whole.snapshot = 1514;
    whole.linkType = 1;
    for (int i = 0; i < kStreamFrames; ++i) whole.records.push_back(StreamFrame(GetParam(), i));
    WritePcap("whole.pcap", whole);
    // The pcap header (24 bytes), then one 76-byte record at a time.
    std::string script = "{ head -c 24 whole.pcap";
    for (int i = 0; i < kStreamFrames; ++i)
        script += "; sleep 0.15; tail -c +" + std::to_string(25 + i * 76) + " whole.pcap | head -c 76";
    script += "; } | '" + std::string(kLensBinary) + "' record -r - -w out.log";
    setenv("TZ", kZone, 1);
    ChildResult result = RunChild({"sh", "-c", script});
    ASSERT_EQ(result.status, 0) << result.err;
    Expected expected;
    ASSERT_NO_FATAL_FAILURE(Convert("whole.pcap", &expected));
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    ASSERT_EQ(log.records.size(), static_cast<size_t>(kStreamFrames));
    for (size_t i = 0; i < log.records.size(); ++i) ExpectSameRecord(log.records[i], expected, i);
}
INSTANTIATE_TEST_SUITE_P(FirstSeconds, StreamTimesTest, ::testing::Values(kOrdinaryStream, kStreamPast2038));

// The card has no clock: a file on its wire is stamped when the receive
// side takes each frame, the time of the run and not the file's.
TEST(CardTimesTest, TheCardsFramesCarryTheTimeTheyWereReceived) {
    ScratchDirectory scratch;
    PcapFile file;
    file.snapshot = 1514;
    file.linkType = 1;
    // Stamped two hours and a half from now, each 10 ms after the last.
    time_t stamp = std::time(nullptr) + 9000;
    for (int i = 0; i < 5; ++i) file.records.push_back({stamp, i * 10000, 60, 60, Bytes(60, 0x22)});
    WritePcap("card.pcap", file);
    time_t before = std::time(nullptr);
    ChildResult result = RunLens({"record", "-r", "card.pcap", "--adapter", "emulated", "-c", "5", "-w", "out.log"});
    time_t after = std::time(nullptr);
    ASSERT_EQ(result.status, 0) << result.err;
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    ASSERT_EQ(log.records.size(), 5u);
    for (const LogRecord& record : log.records) {
        long secondOfDay = record.hour * 3600L + record.minute * 60L + record.second;
        long from = static_cast<long>((before + kZoneOffset) % 86400);
        long to = static_cast<long>((after + kZoneOffset) % 86400);
        if (to < from) to += 86400, secondOfDay += secondOfDay < from ? 86400 : 0;  // the run crossed midnight
        EXPECT_GE(secondOfDay, from);
        EXPECT_LE(secondOfDay, to);
    }
}
}  // namespace
