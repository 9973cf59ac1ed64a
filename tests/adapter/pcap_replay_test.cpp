// The file replay behind the adapter boundary, driven as a trace drives it
// (AdapterSetUp) with a receive side of the tests' own: every record
// arrives in order as libpcap reads it, each trace starts at the first
// record, the pace follows the time stamps unless --topspeed, a full ring
// holds frames back instead of losing them, and nothing arrives after a
// stop. Into the program's own receive side, a replay at top speed of a
// file many times the pool's size leaves the file's last frames in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/pcap/interface_list.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/source_notice.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "filters/frame_accept.h"
#include "tests/adapter/lens_receive_side.h"
#include "tests/adapter/pcap_test_files.h"
#include "tests/adapter/pcap_test_receiver.h"
#include "tests/filters/filter_builders.h"
#include "tests/support/thread_count.h"

namespace {
using std::chrono::milliseconds;

constexpr milliseconds kPatience(10000);
// How long nothing must happen where nothing may happen.
constexpr milliseconds kQuietSpell(60);
// The pace is checked as "not early": a frame may arrive late under load,
// never this much before its time.
constexpr milliseconds kPaceSlack(8);
constexpr int64_t kEpoch = int64_t{1700000000} * 1000000;  // a plausible first stamp

// What the boundary delivers for a record: its wire length (capped at 16
// bits), its bytes, and zeros for what the snapshot cut off. Records that
// claim no bytes are not frames.
std::vector<FileFrame> Deliverable(const std::vector<FileFrame>& records) {
    std::vector<FileFrame> frames;
    for (const FileFrame& record : records)
        if (record.length != 0) frames.push_back(record);
    return frames;
}

void ExpectDelivered(const std::vector<ReceivedFrame>& got, const std::vector<FileFrame>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        uint16_t length = static_cast<uint16_t>(std::min<uint32_t>(want[i].length, 0xFFFF));
        std::vector<uint8_t> bytes(want[i].held.begin(), want[i].held.begin() + std::min<size_t>(want[i].held.size(), length));
        bytes.resize(length, 0);
        EXPECT_EQ(got[i].length, length);
        EXPECT_EQ(got[i].accumulator, 0);
        EXPECT_EQ(got[i].flag, 0);
        EXPECT_EQ(got[i].copyStatus, ADAPTER_OK);
        EXPECT_FALSE(got[i].wroteBeyondCount);
        EXPECT_EQ(got[i].bytes, bytes);
    }
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallReceiver();
        ResetReceiver();
        SelectAdapterDriver(&replayDriver);
        SetReplayTopSpeed(true);
        directory_ = MakeTemporaryDirectory();
        ASSERT_FALSE(directory_.empty());
    }
    void TearDown() override {
        if (chosen_) Stop();
        SetReplayTopSpeed(false);
        RemoveDirectory(directory_);
    }

    void Choose(const std::string& path) {
        char message[SOURCE_MESSAGE_SIZE] = "";
        ASSERT_TRUE(SelectReplayFile(path.c_str(), message, sizeof message)) << message;
        chosen_ = true;
    }
    bool Start() { return AdapterSetUp(false, TestUpcall, &failure_); }
    void Stop() {
        AdapterFailure failure{};
        EXPECT_TRUE(AdapterSetUp(true, TestUpcall, &failure)) << failure.message;
    }
    std::string Path(const std::string& name) const { return directory_ + "/" + name; }

    std::string directory_;
    bool chosen_ = false;
    AdapterFailure failure_{};
};

// ---- Real captures: what arrives is what libpcap reads, trace after trace.

class RealCaptureTest : public ReplayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealCaptureTest, EveryFrameArrivesInOrderAndEachTraceStartsAtTheFirst) {
    std::vector<FileFrame> records;
    ASSERT_TRUE(ReadWithLibpcap(CapturePath(GetParam()), &records)) << CapturePath(GetParam());
    std::vector<FileFrame> frames = Deliverable(records);
    ASSERT_FALSE(frames.empty());
    Choose(CapturePath(GetParam()));
    for (int trace = 0; trace < 2; ++trace) {
        SCOPED_TRACE("trace " + std::to_string(trace + 1));
        ResetReceiver();
        ASSERT_TRUE(Start()) << failure_.message << ": " << failure_.reason;
        EXPECT_TRUE(WaitForFrames(frames.size(), kPatience));
        Stop();
        ExpectDelivered(ReceivedFrames(), frames);
        EXPECT_EQ(FramesLost(), 0u);
        EXPECT_STREQ(SourceNotice(), "") << "a whole file has nothing to say";
    }
}

// llc and ipx: ordinary frames; stp-heapoverflow-1: a snapshot of 19 bytes
// and upper link-type bits; bgp_vpn_rt-oobr: records of no bytes among two
// frames, one of them longer than 16 bits can say; decnet-shorthdr-oobr:
// every frame cut at 18 bytes.
INSTANTIATE_TEST_SUITE_P(Files, RealCaptureTest,
                         ::testing::Values("llc.pcap", "ipx.pcap", "stp-heapoverflow-1.pcap", "bgp_vpn_rt-oobr.pcap",
                                           "decnet-shorthdr-oobr.pcap"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                             std::string name = test.param;
                             name.erase(name.find('.'));
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

TEST_F(ReplayTest, PcapngFileDeliversTheSameFramesAsAPcapFile) {
    std::vector<FileFrame> frames = {NumberedFrame(1, 60, kEpoch), NumberedFrame(2, 1514, kEpoch + 10),
                                     NumberedFrame(3, 61, kEpoch + 20)};
    frames[1].held.resize(100);  // cut by a snapshot: the rest reads as zero
    ASSERT_TRUE(WritePcapng(Path("frames.pcapng"), frames));
    ASSERT_TRUE(WritePcap(Path("frames.pcap"), DLT_EN10MB, frames));
    for (const char* name : {"frames.pcapng", "frames.pcap"}) {
        SCOPED_TRACE(name);
        ResetReceiver();
        Choose(Path(name));
        ASSERT_TRUE(Start());
        EXPECT_TRUE(WaitForFrames(frames.size(), kPatience));
        Stop();
        ExpectDelivered(ReceivedFrames(), frames);
    }
}

// ---- The copy call, as the receive side uses it.

struct CopyCase {
    const char* name;
    CopyMode mode;
    uint16_t status;
    size_t most;  // bytes copied at most (the count the upcall asks for)
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyTest : public ReplayTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, CopiesThePrefixAskedForAndNoMore) {
    const CopyCase& c = GetParam();
    std::vector<FileFrame> frames;
    ASSERT_TRUE(ReadWithLibpcap(CapturePath("llc.pcap"), &frames));
    Choose(CapturePath("llc.pcap"));
    ResetReceiver(0, c.mode);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(WaitForFrames(frames.size(), kPatience));
    Stop();
    std::vector<ReceivedFrame> got = ReceivedFrames();
    ASSERT_EQ(got.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(got[i].copyStatus, c.status);
        EXPECT_FALSE(got[i].wroteBeyondCount);
        size_t count = std::min<size_t>(frames[i].length, c.most);
        ASSERT_EQ(got[i].bytes.size(), count);
        EXPECT_TRUE(std::equal(got[i].bytes.begin(), got[i].bytes.end(), frames[i].held.begin()));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CopyTest,
                         ::testing::Values(CopyCase{"WholeFrame", CopyMode::WholeFrame, ADAPTER_OK, 0xFFFF},
                                           CopyCase{"Prefix32", CopyMode::Prefix32, ADAPTER_OK, 32},
                                           CopyCase{"Discard", CopyMode::Discard, ADAPTER_OK, 0},
                                           CopyCase{"ZeroWithoutFlag", CopyMode::ZeroWithoutFlag, ADAPTER_BAD_COPY, 0}),
                         [](const ::testing::TestParamInfo<CopyCase>& test) { return test.param.name; });

TEST_F(ReplayTest, CopyOutsideADeliveryIsABadCopy) {
    uint8_t room[16] = {};
    EXPECT_EQ(replayDriver.CopyReceived(sizeof room, room, COPY_DISCARD_FLAG), ADAPTER_BAD_COPY);
    EXPECT_EQ(replayDriver.CopyReceived(0, room, COPY_DISCARD_FLAG), ADAPTER_OK);
}

// ---- A full ring, and the stop.

// At top speed the tracing loop's own thread delivers, at the file's pace
// the replay's thread: either way a full ring holds frames back.
class FullRingTest : public ReplayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FullRingTest, HoldsTheNextFrameBackInsteadOfLosingIt) {
    std::vector<FileFrame> frames;
    for (uint32_t i = 0; i < 40; ++i) frames.push_back(NumberedFrame(i, 60 + i, kEpoch + i * 1000));
    ASSERT_TRUE(WritePcap(Path("close.pcap"), DLT_EN10MB, frames));
    Choose(Path("close.pcap"));
    SetReplayTopSpeed(GetParam());
    ResetReceiver(2);
    ASSERT_TRUE(Start());
    // A slow main loop: one frame taken at a time.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ReceivedFrames().size() < frames.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
        TakeFromRing(1);
    }
    Stop();
    ExpectDelivered(ReceivedFrames(), frames);
    EXPECT_FALSE(UpcallIntoFullRing());
    EXPECT_EQ(FramesLost(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paces, FullRingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return test.param ? "TopSpeed" : "FilesOwnPace";
                         });

TEST_F(ReplayTest, NothingArrivesAfterTheStopAndTheNextTraceStartsAtTheFirstFrame) {
    std::vector<FileFrame> frames;
    ASSERT_TRUE(ReadWithLibpcap(CapturePath("ipx.pcap"), &frames));
    Choose(CapturePath("ipx.pcap"));
    ResetReceiver(3);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForFrames(3, kPatience));
    EXPECT_FALSE(WaitForFrames(4, kQuietSpell)) << "a full ring holds the fourth frame back";
    Stop();
    TakeFromRing(3);
    EXPECT_FALSE(WaitForFrames(4, kQuietSpell)) << "a frame arrived after the stop";
    EXPECT_FALSE(UpcallIntoFullRing());

    ResetReceiver();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(WaitForFrames(frames.size(), kPatience));
    Stop();
    ExpectDelivered(ReceivedFrames(), frames);
}

// A replay at the file's pace has a thread; at the file's end it has
// nothing more to give, but the thread stays until the stop: it is never
// over and not joined, whatever ends the program meanwhile.
TEST_F(ReplayTest, AReplayAtItsEndKeepsItsThreadUntilTheStop) {
    std::vector<FileFrame> frames;
    for (uint32_t i = 0; i < 3; ++i) frames.push_back(NumberedFrame(i, 60, kEpoch + i * 1000));
    ASSERT_TRUE(WritePcap(Path("short.pcap"), DLT_EN10MB, frames));
    Choose(Path("short.pcap"));
    SetReplayTopSpeed(false);
    ASSERT_TRUE(Start());
    size_t running = ThreadCount();  // the replay's among them
    ASSERT_TRUE(WaitForFrames(frames.size(), kPatience));
    ASSERT_TRUE(WaitFor([](const std::vector<ReceivedFrame>&, uint32_t) { return ReplayEnded(); }, kPatience));
    EXPECT_FALSE(ThreadCountFallsTo(running - 1, kQuietSpell)) << "the thread ended on its own";
    Stop();
    EXPECT_EQ(ThreadCount(), running - 1) << "the stop joined the thread";
}

// ---- The pace of the replay.

struct PaceCase {
    const char* name;
    std::vector<int64_t> stampsMs;  // after kEpoch
    bool topSpeed;
    size_t arriving;  // frames that arrive before the test stops the trace
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class PaceTest : public ReplayTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PaceTest, FramesArriveNoEarlierThanTheirStampsSayUnlessAtTopSpeed) {
    const PaceCase& c = GetParam();
    std::vector<FileFrame> frames;
    for (size_t i = 0; i < c.stampsMs.size(); ++i)
        frames.push_back(NumberedFrame(static_cast<uint32_t>(i), 60, kEpoch + c.stampsMs[i] * 1000));
    ASSERT_TRUE(WritePcap(Path("paced.pcap"), DLT_EN10MB, frames));
    Choose(Path("paced.pcap"));
    SetReplayTopSpeed(c.topSpeed);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(WaitForFrames(c.arriving, kPatience));
    if (c.arriving < frames.size()) {
        EXPECT_FALSE(WaitForFrames(c.arriving + 1, kQuietSpell));
    }
    Stop();  // prompt even while the replay waits for a frame hours away
    std::vector<ReceivedFrame> got = ReceivedFrames();
    ASSERT_EQ(got.size(), c.arriving);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, frames[i].held) << "frame " << i;
    if (c.topSpeed) return;
    // The pace counts from the first frame, and again from a stamp that
    // steps back.
    size_t anchor = 0;
    for (size_t i = 1; i < got.size(); ++i) {
        if (c.stampsMs[i] < c.stampsMs[i - 1]) {
            anchor = i;
            continue;
        }
        auto early = milliseconds(c.stampsMs[i] - c.stampsMs[anchor]) - kPaceSlack;
        EXPECT_GE(got[i].at - got[anchor].at, early) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Stamps, PaceTest,
                         ::testing::Values(PaceCase{"FilesOwnPace", {0, 40, 80, 120, 160}, false, 5},
                                           PaceCase{"TopSpeedSkipsHours", {0, 3600000, 7200000}, true, 3},
                                           PaceCase{"WaitsForAFrameAnHourLate", {0, 3600000}, false, 1},
                                           PaceCase{"StampSteppingBackRestartsThePace", {100000, 0, 30, 60}, false, 4}),
                         [](const ::testing::TestParamInfo<PaceCase>& test) { return test.param.name; });

TEST_F(ReplayTest, GapsOfCenturiesBetweenNanosecondStampsCostASecondEach) {
    // A second; a century later; 2^63 - 1 and 2^64 - 1 nanoseconds (292
    // years apart); a step back, and 200 ms.
    constexpr uint64_t kCentury = uint64_t{100} * 36524 * 86400 * 1000000000;
    std::vector<uint64_t> stamps = {1000000000, 1000000000 + kCentury, (uint64_t{1} << 63) - 1, ~uint64_t{0},
                                    500000000,  700000000};
    std::vector<FileFrame> frames;
    for (uint32_t i = 0; i < stamps.size(); ++i) frames.push_back(NumberedFrame(i, 60, 0));
    ASSERT_TRUE(WritePcapngNanoseconds(Path("centuries.pcapng"), frames, stamps));
    Choose(Path("centuries.pcapng"));
    SetReplayTopSpeed(false);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(WaitForFrames(frames.size(), kPatience)) << "a gap of centuries froze the replay";
    Stop();
    std::vector<ReceivedFrame> got = ReceivedFrames();
    ASSERT_EQ(got.size(), frames.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, frames[i].held) << "frame " << i;
    for (size_t i = 1; i < 4; ++i) EXPECT_GE(got[i].at - got[i - 1].at, std::chrono::seconds(1) - kPaceSlack) << i;
    EXPECT_GE(got[5].at - got[4].at, milliseconds(200) - kPaceSlack);
}

// ---- Damaged files: the frames before the damage, then a notice.

enum class Damage { CutInAFrame, CutInARecordHeader, LengthOfFourGigabytes };

struct DamageCase {
    const char* name;
    const char* capture;  // the real capture the damaged copy is made of
    bool pcapng;          // its records written again as pcapng
    size_t intact;        // the records before the damaged one
    Damage damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// The capture's bytes with record `c.intact` damaged. Records are laid out
// as the two formats have them: pcap has a 24-byte file header, then 16
// bytes before each record's data with the captured length at 8; the
// pcapng writer's section and interface take 48 bytes, then each record has
// 28 bytes before its data (captured length at 20), the data padded to 4,
// and 4 bytes after it.
bool MakeDamagedCopy(const DamageCase& c, const std::vector<FileFrame>& records, const std::string& path) {
    std::string bytes = ReadBytes(CapturePath(c.capture));
    size_t offset = 24, header = 16, lengthAt = 8;
    if (c.pcapng) {
        if (!WritePcapng(path, records)) return false;
        bytes = ReadBytes(path);
        offset = 48, header = 28, lengthAt = 20;
    }
    for (size_t i = 0; i < c.intact; ++i) {
        size_t held = records[i].held.size();
        offset += c.pcapng ? header + ((held + 3) & ~size_t{3}) + 4 : header + held;
    }
    if (offset + header > bytes.size()) return false;
    switch (c.damage) {
        case Damage::CutInAFrame: bytes.resize(offset + header + records[c.intact].held.size() / 2); break;
        case Damage::CutInARecordHeader: bytes.resize(offset + 5); break;
        case Damage::LengthOfFourGigabytes: bytes.replace(offset + lengthAt, 4, 4, '\xFF'); break;
    }
    return WriteBytes(path, bytes);
}

bool WaitForNotice(milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (*SourceNotice() == '\0' && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    return *SourceNotice() != '\0';
}

class DamagedFileTest : public ReplayTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, FramesBeforeTheDamageArriveAndANoticeSaysHowMany) {
    const DamageCase& c = GetParam();
    std::vector<FileFrame> records;
    ASSERT_TRUE(ReadWithLibpcap(CapturePath(c.capture), &records));
    ASSERT_LT(c.intact, records.size());
    std::string name = std::string(c.name) + (c.pcapng ? ".pcapng" : ".pcap");
    ASSERT_TRUE(MakeDamagedCopy(c, records, Path(name)));
    std::vector<FileFrame> intact = Deliverable({records.begin(), records.begin() + static_cast<long>(c.intact)});
    Choose(Path(name));  // the damage lies beyond what is read before the screen

    ASSERT_TRUE(Start());
    EXPECT_TRUE(WaitForFrames(intact.size(), kPatience));
    EXPECT_TRUE(WaitForNotice(kPatience));
    EXPECT_FALSE(WaitForFrames(intact.size() + 1, kQuietSpell));
    Stop();
    ExpectDelivered(ReceivedFrames(), intact);
    std::string said = std::to_string(intact.size()) + " frames read before the damage in " + name + ": ";
    EXPECT_EQ(std::string(SourceNotice()).rfind(said, 0), 0u) << SourceNotice();
    EXPECT_EQ(std::string(SourceNotice()).find(';'), std::string::npos) << "libpcap's byte counts stay out of the row";

    // The next trace starts without it, and finds the damage again.
    ResetReceiver(1);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForFrames(1, kPatience));
    EXPECT_STREQ(SourceNotice(), "") << "a full ring holds the second frame back, far from the damage";
    Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(DamageCase{"PcapCutInItsLastFrame", "ipx.pcap", false, 63, Damage::CutInAFrame},
                      DamageCase{"PcapCutInARecordHeader", "llc.pcap", false, 6, Damage::CutInARecordHeader},
                      DamageCase{"PcapRecordOfFourGigabytes", "ipx.pcap", false, 20, Damage::LengthOfFourGigabytes},
                      DamageCase{"PcapngCutInAFrame", "ipx.pcap", true, 40, Damage::CutInAFrame},
                      DamageCase{"PcapngCutInABlockHeader", "llc.pcap", true, 3, Damage::CutInARecordHeader}),
    [](const ::testing::TestParamInfo<DamageCase>& test) { return test.param.name; });

// ---- The file between traces.

TEST_F(ReplayTest, FileGoneAtATracesStartFailsItsSetUpAndTheNextOneReplays) {
    std::filesystem::copy_file(CapturePath("llc.pcap"), Path("kept.pcap"));
    Choose(Path("kept.pcap"));
    std::filesystem::rename(Path("kept.pcap"), Path("moved.pcap"));
    EXPECT_FALSE(Start());
    EXPECT_STREQ(failure_.message, " ERROR : Bad return from WrRxFilter proc");
    EXPECT_NE(failure_.status, ADAPTER_OK);
    EXPECT_NE(std::string(failure_.reason).find("kept.pcap"), std::string::npos) << failure_.reason;
    EXPECT_NE(std::string(failure_.reason).find("No such file"), std::string::npos) << failure_.reason;
    Stop();

    std::filesystem::rename(Path("moved.pcap"), Path("kept.pcap"));
    ASSERT_TRUE(Start()) << failure_.reason;
    EXPECT_STREQ(replayDriver.LastFailure(), "");
    EXPECT_TRUE(WaitForFrames(10, kPatience));
}

TEST_F(ReplayTest, RelativePathStillReplaysAfterAChangeOfDirectory) {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::copy_file(CapturePath("llc.pcap"), Path("here.pcap"));
    std::filesystem::current_path(directory_);
    Choose("here.pcap");
    std::filesystem::current_path("/");
    bool started = Start();
    std::filesystem::current_path(before);
    ASSERT_TRUE(started) << failure_.reason;
    EXPECT_TRUE(WaitForFrames(10, kPatience));
}
// ---- Into the program's own receive side.

class LensReplayTest : public ReplayTest {
protected:
    void TearDown() override {
        ReplayTest::TearDown();
        FreeLensPool();
    }
};

// The replay at top speed hands frames over in batches and waits for room
// while the ring is full: the pool wraps dozens of times, nothing is lost,
// and at the end it holds the file's last frames in order, each record with
// its own length, no break and the bytes the frame size keeps.
TEST_F(LensReplayTest, WrappingPoolHoldsTheFilesLastFramesInOrderAfterATopSpeedReplay) {
    constexpr uint32_t kFileFrames = 20000;
    constexpr uint16_t kRecords = 300;
    constexpr uint16_t kFrameSize = 32;
    std::vector<FileFrame> frames;
    for (uint32_t i = 0; i < kFileFrames; ++i) frames.push_back(NumberedFrame(i, 60 + i % 40, kEpoch + i));
    ASSERT_TRUE(WritePcap(Path("many.pcap"), DLT_EN10MB, frames));
    Choose(Path("many.pcap"));
    SetUpLensPool(kRecords, kFrameSize);
    ASSERT_TRUE(AdapterSetUp(false, ReceiveUpcall, &failure_)) << failure_.reason;
    EXPECT_TRUE(RunLensTracingLoop([] { return ReplayEnded() && !RingHoldsFrames(); }, kPatience));
    Stop();

    EXPECT_EQ(LensStored(), kFileFrames);
    EXPECT_EQ(LensMissed(), 0u);
    std::vector<std::vector<uint8_t>> held = LensHeldRecords();
    ASSERT_EQ(held.size(), kRecords);
    for (uint16_t i = 0; i < kRecords; ++i) {
        const FileFrame& frame = frames[kFileFrames - kRecords + i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(held[i][4] | held[i][5] << 8, static_cast<int>(frame.length));
        EXPECT_EQ(held[i][6], 0) << "no break, no appear mark";
        EXPECT_EQ(std::vector<uint8_t>(held[i].begin() + REC_DATA, held[i].end()),
                  std::vector<uint8_t>(frame.held.begin(), frame.held.begin() + kFrameSize));
    }
}

// A file captured with a short snapshot, as pcap and as pcapng: each
// record keeps its length on the wire and counts as captured only as far
// as the file holds it, and the trace filters see no further. Four zero
// bytes are found in the one frame whose captured bytes hold them, never in
// the zeros that stand where a capture stopped.
TEST_F(LensReplayTest, FramesCutShortByTheSnapshotAreCapturedOnlyAsFarAsTheFileHoldsThem) {
    constexpr uint16_t kFrameSize = 64;
    struct Shape {
        uint32_t held, length;
    };
    // Cut below the frame size, cut beyond it, whole, cut inside the addresses.
    const Shape shapes[] = {{40, 100}, {80, 200}, {60, 60}, {10, 60}};
    std::vector<FileFrame> frames;
    for (uint32_t i = 0; i < 4; ++i) {
        FileFrame frame = NumberedFrame(i + 1, shapes[i].length, kEpoch + i);
        frame.held.resize(shapes[i].held);
        frames.push_back(frame);
    }
    std::fill_n(frames[2].held.begin() + 30, 4, uint8_t{0});
    ASSERT_TRUE(WritePcap(Path("short.pcap"), DLT_EN10MB, frames));
    ASSERT_TRUE(WritePcapng(Path("short.pcapng"), frames));
    for (const char* name : {"short.pcap", "short.pcapng"}) {
        SCOPED_TRACE(name);
        for (bool filtered : {false, true}) {
            Choose(Path(name));
            SetUpLensPool(8, kFrameSize);
            if (filtered) {
                FillTable(traceFilters, {PatternEntry(std::string_view("\0\0\0\0", 4), PATTERN_HEX)});
                ArmTriggers();
            }
            ASSERT_TRUE(AdapterSetUp(false, ReceiveUpcall, &failure_)) << failure_.reason;
            EXPECT_TRUE(RunLensTracingLoop([] { return ReplayEnded() && !RingHoldsFrames(); }, kPatience));
            Stop();
            ASSERT_EQ(LensStored(), filtered ? 1u : 4u);
            for (uint16_t i = 0; i < LensStored(); ++i) {
                const FileFrame& frame = frames[filtered ? 2 : i];
                SCOPED_TRACE("record " + std::to_string(i));
                uint16_t captured = static_cast<uint16_t>(std::min<size_t>(frame.held.size(), kFrameSize));
                EXPECT_EQ(RecordLength(FrameTable[i]), frame.length);
                EXPECT_EQ(PoolHeldBytes(i), captured);
                EXPECT_TRUE(std::equal(frame.held.begin(), frame.held.begin() + captured, RecordData(FrameTable[i])));
            }
            FreeLensPool();
            ZeroAllTables();
        }
    }
}
}  // namespace

// ---- A stream: standard input, a FIFO, a pipe by /dev/fd.

namespace stream_test {
constexpr size_t kFileHeader = 24;
constexpr uint32_t kFrameLength = 60;
constexpr size_t kRecord = 16 + kFrameLength;
constexpr size_t kFrames = 19;

// How the stream reaches the replay, as -r - and -r NAME give it.
enum class Way { StandardInput, DevFd, Fifo };
struct StreamCase {
    const char* name;
    Way way;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamTest : public ReplayTest, public ::testing::WithParamInterface<StreamCase> {
protected:
    void SetUp() override {
        ReplayTest::SetUp();
        for (size_t i = 0; i < kFrames; ++i)
            frames_.push_back(NumberedFrame(static_cast<uint32_t>(i), kFrameLength, kEpoch + static_cast<int64_t>(i)));
        ASSERT_TRUE(WritePcap(Path("whole.pcap"), DLT_EN10MB, frames_));
        bytes_ = ReadBytes(Path("whole.pcap"));
        ASSERT_EQ(bytes_.size(), kFileHeader + kFrames * kRecord);
    }
    void TearDown() override {
        if (writer_ >= 0) close(writer_);
        ReplayTest::TearDown();
        // A file of its own ends the stream's reading.
        char message[SOURCE_MESSAGE_SIZE];
        EXPECT_TRUE(SelectReplayFile(CapturePath("llc.pcap").c_str(), message, sizeof message)) << message;
        if (reader_ >= 0) close(reader_);
    }

    // The stream opened the way the case says, its header written first
    // (the choice reads it).
    void ChooseStream(Way way, const std::string& header) {
        std::string name;
        if (way == Way::Fifo) {
            name = Path("feed");
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
            writer_ = open(name.c_str(), O_RDWR | O_CLOEXEC);  // not waiting for a reader
        } else {
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            reader_ = ends[0];
            writer_ = ends[1];
            name = way == Way::DevFd ? "/dev/fd/" + std::to_string(reader_) : "-";
        }
        ASSERT_GE(writer_, 0);
        Write(header);
        if (way != Way::StandardInput) return Choose(name);
        // The replay reads a copy of standard input, which may go back.
        int saved = dup(STDIN_FILENO);
        ASSERT_GE(dup2(reader_, STDIN_FILENO), 0);
        Choose(name);
        dup2(saved, STDIN_FILENO);
        close(saved);
    }
    void Write(const std::string& bytes) { ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    std::string Records(size_t first, size_t end) const {
        return bytes_.substr(kFileHeader + first * kRecord, (end - first) * kRecord);
    }
    std::vector<FileFrame> Frames(size_t first, size_t end) const {
        return {frames_.begin() + static_cast<long>(first), frames_.begin() + static_cast<long>(end)};
    }
    // Frames written while no trace runs are read and dropped: the stream
    // holds none of them once the replay has read it.
    void WaitUntilRead() {
        int waiting = 0;
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (ioctl(writer_, FIONREAD, &waiting) == 0 && waiting > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        EXPECT_EQ(waiting, 0) << "the stream was not read while no trace ran";
        std::this_thread::sleep_for(kQuietSpell);
    }

    std::vector<FileFrame> frames_;
    std::string bytes_;
    int reader_ = -1;
    int writer_ = -1;
};

TEST_P(StreamTest, EachTraceGoesOnFromWhereTheStreamIsAndItsEndEndsTheDelivery) {
    ChooseStream(GetParam().way, bytes_.substr(0, kFileHeader));
    Write(Records(0, 5));  // before any trace: dropped
    WaitUntilRead();

    ASSERT_TRUE(Start()) << failure_.reason;
    Write(Records(5, 12));
    EXPECT_TRUE(WaitForFrames(7, kPatience));
    Stop();
    ExpectDelivered(ReceivedFrames(), Frames(5, 12));

    Write(Records(12, 15));  // between the traces: dropped
    WaitUntilRead();
    EXPECT_EQ(ReceivedFrames().size(), 7u) << "a frame arrived while no trace ran";
    EXPECT_FALSE(ReplayEnded());

    ResetReceiver();
    ASSERT_TRUE(Start()) << failure_.reason;
    Write(Records(15, kFrames));
    EXPECT_TRUE(WaitForFrames(4, kPatience));
    EXPECT_STREQ(SourceNotice(), "") << "the stream has not ended";
    close(writer_);
    writer_ = -1;
    EXPECT_TRUE(WaitForNotice(kPatience));
    EXPECT_TRUE(ReplayEnded());
    Stop();
    ExpectDelivered(ReceivedFrames(), Frames(15, kFrames));
    std::string notice = SourceNotice();
    EXPECT_EQ(notice.rfind("the stream on "), 0u) << notice;
    EXPECT_NE(notice.find(" ended after 19 frames"), std::string::npos) << notice;
    if (GetParam().way == Way::StandardInput) {
        EXPECT_NE(notice.find("standard input"), std::string::npos) << notice;
    }

    // Every later trace finds the stream ended.
    ResetReceiver();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ReplayEnded());
    EXPECT_FALSE(WaitForFrames(1, kQuietSpell));
    Stop();
}

INSTANTIATE_TEST_SUITE_P(Ways, StreamTest,
                         ::testing::Values(StreamCase{"StandardInput", Way::StandardInput},
                                           StreamCase{"DevFdOfAPipe", Way::DevFd}, StreamCase{"Fifo", Way::Fifo}),
                         [](const ::testing::TestParamInfo<StreamCase>& test) { return test.param.name; });

// A full ring holds the stream's next frame back, as it does a file's.
TEST_F(StreamTest, FullRingHoldsTheStreamsNextFrameBack) {
    ChooseStream(Way::DevFd, bytes_.substr(0, kFileHeader));
    ResetReceiver(2);
    ASSERT_TRUE(Start());
    Write(Records(0, kFrames));
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ReceivedFrames().size() < kFrames && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
        TakeFromRing(1);
    }
    Stop();
    ExpectDelivered(ReceivedFrames(), frames_);
    EXPECT_FALSE(UpcallIntoFullRing());
}

// A writer that dies in the middle of a record: the frames before it
// arrive, and the notice says the stream ended, and how.
TEST_F(StreamTest, WriterGoneInTheMiddleOfARecordEndsTheStream) {
    ChooseStream(Way::DevFd, bytes_.substr(0, kFileHeader));
    ASSERT_TRUE(Start());
    Write(Records(0, 3) + Records(3, 4).substr(0, kRecord / 2));
    EXPECT_TRUE(WaitForFrames(3, kPatience));
    close(writer_);
    writer_ = -1;
    EXPECT_TRUE(WaitForNotice(kPatience));
    Stop();
    ExpectDelivered(ReceivedFrames(), Frames(0, 3));
    EXPECT_EQ(std::string(SourceNotice()).rfind("the stream on /dev/fd/", 0), 0u) << SourceNotice();
    EXPECT_NE(std::string(SourceNotice()).find(" ended after 3 frames: truncated"), std::string::npos) << SourceNotice();
    EXPECT_EQ(std::string(SourceNotice()).find(';'), std::string::npos) << SourceNotice();
}

// Only the header is read before the screen: what is not a capture of
// Ethernet frames is refused there, with the stream's name.
struct StreamRefusal {
    const char* name;
    std::string header;
    const char* says;
};
void PrintTo(const StreamRefusal& c, std::ostream* os) { *os << c.name; }

class StreamRefusalTest : public ReplayTest, public ::testing::WithParamInterface<StreamRefusal> {};

TEST_P(StreamRefusalTest, HeaderIsRefusedWithTheStreamsName) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    std::string header = GetParam().header;
    if (header == "raw") {
        ASSERT_TRUE(WritePcap(Path("raw.pcap"), DLT_RAW, {NumberedFrame(1, 60, kEpoch)}));
        header = ReadBytes(Path("raw.pcap")).substr(0, kFileHeader);
    }
    ASSERT_EQ(write(ends[1], header.data(), header.size()), static_cast<ssize_t>(header.size()));
    close(ends[1]);
    std::string name = "/dev/fd/" + std::to_string(ends[0]);
    char message[SOURCE_MESSAGE_SIZE] = "";
    EXPECT_FALSE(SelectReplayFile(name.c_str(), message, sizeof message));
    close(ends[0]);
    EXPECT_EQ(std::string(message).rfind("cannot replay " + name + ": ", 0), 0u) << message;
    EXPECT_NE(std::string(message).find(GetParam().says), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Headers, StreamRefusalTest,
                         ::testing::Values(StreamRefusal{"NotACapture", "this is no capture file at all", "unknown file format"},
                                           StreamRefusal{"EndsInItsHeader", std::string("\xD4\xC3\xB2\xA1\x02\x00", 6), "truncated"},
                                           StreamRefusal{"RawIp", "raw", "is not Ethernet"}),
                         [](const ::testing::TestParamInfo<StreamRefusal>& test) { return test.param.name; });
}  // namespace stream_test
