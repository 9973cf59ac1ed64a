#include "capture/spare_pool.h"

#include <algorithm>

#include "platform/far_heap.h"

bool AllocateSparePool(SparePool* spare) {
    spare->count = 0;
    for (uint16_t i = 0; i < bufferPool.allocatedCount; ++i) {
        void* record = FarAlloc(bufferPool.recordSize);
        if (record == nullptr) return false;
        spare->records[i] = static_cast<FrameRecord*>(record);
        spare->captured[i] = kAllCaptured;
        spare->count = static_cast<uint16_t>(i + 1);
    }
    return true;
}

void FreeSparePool(SparePool* spare) {
    for (uint16_t i = 0; i < spare->count; ++i) {
        FarFree(spare->records[i], bufferPool.recordSize);
        spare->records[i] = nullptr;
    }
    spare->count = 0;
}

void ExchangeWithSpare(SparePool* spare, uint16_t count) {
    std::swap_ranges(FrameTable, FrameTable + count, spare->records);
    std::swap_ranges(FrameCaptured.begin(), FrameCaptured.begin() + count, spare->captured.begin());
}
