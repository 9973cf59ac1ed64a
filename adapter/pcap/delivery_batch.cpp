/*
 * Brackets deliveries between taking and releasing the gate; Open and Close do nothing when
 * already in that state, so delivery loops may repeat them.
 */
#include "adapter/pcap/delivery_batch.h"

#include "adapter/adapter.h"
#include "platform/interrupt_gate.h"

namespace {
constexpr auto kRoomWait = std::chrono::milliseconds(1);
}  // namespace

DeliveryBatch::DeliveryBatch() : gate_(InterruptGate(), std::defer_lock) {}

void DeliveryBatch::Open() {
    if (gate_.owns_lock()) return;
    gate_.lock();
    frames_ = 0;
    if (receiveSide.batchBegins != nullptr) receiveSide.batchBegins();
}

void DeliveryBatch::Delivered() {
    // The 24th frame closes the batch, so callers Open again before the next.
    if (++frames_ >= kFramesPerBatch) Close();
}

void DeliveryBatch::Close() {
    if (!gate_.owns_lock()) return;
    // Told while the gate is still held, as batchBegins was.
    if (receiveSide.batchEnds != nullptr) receiveSide.batchEnds();
    gate_.unlock();
}

bool WaitForRingRoom(SourceThread& thread) {
    if (receiveSide.waitForRoom == nullptr)
        return WaitUnlessStopped(thread, std::chrono::steady_clock::now() + kRoomWait);
    receiveSide.waitForRoom(std::chrono::nanoseconds(kRoomWait).count());
    // True does not promise room: callers ask ringHasRoom again under the gate.
    return !StopRequested(thread);
}
