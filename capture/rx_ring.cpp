#include "capture/rx_ring.h"

#include <cstring>

#include "platform/far_heap.h"

RxRing rxRing;

bool InitRing(uint16_t recordSize) {
    rxRing.readIndex.store(0, std::memory_order_release);
    rxRing.writeIndex.store(0, std::memory_order_release);
    rxRing.readSeen = 0;
    rxRing.copyFlags = 0x4040;
    rxRing.frameSize = static_cast<uint16_t>(recordSize - REC_DATA);
    for (uint16_t i = 0; i < kRingSlots; ++i) {
        void* buffer = FarAlloc(recordSize);
        if (buffer == nullptr) return false;
        std::memset(buffer, 0, recordSize);
        rxRing.slots[i] = static_cast<FrameRecord*>(buffer);
        rxRing.slotDropped[i] = 0;
        rxRing.slotCaptured[i] = kAllCaptured;
    }
    return true;
}
