// The pool's counters and its sizing, without any screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "capture/buffer_pool.h"
#include "capture/rx_ring.h"
#include "filters/filter_table.h"
#include "platform/far_heap.h"

namespace {
// Calls the buffer pool's functions directly and checks the globals they work on: bufferPool,
// FrameTable and rxRing, along with the far heap's budget. Because that state outlives a test, the
// PoolTest fixture resets it before each test and frees the records afterwards. The held-frame
// tests set the pool's fields by hand, call UpdateHeldFrames, and only then ask for display
// positions or the newest frame, since those answers build on the refreshed counters. The sizing
// tests go from a measured amount of far memory to a number of records.
struct AnswerCase {
    const char* answer;
    uint16_t frameSize;
};

class FrameSizeAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FrameSizeAnswerTest, ClampsToTheRangeOfFrameSizes) {
    EXPECT_EQ(FrameSizeFromAnswer(GetParam().answer), GetParam().frameSize) << '"' << GetParam().answer << '"';
}

// An empty answer gives the default of 32, but a blank or a word reads as 0 and is raised to 20.
// Digits count up to the first other character, so "128x" is 128. A negative number goes to the
// upper limit, not the lower. 65600 would be 64 if it were cut to 16 bits before clamping, so the
// row for it checks that the clamp comes first.
INSTANTIATE_TEST_SUITE_P(
    Answers, FrameSizeAnswerTest,
    ::testing::Values(AnswerCase{"", 32}, AnswerCase{"10", 20}, AnswerCase{"2000", 1514}, AnswerCase{"-5", 1514},
                      AnswerCase{"abc", 20}, AnswerCase{"64", 64}, AnswerCase{"  100", 100}, AnswerCase{"+60", 60},
                      AnswerCase{"1514", 1514}, AnswerCase{"1515", 1514}, AnswerCase{"20", 20}, AnswerCase{"19", 20},
                      AnswerCase{"65600", 1514}, AnswerCase{"65536", 1514}, AnswerCase{"99999999999999999999", 1514},
                      AnswerCase{"128x", 128}, AnswerCase{" ", 20}));

struct TargetCase {
    // Signed, because measuring subtracts a fixed 30720 bytes and the result can fall below zero.
    int32_t farMemoryAvailable;
    uint16_t frameSize;
    uint16_t target;
};

class PoolTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PoolTargetTest, LeavesRoomForTheRingAndCapsAt10000) {
    const TargetCase& c = GetParam();
    // A record is the frame's bytes plus an 8-byte header. The sum is an int, hence the cast, and
    // at most 1522.
    EXPECT_EQ(PoolTargetCount(c.farMemoryAvailable, static_cast<uint16_t>(c.frameSize + 8)), c.target);
}

// The target is the number of whole records that fit, less 25. 400000 / 1522 is 262, which leaves
// 237, and 1522 * 26 leaves exactly 1. One byte less leaves 0, and a result of zero or below
// yields 10000, the same value as the upper cap.
INSTANTIATE_TEST_SUITE_P(Memory, PoolTargetTest,
                         ::testing::Values(TargetCase{512000, 32, 10000}, TargetCase{400000, 1514, 237},
                                           TargetCase{1522 * 26, 1514, 1}, TargetCase{1522 * 25, 1514, 10000},
                                           TargetCase{1522 * 26 - 1, 1514, 10000}, TargetCase{40 * 25, 32, 10000},
                                           TargetCase{100, 1514, 10000}, TargetCase{-30720, 32, 10000}));

class PoolTest : public ::testing::Test {
protected:
    // Lifts any budget an earlier test set and starts from an empty pool. The record size must
    // stay the frame size plus 8.
    void SetUp() override {
        SetFarHeapBudget(kFarHeapUnlimited);
        bufferPool = {};
        bufferPool.frameSize = 32;
        bufferPool.recordSize = 40;
    }
    void TearDown() override {
        FreeBufferPool();
        SetFarHeapBudget(kFarHeapUnlimited);
    }
    // Fills the table from index 0 with zeroed records. Call it once per test: a second call would
    // overwrite the pointers without freeing them. It relies on the unlimited budget from SetUp,
    // as it writes to each record at once.
    void Allocate(uint16_t count) {
        for (uint16_t i = 0; i < count; ++i) {
            FrameTable[i] = static_cast<FrameRecord*>(FarAlloc(bufferPool.recordSize));
            std::memset(FrameTable[i], 0, bufferPool.recordSize);
        }
        bufferPool.allocatedCount = count;
    }
};

// 430080 is 420 blocks of 1024 bytes. Less 30720 that is 399360, which holds 262 records of 1522,
// and 262 - 25 is 237. While measuring, allocatedCount counts the blocks, so they must be released
// before it can count records.
TEST_F(PoolTest, MeasuringCountsWholeBlocksOfTheBudget) {
    SetFarHeapBudget(430080);
    MeasureFarMemory();
    EXPECT_EQ(bufferPool.allocatedCount, 420);
    EXPECT_EQ(bufferPool.farMemoryAvailable, 420 * 1024 - 30720);
    EXPECT_EQ(PoolTargetCount(bufferPool.farMemoryAvailable, 1522), 237);
    ReleaseMeasuringBlocks();
    EXPECT_EQ(bufferPool.allocatedCount, 0);
    EXPECT_EQ(FarHeapInUse(), 0u);
}

TEST_F(PoolTest, MeasuringStopsAt10000Blocks) {
    MeasureFarMemory();
    EXPECT_EQ(bufferPool.allocatedCount, 10000);
    EXPECT_EQ(bufferPool.farMemoryAvailable, 10000 * 1024 - 30720);
}

// Before the first wrap only the records below nextIndex have been written, so 5 of the 100 are
// held.
TEST_F(PoolTest, HeldFramesOfAnUnwrappedPool) {
    Allocate(100);
    bufferPool.notWrapped = true;
    bufferPool.nextIndex = 5;
    UpdateHeldFrames();
    EXPECT_EQ(bufferPool.oldestIndex, 0);
    EXPECT_EQ(bufferPool.heldCount, 5);
}

TEST_F(PoolTest, HeldFramesOfAWrappedPool) {
    Allocate(100);
    bufferPool.notWrapped = false;
    bufferPool.nextIndex = 37;
    UpdateHeldFrames();
    EXPECT_EQ(bufferPool.oldestIndex, 37);
    EXPECT_EQ(bufferPool.heldCount, 100);
    // Here nextIndex is one past the last record, so the oldest must come out as 0 and not as the
    // invalid index 100.
    bufferPool.nextIndex = 100;  // full and stopped at the end
    UpdateHeldFrames();
    EXPECT_EQ(bufferPool.oldestIndex, 0);
    EXPECT_EQ(DisplayIndex(99), 99);
    bufferPool.nextIndex = 37;
    UpdateHeldFrames();
    // Position 63 counted from the oldest record, 37, is 100, which wraps to 0.
    EXPECT_EQ(DisplayIndex(63), 0) << "display order wraps from the last record to the first";
}

TEST_F(PoolTest, TheNewestFrameIsTheRecordBeforeTheNextIndexInTheRingsOrder) {
    Allocate(100);
    bufferPool.notWrapped = false;
    // The pairs cover both ends: a next index of 0 and one of 100 each mean that record 99 was
    // written last.
    for (auto [next, newest] : {std::pair<uint16_t, uint16_t>{0, 99}, {1, 0}, {37, 36}, {100, 99}}) {
        bufferPool.nextIndex = next;
        UpdateHeldFrames();
        EXPECT_EQ(NewestIndex(), newest) << "nextIndex " << next;
        EXPECT_TRUE(IsNewest(newest)) << "nextIndex " << next;
        EXPECT_EQ(PoolFollowing(newest), bufferPool.oldestIndex) << "the oldest follows the newest";
        EXPECT_EQ(DisplayIndex(99), newest) << "and is shown last";
    }
    EXPECT_EQ(PoolFollowing(99), 0);
    EXPECT_EQ(PoolPreceding(0), 99);
}

TEST_F(PoolTest, BufclearEmptiesThePoolAndTurnsWrappingOff) {
    Allocate(10);
    // Each field gets a value that differs from what Bufclear should leave, so a field it skipped
    // would show.
    bufferPool.nextIndex = 7;
    bufferPool.wrapEnabled = 1;
    bufferPool.notWrapped = false;
    bufferPool.earlierPasses = 30;
    bufferPool.framesMissed = 4;
    bufferPool.oldestIndex = 7;
    bufferPool.heldCount = 10;
    startFired.store(1);
    endFired.store(1);
    rxRing.writeIndex.store(3);
    rxRing.readIndex.store(2);
    Bufclear();
    EXPECT_EQ(bufferPool.nextIndex, 0);
    EXPECT_EQ(bufferPool.wrapEnabled, 0);
    EXPECT_TRUE(bufferPool.notWrapped);
    EXPECT_EQ(bufferPool.earlierPasses, 0u);
    EXPECT_EQ(bufferPool.framesMissed, 0u);
    EXPECT_EQ(startFired.load(), 0);
    EXPECT_EQ(endFired.load(), 0);
    EXPECT_EQ(rxRing.writeIndex.load(), 0);
    EXPECT_EQ(rxRing.readIndex.load(), 0);
    // After Bufclear these two are out of date until UpdateHeldFrames runs again.
    EXPECT_EQ(bufferPool.oldestIndex, 7) << "Bufclear leaves the held-frame counters alone";
    EXPECT_EQ(bufferPool.heldCount, 10);
    EXPECT_EQ(bufferPool.allocatedCount, 10);
}

TEST_F(PoolTest, SaveBaseTimeTakesTheFirstRecordsTimeStamp) {
    Allocate(3);
    FrameTable[0]->hour = 23;
    FrameTable[0]->minute = 59;
    FrameTable[0]->second = 58;
    FrameTable[0]->hundredths = 99;
    SaveBaseTime();
    EXPECT_EQ(bufferPool.baseTime.hour, 23);
    EXPECT_EQ(bufferPool.baseTime.minute, 59);
    EXPECT_EQ(bufferPool.baseTime.second, 58);
    EXPECT_EQ(bufferPool.baseTime.hundredths, 99);
}

// The length sits behind the four time bytes, at offsets 4 and 5. 0x05EA is 1514, so a 32-byte
// frame size caps the held bytes at 32, while a 14-byte frame is held whole.
TEST(FrameRecordTest, LengthIsLittleEndianAndHeldBytesAreCappedByTheFrameSize) {
    uint8_t bytes[40] = {};
    auto* record = reinterpret_cast<FrameRecord*>(bytes);
    SetRecordLength(record, 0x05EA);
    EXPECT_EQ(bytes[4], 0xEA);
    EXPECT_EQ(bytes[5], 0x05);
    EXPECT_EQ(RecordLength(record), 1514);
    EXPECT_EQ(HeldBytes(record, 32), 32);
    SetRecordLength(record, 14);
    EXPECT_EQ(HeldBytes(record, 32), 14);
}

TEST(RxRingTest, InitRingFailsWhenFarMemoryHasNoRoomForAllSlots) {
    // Room for 24 records of 40 bytes, too few for the ring.
    SetFarHeapBudget(24 * 40);
    EXPECT_FALSE(InitRing(40));
    SetFarHeapBudget(kFarHeapUnlimited);
    bufferPool.recordSize = 40;
    // Clears whatever the failed attempt had allocated, so the second InitRing starts afresh. The
    // final check for 0 bytes in use covers both attempts.
    FreeBufferPool();
    EXPECT_TRUE(InitRing(40));
    EXPECT_EQ(rxRing.copyFlags, 0x4040);
    EXPECT_EQ(rxRing.writeIndex.load(), 0);
    FreeBufferPool();
    EXPECT_EQ(FarHeapInUse(), 0u);
}
}  // namespace
