/*
 * Switches the shown figure between a command's count and the pool's running total.
 */
#include "capture/frames_received.h"

#include "capture/buffer_pool.h"

namespace {
bool receivedOverridden = false;
uint32_t receivedOverride = 0;
}  // namespace

void ShowFramesReceivedAs(uint32_t count) {
    receivedOverridden = true;
    receivedOverride = count;
}

void ShowPoolFramesReceived() { receivedOverridden = false; }

uint32_t FramesReceivedShown() {
    // After one pass over 10000 records, nextIndex 25 gives 10025.
    return receivedOverridden ? receivedOverride : bufferPool.earlierPasses + bufferPool.nextIndex;
}
