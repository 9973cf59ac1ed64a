// The simulated segment behind the adapter boundary, with a receive upcall
// of the tests' own that copies each frame as the receive ring does: the
// frames arrive whole and in order, nothing arrives once the receiver is
// off, every start replays the same traffic, and the copy call keeps to
// its rules. What the upcall records is guarded by the interrupt gate,
// as the ring is, so ThreadSanitizer sees any delivery made without it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "adapter/adapter.h"
#include "adapter/scripted/scripted_source.h"
#include "adapter/simulated/simulated_segment.h"
#include "adapter/simulated/traffic.h"
#include "platform/interrupt_gate.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr size_t kBufferSize = 2048;

struct Received {
    uint16_t accumulator, length;
    uint8_t flag;
    uint16_t copyStatus;
    std::vector<uint8_t> buffer;  // the whole destination after the copy
};

// Under the interrupt gate.
struct Recorder {
    std::vector<Received> frames;
    uint16_t copyCount = kSimulatedMaxLength;
    uint8_t copyFlags = COPY_DISCARD_FLAG;
    size_t closeAt = 0;      // closes the adapter from inside the upcall after this many frames
    bool receiverOff = false;
    size_t lateFrames = 0;   // delivered while the receiver was off
    pid_t deliveryThread = 0;
};

Recorder recorder;
std::condition_variable frameArrived;

void RecordFrame(uint16_t accumulator, uint16_t length, uint8_t flag) {
    Received r{accumulator, length, flag, 0, std::vector<uint8_t>(kBufferSize, kUntouched)};
    r.copyStatus = simulatedSegmentDriver.CopyReceived(recorder.copyCount, r.buffer.data(), recorder.copyFlags);
    if (recorder.receiverOff) ++recorder.lateFrames;
    recorder.deliveryThread = gettid();
    recorder.frames.push_back(std::move(r));
    if (recorder.frames.size() == recorder.closeAt) {
        uint16_t count = 0;
        simulatedSegmentDriver.InitParameters(RecordFrame, &count);
    }
    frameArrived.notify_all();
}

bool WaitForFrames(size_t count) {
    std::unique_lock<std::mutex> gate(InterruptGate());
    return frameArrived.wait_for(gate, std::chrono::seconds(20), [count] { return recorder.frames.size() >= count; });
}

size_t ThreadCount() {
    size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return count;
}

// Polls until `done`, for a few seconds at most.
template <typename Done>
bool Eventually(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The state letter of one of this process's threads, 0 once it is gone
// (it may go between opening its entry and reading it).
char ThreadState(pid_t tid) {
    std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    char stat[512];
    ssize_t got = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (got <= 0) return 0;
    std::string text(stat, static_cast<size_t>(got));
    size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? 0 : text[end + 2];
}

// Once the receiver is off the delivery thread has ended: it may stay
// listed for a moment while the kernel finishes with it, but never again
// waits or sleeps, and no other thread is left.
bool DeliveryEnded(size_t threadsBefore) {
    pid_t tid = recorder.deliveryThread;
    bool waited = false;
    bool gone = Eventually([tid, &waited] {
        char state = tid == 0 ? 0 : ThreadState(tid);
        waited = waited || state == 'S';
        return state == 0;
    });
    return gone && !waited && Eventually([threadsBefore] { return ThreadCount() <= threadsBefore; });
}

std::vector<SimulatedFrame> Generated(size_t count) {
    std::vector<SimulatedFrame> frames(count);
    SimulatedTraffic traffic;
    InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
    for (SimulatedFrame& frame : frames) NextSimulatedFrame(&traffic, &frame);
    return frames;
}

// The recorded frames, from `first` on, are the generator's stream from
// its start: lengths, bytes, nothing written past the copy.
void ExpectStreamFromStart(size_t first, size_t copyCount) {
    std::vector<SimulatedFrame> expected = Generated(recorder.frames.size() - first);
    for (size_t i = 0; i < expected.size(); ++i) {
        const Received& r = recorder.frames[first + i];
        ASSERT_EQ(r.length, expected[i].length) << "frame " << i;
        EXPECT_EQ(r.accumulator, 0) << "frame " << i;
        EXPECT_EQ(r.flag, 0) << "frame " << i;
        size_t copied = std::min<size_t>(copyCount, r.length);
        ASSERT_EQ(std::memcmp(r.buffer.data(), expected[i].bytes, copied), 0) << "frame " << i;
        for (size_t b = copied; b < kBufferSize; ++b) {
            ASSERT_EQ(r.buffer[b], kUntouched) << "frame " << i << " byte " << b;
        }
    }
}

class SimulatedSegment : public ::testing::Test {
protected:
    // A sanitizer may start a helper thread with the first thread the
    // process creates: have it running, and that first thread gone,
    // before the threads are counted.
    static void SetUpTestSuite() {
        pid_t first = 0;
        std::thread([&first] { first = gettid(); }).join();
        std::string entry = "/proc/self/task/" + std::to_string(first);
        ASSERT_TRUE(Eventually([&entry] { return !std::filesystem::exists(entry); }));
        threadsBefore = ThreadCount();
    }

    void SetUp() override {
        simulatedSpeedFactor = 20;
        recorder = Recorder{};
        uint16_t count = 0;
        simulatedSegmentDriver.InitParameters(RecordFrame, &count);
    }

    void TearDown() override {
        Close();
        simulatedSpeedFactor = 1;
    }

    // InitParameters turns the receiver off; once it returns the delivery
    // thread is gone.
    void Close() {
        uint16_t count = 0;
        EXPECT_EQ(simulatedSegmentDriver.InitParameters(RecordFrame, &count), ADAPTER_OK);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(DeliveryEnded(threadsBefore)) << "a delivery thread outlived the stop";
        std::lock_guard<std::mutex> gate(InterruptGate());
        recorder.receiverOff = true;
    }

    void Open() {
        {
            std::lock_guard<std::mutex> gate(InterruptGate());
            recorder.receiverOff = false;
        }
        ASSERT_EQ(simulatedSegmentDriver.WrRxFilter(RX_PROMISCUOUS), ADAPTER_OK);
    }

    static size_t threadsBefore;
};

size_t SimulatedSegment::threadsBefore = 0;

TEST_F(SimulatedSegment, DeliversTheStreamThroughTheBoundaryAndNothingAfterTheStop) {
    SelectAdapterDriver(&simulatedSegmentDriver);
    AdapterFailure failure{};
    ASSERT_TRUE(AdapterSetUp(false, RecordFrame, &failure)) << failure.message;
    ASSERT_TRUE(WaitForFrames(300));
    ASSERT_TRUE(AdapterSetUp(true, RecordFrame, &failure)) << failure.message;
    EXPECT_TRUE(DeliveryEnded(threadsBefore)) << "a delivery thread outlived the stop";
    {
        std::lock_guard<std::mutex> gate(InterruptGate());
        recorder.receiverOff = true;
    }
    ASSERT_GE(recorder.frames.size(), 300u);
    for (const Received& r : recorder.frames) ASSERT_EQ(r.copyStatus, ADAPTER_OK);
    ExpectStreamFromStart(0, kSimulatedMaxLength);
    ASSERT_NE(stationAddress, nullptr);
    EXPECT_EQ(stationAddress[0] & 1, 0) << "a station address is an individual address";
    EXPECT_EQ(recorder.lateFrames, 0u);
}

TEST_F(SimulatedSegment, EveryStartReplaysTheSameTraffic) {
    std::vector<Received> first;
    for (int trace = 0; trace < 3; ++trace) {
        Close();
        recorder.frames.clear();
        Open();
        ASSERT_TRUE(WaitForFrames(60));
        Close();
        if (trace == 0) first = recorder.frames;
        ASSERT_GE(recorder.frames.size(), 60u);
        for (size_t i = 0; i < 60; ++i) {
            ASSERT_EQ(recorder.frames[i].length, first[i].length) << "trace " << trace << " frame " << i;
            ASSERT_EQ(recorder.frames[i].buffer, first[i].buffer) << "trace " << trace << " frame " << i;
        }
    }
    ExpectStreamFromStart(0, kSimulatedMaxLength);
    EXPECT_EQ(recorder.lateFrames, 0u);
}

// Closing from inside the upcall: that frame is the last one.
TEST_F(SimulatedSegment, ClosingInsideTheUpcallEndsDeliveryAfterThatFrame) {
    recorder.closeAt = 5;
    Open();
    ASSERT_TRUE(WaitForFrames(5));
    Close();
    EXPECT_EQ(recorder.frames.size(), 5u);
    ExpectStreamFromStart(0, kSimulatedMaxLength);
}

struct CopyCase {
    uint16_t count;
    uint8_t flags;
    uint16_t status;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << "count " << c.count << (c.flags & COPY_DISCARD_FLAG ? " with" : " without") << " the discard flag";
}

class SimulatedSegmentCopy : public SimulatedSegment, public ::testing::WithParamInterface<CopyCase> {};

// A prefix of `count` bytes (the whole frame when it is shorter), and
// nothing else written; a count of 0 discards with the flag and is an
// error without it.
TEST_P(SimulatedSegmentCopy, CopiesAPrefixOrDiscards) {
    recorder.copyCount = GetParam().count;
    recorder.copyFlags = GetParam().flags;
    Open();
    ASSERT_TRUE(WaitForFrames(40));
    Close();
    for (const Received& r : recorder.frames) ASSERT_EQ(r.copyStatus, GetParam().status);
    ExpectStreamFromStart(0, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Counts, SimulatedSegmentCopy,
                         ::testing::Values(CopyCase{1514, COPY_DISCARD_FLAG, ADAPTER_OK},
                                           CopyCase{2000, 0, ADAPTER_OK}, CopyCase{32, COPY_DISCARD_FLAG, ADAPTER_OK},
                                           CopyCase{14, 0, ADAPTER_OK}, CopyCase{1, 0, ADAPTER_OK},
                                           CopyCase{0, COPY_DISCARD_FLAG, ADAPTER_OK},
                                           CopyCase{0, 0, ADAPTER_BAD_COPY}));

// Sequences of receiver control: 'I' InitParameters, 'S' WrRxFilter(8),
// 'B' WrRxFilter(4), 'O' WrRxFilter(0). A start while the receiver is on
// changes nothing; a start after a stop begins the stream again.
class SimulatedSegmentControl : public SimulatedSegment, public ::testing::WithParamInterface<const char*> {};

TEST_P(SimulatedSegmentControl, StartsAndStopsInAnyOrder) {
    bool on = false;
    size_t streamStart = 0;
    for (const char* op = GetParam(); *op != '\0'; ++op) {
        if (*op == 'I' || *op == 'O') {
            uint16_t count = 0;
            uint16_t status = *op == 'I' ? simulatedSegmentDriver.InitParameters(RecordFrame, &count)
                                         : simulatedSegmentDriver.WrRxFilter(RX_OFF);
            ASSERT_EQ(status, ADAPTER_OK) << *op;
            ASSERT_TRUE(DeliveryEnded(threadsBefore)) << "after " << *op;
            on = false;
            continue;
        }
        if (!on) streamStart = recorder.frames.size();
        on = true;
        ASSERT_EQ(simulatedSegmentDriver.WrRxFilter(*op == 'B' ? RX_BROADCAST : RX_PROMISCUOUS), ADAPTER_OK);
        size_t had;
        {
            std::lock_guard<std::mutex> gate(InterruptGate());
            had = recorder.frames.size();
        }
        ASSERT_TRUE(WaitForFrames(had + 30));
    }
    Close();
    ExpectStreamFromStart(streamStart, kSimulatedMaxLength);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SimulatedSegmentControl,
                         ::testing::Values("O", "II", "OO", "IS", "ISS", "ISSS", "ISOO", "ISII", "ISOS", "ISIS",
                                           "IB", "IBS", "S"));

// A program that ends in the middle of a trace ends with its own status:
// the delivery thread is stopped on the way out, not left running.
TEST(SimulatedSegmentExit, EndingTheProgramWhileTracing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto traceThenExit = [] {
        uint16_t count = 0;
        simulatedSegmentDriver.InitParameters(RecordFrame, &count);
        simulatedSegmentDriver.WrRxFilter(RX_PROMISCUOUS);
        WaitForFrames(10);
        std::exit(3);
    };
    EXPECT_EXIT(traceThenExit(), ::testing::ExitedWithCode(3), "");
}

TEST_F(SimulatedSegment, EntryPointsOutsideATrace) {
    InitRequest request{};
    EXPECT_EQ(simulatedSegmentDriver.DetectAdapter(&request), ADAPTER_OK);
    EXPECT_EQ(simulatedSegmentDriver.DriverOption(6), ADAPTER_OK);
    const uint8_t* address = nullptr;
    EXPECT_EQ(simulatedSegmentDriver.WhoAmI(&address), ADAPTER_OK);
    ASSERT_NE(address, nullptr);
    const uint8_t* again = nullptr;
    simulatedSegmentDriver.WhoAmI(&again);
    EXPECT_EQ(std::memcmp(address, again, 6), 0);
    EXPECT_STREQ(simulatedSegmentDriver.LastFailure(), "");
    uint8_t buffer[16] = {};
    EXPECT_EQ(simulatedSegmentDriver.CopyReceived(10, buffer, COPY_DISCARD_FLAG), ADAPTER_BAD_COPY)
        << "no frame is being delivered";
    // Without a glue to call there is nothing to start.
    uint16_t count = 0;
    EXPECT_EQ(simulatedSegmentDriver.InitParameters(nullptr, &count), ADAPTER_OK);
    EXPECT_EQ(simulatedSegmentDriver.WrRxFilter(RX_PROMISCUOUS), ADAPTER_INIT_FAILED);
    EXPECT_TRUE(DeliveryEnded(threadsBefore));
}

// ---------------------------------------------------------------------------
// The set-up sequence of the boundary itself, whichever source is behind it:
// the scripted source keeps the request block it was given and can fail.

void IgnoreFrame(uint16_t, uint16_t, uint8_t) {}

class BoundarySetUp : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedReset();
        SelectAdapterDriver(&scriptedSourceDriver);
    }
    void TearDown() override {
        AdapterFailure failure{};
        AdapterSetUp(true, IgnoreFrame, &failure);
        ScriptedReset();
        SelectAdapterDriver(nullptr);
    }
};

// A driver reads the parameter text's pointer at byte 18 of the block.
TEST_F(BoundarySetUp, TheRequestBlockHoldsTheParameterTextAtByte18) {
    AdapterFailure failure{};
    ASSERT_TRUE(AdapterSetUp(false, IgnoreFrame, &failure)) << failure.message;
    ASSERT_EQ(scriptedCalls.detect, 1);
    const uint8_t* block = scriptedCalls.request.bytes;
    const char* text = nullptr;
    std::memcpy(&text, block + 18, sizeof text);
    ASSERT_EQ(RequestParameters(&scriptedCalls.request), text) << "the pointer set is not at byte 18";
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "filename 3 300 1 \n");
    for (size_t at = 0; at < sizeof scriptedCalls.request.bytes; ++at) {
        if (at >= 18 && at < 18 + sizeof text) continue;
        EXPECT_EQ(block[at], 0) << "byte " << at << " is not the program's to set";
    }
}

struct FailingEntryCase {
    const char* name;
    uint16_t* status;  // the scripted entry point's status
    const char* message;
};

void PrintTo(const FailingEntryCase& c, std::ostream* out) { *out << c.name; }

class FailingEntry : public BoundarySetUp, public ::testing::WithParamInterface<FailingEntryCase> {};

TEST_P(FailingEntry, GivesItsMessageToTheLetterAndTheSourcesStatus) {
    *GetParam().status = ADAPTER_INIT_FAILED;
    scriptedFailureText = "the source's reason";
    AdapterFailure failure{};
    EXPECT_FALSE(AdapterSetUp(false, IgnoreFrame, &failure));
    EXPECT_STREQ(failure.message, GetParam().message);
    EXPECT_STREQ(failure.reason, "the source's reason");
    EXPECT_EQ(failure.status, ADAPTER_INIT_FAILED);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FailingEntry,
    ::testing::Values(FailingEntryCase{"InitParameters", &scriptedInitialiseStatus,
                                       "ERROR : Bad return from InitParameters call "},
                      FailingEntryCase{"WrRxFilter", &scriptedReceiveModeStatus,
                                       " ERROR : Bad return from WrRxFilter proc"}),
    [](const ::testing::TestParamInfo<FailingEntryCase>& test) { return std::string(test.param.name); });

}  // namespace
