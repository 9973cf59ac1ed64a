#include "capture/buffer_pool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "capture/rx_ring.h"
#include "filters/filter_table.h"
#include "platform/far_heap.h"

BufferPool bufferPool = {kDefaultFrameSize, kDefaultFrameSize + kRecordHeaderSize, 0, 0, true, 0, 0, 0, 0, {}, 0, 0};
FrameRecord* FrameTable[kMaxFrames];
PoolDate stampedPoolDate = {false, {}};
void (*poolClearedHook)() = nullptr;

namespace {
constexpr std::array<uint16_t, kMaxFrames> EveryByteCaptured() {
    std::array<uint16_t, kMaxFrames> counts{};
    for (uint16_t& count : counts) count = kAllCaptured;
    return counts;
}
}  // namespace

// Made whole at compile time, so that a record that no source has filled
// yet counts as a record of the card's.
std::array<uint16_t, kMaxFrames> FrameCaptured = EveryByteCaptured();

uint16_t PoolHeldBytes(uint16_t index) {
    uint16_t held = HeldBytes(FrameTable[index], bufferPool.frameSize);
    return FrameCaptured[index] < held ? FrameCaptured[index] : held;
}

namespace {
bool measuringBlocksHeld = false;  // the frame table holds 1024-byte blocks, not records
}  // namespace

void Bufclear() {
    rxRing.readIndex.store(0, std::memory_order_release);
    rxRing.writeIndex.store(0, std::memory_order_release);
    rxRing.readSeen = 0;
    rxRing.frameSize = bufferPool.frameSize;
    bufferPool.nextIndex = 0;
    stampedPoolDate = {false, {}};
    if (poolClearedHook) poolClearedHook();
    bufferPool.wrapEnabled = 0;
    bufferPool.notWrapped = true;
    bufferPool.earlierPasses = 0;
    endFired.store(0, std::memory_order_release);
    startFired.store(0, std::memory_order_release);
    bufferPool.framesMissed = 0;
    ClearLocateMemory();  // the frame it pointed into is gone
}

void UpdateHeldFrames() {
    if (bufferPool.notWrapped) {
        bufferPool.oldestIndex = 0;
        bufferPool.heldCount = bufferPool.nextIndex;
        return;
    }
    bufferPool.oldestIndex = PoolFollowing(NewestIndex());
    bufferPool.heldCount = bufferPool.allocatedCount;
}

void SaveBaseTime() {
    if (bufferPool.allocatedCount == 0) return;
    std::memcpy(&bufferPool.baseTime, FrameTable[0], sizeof bufferPool.baseTime);
}

void MeasureFarMemory() {
    bufferPool.allocatedCount = 0;
    while (bufferPool.allocatedCount < kMaxFrames) {
        void* block = FarAlloc(kMeasureBlock);
        if (block == nullptr) break;
        FrameTable[bufferPool.allocatedCount++] = static_cast<FrameRecord*>(block);
    }
    bufferPool.farMemoryAvailable = bufferPool.allocatedCount * kMeasureBlock - kFarReserve;
    measuringBlocksHeld = true;
}

void ReleaseMeasuringBlocks() {
    if (!measuringBlocksHeld) return;
    measuringBlocksHeld = false;
    for (uint16_t i = 0; i < bufferPool.allocatedCount; ++i) {
        FarFree(FrameTable[i], kMeasureBlock);
        FrameTable[i] = nullptr;
    }
    bufferPool.allocatedCount = 0;
}

// A budget that holds the ring but no record beside it is as short of
// memory as one that cannot hold the ring: the pool never has fewer than one
// record, so a trace always has a record to store into.
uint16_t PoolTargetCount(int32_t farMemoryAvailable, uint16_t recordSize) {
    int32_t count = farMemoryAvailable / recordSize - kRingSlots;
    if (count < 1 || count > kMaxFrames) return kMaxFrames;
    return static_cast<uint16_t>(count);
}

// The number is read as strtol reads it, leading blanks and a sign
// included. Anything outside 0..1514, negative or too large for 16 bits
// alike, is 1514; below 20 is 20; no answer at all is the default.
uint16_t FrameSizeFromAnswer(const char* answer) {
    if (answer[0] == '\0') return kDefaultFrameSize;
    errno = 0;
    long value = std::strtol(answer, nullptr, 10);
    if (value < 0 || value > kMaxFrameSize || errno == ERANGE) return kMaxFrameSize;
    if (value < kMinFrameSize) return kMinFrameSize;
    return static_cast<uint16_t>(value);
}

uint16_t DisplayIndex(uint16_t position) {
    uint32_t index = static_cast<uint32_t>(bufferPool.oldestIndex) + position;
    if (bufferPool.allocatedCount != 0) index %= bufferPool.allocatedCount;
    return static_cast<uint16_t>(index);
}

uint16_t PoolFollowing(uint16_t index) {
    uint32_t next = uint32_t{index} + 1;
    return next >= bufferPool.allocatedCount ? 0 : static_cast<uint16_t>(next);
}

uint16_t PoolPreceding(uint16_t index) {
    if (index == 0) return bufferPool.allocatedCount == 0 ? 0 : static_cast<uint16_t>(bufferPool.allocatedCount - 1);
    return static_cast<uint16_t>(index - 1);
}

uint16_t NewestIndex() { return PoolPreceding(bufferPool.nextIndex); }

bool IsNewest(uint16_t index) { return index == NewestIndex(); }

void FreeBufferPool() {
    ReleaseMeasuringBlocks();
    for (uint16_t i = 0; i < bufferPool.allocatedCount; ++i) {
        FarFree(FrameTable[i], bufferPool.recordSize);
        FrameTable[i] = nullptr;
    }
    bufferPool.allocatedCount = 0;
    for (FrameRecord*& slot : rxRing.slots) {
        FarFree(slot, bufferPool.recordSize);
        slot = nullptr;
    }
}

bool SizePoolWithoutScreen(uint16_t frameSize, uint16_t mostRecords, uint16_t pools) {
    // Without a budget the pool holds its 10000 records at any frame
    // size: the measure stands for a far memory that the host does not
    // have. A budget is measured as start-up measures it.
    int32_t available = (pools * kMaxFrames + kRingSlots) * (frameSize + kRecordHeaderSize);
    if (FarHeapBudget() != kFarHeapUnlimited) {
        MeasureFarMemory();
        available = bufferPool.farMemoryAvailable;
        ReleaseMeasuringBlocks();
    }
    Bufclear();
    bufferPool.farMemoryAvailable = available;
    bufferPool.frameSize = frameSize;
    bufferPool.recordSize = static_cast<uint16_t>(frameSize + kRecordHeaderSize);
    // The ring's slots come first; what is left is shared between the pools.
    int32_t eachPool = (available - kRingSlots * bufferPool.recordSize) / pools + kRingSlots * bufferPool.recordSize;
    uint16_t target = PoolTargetCount(eachPool, bufferPool.recordSize);
    if (target > mostRecords) target = mostRecords;
    if (!InitRing(bufferPool.recordSize)) return false;
    for (uint16_t i = 0; i < target; ++i) {
        void* record = FarAlloc(bufferPool.recordSize);
        if (record == nullptr) return false;
        FrameTable[i] = static_cast<FrameRecord*>(record);
        bufferPool.allocatedCount = static_cast<uint16_t>(i + 1);
    }
    return true;
}
