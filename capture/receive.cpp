#include "capture/receive.h"

#include <chrono>
#include <utility>

#include "adapter/adapter.h"
#include "capture/buffer_pool.h"
#include "capture/rx_ring.h"
#include "filters/frame_accept.h"
#include "filters/filter_table.h"
#include "platform/doorbell.h"
#include "platform/os.h"

namespace {
Doorbell frameBell;
uint8_t discardScratch[4];

uint16_t NextSlot(uint16_t slot) { return static_cast<uint16_t>((slot + 1) % kRingSlots); }


// The ring is full when the slot after the write index is the read index;
// the read index is looked at again only when the last look says full.
bool RingFullAfter(uint16_t next) {
    if (next != rxRing.readSeen) return false;
    rxRing.readSeen = rxRing.readIndex.load(std::memory_order_acquire);
    return next == rxRing.readSeen;
}
}  // namespace

void ReceiveUpcall(uint16_t, uint16_t length, uint8_t) {
    uint16_t w = rxRing.writeIndex.load(std::memory_order_relaxed);
    uint16_t next = NextSlot(w);
    uint8_t flags = static_cast<uint8_t>(rxRing.copyFlags & 0xFF);
    if (RingFullAfter(next)) {
        ++rxRing.slotDropped[w];
        adapterDriver->CopyReceived(0, discardScratch, flags);
        return;
    }
    rxRing.slotLength[w] = length;
    uint16_t held = length < bufferPool.frameSize ? length : bufferPool.frameSize;
    uint8_t* record = RecordBytes(rxRing.slots[w]);
    adapterDriver->CopyReceived(held, record + REC_DATA, flags);
    // The filters see the frame just copied: its own held count, not the
    // length the buffer's header still carries from its previous frame.
    if (filteringActive != 0 && FrameAccept(record, held) == 0) return;
    rxRing.writeIndex.store(next, std::memory_order_release);
    DoorbellRing(&frameBell);
}

void ReceiveFramesLost(uint32_t count) {
    rxRing.slotDropped[rxRing.writeIndex.load(std::memory_order_relaxed)] += count;
}

bool RingHasRoom() { return !RingFullAfter(NextSlot(rxRing.writeIndex.load(std::memory_order_relaxed))); }

bool RingHoldsFrames() {
    return rxRing.readIndex.load(std::memory_order_relaxed) != rxRing.writeIndex.load(std::memory_order_acquire);
}

namespace {
// The pool record at nextIndex and the ring buffer holding the frame change
// places; the frame is never copied again.
void MoveFrame(uint16_t slot, const OsTime& now) {
    FrameRecord*& poolRecord = FrameTable[bufferPool.nextIndex];
    std::swap(rxRing.slots[slot], poolRecord);
    FrameRecord* record = poolRecord;
    SetRecordLength(record, rxRing.slotLength[slot]);
    record->marks = 0;
    if (rxRing.slotDropped[slot] != 0) {
        bufferPool.framesMissed += rxRing.slotDropped[slot];
        rxRing.slotDropped[slot] = 0;
        record->marks = MARK_BREAK;
    }
    record->hour = now.hour;
    record->minute = now.minute;
    record->second = now.second;
    record->hundredths = now.hundredths;
}
}  // namespace

bool TakeWaitingFrames(uint32_t* moved) {
    *moved = 0;
    uint16_t r = rxRing.readIndex.load(std::memory_order_relaxed);
    uint16_t w = rxRing.writeIndex.load(std::memory_order_acquire);
    if (r == w) return true;
    OsTime now{};
    OsGetTime(&now);
    while (r != w) {
        // Frames still waiting when the end trigger fires are not stored.
        if (endFired.load(std::memory_order_acquire) != 0) return true;
        MoveFrame(r, now);
        r = NextSlot(r);
        rxRing.readIndex.store(r, std::memory_order_release);
        ++*moved;
        if (++bufferPool.nextIndex < bufferPool.allocatedCount) continue;
        if (bufferPool.wrapEnabled == 0) return false;  // full: the trace stops
        bufferPool.earlierPasses += bufferPool.allocatedCount;
        if (bufferPool.notWrapped) SaveBaseTime();
        bufferPool.notWrapped = false;
        bufferPool.nextIndex = 0;
    }
    return true;
}

namespace {
std::chrono::steady_clock::time_point lastFramesTaken;
}  // namespace

void NoteFramesTaken() { lastFramesTaken = std::chrono::steady_clock::now(); }

bool FramesFlowing() {
    return std::chrono::steady_clock::now() - lastFramesTaken < std::chrono::nanoseconds(kFlowingNanoseconds);
}

void WaitForFrame(long nanoseconds) {
    DoorbellWait(&frameBell, nanoseconds, [] { return !RingHoldsFrames(); });
}

void ResetRingIndices() {
    rxRing.readIndex.store(0, std::memory_order_release);
    rxRing.writeIndex.store(0, std::memory_order_release);
    rxRing.readSeen = 0;
}

void ForgetRingLosses() {
    for (uint32_t& dropped : rxRing.slotDropped) dropped = 0;
}

void DiscardWaitingFrames() {
    rxRing.readIndex.store(rxRing.writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}
