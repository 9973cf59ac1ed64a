/*
 * Turns a ring position into an age: with 10 slots and nextIndex 4, index 2 gives 8.
 */
#include "display/frame_number.h"

#include "capture/buffer_pool.h"

uint16_t FrameNumber(uint16_t index) {
    if (bufferPool.notWrapped) return index;
    int32_t number = static_cast<int32_t>(index) - bufferPool.nextIndex;
    if (number < 0) number += bufferPool.allocatedCount;
    return static_cast<uint16_t>(number);
}
