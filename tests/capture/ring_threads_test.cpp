// The receive ring with a real producer thread delivering through the
// upcall while this thread plays the tracing loop: nothing is lost when the
// producer waits for room, when it does not, every frame is either
// stored in order or counted as missed with the break marked, and the end
// trigger's frame is stored however close behind it the loop runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/scripted/scripted_source.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/rx_ring.h"
#include "capture/trace_steps.h"
#include "filters/filter_table.h"
#include "filters/frame_accept.h"
#include "platform/far_heap.h"

namespace {
constexpr uint32_t kFrames = 60000;

uint32_t NumberOf(const FrameRecord* record) {
    const uint8_t* data = RecordBytes(record) + REC_DATA;
    return static_cast<uint32_t>(data[14] << 16 | data[15] << 8 | data[16]);
}

std::vector<uint8_t> NumberedFrame(uint32_t number) {
    std::vector<uint8_t> frame(60, 0);
    frame[12] = 0x08;  // a typed frame
    frame[14] = static_cast<uint8_t>(number >> 16);
    frame[15] = static_cast<uint8_t>(number >> 8);
    frame[16] = static_cast<uint8_t>(number);
    return frame;
}

class RingThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFarHeapBudget(kFarHeapUnlimited);
        ClearAllFilterTables();
        bufferPool = {};
        bufferPool.frameSize = 20;
        bufferPool.recordSize = 28;
        ASSERT_TRUE(InitRing(bufferPool.recordSize));
        Bufclear();
        for (uint16_t i = 0; i < kMaxFrames; ++i)
            FrameTable[i] = static_cast<FrameRecord*>(FarAlloc(bufferPool.recordSize));
        bufferPool.allocatedCount = kMaxFrames;
        bufferPool.wrapEnabled = 1;
        ScriptedReset();
        SelectAdapterDriver(&scriptedSourceDriver);
        ArmTriggers();
        AdapterFailure failure{};
        ASSERT_TRUE(AdapterSetUp(false, ReceiveUpcall, &failure));
    }
    void TearDown() override {
        AdapterFailure failure{};
        AdapterSetUp(true, ReceiveUpcall, &failure);
        SelectAdapterDriver(nullptr);
        ScriptedReset();
        FreeBufferPool();
    }

    // Plays the tracing loop until the producer is done and the ring empty,
    // noting every stored frame's number and marks in arrival order.
    void Consume(const std::atomic<bool>& producerDone) {
        for (;;) {
            bool done = producerDone.load(std::memory_order_acquire);
            uint16_t before = bufferPool.nextIndex;
            uint32_t moved = 0;
            ASSERT_TRUE(TakeWaitingFrames(&moved));
            for (uint32_t i = 0; i < moved; ++i) {
                const FrameRecord* record = FrameTable[(before + i) % kMaxFrames];
                stored.push_back(NumberOf(record));
                breaks.push_back((record->marks & MARK_BREAK) != 0);
            }
            if (done && !RingHoldsFrames()) return;
            if (moved == 0) WaitForFrame(100000);
        }
    }

    std::vector<uint32_t> stored;
    std::vector<bool> breaks;
};

TEST_F(RingThreadsTest, AProducerThatWaitsForRoomLosesNothing) {
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint32_t i = 0; i < kFrames; ++i) {
            while (!RingHasRoom()) std::this_thread::yield();
            ScriptedQueueFrame(NumberedFrame(i));
            ScriptedDeliver(1);
        }
        done.store(true, std::memory_order_release);
    });
    Consume(done);
    producer.join();
    ASSERT_EQ(stored.size(), kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(stored[i], i);
    EXPECT_EQ(bufferPool.framesMissed, 0u);
    EXPECT_EQ(bufferPool.earlierPasses + bufferPool.nextIndex, kFrames);
}

TEST_F(RingThreadsTest, AFreeRunningProducerLosesOnlyWhatItCounts) {
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint32_t i = 0; i < kFrames; ++i) {
            ScriptedQueueFrame(NumberedFrame(i));
            ScriptedDeliver(1);
        }
        done.store(true, std::memory_order_release);
    });
    Consume(done);
    producer.join();
    // Losses charged to a slot that no later frame reached stay in it.
    uint32_t pending = 0;
    for (uint32_t dropped : rxRing.slotDropped) pending += dropped;
    EXPECT_EQ(stored.size() + bufferPool.framesMissed + pending, kFrames);
    uint32_t expected = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        ASSERT_GE(stored[i], expected) << "frames stay in arrival order";
        EXPECT_EQ(breaks[i], stored[i] != expected) << "a gap and only a gap is marked, at frame " << stored[i];
        expected = stored[i] + 1;
    }
}
// Trial after trial the tracing loop runs hot behind the producer, so that
// it sees the end trigger fire at every point of the frame's delivery: it
// must still take the trigger's frame and every frame before it, and
// nothing after it.
TEST_F(RingThreadsTest, TheEndTriggersFrameIsTheLastStoredWhenTheLoopRunsClose) {
    constexpr uint32_t kTrials = 2000, kTrialFrames = 40, kTrigger = 30;
    FilterEntry& end = endTriggers.entry[0];
    end.criteria = CRIT_DEST;
    std::memset(end.destination, 0xFF, sizeof end.destination);
    NoteFilterTableChanged(endTriggers);
    for (uint32_t trial = 0; trial < kTrials; ++trial) {
        Bufclear();
        ArmTriggers();
        ResetRingIndices();
        ForgetRingLosses();
        std::thread producer([] {
            for (uint32_t i = 0; i < kTrialFrames; ++i) {
                std::vector<uint8_t> frame = NumberedFrame(i);
                if (i == kTrigger) std::memset(frame.data(), 0xFF, 6);
                while (!RingHasRoom()) std::this_thread::yield();
                ScriptedQueueFrame(frame);
                ScriptedDeliver(1);
            }
        });
        uint32_t moved = 0;
        for (TraceStep step = StepTrace(UINT32_MAX, &moved); step != TraceStep::EndTrigger;
             step = StepTrace(UINT32_MAX, &moved)) {
        }
        producer.join();
        ASSERT_EQ(bufferPool.nextIndex, kTrigger + 1) << "trial " << trial;
        for (uint32_t i = 0; i <= kTrigger; ++i) ASSERT_EQ(NumberOf(FrameTable[i]), i) << "trial " << trial;
        ASSERT_FALSE(RingHoldsFrames()) << "nothing after the trigger is kept";
        ASSERT_EQ(FramesRejected(), kTrialFrames - kTrigger - 1);
    }
}
}  // namespace
