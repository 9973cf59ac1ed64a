/*
 * Builds a pool of frame records with a ring in front of it, and runs the tracing loop over them
 * on the calling thread. Setting up hooks the receive side to the ring; the loop then moves
 * waiting frames from the ring into the records, where the counts and copies are read. All of it
 * shares the global pool and ring, so one setup serves at a time and freeing comes last.
 */
#include "tests/adapter/lens_receive_side.h"

#include <cstring>

#include "adapter/adapter.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/rx_ring.h"
#include "capture/trace_steps.h"
#include "filters/filter_table.h"
#include "filters/frame_accept.h"
#include "platform/far_heap.h"

void SetUpLensPool(uint16_t records, uint16_t frameSize) {
    SetFarHeapBudget(kFarHeapUnlimited);
    ClearAllFilterTables();
    bufferPool = {};
    bufferPool.frameSize = frameSize;
    // The sum must fit 16 bits: a larger one would wrap and make every record too small.
    bufferPool.recordSize = static_cast<uint16_t>(frameSize + kRecordHeaderSize);
    InitRing(bufferPool.recordSize);
    for (uint16_t i = 0; i < records; ++i) {
        FrameTable[i] = static_cast<FrameRecord*>(FarAlloc(bufferPool.recordSize));
        std::memset(FrameTable[i], 0, bufferPool.recordSize);
    }
    bufferPool.allocatedCount = records;
    Bufclear();
    bufferPool.wrapEnabled = 1;
    ArmTriggers();
    ResetRingIndices();
    ForgetRingLosses();
    // Hooked up last, once the pool and ring are ready.
    receiveSide = {ReceiveFramesLost, RingHasRoom, WaitForRoom, ReceiveBatchBegins, ReceiveBatchEnds, ReceiveBytesKept,
                   ReceiveSourceWaits, ReceiveFrameTime};
}

void FreeLensPool() {
    receiveSide = {};
    FreeBufferPool();
    bufferPool = {};
}

uint64_t LensStored() { return bufferPool.earlierPasses + bufferPool.nextIndex; }

uint64_t LensMissed() {
    // Drops still noted on ring slots are not yet in framesMissed: 3 there and 2 on slots give 5.
    uint64_t pending = 0;
    for (uint32_t dropped : rxRing.slotDropped) pending += dropped;
    return bufferPool.framesMissed + pending;
}

bool RunLensTracingLoop(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        uint32_t moved = 0;
        if (!RingHoldsFrames()) PollSource();
        TakeWaitingFrames(&moved);
        if (moved != 0) NoteFramesTaken(moved);
        // Asked before the deadline, so even a zero timeout gets one full pass.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (moved == 0 && !LookAgainAtOnce()) WaitForFrame(100000);
    }
}

std::vector<std::vector<uint8_t>> LensHeldRecords() {
    UpdateHeldFrames();
    std::vector<std::vector<uint8_t>> records;
    for (uint16_t position = 0; position < bufferPool.heldCount; ++position) {
        const uint8_t* bytes = RecordBytes(FrameTable[DisplayIndex(position)]);
        // Copies the full record size, whatever the frame's length, so the result outlives the
        // pool.
        records.emplace_back(bytes, bytes + bufferPool.recordSize);
    }
    return records;
}
