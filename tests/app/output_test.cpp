// Where the subcommands' outputs go: a signal in the middle of a write
// leaves no temporary and ends the command with 128 + the signal; a FIFO,
// a pipe or a device is written as a stream; and root writes through no
// link another user planted.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/subcommand_files.h"

namespace {
constexpr int kFrames = 10000;
constexpr int kPatienceMilliseconds = 20000;

// Ten thousand frames of 1514 bytes: long enough to write that a signal
// can be sent while the output is written.
void MakeLargeInputs() {
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < kFrames; ++i)
        pcap.records.push_back({1700000000 + i / 100, (i % 100) * 10000, 1514, 1514, Bytes(1514, static_cast<uint8_t>(i))});
    WritePcap("large.pcap", pcap);
    ChildResult made = RunLens({"convert", "large.pcap", "large.log"});
    ASSERT_EQ(made.status, 0) << made.err;
}

// Waits until a hidden file appears in the working directory, then stops
// the process at once: it is stopped with the temporary there.
bool StopOnceATemporaryIsMade(pid_t pid, int notify) {
    return AwaitHiddenFileMade(notify, kPatienceMilliseconds) && kill(pid, SIGSTOP) == 0;
}

struct SignalCase {
    const char* name;
    std::vector<std::string> arguments;
    int signal;
    const char* output;  // there before, and as it was after
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, RemovesTheTemporariesAndEndsWithTheSignalsStatus) {
    const SignalCase& c = GetParam();
    ScratchDirectory scratch;
    MakeLargeInputs();
    if (HasFatalFailure()) return;
    WriteBytes(c.output, {'o', 'l', 'd'});
    int notify = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(inotify_add_watch(notify, ".", IN_CREATE), 0);
    std::vector<std::string> argv = {kLensBinary};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    setenv("TZ", kZone, 1);
    pid_t pid = StartChild(argv, "err.txt");
    ASSERT_GT(pid, 0);
    bool stopped = StopOnceATemporaryIsMade(pid, notify) && AwaitStopped(pid, kPatienceMilliseconds);
    close(notify);
    if (!stopped) kill(pid, SIGKILL);
    ASSERT_TRUE(stopped) << "no temporary was made";
    ASSERT_TRUE(AnyHiddenFile(".")) << "the temporary is gone before the signal";
    kill(pid, c.signal);
    kill(pid, SIGCONT);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 128 + c.signal);
    EXPECT_FALSE(AnyHiddenFile(".")) << "a temporary is left";
    EXPECT_EQ(ReadBytes(c.output), (Bytes{'o', 'l', 'd'})) << "the output stays as it was";
}

// A signal ignored by whoever started the command (nohup's SIGHUP) stays
// ignored: the write goes on to its end.
TEST(IgnoredSignalTest, NohupsHangupLetsTheWriteFinish) {
    ScratchDirectory scratch;
    MakeLargeInputs();
    if (HasFatalFailure()) return;
    int notify = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(inotify_add_watch(notify, ".", IN_CREATE), 0);
    setenv("TZ", kZone, 1);
    auto before = std::signal(SIGHUP, SIG_IGN);
    pid_t pid = StartChild({kLensBinary, "convert", "large.pcap", "large.pcap", "out.pcap"}, "err.txt");
    std::signal(SIGHUP, before);
    ASSERT_GT(pid, 0);
    bool stopped = StopOnceATemporaryIsMade(pid, notify) && AwaitStopped(pid, kPatienceMilliseconds);
    close(notify);
    if (!stopped) kill(pid, SIGKILL);
    ASSERT_TRUE(stopped) << "no temporary was made";
    kill(pid, SIGHUP);
    kill(pid, SIGCONT);
    EXPECT_EQ(WaitChild(pid, kPatienceMilliseconds), 0);
    PcapFile pcap;
    std::string error;
    ASSERT_TRUE(ReadPcap("out.pcap", &pcap, &error)) << error;
    EXPECT_EQ(pcap.records.size(), 2u * kFrames);
    EXPECT_FALSE(AnyHiddenFile("."));
}

const SignalCase kSignals[] = {
    {"ConvertToLogsSigint", {"convert", "large.pcap", "large.pcap", "large.pcap", "out.log"}, SIGINT, "out-2.log"},
    {"ConvertToLogsSigterm", {"convert", "large.pcap", "large.pcap", "large.pcap", "out.log"}, SIGTERM, "out.log"},
    {"ConvertToPcapSigterm", {"convert", "large.log", "large.log", "large.log", "out.pcap"}, SIGTERM, "out.pcap"},
    {"ConvertToPcapSighup", {"convert", "large.pcap", "large.pcap", "out.pcap"}, SIGHUP, "out.pcap"},
    {"ReportSigint", {"report", "large.log", "--dump", "1514", "--ascii", "-o", "out.asc"}, SIGINT, "out.asc"},
    {"ReportSigterm", {"report", "large.pcap", "--dump", "1514", "-o", "out.asc"}, SIGTERM, "out.asc"},
};
INSTANTIATE_TEST_SUITE_P(Subcommands, SignalTest, ::testing::ValuesIn(kSignals),
                         [](const auto& test) { return std::string(test.param.name); });

// An output with another link is written in place: it ends up holding
// what a new file would, whatever the old one held beyond it.
struct InPlaceCase {
    const char* name;
    std::vector<std::string> arguments;  // writing OUT
    Bytes (*comparable)(Bytes);
};
void PrintTo(const InPlaceCase& c, std::ostream* out) { *out << c.name; }
class InPlaceOutputTest : public ::testing::TestWithParam<InPlaceCase> {};

Bytes WithoutTitle(Bytes bytes);

TEST_P(InPlaceOutputTest, HoldsWhatANewFileWould) {
    const InPlaceCase& c = GetParam();
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < 3; ++i) pcap.records.push_back({1700000000 + i, 0, 60, 60, Bytes(60, static_cast<uint8_t>(i))});
    WritePcap("small.pcap", pcap);
    std::vector<std::string> fresh = c.arguments, inPlace = c.arguments;
    std::replace(fresh.begin(), fresh.end(), std::string("OUT"), std::string("fresh.out"));
    std::replace(inPlace.begin(), inPlace.end(), std::string("OUT"), std::string("linked.out"));
    ChildResult made = RunLens(fresh);
    ASSERT_EQ(made.status, 0) << made.err;
    WriteBytes("linked.out", Bytes(100000, 'o'));  // longer than any of them
    ASSERT_EQ(link("linked.out", "other.out"), 0);
    ChildResult result = RunLens(inPlace);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(c.comparable(ReadBytes("other.out")) == c.comparable(ReadBytes("fresh.out")))
        << ReadBytes("other.out").size() << " bytes, not " << ReadBytes("fresh.out").size();
}

Bytes Unchanged(Bytes bytes) { return bytes; }

const InPlaceCase kInPlaceCases[] = {
    {"ConvertToPcap", {"convert", "small.pcap", "OUT"}, Unchanged},
    {"Report", {"report", "small.pcap", "-o", "OUT"}, WithoutTitle},
};
INSTANTIATE_TEST_SUITE_P(Subcommands, InPlaceOutputTest, ::testing::ValuesIn(kInPlaceCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A device or a pipe named as the output gets the bytes a file would get,
// and nothing is made beside it.
struct StreamCase {
    const char* name;
    std::vector<std::string> arguments;  // OUT is /dev/stdout (a pipe) or /dev/null
    const char* file;                    // the same command writing a file
    Bytes (*comparable)(Bytes);          // what of the bytes two runs share
};

Bytes AsTheyAre(Bytes bytes) { return bytes; }

// A recorded buffer-pool file without the times its frames arrived.
Bytes WithoutArrivals(Bytes bytes) {
    constexpr size_t kHeader = 16, kRecordSize = 108;
    for (size_t at = kHeader; at + 4 <= bytes.size(); at += kRecordSize) std::fill_n(bytes.begin() + static_cast<long>(at), 4, 0);
    return bytes;
}

// A report without its title, which tells when it was written.
Bytes WithoutTitle(Bytes bytes) {
    auto line = std::find(bytes.begin(), bytes.end(), '\n');
    return Bytes(line, bytes.end());
}
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class OutputStreamTest : public ::testing::TestWithParam<StreamCase> {};

std::vector<std::string> WithOutput(std::vector<std::string> arguments, const std::string& output) {
    for (std::string& argument : arguments)
        if (argument == "OUT") argument = output;
    return arguments;
}

TEST_P(OutputStreamTest, APipeOrADeviceGetsTheBytesAFileGets) {
    const StreamCase& c = GetParam();
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < 50; ++i) pcap.records.push_back({1700000000 + i, 0, 100, 100, Bytes(100, static_cast<uint8_t>(i))});
    WritePcap("in.pcap", pcap);
    ChildResult toFile = RunLens(WithOutput(c.arguments, c.file));
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    Bytes expected = c.comparable(ReadBytes(c.file));
    std::filesystem::remove(c.file);
    ASSERT_FALSE(expected.empty());

    ChildResult piped = RunLens(WithOutput(c.arguments, "/dev/stdout"));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(c.comparable(Bytes(piped.out.begin(), piped.out.end())) == expected) << piped.out.size() << " bytes";
    ChildResult discarded = RunLens(WithOutput(c.arguments, "/dev/null"));
    EXPECT_EQ(discarded.status, 0) << discarded.err;
    EXPECT_EQ(discarded.out, "");
    EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{"in.pcap"}) << "nothing made beside";
}

const StreamCase kStreams[] = {
    {"Record", {"record", "-r", "in.pcap", "--topspeed", "--frame-size", "100", "-w", "OUT"}, "out.log", WithoutArrivals},
    {"Report", {"report", "in.pcap", "-o", "OUT"}, "out.asc", WithoutTitle},
    {"ConvertToPcap", {"convert", "in.pcap", "OUT"}, "out.pcap", AsTheyAre},
};
INSTANTIATE_TEST_SUITE_P(Subcommands, OutputStreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto& test) { return std::string(test.param.name); });

// A link planted by another user in a directory open to all, leading to a
// file only root may write: root's record refuses it in one line and
// writes nothing; once it has become that user (-Z), the link is its own.
class PlantedLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root";
        ASSERT_EQ(chmod(".", 0755), 0);
        ASSERT_TRUE(std::filesystem::create_directory("d"));
        ASSERT_EQ(chmod("d", 01777), 0);
        WriteBytes("secret", Bytes(100, 's'));
        ASSERT_EQ(chmod("secret", 0600), 0);
    }
    // The link made by a child that has become the unprivileged user.
    void Plant(const char* target) {
        std::string why;
        std::optional<bool> planted = RunAsUnprivilegedUser([&] { return symlink(target, "d/cap.log") == 0; }, &why);
        ASSERT_TRUE(planted.has_value()) << why;
        ASSERT_TRUE(*planted);
    }
    ScratchDirectory scratch;
};

TEST_F(PlantedLinkTest, RootRefusesItAndWritesNothing) {
    ChildResult made = RunLens({"record", "-c", "5", "-w", "own.log"});
    ASSERT_EQ(made.status, 0) << made.err;
    Plant("../secret");
    if (HasFatalFailure()) return;
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"record", "-c", "5", "-w", "d/cap.log"},
                                                       std::vector<std::string>{"report", "own.log", "-o", "d/cap.log"},
                                                       std::vector<std::string>{"convert", "own.log", "d/cap.log"}}) {
        ChildResult result = RunLens(arguments);
        EXPECT_EQ(result.status, 1) << arguments[0] << ": " << result.err;
        std::string last = result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
        EXPECT_TRUE(IsOneLineMentioning(last, "d/cap.log")) << result.err;
        EXPECT_TRUE(ReadBytes("secret") == Bytes(100, 's')) << arguments[0] << " wrote root's file";
        EXPECT_EQ(DirectoryNames("d"), std::vector<std::string>{"cap.log"});
    }
}

TEST_F(PlantedLinkTest, AfterTheDropTheUsersOwnLinkIsFollowed) {
    WriteBytes("d/theirs.log", Bytes(100, 't'));
    ASSERT_EQ(chown("d/theirs.log", kNobody, kNobody), 0);
    Plant("theirs.log");
    if (HasFatalFailure()) return;
    ChildResult result = RunLens({"record", "-Z", std::to_string(kNobody), "-c", "5", "-w", "d/cap.log"});
    ASSERT_EQ(result.status, 0) << result.err;
    LogFile log;
    EXPECT_TRUE(ParseLog(ReadBytes("d/theirs.log"), &log));
    EXPECT_EQ(log.records.size(), 5u);
    struct stat status{};
    ASSERT_EQ(lstat("d/cap.log", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays";
    ASSERT_EQ(stat("d/theirs.log", &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_TRUE(ReadBytes("secret") == Bytes(100, 's'));
}
}  // namespace
