// The receive ring: 25 record-sized buffers between the frame source,
// which fills the slot at the write index from another thread, and the
// tracing loop, which takes slots from the read index. One slot always
// stays free, so at most 24 frames wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "capture/frame_record.h"

constexpr uint16_t kRingSlots = 25;

// The receive side writes each record's whole header (length, marks, time
// stamp) into the slot's buffer, so that the tracing loop only exchanges
// pointers. The two indices live on cache lines of their own, so that the
// receive side and the tracing loop do not take each other's line with
// every store.
struct RxRing {
    FrameRecord* slots[kRingSlots];
    uint32_t slotDropped[kRingSlots];  // frames lost while full, charged to the next kept frame
    uint16_t copyFlags;
    // The pool's frame size, copied here whenever the indices are emptied:
    // the receive side reads it for every frame, and the pool's own line
    // is written by the tracing loop.
    uint16_t frameSize;
    // Bytes of each slot's frame the source captured, or kAllCaptured, as
    // FrameCaptured keeps them: read by the tracing loop for every frame and
    // written by the receive side only when a slot's value changes, on a
    // line of their own, away from the frame size the receive side reads.
    alignas(64) uint16_t slotCaptured[kRingSlots];
    alignas(64) std::atomic<uint16_t> writeIndex;  // advanced only by the receive side
    uint16_t readSeen;                             // the receive side's last look at readIndex
    alignas(64) std::atomic<uint16_t> readIndex;   // advanced only by the tracing loop
    alignas(64) char end;
};

extern RxRing rxRing;

// Obtains the 25 buffers of recordSize bytes and empties the ring; false
// when far memory has no room for them.
bool InitRing(uint16_t recordSize);
