// lens record through the real binary: what each source and option
// stores, the counts line adding up, and the stops from outside (SIGINT,
// a second stop, a write that fails at the file-size limit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "files/data_file.h"
#include "files/filter_set_file.h"
#include "filters/filter_table.h"
#include "tests/app/subcommand_files.h"
#include "tests/filters/filter_builders.h"

namespace {
constexpr int kFrames = 40;
constexpr int kPatienceMilliseconds = 20000;

// The closing counts line, the last line on standard error.
struct Counts {
    unsigned long long received = 0, stored = 0, missed = 0, rejected = 0, discarded = 0;
};
bool ReadCounts(const std::string& err, Counts* counts) {
    size_t at = err.rfind("lens record: received ");
    if (at == std::string::npos) return false;
    return std::sscanf(err.c_str() + at, "lens record: received %llu, stored %llu, missed %llu, rejected %llu, discarded %llu",
                       &counts->received, &counts->stored, &counts->missed, &counts->rejected,
                       &counts->discarded) == 5;
}

// Frame i is for station A when i is even, else for station B; its bytes
// tell its number.
Bytes FrameBytes(int i) {
    Bytes bytes(60 + i, static_cast<uint8_t>(i));
    const Address& destination = i % 2 == 0 ? kStationA : kStationB;
    std::copy(destination.begin(), destination.end(), bytes.begin());
    return bytes;
}

void MakeInputs() {
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < kFrames; ++i) {
        Bytes bytes = FrameBytes(i);
        // 10 ms apart: a replay at the file's pace takes 0.4 s.
        pcap.records.push_back({1700000000, i * 10000, static_cast<uint32_t>(bytes.size()),
                                static_cast<uint32_t>(bytes.size()), bytes});
    }
    WritePcap("frames.pcap", pcap);
}

// A filter set of the program's own writing with the tables given filled.
void WriteSet(const char* name, std::initializer_list<std::pair<FilterTable*, FilterEntry>> tables) {
    ClearAllFilterTables();
    for (const auto& [table, entry] : tables) FillTable(*table, {entry});
    static DataFile file;
    ASSERT_EQ(DataFileOpenWrite(&file, name), 0);
    ASSERT_TRUE(WriteFilterSet(&file));
    ASSERT_TRUE(DataFileFinish(&file, true));
    ClearAllFilterTables();
}

void WriteSet(const char* name, FilterTable& table, const FilterEntry& entry) { WriteSet(name, {{&table, entry}}); }

// Frame i's source address is six bytes of i.
Address SourceOf(int i) {
    Address address;
    address.fill(static_cast<uint8_t>(i));
    return address;
}

// The frames after an end trigger that arrive before the source closes:
// rejected, but how many is the pace's.
constexpr unsigned long long kAfterTheEnd = ~0ull;

struct RecordCase {
    const char* name;
    std::vector<std::string> arguments;
    unsigned long long stored;  // 0: some, whatever the pace gave
    uint16_t frameSize;
    int firstFrame;  // the number of the file's first frame; -1: not from frames.pcap
    int fileRecords; // records in the file; -1: as many as stored
    unsigned long long rejected;
    int step = 1;  // frames of the file from one record to the next
};
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
class RecordMainPathTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordMainPathTest, StoresWhatTheOptionsSayAndTheCountsAddUp) {
    const RecordCase& c = GetParam();
    ScratchDirectory scratch;
    MakeInputs();
    ASSERT_NO_FATAL_FAILURE(WriteSet("to-a.fil", traceFilters, DestinationEntry(kStationA)));
    ASSERT_NO_FATAL_FAILURE(WriteSet("end-b.fil", endTriggers, DestinationEntry(kStationB)));
    ASSERT_NO_FATAL_FAILURE(WriteSet("5-to-19.fil", {{&startTriggers, SourceEntry(SourceOf(5))},
                                                      {&endTriggers, SourceEntry(SourceOf(19))}}));
    std::vector<std::string> arguments = {"record"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-w", "out.log"});
    ChildResult result = RunLens(arguments);
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    Counts counts;
    ASSERT_TRUE(ReadCounts(result.err, &counts)) << result.err;
    EXPECT_EQ(counts.received, counts.stored + counts.missed + counts.rejected + counts.discarded) << result.err;
    if (c.stored != 0) EXPECT_EQ(counts.stored, c.stored) << result.err;
    else EXPECT_GT(counts.stored, 0u);
    if (c.rejected != kAfterTheEnd) {
        EXPECT_EQ(counts.rejected, c.rejected) << result.err;
    }

    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    EXPECT_EQ(log.frameSize, c.frameSize);
    size_t records = c.fileRecords >= 0 ? static_cast<size_t>(c.fileRecords) : counts.stored;
    ASSERT_EQ(log.records.size(), records);
    if (c.firstFrame < 0) return;
    for (size_t i = 0; i < log.records.size(); ++i) {
        int number = c.firstFrame + static_cast<int>(i) * c.step;
        Bytes expected = FrameBytes(number);
        if (expected.size() > c.frameSize) expected.resize(c.frameSize);
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(log.records[i].length, FrameBytes(number).size());
        // The bytes past the held ones are what the record held before, as
        // a trace on the screen leaves them.
        Bytes held(log.records[i].data.begin(), log.records[i].data.begin() + static_cast<long>(expected.size()));
        EXPECT_EQ(held, expected);
    }
}

const RecordCase kMainPaths[] = {
    {"ReplayWhole", {"-r", "frames.pcap", "--topspeed"}, kFrames, 1514, 0, -1, 0},
    {"ReplayAtItsPace", {"-r", "frames.pcap", "-c", "3"}, 3, 1514, 0, -1, 0},
    {"CountStopsIt", {"-r", "frames.pcap", "--topspeed", "-c", "10"}, 10, 1514, 0, -1, 0},
    {"FrameSizeClampedHigh", {"-r", "frames.pcap", "--topspeed", "--frame-size", "5000"}, kFrames, 1514, 0, -1, 0},
    {"FrameSizeClampedLow", {"-r", "frames.pcap", "--topspeed", "--frame-size", "3"}, kFrames, 20, 0, -1, 0},
    // -s, tcpdump's spelling of the frame size: 0 keeps the whole frame,
    // and the rest is clamped as the prompt clamps.
    {"SnapshotLengthZeroKeepsTheWhole", {"-r", "frames.pcap", "--topspeed", "-s", "0"}, kFrames, 1514, 0, -1, 0},
    {"SnapshotLengthAttached", {"-r", "frames.pcap", "--topspeed", "-s64"}, kFrames, 64, 0, -1, 0},
    {"SnapshotLengthBelow20", {"-r", "frames.pcap", "--topspeed", "-s19"}, kFrames, 20, 0, -1, 0},
    {"SnapshotLengthOf20", {"-r", "frames.pcap", "--topspeed", "-s", "20"}, kFrames, 20, 0, -1, 0},
    {"SnapshotLengthOf1514", {"-r", "frames.pcap", "--topspeed", "-s", "1514"}, kFrames, 1514, 0, -1, 0},
    {"SnapshotLengthAbove1514", {"-r", "frames.pcap", "--topspeed", "-s", "1515"}, kFrames, 1514, 0, -1, 0},
    {"SnapshotLengthBeyond32Bits", {"-r", "frames.pcap", "--topspeed", "-s", "99999999999"}, kFrames, 1514, 0, -1, 0},
    // Values attached to the options' letters, as tcpdump takes them.
    {"AttachedValues", {"-rframes.pcap", "--topspeed", "-c10"}, 10, 1514, 0, -1, 0},
    // 100000 bytes hold a pool of 20 records of 1522 bytes beside the ring.
    {"FullPoolStopsIt", {"-r", "frames.pcap", "--topspeed", "--far-memory", "100000"}, 20, 1514, 0, -1, 0},
    {"WrapKeepsTheNewest", {"-r", "frames.pcap", "--topspeed", "--far-memory", "100000", "--wrap"}, kFrames, 1514,
     kFrames - 20, 20, 0},
    {"TraceFilters", {"-r", "frames.pcap", "--topspeed", "--filters", "to-a.fil"}, kFrames / 2, 1514, 0, -1,
     kFrames / 2, 2},
    // The end trigger's frame is the second, and the last stored.
    {"EndTrigger", {"-r", "frames.pcap", "--filters", "end-b.fil"}, 2, 1514, 0, -1, kAfterTheEnd},
    // At top speed the frames from the start to the end trigger still wait
    // in the ring when the end fires: all 15 are stored.
    {"StartAndEndTriggersAtTopSpeed", {"-r", "frames.pcap", "--topspeed", "--filters", "5-to-19.fil"}, 15, 1514, 5,
     -1, kAfterTheEnd},
    {"ReplayOnTheCardsWire", {"-r", "frames.pcap", "--adapter", "emulated", "-c", "5"}, 5, 1514, 0, -1, 0},
    // Through the card's interrupt handler the end trigger's frame is
    // stored as well, the last of the 15.
    {"StartAndEndTriggersOnTheCardsWire", {"-r", "frames.pcap", "--adapter", "emulated", "--filters", "5-to-19.fil"},
     15, 1514, 5, -1, kAfterTheEnd},
    {"SimulatedOnTheCard", {"-c", "30"}, 30, 1514, -1, -1, 0},
    {"SimulatedSegmentOnTheHost", {"--adapter", "host", "-c", "30", "--frame-size", "64"}, 30, 64, -1, -1, 0},
    {"Duration", {"--duration", "0.3"}, 0, 1514, -1, -1, 0},
};
INSTANTIATE_TEST_SUITE_P(Record, RecordMainPathTest, ::testing::ValuesIn(kMainPaths),
                         [](const auto& test) { return std::string(test.param.name); });

// A stream written at once, as a file piped in: its frames wait for the
// trace instead of being dropped before it, and its end stops the record.
TEST(RecordStreamTest, AFilePipedInIsRecordedWhole) {
    ScratchDirectory scratch;
    MakeInputs();
    setenv("TZ", kZone, 1);
    ChildResult result =
        RunChild({"sh", "-c", std::string("cat frames.pcap | '") + kLensBinary + "' record -r - -w out.log"});
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.status, 0) << result.err;
    Counts counts;
    ASSERT_TRUE(ReadCounts(result.err, &counts)) << result.err;
    EXPECT_EQ(counts.received, static_cast<unsigned long long>(kFrames)) << result.err;
    EXPECT_EQ(counts.stored, static_cast<unsigned long long>(kFrames)) << result.err;
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    ASSERT_EQ(log.records.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(log.records[i].length, FrameBytes(i).size()) << i;
}

// lens record with its standard output on `outFd` and standard error into
// err.txt: its exit status, or -1. SIGPIPE and SIGXFSZ are as a shell
// leaves them, so that what ignores them is the binary itself.
int RecordWithOutput(const std::vector<std::string>& extra, int outFd) {
    setenv("TZ", kZone, 1);
    std::vector<std::string> arguments = {kLensBinary, "record"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        unsetenv("SUDO_UID");
        unsetenv("SUDO_GID");
        int in = open("/dev/null", O_RDONLY);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
            dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return WaitChild(pid, kPatienceMilliseconds);
}

// A buffer-pool file's bytes with every record's time of day (its first
// four bytes, taken from the clock as the frame arrived) set to 0.
Bytes WithoutTimes(Bytes bytes) {
    constexpr size_t kHeader = 16, kStamp = 4;
    if (bytes.size() < kHeader) return bytes;
    size_t recordSize = static_cast<size_t>(bytes[6] | bytes[7] << 8);
    for (size_t at = kHeader; recordSize != 0 && at + kStamp <= bytes.size(); at += recordSize)
        std::fill(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + kStamp), 0);
    return bytes;
}

const std::vector<std::string> kReplayToStandardOutput = {"-r", "frames.pcap", "--topspeed", "-w", "-"};

// The same capture gives the same bytes whether written to a file or to
// standard output, be it a file or a pipe, the times the frames arrived
// aside; nothing else is left behind.
TEST(RecordToStandardOutputTest, WritesTheBytesAFileGets) {
    ScratchDirectory scratch;
    MakeInputs();
    ChildResult file = RunLens({"record", "-r", "frames.pcap", "--topspeed", "-w", "out.log"});
    ASSERT_EQ(file.status, 0) << file.err;
    Bytes expected = WithoutTimes(ReadBytes("out.log"));
    LogFile log;
    ASSERT_TRUE(ParseLog(expected, &log));
    ASSERT_EQ(log.records.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(log.heldCount, kFrames);

    int redirected = open("redirected.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(redirected, 0);
    int status = RecordWithOutput(kReplayToStandardOutput, redirected);
    close(redirected);
    EXPECT_EQ(status, 0) << ReadText("err.txt");
    EXPECT_EQ(WithoutTimes(ReadBytes("redirected.log")), expected);
    Counts counts;
    EXPECT_TRUE(ReadCounts(ReadText("err.txt"), &counts)) << "the counts stay on standard error";

    // -w- is -w - as tcpdump takes it.
    for (const std::vector<std::string>& output : {std::vector<std::string>{"-w", "-"}, {"-w-"}}) {
        std::vector<std::string> arguments = {"record", "-r", "frames.pcap", "--topspeed"};
        arguments.insert(arguments.end(), output.begin(), output.end());
        ChildResult piped = RunLens(arguments);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(WithoutTimes(Bytes(piped.out.begin(), piped.out.end())), expected) << arguments.back();
        EXPECT_TRUE(ReadCounts(piped.err, &counts)) << piped.err;
    }
    EXPECT_EQ(DirectoryNames(scratch.path()), (std::vector<std::string>{"err.txt", "frames.pcap", "out.log", "redirected.log"}))
        << "no temporary";
}

// A binary file on a terminal is refused before anything starts.
TEST(RecordToStandardOutputTest, ATerminalIsRefused) {
    ScratchDirectory scratch;
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0) << std::strerror(errno);
    int status = RecordWithOutput({"-c", "5", "-w", "-"}, terminal);
    close(terminal);
    EXPECT_EQ(status, 2);
    std::string err = ReadText("err.txt");
    EXPECT_TRUE(IsOneLineMentioning(err, "terminal")) << err;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_LE(read(master, &byte, 1), 0) << "nothing on the terminal";
    close(master);
}

// A write to standard output that fails on the way: status 1, the counts,
// then one line that says why.
struct OutputFailureCase {
    const char* name;
    bool closedPipe;  // else a file beyond the file-size limit
    const char* reason;
};
void PrintTo(const OutputFailureCase& c, std::ostream* out) { *out << c.name; }
class RecordOutputFailureTest : public ::testing::TestWithParam<OutputFailureCase> {};

TEST_P(RecordOutputFailureTest, StatusOneAndOneLine) {
    const OutputFailureCase& c = GetParam();
    ScratchDirectory scratch;
    MakeInputs();
    int status = -1;
    if (c.closedPipe) {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        close(fds[0]);  // the reader is gone before the first byte
        status = RecordWithOutput(kReplayToStandardOutput, fds[1]);
        close(fds[1]);
    } else {
        int out = open("redirected.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0);
        FileSizeLimit limit(10000);
        status = RecordWithOutput(kReplayToStandardOutput, out);
        close(out);
    }
    std::string err = ReadText("err.txt");
    EXPECT_EQ(status, 1) << err;
    EXPECT_TRUE(IsOneLineMentioning(LastLine(err), "standard output")) << err;
    EXPECT_NE(LastLine(err).find(c.reason), std::string::npos) << err;
    EXPECT_EQ(CountLines(err), 2u) << "the counts, then the failure: " << err;
}

const OutputFailureCase kOutputFailures[] = {
    {"ClosedPipe", true, std::strerror(EPIPE)},
    {"FileSizeLimit", false, std::strerror(EFBIG)},
};
INSTANTIATE_TEST_SUITE_P(Record, RecordOutputFailureTest, ::testing::ValuesIn(kOutputFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// The simulated traffic in the background until a signal stops it.
pid_t StartRecord(const std::vector<std::string>& extra) {
    setenv("TZ", kZone, 1);
    std::vector<std::string> argv = {kLensBinary, "record", "-w", "out.log"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return StartChild(argv, "err.txt");
}

// Its handlers are in place once its output's temporary is there.
bool AwaitTemporary(const std::filesystem::path& directory) {
    for (int waited = 0; waited < kPatienceMilliseconds; waited += 5) {
        for (const std::string& name : DirectoryNames(directory))
            if (name[0] == '.') return true;
        usleep(5000);
    }
    return false;
}

TEST(RecordStopTest, SigintStopsItAndTheFileIsWritten) {
    ScratchDirectory scratch;
    pid_t pid = StartRecord({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(AwaitTemporary(scratch.path()));
    usleep(200000);
    kill(pid, SIGINT);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 0) << ReadText("err.txt");
    Counts counts;
    ASSERT_TRUE(ReadCounts(ReadText("err.txt"), &counts)) << ReadText("err.txt");
    EXPECT_GT(counts.stored, 0u);
    EXPECT_EQ(counts.received, counts.stored + counts.missed + counts.rejected + counts.discarded);
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    EXPECT_EQ(log.records.size(), counts.stored);
}

// Two stops before it writes (held back while it is stopped, both pending
// at once): the file is abandoned and nothing is left.
TEST(RecordStopTest, ASecondStopAbandonsTheFile) {
    ScratchDirectory scratch;
    WriteBytes("out.log", {'o', 'l', 'd'});
    pid_t pid = StartRecord({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(AwaitTemporary(scratch.path()));
    kill(pid, SIGSTOP);
    ASSERT_TRUE(AwaitStopped(pid, kPatienceMilliseconds));
    kill(pid, SIGINT);
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 1);
    std::string err = ReadText("err.txt");
    EXPECT_NE(err.find("out.log not written"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes("out.log"), (Bytes{'o', 'l', 'd'})) << "the target stays as it was";
    std::vector<std::string> names = DirectoryNames(scratch.path());
    EXPECT_EQ(names, (std::vector<std::string>{"err.txt", "out.log"})) << "no temporary left";
}

// A FIFO with no reader yet: Ctrl-C ends the wait for one, with one line
// and nothing written.
TEST(RecordStopTest, SigintEndsTheWaitForAFifosReader) {
    ScratchDirectory scratch;
    ASSERT_EQ(mkfifo("out.log", 0644), 0);
    pid_t pid = StartRecord({"-c", "5"});
    ASSERT_GT(pid, 0);
    usleep(500000);  // its handlers in place, the source open
    kill(pid, SIGINT);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 1) << "-1: it still waited at the time limit";
    std::string err = ReadText("err.txt");
    EXPECT_TRUE(IsOneLineMentioning(err, "out.log waited for a reader")) << err;
}

// A target with another link is written in place, where it cannot be left
// as it was once the write has begun: two stops on the way keep the
// records written, a whole file that says how many, and the last line
// says so.
TEST(RecordStopTest, ASecondStopWhileWritingInPlaceKeepsAWholeShorterFile) {
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < 10000; ++i) pcap.records.push_back({1700000000 + i / 100, 0, 1514, 1514, Bytes(1514, 0x44)});
    WritePcap("many.pcap", pcap);
    WriteBytes("out.log", {'o', 'l', 'd'});
    ASSERT_EQ(link("out.log", "other.log"), 0);
    int notify = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(inotify_add_watch(notify, "out.log", IN_MODIFY), 0);
    pid_t pid = StartRecord({"-r", "many.pcap", "--topspeed", "-c", "10000"});
    ASSERT_GT(pid, 0);
    pollfd poller{notify, POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, kPatienceMilliseconds), 1) << "the write never began";
    kill(pid, SIGSTOP);
    close(notify);
    ASSERT_TRUE(AwaitStopped(pid, kPatienceMilliseconds));
    kill(pid, SIGINT);
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 1);
    std::string err = ReadText("err.txt");
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("other.log"), &log)) << err;
    ASSERT_LT(log.records.size(), 10000u) << "the write was over before it was stopped";
    EXPECT_EQ(log.heldCount, log.records.size());
    std::string said = "stopped again: out.log holds the first " + std::to_string(log.records.size()) + " of 10000";
    EXPECT_NE(LastLine(err).find(said), std::string::npos) << err;
}

TEST(RecordStopTest, AWriteFailingAtTheFileSizeLimitLeavesNothing) {
    ScratchDirectory scratch;
    ChildResult result;
    {
        FileSizeLimit limit(100000);
        result = RunLens({"record", "-c", "200", "-w", "out.log"});
    }
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 1);
    size_t last = result.err.rfind('\n', result.err.size() - 2);
    std::string lastLine = result.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_TRUE(IsOneLineMentioning(lastLine, "out.log")) << result.err;
    EXPECT_EQ(CountLines(result.err), 2u) << "the counts, then the failure: " << result.err;
    EXPECT_TRUE(DirectoryNames(scratch.path()).empty());
}
}  // namespace

namespace {
// A stop before -c's count says why on the last line; the file is written
// and the status is 0, or 1 when the replayed file ends part way (its
// notice, the line before, is the warning).
struct EarlyStopCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    unsigned long long stored;
    std::string why;
};
void PrintTo(const EarlyStopCase& c, std::ostream* out) { *out << c.name; }
class RecordEarlyStopTest : public ::testing::TestWithParam<EarlyStopCase> {};

TEST_P(RecordEarlyStopTest, TheLastLineSaysWhy) {
    const EarlyStopCase& c = GetParam();
    ScratchDirectory scratch;
    MakeInputs();
    Bytes cut = ReadBytes("frames.pcap");
    cut.resize(cut.size() - 20);  // the last frame cut short
    WriteBytes("cut.pcap", cut);
    ASSERT_NO_FATAL_FAILURE(WriteSet("end-b.fil", endTriggers, DestinationEntry(kStationB)));
    std::vector<std::string> arguments = {"record"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-w", "out.log"});
    ChildResult result = RunLens(arguments);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(IsOneLineMentioning(LastLine(result.err), "lens record: stopped at ")) << result.err;
    EXPECT_NE(LastLine(result.err).find(c.why), std::string::npos) << result.err;
    Counts counts;
    ASSERT_TRUE(ReadCounts(result.err, &counts)) << result.err;
    if (c.stored != 0) {
        EXPECT_EQ(counts.stored, c.stored) << result.err;
    }
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    EXPECT_EQ(log.records.size(), counts.stored);
}

const EarlyStopCase kEarlyStops[] = {
    {"PoolFull", {"-r", "frames.pcap", "--topspeed", "--far-memory", "100000", "-c", "30"}, 0, 20, "the pool is full"},
    {"ReplayEnded", {"-r", "frames.pcap", "--topspeed", "-c", "100"}, 0, kFrames, "the replayed frames ended"},
    {"ReplayCutShort", {"-r", "cut.pcap", "--topspeed", "-c", "100"}, 1, kFrames - 1, "the replayed frames ended"},
    // At top speed the card may miss some: any number stored.
    {"ReplayCutShortOnTheCardsWire", {"-r", "cut.pcap", "--adapter", "emulated", "--topspeed", "-c", "100"}, 1, 0,
     "the replayed frames ended"},
    {"EndTrigger", {"-r", "frames.pcap", "--filters", "end-b.fil", "-c", "30"}, 0, 0, "the end trigger fired"},
    {"Duration", {"--duration", "0.2", "-c", "1000000"}, 0, 0, "--duration ran out"},
};
INSTANTIATE_TEST_SUITE_P(Record, RecordEarlyStopTest, ::testing::ValuesIn(kEarlyStops),
                         [](const auto& test) { return std::string(test.param.name); });

// The pool holds 10000 records at the largest frame size, as report's and
// convert's do: the count is reached without a word more.
TEST(RecordPoolTest, TenThousandFramesOfTheLargestSize) {
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < 10001; ++i) pcap.records.push_back({1700000000, 0, 60, 60, FrameBytes(0)});
    WritePcap("many.pcap", pcap);
    ChildResult result = RunLens({"record", "-r", "many.pcap", "--topspeed", "-c", "10000", "-w", "out.log"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(CountLines(result.err), 1u) << "the counts alone: " << result.err;
    Counts counts;
    ASSERT_TRUE(ReadCounts(result.err, &counts)) << result.err;
    EXPECT_EQ(counts.stored, 10000u);
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    EXPECT_EQ(log.frameSize, 1514);
    EXPECT_EQ(log.records.size(), 10000u);
}

// A FIFO with no writer yet, or a writer that sends no header: --duration
// and the stops end the wait with one line, status 1, nothing written.
struct OpenWaitCase {
    const char* name;
    bool writerThere;
    bool bySignal;  // else --duration
    const char* waitingFor;
};
void PrintTo(const OpenWaitCase& c, std::ostream* out) { *out << c.name; }
class RecordOpenWaitTest : public ::testing::TestWithParam<OpenWaitCase> {};

TEST_P(RecordOpenWaitTest, EndsWithOneLine) {
    const OpenWaitCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_EQ(mkfifo("feed", 0600), 0);
    // Opened for reading and writing, it never waits, and it is a writer
    // that sends nothing.
    int writer = c.writerThere ? open("feed", O_RDWR | O_CLOEXEC) : -1;
    std::vector<std::string> extra = {"-r", "feed"};
    if (!c.bySignal) extra.insert(extra.end(), {"--duration", "0.3"});
    pid_t pid = StartRecord(extra);
    ASSERT_GT(pid, 0);
    if (c.bySignal) {
        usleep(300000);
        kill(pid, SIGTERM);
    }
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 1);
    if (writer >= 0) close(writer);
    std::string err = ReadText("err.txt");
    EXPECT_TRUE(IsOneLineMentioning(err, std::string("lens record: stopped while waiting for the ") + c.waitingFor))
        << err;
    EXPECT_EQ(DirectoryNames(scratch.path()), (std::vector<std::string>{"err.txt", "feed"}));
}

const OpenWaitCase kOpenWaits[] = {
    {"WriterByDuration", false, false, "writer"},
    {"WriterBySignal", false, true, "writer"},
    {"HeaderByDuration", true, false, "header"},
    {"HeaderBySignal", true, true, "header"},
};
INSTANTIATE_TEST_SUITE_P(Record, RecordOpenWaitTest, ::testing::ValuesIn(kOpenWaits),
                         [](const auto& test) { return std::string(test.param.name); });

// Without the privileges to capture (as uid 65534), an interface is
// refused before anything is written, saying what to do, on the host and
// on the card's wire alike.
TEST(RecordPrivilegeTest, AnInterfaceThatMayNotBeCapturedOnIsRefusedSayingWhatToDo) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to start as another user";
    ScratchDirectory scratch;
    ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);
    for (const char* adapter : {"host", "emulated"}) {
        SCOPED_TRACE(adapter);
        ChildResult result = RunChild({"/usr/bin/setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups",
                                       kLensBinary, "record", "--adapter", adapter, "-i", "lo", "-c", "1", "--duration",
                                       "5", "-w", "out.log"});
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lens record: cannot capture on lo: Operation not permitted (run as root, or give the "
                              "binary the capabilities: see README)\n");
        EXPECT_TRUE(DirectoryNames(scratch.path()).empty());
    }
}
// A stream cut short part way (the writer killed within a record) keeps
// its intact frames, written, with status 1 and its notice as the warning.
TEST(RecordStreamTest, AStreamCutShortKeepsItsIntactFrames) {
    ScratchDirectory scratch;
    MakeInputs();
    Bytes cut = ReadBytes("frames.pcap");
    cut.resize(cut.size() - 20);
    WriteBytes("cut.pcap", cut);
    setenv("TZ", kZone, 1);
    ChildResult result =
        RunChild({"sh", "-c", std::string("cat cut.pcap | '") + kLensBinary + "' record -r - -w out.log"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(LastLine(result.err).find("ended after"), std::string::npos) << result.err;
    LogFile log;
    ASSERT_TRUE(ParseLog(ReadBytes("out.log"), &log));
    EXPECT_EQ(log.records.size(), static_cast<size_t>(kFrames - 1));
}

// Started as root by sudo, with the user but not the group to become:
// refused, not left root.
TEST(RecordUserTest, SudoUserWithoutItsGroupIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    ScratchDirectory scratch;
    ChildResult result = RunChild({"env", "SUDO_UID=65534", kLensBinary, "record", "-c", "1", "-w", "out.log"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(IsOneLineMentioning(result.err, "lens record: SUDO_UID is set without SUDO_GID")) << result.err;
    EXPECT_TRUE(DirectoryNames(scratch.path()).empty());
}

}  // namespace
