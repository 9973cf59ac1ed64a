// The record header the receive side writes into the ring slot: the length
// on the wire, the marks (the break on the first frame after a loss, the
// appear mark cleared) and the time stamp, which is the clock at the frame's
// delivery, or at the start of its batch, and so never later than the
// tracing loop's taking of it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/scripted/scripted_source.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/rx_ring.h"
#include "filters/filter_table.h"
#include "filters/frame_accept.h"
#include "platform/far_heap.h"
#include "platform/os.h"

namespace {
OsTime fakeTime{};
void FakeClock(OsDate* date, OsTime* time) {
    *date = OsDate{25, 12, 2026, 5};
    *time = fakeTime;
}
void SetClock(uint8_t second, uint8_t hundredths) { fakeTime = OsTime{10, 20, second, hundredths}; }

struct Stamp {
    uint8_t second, hundredths;
    bool operator==(const Stamp&) const = default;
};

class ReceiveStampTest : public ::testing::Test {
protected:
    void SetUp() override {
        osClockHook = FakeClock;
        SetFarHeapBudget(kFarHeapUnlimited);
        ClearAllFilterTables();
        bufferPool = {};
        bufferPool.frameSize = 20;
        bufferPool.recordSize = 28;
        ASSERT_TRUE(InitRing(bufferPool.recordSize));
        for (uint16_t i = 0; i < kRecords; ++i) {
            FrameTable[i] = static_cast<FrameRecord*>(FarAlloc(bufferPool.recordSize));
            // Left from an earlier life: every bit set, the appear mark too.
            std::memset(FrameTable[i], 0xFF, bufferPool.recordSize);
        }
        for (FrameRecord* slot : rxRing.slots) std::memset(slot, 0xFF, bufferPool.recordSize);
        bufferPool.allocatedCount = kRecords;
        Bufclear();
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
        osClockHook = nullptr;
    }

    static void Deliver(size_t count, uint16_t length = 60) {
        for (size_t i = 0; i < count; ++i) ScriptedQueueFrame(std::vector<uint8_t>(length, 0x11));
        ASSERT_EQ(ScriptedDeliver(count), count);
    }
    static void Take() {
        uint32_t moved = 0;
        ASSERT_TRUE(TakeWaitingFrames(&moved));
    }
    static Stamp StampOf(uint16_t index) {
        const FrameRecord* record = FrameTable[index];
        EXPECT_EQ(record->hour, 10);
        EXPECT_EQ(record->minute, 20);
        return {record->second, record->hundredths};
    }

    static constexpr uint16_t kRecords = 100;
};

TEST_F(ReceiveStampTest, AFrameOutsideABatchCarriesTheClockAtItsDeliveryNotAtItsTaking) {
    SetClock(1, 10);
    Deliver(1);
    SetClock(2, 20);
    Deliver(1);
    SetClock(3, 30);  // the tracing loop's taking
    Take();
    ASSERT_EQ(bufferPool.nextIndex, 2);
    EXPECT_EQ(StampOf(0), (Stamp{1, 10}));
    EXPECT_EQ(StampOf(1), (Stamp{2, 20}));
}

TEST_F(ReceiveStampTest, TheFramesOfABatchCarryTheClockAtItsStart) {
    SetClock(1, 10);
    ReceiveBatchBegins();
    SetClock(2, 20);
    Deliver(3);
    ReceiveBatchEnds();
    Deliver(1);  // after the batch: its own reading
    SetClock(3, 30);
    Take();
    ASSERT_EQ(bufferPool.nextIndex, 4);
    for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(StampOf(i), (Stamp{1, 10})) << "frame " << i;
    EXPECT_EQ(StampOf(3), (Stamp{2, 20}));
}

// The slot buffers and pool records start with every bit set: the header
// holds exactly the frame's length, no mark but the break where frames were
// lost, and a zero reserved byte.
TEST_F(ReceiveStampTest, TheHeaderSaysTheLengthAndMarksOnlyTheFirstFrameAfterALoss) {
    SetClock(5, 0);
    Deliver(kRingSlots - 1, 100);  // the ring is full
    Deliver(3, 70);                // lost
    Take();
    Deliver(2, 1514);
    Take();
    ASSERT_EQ(bufferPool.nextIndex, kRingSlots + 1);
    EXPECT_EQ(bufferPool.framesMissed, 3u);
    for (uint16_t i = 0; i < bufferPool.nextIndex; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const FrameRecord* record = FrameTable[i];
        EXPECT_EQ(RecordLength(record), i < kRingSlots - 1 ? 100 : 1514);
        EXPECT_EQ(record->marks, i == kRingSlots - 1 ? MARK_BREAK : 0);
        EXPECT_EQ(record->reserved, 0);
        EXPECT_EQ(StampOf(i), (Stamp{5, 0}));
    }
}
}  // namespace
