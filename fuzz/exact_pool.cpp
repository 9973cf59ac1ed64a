/*
 * Keeps the pool in two places that must change together: a file-local vector owns the records'
 * memory, while FrameTable holds bare pointers into it. Making a pool frees the last one first,
 * and the check walks the held frames in display order.
 */
#include "fuzz/exact_pool.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "capture/buffer_pool.h"

namespace {
std::vector<std::unique_ptr<uint8_t[]>> records;
}  // namespace

void FreeExactPool() {
    // Cleared before the records are freed, so no table entry is left dangling.
    for (uint16_t i = 0; i < bufferPool.allocatedCount; ++i) FrameTable[i] = nullptr;
    bufferPool.allocatedCount = 0;
    records.clear();
}

void MakeExactPool(uint16_t frameSize, uint16_t count, bool wrap) {
    FreeExactPool();
    if (count == 0) count = 1;
    if (count > kMaxFrames) count = kMaxFrames;
    const size_t recordSize = size_t{frameSize} + kRecordHeaderSize;
    records.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        records.emplace_back(new uint8_t[recordSize]);
        std::memset(records.back().get(), kExactPoolStale, recordSize);
        FrameTable[i] = reinterpret_cast<FrameRecord*>(records.back().get());
        FrameCaptured[i] = kAllCaptured;
    }
    bufferPool.frameSize = frameSize;
    bufferPool.recordSize = static_cast<uint16_t>(recordSize);
    bufferPool.allocatedCount = count;
    Bufclear();
    bufferPool.wrapEnabled = wrap ? 1 : 0;
    UpdateHeldFrames();
}

void TouchHeldFrames() {
    // With no pool made, allocatedCount is 0 and the second test aborts, so even an empty pool
    // must exist.
    if (bufferPool.heldCount > bufferPool.allocatedCount || bufferPool.oldestIndex >= bufferPool.allocatedCount)
        std::abort();
    // Volatile, so the compiler cannot drop the reads whose sum nobody uses.
    volatile uint8_t sum = 0;
    for (uint16_t position = 0; position < bufferPool.heldCount; ++position) {
        const uint16_t index = DisplayIndex(position);
        const uint16_t held = PoolHeldBytes(index);
        if (held > bufferPool.frameSize) std::abort();
        const uint8_t* bytes = RecordBytes(FrameTable[index]);
        // The header is read too: 60 held bytes after an 8-byte header make 68 reads.
        for (uint16_t i = 0; i < kRecordHeaderSize + held; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    }
}
