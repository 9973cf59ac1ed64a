/*
 * Poses as an adapter driver whose calls all report success, with one shared pointer, fixedFrame,
 * behind both the bytes it copies and the address it reports.
 */
#include "bench/fixed_frame_source.h"

#include <cstring>

#include "adapter/adapter.h"
#include "capture/buffer_pool.h"
#include "capture/rx_ring.h"
#include "filters/filter_table.h"
#include "platform/far_heap.h"

namespace {
const uint8_t* fixedFrame = nullptr;

uint16_t Copy(uint16_t count, uint8_t* destination, uint8_t) {
    // Starts at the frame's first byte on each call, so `count` must not exceed the frame's
    // length.
    std::memcpy(destination, fixedFrame, count);
    return ADAPTER_OK;
}
uint16_t Detect(const InitRequest*) { return ADAPTER_OK; }
uint16_t Initialise(ReceiveGlue, uint16_t* count) {
    *count = 1;
    return ADAPTER_OK;
}
uint16_t Option(uint16_t) { return ADAPTER_OK; }
// The address is the frame's own start, where Ethernet puts the destination.
uint16_t WhoAmI(const uint8_t** address) {
    *address = fixedFrame;
    return ADAPTER_OK;
}
uint16_t Mode(uint16_t) { return ADAPTER_OK; }
const char* NoFailure() { return ""; }
const AdapterDriver fixedSource = {"bench", Detect, Initialise, Option, WhoAmI, Mode, Copy, NoFailure, nullptr, nullptr};
}  // namespace

void SelectFixedFrameSource(const uint8_t* frame) {
    // Set before the driver is selected, since Copy and WhoAmI read through it.
    fixedFrame = frame;
    SelectAdapterDriver(&fixedSource);
}

void SetUpFixedFramePool(const uint8_t* frame, uint16_t length) {
    bufferPool.frameSize = length;
    // Ring and records below both take this size; the sum must fit 16 bits.
    bufferPool.recordSize = static_cast<uint16_t>(length + kRecordHeaderSize);
    InitRing(bufferPool.recordSize);
    for (uint16_t i = 0; i < kMaxFrames; ++i) FrameTable[i] = static_cast<FrameRecord*>(FarAlloc(bufferPool.recordSize));
    bufferPool.allocatedCount = kMaxFrames;
    SelectFixedFrameSource(frame);
    ClearAllFilterTables();
}
