/*
 * Collects what an adapter source delivers into one global record that tests then inspect.
 * TestUpcall copies each delivered frame out of the source and appends it, while the ring is only
 * arithmetic on that record: taking frames raises a count and removes nothing. The functions a
 * test calls take the interrupt gate themselves; the upcall and the ring callbacks do not, and
 * count on it being held already.
 */
#include "tests/adapter/pcap_test_receiver.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "adapter/adapter.h"
#include "platform/interrupt_gate.h"

namespace {
constexpr uint8_t kUnwritten = 0xA5;
constexpr size_t kGuardBytes = 64;  // looked at past the count for stray writes

// Everything here is touched with the interrupt gate held.
struct Receiver {
    std::vector<ReceivedFrame> frames;
    // Counted from the front of frames and never above its size, so the unsigned subtractions
    // cannot wrap.
    size_t taken;
    size_t capacity;
    CopyMode mode;
    uint32_t lost;
    bool intoFullRing;
};
Receiver receiver = {{}, 0, 0, CopyMode::WholeFrame, 0, false};
// The largest 16-bit count, 65535, still leaves the guard bytes inside this buffer.
uint8_t copyRoom[0x10000 + kGuardBytes];

// With capacity 4, six frames received and two taken, 6 - 2 = 4 is not below 4, so there is no
// room.
bool RingHasRoomNow() { return receiver.capacity == 0 || receiver.frames.size() - receiver.taken < receiver.capacity; }

void LoseFrames(uint32_t count) { receiver.lost += count; }

uint16_t CountFor(uint16_t length) {
    switch (receiver.mode) {
    case CopyMode::WholeFrame: return length;
    case CopyMode::Prefix32: return std::min<uint16_t>(length, 32);
    default: return 0;
    }
}
}  // namespace

void ResetReceiver(size_t ringCapacity, CopyMode mode) {
    InterruptsDisabled gate;
    receiver.frames.clear();
    receiver.taken = 0;
    receiver.capacity = ringCapacity;
    receiver.mode = mode;
    receiver.lost = 0;
    receiver.intoFullRing = false;
}

void InstallReceiver() {
    InterruptsDisabled gate;
    receiveSide = {LoseFrames, RingHasRoomNow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

void TestUpcall(uint16_t accumulator, uint16_t length, uint8_t flag) {
    // Checked before the frame is appended, so a frame that fills the last place does not count;
    // the frame is kept either way.
    if (!RingHasRoomNow()) receiver.intoFullRing = true;
    uint16_t count = CountFor(length);
    uint8_t flags = receiver.mode == CopyMode::ZeroWithoutFlag ? 0 : COPY_DISCARD_FLAG;
    // Refilled for every frame, or bytes left by an earlier copy would look like stray writes.
    std::memset(copyRoom, kUnwritten, count + kGuardBytes);
    ReceivedFrame frame{};
    frame.length = length;
    frame.accumulator = accumulator;
    frame.flag = flag;
    frame.copyStatus = adapterDriver->CopyReceived(count, copyRoom, flags);
    frame.bytes.assign(copyRoom, copyRoom + count);
    frame.wroteBeyondCount =
        std::any_of(copyRoom + count, copyRoom + count + kGuardBytes, [](uint8_t b) { return b != kUnwritten; });
    frame.at = std::chrono::steady_clock::now();
    receiver.frames.push_back(std::move(frame));
}

std::vector<ReceivedFrame> ReceivedFrames() {
    InterruptsDisabled gate;
    return receiver.frames;
}

uint32_t FramesLost() {
    InterruptsDisabled gate;
    return receiver.lost;
}

bool UpcallIntoFullRing() {
    InterruptsDisabled gate;
    return receiver.intoFullRing;
}

namespace {
// Standing in for the tracing loop, the receiver lets a source that
// delivers on the loop's thread deliver when it looks and when it takes.
void LetTheSourceDeliver() {
    if (adapterDriver != nullptr && adapterDriver->PollReceived != nullptr) adapterDriver->PollReceived();
}
}  // namespace

void TakeFromRing(size_t count) {
    {
        InterruptsDisabled gate;
        receiver.taken = std::min(receiver.frames.size(), receiver.taken + count);
    }
    // Polled once the gate's scope has ended and the room is made.
    LetTheSourceDeliver();
}

size_t FramesInRing() {
    InterruptsDisabled gate;
    return receiver.frames.size() - receiver.taken;
}

bool WaitFor(const ReceiverTest& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        LetTheSourceDeliver();
        {
            InterruptsDisabled gate;
            if (done(receiver.frames, receiver.lost)) return true;
        }
        // Tested after the condition, so even a zero timeout asks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Frames already taken from the ring count too.
bool WaitForFrames(size_t count, std::chrono::milliseconds timeout) {
    return WaitFor([count](const std::vector<ReceivedFrame>& frames, uint32_t) { return frames.size() >= count; },
                   timeout);
}
