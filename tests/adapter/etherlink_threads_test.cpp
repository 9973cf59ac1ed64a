// The card on the emulated machine with its wire running on a thread of
// its own: the wire hands frames to the card holding the interrupt gate
// and takes the card's interrupt after letting go of it, the driver's
// handler delivers to the receive side with the gate held, the program's
// entry points take the gate on the test's thread meanwhile, an idle wire
// sleeps, and stopping the wire joins its thread. What the receiver keeps
// is read and written under the gate only, so ThreadSanitizer sees any
// delivery made without it.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "adapter/etherlink/etherlink.h"
#include "adapter/pcap/wire_feeds.h"
#include "adapter/simulated/traffic.h"
#include "adapter/simulated/wire_feed.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/io_ports.h"
#include "platform/machine/wire.h"
#include "tests/adapter/card_fixture.h"
#include "tests/adapter/pcap_test_files.h"
#include "tests/adapter/pcap_test_receiver.h"

namespace {
using namespace std::chrono_literals;

// A feed of the test's own frames, one every `gap` microseconds of its
// time. Only the wire's thread calls it while the wire runs.
std::vector<std::vector<uint8_t>> feedFrames;
uint64_t feedGap = 10;
size_t feedNext = 0;

const WireFeed testFeed = {
    [] {
        feedNext = 0;
        return true;
    },
    [](WireFrame* frame, bool) {
        if (feedNext >= feedFrames.size()) return WIRE_END;
        const auto& bytes = feedFrames[feedNext];
        frame->microseconds = feedNext * feedGap;
        frame->length = static_cast<uint32_t>(bytes.size());
        frame->crcError = false;
        std::copy(bytes.begin(), bytes.end(), frame->bytes);
        ++feedNext;
        return WIRE_FRAME;
    },
    [] { return ""; },
    nullptr,  // holds nothing back
};

std::vector<uint8_t> Padded(std::vector<uint8_t> frame) {
    if (frame.size() < 60) frame.resize(60, 0);
    return frame;
}

size_t ThreadCount() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class WireThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        PowerOnWithCard();
        feedGap = 10;  // the wire's thread reads it only once the receiver started
        feedFrames.clear();
        for (uint32_t i = 0; i < 300; ++i) feedFrames.push_back(TestFrame(20 + (i * 37) % 1495, static_cast<uint8_t>(i)));
        SetWireFeed(&testFeed);
        SetWireSpeed(0);
        StartWire();
    }
    void TearDown() override {
        SetUpCard(true);
        StopWire();
        SetWireFeed(nullptr);
    }
};

TEST_F(WireThreadTest, FramesCrossFromTheWireThreadToTheReceiverWholeAndInOrder) {
    ASSERT_EQ(SetUpCard(false).status, 0);
    ASSERT_TRUE(WaitForFrames(feedFrames.size(), 10s));
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), feedFrames.size());
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i].bytes, Padded(feedFrames[i])) << i;
    EXPECT_EQ(FramesLost(), 0u);
    EXPECT_STREQ(EtherlinkLastDiagnostic(), "") << "no recursive interrupt, no error frame";
}

TEST_F(WireThreadTest, ClosingStopsDeliveryAndEveryOpeningStartsTheFeedAgain) {
    ASSERT_EQ(SetUpCard(false).status, 0);
    ASSERT_TRUE(WaitForFrames(10, 10s));
    ASSERT_EQ(SetUpCard(true).status, 0);
    size_t seen = ReceivedFrames().size();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ReceivedFrames().size(), seen) << "nothing is delivered once the receiver is off";
    ResetReceiver();
    ASSERT_EQ(SetUpCard(false).status, 0);
    ASSERT_TRUE(WaitForFrames(5, 10s));
    auto frames = ReceivedFrames();
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(frames[i].bytes, Padded(feedFrames[i])) << i;
}

// Mode changes on the test's thread while the wire delivers: the entry
// point and the handler take turns at the gate.
TEST_F(WireThreadTest, EntryPointsAndTheHandlerTakeTurnsAtTheGate) {
    feedGap = 2;
    SetWireSpeed(1);
    ASSERT_EQ(SetUpCard(false).status, 0);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(etherlinkDriver.WrRxFilter(i % 2 ? 0x08 : 0x0C), 0);
        if (i % 50 == 0) std::this_thread::sleep_for(1ms);
    }
    {
        InterruptsDisabled gate;  // the handler writes it too
        EXPECT_EQ(CardControlRegister(), 0x87);
    }
    ASSERT_TRUE(WaitFor(
        [](const std::vector<ReceivedFrame>& frames, uint32_t lost) { return frames.size() + lost >= 1; }, 10s));
    for (const auto& frame : ReceivedFrames()) EXPECT_FALSE(frame.wroteBeyondCount);
}

TEST_F(WireThreadTest, AnIdleWireSleepsAndStoppingJoinsItsThread) {
    size_t withWire = ThreadCount();
    double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(200ms);  // receiver off: the wire waits
    double used = ProcessCpuSeconds() - before;
    EXPECT_LT(used, 0.1) << "the idle wire used " << used << " s of processor in 0.2 s";
    StopWire();
    EXPECT_EQ(ThreadCount(), withWire - 1);
    StartWire();
    EXPECT_EQ(ThreadCount(), withWire);
}

// The card's interrupts the driver served so far (gate held by the caller
// or taken here).
uint32_t InterruptsServed() {
    InterruptsDisabled gate;
    return EtherlinkInterruptsServed();
}

// Frames closer together than the processor takes to answer wait in the
// card and come up in one interrupt, whole and in order.
// (Frames of one buffer each, so that even a processor slowed down many
// times over has room for all that gather.)
TEST_F(WireThreadTest, FramesGatherWhileTheProcessorIsYetToAnswer) {
    feedGap = 20;
    feedFrames.clear();
    for (uint32_t i = 0; i < 200; ++i) feedFrames.push_back(TestFrame(60 + (i * 37) % 196, static_cast<uint8_t>(i)));
    SetWireSpeed(1);
    uint32_t before = InterruptsServed();
    ASSERT_EQ(SetUpCard(false).status, 0);
    ASSERT_TRUE(WaitFor(
        [](const std::vector<ReceivedFrame>& frames, uint32_t lost) { return frames.size() + lost >= feedFrames.size(); },
        10s));
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), feedFrames.size());
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i].bytes, Padded(feedFrames[i])) << i;
    EXPECT_EQ(FramesLost(), 0u);
    uint32_t interrupts = InterruptsServed() - before;
    EXPECT_GE(frames.size(), 2 * interrupts) << interrupts << " interrupts for " << frames.size() << " frames";
}

// A feed with nothing ready while the processor has yet to answer: a live
// interface between frames of a burst, say. Such a feed waits a little
// for its next frame when the wire lets it (here longer than a test could
// miss), so the wire lets it only once every frame it handed to the card
// is up: the interrupt for the last frame of a burst waits for nothing
// that has not arrived.
std::atomic<size_t> quietFeedNext{0};
std::atomic<size_t> quietFeedWaits{0};
std::atomic<size_t> quietFeedFramesNotUp{0};  // at the waits: handed to the card, not yet up

const WireFeed quietFeed = {
    [] {
        quietFeedNext = 0;
        return true;
    },
    [](WireFrame* frame, bool mayWait) {
        size_t next = quietFeedNext.load();
        if (next < feedFrames.size()) {
            const auto& bytes = feedFrames[next];
            frame->microseconds = next * feedGap;
            frame->length = static_cast<uint32_t>(bytes.size());
            frame->crcError = false;
            std::copy(bytes.begin(), bytes.end(), frame->bytes);
            quietFeedNext = next + 1;
            return WIRE_FRAME;
        }
        if (!mayWait) return WIRE_QUIET;
        size_t up = ReceivedFrames().size() + FramesLost();
        quietFeedFramesNotUp += next - up;
        ++quietFeedWaits;
        std::this_thread::sleep_for(20ms);
        return WIRE_QUIET;
    },
    [] { return ""; },
    nullptr,
};

TEST_F(WireThreadTest, AFeedWithNothingReadyHoldsNoInterruptBack) {
    feedGap = 10;
    feedFrames.clear();
    for (uint32_t i = 0; i < 5; ++i) feedFrames.push_back(TestFrame(60, static_cast<uint8_t>(i)));
    quietFeedWaits = 0;
    quietFeedFramesNotUp = 0;
    StopWire();  // a feed is changed while the wire is stopped
    SetWireFeed(&quietFeed);
    SetWireSpeed(1);
    StartWire();
    ASSERT_EQ(SetUpCard(false).status, 0);
    ASSERT_TRUE(WaitForFrames(feedFrames.size(), 10s));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (quietFeedWaits.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_GT(quietFeedWaits.load(), 0u) << "an idle wire lets its feed wait";
    SetUpCard(true);
    EXPECT_EQ(quietFeedFramesNotUp.load(), 0u) << "frames waited in the card while the feed waited";
    EXPECT_EQ(ReceivedFrames().size(), feedFrames.size());
    EXPECT_EQ(FramesLost(), 0u);
}

// A handler held up in one frame's upcall: the frames that arrive
// meanwhile wait in the card and the next interrupt takes them together;
// those past the card's 47 descriptors are counted missed, the receive
// unit starts again, and the frames after them arrive.
struct StallCase {
    const char* name;
    uint64_t gap;        // microseconds between frames
    uint32_t count;
    uint32_t stallAt;    // the upcall of this frame (from 0) waits
    int stallMicroseconds;
    bool overflows;      // more frames arrive meanwhile than the card has descriptors
};

std::vector<uint32_t> interruptOfFrame;  // under the gate: the driver's interrupt count at each upcall
uint32_t stallAt = 0;
int stallMicroseconds = 0;

void StallingUpcall(uint16_t accumulator, uint16_t length, uint8_t flag) {
    TestUpcall(accumulator, length, flag);
    interruptOfFrame.push_back(EtherlinkInterruptsServed());
    if (interruptOfFrame.size() == stallAt + 1) std::this_thread::sleep_for(std::chrono::microseconds(stallMicroseconds));
}

class HandlerStall : public WireThreadTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(HandlerStall, FramesGatherInTheCardMeanwhile) {
    const StallCase& c = GetParam();
    feedGap = c.gap;
    feedFrames.clear();
    for (uint32_t i = 0; i < c.count; ++i) feedFrames.push_back(TestFrame(60, static_cast<uint8_t>(i)));
    {
        InterruptsDisabled gate;
        interruptOfFrame.clear();
        stallAt = c.stallAt;
        stallMicroseconds = c.stallMicroseconds;
    }
    SetWireSpeed(1);
    AdapterFailure failure{"", "", 0};
    ASSERT_TRUE(AdapterSetUp(false, StallingUpcall, &failure)) << failure.reason;
    ASSERT_TRUE(WaitFor(
        [&](const std::vector<ReceivedFrame>& frames, uint32_t lost) {
            return frames.size() + lost >= c.count && !frames.empty() && frames.back().bytes == feedFrames.back();
        },
        10s));
    auto frames = ReceivedFrames();
    // Every frame handed up is one that was sent, in the order sent.
    size_t sent = 0;
    for (const auto& frame : frames) {
        while (sent < feedFrames.size() && feedFrames[sent] != frame.bytes) ++sent;
        ASSERT_LT(sent, feedFrames.size()) << "a frame that was never sent, or out of order";
        ++sent;
    }
    EXPECT_EQ(frames.size() + FramesLost(), c.count);
    EXPECT_EQ(FramesLost() > 0, c.overflows) << FramesLost();
    EXPECT_FALSE(DeliveryFailed());
    EXPECT_STREQ(EtherlinkLastDiagnostic(), "");
    InterruptsDisabled gate;
    // The first interrupt after the one the stall held up.
    uint32_t next = 0;
    for (uint32_t interrupt : interruptOfFrame)
        if (interrupt > interruptOfFrame.at(c.stallAt)) {
            next = interrupt;
            break;
        }
    size_t together = 0;
    for (uint32_t interrupt : interruptOfFrame) together += interrupt == next;
    EXPECT_GE(together, c.overflows ? 47u : 5u) << "frames in the interrupt after the stall";
}

INSTANTIATE_TEST_SUITE_P(Stalls, HandlerStall,
                         ::testing::Values(StallCase{"WithinTheCardsRoom", 300, 40, 10, 3000, false},
                                           StallCase{"PastTheCardsRoom", 60, 400, 20, 10000, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// Stopping the wire must return even while the processor it plays is in
// a storm; if it does not, the test says so instead of hanging.
void StopWireWithin(std::chrono::seconds limit) {
    std::atomic<bool> stopped{false};
    std::thread watchdog([&] {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!stopped.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        if (!stopped.load()) {
            std::fprintf(stderr, "StopWire did not return during the storm\n");
            std::_Exit(1);
        }
    });
    StopWire();
    stopped.store(true);
    watchdog.join();
}

// A chip that keeps its line up with nothing in its status, while frames
// flow: the handler ends the storm it makes, the failure reaches the
// program, and the wire stops when told.
TEST_F(WireThreadTest, AStormFromTheCardEndsInAReportedFailure) {
    feedGap = 50;
    SetWireSpeed(1);
    ASSERT_EQ(SetUpCard(false).status, 0);
    ASSERT_TRUE(WaitForFrames(5, 10s));
    {
        InterruptsDisabled gate;
        CardChip()->faults.interruptStuck = true;
    }
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!DeliveryFailed() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(DeliveryFailed());
    {
        InterruptsDisabled gate;
        EXPECT_EQ(CardControlRegister() & 0x84, 0) << "chip held in reset, interrupt off";
        CardChip()->faults.interruptStuck = false;
    }
    StopWireWithin(10s);
}

// A line that nothing serves (the driver's vector given back, the line
// opened again by hand) asks again after every end of interrupt for ever:
// quitting stops the wire all the same.
TEST_F(WireThreadTest, QuittingDuringAStormStopsTheWire) {
    feedGap = 50;
    SetWireSpeed(1);
    ASSERT_EQ(SetUpCard(false).status, 0);
    ASSERT_TRUE(WaitForFrames(5, 10s));
    EtherlinkShutdown();
    {
        InterruptsDisabled gate;
        PortOut(0xA1, static_cast<uint8_t>(PortIn(0xA1) & ~0x02));
        PortOut(0x1306, 0x87);  // the chip's interrupt onto the line, which stays up: nobody acknowledges
    }
    std::this_thread::sleep_for(20ms);
    StopWireWithin(10s);
    InterruptsDisabled gate;
    PortOut(0xA1, static_cast<uint8_t>(PortIn(0xA1) | 0x02));
}

// What the wire tells of its feed: a file that cannot be opened is said in
// the feed's words once the receiver starts, and every start of a run
// says "" first, so that the words of an earlier run go.
std::vector<std::string> reports;  // under the gate
void RecordReport(const char* text) {
    InterruptsDisabled gate;
    reports.push_back(text);
}

TEST(WireFeedReport, SaysWhyTheFeedCouldNotStart) {
    PowerOnWithCard();
    {
        InterruptsDisabled gate;
        reports.clear();
    }
    wireFeedReport = RecordReport;
    SetReplayWireFile("/nonexistent/gone.pcap");
    SetWireFeed(&replayWireFeed);
    SetWireSpeed(0);
    StartWire();
    ASSERT_EQ(SetUpCard(false).status, 0);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        {
            InterruptsDisabled gate;
            if (reports.size() >= 2) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no report from the wire";
        std::this_thread::sleep_for(1ms);
    }
    SetUpCard(true);
    StopWire();
    wireFeedReport = nullptr;
    SetWireFeed(nullptr);
    InterruptsDisabled gate;
    EXPECT_EQ(reports[0], "");
    EXPECT_EQ(reports[1].rfind("gone.pcap: ", 0), 0u) << reports[1];
}

// A capture cut short by its snapshot goes onto the card's wire as it was
// captured: the card receives the captured bytes and none of the ones the
// snapshot cut off (a frame cut below the shortest is padded, as the card
// pads every short frame). A frame longer than the card keeps goes on the
// wire at its length, cut or not, and the card refuses it as too long: it
// is missed, never taken up as a shorter frame.
TEST(ReplayWire, CarriesAFrameCutShortAsFarAsItWasCaptured) {
    std::string directory = MakeTemporaryDirectory();
    ASSERT_FALSE(directory.empty());
    std::vector<FileFrame> file = {NumberedFrame(1, 300, 0), NumberedFrame(2, 60, 10), NumberedFrame(3, 1514, 20),
                                   NumberedFrame(4, 100, 30), NumberedFrame(5, 3000, 40)};
    const size_t held[] = {96, 60, 70, 40, 1514};
    for (size_t i = 0; i < file.size(); ++i) file[i].held.resize(held[i]);
    std::vector<FileFrame> kept(file.begin(), file.end() - 1);
    ASSERT_TRUE(WritePcap(directory + "/cut.pcap", 1, file));
    PowerOnWithCard();
    SetReplayWireFile((directory + "/cut.pcap").c_str());
    SetWireFeed(&replayWireFeed);
    SetWireSpeed(0);
    StartWire();
    ASSERT_EQ(SetUpCard(false).status, 0);
    EXPECT_TRUE(WaitForFrames(kept.size(), 20s));
    auto waited = std::chrono::steady_clock::now() + 20s;
    while (FramesLost() == 0 && std::chrono::steady_clock::now() < waited) std::this_thread::sleep_for(1ms);
    SetUpCard(true);
    StopWire();
    SetWireFeed(nullptr);
    RemoveDirectory(directory);
    auto frames = ReceivedFrames();
    ASSERT_EQ(frames.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(frames[i].bytes, Padded(kept[i].held)) << i;
    EXPECT_EQ(FramesLost(), 1u) << "the over-long frame";
}

// At the file's own pace an hour between two frames takes a second on the
// card's wire, as it does in a replay straight to the ring, and a stamp
// that steps back is no wait at all.
TEST(ReplayWire, ShortensALongGapToASecond) {
    std::string directory = MakeTemporaryDirectory();
    ASSERT_FALSE(directory.empty());
    constexpr int64_t kHour = 3600LL * 1000000;
    std::vector<FileFrame> file = {NumberedFrame(1, 100, kHour), NumberedFrame(2, 100, 2 * kHour),
                                   NumberedFrame(3, 100, 0), NumberedFrame(4, 100, kHour + 10)};
    ASSERT_TRUE(WritePcap(directory + "/gap.pcap", 1, file));
    PowerOnWithCard();
    SetReplayWireFile((directory + "/gap.pcap").c_str());
    SetWireFeed(&replayWireFeed);
    SetWireSpeed(1);
    StartWire();
    ASSERT_EQ(SetUpCard(false).status, 0);
    EXPECT_TRUE(WaitForFrames(file.size(), 20s));
    SetUpCard(true);
    StopWire();
    SetWireFeed(nullptr);
    RemoveDirectory(directory);
    EXPECT_EQ(ReceivedFrames().size(), file.size());
}

// The simulated traffic over the card's wire is the traffic itself, frame
// for frame, padded where the card pads.
TEST(SimulatedWire, CarriesTheSimulatedTrafficThroughTheCard) {
    PowerOnWithCard();
    SetWireFeed(&simulatedWireFeed);
    SetWireSpeed(0);
    StartWire();
    ASSERT_EQ(SetUpCard(false).status, 0);
    constexpr size_t kCount = 500;
    ASSERT_TRUE(WaitForFrames(kCount, 20s));
    // Counted before the close: a frame the card still holds when the
    // close resets it is lost, and counted so.
    uint32_t lost = FramesLost();
    SetUpCard(true);
    StopWire();
    auto frames = ReceivedFrames();
    SimulatedTraffic traffic;
    static SimulatedFrame frame;
    InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
    for (size_t i = 0; i < kCount; ++i) {
        NextSimulatedFrame(&traffic, &frame);
        ASSERT_EQ(frames[i].bytes, Padded(std::vector<uint8_t>(frame.bytes, frame.bytes + frame.length))) << i;
    }
    EXPECT_EQ(lost, 0u);
    SetWireFeed(nullptr);
}
}  // namespace
