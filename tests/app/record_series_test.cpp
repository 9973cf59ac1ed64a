// lens record --series through the real binary: every frame in exactly one
// whole file, in order; -W, -G; the stops (SIGHUP among them) and a second
// stop while a file is written; a kill -9 in the middle of a series; and
// an older, longer series under the same name, for record and convert.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/subcommand_files.h"

namespace {
constexpr int kPatienceMilliseconds = 20000;

// Frame i's bytes end in its number, so that a file's records say which
// frames they are.
Bytes NumberedFrame(int i, size_t size) {
    Bytes bytes(size, static_cast<uint8_t>(i));
    for (int b = 0; b < 4; ++b) bytes[size - 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(i >> (8 * b));
    return bytes;
}

int FrameNumber(const LogRecord& record) {
    size_t at = record.length - 4;
    return record.data[at] | record.data[at + 1] << 8 | record.data[at + 2] << 16 | record.data[at + 3] << 24;
}

// `frames` frames, `gap` microseconds apart.
void MakeCapture(const char* name, int frames, size_t size, int gap) {
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < frames; ++i) {
        int64_t at = int64_t{i} * gap;
        pcap.records.push_back({1700000000 + at / 1000000, static_cast<int32_t>(at % 1000000),
                                static_cast<uint32_t>(size), static_cast<uint32_t>(size), NumberedFrame(i, size)});
    }
    WritePcap(name, pcap);
}

// The numbers of the frames a whole buffer-pool file holds; empty, with a
// failure, when it is not whole.
std::vector<int> FramesOf(const std::string& name) {
    LogFile log;
    std::vector<int> numbers;
    EXPECT_TRUE(ParseLog(ReadBytes(name), &log)) << name;
    EXPECT_EQ(log.heldCount, log.records.size()) << name << ": the header counts what it holds";
    for (const LogRecord& record : log.records) numbers.push_back(FrameNumber(record));
    return numbers;
}

std::string SeriesName(int n) { return n == 1 ? "s.log" : "s-" + std::to_string(n) + ".log"; }

struct SeriesCase {
    const char* name;
    std::vector<std::string> arguments;
    int frames;
    int gap;                 // microseconds between frames
    int filesWritten;        // on the last line
    std::vector<int> firsts; // the first frame of s.log, s-2.log ...; empty: as --records gives
    int records;             // --records
};
void PrintTo(const SeriesCase& c, std::ostream* out) { *out << c.name; }
class RecordSeriesTest : public ::testing::TestWithParam<SeriesCase> {};

// The files on disk hold the frames given, each file whole and in order,
// and no other file of the series is there.
TEST_P(RecordSeriesTest, EveryFrameInOneWholeFileInOrder) {
    const SeriesCase& c = GetParam();
    ScratchDirectory scratch;
    MakeCapture("in.pcap", c.frames, 100, c.gap);
    std::vector<std::string> arguments = {"record", "-r", "in.pcap", "-w", "s.log", "--series"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ChildResult run = RunLens(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(LastLine(run.err).find("stored " + std::to_string(c.frames) + ", missed 0"), std::string::npos) << run.err;
    EXPECT_NE(LastLine(run.err).find(", files " + std::to_string(c.filesWritten)), std::string::npos) << run.err;
    std::vector<int> firsts = c.firsts;
    if (firsts.empty())
        for (int first = 0; first < c.frames; first += c.records) firsts.push_back(first);
    std::vector<std::string> expected = {"in.pcap"};
    for (size_t n = 0; n < firsts.size(); ++n) {
        std::string name = SeriesName(static_cast<int>(n + 1));
        expected.push_back(name);
        std::vector<int> frames = FramesOf(name);
        ASSERT_FALSE(frames.empty()) << name;
        EXPECT_EQ(frames.front(), firsts[n]) << name;
        for (size_t i = 1; i < frames.size(); ++i) ASSERT_EQ(frames[i], frames[i - 1] + 1) << name << " at " << i;
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = DirectoryNames(".");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected) << "no other file, no temporary";
}

const SeriesCase kSeriesCases[] = {
    {"TopSpeedThreeFiles", {"--topspeed", "--records", "1000"}, 2500, 1, 3, {}, 1000},
    {"OneRecordAFile", {"--topspeed", "--records", "1"}, 7, 1, 7, {}, 1},
    // Ten pools, three names: the tenth file is s.log again, the eighth
    // s-2.log and the ninth s-3.log.
    {"KeepThreeOfTen", {"--topspeed", "--records", "100", "-W", "3"}, 1000, 1, 10, {900, 700, 800}, 100},
};
INSTANTIATE_TEST_SUITE_P(Series, RecordSeriesTest, ::testing::ValuesIn(kSeriesCases),
                         [](const auto& test) { return std::string(test.param.name); });

// -G's files: every frame once, in order, over several files none longer
// than the interval and a little.
TEST(RecordSeriesIntervalTest, FilesFollowEachOtherAtTheInterval) {
    ScratchDirectory scratch;
    MakeCapture("in.pcap", 120, 100, 10000);
    ChildResult run = RunLens({"record", "-r", "in.pcap", "-w", "s.log", "--series", "-G", "0.3"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int> all;
    int files = 0;
    for (int n = 1; std::filesystem::exists(SeriesName(n)); ++n, ++files) {
        std::vector<int> frames = FramesOf(SeriesName(n));
        EXPECT_LE(frames.size(), 50u) << SeriesName(n) << " spans more than 0.3 s and some";
        all.insert(all.end(), frames.begin(), frames.end());
    }
    EXPECT_GE(files, 3) << run.err;
    ASSERT_EQ(all.size(), 120u);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], i);
    EXPECT_NE(LastLine(run.err).find(", files " + std::to_string(files)), std::string::npos) << run.err;
}

// The series back into pcap through convert is the capture recorded.
TEST(RecordSeriesConvertTest, ConvertOfTheSeriesIsTheInput) {
    ScratchDirectory scratch;
    MakeCapture("in.pcap", 2500, 1514, 1000);
    ChildResult run = RunLens({"record", "-r", "in.pcap", "--topspeed", "-w", "s.log", "--series", "--records", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    ChildResult back = RunLens({"convert", "s.log", "s-2.log", "s-3.log", "back.pcap"});
    ASSERT_EQ(back.status, 0) << back.err;
    PcapFile in, out;
    std::string error;
    ASSERT_TRUE(ReadPcap("in.pcap", &in, &error)) << error;
    ASSERT_TRUE(ReadPcap("back.pcap", &out, &error)) << error;
    ASSERT_EQ(out.records.size(), in.records.size());
    for (size_t i = 0; i < in.records.size(); ++i) {
        ASSERT_EQ(out.records[i].data, in.records[i].data) << i;
        ASSERT_EQ(out.records[i].seconds, in.records[i].seconds) << i;
        ASSERT_EQ(out.records[i].microseconds / 10000, in.records[i].microseconds / 10000) << i;
    }
}

// The emulated card's simulated traffic until a signal: a stop, status 0,
// what was held written whole.
struct StopCase {
    const char* name;
    int signal;
    bool series;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
class RecordHangupTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(RecordHangupTest, AStopWritesWhatIsHeld) {
    const StopCase& c = GetParam();
    ScratchDirectory scratch;
    setenv("TZ", kZone, 1);
    std::vector<std::string> argv = {kLensBinary, "record", "-w", "s.log", "--records", "50"};
    if (c.series) argv.push_back("--series");
    else argv.push_back("--wrap");
    pid_t pid = StartChild(argv, "err.txt");
    ASSERT_GT(pid, 0);
    usleep(700000);
    kill(pid, c.signal);
    ASSERT_EQ(WaitChild(pid, kPatienceMilliseconds), 0) << ReadText("err.txt");
    std::string last = LastLine(ReadText("err.txt"));
    unsigned long long stored = 0;
    ASSERT_EQ(std::sscanf(last.c_str() + last.find("stored"), "stored %llu", &stored), 1) << last;
    size_t held = 0;
    for (int n = 1; std::filesystem::exists(SeriesName(n)); ++n) held += FramesOf(SeriesName(n)).size();
    EXPECT_EQ(held, c.series ? stored : std::min<unsigned long long>(stored, 50)) << last;
    EXPECT_FALSE(AnyHiddenFile("."));
}

const StopCase kStops[] = {
    {"SighupOneFile", SIGHUP, false},
    {"SighupSeries", SIGHUP, true},
    {"SigtermSeries", SIGTERM, true},
    {"SigintSeries", SIGINT, true},
};
INSTANTIATE_TEST_SUITE_P(Series, RecordHangupTest, ::testing::ValuesIn(kStops),
                         [](const auto& test) { return std::string(test.param.name); });

// Stops the process once a hidden file is there: the first one the series
// makes is its check of the target, gone at once; a file's temporary
// stays while it is written.
bool StopWhileATemporaryIsThere(pid_t pid, int notify) {
    while (AwaitHiddenFileMade(notify, kPatienceMilliseconds)) {
        kill(pid, SIGSTOP);
        AwaitStopped(pid, kPatienceMilliseconds);
        if (AnyHiddenFile(".")) return true;
        kill(pid, SIGCONT);
    }
    return false;
}

// A series of 1514-byte frames at top speed, stopped while its second
// file (or a later one) is being written.
pid_t StartLongSeries(int* notify) {
    MakeCapture("in.pcap", 20000, 1514, 100);
    *notify = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(*notify, ".", IN_CREATE);
    setenv("TZ", kZone, 1);
    return StartChild({kLensBinary, "record", "-r", "in.pcap", "--topspeed", "-w", "s.log", "--series", "--records",
                       "2000"},
                      "err.txt");
}

bool LaterFileStopped(pid_t pid, int notify) {
    while (StopWhileATemporaryIsThere(pid, notify)) {
        if (std::filesystem::exists("s-2.log")) return true;
        kill(pid, SIGCONT);
    }
    return false;
}

// The files s.log, s-2.log ... a long series left, each checked whole:
// 2000 frames, going on from the file before. How many there are.
int WholeSeriesFiles() {
    int files = 0;
    for (int n = 1; std::filesystem::exists(SeriesName(n)); ++n, ++files) {
        std::vector<int> frames = FramesOf(SeriesName(n));
        EXPECT_EQ(frames.size(), 2000u) << SeriesName(n);
        if (frames.size() != 2000u) return files;
        EXPECT_EQ(frames.front(), 2000 * (n - 1)) << SeriesName(n);
    }
    return files;
}

// The files written before are whole and stay; the one being written is
// abandoned, and nothing more is written.
TEST(RecordSeriesStopTest, ASecondStopAbandonsOnlyTheFileBeingWritten) {
    ScratchDirectory scratch;
    int notify = -1;
    pid_t pid = StartLongSeries(&notify);
    ASSERT_GT(pid, 0);
    bool stopped = LaterFileStopped(pid, notify);
    close(notify);
    if (!stopped) kill(pid, SIGKILL);
    ASSERT_TRUE(stopped);
    kill(pid, SIGINT);
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 1) << ReadText("err.txt");
    EXPECT_NE(ReadText("err.txt").find("stopped again: "), std::string::npos) << ReadText("err.txt");
    EXPECT_FALSE(AnyHiddenFile("."));
    EXPECT_GE(WholeSeriesFiles(), 2);
}

// kill -9 in the middle: every file before the one being written is whole
// on disk, its temporary is left; the next recording under the name
// removes it and the older series' later files.
TEST(RecordSeriesStopTest, AHardEndLeavesTheEarlierFilesWhole) {
    ScratchDirectory scratch;
    int notify = -1;
    pid_t pid = StartLongSeries(&notify);
    ASSERT_GT(pid, 0);
    bool stopped = LaterFileStopped(pid, notify);
    close(notify);
    kill(pid, SIGKILL);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 128 + SIGKILL);
    ASSERT_TRUE(AnyHiddenFile(".")) << "the file being written left its temporary";
    ASSERT_GE(WholeSeriesFiles(), 2);
    MakeCapture("small.pcap", 10, 100, 1000);
    ChildResult again = RunLens({"record", "-r", "small.pcap", "-w", "s.log", "--series"});
    ASSERT_EQ(again.status, 0) << again.err;
    std::vector<std::string> names = DirectoryNames(".");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"err.txt", "in.pcap", "s.log", "small.pcap"}))
        << "the stale temporary and the older series' later files are gone";
    EXPECT_EQ(FramesOf("s.log").size(), 10u);
}

// convert into a series over an older, longer one: the older one's later
// files do not follow the new one's last.
TEST(ConvertSeriesTest, AnOlderLongerSeriesLeavesNoLaterFiles) {
    ScratchDirectory scratch;
    MakeCapture("in.pcap", 250, 100, 1000);
    for (const char* old : {"s-2.log", "s-3.log", "s-4.log", "s-9.log"}) WriteBytes(old, {'o', 'l', 'd'});
    WriteBytes("s-0.log", {'k'});
    WriteBytes("s-02.log", {'k'});
    ChildResult run = RunLens({"convert", "in.pcap", "s.log", "--records", "100"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names = DirectoryNames(".");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.pcap", "s-0.log", "s-02.log", "s-2.log", "s-3.log", "s.log"}))
        << "only what the series names as its own later files goes";
    EXPECT_EQ(FramesOf("s-3.log").size(), 50u);
}
}  // namespace
